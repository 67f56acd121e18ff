// Models of the starter pack and their textures, as loose files beside the game.
#include "tools/model_parts.h"
#include "tools/model_textures.h"
#include "tools/pack.h"
#include "tools/statue_parts.h"

void pack_models(PackCtx *ctx) {
  pack_bike_meshes(ctx);
  pack_rider_meshes(ctx);
  pack_gate_mesh(ctx);
  pack_model_textures(ctx);
  pack_statue_meshes(ctx);
  pack_statue_textures(ctx);
}
