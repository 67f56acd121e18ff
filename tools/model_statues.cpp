// The track statues: a square hay bale, a foam tuff block, a banner on two posts and a
// broadleaf tree. Each stands on its origin at ground level; sizes follow the collision
// shapes that pack_objects.cpp writes (bale 4.3 x 1.6 x 2.2 ft, block 4 ft, banner 10 ft
// between posts and 3 ft high, tree trunk about 1.2 ft across). Few triangles: a track
// carries dozens of them and the far levels ("_lod6") take over from 64 ft.
#include <math.h>
#include <string.h>

#include <utility>
#include <vector>

#include "tools/mesh_build.h"
#include "tools/pack.h"
#include "tools/statue_parts.h"

namespace {

const float kPi = 3.14159265358979f;

uint32_t vert(MPart &p, V3 pos, V3 n, float u, float t) {
  MVert v;
  memset(&v, 0, sizeof v);
  v.p = pos;
  v.n = unit(n);
  v.u = u;
  v.t = t;
  p.v.push_back(v);
  return (uint32_t)(p.v.size() - 1);
}

void tri(MPart &p, uint32_t a, uint32_t b, uint32_t c) {
  p.idx.push_back(a);
  p.idx.push_back(b);
  p.idx.push_back(c);
}

// ---- hay bale: a rounded box along x, twine round it ----

void hay_bale(PackCtx *ctx) {
  using namespace haybale_uv;
  MMesh m;
  MPart &p = m.part(4, 0.08f, 0.08f, 0.06f);
  // sunk a little (y from -0.05) so a bale on a slope shows no gap under its low side
  mb_prism_x(p, haybale_size::section(), -haybale_size::half_x, haybale_size::half_x, ends(), sides());
  mb_write(ctx, "@haybale.kq", m, v3(0, 0, 0));
}

// ---- tuff block: a soft-cornered foam block standing 4 ft ----

void swap_xy(MPart &p, size_t from) {
  for (size_t i = from; i < p.v.size(); i++) {
    std::swap(p.v[i].p.x, p.v[i].p.y);
    std::swap(p.v[i].n.x, p.v[i].n.y);
  }
}

void tuff_block(PackCtx *ctx) {
  using namespace tuffblock_uv;
  MMesh m;
  MPart &p = m.part(6, 0.12f, 0.12f, 0.12f);
  // built lying along x and stood up, so the sides wrap round with the stripe level
  mb_prism_x(p, rounded_rect(0, 0, 2.0f, 2.0f, 0.35f, 3), -0.1f, 4.0f, top(), sides());
  swap_xy(p, 0);
  mb_write(ctx, "@tuffblock.kq", m, v3(0, 0, 0));
}

// ---- banner: printed cloth between two posts, readable from both sides ----

void banner_cloth(MPart &p, int nx, float ripple) {
  using namespace banner_uv;
  const UvRect uv = cloth();
  const float x0 = -5.0f, x1 = 5.0f, y0 = 0.75f, y1 = 3.15f, gap = 0.012f;
  for (int side = 0; side < 2; side++) {
    float s = side ? -1.0f : 1.0f;
    uint32_t base = (uint32_t)p.v.size();
    for (int i = 0; i <= nx; i++) {
      float f = (float)i / nx, x = x0 + (x1 - x0) * f;
      // a slack cloth: a shallow wave along it, still at the posts
      float env = sinf(f * kPi);
      float z = ripple * env * sinf(f * kPi * 3.0f);
      float dz = ripple * (kPi / (x1 - x0)) * (cosf(f * kPi) * sinf(f * kPi * 3.0f) + 3.0f * env * cosf(f * kPi * 3.0f));
      V3 n = unit(v3(-dz, 0, 1)) * s;
      float u = side ? uv.u1 - (uv.u1 - uv.u0) * f : uv.u0 + (uv.u1 - uv.u0) * f;
      for (int j = 0; j < 2; j++) {
        float y = j ? y1 : y0;
        vert(p, v3(x, y, z + s * gap), n, u, j ? uv.t0 : uv.t1);
      }
    }
    for (int i = 0; i < nx; i++) {
      uint32_t a = base + 2 * i, b = a + 1, c = a + 2, d = a + 3;
      tri(p, a, c, d);
      tri(p, a, d, b);
    }
  }
}

void banner(PackCtx *ctx) {
  using namespace banner_uv;
  for (int far = 0; far < 2; far++) {
    MMesh m;
    MPart &p = m.part(8, 0.1f, 0.1f, 0.1f);
    banner_cloth(p, far ? 1 : 12, far ? 0.0f : 0.07f);
    MPart &q = m.part(24, 0.5f, 0.5f, 0.5f);
    for (int s = -1; s <= 1; s += 2)
      mb_tube(q, v3(s * 5.1f, -0.8f, 0), v3(s * 5.1f, 3.4f, 0), 0.09f, 0.08f, far ? 4 : 7, post(), !far);
    mb_write(ctx, far ? "@banner_lod6.kq" : "@banner.kq", m, v3(0, 0, 0));
  }
}

// ---- finish-line flag: a chequered flag on a pole ----

void finish_pole(PackCtx *ctx) {
  using namespace finishpole_uv;
  MMesh m;
  MPart &cloth = m.part(6, 0.08f, 0.08f, 0.08f);
  const UvRect uv = flag();
  const int nx = 6;
  const float x0 = 0.1f, x1 = 2.6f, y0 = 5.3f, y1 = 6.9f, gap = 0.01f;
  for (int side = 0; side < 2; side++) {
    float sg = side ? -1.0f : 1.0f;
    uint32_t base = (uint32_t)cloth.v.size();
    for (int i = 0; i <= nx; i++) {
      float f = (float)i / nx, x = x0 + (x1 - x0) * f;
      // the flag waves more towards its free end
      float z = 0.16f * f * sinf(f * kPi * 2.2f), dz = 0.16f * (sinf(f * kPi * 2.2f) + f * kPi * 2.2f * cosf(f * kPi * 2.2f)) / (x1 - x0);
      V3 n = unit(v3(-dz, 0, 1)) * sg;
      float u = side ? uv.u1 - (uv.u1 - uv.u0) * f : uv.u0 + (uv.u1 - uv.u0) * f;
      for (int j = 0; j < 2; j++) vert(cloth, v3(x, j ? y1 : y0 - 0.08f * f, z + sg * gap), n, u, j ? uv.t0 : uv.t1);
    }
    for (int i = 0; i < nx; i++) {
      uint32_t a = base + 2 * i;
      tri(cloth, a, a + 2, a + 3);
      tri(cloth, a, a + 3, a + 1);
    }
  }
  MPart &pole = m.part(30, 0.5f, 0.5f, 0.5f);
  mb_tube(pole, v3(0, -0.6f, 0), v3(0, 7.1f, 0), 0.1f, 0.08f, 7, pole_uv(), false);
  mb_ellipsoid(pole, v3(0, 7.2f, 0), v3(0.15f, 0.15f, 0.15f), 6, 4, knob());
  mb_write(ctx, "@finishpole.kq", m, v3(0, 0, 0));
}

// ---- tree: trunk, a few boughs, a dark crown core and a cloud of leaf-cluster cards ----

// The crown's centre: the cards' normals lean out from it, so the cloud shades as a volume.
const V3 kCrown = {0, (float)TREE_CROWN_Y, 0};

// A card of leaves at c, its face along nf, s feet square (the back face too when
// two_sided); normals bent out from the crown's centre.
void tree_card(MPart &p, V3 c, V3 nf, float s, UvRect uv, bool two_sided) {
  V3 right = unit(cross(v3(0, 1, 0), nf));
  if (length(cross(v3(0, 1, 0), nf)) < 1e-3f) right = v3(1, 0, 0);
  V3 up = unit(cross(nf, right));
  for (int side = 0; side < (two_sided ? 2 : 1); side++) {
    V3 n = side ? nf * -1 : nf;
    V3 r = side ? right * -1 : right;
    uint32_t idx[4];
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) {
      V3 pos = c + r * (corner[k][0] * s * 0.5f) + up * (corner[k][1] * s * 0.5f);
      V3 sn = unit(unit(pos - kCrown) * 0.8f + n * 0.45f);
      idx[k] = vert(p, pos, sn, corner[k][0] < 0 ? uv.u0 : uv.u1, corner[k][1] > 0 ? uv.t0 : uv.t1);
    }
    tri(p, idx[0], idx[1], idx[2]);
    tri(p, idx[0], idx[2], idx[3]);
  }
}

void tree(PackCtx *ctx) {
  using namespace tree_uv;
  for (int far = 0; far < 2; far++) {
    MMesh m;
    MPart &wood = m.part(2, 0.03f, 0.03f, 0.03f);
    mb_tube(wood, v3(0, -0.6f, 0), v3(0.15f, 14.0f, -0.1f), 0.62f, 0.26f, far ? 5 : 8, bark(), false);
    if (!far) {
      // boughs reaching into the crown
      const float boughs[3][3] = {{3.4f, 16.0f, 1.4f}, {-3.2f, 15.0f, -1.6f}, {0.5f, 17.5f, -3.2f}};
      const float from[3] = {9.5f, 8.8f, 10.5f};
      for (int b = 0; b < 3; b++)
        mb_tube(wood, v3(0.08f, from[b], -0.05f), v3(boughs[b][0], boughs[b][1], boughs[b][2]), 0.24f, 0.1f,
                5, bark(), false);
    }
    MPart &leaves = m.part(3, 0.05f, 0.06f, 0.04f);
    // the core: shaded leaves that fill the gaps between the cards
    mb_ellipsoid(leaves, kCrown + v3(0, 0.4f, 0), v3(4.6f, 4.4f, 4.4f), far ? 6 : 9, far ? 4 : 6, crown());
    // the cards lie on a shell round the core, all turned mostly to the front: the tree
    // turns to face the eye from afar, so they are seen nearly face on from every side
    const int cards = far ? 8 : 13;
    for (int i = 0; i < cards; i++) {
      float t = (i + 0.5f) / cards;
      float y = 1 - 2 * t, rr = sqrtf(1 - y * y), a = i * 2.3999632f;
      V3 d = v3(rr * cosf(a), y, rr * sinf(a));
      V3 c = kCrown + v3(d.x * 5.0f, d.y * 4.2f + 0.6f, d.z * 4.2f);
      V3 nf = unit(v3(d.x * 0.6f, d.y * 0.3f, 1.0f));
      tree_card(leaves, c, nf, far ? 9.5f : 8.5f, i % 2 ? card_b() : card_a(), !far);
    }
    mb_write(ctx, far ? "@tree_lod6.kq" : "@tree.kq", m, v3(0, 0, 0));
  }
}

}  // namespace

void pack_statue_meshes(PackCtx *ctx) {
  hay_bale(ctx);
  tuff_block(ctx);
  banner(ctx);
  tree(ctx);
  finish_pole(ctx);
}
