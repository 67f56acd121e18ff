// Bike controls, setup and tuning setters, race progress and accessors. Every
// setter clamps silently and returns what it stored.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "platform/wexo.h"
#include "sim/bike/bike_local.h"

// Inputs the rider cannot give while down read 0.
static float bike_input(const Bike *b, float x, float lo, float hi) {
  // Acts only when a setter is called: a throttle stored before the crash stays until the next
  // call replaces it.
  return b->crash_timer > 0 ? 0.0f : bike_clampf(x, lo, hi);
}

float bike_throttle_set(Bike *b, float x) { return b->throttle = bike_input(b, x, 0, 1); }
// Clutch, brakes and steering skip bike_input, so they still take values while crash_timer runs.
float bike_clutch_set(Bike *b, float x) { return b->clutch = bike_clampf(x, 0, 1); }
float bike_front_brake_set(Bike *b, float x) { return b->front_brake = bike_clampf(x, 0, 1); }
float bike_rear_brake_set(Bike *b, float x) { return b->rear_brake = bike_clampf(x, 0, 1); }
float bike_steer_set(Bike *b, float x) { return b->steer = bike_clampf(x, -1, 1); }
float bike_sit_dab_set(Bike *b, float x) { return b->sit_dab = bike_input(b, x, 0, 1); }
float bike_back_up_set(Bike *b, float x) { return b->back_up = bike_input(b, x, 0, 1); }
float bike_lean_set(Bike *b, float x) { return b->lean = bike_input(b, x, -1, 1); }

// Clamps to the table, then steps down past gears without a positive ratio; gear 0 is accepted
// whatever its ratio. If the highest usable gear is 5, a request for 6 ends at 5, so shifting up
// from the top changes nothing.
static int bike_gear_valid(const Bike *b, int gear) {
  if (gear < 0) gear = 0;
  if (gear > BIKE_GEARS - 1) gear = BIKE_GEARS - 1;
  while (gear > 0 && !(b->model.gear_ratio[gear] > 0)) gear--;
  return gear;
}

// Shifts when the request changes, not while it is held. From gear 1, with enough gears, the
// requests 1, 1, 0, 1 give gears 2, 2, 2, 3. While the rider is down nothing is recorded, so a
// request that begins then and is still held afterwards counts as new.
void bike_shift(Bike *b, int request) {
  if (b->crash_timer > 0 || request == b->last_shift_request || request < -1 || request > 1)
    return;
  b->last_shift_request = request;
  b->gear = bike_gear_valid(b, b->gear + request);
}

// Jumps straight to a gear, without the crash check and without touching last_shift_request.
int bike_gear_set(Bike *b, int index) { return b->gear = bike_gear_valid(b, index); }

float bike_roll_damping_set(Bike *b, float x) { return b->roll_damping = bike_clampf(x, 0, 200); }
float bike_leveling_set(Bike *b, float x) { return b->leveling = bike_clampf(x, 0, 200); }
float bike_roll_limit_factor_set(Bike *b, float x) {
  return b->roll_limit_factor = bike_clampf(x, 0, 64);
}
// In radians, up to half a turn.
float bike_roll_limit_angle_set(Bike *b, float x) {
  return b->roll_limit_angle = bike_clampf(x, 0, (float)M_PI);
}
float bike_steering_damping_set(Bike *b, float x) {
  return b->steering_damping = bike_clampf(x, 0, 100);
}
float bike_steering_strength_set(Bike *b, float x) {
  return b->steering_strength = bike_clampf(x, 0, 200);
}
float bike_max_steering_force_set(Bike *b, float x) {
  return b->max_steering_force = bike_clampf(x, 0, 1000);
}
float bike_direct_steering_set(Bike *b, float x) {
  return b->direct_steering = bike_clampf(x, 0, 1);
}
float bike_slow_damping_speed_set(Bike *b, float x) {
  return b->slow_damping_speed = bike_clampf(x, 0, 100);
}
float bike_slow_damping_factor_set(Bike *b, float x) {
  return b->slow_damping_factor = bike_clampf(x, 1, 10);
}
float bike_landing_damping_falloff_set(Bike *b, float x) {
  return b->landing_damping_falloff = bike_clampf(x, 0, 1);
}
float bike_landing_damping_factor_set(Bike *b, float x) {
  return b->landing_damping_factor = bike_clampf(x, 1, 3);
}
float bike_auto_clutch_rpm_set(Bike *b, float x) {
  return b->auto_clutch_rpm = bike_clampf(x, 0, 5000);
}
float bike_front_brake_torque_set(Bike *b, float x) {
  return b->front_brake_torque = bike_clampf(x, 0, 500);
}
float bike_rear_brake_torque_set(Bike *b, float x) {
  return b->rear_brake_torque = bike_clampf(x, 0, 500);
}
float bike_max_dab_speed_set(Bike *b, float x) {
  return b->max_dab_speed = bike_clampf(x, 7, BIKE_DAB_BLEND_SPEED + 15);
}

// Replaces one field in the packed flags and leaves the other bits alone. The value is masked, not
// limited, so a one-bit flag needs 0 or 1, and 5 in the two-bit field is stored as 1. Setting that
// field to 1 in 0x0D clears bits 1 and 2, giving 0x09, and then yields 0x0B.
static int bike_flag_set(Bike *b, int shift, int mask, int v) {
  b->flags = (uint8_t)((b->flags & ~(mask << shift)) | ((v & mask) << shift));
  return v & mask;
}
static int bike_flag_get(const Bike *b, int shift, int mask) { return (b->flags >> shift) & mask; }

// Bits 0 to 7 are all taken, bits 1 and 2 by stop-wheelies. Each getter must use the same shift
// and mask as its setter.
int bike_flag0_set(Bike *b, int v) { return bike_flag_set(b, 0, 1, v); }
int bike_stop_wheelies_set(Bike *b, int v) { return bike_flag_set(b, 1, 3, v); }
int bike_front_abs_set(Bike *b, int v) { return bike_flag_set(b, 3, 1, v); }
int bike_rear_abs_set(Bike *b, int v) { return bike_flag_set(b, 4, 1, v); }
int bike_auto_shift_set(Bike *b, int v) { return bike_flag_set(b, 5, 1, v); }
int bike_auto_dab_set(Bike *b, int v) { return bike_flag_set(b, 6, 1, v); }
int bike_arcade_set(Bike *b, int v) { return bike_flag_set(b, 7, 1, v); }
int bike_flag0_get(const Bike *b) { return bike_flag_get(b, 0, 1); }
int bike_stop_wheelies_get(const Bike *b) { return bike_flag_get(b, 1, 3); }
int bike_front_abs_get(const Bike *b) { return bike_flag_get(b, 3, 1); }
int bike_rear_abs_get(const Bike *b) { return bike_flag_get(b, 4, 1); }
int bike_auto_shift_get(const Bike *b) { return bike_flag_get(b, 5, 1); }
int bike_auto_dab_get(const Bike *b) { return bike_flag_get(b, 6, 1); }
int bike_arcade_get(const Bike *b) { return bike_flag_get(b, 7, 1); }

// The adjustments are teeth added to the model's sprockets, not to the last setting, so repeated
// calls do not pile up. With 13 and 50 teeth, adjusting by +1 and -2 gives 48 / 14, about 3.43.
void bike_sprockets_set(Bike *b, float front_adjust, float rear_adjust) {
  b->final_drive = fmaxf(b->model.rear_sprocket + rear_adjust, 3.0f) /
                   fmaxf(b->model.front_sprocket + front_adjust, 3.0f);
}

// Maps a setting from 0 to 1 onto a model range: {40, 50} at 0.25 gives 42.5. It also works when
// the first end is the larger.
static float bike_range(const float r[2], float s) {
  s = bike_clampf(s, 0, 1);
  return r[0] + s * (r[1] - r[0]);
}

// The arguments use two scales. Compression and rebound multiply the model's base, from 0 to 2
// with 1 as standard, while spring, preload and oil level are positions from 0 to 1 in their
// ranges.
void bike_fork_setup_set(Bike *b, float compression, float rebound, float spring,
                         float preload, float oil_level) {
  const BikeModel *r = &b->model;
  b->fork_compression = r->fork_compression_base * bike_clampf(compression, 0, 2);
  b->fork_rebound = r->fork_rebound_base * bike_clampf(rebound, 0, 2);
  b->fork_spring = bike_range(r->fork_spring, spring);
  b->fork_preload = bike_range(r->fork_preload, preload);
  b->fork_oil_level = bike_range(r->fork_oil_level, oil_level);
}

// Uses the same two scales as the fork, without an oil level.
void bike_shock_setup_set(Bike *b, float compression, float rebound, float spring, float preload) {
  const BikeModel *r = &b->model;
  b->shock_compression = r->shock_compression_base * bike_clampf(compression, 0, 2);
  b->shock_rebound = r->shock_rebound_base * bike_clampf(rebound, 0, 2);
  b->shock_spring = bike_range(r->shock_spring, spring);
  b->shock_preload = bike_range(r->shock_preload, preload);
}

// Stored as plain fractions, with no scaling by the model here.
void bike_rider_springs_set(Bike *b, float vertical, float forward) {
  b->rider_vertical_spring = bike_clampf(vertical, 0, 1);
  b->rider_forward_spring = bike_clampf(forward, 0, 1);
}

void bike_rider_dampers_set(Bike *b, float vertical, float forward) {
  b->rider_vertical_damping = bike_clampf(vertical, 0, 1);
  b->rider_forward_damping = bike_clampf(forward, 0, 1);
}

// Rows 1 to 4 of the robot personality table; row 0 is the human rider.
static const char *const bike_personalities[] = {"bolmo", "zerant", "fesk", "tester"};

// The match is exact, including case, and stores the index plus one, so "fesk" gives 3. Null or an
// unknown name is logged and becomes 1. Row 0 cannot be chosen here; bike_reset_pose sets it. The
// loop bound must follow the size of the table.
void bike_set_personality(Bike *b, const char *name) {
  for (int i = 0; i < 4; i++)
    if (name && strcmp(name, bike_personalities[i]) == 0) {
      b->personality = i + 1;
      return;
    }
  wexo_log("auto pilot personality '%s' not found\n", name ? name : "");
  b->personality = 1;
}

int bike_gates_passed(const Bike *b) { return b->gates_passed; }

// Returns -1 both for an index outside the list and for a gate recorded as missed, so callers
// cannot tell the two apart.
int bike_gate_tick(const Bike *b, int i) {
  if (i < 0 || i >= b->gate_ticks.count) return -1;
  return ((const int32_t *)b->gate_ticks.data)[i];
}

int bike_gate_tick_set(Bike *b, int i, int tick) {
  // The index can come from the server: keep it to a sane bound so a bad one
  // cannot make us append for ever.
  if (i < 0 || i >= BIKE_MAX_GATE_TICKS) return 0;
  GrowVec *v = &b->gate_ticks;
  const int32_t missed = -1;
  // Fills the gap with missed entries. With 2 ticks stored and i = 4, three are added, the last is
  // overwritten with tick, and gates 2 and 3 stay at -1. If an append fails the count falls short
  // and 0 is returned.
  while (v->count <= i)
    if (!growvec_append(v, &missed)) break;
  if (i >= v->count) return 0;
  ((int32_t *)v->data)[i] = tick;
  return 1;
}

// Takes progress back to n gates. The finished test comes first because it needs the old
// gates_passed. A finished bike with 10 gates cut to 6 is no longer finished and keeps at most 6
// ticks.
void bike_progress_truncate(Bike *b, int n) {
  if (n < b->gates_passed) b->finished = 0;
  if (n < 0) n = 0;
  if (b->gate_ticks.count > n) b->gate_ticks.count = n;
  b->gates_passed = n;
  b->failure_state = 0;
}

// A bike finishes at the first lap line it crosses at or after the tick when the leader completed
// the final lap, so a lapped bike need not ride the full distance. The result is stored and stays
// until bike_progress_truncate or bike_reset_pose clears it.
int bike_is_finished(Bike *b, int final_lap, int first_lap_gates, int lap_gates,
                     const Bike *leader) {
  if (b->finished) return 1;
  int64_t F = first_lap_gates, P = lap_gates, L = final_lap;
  // G is the index of the leader's last gate. With F = 10, P = 12 and L = 3 it is 10 + 24 - 1 =
  // 33, so the leader must have passed at least 34 gates. The 64-bit arithmetic allows the range
  // check before G is narrowed to int.
  int64_t G = L > 0 ? F + P * (L - 1) - 1 : 0;
  if (!leader || G < 0 || G > INT32_MAX || leader->gates_passed <= G) return 0;
  int leader_tick = bike_gate_tick(leader, (int)G);
  if (leader_tick == -1) return 0;
  // idx is the gate that closed this bike's latest full lap. With the same F and P, n = 25 gives
  // 10 + 12 * 1 - 1 = 21.
  int64_t n = b->gates_passed, idx;
  if (n < F) idx = 0;
  else if (P > 0) idx = F + P * ((n - F) / P) - 1;
  else idx = F - 1;
  int tick = bike_gate_tick(b, (int)idx);
  if (tick >= leader_tick && tick != -1) {
    b->finished = 1;
    return 1;
  }
  return 0;
}

int bike_failed_unfinished(const Bike *b) { return b->failure_state != 0 && !b->finished; }

dBodyID bike_frame_body(const Bike *b) { return b->body[BIKE_FRAME]; }
dBodyID bike_rider_body(const Bike *b) { return b->body[BIKE_RIDER]; }
int bike_gear_get(const Bike *b) { return b->gear; }
float bike_throttle_get(const Bike *b) { return b->throttle; }
float bike_clutch_get(const Bike *b) { return b->clutch; }
const char *bike_model_name(const Bike *b) { return b->model.name; }
const char *bike_model_class(const Bike *b) { return b->model.model_class; }
// Points into the Bike, so it must not be used after bike_free.
const char *bike_plate_text(const Bike *b) { return b->plate_text; }

float bike_speed_mph(const Bike *b) {
  dBodyID f = b->body[BIKE_FRAME];
  const dReal *v = dBodyGetLinearVel(f);
  const dReal *R = dBodyGetRotation(f);
  // Elements 2, 6 and 10 of ODE's four-wide rows are the frame's Z axis in world space, so this is
  // the speed along that axis and sideways sliding does not count.
  double along_z = v[0] * R[2] + v[1] * R[6] + v[2] * R[10];
  // Forward is -Z, and 22 feet per second are 15 miles per hour. A velocity of (0, 0, -44) on an
  // unrotated frame gives 30; rolling backwards gives a negative speed.
  return (float)(-along_z * 15.0 / 22.0);
}

float bike_roll_damping_get(const Bike *b) { return b->roll_damping; }
float bike_roll_limit_angle_get(const Bike *b) { return b->roll_limit_angle; }
float bike_roll_limit_factor_get(const Bike *b) { return b->roll_limit_factor; }
float bike_steering_damping_get(const Bike *b) { return b->steering_damping; }
float bike_steering_strength_get(const Bike *b) { return b->steering_strength; }
float bike_leveling_get(const Bike *b) { return b->leveling; }
float bike_max_steering_force_get(const Bike *b) { return b->max_steering_force; }
float bike_direct_steering_get(const Bike *b) { return b->direct_steering; }
float bike_slow_damping_speed_get(const Bike *b) { return b->slow_damping_speed; }
float bike_slow_damping_factor_get(const Bike *b) { return b->slow_damping_factor; }
// Comes from the bike's copy of its model row, so the tuning setters and bike_setup_defaults do
// not change it.
float bike_rpm_top_get(const Bike *b) { return b->model.top_rpm; }
