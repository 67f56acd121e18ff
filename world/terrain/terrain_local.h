// State shared by the terrain module's files.
#ifndef WORLD_TERRAIN_LOCAL_H
#define WORLD_TERRAIN_LOCAL_H

#include <stdint.h>
#include "world/terrain/terrain.h"

// The image cache's CPU copy of a texture (render method 1): 1 with RGBA pixels
// and a mip chain owned by the cache, or 0.
int img_find(const char *name, uint8_t **pixels, int *width, int *height);

static inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The triangle under a point: corner 0 is the right-angle corner, corner 1
// its neighbour along x, corner 2 its neighbour along z (unclamped indices);
// heights at the clamped indices; a, b the distances from corner 0 in cells.
struct TerrainTri {
  int ci[3], cj[3];
  float h[3];
  float a, b;
};
int terrain_pick_triangle(const Terrain *t, float x, float z, TerrainTri *tri);

// Header, heights and level-of-detail errors from an open "terrain.hf"; the
// heights come from folder + "/terrain.png" when no ":" samples follow. 1, or
// 0 after the message (the record is then unloaded).
int terrain_read_heightfield(Terrain *t, Stream *s, const char *folder);
// Largest levels a height field may have (tests and fuzzers lower it).
extern int terrain_max_levels;

// Decals of the record: the "decals" reader (creates the vector and grid),
// its writer (1 when every line was written) and the release of both.
int terrain_decals_read(Terrain *t, Stream *s);
int terrain_decals_write(const Terrain *t, Stream *s);
void terrain_decals_free(Terrain *t);

// Number of quadtree nodes of a field of levels L: (4 R R) / 3.
static inline int64_t terrain_node_count(int levels) {
  int64_t r = (int64_t)1 << levels;
  return (4 * r * r) / 3;
}

#endif
