// Bike meshes: frame (engine, tank, seat, plastics, exhaust, shock, pegs), upper fork
// (clamps, fork tubes, handlebar with grips, front fender, plate), lower fork, swingarm,
// the number plate faces and both wheels with knobby tyres. Each mesh is modelled in the
// bike's build frame and written relative to its body's position, so that it sits
// where the body is.
#include <math.h>
#include <string.h>

#include <string>

#include "sim/bike/bike.h"
#include "tools/mesh_build.h"
#include "tools/model_parts.h"
#include "tools/model_textures.h"
#include "tools/pack.h"

namespace {

const float kPi = 3.14159265f;

V3 pt(const float p[3]) { return v3(p[0], p[1], p[2]); }
V3 X() { return v3(1, 0, 0); }

// Steering axis frame: k down along the axis, up = -k, back = x cross up.
struct Axis {
  V3 k, up, back;
};
Axis steering(const BikeModel &m) {
  Axis a;
  a.k = unit(pt(m.fork_lower_pos) - pt(m.fork_upper_pos));
  a.up = a.k * -1;
  a.back = unit(cross(X(), a.up));
  return a;
}

// Plate centre and half sizes of the front plate, in the build frame.
struct Plate {
  V3 c, across, up, normal;  // normal faces the viewer
  float hw, hh;
};
Plate front_plate(const BikeModel &m) {
  Axis a = steering(m);
  Plate p;
  p.c = pt(m.fork_upper_pos) - a.back * 0.5f + a.up * 0.45f;
  p.across = X() * -1;  // reads left to right seen from the front
  p.up = a.up;
  p.normal = a.back * -1;
  p.hw = 0.42f;
  p.hh = 0.4f;
  return p;
}

// Side number panels under the seat, one per side (centre at +x).
Plate side_plate(const BikeModel &m, int side) {
  Plate p;
  float s = side ? 1.0f : -1.0f;
  V3 f = pt(m.frame_pos);
  p.c = v3(s * 0.37f, f.y + 1.15f, f.z + 1.55f);
  p.across = v3(0, 0, -s);  // reads left to right seen from that side
  p.up = unit(v3(0, 1, 0.12f));
  p.normal = v3(s, 0, 0);
  p.hw = 0.5f;
  p.hh = 0.3f;
  return p;
}

// The plate's number face: a quad just in front of the background, full texture.
void plate_face(MPart &p, const Plate &pl, float inset) {
  V3 c = pl.c + pl.normal * 0.035f;
  V3 a = pl.across * (pl.hw - inset), u = pl.up * (pl.hh - inset);
  mb_quad(p, c - a - u, c + a - u, c + a + u, c - a + u, UvRect{0, 0, 1, 1});
}

void plate_back(MPart &p, const Plate &pl) {
  mb_box(p, pl.c, v3(pl.hw, pl.hh, 0.025f), pl.across, pl.up, pl.normal, bike_uv::plate());
}

MMesh frame_mesh(const BikeModel &m) {
  using namespace bike_uv;
  MMesh mesh;
  MPart &p = mesh.part(24, 0.45f, 0.45f, 0.45f);
  V3 fu = pt(m.fork_upper_pos), f = pt(m.frame_pos), sp = pt(m.swingarm_pivot);
  Axis a = steering(m);
  // head tube and the twin spars down to the swingarm pivot
  mb_tube(p, fu + a.up * 0.4f, fu + a.k * 0.35f, 0.13f, 0.13f, 10, frame());
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    mb_pipe(p, {fu + a.up * 0.25f + v3(s * 0.08f, 0, 0.08f), v3(s * 0.34f, fu.y + 0.1f, fu.z + 0.7f),
                v3(s * 0.38f, fu.y - 0.15f, fu.z + 1.45f), v3(s * 0.36f, sp.y + 0.5f, sp.z - 0.15f),
                v3(s * 0.33f, sp.y, sp.z)},
            0.1f, 8, frame());
    // cradle under the engine
    mb_pipe(p, {fu + a.k * 0.3f, v3(s * 0.05f, fu.y - 0.9f, fu.z + 0.3f),
                v3(s * 0.2f, f.y - 0.75f, f.z - 0.85f), v3(s * 0.22f, f.y - 1.0f, f.z - 0.3f),
                v3(s * 0.26f, f.y - 0.95f, f.z + 0.3f), v3(s * 0.3f, sp.y - 0.2f, sp.z)},
            0.065f, 6, frame());
    // subframe to the seat's tail
    mb_pipe(p, {v3(s * 0.34f, sp.y + 1.0f, sp.z - 0.2f), v3(s * 0.22f, f.y + 1.25f, f.z + 2.1f)}, 0.05f,
            6, frame());
    mb_pipe(p, {v3(s * 0.33f, sp.y + 0.3f, sp.z + 0.05f), v3(s * 0.22f, f.y + 1.2f, f.z + 1.9f)}, 0.045f,
            6, frame());
  }
  // engine: crankcase, cylinder, head, covers, skid plate
  mb_box(p, v3(0, f.y - 0.52f, f.z - 0.2f), v3(0.27f, 0.38f, 0.55f), engine());
  V3 cyl0 = v3(0, f.y - 0.25f, f.z - 0.45f), cyl1 = v3(0, f.y + 0.45f, f.z - 0.75f);
  mb_tube(p, cyl0, cyl1, 0.26f, 0.3f, 0.26f, 0.3f, v3(1, 0, 0), 10, engine(), false);
  mb_box(p, cyl1 + v3(0, 0.08f, -0.03f), v3(0.28f, 0.12f, 0.3f), v3(1, 0, 0), unit(v3(0, 1, -0.35f)),
         unit(v3(0, 0.35f, 1)), engine());
  mb_ellipsoid(p, v3(0.29f, f.y - 0.55f, f.z - 0.1f), v3(0.06f, 0.3f, 0.36f), 12, 6, covers());
  mb_ellipsoid(p, v3(-0.29f, f.y - 0.45f, f.z - 0.3f), v3(0.06f, 0.26f, 0.28f), 12, 6, covers());
  mb_box(p, v3(0, f.y - 1.0f, f.z - 0.2f), v3(0.3f, 0.04f, 0.6f), fork_leg());
  // radiators behind the shrouds
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    mb_box(p, v3(s * 0.34f, fu.y - 0.45f, fu.z + 0.55f), v3(0.04f, 0.36f, 0.22f), radiator());
  }
  // tank, seat, shrouds with the graphics, side panels, rear fender
  mb_ellipsoid(p, v3(0, f.y + 1.25f, f.z - 0.55f), v3(0.38f, 0.28f, 0.65f), 14, 8, plastic());
  mb_tube(p, v3(0, f.y + 1.45f, f.z - 0.35f), v3(0, f.y + 1.6f, f.z + 2.3f), 0.27f, 0.12f, 0.25f,
          0.12f, v3(1, 0, 0), 12, seat(), true);
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    float x0 = s * 0.36f, x1 = s * 0.44f;
    // radiator shroud: tall beside the radiator, tapering back over the tank
    mb_prism_x(p,
               {{fu.y - 0.75f, fu.z + 0.15f}, {fu.y + 0.45f, fu.z + 0.2f}, {f.y + 1.55f, f.z - 0.35f},
                {f.y + 1.2f, f.z - 0.1f}, {f.y + 0.35f, f.z - 0.5f}},
               fminf(x0, x1), fmaxf(x0, x1), graphics(), plastic());
    plate_back(p, side_plate(m, side));
  }
  mb_box(p, v3(0, f.y + 1.62f, f.z + 2.7f), v3(0.28f, 0.035f, 0.95f), v3(1, 0, 0),
         unit(v3(0, 1, -0.28f)), unit(v3(0, 0.28f, 1)), plastic());
  // shock absorber with its spring
  V3 sh0 = v3(0, f.y + 1.05f, f.z + 0.6f), sh1 = v3(0, sp.y + 0.2f, sp.z + 0.45f);
  mb_tube(p, sh0, sh1, 0.06f, 0.06f, 10, covers());
  mb_tube(p, sh0 + (sh1 - sh0) * 0.15f, sh0 + (sh1 - sh0) * 0.8f, 0.13f, 0.13f, 12, spring(), false);
  mb_tube(p, sh0, sh0 + v3(0.18f, 0.05f, 0.1f), 0.07f, 0.07f, 8, covers());
  // foot pegs, with the rider's feet on them
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    V3 peg = pt(m.peg[side]) + f;
    mb_tube(p, v3(s * 0.28f, peg.y, peg.z), v3(peg.x + s * 0.08f, peg.y, peg.z), 0.045f, 0.045f, 8,
            covers());
    mb_box(p, v3(peg.x - s * 0.05f, peg.y + 0.01f, peg.z), v3(0.16f, 0.025f, 0.07f), covers());
  }
  // exhaust: header from the cylinder head around to the silencer on the right
  V3 port = cyl1 + v3(0.05f, 0.05f, -0.3f);
  mb_pipe(p, {port, port + v3(0.2f, -0.25f, -0.2f), v3(0.4f, f.y - 0.2f, f.z - 1.05f),
              v3(0.45f, f.y - 0.5f, f.z - 0.5f), v3(0.44f, f.y - 0.2f, f.z + 0.3f),
              v3(0.42f, f.y + 0.3f, f.z + 1.0f)},
          0.075f, 8, header());
  V3 si0 = v3(0.42f, f.y + 0.35f, f.z + 1.05f), si1 = v3(0.42f, f.y + 0.85f, f.z + 2.4f);
  mb_tube(p, si0, si1, 0.19f, 0.19f, 0.17f, 0.17f, v3(1, 0, 0), 12, silencer(), true);
  // the tail pipe is chrome: drawn in the reflective pass (last part of the file)
  MPart &chrome = mesh.part(-1, 0.5f, 1, 1, 1);
  V3 dir = unit(si1 - si0);
  mb_tube(chrome, si1 - dir * 0.02f, si1 + dir * 0.12f, 0.07f, 0.07f, 10, silencer(), false);
  return mesh;
}

MMesh fork_upper_mesh(const BikeModel &m) {
  using namespace bike_uv;
  MMesh mesh;
  MPart &p = mesh.part(32, 0.5f, 0.5f, 0.5f);
  V3 fu = pt(m.fork_upper_pos);
  Axis a = steering(m);
  float w = m.fork_width * 0.5f;
  V3 tube0 = fu - a.back * 0.15f;  // fork tubes sit ahead of the steering axis
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    V3 o = tube0 + v3(s * w, 0, 0);
    mb_tube(p, o + a.up * 0.5f, o + a.k * 0.75f, 0.12f, 0.12f, 12, stanchion());
  }
  // clamps
  mb_box(p, tube0 + a.up * 0.38f + a.back * 0.07f, v3(w + 0.1f, 0.05f, 0.2f), X(), a.up, a.back, covers());
  mb_box(p, tube0 + a.k * 0.35f + a.back * 0.07f, v3(w + 0.1f, 0.07f, 0.2f), X(), a.up, a.back, covers());
  // handlebar through the grips, risers, crossbar pad
  V3 gl = pt(m.grip[0]) + fu, gr = pt(m.grip[1]) + fu;
  V3 clamp = tube0 + a.up * 0.48f + a.back * 0.12f;
  std::vector<V3> bar_pts;
  for (int side = 0; side < 2; side++) {
    V3 g = side ? gr : gl;
    float s = side ? 1.0f : -1.0f;
    std::vector<V3> half = {g + v3(s * 0.24f, 0.02f, 0.04f), g, g + v3(-s * 0.28f, -0.05f, -0.07f),
                            v3(s * 0.55f, g.y - 0.25f, g.z - 0.27f),
                            v3(s * 0.28f, clamp.y + 0.05f, clamp.z + 0.02f)};
    if (side == 0) {
      bar_pts.insert(bar_pts.end(), half.begin(), half.end());
    } else {
      for (int i = (int)half.size() - 1; i >= 0; i--) bar_pts.push_back(half[i]);
    }
  }
  mb_pipe(p, bar_pts, 0.055f, 8, bar());
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    mb_tube(p, clamp + v3(s * 0.2f, -0.15f, -0.02f), clamp + v3(s * 0.2f, 0.05f, 0.02f), 0.05f, 0.05f, 8,
            covers());
    V3 g = side ? gr : gl;
    V3 in = g + v3(-s * 0.22f, -0.02f, -0.05f), out = g + v3(s * 0.22f, 0.02f, 0.04f);
    mb_tube(p, in, out, 0.075f, 0.075f, 10, rubber());
    // lever ahead of the grip
    mb_box(p, g + v3(-s * 0.03f, -0.03f, -0.2f), v3(0.22f, 0.018f, 0.03f), unit(v3(s, 0, -0.25f)),
           v3(0, 1, 0), unit(v3(0.25f * s, 0, 1)), bar());
  }
  mb_box(p, v3(0, clamp.y + 0.2f, clamp.z + 0.05f), v3(0.28f, 0.06f, 0.06f), rubber());
  // front fender over the wheel, and its bracket to the lower clamp
  V3 fa = pt(m.front_axle);
  const float R = 1.45f;
  int n = 14;
  for (int i = 0; i < n; i++) {
    // a curved blade: outer and inner faces of each slice share their edges
    float t0 = -0.6f + 1.55f * i / n, t1 = -0.6f + 1.55f * (i + 1) / n;  // from up, + forward
    V3 d0 = v3(0, cosf(t0), -sinf(t0)), d1 = v3(0, cosf(t1), -sinf(t1));
    V3 c0 = fa + d0 * R + v3(0, 0, 0.1f), c1 = fa + d1 * R + v3(0, 0, 0.1f);
    float w0 = 0.3f - 0.05f * fabsf(t0), w1 = 0.3f - 0.05f * fabsf(t1);
    UvRect u = plastic();
    mb_quad(p, c0 + v3(w0, 0, 0), c0 + v3(-w0, 0, 0), c1 + v3(-w1, 0, 0), c1 + v3(w1, 0, 0), u);
    V3 i0 = c0 - d0 * 0.03f, i1 = c1 - d1 * 0.03f;
    mb_quad(p, i0 + v3(-w0, 0, 0), i0 + v3(w0, 0, 0), i1 + v3(w1, 0, 0), i1 + v3(-w1, 0, 0), u);
    for (int sd = -1; sd <= 1; sd += 2) {
      float x0 = sd * w0, x1 = sd * w1;
      mb_quad(p, c0 + v3(x0, 0, 0), i0 + v3(x0, 0, 0), i1 + v3(x1, 0, 0), c1 + v3(x1, 0, 0), u);
    }
  }
  mb_box(p, tube0 + a.k * 0.48f + a.back * 0.05f, v3(0.18f, 0.12f, 0.12f), plastic());
  plate_back(p, front_plate(m));
  return mesh;
}

MMesh fork_lower_mesh(const BikeModel &m) {
  using namespace bike_uv;
  MMesh mesh;
  MPart &p = mesh.part(48, 0.7f, 0.7f, 0.7f);
  V3 fu = pt(m.fork_upper_pos), fa = pt(m.front_axle);
  Axis a = steering(m);
  float w = m.fork_width * 0.5f;
  V3 tube0 = fu - a.back * 0.15f;
  float t_axle = dot(fa - tube0, a.k);
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    V3 o = tube0 + v3(s * w, 0, 0);
    V3 lug = o + a.k * t_axle;
    mb_tube(p, o + a.k * 0.6f, lug, 0.085f, 0.085f, 10, bar());
    mb_box(p, lug + a.up * 0.05f, v3(0.1f, 0.18f, 0.12f), X(), a.up, a.back, fork_leg());
    // guard over the tube's front
    mb_box(p, o + a.k * (t_axle - 0.55f) - a.back * 0.1f, v3(0.07f, 0.45f, 0.035f), X(), a.up, a.back,
           plastic());
  }
  mb_tube(p, fa + v3(-w - 0.1f, 0, 0), fa + v3(w + 0.1f, 0, 0), 0.05f, 0.05f, 8, covers());
  // brake caliper on the left leg, over the disc
  mb_box(p, fa + v3(-w + 0.14f, 0.32f, 0.28f), v3(0.06f, 0.16f, 0.1f), engine());
  return mesh;
}

MMesh swingarm_mesh(const BikeModel &m) {
  using namespace bike_uv;
  MMesh mesh;
  MPart &p = mesh.part(32, 0.5f, 0.5f, 0.5f);
  V3 sp = pt(m.swingarm_pivot), ra = pt(m.rear_axle);
  float w = m.frame_box[0] * 0.5f * 0.85f;
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    mb_tube(p, v3(s * (w - 0.05f), sp.y, sp.z), v3(s * w, ra.y, ra.z + 0.15f), 0.06f, 0.16f, 0.05f, 0.1f,
            v3(1, 0, 0), 10, swingarm(), true);
    mb_box(p, v3(s * w, ra.y, ra.z), v3(0.05f, 0.1f, 0.12f), covers());  // chain adjuster
  }
  mb_tube(p, v3(-w, sp.y + 0.05f, sp.z + 0.5f), v3(w, sp.y + 0.05f, sp.z + 0.5f), 0.08f, 0.08f, 10,
          swingarm());
  mb_tube(p, v3(-w - 0.1f, sp.y, sp.z), v3(w + 0.1f, sp.y, sp.z), 0.07f, 0.07f, 10, covers());
  // chain runs from the engine's sprocket to the wheel's, with its slider
  float cx = -w - 0.08f;
  V3 front = v3(cx, sp.y - 0.12f, sp.z - 0.45f);
  mb_pipe(p, {front + v3(0, 0.12f, 0), v3(cx, ra.y + 0.34f, ra.z)}, 0.028f, 5, rubber());
  mb_pipe(p, {front + v3(0, -0.12f, 0), v3(cx, ra.y - 0.34f, ra.z)}, 0.028f, 5, rubber());
  mb_box(p, v3(-w, sp.y + 0.12f, sp.z + 0.5f), v3(0.04f, 0.04f, 0.35f), rubber());
  // rear brake caliper on the right
  mb_box(p, v3(w - 0.12f, ra.y + 0.25f, ra.z + 0.25f), v3(0.05f, 0.14f, 0.1f), engine());
  return mesh;
}

// A wheel about its axle: knobby tyre, rim, spokes, hub, disc (front: left side;
// rear: disc right, sprocket left). detail 1 is the full wheel, 2 a middle level with
// every other row of knobs, 0 the far level without knobs and spokes.
MMesh wheel_mesh(float outer, int front, int detail) {
  using namespace wheel_uv;
  MMesh mesh;
  MPart &p = mesh.part(8, 0.15f, 0.15f, 0.15f);
  const float knob = 0.05f, rt = front ? 0.19f : 0.22f, Rt = outer - knob - rt;
  // The close-up wheel is the most drawn mesh of a race: 40 of them sit in the first
  // corner's view. Its knobs are most of its triangles, so rows and segments are as few
  // as still read as a knobby tyre from the chase camera.
  const int segs = detail ? 40 : 20;
  mb_torus_x(p, v3(0, 0, 0), Rt, rt, -2.4f, 2.4f, segs, detail ? 8 : 6, tyre());
  if (detail) {
    int rows = front ? 32 : 30;
    for (int i = 0; i < rows; i += detail == 2 ? 2 : 1) {
      float ph = 2 * kPi * (i + 0.5f) / rows;
      V3 d = v3(0, cosf(ph), sinf(ph)), along = v3(0, -sinf(ph), cosf(ph));
      const float even[3] = {-0.62f, 0, 0.62f}, odd[4] = {-1.15f, -0.31f, 0.31f, 1.15f};
      int n = i % 2 ? 4 : 3;
      for (int j = 0; j < n; j++) {
        float ta = i % 2 ? odd[j] : even[j];
        V3 nrm = d * cosf(ta) + X() * sinf(ta);
        V3 across = d * -sinf(ta) + X() * cosf(ta);
        V3 c = d * (Rt + rt * cosf(ta)) + X() * (rt * sinf(ta)) + nrm * (knob * 0.5f);
        mb_box(p, c, v3(0.05f, knob * 0.5f + 0.01f, 0.055f), across, nrm, along, tyre());
      }
    }
  }
  const float rim_r = Rt - rt * 0.72f;
  MPart &metal = mesh.part(40, 0.6f, 0.6f, 0.6f);
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    mb_disc_x(metal, v3(s * 0.13f, 0, 0), rim_r - 0.07f, rim_r + 0.03f, side == 1, segs, rim());
  }
  mb_tube(metal, v3(-0.13f, 0, 0), v3(0.13f, 0, 0), rim_r - 0.07f, rim_r - 0.07f, segs, rim(), false);
  mb_tube(metal, v3(-0.28f, 0, 0), v3(0.28f, 0, 0), 0.11f, 0.11f, 12, spoke());
  for (int side = 0; side < 2; side++) {
    float s = side ? 1.0f : -1.0f;
    mb_disc_x(metal, v3(s * 0.2f, 0, 0), 0.1f, 0.19f, side == 1, 12, spoke());
    mb_disc_x(metal, v3(s * 0.2f, 0, 0), 0.1f, 0.19f, side == 0, 12, spoke());
  }
  if (detail) {
    const int spokes = 32;
    for (int i = 0; i < spokes; i++) {
      float s = i % 2 ? 1.0f : -1.0f;
      float ph = 2 * kPi * i / spokes, ph2 = ph + (i % 4 < 2 ? 0.35f : -0.35f);
      V3 hub = v3(s * 0.19f, 0.17f * cosf(ph), 0.17f * sinf(ph));
      V3 rimp = v3(s * 0.05f, (rim_r - 0.07f) * cosf(ph2), (rim_r - 0.07f) * sinf(ph2));
      mb_tube(metal, hub, rimp, 0.013f, 0.013f, 3, spoke(), false);
    }
  }
  // brake disc (both faces) and the rear sprocket
  float dx = front ? -0.25f : 0.25f;
  mb_disc_x(metal, v3(dx - 0.008f, 0, 0), 0.12f, front ? 0.46f : 0.38f, false, segs, disc());
  mb_disc_x(metal, v3(dx + 0.008f, 0, 0), 0.12f, front ? 0.46f : 0.38f, true, segs, disc());
  if (!front) {
    MPart &teeth = mesh.part(16, 0.3f, 0.3f, 0.3f);
    std::vector<std::pair<float, float>> ring;
    const int nt = 48;
    for (int i = 0; i < nt; i++) {
      float ph = 2 * kPi * i / nt, r = i % 2 ? 0.4f : 0.36f;
      ring.push_back({r * cosf(ph), r * sinf(ph)});
    }
    mb_prism_x(teeth, ring, -0.33f, -0.3f, spoke(), tyre());
  }
  return mesh;
}

// "@stem.kq" -> "@stem_lod<n>.kq": the far level the model cache finds beside the mesh.
std::string lod_name(const char *name, int n) {
  std::string s = name;
  size_t dot = s.rfind('.');
  return s.substr(0, dot) + "_lod" + std::to_string(n) + s.substr(dot);
}

// The mesh, and coarser copies (fewer segments round every tube and ball) from 32 and
// 128 ft on, where a bike is a hundred pixels long or less.
template <class Make>
void write_with_levels(PackCtx *ctx, const char *name, Make make, V3 origin) {
  mb_write(ctx, name, make(), origin);
  const struct {
    int n;
    float scale;
  } levels[] = {{5, 0.5f}, {7, 0.25f}};
  for (const auto &l : levels) {
    mb_segment_scale = l.scale;
    mb_write(ctx, lod_name(name, l.n).c_str(), make(), origin);
  }
  mb_segment_scale = 1.0f;
}

}  // namespace

void pack_bike_meshes(PackCtx *ctx) {
  const char *done[BIKE_MODEL_COUNT];
  int ndone = 0;
  for (int r = 0; r < BIKE_MODEL_COUNT; r++) {
    const BikeModel &m = bike_models[r];
    const char *frame_name = m.asset[BIKE_ASSET_FRAME_MESH];
    int seen = 0;
    for (int i = 0; i < ndone; i++) seen |= strcmp(done[i], frame_name) == 0;
    if (seen) continue;
    done[ndone++] = frame_name;
    write_with_levels(ctx, frame_name, [&] { return frame_mesh(m); }, pt(m.frame_pos));
    write_with_levels(ctx, m.asset[BIKE_ASSET_FORK_UPPER_MESH], [&] { return fork_upper_mesh(m); },
                      pt(m.fork_upper_pos));
    write_with_levels(ctx, m.asset[BIKE_ASSET_FORK_LOWER_MESH], [&] { return fork_lower_mesh(m); },
                      pt(m.fork_lower_pos));
    write_with_levels(ctx, m.asset[BIKE_ASSET_SWINGARM_MESH], [&] { return swingarm_mesh(m); },
                      pt(m.swingarm_pos));
    MMesh side, front;
    MPart &sp = side.part(8, 0.2f, 0.2f, 0.2f);
    for (int s = 0; s < 2; s++) plate_face(sp, side_plate(m, s), 0.04f);
    plate_face(front.part(8, 0.2f, 0.2f, 0.2f), front_plate(m), 0.03f);
    mb_write(ctx, m.asset[BIKE_ASSET_SIDE_PLATES_MESH], side, pt(m.frame_pos));
    mb_write(ctx, m.asset[BIKE_ASSET_FRONT_PLATE_MESH], front, pt(m.fork_upper_pos));
  }
  const BikeModel &m = bike_models[0];
  float front_outer = m.front_rim_radius + m.front_tube_radius;
  float rear_outer = m.rear_rim_radius + m.rear_tube_radius;
  mb_write(ctx, m.asset[BIKE_ASSET_FRONT_WHEEL_MESH], wheel_mesh(front_outer, 1, 1), v3(0, 0, 0));
  mb_write(ctx, m.asset[BIKE_ASSET_REAR_WHEEL_MESH], wheel_mesh(rear_outer, 0, 1), v3(0, 0, 0));
  // far levels: half the segments and knob rows from 32 ft on, no knobs or spokes from
  // 64 ft, a quarter of the segments from 128 ft
  const struct {
    int n, detail;
    float scale;
  } levels[] = {{5, 2, 0.5f}, {6, 0, 1.0f}, {7, 0, 0.25f}};
  for (const auto &l : levels) {
    mb_segment_scale = l.scale;
    mb_write(ctx, lod_name(m.asset[BIKE_ASSET_FRONT_WHEEL_MESH], l.n).c_str(),
             wheel_mesh(front_outer, 1, l.detail), v3(0, 0, 0));
    mb_write(ctx, lod_name(m.asset[BIKE_ASSET_REAR_WHEEL_MESH], l.n).c_str(),
             wheel_mesh(rear_outer, 0, l.detail), v3(0, 0, 0));
  }
  mb_segment_scale = 1.0f;
}
