// The model writers of the pack builder (pack_models.cpp calls them).
#ifndef TOOLS_MODEL_PARTS_H
#define TOOLS_MODEL_PARTS_H

struct PackCtx;

// Frame, forks, swingarm and plate meshes of every mesh prefix of the bike rows, and
// both wheels with their far levels (model_bike.cpp).
void pack_bike_meshes(PackCtx *ctx);
// The skinned rider body, first-person body and back plate, and the helmet
// (model_rider.cpp).
void pack_rider_meshes(PackCtx *ctx);
// The starting gate (model_gate.cpp).
void pack_gate_mesh(PackCtx *ctx);

#endif
