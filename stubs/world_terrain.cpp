// Stand-in: terrain files, shading and decals (queries are built).
#include "world/terrain/terrain.h"
// Lets code that calls the terrain functions link without any terrain files or lighting: loading
// and saving return 0, and the rest leave the terrain untouched.
int terrain_load(Terrain *, const char *, int) { return 0; }
void terrain_free(Terrain *) {}
int terrain_save(Terrain *, const char *) { return 0; }
Stream *track_open_file(const char *, const char *, const char *, int) { return nullptr; }
void terrain_set_light(const float *, const float *, const float *) {}
// Writes the same mid grey for each vertex, so the caller's three bytes are set.
void terrain_shade_vertex(const Terrain *, int, int, uint8_t out[3]) { out[0] = out[1] = out[2] = 128; }
void terrain_reshade_rect(Terrain *, int, int, int, int) {}
void terrain_shade_adjust(Terrain *, int, int, float, const float *) {}
void terrain_deform(Terrain *, float, float, float) {}
int32_t terrain_shade_tick;
void decal_grid_insert(Terrain *, int) {}
void decal_grid_remove(Terrain *, int) {}
void decal_grid_rebuild(Terrain *) {}
// Null for any rectangle, even after an insert.
const GrowVec *decal_grid_query(Terrain *, float, float, float, float) { return nullptr; }
