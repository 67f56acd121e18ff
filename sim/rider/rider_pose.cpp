// The rider's drawn pose: two-bone IK for arms and legs, feet on the pegs or on the
// ground, the head's look direction, the bone frames for skinning, and the loose
// limbs of a downed rider. Single precision, nothing allocated.
#include <stdlib.h>
#include <string.h>

#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "sim/physics/vec3f.h"
#include "sim/rider/rider.h"
#include "sim/rider/rider_local.h"
#include "world/terrain/terrain.h"

// Turns the physics bodies' current transforms into joint positions and bone rotations for one
// drawn frame. Arms and legs are solved separately into a RiderPose, and rider_bone_frames then
// needs both halves filled, because it builds the bone axes from those joints. The stepping
// function is the one that advances Bike state (the dab amount and the loose limb points), and the
// feet pose reads that state back. The hunch pair moves the real rider body for a while, so it has
// to enclose the pose calls and be undone before simulation goes on. Index 0 is left and 1 is
// right; local -z is forward.
static const float kPi = 3.14159265f;

// Body-local point to world; the result passes through a dVector3 because ODE writes dReal values
// in its own padded layout.
static void rel_point(dBodyID b, const float p[3], float out[3]) {
  dVector3 v;
  dBodyGetRelPointPos(b, p[0], p[1], p[2], v);
  v3_set(out, (float)v[0], (float)v[1], (float)v[2]);
}
static void rel_point3(dBodyID b, float x, float y, float z, float out[3]) {
  const float p[3] = {x, y, z};
  rel_point(b, p, out);
}
// Rotates a direction without adding the body's position, so a unit axis stays unit length.
static void to_world(dBodyID b, float x, float y, float z, float out[3]) {
  dVector3 v;
  dBodyVectorToWorld(b, x, y, z, v);
  v3_set(out, (float)v[0], (float)v[1], (float)v[2]);
}
// Takes a world-space point and gives the velocity it would have if fixed to the body, spin
// included.
static void point_vel(dBodyID b, const float p[3], float out[3]) {
  dVector3 v;
  dBodyGetPointVel(b, p[0], p[1], p[2], v);
  v3_set(out, (float)v[0], (float)v[1], (float)v[2]);
}
static void lerp3(float o[3], const float a[3], const float b[3], float t) {
  for (int k = 0; k < 3; k++) o[k] = a[k] + (b[k] - a[k]) * t;
}
// a minus its part along unit u, normalised (fallback when nothing is left)
static void perp_unit(float o[3], const float a[3], const float u[3], const float fb[3]) {
  // The fallback is copied as it stands, not made perpendicular to u.
  v3_mad(o, a, u, -v3_dot(a, u));
  v3_normalise_or(o, fb[0], fb[1], fb[2]);
}
static void set_columns(float r[9], const float x[3], const float y[3], const float z[3]) {
  v3_copy(r, x);
  v3_copy(r + 3, y);
  v3_copy(r + 6, z);
}

float bike_terrain_height(float x, float z) { return terrain ? terrain_height(terrain, x, z) : 0.0f; }

// Replaces only at the very end: "a.bmp" with ".bmp" and ".tga" gives "a.tga". An empty suffix
// matches any text, so the replacement is appended. The caller frees the result; null also means
// the allocation failed.
char *string_replace_suffix(const char *text, const char *suffix, const char *replacement) {
  if (!text || !suffix || !replacement) return nullptr;
  size_t n = strlen(text), s = strlen(suffix), r = strlen(replacement);
  if (s > n || strcmp(text + n - s, suffix) != 0) return nullptr;
  char *out = (char *)malloc(n - s + r + 1);
  if (!out) return nullptr;
  memcpy(out, text, n - s);
  // The extra byte copies the replacement's terminator, which ends the new string.
  memcpy(out + n - s, replacement, r + 1);
  return out;
}

// Splits the joint's offset from the root into x along the chain and h across it, using the law of
// cosines. With a = b = 1 and a target 1 away, x is 0.5 and h about 0.866.
void ik_two_bone(float out[3], const float R[3], float a, const float T[3], float b,
                 const float H[3]) {
  float u[3];
  v3_sub(u, T, R);
  float d = v3_len(u);
  // a target on the root has no direction: reach straight down
  if (!(d > 1e-6f)) {
    v3_set(u, 0, -1, 0);
  } else {
    v3_scale(u, u, 1.0f / d);
  }
  // The cap keeps a visible bend in an overstretched limb: with a = b = 1 and a target 3 away, d
  // becomes 1.9, x 0.95 and h about 0.31. The joint is then solved for the capped point, so its
  // distance to the real target exceeds b.
  d = minf(d, 0.95f * (a + b));
  // d is a divisor below, so it must not reach zero.
  if (!(d > 1e-6f)) d = 1e-6f;
  // a target nearer than |a - b| has no solution: keep the first bone's length
  float x = clampf((d * d + a * a - b * b) / (2 * d), -a, a);
  float h2 = a * a - x * x;
  float h = h2 > 0 ? sqrtf(h2) : 0.0f;
  float hr[3], w[3];
  v3_sub(hr, H, R);
  // Removing the hint's part along the chain leaves the bend direction; how far away the hint lies
  // has no effect.
  v3_mad(w, hr, u, -v3_dot(hr, u));
  if (!v3_normalise_or(w, 0, 0, 0)) {
    // a hint along the chain: bend toward any direction across it
    float axis[3] = {1, 0, 0};
    // Crossing with x would be ill-conditioned when the chain itself runs nearly along x, so z
    // takes over there.
    if (fabsf(u[0]) > 0.9f) v3_set(axis, 0, 0, 1);
    v3_mad(w, axis, u, -v3_dot(axis, u));
    v3_normalise_or(w, 0, 1, 0);
  }
  for (int k = 0; k < 3; k++) out[k] = R[k] + x * u[k] + h * w[k];
}

// Acts like a rope: nothing happens while p is closer than the length. Beyond it, p is put back on
// the sphere and only the radial part of its velocity is replaced, so sideways swing survives.
void limb_distance_constraint(dBodyID body, const float A[3], float L, float P[3], float V[3]) {
  float d[3];
  v3_sub(d, P, A);
  float len = v3_len(d);
  // The second test also stops a zero or NaN length from reaching the division.
  if (len < L || !(len > 0)) return;
  v3_scale(d, d, 1.0f / len);
  v3_mad(P, A, d, L);
  float bv[3];
  point_vel(body, A, bv);
  v3_mad(V, V, d, v3_dot(bv, d) - v3_dot(V, d));
}

void limb_plane_constraint(dBodyID body, const float Q[3], const float n[3], float P[3], float V[3]) {
  float d[3];
  v3_sub(d, P, Q);
  float s = v3_dot(n, d);
  if (!(s < 0)) return;
  v3_mad(P, P, n, -s);
  // The body's velocity is sampled at the corrected point, so p has to be moved first.
  float bv[3];
  point_vel(body, P, bv);
  v3_mad(V, V, n, v3_dot(bv, n) - v3_dot(V, n));
}

// The dab amount falls by 4 per second, so 1 fades out in a quarter of a second. That runs on
// every call, while the limb points move only with a positive crash timer.
void rider_limbs_step(Bike *b) {
  const float dt = BIKE_DT;
  b->dab_amount = maxf(b->dab_amount - 4 * dt, 0.0f);
  if (b->crash_timer <= 0) return;
  dBodyID rider = b->body[BIKE_RIDER];
  float *pos[2] = {b->left_limb_pos, b->right_limb_pos};
  float *vel[2] = {b->left_limb_vel, b->right_limb_vel};
  for (int s = 0; s < 2; s++) v3_mad(pos[s], pos[s], vel[s], dt);
  const float leg = b->model.thigh_length + b->model.shin_length;
  float hip[2][3], down[3], plane[3];
  for (int s = 0; s < 2; s++) rel_point(rider, b->model.hip[s], hip[s]);
  to_world(rider, 0, -1, 0, down);
  // The plane lies one unit below the left hip along the rider's own down axis, which keeps both
  // feet from folding up into the body.
  v3_add(plane, hip[0], down);
  for (int s = 0; s < 2; s++) {
    float *p = pos[s], *v = vel[s];
    v[1] -= 32 * dt;
    float ground = bike_terrain_height(p[0], p[2]) + 0.25f;
    if (p[1] < ground) {
      p[1] = ground;
      v3_set(v, 0, 0, 0);
    }
    // The damping is per step and not scaled by dt, so changing BIKE_DT also changes the drag.
    v3_scale(v, v, 0.9375f);
    // Order matters: ground, then leg length, then plane. Each correction may disturb the one
    // before, and the last one holds exactly.
    limb_distance_constraint(rider, hip[s], leg, p, v);
    limb_plane_constraint(rider, plane, down, p, v);
  }
}

// Starts from the pegs, blends toward the ground for a dab, then toward the loose limb points
// after a crash. Either weight pointer may be null.
void rider_feet_pose(const Bike *b, float left[3], float right[3], float *lw, float *rw) {
  dBodyID frame = b->body[BIKE_FRAME], rider = b->body[BIKE_RIDER];
  const int c = b->crash_timer;
  float *foot[2] = {left, right};
  float weight[2] = {0, 0};
  for (int s = 0; s < 2; s++) {
    float peg[3];
    v3_copy(peg, b->model.peg[s]);
    if (c >= 1) {
      // The feet leave the pegs in stages over 128 ticks: up during the first half, back over the
      // first three quarters, outward during the second half. At c = 32 they are 0.875 up, about
      // 0.33 back and not yet out; at c = 96, 1.75 up, 1 back and 0.25 out.
      float k = (float)(c < 128 ? c : 128) / 128.0f;
      float out = 0.5f * clampf(2 * k - 1, 0, 1);
      peg[0] += s ? out : -out;
      peg[1] += 1.75f * minf(2 * k, 1);
      peg[2] += minf(4 * k / 3, 1);
    }
    rel_point(frame, peg, foot[s]);
  }
  if (b->dab_amount != 0 && c < 128) {
    float r = bike_roll_angle(frame);
    // Reaches 1 at a 45 degree roll, in either direction.
    float e = clampf(fabsf(r) * 4 / kPi, 0, 1);
    float fwd[3], vel[3];
    to_world(frame, 0, 0, -1, fwd);
    const dReal *lv = dBodyGetLinearVel(frame);
    v3_set(vel, (float)lv[0], (float)lv[1], (float)lv[2]);
    float g = clampf(v3_dot(vel, fwd) / BIKE_DAB_BLEND_SPEED, 0, 1);
    // Offset along the bike's forward direction: at a 45 degree roll, 0.625 behind the hip at
    // standstill and 2.5 ahead at the full blend speed.
    float L = (1.25f * g - 0.25f) * e * 2.5f;
    float hip[2][3];
    for (int s = 0; s < 2; s++) rel_point(rider, b->model.hip[s], hip[s]);
    for (int s = 0; s < 2; s++) {
      // Within 0.1 radians of upright both feet may go down; beyond that only one does.
      if (s == 0 ? !(r > -0.1f) : !(r < 0.1f)) continue;
      float away[3], ground[3];
      v3_sub(away, hip[s], hip[1 - s]);
      // Upright, the foot lands half a hip width outside its hip; at 45 degrees this sideways
      // offset is gone.
      v3_mad(ground, hip[s], away, (1 - e) / 2);
      v3_mad(ground, ground, fwd, L);
      ground[1] = bike_terrain_height(ground[0], ground[2]) + 0.125f;
      float tilt = s == 0 ? (r + 0.5f) * 2.5f : (0.5f - r) * 2.5f;
      float w = 1 - clampf(tilt, 0, 1) * (1 - b->dab_amount);
      lerp3(foot[s], foot[s], ground, w);
      weight[s] = w;
    }
  }
  if (c > 0) {
    // Stays at 1/128 up to c = 64, is 0.5 at c = 96 and reaches 1 at c = 128, where the feet are
    // exactly the loose limb points.
    float k = clampf((float)(2 * c - 128), 1, 128) / 128.0f;
    lerp3(left, left, b->left_limb_pos, k);
    lerp3(right, right, b->right_limb_pos, k);
    weight[0] = weight[1] = 1;
  }
  if (lw) *lw = weight[0];
  if (rw) *rw = weight[1];
}

// Builds the head's backward axis from the rider's velocity, limits it and the up axis to what the
// neck allows, then makes them orthogonal.
void rider_head_pose(const Bike *b, float pos[3], float rot[9]) {
  dBodyID rider = b->body[BIKE_RIDER];
  rel_point(rider, b->model.neck, pos);
  float y[3], z[3], v[3];
  to_world(rider, 0, 1, 0, y);
  to_world(rider, 0, 0, 1, z);
  const dReal *lv = dBodyGetLinearVel(rider);
  v3_set(v, (float)lv[0], (float)lv[1], (float)lv[2]);
  float vz = v3_dot(v, z);
  // Backward motion is dropped, so the head doesn't turn round when rolling back.
  if (vz >= 0) v3_mad(v, v, z, -vz);
  float zv[3];
  v3_sub(zv, z, v);
  float len = v3_len(zv);
  float D[3];
  // At low speed the velocity is faded in by len / 32; at len = 32 both branches give the same
  // vector, so the head doesn't jump.
  if (len < 32) {
    v3_mad(D, z, v, -(len / 32));
  } else {
    v3_copy(D, zv);
  }
  float h = sqrtf(D[0] * D[0] + D[2] * D[2]);
  // The vertical part is replaced by a curve of the horizontal length h: 12.75 at h = 30 and 15 at
  // h = 60. As D points backward, a positive y tips the face down.
  D[1] = maxf(0.0f, h * (60 - h) * 7 / 1200) + h / 4;
  float N[3];
  v3_copy(N, D);
  v3_normalise_or(N, z[0], z[1], z[2]);
  // 1.5 squared plus 1 is 3.25, so this makes P and Q unit vectors, tilted forward and backward
  // from the body's up axis.
  const float s = 1.0f / sqrtf(3.25f);
  float P[3], Q[3];
  for (int k = 0; k < 3; k++) {
    P[k] = (1.5f * y[k] - z[k]) * s;
    Q[k] = (1.5f * y[k] + z[k]) * s;
  }
  float U[3] = {0, 1, 0}, d[3];
  v3_sub(d, U, P);
  float dl = v3_len(d);
  // World up is followed only to within 0.5 of P, so a rider lying over doesn't get an upright
  // head.
  if (dl > 0.5f) v3_mad(U, P, d, 0.5f / dl);
  float N1[3];
  // Stretches N threefold along P, limits it to a ball of radius 0.75 around Q, then shrinks that
  // part back to a third. The allowed range is therefore only 0.25 along P but 0.75 across it.
  v3_mad(N1, N, P, 2 * v3_dot(N, P));
  v3_sub(d, N1, Q);
  dl = v3_len(d);
  if (dl > 0.75f) v3_mad(N1, Q, d, 0.75f / dl);
  float N2[3];
  v3_mad(N2, N1, P, -(2.0f / 3.0f) * v3_dot(N1, P));
  float X[3], Y[3];
  // U and N2 are neither unit length nor perpendicular here; the cross products supply the right
  // angles and the normalising afterwards the lengths.
  v3_cross(X, U, N2);
  v3_cross(Y, N2, X);
  v3_normalise_or(X, 1, 0, 0);
  v3_normalise_or(Y, 0, 1, 0);
  v3_normalise_or(N2, 0, 0, 1);
  set_columns(rot, X, Y, N2);
}

void rider_arms_pose(const Bike *b, RiderPose *p) {
  dBodyID rider = b->body[BIKE_RIDER], fork = b->body[BIKE_FORK_UPPER];
  const BikeModel &m = b->model;
  for (int s = 0; s < 2; s++) {
    rel_point(rider, m.shoulder[s], p->shoulder[s]);
    rel_point(fork, m.grip[s], p->hand[s]);
  }
  // Positive when the left shoulder is the lower one; that side's elbow hint then drops further. A
  // difference of 0.4 puts the left hint 1.6 below its shoulder instead of 1.
  float mm = p->shoulder[1][1] - p->shoulder[0][1];
  float across[3];
  v3_sub(across, p->hand[1], p->hand[0]);
  float hint[2][3];
  const float *sl = m.shoulder[0], *sr = m.shoulder[1];
  rel_point3(rider, sl[0] - 0.5f, sl[1] - (1 + 1.5f * maxf(mm, 0)), sl[2] + 2, hint[0]);
  // Shifting each hint outward by the hand-to-hand vector makes the elbows point away from the
  // body, also with the bars turned.
  v3_sub(hint[0], hint[0], across);
  rel_point3(rider, sr[0] + 0.5f, sr[1] - (0.9f + 0.125f * b->throttle + 1.5f * maxf(-mm, 0)),
             sr[2] + 2, hint[1]);
  v3_add(hint[1], hint[1], across);
  for (int s = 0; s < 2; s++)
    ik_two_bone(p->elbow[s], p->shoulder[s], m.upper_arm_length, p->hand[s], m.forearm_length,
                hint[s]);
}

void rider_legs_pose(const Bike *b, RiderPose *p) {
  dBodyID rider = b->body[BIKE_RIDER];
  const BikeModel &m = b->model;
  rider_feet_pose(b, p->foot[0], p->foot[1], &p->foot_weight[0], &p->foot_weight[1]);
  for (int s = 0; s < 2; s++) {
    rel_point(rider, m.hip[s], p->hip[s]);
    float hint[3];
    // The hint lies ahead of the hip and slightly outside it, so knees bend forward and apart.
    rel_point3(rider, m.hip[s][0] + (s ? 0.5f : -0.5f), m.hip[s][1], m.hip[s][2] - 2, hint);
    ik_two_bone(p->knee[s], p->hip[s], m.thigh_length, p->foot[s], m.shin_length, hint);
  }
}

void rider_bone_frames(const Bike *b, RiderPose *p, RiderBones *out) {
  dBodyID rider = b->body[BIKE_RIDER];
  const BikeModel &m = b->model;
  const float fy[3] = {0, 1, 0}, fz[3] = {0, 0, 1};
  float bx[3];
  to_world(rider, 1, 0, 0, bx);

  // arms: the upper arms keep the spine as their up direction
  float spine[3];
  to_world(rider, 0, m.shoulder[0][1] - m.hip[0][1], m.shoulder[0][2] - m.hip[0][2], spine);
  for (int s = 0; s < 2; s++) {
    float X[3], Y[3], Z[3];
    // X runs from left to right on both sides, toward the shoulder on the left arm and away from
    // it on the right, so both arms share one mesh axis direction.
    if (s == 0) v3_sub(X, p->shoulder[0], p->elbow[0]);
    else v3_sub(X, p->elbow[1], p->shoulder[1]);
    v3_normalise_or(X, s ? 1.0f : -1.0f, 0, 0);
    perp_unit(Y, spine, X, fy);
    v3_cross(Z, X, Y);
    int bone = RIDER_BONE_LEFT_UPPER_ARM + s;
    v3_copy(out->translation[bone], p->shoulder[s]);
    set_columns(out->rotation[bone], X, Y, Z);

    float across[3];
    if (s == 0) v3_sub(X, p->elbow[0], p->hand[0]), v3_sub(across, p->hand[0], p->hand[1]);
    else v3_sub(X, p->hand[1], p->elbow[1]), v3_sub(across, p->hand[1], p->hand[0]);
    v3_normalise_or(X, 1, 0, 0);
    // The line between the hands sets the forearm's roll, tying it to the bars rather than the
    // spine.
    perp_unit(Z, across, X, fz);
    v3_cross(Y, Z, X);
    bone = RIDER_BONE_LEFT_FOREARM + s;
    v3_copy(out->translation[bone], p->elbow[s]);
    set_columns(out->rotation[bone], X, Y, Z);
  }

  // legs
  float R[3];
  v3_sub(R, p->hip[1], p->hip[0]);
  for (int s = 0; s < 2; s++) {
    float X[3], Y[3], Z[3];
    v3_sub(Y, p->hip[s], p->knee[s]);
    v3_normalise_or(Y, 0, 1, 0);
    v3_cross(Z, R, Y);
    v3_normalise_or(Z, 0, 0, 1);
    v3_cross(X, Y, Z);
    int bone = RIDER_BONE_LEFT_THIGH + s;
    v3_copy(out->translation[bone], p->hip[s]);
    set_columns(out->rotation[bone], X, Y, Z);

    v3_sub(Y, p->knee[s], p->foot[s]);
    v3_normalise_or(Y, 0, 1, 0);
    float ref[3], a[3], c[3], n[3];
    v3_copy(ref, R);
    v3_sub(a, p->hip[s], p->knee[s]);
    v3_sub(c, p->foot[s], p->knee[s]);
    v3_cross(n, a, c);
    // A planted foot turns the shin's side axis from the hip line to the normal of the knee's
    // bend. A nearly straight leg has no usable normal and keeps the hip line.
    if (v3_len2(n) >= 0.001f) lerp3(ref, R, n, p->foot_weight[s]);
    v3_cross(Z, ref, Y);
    v3_normalise_or(Z, 0, 0, 1);
    v3_cross(X, Y, Z);
    bone = RIDER_BONE_LEFT_SHIN + s;
    v3_copy(out->translation[bone], p->knee[s]);
    set_columns(out->rotation[bone], X, Y, Z);
  }

  // torso from the mid-hip to the mid-shoulder point
  rel_point3(rider, 0, m.hip[0][1], m.hip[0][2], p->mid_hip);
  rel_point3(rider, 0, m.shoulder[0][1], m.shoulder[0][2], p->mid_shoulder);
  float Y[3], Z[3];
  v3_sub(Y, p->mid_shoulder, p->mid_hip);
  v3_normalise_or(Y, 0, 1, 0);
  v3_cross(Z, bx, Y);
  v3_copy(out->translation[RIDER_BONE_TORSO], p->mid_hip);
  set_columns(out->rotation[RIDER_BONE_TORSO], bx, Y, Z);
}

// Drawing-only lean of a rider whose shoulders are too far from the bars.
int rider_hunch_apply(Bike *b, RiderSaved *saved) {
  dBodyID rider = b->body[BIKE_RIDER], fork = b->body[BIKE_FORK_UPPER];
  const BikeModel &m = b->model;
  float s[3], g[3], d[3];
  rel_point3(rider, 0, m.shoulder[0][1], m.shoulder[0][2], s);
  rel_point3(fork, 0, m.grip[0][1], m.grip[0][2], g);
  v3_sub(d, s, g);
  // The amount is 0 at a distance of 1.25 or more, 0.4 at 0.85, and 1 from 0.25 down.
  float k = clampf(1.25f - v3_len(d), 0, 1);
  if (!(k > 0)) return 0;
  const dReal *pos = dBodyGetPosition(rider), *q = dBodyGetQuaternion(rider);
  for (int i = 0; i < 3; i++) saved->pos[i] = pos[i];
  for (int i = 0; i < 4; i++) saved->q[i] = q[i];
  // Setting the rotation turns the body about its own origin, so the hip's shift is measured and
  // cancelled below; the rider pivots at the left hip and stays seated.
  float hip_before[3];
  rel_point(rider, m.hip[0], hip_before);
  float x[3], y[3], z[3], ny[3], nz[3];
  to_world(rider, 1, 0, 0, x);
  to_world(rider, 0, 1, 0, y);
  to_world(rider, 0, 0, 1, z);
  v3_mad(ny, y, z, 0.375f * k);
  v3_normalise_or(ny, y[0], y[1], y[2]);
  v3_cross(nz, x, ny);
  dMatrix3 r;
  // dMatrix3 is stored in rows of four, so each axis fills a column and the fourth entry is
  // padding.
  for (int i = 0; i < 3; i++) {
    r[4 * i + 0] = x[i];
    r[4 * i + 1] = ny[i];
    r[4 * i + 2] = nz[i];
    r[4 * i + 3] = 0;
  }
  dBodySetRotation(rider, r);
  float hip_after[3];
  rel_point(rider, m.hip[0], hip_after);
  dBodySetPosition(rider, saved->pos[0] + (hip_before[0] - hip_after[0]),
                   saved->pos[1] + (hip_before[1] - hip_after[1]),
                   saved->pos[2] + (hip_before[2] - hip_after[2]));
  return 1;
}

// Call it only after rider_hunch_apply returned 1; otherwise saved was never filled.
void rider_hunch_undo(Bike *b, const RiderSaved *saved) {
  dBodyID rider = b->body[BIKE_RIDER];
  // the quaternion gives back the exact rotation the simulation had
  dBodySetQuaternion(rider, saved->q);
  dBodySetPosition(rider, saved->pos[0], saved->pos[1], saved->pos[2]);
}
