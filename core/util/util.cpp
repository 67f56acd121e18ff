/*
 * Provides fatal-on-failure allocation, a doubling array, a string table and a sort. xmalloc ends
 * the program through xmalloc_fail, while growvec_append reports failure to its caller and keeps
 * the old contents. string_intern is built on both: its array holds pointers to separately
 * allocated copies, so returned strings stay valid when the array moves.
 */
#include "core/util/util.h"

#include <stdlib.h>
#include <string.h>

#include "platform/wexo.h"

void xmalloc_fail(void) {
  AudioDevice *audio = wexo_current_audio();
  if (audio) wexo_audio_close(audio);
  WexoWindow *window = wexo_current_window();
  if (window) wexo_gl_close(window);
  wexo_message_box("Error", "Out of virtual memory");
  exit(1);
}

void *xmalloc(size_t size) {
  // malloc(0) may return null without being out of memory, so one byte is requested instead.
  void *p = malloc(size ? size : 1);
  if (!p) xmalloc_fail();
  return p;
}

static GrowVecRealloc growvec_realloc = realloc;

void growvec_set_realloc(GrowVecRealloc fn) { growvec_realloc = fn ? fn : realloc; }

void growvec_init(GrowVec *v, int32_t elem_size) {
  v->count = 0;
  v->capacity = 16;
  v->elem_size = elem_size;
  v->data = xmalloc((size_t)16 * (size_t)elem_size);
}

int growvec_append(GrowVec *v, const void *elem) {
  if (v->count >= v->capacity) {
    // Doubling a larger capacity would overflow int32_t; 0x3fffffff itself still gives 0x7ffffffe.
    if (v->capacity > 0x3fffffff) return 0;
    // An array emptied by growvec_free has no storage: start again at 16.
    int32_t grown = v->capacity > 0 ? v->capacity * 2 : 16;
    size_t bytes = (size_t)grown * (size_t)v->elem_size;
    // The result is held in p first, since a failed realloc leaves the old block valid and v->data
    // must keep pointing to it. A null data pointer makes realloc allocate afresh.
    void *p = growvec_realloc(v->data, bytes);
    if (!p) return 0;
    v->data = p;
    v->capacity = grown;
  }
  memcpy((char *)v->data + (size_t)v->count * (size_t)v->elem_size, elem, (size_t)v->elem_size);
  v->count++;
  return 1;
}

void growvec_free(GrowVec *v) {
  free(v->data);
  v->data = NULL;
  v->capacity = 0;
  v->count = 0;
}

static GrowVec interned;
static int interned_ready;

const char *string_intern(const char *text) {
  if (!interned_ready) {
    growvec_init(&interned, (int32_t)sizeof(char *));
    interned_ready = 1;
  }
  char **held = (char **)interned.data;
  // A linear search, so the cost of each call grows with the number of distinct strings.
  for (int32_t i = 0; i < interned.count; i++)
    if (strcmp(held[i], text) == 0) return held[i];
  size_t n = strlen(text) + 1;
  char *copy = (char *)malloc(n);
  if (!copy) xmalloc_fail();
  memcpy(copy, text, n);
  growvec_append(&interned, &copy);
  return copy;
}

static void swap_bytes(char *a, char *b, int n) {
  for (int i = 0; i < n; i++) {
    char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

// Restores the heap below a: the larger child moves up until neither child exceeds the element.
// Both subtrees must already be heaps.
static void sift_down(char *base, int a, int count, int size, int (*cmp)(const void *, const void *)) {
  for (;;) {
    int child = 2 * a + 1;
    if (child >= count) return;
    if (child + 1 < count && cmp(base + (size_t)(child + 1) * size, base + (size_t)child * size) > 0)
      child++;
    if (cmp(base + (size_t)child * size, base + (size_t)a * size) <= 0) return;
    swap_bytes(base + (size_t)child * size, base + (size_t)a * size, size);
    a = child;
  }
}

void heap_sort(void *base_v, int count, int size, int (*cmp)(const void *, const void *)) {
  char *base = (char *)base_v;
  if (count < 2) return;
  // Starts at the last element that has a child; with 5 elements that is index 1, whose children
  // are 3 and 4.
  for (int a = count / 2 - 1; a >= 0; a--) sift_down(base, a, count, size, cmp);
  // The root is the largest of the first n elements, so it is swapped to the end and the heap
  // shrinks by one.
  for (int n = count; n > 1; n--) {
    swap_bytes(base, base + (size_t)(n - 1) * size, size);
    sift_down(base, 0, n - 1, size, cmp);
  }
}
