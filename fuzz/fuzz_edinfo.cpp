// Bytes as a track's "edinfo": the reader on a small field, then the writer;
// what it writes must read back to the same gradients and the same text.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "editor/editor.h"
#include "editor/editor_local.h"
#include "world/terrain/terrain.h"
#include "world/track/track.h"

// Each input is parsed, formatted, then parsed and formatted again, and the two texts are
// compared. field() builds one small terrain and keeps it for the whole process, written() copies
// the editor's current state into a string, and each parse runs between its own editor_init and
// editor_free.
static Terrain *field(void) {
  static Terrain *t;
  if (t) return t;
  t = (Terrain *)calloc(1, sizeof(Terrain));
  terrain_init(t);
  // These sizes must agree: 2 levels give (2 << 2) + 1 = 9 vertices a side, 8 gaps of 1.0 span
  // 8.0, and 9 * 9 = 81 sizes the arrays.
  t->levels = 2;
  t->verts_per_side = 9;
  t->spacing = 1.0f;
  t->world_size = 8.0f;
  t->heights = (float *)calloc(81, sizeof(float));
  t->shading = (uint8_t *)calloc(81 * 3, 1);
  for (int k = 0; k < 81; k++) t->heights[k] = (float)(k % 7);
  snprintf(track_folder, sizeof track_folder, "%s", "no-such-fuzz-track");
  return t;
}

static std::string written(void) {
  int32_t len = 0;
  char *text = editor_edinfo_format(&len);
  std::string s(text, (size_t)len);
  free(text);
  return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  Terrain *t = field();
  editor_init(nullptr, t);
  editor_edinfo_parse((const char *)data, (int32_t)size);
  // The paint values of whatever was read stay finite and the profile ordered.
  for (int g = 0; g < ed.gradients.count; g++) {
    ed.selected_gradient = g;
    EditGradient *gr = editor_selected_gradient();
    if (gr->points.count != gr->types.count) abort();
    const ProfilePoint *p = (const ProfilePoint *)gr->points.data;
    // Equal distances fail too, and the negated test also catches NaN.
    for (int i = 1; i < gr->points.count; i++)
      if (!(p[i].dist > p[i - 1].dist)) abort();
    for (float x = -4; x <= 12; x += 4)
      if (!isfinite(editor_gradient_linear(x, 3)) || !isfinite(editor_gradient_radial(3, x))) {
        // A non-finite result aborts only when these inputs are finite and below 1e30, because
        // larger ones can overflow a float on their own.
        if (isfinite(gr->x0) && isfinite(gr->x1) && fabsf(gr->x0) < 1e30f && fabsf(gr->x1) < 1e30f &&
            fabsf(gr->z0) < 1e30f && fabsf(gr->z1) < 1e30f && gr->points.count > 0 &&
            fabsf(p[gr->points.count - 1].height) < 1e30f && fabsf(p[0].dist) < 1e30f &&
            fabsf(p[gr->points.count - 1].dist) < 1e30f)
          abort();
      }
  }
  // Taken before editor_free, for comparison with the second parse.
  int gradients = ed.gradients.count;
  std::string once = written();
  editor_free();
  editor_init(nullptr, t);
  editor_edinfo_parse(once.data(), (int32_t)once.size());
  if (ed.gradients.count != gradients) abort();
  if (written() != once) abort();
  editor_free();
  return 0;
}
