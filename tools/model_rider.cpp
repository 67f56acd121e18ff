// The rider: a body in jersey, pants, gloves and boots skinned on nine bones in the
// skeleton's rest pose (arms along x, legs straight down), the first-person body
// (limbs only), the number on the jersey's back, and the helmet with goggles.
#include <math.h>
#include <string.h>

#include "sim/bike/bike.h"
#include "tools/mesh_build.h"
#include "tools/model_parts.h"
#include "tools/model_textures.h"
#include "tools/pack.h"

namespace {

enum {
  L_FOREARM, R_FOREARM, L_UPPER, R_UPPER, L_SHIN, R_SHIN, L_THIGH, R_THIGH, TORSO
};

V3 rest(int bone) {
  const float *p = bike_skeleton_rest[bone];
  return v3(p[0], p[1], p[2]);
}

struct Detail {
  int segs, ball_segs, ball_rings;
};

void limbs(MMesh &mesh, const Detail &d) {
  using namespace rider_uv;
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    V3 sh = rest(L_UPPER + side), el = rest(L_FOREARM + side), hip = rest(L_THIGH + side),
       kn = rest(L_SHIN + side);
    float forearm = bike_models[0].forearm_length, shin = bike_models[0].shin_length;
    V3 hand = el + v3(s * forearm, 0, 0), foot = kn + v3(0, -shin, 0);

    MPart &ua = mesh.part(8, 0.1f, 0.1f, 0.1f);
    ua.bone = L_UPPER + side;
    mb_tube(ua, sh + v3(-s * 0.12f, 0, 0), el, 0.17f, 0.165f, 0.14f, 0.135f, v3(0, 1, 0), d.segs,
            sleeve(), false);
    mb_ellipsoid(ua, sh + v3(s * 0.03f, 0, 0), v3(0.2f, 0.2f, 0.2f), d.ball_segs, d.ball_rings, sleeve());

    MPart &fa = mesh.part(8, 0.1f, 0.1f, 0.1f);
    fa.bone = L_FOREARM + side;
    mb_ellipsoid(fa, el, v3(0.15f, 0.15f, 0.15f), d.ball_segs, d.ball_rings, sleeve());
    mb_tube(fa, el, hand - v3(s * 0.2f, 0, 0), 0.14f, 0.135f, 0.105f, 0.1f, v3(0, 1, 0), d.segs, sleeve(),
            false);
    // glove round the grip: the hand point is the grip
    mb_ellipsoid(fa, hand + v3(-s * 0.03f, 0, 0), v3(0.19f, 0.11f, 0.13f), d.ball_segs, d.ball_rings,
                 glove());

    MPart &th = mesh.part(8, 0.1f, 0.1f, 0.1f);
    th.bone = L_THIGH + side;
    mb_tube(th, hip + v3(0, 0.1f, 0), kn, 0.26f, 0.28f, 0.19f, 0.2f, v3(1, 0, 0), d.segs, pants(), false);

    MPart &sh_p = mesh.part(20, 0.3f, 0.3f, 0.3f);
    sh_p.bone = L_SHIN + side;
    mb_ellipsoid(sh_p, kn + v3(0, 0.02f, -0.06f), v3(0.21f, 0.23f, 0.2f), d.ball_segs, d.ball_rings, knee());
    mb_tube(sh_p, kn + v3(0, -0.15f, 0), foot + v3(0, 0.12f, 0), 0.2f, 0.21f, 0.16f, 0.17f, v3(1, 0, 0),
            d.segs, boot(), true);
    // boot: the peg sits under the arch, at the foot point
    mb_box(sh_p, foot + v3(0, 0.04f, -0.12f), v3(0.15f, 0.11f, 0.34f), boot());
    mb_box(sh_p, foot + v3(0, -0.1f, -0.12f), v3(0.16f, 0.035f, 0.37f), sole());
  }
}

void torso(MMesh &mesh, const Detail &d) {
  using namespace rider_uv;
  MPart &t = mesh.part(8, 0.1f, 0.1f, 0.1f);
  t.bone = TORSO;
  float py = rest(TORSO).y, sy = rest(L_UPPER).y, z = rest(TORSO).z;
  // pants up to the waist, jersey over the chest, shoulders, collar
  mb_tube(t, v3(0, py - 0.22f, z), v3(0, py + 0.45f, z), 0.44f, 0.33f, 0.41f, 0.3f, v3(1, 0, 0), d.segs,
          pants(), true);
  // one jersey picture over both tubes: the yoke on the shoulders, the body below
  UvRect front = chest(), lower = front, upper = front;
  float split = front.t0 + (front.t1 - front.t0) * 0.35f;
  upper.t1 = split;
  lower.t0 = split;
  mb_tube(t, v3(0, py + 0.38f, z), v3(0, sy - 0.3f, z), 0.4f, 0.29f, 0.5f, 0.33f, v3(1, 0, 0), d.segs,
          lower, false);
  mb_tube(t, v3(0, sy - 0.32f, z), v3(0, sy + 0.12f, z), 0.5f, 0.33f, 0.36f, 0.25f, v3(1, 0, 0), d.segs,
          upper, true);
  MPart &c = mesh.part(4, 0.1f, 0.1f, 0.1f);
  c.bone = TORSO;
  mb_tube(c, v3(0, sy, z - 0.02f), v3(0, sy + 0.42f, z - 0.02f), 0.17f, 0.16f, 12, collar(), false);
}

MMesh body(const Detail &d, int with_torso) {
  MMesh m;
  m.bones = 9;
  if (with_torso) torso(m, d);
  limbs(m, d);
  return m;
}

// The number on the jersey's back: a quad behind the torso, read from behind.
MMesh back_plate() {
  MMesh m;
  m.bones = 9;
  MPart &p = m.part(4, 0.1f, 0.1f, 0.1f);
  p.bone = TORSO;
  float z = rest(TORSO).z + 0.345f, y0 = rest(TORSO).y + 0.93f, y1 = rest(L_UPPER).y - 0.175f;
  mb_quad(p, v3(-0.33f, y0, z), v3(0.33f, y0, z), v3(0.33f, y1, z), v3(-0.33f, y1, z), UvRect{0, 0, 1, 1});
  return m;
}

// Helmet about the neck point: shell, chin bar, peak, goggles with their strap.
MMesh helmet(int detail) {
  using namespace head_uv;
  MMesh m;
  MPart &p = m.part(48, 0.8f, 0.8f, 0.8f);
  int segs = detail ? 14 : 8, rings = detail ? 9 : 5;
  mb_ellipsoid(p, v3(0, 0.5f, 0.05f), v3(0.4f, 0.42f, 0.47f), segs, rings, shell());
  mb_ellipsoid(p, v3(0, 0.2f, -0.36f), v3(0.27f, 0.17f, 0.22f), segs, rings, accent());
  mb_box(p, v3(0, 0.84f, -0.5f), v3(0.3f, 0.02f, 0.22f), v3(1, 0, 0), unit(v3(0, 1, 0.35f)),
         unit(v3(0, -0.35f, 1)), accent());
  MPart &g = m.part(8, 0.2f, 0.2f, 0.2f);
  mb_tube(g, v3(0, 0.44f, 0.05f), v3(0, 0.56f, 0.05f), 0.415f, 0.485f, 0.41f, 0.48f, v3(1, 0, 0), segs,
          strap(), false);
  MPart &lens = m.part(96, 1, 1, 1);
  mb_ellipsoid(lens, v3(0, 0.5f, -0.4f), v3(0.3f, 0.11f, 0.08f), segs, rings / 2 + 2, head_uv::lens());
  return m;
}

}  // namespace

void pack_rider_meshes(PackCtx *ctx) {
  const Detail near = {12, 10, 6}, far = {6, 6, 4};
  const BikeModel &row = bike_models[0];
  mb_write(ctx, row.asset[BIKE_ASSET_RIDER_BODY_MESH], body(near, 1), v3(0, 0, 0));
  // between the two: the near figure with two thirds of its segments, from 32 ft on
  mb_segment_scale = 0.67f;
  mb_write(ctx, "@rider_body_lod5.kq", body(near, 1), v3(0, 0, 0));
  mb_write(ctx, "@rider_head_lod5.kq", helmet(1), v3(0, 0, 0));
  mb_segment_scale = 1.0f;
  mb_write(ctx, "@rider_body_lod6.kq", body(far, 1), v3(0, 0, 0));
  mb_write(ctx, row.asset[BIKE_ASSET_FP_BODY_MESH], body(near, 0), v3(0, 0, 0));
  mb_write(ctx, row.asset[BIKE_ASSET_RIDER_PLATE_MESH], back_plate(), v3(0, 0, 0));
  mb_write(ctx, row.asset[BIKE_ASSET_HEAD_MESH], helmet(1), v3(0, 0, 0));
  mb_write(ctx, "@rider_head_lod6.kq", helmet(0), v3(0, 0, 0));
}
