// The starting gate: a steel plate hinged at the front along the x axis. As modelled it
// lies flat toward the riders (+z), which is its dropped state; the world tick tips
// it up about the hinge while it waits for the drop.
#include "tools/mesh_build.h"
#include "tools/model_parts.h"
#include "tools/model_textures.h"
#include "tools/pack.h"

void pack_gate_mesh(PackCtx *ctx) {
  using namespace gate_uv;
  MMesh m;
  MPart &p = m.part(16, 0.3f, 0.3f, 0.3f);
  const float half_w = 1.45f, len = 2.1f;
  mb_box(p, v3(0, 0.07f, 0.12f + len * 0.5f), v3(half_w, 0.04f, len * 0.5f), panel());
  // top bar with the warning stripes, side rails, hinge barrel and its brackets
  mb_tube(p, v3(-half_w, 0.1f, len + 0.15f), v3(half_w, 0.1f, len + 0.15f), 0.08f, 0.08f, 10, stripe());
  for (int s = -1; s <= 1; s += 2) {
    mb_box(p, v3(s * (half_w - 0.04f), 0.12f, 0.12f + len * 0.5f), v3(0.05f, 0.06f, len * 0.5f + 0.05f),
           steel());
    mb_box(p, v3(s * (half_w + 0.1f), 0.1f, 0), v3(0.08f, 0.1f, 0.15f), hinge());
  }
  mb_tube(p, v3(-half_w - 0.15f, 0.1f, 0), v3(half_w + 0.15f, 0.1f, 0), 0.09f, 0.09f, 10, hinge());
  mb_write(ctx, "@startgate.kq", m, v3(0, 0, 0));
}
