// Crashes and recovery. A crash detaches the rider's hinge-2 joint: the rider
// body tumbles on its own, held near the bike by soft tethers, and once it has
// lain nearly still for 512 ticks it is pulled back to the seat and attached again.
#include <math.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/crash.h"
#include "sim/physics/physics.h"
#include "sim/physics/shape.h"
#include "sim/physics/vec3f.h"
#include "sim/rider/rider.h"

static void world_point(dBodyID body, const float p[3], float out[3]) {
  dVector3 w;
  dBodyGetRelPointPos(body, p[0], p[1], p[2], w);
  v3_set(out, (float)w[0], (float)w[1], (float)w[2]);
}

void bike_tether(dBodyID body1, const float p1[3], dBodyID body2, const float p2[3], float radius) {
  float a[3], b[3], d[3];
  world_point(body1, p1, a);
  world_point(body2, p2, b);
  v3_sub(d, b, a);
  float len2 = v3_len2(d);
  if (!(len2 > radius * radius)) return;
  // The normal is the separation itself, not a unit vector: the pull grows
  // with the distance.
  physics_contact(body1, body2, a, d, sqrtf(len2) - radius, 0.0f, 5000.0f, 500.0f, nullptr);
}

void bike_crash_action(Bike *b) {
  dBodyID rider = b->body[BIKE_RIDER];
  dJointAttach(b->joint[BIKE_RIDER_JOINT], nullptr, nullptr);
  float lw, rw;
  rider_feet_pose(b, b->left_limb_pos, b->right_limb_pos, &lw, &rw);
  dVector3 v;
  dBodyGetPointVel(rider, b->left_limb_pos[0], b->left_limb_pos[1], b->left_limb_pos[2], v);
  v3_set(b->left_limb_vel, (float)v[0], (float)v[1], (float)v[2]);
  dBodyGetPointVel(rider, b->right_limb_pos[0], b->right_limb_pos[1], b->right_limb_pos[2], v);
  v3_set(b->right_limb_vel, (float)v[0], (float)v[1], (float)v[2]);
  b->crash_timer = 512;
}

void bike_crash_detect(Bike *b) {
  // a struck bike (negative contact timer) is spared
  if (b->crash_timer != 0 || b->contact_timer < 0.0f) return;
  dBodyID rider = b->body[BIKE_RIDER];
  const dReal *rp = dBodyGetPosition(rider);
  float vr[3], vf[3], d[3];
  const dReal *v = dBodyGetLinearVel(rider);
  v3_set(vr, (float)v[0], (float)v[1], (float)v[2]);
  dVector3 pv;
  dBodyGetPointVel(b->body[BIKE_FRAME], rp[0], rp[1], rp[2], pv);
  v3_set(vf, (float)pv[0], (float)pv[1], (float)pv[2]);
  v3_sub(d, vr, vf);
  if (v3_len2(d) > 961.0f) {
    bike_crash_action(b);
    return;
  }
  // What the rider felt over the last four ticks, gravity included.
  float a[3];
  v3_sub(a, vr, b->rider_vel_ring[race_tick & 3]);
  v3_scale(a, a, 0.25f / BIKE_DT);
  a[1] += 32.0f;
  if (v3_len2(a) > 1893376.0f) bike_crash_action(b);
}

void bike_crash_recover(Bike *b) {
  dBodyID frame = b->body[BIKE_FRAME], rider = b->body[BIKE_RIDER];
  const BikeModel *m = &b->model;
  float f = ((float)b->crash_timer - 128.0f) / 384.0f;
  f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
  float radius = 5.0f * f;
  float seat[3];
  v3_sub(seat, m->rider_pos, m->frame_pos);
  static const float offsets[3][3] = {{0, 0, 0}, {-5, 10, 0}, {5, 10, 0}};
  for (int k = 0; k < 3; k++) {
    float p[3];
    v3_add(p, seat, offsets[k]);
    bike_tether(frame, p, rider, offsets[k], radius);
  }
  if (b->crash_timer > 319) return;
  // One leg finds its peg on the low side.
  float roll = bike_roll_angle(frame);
  const float *peg = roll < 0.0f ? m->peg[0] : m->peg[1];
  float target[3];
  world_point(frame, peg, target);
  target[1] += 3.0f;
  target[2] += 1.0f;
  float *pos = roll >= 0.0f ? b->right_limb_pos : b->left_limb_pos;
  float *vel = roll >= 0.0f ? b->right_limb_vel : b->left_limb_vel;
  float d[3];
  v3_sub(d, target, pos);
  if (v3_len2(d) > 0.0f) {
    v3_scale(d, d, 32.0f);
    float l = v3_len(d);
    if (l > 1.0f) v3_scale(d, d, 1.0f / l);
    v3_scale(vel, d, 4.0f);
  }
}

// Puts the rider back on the seat in the frame's pose and attaches it again.
static void reseat(Bike *b) {
  dBodyID frame = b->body[BIKE_FRAME], rider = b->body[BIKE_RIDER];
  const BikeModel *m = &b->model;
  float seat[3], p[3];
  v3_sub(seat, m->rider_pos, m->frame_pos);
  world_point(frame, seat, p);
  dBodySetPosition(rider, p[0], p[1], p[2]);
  dBodySetRotation(rider, dBodyGetRotation(frame));
  dJointAttach(b->joint[BIKE_RIDER_JOINT], rider, frame);
}

void bike_crashed_step(Bike *b) {
  dBodyID frame = b->body[BIKE_FRAME], fork = b->body[BIKE_FORK_UPPER], rider = b->body[BIKE_RIDER];
  const BikeModel *m = &b->model;
  const dReal *v = dBodyGetLinearVel(rider);
  double speed2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (speed2 >= 4.0) {
    float reach = 0.875f * (m->upper_arm_length + m->forearm_length);
    for (int k = 0; k < 2; k++) bike_tether(rider, m->shoulder[k], fork, m->grip[k], reach);
    if (b->crash_timer == 512) {
      // keeps the hips from being thrown forward past the bars
      const float hip[3] = {0.0f, m->hip[1][1], m->hip[1][2]};
      const float bar[3] = {0.0f, m->grip[1][1], m->grip[1][2] + 10.0f};
      bike_tether(rider, hip, fork, bar, 8.0f);
    }
    if (b->rider_shape) {
      float fp[3], fr[9], rp[3], rr[9], up[3], ur[9];
      shape_body_pose(rider, rp, rr);
      shape_body_pose(frame, fp, fr);
      shape_body_pose(fork, up, ur);
      shape_shape_collide(b->frame_shape, frame, fp, fr, b->rider_shape, rider, rp, rr, 0);
      shape_shape_collide(b->fork_upper_shape, fork, up, ur, b->rider_shape, rider, rp, rr, 0);
    }
  } else {
    b->crash_timer--;
  }
  if (b->crash_timer <= 511) bike_crash_recover(b);
  if (b->crash_timer == 0) reseat(b);
}
