// Stand-in: ground texture composition.
#include "world/terrain/ground.h"
// Dirty marks are dropped and no textures are built; framebuffer creation returns 0, which OpenGL
// never gives to a created framebuffer object.
void ground_mark_dirty_rect(Terrain *, int, int, int, int) {}
void decal_mark_dirty(Terrain *, int) {}
void ground_build_low_detail(Terrain *) {}
void ground_create_textures(Terrain *) {}
void ground_free_textures(Terrain *) {}
void ground_update_shading_textures(Terrain *, int) {}
unsigned ground_framebuffer_create(Terrain *) { return 0; }
