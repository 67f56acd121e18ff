// Slow-speed assists: with a foot down at low speed the dab shows, a stopped
// bike turns on the spot toward where it should go, and a leaning bike is
// pushed back toward upright the way a rider's foot would.
#include <math.h>

#include "race/race.h"
#include "race/robot/autopilot.h"
#include "sim/bike/bike.h"
#include "sim/physics/assist.h"
#include "sim/physics/physics.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"

static const float kPi = 3.14159265358979f;

static float clamp01(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

static void raise_dab(Bike *b) {
  b->dab_amount += 8.0f * BIKE_DT;
  if (b->dab_amount > 1.0f) b->dab_amount = 1.0f;
}

// Lean the assist allows at squared speed v2, before the 1.25 margin.
static float allowed_lean(const Bike *b, float v2) {
  float V = b->max_dab_speed, V2 = V * V, limit = b->roll_limit_angle;
  if (v2 <= 0.0f) return 0.0f;
  if (v2 <= 225.0f) {
    float k = V2 > 0.0f ? clamp01(v2 / V2) : 1.0f;
    return limit * (1.0f - powf(1.0f - k, 32.0f));
  }
  if (v2 <= V2) {
    float k = V2 > 225.0f ? clamp01((v2 - 225.0f) / (V2 - 225.0f)) : 1.0f;
    return limit + (2.0f * kPi - limit) * k;
  }
  return 2.0f * kPi;
}

static void roll_assist(Bike *b, float roll, float v2) {
  dBodyID frame = b->body[BIKE_FRAME];
  const dReal *wa = dBodyGetAngularVel(frame);
  dVector3 w;
  dBodyVectorFromWorld(frame, wa[0], wa[1], wa[2], w);
  float ar = fabsf(roll);
  float q = roll >= 0.0f ? -kPi / 8.0f : kPi / 8.0f;
  if (ar < kPi / 16.0f) q = ar * q * 16.0f / kPi;
  if (b->contact_timer < 0.0f) q *= 3.0f;  // a struck bike is helped harder
  float wz = (float)w[2];
  float f = 0.0f;
  if (q > 0.0f && q > wz) f = -400.0f;
  else if (q < 0.0f && q < wz) f = 400.0f;
  if (ar < kPi / 32.0f) f = ar * f * 32.0f / kPi;
  float theta = 1.25f * allowed_lean(b, v2);
  float s = q < 0.0f ? b->steer : -b->steer;
  float g = clamp01(2.0f * (s - 0.5f));  // steering toward upright past half way asks for full help
  float h = clamp01((ar - theta) / 0.25f);
  float F = f * (h + (1.0f - h) * g);
  if (F == 0.0f) return;
  const dReal *r = dBodyGetRotation(frame);
  if (r[5] >= 0.707) {
    dBodyAddForceAtRelPos(frame, 0.0, 0.125 * fabsf(F), 0.0, 0.0, 4.0, 0.0);
    dBodyAddRelForceAtRelPos(frame, F, 0.0, 0.0, 0.0, 4.0, 0.0);
  } else {
    // leaning beyond about 45 degrees: only lift
    dBodyAddForceAtRelPos(frame, 0.0, fabsf(F), 0.0, 0.0, 4.0, 0.0);
  }
}

// 1 when the pivot turn took the whole call (the wide case).
static int pivot_turn(Bike *b) {
  float rate = b->contact_timer < 0.0f ? kPi : kPi / 2.0f;
  if (b->gates_passed < 1) return 0;
  const Bike *leader = standings_count > 0 && standings_live[0].slot >= 0 && standings_live[0].slot < RIDER_SLOTS
                           ? rider_bike[standings_live[0].slot]
                           : nullptr;
  if (bike_is_finished(b, final_lap, first_lap_count, normal_lap_count, leader)) return 0;
  if (!(b->flags & BIKE_FLAG_AUTO_DAB) || b->back_up > 0.125f) return 0;
  dBodyID frame = b->body[BIKE_FRAME];
  const dReal *p = dBodyGetPosition(frame);
  const dReal *r = dBodyGetRotation(frame);
  float bx = (float)r[2], bz = (float)r[10];  // local +z (backward), horizontal part
  float l2 = bx * bx + bz * bz;
  if (!(l2 > 1.0f / 1024.0f)) return 0;
  float l = sqrtf(l2);
  bx /= l;
  bz /= l;
  float goal[3];
  autopilot_target_point(b, goal, 0);
  float dx = goal[0] - (float)p[0], dz = goal[2] - (float)p[2];
  float along = dx * bx + dz * bz, side = bz * dx - bx * dz;
  const float up[3] = {0.0f, 1.0f, 0.0f};
  float vel = side < 0.0f ? rate : -rate;
  if (along < 0.0f && fabsf(side) < -0.25f * along) {
    physics_one_step_motor(frame, up, vel, fabsf(side / (0.25f * along)) * 320.0f * b->total_mass);
    return 0;
  }
  // Target behind or well to the side: turn in place with the wheels unloaded.
  physics_one_step_motor(frame, up, vel, 320.0f * b->total_mass);
  if (b->front_contact.depth > 0.0f) dBodyAddForce(b->body[BIKE_FRONT_WHEEL], 0.0, 32.0 * b->total_mass, 0.0);
  if (b->rear_contact.depth > 0.0f) dBodyAddForce(b->body[BIKE_REAR_WHEEL], 0.0, 32.0 * b->total_mass, 0.0);
  return 1;
}

void bike_pivot_assist(Bike *b) {
  if (b->crash_timer > 0) {
    raise_dab(b);
    return;
  }
  if (b->sit_dab == 0.0f) return;
  if (!(b->front_contact.depth > 0.0f)) {
    // front wheel up: only with the rider close to the ground
    const dReal *rp = dBodyGetPosition(b->body[BIKE_RIDER]);
    float c[3] = {(float)rp[0], (float)rp[1], (float)rp[2]}, pt[3], n[3], depth;
    if (!sphere_terrain_deepest(terrain, c, b->model.rider_pos[1] + 1.0f, pt, n, &depth)) return;
  }
  const dReal *v = dBodyGetLinearVel(b->body[BIKE_FRAME]);
  float v2 = (float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  float L = b->max_dab_speed;
  if (b->contact_timer <= -512.0f && L < 75.0f) L = 75.0f;
  if (!(v2 <= L * L)) return;
  float roll = bike_roll_angle(b->body[BIKE_FRAME]);
  if (v2 > 225.0f && !(b->front_contact.depth > 0.0f && b->rear_contact.depth > 0.0f && fabsf(roll) >= 3.0f * kPi / 16.0f))
    return;
  raise_dab(b);
  if ((b->flags & BIKE_FLAG_ARCADE) || b->contact_timer > 0.0f) return;
  float ar = fabsf(roll);
  if (v2 < 25.0f && ar > kPi / 8.0f && ar < 7.0f * kPi / 20.0f && timing_gate_count > 0)
    if (pivot_turn(b)) return;
  roll_assist(b, roll, v2);
}
