// Tile-map fitting shared by the tile tool and the bulldozer.
#ifndef EDITOR_TILES_H
#define EDITOR_TILES_H

struct Terrain;

// Material of corner k (0..3) of tile `tile`: the second byte of its code when
// corner bit k is set, else the third.
int editor_tile_corner(const Terrain *t, int tile, int k);
// Re-fits cell (x, z) so the corners in mask take material m, with the first
// tile of matching corners; nothing when none fits. editor_rules: refused under
// the edit lock and sets the modified flag (the tile tool); 0: neither (the
// bulldozer). Returns 1 when the cell was written.
int editor_tile_fit_on(Terrain *t, int x, int z, int m, int mask, int editor_rules);
// The tile tool's form on the loaded track.
void editor_tile_fit_corners(int x, int z, int material, int mask);
// Re-fits the 8 neighbours of cell (ci, cj) towards material m.
void editor_tile_fit_neighbours(Terrain *t, int ci, int cj, int m, int editor_rules);

#endif
