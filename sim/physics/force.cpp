// The bike force model: one tick after the world step turns the controls, the
// rider setup and the tuning into forces, motor settings and one-step joints.
#include <math.h>
#include <string.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/assist.h"
#include "sim/physics/crash.h"
#include "sim/physics/physics.h"
#include "sim/physics/vec3f.h"

void rider_limbs_step(Bike *bike);  // downed-rider limbs and dab decay (rider pose)

static const float kPi = 3.14159265f;
// bike_physics_step runs the back-up walk only while the frame moves slower than this; above it,
// the automatic dab gets its turn instead.
static const float kWalkSpeed = 5.0f;

static void to_world(dBodyID b, float x, float y, float z, float out[3]) {
  dVector3 v;
  dBodyVectorToWorld(b, x, y, z, v);
  v3_set(out, (float)v[0], (float)v[1], (float)v[2]);
}
static void from_world(dBodyID b, const float w[3], float out[3]) {
  dVector3 v;
  dBodyVectorFromWorld(b, w[0], w[1], w[2], v);
  v3_set(out, (float)v[0], (float)v[1], (float)v[2]);
}
// Turns a body-local point into a world position, so the body's position is included; to_world and
// from_world only rotate directions.
static void rel_point(dBodyID b, float x, float y, float z, float out[3]) {
  dVector3 v;
  dBodyGetRelPointPos(b, x, y, z, v);
  v3_set(out, (float)v[0], (float)v[1], (float)v[2]);
}
static void get3(const dReal *p, float out[3]) { v3_set(out, (float)p[0], (float)p[1], (float)p[2]); }

// Speed of the frame body.
static float frame_speed2(const Bike *b) {
  // The result is the squared speed, so callers compare it with squared limits, such as 25 for a
  // speed of 5.
  float v[3];
  get3(dBodyGetLinearVel(b->body[BIKE_FRAME]), v);
  return v3_len2(v);
}

// Measures the angle between the body's up direction and the horizontal side vector of its
// heading, less a quarter turn. Upright gives 0, and a lean toward the side vector is negative: 30
// degrees that way gives a dot product of 0.5, acos pi/3, and a roll of -pi/6. The result stays
// within a quarter turn either way, so an upside-down body also reads 0.
float bike_roll_angle(dBodyID body) {
  float c[3], u[3], f[3];
  get3(dBodyGetPosition(body), c);
  rel_point(body, 0.0f, 1.0f, 0.0f, u);
  rel_point(body, 0.0f, 0.0f, -1.0f, f);
  float h[3] = {f[0] - c[0], 0.0f, f[2] - c[2]};
  float hl = v3_len(h);
  if (!(hl >= 1e-6f)) return 0.0f;  // pointing straight up or down: no heading to lean from
  v3_scale(h, h, 1.0f / hl);
  float side[3] = {-h[2], 0.0f, h[0]}, up[3];
  v3_sub(up, u, c);
  // Rounding can push the dot product just past 1, where acosf would return NaN.
  float o = clampf(v3_dot(up, side), -1.0f, 1.0f);
  return acosf(o) - kPi * 0.5f;
}

void bike_body_match_velocity(dBodyID body, float strength, const float target[3]) {
  float v[3], dv[3];
  get3(dBodyGetLinearVel(body), v);
  v3_sub(dv, v, target);
  float l2 = v3_len2(dv);
  if (!(l2 >= 1.0f / 16.0f)) return;
  float l = sqrtf(l2);
  float k = clampf((l - 0.25f) * 0.8f, 0.0f, 1.0f);
  float s = -k * strength / l;
  dBodyAddForce(body, dv[0] * s, 0.0, dv[2] * s);
}

// The steering axis in the frame's coordinates, normalised.
static void steer_axis_local(const Bike *b, float s[3]) {
  const BikeModel *m = &b->model;
  v3_sub(s, m->fork_upper_pos, m->fork_lower_pos);
  v3_normalise_or(s, 0.0f, 1.0f, 0.0f);
}

// The wheel and the frame get equal and opposite torques about the steering axis, so steering adds
// no net torque to the bike as a whole.
void bike_steer_torque(Bike *b, float torque) {
  float s[3], axis[3];
  steer_axis_local(b, s);
  to_world(b->body[BIKE_FRAME], s[0], s[1], s[2], axis);
  dBodyAddTorque(b->body[BIKE_FRONT_WHEEL], axis[0] * torque, axis[1] * torque, axis[2] * torque);
  dBodyAddTorque(b->body[BIKE_FRAME], -axis[0] * torque, -axis[1] * torque, -axis[2] * torque);
}

// The angle between the front wheel's travel and the fork's forward direction, from the velocity
// in fork coordinates. At a speed of about 1 or less the direction means little, so it returns 0.
float bike_front_slip_angle(Bike *b) {
  float s[3], vw[3], v[3];
  steer_axis_local(b, s);
  get3(dBodyGetLinearVel(b->body[BIKE_FRONT_WHEEL]), vw);
  from_world(b->body[BIKE_FORK_UPPER], vw, v);
  float g = v[2] * s[1] - v[1] * s[2];
  if (!(g * g + v[0] * v[0] > 1.0f)) return 0.0f;
  return -atan2f(v[0], -g);
}

// Moves x toward zero by step; 0 when that would change its sign.
static float toward_zero(float x, float step) {
  if (x > 0.0f) return x > step ? x - step : 0.0f;
  if (x < 0.0f) return x < -step ? x + step : 0.0f;
  return 0.0f;
}

// Turns the angle error into a wanted hinge rate and answers the rate error. With the hinge at
// rest and an error of 0.1, e is 0.06875, u about 0.55 and the result about 0.275. The two dead
// zones stop it from chasing tiny errors.
float bike_steer_controller(Bike *b, float target) {
  float angle = (float)dJointGetHingeAngle(b->joint[BIKE_STEERING]);
  float rate = (float)dJointGetHingeAngleRate(b->joint[BIKE_STEERING]);
  float e = toward_zero(clampf(target - angle, -0.25f, 0.25f), 1.0f / 32.0f);
  float u = toward_zero(8.0f * e - rate, 1.0f / 2400.0f);
  return clampf(0.5f * u, -2.0f / 3.0f, 2.0f / 3.0f);
}

// Sums the joint forces and torques stored in the feedback, taken about the frame's centre, and
// applies the opposite to the frame. Reactions inside the bike should cancel in pairs; whatever is
// left over would push the whole bike from within.
void bike_cancel_joint_reactions(Bike *b) {
  if (race_tick < 2 || b->crash_timer >= 1) return;
  float c[3];
  get3(dBodyGetPosition(b->body[BIKE_FRAME]), c);
  float fsum[3] = {0, 0, 0}, tsum[3] = {0, 0, 0};
  for (int i = 0; i < BIKE_JOINT_COUNT; i++) {
    dJointID j = b->joint[i];
    dBodyID b1 = dJointGetBody(j, 0), b2 = dJointGetBody(j, 1);
    if (!b1 || !b2) return;  // a detached joint: apply nothing at all
    const dJointFeedback *fb = &b->feedback[i];
    float f1[3], t1[3], f2[3], t2[3], x1[3], x2[3], r[3], m[3];
    get3(fb->f1, f1);
    get3(fb->t1, t1);
    get3(fb->f2, f2);
    get3(fb->t2, t2);
    get3(dBodyGetPosition(b1), x1);
    get3(dBodyGetPosition(b2), x2);
    v3_add(fsum, fsum, f1);
    v3_add(fsum, fsum, f2);
    v3_add(tsum, tsum, t1);
    v3_add(tsum, tsum, t2);
    v3_sub(r, x1, c);
    v3_cross(m, r, f1);
    v3_add(tsum, tsum, m);
    v3_sub(r, x2, c);
    v3_cross(m, r, f2);
    v3_add(tsum, tsum, m);
  }
  // One non-finite sum added to the frame would spread through the joints to the other bodies.
  if (!v3_finite(fsum) || !v3_finite(tsum)) return;
  dBodyAddForce(b->body[BIKE_FRAME], -fsum[0], -fsum[1], -fsum[2]);
  dBodyAddTorque(b->body[BIKE_FRAME], -tsum[0], -tsum[1], -tsum[2]);
}

// ---- steps of the tick -----------------------------------------------------------

static void back_up_walk(Bike *b) {
  // Dividing by 127 makes ticks 0 and 127 of each block both land on a pulse of 0, with the peak
  // midway, so consecutive pulses join without a jump.
  double phase = (double)(race_tick & 127) * 2.0 * 3.14159265358979323846 / 127.0;
  float pulse = (float)((1.0 - cos(phase)) * 0.5);
  int start = gate_drop_tick + 128;
  // The double remainder also rounds down correctly for a negative start. A gate drop at tick 300
  // gives 428, rounded to 384. Before that tick only the first 128 ticks of each 512 carry a
  // pulse; from then on every block does.
  start -= ((start % 128) + 128) % 128;  // rounded down to a multiple of 128
  if (race_tick < start && (race_tick & 0x180) != 0) pulse = 0.0f;
  b->sit_dab = b->crash_timer > 0 ? 0.0f : 1.0f;
  float z[3], target[3];
  to_world(b->body[BIKE_FRAME], 0.0f, 0.0f, 1.0f, z);
  // Local -z is forward, so a target along +z moves the bike backward, at up to 4.
  v3_scale(target, z, 4.0f * pulse);
  bike_body_match_velocity(b->body[BIKE_FRAME], 2000.0f, target);
  const float up[3] = {0.0f, 1.0f, 0.0f};
  // Scaling the turn rate by the pulse makes the bike turn only while it is being pushed back.
  physics_one_step_motor(b->body[BIKE_FRAME], up, -b->steer * pulse * kPi * 0.5f, 2000.0f);
}

static void dab_when_stopped(Bike *b) {
  float limit = b->max_dab_speed;
  // A bike struck hard enough to carry a deeply negative contact timer is
  // helped over a much wider speed range.
  if (b->contact_timer <= -512.0f) limit = fmaxf(limit, 75.0f);
  float v2 = frame_speed2(b);
  if (!(v2 <= limit * limit)) return;
  int idle = b->throttle == 0.0f || b->clutch == 0.0f;
  // Above a speed of 5, a rider using both throttle and clutch dabs only when the bike leans more
  // than pi/16.
  if (!(idle || v2 < 25.0f || fabsf(bike_roll_angle(b->body[BIKE_FRAME])) > kPi / 16.0f)) return;
  float speed = sqrtf(v2);
  // Rises from 0 at the limit to 1 at a standstill: with a limit of 10, a speed of 4 gives 0.6.
  float c = limit != 0.0f ? clampf((speed - limit) / (0.0f - limit), 0.0f, 1.0f) : 0.0f;
  b->sit_dab = b->crash_timer > 0 ? 0.0f : clampf(fmaxf(c, b->sit_dab), 0.0f, 1.0f);
  // Holds the bike still only with both wheels on the ground. The brake values last for this tick;
  // bike_physics_step puts the rider's own back.
  if (v2 < 25.0f && idle && b->front_contact.depth > 0.0f && b->rear_contact.depth > 0.0f) {
    b->front_brake = 1.0f;
    b->rear_brake = 1.0f;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    bike_body_match_velocity(b->body[BIKE_FRAME], 1000.0f, zero);
  }
}

// Holds the rider near the seat point with two one-step contacts used as springs, one along the
// frame's z axis and one along its y axis. The offsets run from the rider to the seat point, so dy
// is positive when the rider is below it.
static void rider_on_bike(Bike *b) {
  dBodyID frame = b->body[BIKE_FRAME], rider = b->body[BIKE_RIDER];
  const BikeModel *m = &b->model;
  float y[3], z[3], t[3], p[3], d[3];
  to_world(frame, 0.0f, 1.0f, 0.0f, y);
  to_world(frame, 0.0f, 0.0f, 1.0f, z);
  rel_point(frame, m->rider_pos[0] - m->frame_pos[0], m->rider_pos[1] - m->frame_pos[1],
            m->rider_pos[2] - m->frame_pos[2], t);
  get3(dBodyGetPosition(rider), p);
  v3_sub(d, t, p);
  float dy = v3_dot(d, y), dz = v3_dot(d, z);

  float a = clampf((0.5f * b->sit_dab + 0.5f) * dy - b->lean, -0.75f, 0.75f);
  float e = dz - a;
  float n[3];
  v3_scale(n, z, e >= 0.0f ? 1.0f : -1.0f);
  float kp, kd;
  // Within 0.75 of the seat point the spring is soft and stiffens with the error; outside it a
  // stiff, damped stop takes over.
  if (dz >= -0.75f && dz <= 0.75f) {
    kp = 100.0f * fabsf(e) + 600.0f * b->rider_forward_spring;
    kd = 0.0f;
  } else {
    kp = kd = 2500.0f;
  }
  if (kp > 0.0f) physics_contact(rider, frame, p, n, fabsf(e), 0.0f, kp, kd, nullptr);

  // The height error is zero with the rider 0.125 above the seat point when sit_dab is 0, and
  // 0.375 below it when sit_dab is 1.
  float h = dy + 0.125f - 0.5f * b->sit_dab;
  v3_scale(n, y, h >= 0.0f ? 1.0f : -1.0f);
  if (dy >= -0.75f && dy <= 0.5f) {
    kp = 400.0f * b->rider_vertical_spring;
    kd = 100.0f * b->rider_vertical_damping;
  } else {
    kp = kd = 2500.0f;
  }
  if (kp + kd > 0.0f) physics_contact(rider, frame, p, n, fabsf(h), 0.0f, kp, kd, nullptr);

  // With an ERP of 0 the joint's suspension has no spring and acts as a pure damper, whose
  // strength is the inverse of the CFM. The added 5 keeps the divisor above zero when the damping
  // setting is 0.
  dJointSetHinge2Param(b->joint[BIKE_RIDER_JOINT], dParamSuspensionERP, 0.0);
  dJointSetHinge2Param(b->joint[BIKE_RIDER_JOINT], dParamSuspensionCFM,
                       1.0 / (30.0f * b->rider_forward_damping + 5.0f));
}

static void suspension(Bike *b) {
  const BikeModel *m = &b->model;
  // Fork: spring with preload, a gas spring from the oil level, and dampers.
  float x = (float)dJointGetSliderPosition(b->joint[BIKE_FORK_SLIDER]);
  float v = (float)dJointGetSliderPositionRate(b->joint[BIKE_FORK_SLIDER]);
  float travel = m->fork_travel;
  float damping = v * (v >= 0.0f ? b->fork_rebound : b->fork_compression);
  // The slider position is negative under compression, so c is the compressed length, held within
  // the travel. When c reaches half the column, the ratio below is 2 and the gas force 82.46.
  float c = clampf(-x, 0.0f, travel);
  float column = travel + b->fork_oil_level;
  float air = column / (column - c) * 82.46169f - 82.46169f;
  if (!isfinite(air)) air = 0.0f;  // an oil level that fills the whole travel
  // Fades the force in over the first 1/32 of the travel, so it does not jump as the fork leaves
  // full extension.
  float ramp = travel > 0.0f ? clampf(x / (-travel / 32.0f), 0.0f, 1.0f) : 0.0f;
  float f = ((b->fork_preload - x) * b->fork_spring - damping + air) * ramp;
  physics_slider_force(b->joint[BIKE_FORK_SLIDER], f);

  // Shock through its leverage on the swingarm hinge.
  float ang = (float)dJointGetHingeAngle(b->joint[BIKE_SWINGARM_HINGE]);
  float w = (float)dJointGetHingeAngleRate(b->joint[BIKE_SWINGARM_HINGE]);
  float T = m->swingarm_travel;
  float torque = 0.0f;
  if (T > 0.0f) {
    float e0 = m->shock_leverage[0], e1 = m->shock_leverage[1];
    float u = -ang / T;
    float r = e0 + (e1 - e0) * u / T;
    // s is the integral of the leverage r over u. The spring force takes r once more to become a
    // torque, and the damping takes it twice: for the shock's speed and for the torque.
    float s = e0 * u + 0.5f * (e1 - e0) * u * u / T;
    float damp = -w * (w >= 0.0f ? b->shock_rebound : b->shock_compression) * r * r;
    float sramp = clampf(-32.0f * ang / T, 0.0f, 1.0f);
    torque = ((s + b->shock_preload) * b->shock_spring * r + damp) * sramp;
  }
  physics_hinge_force(b->joint[BIKE_SWINGARM_HINGE], torque);
}

// Lean allowed at squared speed v2 (indirect steering).
static float lean_allowed(const Bike *b, float v2) {
  // With V at 20, a squared speed of 100 gives k = 0.25 and about 0.68 of the roll limit, while
  // 312.5 lies halfway between the limit and a full turn. The middle range exists only when V is
  // above 15.
  float V = b->max_dab_speed, V2 = V * V, lim = b->roll_limit_angle;
  if (v2 == 0.0f) return 0.0f;
  if (v2 <= 225.0f) {
    float k = clampf(v2 / V2, 0.0f, 1.0f), q = 1.0f - k;
    return lim * (1.0f - q * q * q * q);
  }
  if (v2 < V2) return lim + (2.0f * kPi - lim) * clampf((v2 - 225.0f) / (V2 - 225.0f), 0.0f, 1.0f);
  return 2.0f * kPi;
}

// Adds a stabilising torque T to the steering torque A and applies the sum about the steering
// axis. T comes from leveling and roll damping on the ground, and from a centring spring in the
// air.
static void normal_steering(Bike *b) {
  dBodyID frame = b->body[BIKE_FRAME];
  float A = b->steering_strength * b->steer * b->direct_steering;
  float T;
  float wheel_rate = (float)dJointGetHingeAngleRate(b->joint[BIKE_FRONT_AXLE]);
  if (b->front_contact.depth > 0.0f && wheel_rate > kPi / 4.0f) {
    float wv[3], om[3];
    get3(dBodyGetAngularVel(frame), wv);
    from_world(frame, wv, om);
    float mult = b->landing_damping_multiplier;
    float D = om[2] * b->roll_damping * mult;
    // The airborne branch sets the multiplier to the landing factor. On the ground it falls back
    // to 1 at a steady rate over the falloff time, after this tick's damping has used it.
    if (mult > 1.0f) {
      if (b->landing_damping_falloff == 0.0f) mult = 1.0f;
      else mult -= (b->landing_damping_factor - 1.0f) * BIKE_DT / b->landing_damping_falloff;
      b->landing_damping_multiplier = fmaxf(mult, 1.0f);
    }
    float v2 = frame_speed2(b), v = sqrtf(v2);
    float roll = bike_roll_angle(frame);
    float L = b->leveling * roll;
    if (b->slow_damping_speed > v) {
      float k = b->slow_damping_factor +
                (1.0f - b->slow_damping_factor) * clampf(v / b->slow_damping_speed, 0.0f, 1.0f);
      L *= k;
      D *= k;
    }
    // Matching signs mean the bike is still rolling further over. Past the roll limit the damping
    // then grows: a limit of 0.5, a factor of 2 and a roll of 0.8 give 1.6 times.
    if (((om[2] >= 0.0f && roll >= 0.0f) || (om[2] < 0.0f && roll < 0.0f)) && fabsf(roll) > b->roll_limit_angle)
      D *= (fabsf(roll) - b->roll_limit_angle) * b->roll_limit_factor + 1.0f;
    T = L + D;
    if (b->direct_steering < 1.0f) {
      float theta = lean_allowed(b, v2);
      // Turns the lean error into a wanted roll rate. Rolling back toward upright may go 2.5 times
      // as fast as leaning further over.
      float q = (theta * -b->steer - roll) * 2.5f;
      int back_up = (roll >= 0.0f && q < 0.0f) || (roll < 0.0f && q >= 0.0f);
      float qmax = back_up ? 25.0f * kPi / 8.0f : 5.0f * kPi / 4.0f;
      q = clampf(q, -qmax, qmax);
      // Leaves a dead zone of 0.125 around the wanted rate; beyond it g grows to full strength
      // over another 0.25.
      float e = clampf(q - om[2], -0.125f, 0.125f);
      float g = b->steering_strength * clampf((om[2] - (q - e)) * 4.0f, -1.0f, 1.0f);
      A = (A - g) * b->direct_steering + g;
    }
  } else {
    b->landing_damping_multiplier = b->landing_damping_factor;
    T = -50.0f * (float)dJointGetHingeAngle(b->joint[BIKE_STEERING]);
    if (!(b->flags & BIKE_FLAG_STEER_AIRBORNE)) A = 0.0f;
  }
  // After a front-end hit from another bike the timer starts at 192 or 256. From 256 to 192 the
  // stabilising torque is reversed and fades out, so 224 gives -0.5 T; below that its limit grows
  // from 0 back to 200, so 96 allows 100 either way.
  float c = b->contact_timer;
  if (c > 192.0f) {
    T = -clampf((c - 192.0f) / 64.0f, 0.0f, 1.0f) * T;
  } else if (c > 0.0f) {
    float lim = 200.0f * (192.0f - c) / 192.0f;
    T = clampf(T, -lim, lim);
  }
  bike_steer_torque(b, clampf((T + A) * 1.5f, -b->max_steering_force, b->max_steering_force));
}

static void arcade_steering(Bike *b) {
  dBodyID frame = b->body[BIKE_FRAME];
  float roll = bike_roll_angle(frame);
  float c = clampf((b->roll_damping - 40.0f) / 40.0f, 0.0f, 1.0f);
  float target = -(kPi / 4.0f) * b->steer;
  float e = roll - target;
  // The roll rate is constant until the error drops below 0.0625, then shrinks with it so the bike
  // settles without overshoot. The top rate runs from 1.5 at a roll damping of 40 or less to 1 at
  // 80 or more.
  float rate = fminf(fabsf(e), 0.0625f) * (1.5f - 0.5f * c) * 16.0f;
  if (!(target > roll)) rate = -rate;
  float z[3];
  to_world(frame, 0.0f, 0.0f, 1.0f, z);
  physics_one_step_motor(frame, z, rate, 1000.0f);
  float u = bike_steer_controller(b, bike_front_slip_angle(b) - 0.5f * b->steer);
  bike_steer_torque(b, b->steering_strength * u);
  dVector3 q;
  // Drag at a point 20 behind the frame works like a tail, turning the bike into its direction of
  // travel.
  dBodyGetRelPointVel(frame, 0.0, 0.0, 20.0, q);
  dBodyAddForceAtRelPos(frame, -0.25 * q[0], -0.25 * q[1], -0.25 * q[2], 0.0, 0.0, 20.0);
}

// Damps the front wheel's rotation across its axle (the gyroscopic wobble).
static void gyro_damping(Bike *b) {
  dBodyID wheel = b->body[BIKE_FRONT_WHEEL];
  float om[3], x[3], tau[3];
  get3(dBodyGetAngularVel(wheel), om);
  to_world(wheel, 1.0f, 0.0f, 0.0f, x);
  // Subtracting the full rotation from its part along the axle leaves minus the part across it, so
  // the wheel's spin is not braked.
  v3_scale(tau, x, v3_dot(x, om));
  v3_sub(tau, tau, om);
  v3_scale(tau, tau, b->steering_damping);
  dBodyAddTorque(wheel, tau[0], tau[1], tau[2]);
  dBodyAddTorque(b->body[BIKE_FRAME], -tau[0], -tau[1], -tau[2]);
}

// Runs one tick of forces in a fixed order: contact timer, crash, dab, rider, suspension,
// steering, drivetrain, then the corrections. Later steps read what earlier ones set, such as
// sit_dab and the landing multiplier.
void bike_physics_step(Bike *b, int simulate) {
  if (physics_marks_clock && physics_marks.first_force == 0.0) physics_marks.first_force = physics_marks_clock();
  // Clears the force and torque already gathered on each body, so none carries into the next world
  // step.
  if (!simulate) {
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      dBodySetForce(b->body[i], 0.0, 0.0, 0.0);
      dBodySetTorque(b->body[i], 0.0, 0.0, 0.0);
    }
    return;
  }
  if (b->contact_timer < -1.0f) b->contact_timer += 1.0f;
  else if (b->contact_timer > 1.0f) b->contact_timer -= 1.0f;
  else b->contact_timer = 0.0f;

  bike_crash_detect(b);
  // A crash found just above is stepped in the same tick. When the timer reaches 0 here the rider
  // is reattached, and steering runs again below.
  if (b->crash_timer > 0) bike_crashed_step(b);

  // The dab steps overwrite these three for this tick's forces only; they are restored once the
  // forces are done, before the limbs step.
  float saved_sit = b->sit_dab, saved_front = b->front_brake, saved_rear = b->rear_brake;
  if (b->back_up > 0.0f && frame_speed2(b) < kWalkSpeed * kWalkSpeed) back_up_walk(b);
  else if (b->flags & BIKE_FLAG_AUTO_DAB) dab_when_stopped(b);

  rider_on_bike(b);
  suspension(b);
  if (b->flags & BIKE_FLAG_ARCADE) {
    if (b->crash_timer <= 0) arcade_steering(b);
  } else if (b->crash_timer <= 0) {
    normal_steering(b);
  }
  bike_drivetrain_step(b, race_tick);
  gyro_damping(b);
  bike_cancel_joint_reactions(b);
  bike_pivot_assist(b);

  b->sit_dab = saved_sit;
  b->front_brake = saved_front;
  b->rear_brake = saved_rear;
  rider_limbs_step(b);
  // Written last: bike_crash_detect reads this slot earlier in the tick, while it still holds the
  // velocity from four ticks ago.
  get3(dBodyGetLinearVel(b->body[BIKE_RIDER]), b->rider_vel_ring[race_tick & 3]);
}
