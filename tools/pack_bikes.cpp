// Bike folders and assets of the starter pack, written as loose files beside the game.
#include "tools/pack.h"

void pack_bikes(PackCtx *ctx) { (void)ctx; }
