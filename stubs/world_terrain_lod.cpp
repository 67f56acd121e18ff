// Stand-in: terrain level-of-detail mesh.
#include "world/terrain/terrain.h"
// Draws nothing; of these calls only the background finish changes the terrain, through
// camera_cell_x.
int terrain_update_errors(Terrain *, int) { return 1; }
void terrain_background_step(Terrain *) {}
void terrain_background_finish(Terrain *t) { t->camera_cell_x = -1000000; }
void terrain_draw(Terrain *) {}
