// Tyre and part contacts against the height field, and the soft-contact and
// motor helpers every one-step joint of the simulation goes through.
#include <math.h>
#include <string.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/collide.h"
#include "sim/physics/crash.h"
#include "sim/physics/physics.h"
#include "sim/physics/shape.h"
#include "sim/physics/vec3f.h"
#include "world/terrain/terrain.h"

void physics_soft_params(float kp, float kd, double *erp, double *cfm) {
  const float dt = 1.0f / 128.0f;
  float den = dt * kp + kd;
  if (!(den > 0.0f)) {  // no stiffness at all: as soft as the solver allows
    *erp = 0.0;
    *cfm = 1.0;
    return;
  }
  float c = 1.0f / den;
  float e = dt * kp * c;
  *erp = (double)e;
  *cfm = (double)c;
}

int64_t physics_contact_count;
PhysicsContactRecord *physics_contact_log;
int64_t physics_contact_log_base;
int32_t physics_contact_log_max;
double (*physics_marks_clock)(void);
PhysicsMarks physics_marks;

static dJointID make_contact(dBodyID b1, dBodyID b2, const float pos[3], const float normal[3], float depth,
                             float mu, float kp, float kd, const float *fdir, const float *mu2) {
  dContact c;
  memset(&c, 0, sizeof c);
  c.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
  if (fdir) {
    c.surface.mode |= dContactFDir1;
    for (int k = 0; k < 3; k++) c.fdir1[k] = fdir[k];
  }
  if (mu2) {
    c.surface.mode |= dContactMu2;
    c.surface.mu2 = *mu2;
  }
  c.surface.mu = mu;
  physics_soft_params(kp, kd, &c.surface.soft_erp, &c.surface.soft_cfm);
  for (int k = 0; k < 3; k++) {
    c.geom.pos[k] = pos[k];
    c.geom.normal[k] = normal[k];
  }
  c.geom.depth = depth;
  dWorldID w = b1 ? dBodyGetWorld(b1) : (b2 ? dBodyGetWorld(b2) : world);
  dJointID j = dJointCreateContact(w, contact_group, &c);
  dJointAttach(j, b1, b2);
  if (physics_contact_log) {
    int64_t k = physics_contact_count - physics_contact_log_base;
    if (k >= 0 && k < physics_contact_log_max) {
      PhysicsContactRecord &r = physics_contact_log[k];
      r.b1 = b1, r.b2 = b2, r.depth = depth;
      for (int q = 0; q < 3; q++) r.pos[q] = pos[q], r.normal[q] = normal[q];
    }
  }
  physics_contact_count++;
  return j;
}

dJointID physics_contact(dBodyID b1, dBodyID b2, const float pos[3], const float normal[3], float depth,
                         float mu, float kp, float kd, const float *fdir) {
  return make_contact(b1, b2, pos, normal, depth, mu, kp, kd, fdir, nullptr);
}

// A motor driven toward 1000 ft/s (or rad/s) never gets there within a tick,
// so it always pushes with its full |force|: the same as adding that joint
// force to the two bodies, which spares the solver a bounded row and its
// pivoting (at a joint stop the solver turns a motor into such a force
// anyway). Suspension forces stay far below the limit; a force beyond it,
// which might reach the motor's speed, keeps the motor itself.
static const float kMotorAsForceLimit = 8192.0f;

void physics_hinge_force(dJointID hinge, float force) {
  if (fabsf(force) <= kMotorAsForceLimit) {
    dJointSetHingeParam(hinge, dParamFMax, 0.0);
    dJointAddHingeTorque(hinge, force);
    return;
  }
  dJointSetHingeParam(hinge, dParamVel, force < 0.0f ? -1000.0 : 1000.0);
  dJointSetHingeParam(hinge, dParamFMax, fabsf(force));
}

void physics_slider_force(dJointID slider, float force) {
  if (fabsf(force) <= kMotorAsForceLimit) {
    dJointSetSliderParam(slider, dParamFMax, 0.0);
    dJointAddSliderForce(slider, force);
    return;
  }
  dJointSetSliderParam(slider, dParamVel, force < 0.0f ? -1000.0 : 1000.0);
  dJointSetSliderParam(slider, dParamFMax, fabsf(force));
}

dJointID physics_one_step_motor(dBodyID body, const float axis[3], float velocity, float fmax) {
  dJointID j = dJointCreateAMotor(dBodyGetWorld(body), contact_group);
  dJointAttach(j, body, nullptr);
  dJointSetAMotorNumAxes(j, 1);
  dJointSetAMotorAxis(j, 0, 0, axis[0], axis[1], axis[2]);
  dJointSetAMotorParam(j, dParamVel, velocity);
  dJointSetAMotorParam(j, dParamFMax, fmax);
  return j;
}

// ---- triangle walk -------------------------------------------------------------

// The two triangles of cell (i, j), vertex order giving upward normals, with the
// same diagonal as the height query.
static void cell_triangles(const Terrain *t, int i, int j, float tri[2][3][3]) {
  int n = t->verts_per_side;
  float s = t->spacing;
  auto vertex = [&](float out[3], int vi, int vj) {
    int ci = vi < 0 ? 0 : (vi > n - 1 ? n - 1 : vi);
    int cj = vj < 0 ? 0 : (vj > n - 1 ? n - 1 : vj);
    out[0] = (float)vi * s;
    out[1] = t->heights[(size_t)cj * n + ci];
    out[2] = (float)vj * s;
  };
  int f = ((i + j) & 1) == 0 ? 1 : 0;
  vertex(tri[0][0], i, j);
  vertex(tri[0][1], i, j + 1);
  vertex(tri[0][2], i + 1, j + f);
  vertex(tri[1][0], i + 1, j + 1);
  vertex(tri[1][1], i + 1, j);
  vertex(tri[1][2], i, j + 1 - f);
}

static inline int clamp_index(int v, int n) { return v < 0 ? 0 : (v > n - 1 ? n - 1 : v); }

// Highest of the four vertex heights of cell (i, j), indices clamped.
static float cell_top(const Terrain *t, int i, int j) {
  int n = t->verts_per_side;
  int i0 = clamp_index(i, n), i1 = clamp_index(i + 1, n);
  const float *r0 = t->heights + (size_t)clamp_index(j, n) * n;
  const float *r1 = t->heights + (size_t)clamp_index(j + 1, n) * n;
  return maxf(maxf(r0[i0], r0[i1]), maxf(r1[i0], r1[i1]));
}

// floorf and ceilf to int without the library calls; |x| below 2^24.
static inline int floor_int(float x) {
  int i = (int)x;
  return (float)i > x ? i - 1 : i;
}
static inline int ceil_int(float x) {
  int i = (int)x;
  return (float)i < x ? i + 1 : i;
}

// Cell index range covering [lo, hi] along one axis: floor(lo * s) to
// ceil(hi * s) - 1, NaN-safe; 0 when empty.
static int cell_range(float lo, float hi, float inv_spacing, int *first, int *last) {
  const float kLimit = 1.0e7f;  // far beyond any field: keeps the conversions defined
  float a = lo * inv_spacing, b = hi * inv_spacing;
  // floor(a) and ceil(b) - 1 both within +-kLimit
  if (!(a >= -kLimit && a < kLimit + 1.0f && b > -kLimit && b <= kLimit + 1.0f)) return 0;
  *first = floor_int(a);
  *last = ceil_int(b) - 1;
  return *first <= *last;
}

enum { kMaxWalkCells = 1 << 20 };

// Deepest result of test over the triangles under the box c +- e (half
// sizes along x, y and z).
template <typename Test>
static int terrain_walk(const Terrain *t, const float c[3], const float e[3], float point[3], float normal[3],
                        float *depth, Test test) {
  if (!t || !t->heights || t->verts_per_side <= 0 || !(t->spacing > 0.0f) || !v3_finite(c)) return 0;
  float s = 1.0f / t->spacing;
  int i0, i1, j0, j1;
  if (!cell_range(c[0] - e[0], c[0] + e[0], s, &i0, &i1) || !cell_range(c[2] - e[2], c[2] + e[2], s, &j0, &j1))
    return 0;
  // A sphere from a damaged shape file can be absurdly large: its walk would
  // take hours. No part of a bike spans a thousand cells.
  if ((int64_t)(i1 - i0 + 1) * (j1 - j0 + 1) > kMaxWalkCells) return 0;
  float best = 0.0f;
  float lowest = c[1] - e[1];
  for (int j = j0; j <= j1; j++) {
    for (int i = i0; i <= i1; i++) {
      // A body whose reach ends above the cell's highest vertex cannot touch
      // either triangle (no positive depth is lost by skipping them).
      if (lowest > cell_top(t, i, j)) continue;
      float tri[2][3][3];
      cell_triangles(t, i, j, tri);
      for (int k = 0; k < 2; k++) {
        float p[3], n[3];
        float d = test(p, n, tri[k], best);
        if (d > best) {
          best = d;
          v3_copy(point, p);
          v3_copy(normal, n);
        }
      }
    }
  }
  if (!(best > 0.0f)) return 0;
  // A face leaning over (the wall of a step) pushes sideways, never down.
  if (normal[1] < 0.0f) {
    if (normal[0] * normal[0] + normal[2] * normal[2] >= 1.0f / 1024.0f) normal[1] = 0.0f;
    else v3_set(normal, 0.0f, 1.0f, 0.0f);
  }
  v3_normalise_or(normal, 0.0f, 1.0f, 0.0f);
  *depth = best;
  return 1;
}

int terrain_clear_below(const Terrain *t, const float c[3], float reach) {
  if (!t || !t->heights || t->verts_per_side <= 0 || !(t->spacing > 0.0f) || !v3_finite(c)) return 0;
  float s = 1.0f / t->spacing;
  int i0, i1, j0, j1;
  if (!cell_range(c[0] - reach, c[0] + reach, s, &i0, &i1) ||
      !cell_range(c[2] - reach, c[2] + reach, s, &j0, &j1))
    return 0;
  if ((int64_t)(i1 - i0 + 1) * (j1 - j0 + 1) > 64) return 0;  // not worth scanning
  float lowest = c[1] - reach;
  for (int j = j0; j <= j1; j++)
    for (int i = i0; i <= i1; i++)
      if (!(lowest > cell_top(t, i, j))) return 0;
  return 1;
}

static void body_axle(const WheelContact *w, float c[3], float a[3]) {
  const dReal *p = dBodyGetPosition(w->body);
  dVector3 q;
  dBodyGetRelPointPos(w->body, w->axle[0], w->axle[1], w->axle[2], q);
  for (int k = 0; k < 3; k++) {
    c[k] = (float)p[k];
    a[k] = (float)q[k] - c[k];
  }
}

int wheel_terrain_deepest(const Terrain *t, const WheelContact *wheel, float point[3], float normal[3],
                          float *depth) {
  float c[3], a[3];
  body_axle(wheel, c, a);
  float R = wheel->R, r = wheel->r;
  // The torus's own box: its centre circle reaches R*sqrt(1 - a_k^2) along
  // each axis k (a the unit axle), the tube r beyond. An upright wheel is only
  // 2r wide across its axle, so the walk skips the cells beside it (none of
  // their triangles can come within r of the circle). The margin covers the
  // rounding of the depth tests.
  float e[3];
  float aa = v3_len2(a);
  for (int k = 0; k < 3; k++) {
    float q = aa > 0.0f ? 1.0f - a[k] * a[k] / aa : 1.0f;
    float ek = R * sqrtf(q > 0.0f ? q : 0.0f) + r + 1.0f / 64.0f;
    e[k] = ek < R + r ? ek : R + r;  // NaN (a blown-up body) keeps the full reach
  }
  return terrain_walk(t, c, e, point, normal, depth,
                      [&](float p[3], float n[3], const float tri[3][3], float best) {
                        return torus_triangle_depth_over(p, n, c, a, R, r, tri, best);
                      });
}

int sphere_terrain_deepest(const Terrain *t, const float centre[3], float radius, float point[3],
                           float normal[3], float *depth) {
  const float e[3] = {radius, radius, radius};
  return terrain_walk(t, centre, e, point, normal, depth,
                      [&](float p[3], float n[3], const float tri[3][3], float) {
                        return sphere_triangle_depth(p, n, centre, radius, tri);
                      });
}

int wheel_ground_contact(const Terrain *t, WheelContact *w, float grip) {
  float point[3], normal[3], depth;
  if (!wheel_terrain_deepest(t, w, point, normal, &depth)) {
    w->depth = 0.0f;
    return 0;
  }
  v3_copy(w->point, point);
  v3_copy(w->normal, normal);
  w->depth = depth;
  dVector3 pv;
  dBodyGetPointVel(w->body, point[0], point[1], point[2], pv);
  v3_set(w->point_vel, (float)pv[0], (float)pv[1], (float)pv[2]);

  int tile = terrain_tile_at(t, point[0], point[2]);
  float mu = terrain_tile_friction(t, tile, v3_len2(w->point_vel)) * grip;

  float q = fminf(depth / w->r, 1.0f);
  float q3 = q * q * q;
  float kp = 24000.0f * q3 + 1000.0f, kd = 2300.0f * q3 + 200.0f;

  float fdir[3];
  v3_cross(fdir, normal, w->point_vel);
  if (v3_len2(fdir) < 1.0f / 1024.0f) {
    dVector3 aw;
    dBodyVectorToWorld(w->body, w->axle[0], w->axle[1], w->axle[2], aw);
    float a[3] = {(float)aw[0], (float)aw[1], (float)aw[2]};
    v3_cross(fdir, normal, a);
  }
  int has_dir = v3_normalise_or(fdir, 0.0f, 0.0f, 0.0f);
  dJointID j = physics_contact(w->body, nullptr, point, normal, depth, mu, kp, kd, has_dir ? fdir : nullptr);
  dJointSetFeedback(j, &w->feedback);

  // Rolling resistance along the ground, fading in linearly below 1 ft/s.
  const dReal *lv = dBodyGetLinearVel(w->body);
  float v[3] = {(float)lv[0], (float)lv[1], (float)lv[2]}, vt[3];
  v3_mad(vt, v, normal, -v3_dot(v, normal));
  float speed = v3_len(vt);
  float ab[2];
  terrain_tile_roll_resist(t, tile, speed, ab);
  if (speed > 1.0f) v3_scale(vt, vt, 1.0f / speed);
  float k = -(ab[0] + (ab[1] - ab[0]) * q);
  if (v3_finite(vt)) dBodyAddForce(w->body, k * vt[0], k * vt[1], k * vt[2]);
  return 1;
}

int sphere_terrain_contact_plain(const Terrain *t, const float centre[3], float radius, float mu, dBodyID body) {
  float point[3], normal[3], depth;
  if (!sphere_terrain_deepest(t, centre, radius, point, normal, &depth)) return 0;
  if (body) physics_contact(body, nullptr, point, normal, depth, mu, 2500.0f, 250.0f, nullptr);
  return 1;
}

int sphere_terrain_contact(const Terrain *t, const float centre[3], float radius, float mu, float mu2,
                           const float direction[3], dBodyID body) {
  float point[3], normal[3], depth;
  if (!sphere_terrain_deepest(t, centre, radius, point, normal, &depth)) return 0;
  if (!body) return 1;
  float fdir[3];
  v3_cross(fdir, normal, direction);
  int has_dir = v3_normalise_or(fdir, 0.0f, 0.0f, 0.0f);
  // The second coefficient only has a meaning with the first direction set.
  make_contact(body, nullptr, point, normal, depth, mu, 2500.0f, 250.0f, has_dir ? fdir : nullptr,
               has_dir ? &mu2 : nullptr);
  return 1;
}

// ---- the bike against the ground ------------------------------------------------

static int part_terrain(Bike *b, Shape *shape, int body_index) {
  if (!shape) return 0;
  float pos[3], rot[9];
  shape_body_pose(b->body[body_index], pos, rot);
  return shape_terrain_collide(shape, b->body[body_index], pos, rot, terrain);
}

int bike_collide_terrain(Bike *b) {
  float grip = 1.0f;
  if (b->flags & BIKE_FLAG_ARCADE) {
    float roll = bike_roll_angle(b->body[BIKE_FRAME]);
    grip = 1.0f - 0.375f * fminf(4.0f * fabsf(roll) / (float)M_PI, 1.0f);
  }
  int bits = 0;
  if (wheel_ground_contact(terrain, &b->front_contact, grip)) bits |= 2;
  if (wheel_ground_contact(terrain, &b->rear_contact, grip)) bits |= 4;
  if (part_terrain(b, b->frame_shape, BIKE_FRAME)) bits |= 1;
  int fail = 0;
  if (part_terrain(b, b->fork_upper_shape, BIKE_FORK_UPPER)) fail |= 8;
  if (part_terrain(b, b->fork_lower_shape, BIKE_FORK_LOWER)) fail |= 0x10;
  if (part_terrain(b, b->swingarm_shape, BIKE_SWINGARM)) fail |= 0x20;
  if (part_terrain(b, b->rider_shape, BIKE_RIDER)) fail |= 0x40;
  if (fail & 0x40) {
    dBodyID rider = b->body[BIKE_RIDER];
    const dReal *r = dBodyGetRotation(rider);
    const dReal *v = dBodyGetLinearVel(rider);
    double speed2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A negative contact timer (a struck bike) spares the rider this crash.
    if (r[5] < 0.0 && speed2 > 25.0 && b->crash_timer < 1 && b->contact_timer >= 0.0f) bike_crash_action(b);
  }
  if (fail && b->failure_state == 0) b->failure_state = 1;
  return bits | fail;
}
