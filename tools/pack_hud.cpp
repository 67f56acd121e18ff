// HUD textures and the title picture, drawn procedurally.
#include "tools/pack_local.h"

void pack_hud(PackCtx *ctx) { (void)ctx; }
