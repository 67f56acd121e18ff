// Track folders of the starter pack, written as loose files beside the game (not in
// "zzzz.saf", so that the data digest does not change with them).
#include "tools/pack.h"
#include "tools/track_rabbithill.h"

void pack_tracks(PackCtx *ctx) { pack_track_rabbithill(ctx); }
