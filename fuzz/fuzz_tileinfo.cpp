// "tileinfo" and the older "texturelist" on arbitrary text: the tables stay
// within their bounds and every relation code names tiles that exist.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "core/files/files.h"
#include "world/terrain/terrain.h"
#include "world/terrain/tileinfo.h"

// Feeds the same bytes to both tile loaders in turn and aborts if the terrain they fill breaks a
// rule. Both fill the one global terrain, so the second loader meets what the first one left. The
// check after each load shows which of the two went wrong.
static void check(const Terrain *t) {
  if (t->tile_count < 0 || t->tile_count > TERRAIN_MAX_TILES) abort();
  for (int k = 0; k < t->tile_count; k++) {
    int code = t->tile_codes[k];
    if (code == -256) continue;
    int a = code >> 16, b = (code >> 8) & 0xFF;
    // A code packs one tile from bit 16 up and another in bits 8 to 15, and bits 4 to 7 must be
    // clear: 0x020103 names tiles 2 and 1.
    if (code < 0 || a >= t->tile_count || b >= t->tile_count || (code & 0xF0) != 0) abort();
    // Speeds may not fall from one point to the next, but 0 is exempt.
    for (int p = 1; p < TERRAIN_TILE_POINTS; p++)
      if (t->friction_speed[k][p] != 0.0f && t->friction_speed[k][p] < t->friction_speed[k][p - 1]) abort();
    for (int p = 0; p < TERRAIN_TILE_POINTS; p++)
      if (!isfinite(t->friction_value[k][p]) || !isfinite(t->friction_speed[k][p]) ||
          !isfinite(t->roll_value[k][p][0]) || !isfinite(t->roll_value[k][p][1]) || !isfinite(t->roll_speed[k][p]))
        abort();
    for (int r = 0; r < TERRAIN_ROOST_SLOTS; r++) {
      const RoostType &rt = t->roost_types[k][r];
      if (rt.kind < 0 || rt.kind > 2) abort();
      const float f[] = {rt.count, rt.dig, rt.slip_threshold, rt.slow_angle, rt.fast_angle, rt.slow_speed,
                         rt.fast_speed, rt.size, rt.grow, rt.drag, rt.vscale, rt.randomize};
      for (float v : f)
        if (!isfinite(v)) abort();
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  Terrain *t = terrain;
  t->render_method = size & 1 ? 1 : 2;
  fs_open_memory(&s, data, (int32_t)size);
  tileinfo_load(t, &s);
  check(t);
  fs_open_memory(&s, data, (int32_t)size);
  texturelist_load(t, &s);
  check(t);
  return 0;
}
