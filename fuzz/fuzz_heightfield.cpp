// The height-field reader ("terrain.hf": header, ":" samples, or the fallback
// to a missing picture) on arbitrary bytes, then the "decals" reader on the
// same bytes over the field it made.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/util/util.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  terrain_max_levels = 8;  // 513 x 513 samples: large enough, cheap enough
  Terrain *t = terrain;
  fs_open_memory(&s, data, (int32_t)size);
  if (terrain_read_heightfield(t, &s, "/nonexistent-fuzz-folder")) {
    int n = t->verts_per_side;
    if (n != (2 << t->levels) + 1) abort();
    if (!(t->spacing > 0.0f) || !(t->min_height <= t->max_height)) abort();
    // every height lies in the header's range, and the queries stay inside
    for (int k = 0; k < n * n; k += 97)
      if (!(t->heights[k] >= t->min_height - 1e-3f * (1.0f + fabsf(t->min_height)) &&
            t->heights[k] <= t->max_height + 1e-3f * (1.0f + fabsf(t->max_height))))
        abort();
    float probe[][2] = {{-1e30f, 5}, {1e30f, -1e30f}, {NAN, 1}, {t->world_size * 0.5f, t->world_size * 0.3f}};
    for (auto &p : probe) {
      float nrm[3];
      (void)terrain_height(t, p[0], p[1]);
      terrain_normal_at(t, p[0], p[1], nrm);
      (void)terrain_height_disc(t, p[0], p[1], 6.0f);
    }
    // the decal lines start at the first "[" of the input
    const uint8_t *d = (const uint8_t *)memchr(data, '[', size);
    size_t left = d ? size - (size_t)(d - data) : 0;
    fs_open_memory(&s, d ? d : data, (int32_t)left);
    t->render_method = 2;
    terrain_decals_read(t, &s);
    (void)decal_grid_query(t, -1e9f, -1e9f, 1e9f, 1e9f);
  }
  terrain_free(t);
  return 0;
}
