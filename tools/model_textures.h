// Texture atlases of the bike, wheel, rider and starting-gate models: the cells each
// mesh's texture rectangles point at, and the painters that fill them.
#ifndef TOOLS_MODEL_TEXTURES_H
#define TOOLS_MODEL_TEXTURES_H

#include "tools/mesh_build.h"

struct PackCtx;

// Bike atlas: 4 x 4 cells.
namespace bike_uv {
inline UvRect plastic() { return uv_cell(0, 0, 4); }
inline UvRect graphics() { return uv_cell(1, 0, 4); }
inline UvRect plate() { return uv_cell(2, 0, 4); }
inline UvRect seat() { return uv_cell(3, 0, 4); }
inline UvRect frame() { return uv_cell(0, 1, 4); }
inline UvRect engine() { return uv_cell(1, 1, 4); }
inline UvRect covers() { return uv_cell(2, 1, 4); }
inline UvRect radiator() { return uv_cell(3, 1, 4); }
inline UvRect stanchion() { return uv_cell(0, 2, 4); }
inline UvRect fork_leg() { return uv_cell(1, 2, 4); }
inline UvRect swingarm() { return uv_cell(2, 2, 4); }
inline UvRect header() { return uv_cell(3, 2, 4); }
inline UvRect silencer() { return uv_cell(0, 3, 4); }
inline UvRect bar() { return uv_cell(1, 3, 4); }
inline UvRect spring() { return uv_cell(2, 3, 4); }
inline UvRect rubber() { return uv_cell(3, 3, 4); }
}  // namespace bike_uv

// Wheel atlas: 2 x 2 cells.
namespace wheel_uv {
inline UvRect tyre() { return uv_cell(0, 0, 2); }
inline UvRect rim() { return uv_cell(1, 0, 2); }
inline UvRect spoke() { return uv_cell(0, 1, 2); }
inline UvRect disc() { return uv_cell(1, 1, 2); }
}  // namespace wheel_uv

// Rider kit atlas: 4 x 4 cells.
namespace rider_uv {
inline UvRect jersey() { return uv_cell(0, 0, 4); }
inline UvRect sleeve() { return uv_cell(1, 0, 4); }
inline UvRect pants() { return uv_cell(2, 0, 4); }
inline UvRect knee() { return uv_cell(3, 0, 4); }
inline UvRect boot() { return uv_cell(0, 1, 4); }
inline UvRect glove() { return uv_cell(1, 1, 4); }
inline UvRect collar() { return uv_cell(2, 1, 4); }
inline UvRect sole() { return uv_cell(3, 1, 4); }
inline UvRect chest() { return uv_cell(0, 2, 4, 2, 2); }  // jersey front and back panel
}  // namespace rider_uv

// Helmet atlas: 2 x 2 cells.
namespace head_uv {
inline UvRect shell() { return uv_cell(0, 0, 2); }
inline UvRect accent() { return uv_cell(1, 0, 2); }
inline UvRect strap() { return uv_cell(0, 1, 2); }
inline UvRect lens() { return uv_cell(1, 1, 2); }
}  // namespace head_uv

// Starting gate atlas: 2 x 2 cells.
namespace gate_uv {
inline UvRect panel() { return uv_cell(0, 0, 2); }
inline UvRect stripe() { return uv_cell(1, 0, 2); }
inline UvRect steel() { return uv_cell(0, 1, 2); }
inline UvRect hinge() { return uv_cell(1, 1, 2); }
}  // namespace gate_uv

// Every texture the bike rows, the robot riders and the starting gates name.
void pack_model_textures(PackCtx *ctx);

#endif
