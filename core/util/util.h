// Core utilities: allocate-or-die, the growable array, interned strings, heap sort.
#ifndef CORE_UTIL_H
#define CORE_UTIL_H

#include <stddef.h>
#include <stdint.h>

// Never returns null: on exhaustion closes audio and window, shows
// "Error" / "Out of virtual memory" and exits with code 1.
void *xmalloc(size_t size);

// A growable array of fixed-size elements. A new array holds 16 elements.
struct GrowVec {
  void *data;
  int32_t capacity;
  int32_t count;
  int32_t elem_size;
};

// Sets up an empty array with room for 16 elements (allocate-or-die).
void growvec_init(GrowVec *v, int32_t elem_size);
// Appends a copy of the element. When the storage cannot grow the element is
// dropped and the array is left as it was; returns 1 when appended, 0 when dropped.
int growvec_append(GrowVec *v, const void *elem);
// Frees the storage; the array becomes empty with no storage.
void growvec_free(GrowVec *v);
// The allocator behind growvec_append's enlargement (tests replace it).
typedef void *(*GrowVecRealloc)(void *p, size_t n);
void growvec_set_realloc(GrowVecRealloc fn);

// The one heap copy of a string equal to text; lives for the run, never written.
const char *string_intern(const char *text);

// In-place max-heap sort, ascending; compare(a, b) > 0 when a sorts after b. Not stable.
void heap_sort(void *base, int count, int elem_size, int (*compare)(const void *, const void *));

// Runs the fatal out-of-memory sequence; does not return.
[[noreturn]] void xmalloc_fail(void);

#endif
