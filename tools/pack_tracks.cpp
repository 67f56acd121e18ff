// Track folders of the starter pack, written as loose files beside the game.
#include "tools/pack.h"

void pack_tracks(PackCtx *ctx) { (void)ctx; }
