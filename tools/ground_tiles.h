// Ground tile images for the starter tracks: grass, dirt, hard-pack, loam and
// sand, and the transition tiles between two of them. Tiles are 128 x 128 RGB;
// the compositor uses their central 7/8 (the outer sixteenth on each side is
// margin), so every image repeats with a period of 112 texels from texel 8:
// neighbouring tile-map entries meet without a seam.
#ifndef TOOLS_GROUND_TILES_H
#define TOOLS_GROUND_TILES_H

#include <stdint.h>

struct PackCtx;

enum GroundMaterial { GM_GRASS, GM_DIRT, GM_HARDPACK, GM_LOAM, GM_SAND, GM_COUNT };
enum { GROUND_TILE_SIZE = 128, GROUND_TILE_MARGIN = 8, GROUND_TILE_PERIOD = 112 };

// File name stem of a material ("grass", "dirt", "hardpack", "loam", "sand").
const char *ground_material_name(int material);
// A material's image, GROUND_TILE_SIZE square, RGB rows top-down (row 0 is the
// tile-map entry's low z side).
void ground_tile_image(int material, uint8_t *rgb);
// The transition from material a to b: corner bits as the tile names carry them
// (bit 3 corner (x, z), bit 2 (x+1, z), bit 1 (x, z+1), bit 0 (x+1, z+1)); a set
// bit gives that corner material b. The edge between the two runs along a noisy
// line that matches across neighbouring entries.
void ground_transition_image(int a, int b, int bits, uint8_t *rgb);

// The transition pairs the starter tracks use, in tile order.
struct GroundPair {
  int a, b;
};
extern const GroundPair ground_pairs[];
extern const int ground_pair_count;

// Tile number of an entry from its four corner materials (x z, x+1 z, x z+1,
// x+1 z+1) in the tile order base materials, then 14 transitions per pair
// (corner masks 1 to 14). Corners of a third material take the entry's most
// common one.
int ground_entry_tile(const int corner[4]);
// Total tiles of that order.
int ground_tile_count(void);
// Physics stand-in of a tile: the material it mostly is.
int ground_tile_material(int tile);
// Writes every tile image as "<folder>/<name>.png" and returns nothing; names
// are "grass.png" ... and "grass-dirt-0110.png" ...
void pack_ground_tiles(PackCtx *ctx, const char *folder);
// The tile's name ("grass.png", "grass-dirt-0110.png"); static storage.
const char *ground_tile_name(int tile);

#endif
