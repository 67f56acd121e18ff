// Tile-map fitting: transition tiles around a painted cell.
#include "editor/editor_tiles.h"

#include "world/terrain/terrain.h"

// Changes tile-map cells so that their corner materials meet a painted cell. editor_tile_fit_on
// takes the cell's present corners, replaces the masked ones and searches for a tile matching all
// four; editor_tile_fit_neighbours applies this to the eight cells around.
static int clamp_cell(int v, int r) { return v < 0 ? 0 : (v >= r ? r - 1 : v); }

int editor_tile_corner(const Terrain *t, int tile, int k) {
  int code = t->tile_codes[tile];
  // Code 0x020105 has bits 0 and 2 set: corners 0 and 2 are material 1, corners 1 and 3 material
  // 2.
  return (code >> k) & 1 ? (code >> 8) & 0xff : (code >> 16) & 0xff;
}

int editor_tile_fit_on(Terrain *t, int x, int z, int m, int mask, int editor_rules) {
  if (!t->tile_map || t->levels < 0) return 0;
  int r = 1 << t->levels;
  int tile = t->tile_map[clamp_cell(z, r) * r + clamp_cell(x, r)];
  if (tile >= t->tile_count) return 0;
  int want[4], done = 1;
  for (int k = 0; k < 4; k++) {
    int own = editor_tile_corner(t, tile, k);
    if ((mask >> k) & 1) {
      if (own != m) done = 0;
      want[k] = m;
    } else {
      want[k] = own;
    }
  }
  // A cell that already fits keeps its tile, even if an earlier one has equal corners.
  if (done) return 0;
  for (int c = 0; c < t->tile_count && c < TERRAIN_MAX_TILES; c++) {
    int k = 0;
    while (k < 4 && editor_tile_corner(t, c, k) == want[k]) k++;
    if (k < 4) continue;
    // Cells outside the map borrow the nearest edge tile above but are never written.
    if (x < 0 || z < 0 || x >= r || z >= r) return 0;
    if (editor_rules) {
      if (t->edit_lock) return 0;
      t->heights_modified = 1;
    }
    t->tile_map[z * r + x] = (uint8_t)c;
    return 1;
  }
  return 0;
}

void editor_tile_fit_corners(int x, int z, int material, int mask) {
  editor_tile_fit_on(terrain, x, z, material, mask, 1);
}

void editor_tile_fit_neighbours(Terrain *t, int ci, int cj, int m, int editor_rules) {
  // each neighbour's corners shared with the painted cell
  static const int around[8][3] = {{-1, -1, 1}, {0, -1, 3}, {1, -1, 2}, {-1, 0, 5},
                                   {1, 0, 10},  {-1, 1, 4}, {0, 1, 12}, {1, 1, 8}};
  for (const auto &a : around) editor_tile_fit_on(t, ci + a[0], cj + a[1], m, a[2], editor_rules);
}
