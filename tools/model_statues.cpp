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

// ---- tree: trunk, a few boughs, a crown of leafy blobs and leaf-cluster cards ----

// The crown's centre: the cards' normals lean out from it, so they shade as a volume.
const V3 kCrown = {0, (float)TREE_CROWN_Y, 0};

// An upright card through c, its face along normal nf (horizontal), w x h feet; the
// back face too when two_sided.
void tree_card(MPart &p, V3 c, V3 nf, float w, float h, UvRect uv, bool two_sided) {
  V3 right = unit(cross(v3(0, 1, 0), nf));
  for (int side = 0; side < (two_sided ? 2 : 1); side++) {
    V3 n = side ? nf * -1 : nf;
    V3 r = side ? right * -1 : right;
    uint32_t idx[4];
    const float corner[4][2] = {{-1, 0}, {1, 0}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) {
      V3 pos = c + r * (corner[k][0] * w * 0.5f) + v3(0, corner[k][1] * h - h * 0.5f, 0);
      V3 sn = unit(n * 0.7f + unit(pos - kCrown) * 0.6f);
      float u = corner[k][0] < 0 ? uv.u0 : uv.u1;
      idx[k] = vert(p, pos, sn, u, corner[k][1] > 0 ? uv.t0 : uv.t1);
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
    mb_tube(wood, v3(0, -0.6f, 0), v3(0.15f, 13.0f, -0.1f), 0.62f, 0.28f, far ? 5 : 8, bark(), false);
    if (!far) {
      // boughs reaching into the crown
      const float boughs[3][3] = {{2.8f, 15.0f, 1.2f}, {-2.6f, 14.0f, -1.5f}, {0.4f, 16.5f, -2.8f}};
      const float from[3] = {9.5f, 8.8f, 10.5f};
      for (int b = 0; b < 3; b++)
        mb_tube(wood, v3(0.08f, from[b], -0.05f), v3(boughs[b][0], boughs[b][1], boughs[b][2]), 0.24f, 0.1f,
                5, bark(), false);
    }
    MPart &leaves = m.part(3, 0.05f, 0.06f, 0.04f);
    struct Blob {
      float x, y, z, rx, ry, rz;
    };
    // the blobs are the crown's dense core; the cards' leaves reach past them
    const Blob near_blobs[4] = {{0, 16.2f, 0, 4.8f, 4.0f, 4.6f},
                                {-2.6f, 18.8f, 0.8f, 3.4f, 3.0f, 3.3f},
                                {2.7f, 19.4f, -0.6f, 3.2f, 3.0f, 3.2f},
                                {0.2f, 21.6f, 0.3f, 2.8f, 2.6f, 2.8f}};
    const Blob far_blobs[2] = {{0, 16.6f, 0, 5.0f, 4.2f, 4.8f}, {0.1f, 20.2f, 0.2f, 3.4f, 3.2f, 3.4f}};
    const Blob *blobs = far ? far_blobs : near_blobs;
    for (int b = 0; b < (far ? 2 : 4); b++)
      mb_ellipsoid(leaves, v3(blobs[b].x, blobs[b].y, blobs[b].z), v3(blobs[b].rx, blobs[b].ry, blobs[b].rz),
                   far ? 6 : 9, far ? 4 : 6, crown());
    // the cards: one turned to the eye (the statue faces the camera from afar), two
    // crossing it; their cut-out edges give the crown a leafy outline
    tree_card(leaves, v3(0, 17.4f, 1.0f), v3(0, 0, 1), 21.0f, 20.0f, card_a(), !far);
    if (!far) {
      for (int s = -1; s <= 1; s += 2) {
        float a = s * 1.05f;
        tree_card(leaves, v3(0, 17.8f, 0), v3(sinf(a), 0, cosf(a)), 19.0f, 18.0f, card_b(), true);
      }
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
}
