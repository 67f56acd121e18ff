// Ground texture composition: what ground.cpp (CPU side) and ground_draw.cpp
// (GL side) share.
#ifndef WORLD_GROUND_LOCAL_H
#define WORLD_GROUND_LOCAL_H

#include <stdint.h>
#include "world/terrain/terrain.h"

// Software composition of size x size tile-map entries from (x, z) into a D x D
// RGB image (D = texture_dim): tiles, decals, shading. Uses the packed loops when
// ground_mmx is set. Counts decals_composed.
void ground_compose_pixels(Terrain *t, int x, int z, int size, uint8_t *out);
// Software decal rasteriser into a D x D RGB image. corners: destination pixel
// positions of the image's (0,0), (w,0), (w,h), (0,h) corners.
void ground_raster_decal(uint8_t *out, int dim, const Decal *d, const float corners[4][2]);
// D x D RGB checkerboard with its mip chain (buffer of img_chain_pixels(D, D) * 3).
void ground_placeholder_pixels(uint8_t *out, int dim, int cell, int brightness);
// Side of low-detail texture a along one axis, and its pixels (RGB, mip chain).
int ground_low_detail_side(const Terrain *t, int a);
void ground_low_detail_pixels(const Terrain *t, int a, int b, uint8_t *out);

// GL side (ground_draw.cpp). 1 when the target holds the composition.
int ground_compose_gl(Terrain *t, uint32_t target, int x, int z, int size);
void ground_upload_rgb_chain(uint32_t tex, const uint8_t *pixels, int w, int h);
void ground_renderer_check(void);
// Uploads the low-detail pixels in compose_scratch (RGB chain of w x h) into tex.
void ground_upload_low_detail(Terrain *t, uint32_t tex, int w, int h);
// Fills the levels after level 0 of an RGB chain: the mean of each 2 x 2 block.
void ground_build_rgb_mips(uint8_t *buf, int w, int h);
extern int ground_large_decal_workaround;

// Flags the blocks and window slots over a cell rectangle (inclusive).
void ground_flag_cells(Terrain *t, int x0, int z0, int x1, int z1);

#endif
