// State shared by the terrain module's files.
#ifndef WORLD_TERRAIN_LOCAL_H
#define WORLD_TERRAIN_LOCAL_H

#include <stdint.h>
#include "world/terrain/terrain.h"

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

#endif
