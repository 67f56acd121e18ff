// Level-of-detail mesh and ground-texture windows: what the terrain and ground
// files share. The mesh walk hands each triangle fan to a sink, so that the GL
// drawing and the tests see the same fans.
#ifndef WORLD_TERRAIN_LOD_LOCAL_H
#define WORLD_TERRAIN_LOD_LOCAL_H

#include <stdint.h>
#include "world/terrain/terrain.h"

enum { TERRAIN_FAN_MAX = 10, GROUND_BLOCK_LEVEL = 6 };

// One GL_TRIANGLE_FAN: the centre first, vertices as (column, row) of the field.
struct TerrainFan {
  int level, x, z;     // the quadtree node the fan belongs to
  int tex_level;       // texture level bound for it (0..5 window, 6 shading block)
  int count;
  int col[TERRAIN_FAN_MAX], row[TERRAIN_FAN_MAX];
};
typedef void (*TerrainFanSink)(Terrain *t, const TerrainFan *fan, void *user);

// Quadtree node numbering: offset(l) + z * 2^l + x.
static inline int64_t terrain_node_index(int l, int x, int z) {
  return ((((int64_t)1 << (2 * l)) - 1) / 3) + (int64_t)z * ((int64_t)1 << l) + x;
}
static inline int terrain_node_active(const Terrain *t, int64_t n) {
  return (int)((t->lod_active[n >> 5] >> (n & 31)) & 1u);
}

// Window origin of texture level tl for a camera cell, in slots (limited to the
// field; 0 for levels whose window would not fit).
int ground_window_origin(const Terrain *t, int tl, int cell);

// Frame set-up of the mesh: camera cell, counters, view octant, the active bits
// (always-refined levels, forced windows, split test). No GL.
void terrain_lod_prepare(Terrain *t);
// Walks the active tree farthest first, culling against the view, and hands
// every fan to the sink. ground_polygons counts the emitted direction vertices.
void terrain_lod_walk(Terrain *t, TerrainFanSink sink, void *user);
// The texture level a node is drawn with (0..5 window level, 6 shading block).
int terrain_node_texture_level(const Terrain *t, int l, int x, int z);

#endif
