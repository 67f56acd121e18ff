// The run-time choice lists: the "Video Mode" options from the display's modes and the
// four texture-variant options ("Riding Gear", "Helmet", "Bike Graphics", "Wheel
// Graphics") from the data files.
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/shell_local.h"

// ---- video modes ------------------------------------------------------------------------

// One block: n sizes, n text pointers, then the texts. Lives for the run (a rebuild,
// which only tests do, replaces it).
struct VideoModeList {
  // Counts the two fixed entries as well as the display modes, so it is at least 2 once the list
  // has been filled.
  int32_t count;
  int32_t (*sizes)[2];
  const char **texts;
  void *block;
};
static VideoModeList video_modes;

// Works in two passes over the modes: the first counts entries and measures their texts, the
// second fills a single block of exactly that size. Both passes must apply the same depth test, or
// the block would be too small. A null list yields just the two fixed entries.
void video_modes_fill(const DisplayMode *modes) {
  // The first mode sets the colour depth that the others must share. An entry with width, height
  // and bits all 0 ends the list, so an empty list gives depth 0.
  int depth = modes && (modes[0].width || modes[0].height || modes[0].bits) ? modes[0].bits : 0;
  int n = 2, chars = 0;
  char text[32];
  for (int i = 0; modes && (modes[i].width || modes[i].height || modes[i].bits); i++)
    if (modes[i].bits == depth) {
      n++;
      // The extra 1 is for the terminating zero: "1024x768" needs 9 bytes.
      chars += snprintf(text, sizeof text, "%dx%d", modes[i].width, modes[i].height) + 1;
    }
  static const char *const fixed[2] = {"Default Fullscreen", "Windowed"};
  chars += (int)(strlen(fixed[0]) + strlen(fixed[1]) + 2);
  // The sizes come first in the block and take 8 bytes per entry, which keeps the text pointers
  // behind them aligned.
  size_t sizes_bytes = sizeof(int32_t[2]) * (size_t)n, texts_bytes = sizeof(char *) * (size_t)n;
  char *block = (char *)xmalloc(sizes_bytes + texts_bytes + (size_t)chars);
  VideoModeList l;
  l.count = n;
  l.sizes = (int32_t(*)[2])block;
  l.texts = (const char **)(block + sizes_bytes);
  l.block = block;
  char *out = block + sizes_bytes + texts_bytes, *end = out + chars;
  int k = 0;
  for (int f = 0; f < 2; f++, k++) {
    // Both fixed entries get 0 x 0, so they are told apart by index and not by size.
    l.sizes[k][0] = l.sizes[k][1] = 0;
    l.texts[k] = out;
    out += snprintf(out, (size_t)(end - out), "%s", fixed[f]) + 1;
  }
  for (int i = 0; modes && (modes[i].width || modes[i].height || modes[i].bits); i++) {
    if (modes[i].bits != depth) continue;
    l.sizes[k][0] = modes[i].width;
    l.sizes[k][1] = modes[i].height;
    l.texts[k] = out;
    out += snprintf(out, (size_t)(end - out), "%dx%d", modes[i].width, modes[i].height) + 1;
    k++;
  }
  // The old block goes only once the new one is complete; the option's choices point into it until
  // they are redirected just below.
  free(video_modes.block);
  video_modes = l;
  cfg_video_mode.choices = video_modes.texts;
  cfg_video_mode.count = n;
  // A shorter list can leave the old selection past its end; it then falls back to entry 0.
  if (cfg_video_mode.current < 0 || cfg_video_mode.current >= n) cfg_video_mode.current = 0;
}

void video_modes_build(void) { video_modes_fill(wexo_display_modes()); }

int video_mode_size(int index, int *width, int *height) {
  // Before the first fill there is no block, so every index reports 0 x 0.
  if (!video_modes.block || index < 0 || index >= video_modes.count) {
    *width = *height = 0;
    return 0;
  }
  *width = video_modes.sizes[index][0];
  *height = video_modes.sizes[index][1];
  return 1;
}

// ---- texture variants ------------------------------------------------------------------

struct SkinList {
  // The two vectors run in parallel: index i in one belongs to index i in the other, so each
  // append to one needs its partner.
  GrowVec paths, names;  // interned strings; path 0 is null ("default")
};
static SkinList skins[4];
static UiChoice *const skin_choices[4] = {&cfg_rider_texture, &cfg_head_texture, &cfg_bike_texture,
                                          &cfg_wheel_texture};

static int ends_with(const char *s, size_t n, const char *tail) {
  size_t m = strlen(tail);
  return n >= m && memcmp(s + n - m, tail, m) == 0;
}

static void append(GrowVec *v, const char *text) {
  // Passes the address of the pointer, because the elements are the string pointers themselves and
  // not their characters.
  if (!growvec_append(v, &text)) xmalloc_fail();
}

void skin_list_build(const char *prefix, int which) {
  if (which < 0 || which > 3) return;
  SkinList *l = &skins[which];
  if (!l->paths.data) {
    growvec_init(&l->paths, (int32_t)sizeof(const char *));
    growvec_init(&l->names, (int32_t)sizeof(const char *));
  }
  // Emptying by count keeps the vectors' storage for the next build.
  l->paths.count = l->names.count = 0;
  append(&l->paths, nullptr);
  append(&l->names, string_intern("default"));
  size_t plen = prefix ? strlen(prefix) : 0;
  // A null prefix skips the scan and leaves "default" as the sole option.
  for (const char *const *f = fs_list_files(); prefix && *f; f++) {
    const char *name = *f;
    size_t n = strlen(name);
    // The "_norm.png" and "_spec.png" files also end in ".png", so they have to be excluded by
    // name or they would show up as variants.
    if (!ends_with(name, n, ".png") || ends_with(name, n, "_norm.png") || ends_with(name, n, "_spec.png"))
      continue;
    const char *slash = strrchr(name, '/');
    const char *base = slash ? slash + 1 : name;
    if (strncmp(base, prefix, plen) != 0) continue;
    // Drops the prefix and the 4 characters of ".png": "gear_red.png" with prefix "gear_" gives 12
    // - 5 - 4 = 3, the length of "red".
    size_t vlen = strlen(base) - plen - 4;
    char *path = (char *)xmalloc(n + 2);
    path[0] = '@';
    memcpy(path + 1, name, n + 1);
    char *variant = (char *)xmalloc(vlen + 1);
    memcpy(variant, base + plen, vlen);
    variant[vlen] = 0;
    append(&l->paths, string_intern(path));
    append(&l->names, string_intern(variant));
    free(path);
    free(variant);
  }
  UiChoice *c = skin_choices[which];
  // Taken after the last append, since growing the vector can move its array.
  c->choices = (const char *const *)l->names.data;
  c->count = l->names.count;
  if (c->current < 0 || c->current >= c->count) c->current = 0;
}

const char *skin_path(int which, int index) {
  if (which < 0 || which > 3 || !skins[which].paths.data) return nullptr;
  if (index < 0 || index >= skins[which].paths.count) return nullptr;
  return ((const char *const *)skins[which].paths.data)[index];
}
