// Small in-memory height fields for the terrain tests.
#ifndef TESTS_TERRAIN_FIXTURE_H
#define TESTS_TERRAIN_FIXTURE_H

#include <stdlib.h>
#include <string.h>
#include <string>
#include "world/terrain/terrain.h"

// The record is several MiB: tests keep it on the heap.
struct FieldDeleter {
  void operator()(Terrain *t) const {
    free(t->heights);
    free(t->shading);
    free(t->shadows);
    free(t->tile_map);
    free(t);
  }
};

// A field of levels L (N = 2^(L+1) + 1) with heights from f(i, j), shading 128,
// no shadows, tile map all 0 and one default tile.
template <class F>
Terrain *field_make(int levels, float spacing, F f) {
  Terrain *t = (Terrain *)calloc(1, sizeof(Terrain));
  terrain_init(t);
  int r = 1 << levels, n = 2 * r + 1;
  t->levels = levels;
  t->verts_per_side = n;
  t->spacing = spacing;
  t->double_spacing = 2.0f * spacing;
  t->world_size = 2.0f * (float)r * spacing;
  t->heights = (float *)calloc((size_t)n * n, sizeof(float));
  t->shading = (uint8_t *)malloc((size_t)n * n * 3);
  memset(t->shading, 128, (size_t)n * n * 3);
  t->shadows = (uint8_t *)calloc((size_t)n * n, 1);
  t->tile_map = (uint8_t *)calloc((size_t)r * r, 1);
  t->min_height = 1e30f;
  t->max_height = -1e30f;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      float h = f(i, j);
      t->heights[j * n + i] = h;
      if (h < t->min_height) t->min_height = h;
      if (h > t->max_height) t->max_height = h;
    }
  t->tile_count = 1;
  for (int k = 0; k < 8; k++) {
    t->friction_value[0][k] = 1.0f;
    t->roll_value[0][k][0] = 5.0f;
    t->roll_value[0][k][1] = 15.0f;
  }
  t->friction_speed[0][0] = 1.0f;
  t->roll_speed[0][0] = 1.0f;
  t->height_generation = 1;
  return t;
}

// A fresh folder under the build tree for one test's files.
inline std::string test_dir(const char *name) {
  std::string d = std::string(VL_BINARY_DIR) + "/test_tmp/terrain/" + name;
  std::string cmd = "rm -rf '" + d + "' && mkdir -p '" + d + "'";
  if (system(cmd.c_str()) != 0) return d;
  return d;
}

#endif
