// Ground texture composition: the clipmap of composed ground textures, their
// dirty flags, and the GL textures the terrain load creates and frees.
#ifndef WORLD_GROUND_H
#define WORLD_GROUND_H

struct Terrain;

// Flags the textures over a cell rectangle of changed shading.
void ground_mark_dirty_rect(Terrain *t, int x0, int z0, int x1, int z1);
// Flags the textures under decal i.
void decal_mark_dirty(Terrain *t, int i);
// Load steps that make GL objects: the low-detail shading textures (methods 2
// and 3), then the placeholder window and shading-block textures. Without a GL
// context they make nothing.
void ground_build_low_detail(Terrain *t);
void ground_create_textures(Terrain *t);
// A new framebuffer object for composing into textures (render method 3), or 0.
unsigned ground_framebuffer_create(Terrain *t);
// Deletes every GL object those made (tile textures stay with their cache).
void ground_free_textures(Terrain *t);
// Rebuilds up to count flagged low-detail textures (0 = all); methods 2 and 3.
void ground_update_shading_textures(Terrain *t, int count);
// Once per frame after the scene stored the camera: composes the flagged
// shading blocks and at most one window texture (missing first, then the one
// flagged longest ago), rotating the windows as the camera moves.
void ground_update_textures(Terrain *t);
// Composes size x size tile-map entries from (x, z) into the target texture
// with the record's render method. 1 when the target holds the result.
int ground_compose_texture(Terrain *t, unsigned target, int x, int z, int size);
// A D x D checkerboard texture (cell texels, brightness 0..255) with mips, or 0
// without a GL context.
unsigned ground_make_placeholder(Terrain *t, int cell, int brightness);

#endif
