// Control inputs, tuning, flags, setup, race progress and the finish rule.
#include <math.h>

#include "sim/bike/bike_fixture.h"

using BikeControls = BikeWorld;

// The setters share one signature, so a single table of function pointers can drive them all
// against the same bike.
TEST_F(BikeControls, SettersClamp) {
  Bike *b = make("crf250(2009)");
  // An out-of-range value lands on the nearer bound, so a roll limit angle of 4 becomes pi. The
  // lower bound need not be 0: the dab speed turns 3 into 7 and 40 into 30 but keeps 20. NaN must
  // come out as the lower bound, 0 for the throttle and -1 for the steering.
  struct Case { float (*set)(Bike *, float); float x, want; } cases[] = {
    {bike_throttle_set, 1.5f, 1}, {bike_throttle_set, -0.2f, 0}, {bike_throttle_set, 0.3f, 0.3f},
    {bike_clutch_set, 2, 1}, {bike_clutch_set, -1, 0},
    {bike_front_brake_set, 7, 1}, {bike_front_brake_set, -7, 0},
    {bike_rear_brake_set, 1.01f, 1}, {bike_rear_brake_set, -0.01f, 0},
    {bike_steer_set, -3, -1}, {bike_steer_set, 3, 1}, {bike_steer_set, -0.5f, -0.5f},
    {bike_sit_dab_set, 9, 1}, {bike_sit_dab_set, -9, 0},
    {bike_back_up_set, 4, 1}, {bike_back_up_set, -4, 0},
    {bike_lean_set, -2, -1}, {bike_lean_set, 2, 1}, {bike_lean_set, 0.25f, 0.25f},
    {bike_roll_damping_set, 250, 200}, {bike_roll_damping_set, -1, 0},
    {bike_leveling_set, 201, 200}, {bike_roll_limit_factor_set, 65, 64},
    {bike_roll_limit_angle_set, 4, (float)M_PI}, {bike_roll_limit_angle_set, -1, 0},
    {bike_steering_damping_set, 101, 100}, {bike_steering_strength_set, 300, 200},
    {bike_max_steering_force_set, 1e6f, 1000}, {bike_max_steering_force_set, -5, 0},
    {bike_direct_steering_set, 1.5f, 1}, {bike_slow_damping_speed_set, 150, 100},
    {bike_slow_damping_factor_set, 0, 1}, {bike_slow_damping_factor_set, 11, 10},
    {bike_landing_damping_falloff_set, 2, 1}, {bike_landing_damping_factor_set, 0.5f, 1},
    {bike_landing_damping_factor_set, 4, 3}, {bike_auto_clutch_rpm_set, 9000, 5000},
    {bike_auto_clutch_rpm_set, -10, 0}, {bike_front_brake_torque_set, 600, 500},
    {bike_rear_brake_torque_set, -1, 0}, {bike_max_dab_speed_set, 3, 7},
    {bike_max_dab_speed_set, 40, 30}, {bike_max_dab_speed_set, 20, 20},
    {bike_throttle_set, NAN, 0}, {bike_steer_set, NAN, -1},
  };
  // Exact comparison also catches a NaN that slips through, because NaN compares unequal to
  // everything.
  for (const Case &c : cases) EXPECT_EQ(c.set(b, c.x), c.want) << c.x;
  // the stored value is what was returned
  bike_lean_set(b, 5);
  EXPECT_EQ(b->lean, 1);
  bike_max_dab_speed_set(b, 3);
  EXPECT_EQ(b->max_dab_speed, 7);
  // This relies on the table order: the last roll damping case passed -1, which left 0 stored.
  EXPECT_EQ(bike_roll_damping_get(b), 0);
  bike_free(b);
}

// A running crash timer blocks throttle, sit, back-up, lean and shifting, while clutch, front
// brake and steering still pass through.
TEST_F(BikeControls, RiderInputsReadZeroWhileCrashed) {
  Bike *b = make("kx125");
  b->crash_timer = 100;
  EXPECT_EQ(bike_throttle_set(b, 0.7f), 0);
  EXPECT_EQ(bike_sit_dab_set(b, 1), 0);
  EXPECT_EQ(bike_back_up_set(b, 1), 0);
  EXPECT_EQ(bike_lean_set(b, -1), 0);
  EXPECT_EQ(bike_clutch_set(b, 0.6f), 0.6f);
  EXPECT_EQ(bike_front_brake_set(b, 0.5f), 0.5f);
  EXPECT_EQ(bike_steer_set(b, 0.5f), 0.5f);
  bike_shift(b, 1);
  EXPECT_EQ(b->gear, 0);
  // The refused shift must not be remembered either. A stored 1 would make the first upshift after
  // the crash look like a lever still being held.
  EXPECT_EQ(b->last_shift_request, 0);
  b->crash_timer = 0;
  EXPECT_EQ(bike_throttle_set(b, 0.7f), 0.7f);
  EXPECT_EQ(bike_throttle_get(b), 0.7f);
  bike_free(b);
}

// Gears count from 0, so gear 4 is 5th. A shift happens when the request changes, and a request of
// 0 releases the lever for the next one.
TEST_F(BikeControls, ShiftIsEdgeTriggeredAndSkipsAbsentGears) {
  Bike *b = make("crf250(2009)");   // no 6th gear
  bike_shift(b, 1);
  bike_shift(b, 1);
  EXPECT_EQ(bike_gear_get(b), 1);   // held: one shift
  bike_shift(b, 0);
  bike_shift(b, 1);
  EXPECT_EQ(bike_gear_get(b), 2);
  bike_shift(b, 2);                 // out of range: nothing, not even the request
  EXPECT_EQ(b->last_shift_request, 1);
  bike_shift(b, -2);
  EXPECT_EQ(b->gear, 2);
  // Two presses take gear 2 to gear 4, and the other four must do nothing.
  for (int i = 0; i < 6; i++) {
    bike_shift(b, 0);
    bike_shift(b, 1);
  }
  EXPECT_EQ(b->gear, 4);            // stays in 5th
  // Four presses reach gear 0 and the remaining four push against the lower stop.
  for (int i = 0; i < 8; i++) {
    bike_shift(b, 0);
    bike_shift(b, -1);
  }
  EXPECT_EQ(b->gear, 0);
  // Setting a gear directly stops at the model's highest gear: 5 and 9 both give 4 here, while the
  // six-gear bike below accepts 5.
  EXPECT_EQ(bike_gear_set(b, 5), 4);
  EXPECT_EQ(bike_gear_set(b, 9), 4);
  EXPECT_EQ(bike_gear_set(b, -3), 0);
  EXPECT_EQ(bike_gear_set(b, 3), 3);
  bike_free(b);
  b = make("kx125");                // six gears
  EXPECT_EQ(bike_gear_set(b, 5), 5);
  bike_free(b);
}

TEST_F(BikeControls, FlagsKeepTheirOwnBits) {
  Bike *b = make("crf250(2009)");
  // 0x0D is 1 + 4 + 8: flag 0 in bit 0, the wheelie mode 2 in bits 1 and 2, and front ABS in bit
  // 3.
  EXPECT_EQ(b->flags, 0x0D);
  EXPECT_EQ(bike_flag0_get(b), 1);
  EXPECT_EQ(bike_stop_wheelies_get(b), 2);
  EXPECT_EQ(bike_front_abs_get(b), 1);
  EXPECT_EQ(bike_rear_abs_get(b), 0);
  EXPECT_EQ(bike_stop_wheelies_set(b, 7), 3);
  EXPECT_EQ(b->flags, 0x0F);
  EXPECT_EQ(bike_rear_abs_set(b, 3), 1);       // lowest bit only
  EXPECT_EQ(bike_auto_shift_set(b, 1), 1);
  // The lowest bit of 2 is clear, so this stores 0 and adds nothing to the flags checked below.
  EXPECT_EQ(bike_auto_dab_set(b, 2), 0);
  EXPECT_EQ(bike_arcade_set(b, 1), 1);
  EXPECT_EQ(b->flags, 0x0F | 0x10 | 0x20 | 0x80);
  EXPECT_EQ(bike_front_abs_set(b, 0), 0);
  EXPECT_EQ(bike_flag0_set(b, 0), 0);
  // Clearing front ABS and flag 0 removes 0x08 and 0x01, leaving 0x06, which is wheelie mode 3
  // still in place.
  EXPECT_EQ(b->flags, 0x06 | 0x10 | 0x20 | 0x80);
  EXPECT_EQ(bike_auto_shift_get(b), 1);
  EXPECT_EQ(bike_auto_dab_get(b), 0);
  EXPECT_EQ(bike_arcade_get(b), 1);
  bike_free(b);
}

TEST_F(BikeControls, SetupFromSettings) {
  Bike *b = make("rm125");          // 12/50 sprockets
  bike_sprockets_set(b, 1, -2);
  // The offsets add to the teeth: 12 + 1 = 13 and 50 - 2 = 48.
  EXPECT_FLOAT_EQ(b->final_drive, 48.0f / 13.0f);
  // The sums would be negative, so both sprockets stop at 3 teeth and the ratio is 3 / 3.
  bike_sprockets_set(b, -20, -60);  // never fewer than 3 teeth
  EXPECT_FLOAT_EQ(b->final_drive, 1.0f);
  // Settings are fractions of a range, and values outside 0 to 1 are expected to give its ends.
  // The oil level at 0.5 is the midpoint of 0.416667 and 0.25.
  bike_fork_setup_set(b, 3, 0.5f, 2, -1, 0.5f);
  EXPECT_FLOAT_EQ(b->fork_compression, 120);
  EXPECT_FLOAT_EQ(b->fork_rebound, 15);
  EXPECT_FLOAT_EQ(b->fork_spring, 698.848f);
  EXPECT_FLOAT_EQ(b->fork_preload, 0);
  EXPECT_FLOAT_EQ(b->fork_oil_level, (0.416667f + 0.25f) / 2);
  bike_shock_setup_set(b, -1, 2, 0, 1);
  EXPECT_FLOAT_EQ(b->shock_compression, 0);
  EXPECT_FLOAT_EQ(b->shock_rebound, 1200);
  // A spring setting of 0 selects the soft end of the range, not a zero spring rate.
  EXPECT_FLOAT_EQ(b->shock_spring, 2217.5f);
  EXPECT_FLOAT_EQ(b->shock_preload, 0.0275f);
  bike_rider_springs_set(b, 2, -1);
  bike_rider_dampers_set(b, 0.25f, 9);
  EXPECT_EQ(b->rider_vertical_spring, 1);
  EXPECT_EQ(b->rider_forward_spring, 0);
  EXPECT_EQ(b->rider_vertical_damping, 0.25f);
  EXPECT_EQ(b->rider_forward_damping, 1);
  bike_free(b);
}

TEST_F(BikeControls, Personality) {
  Bike *b = make("cr125");
  struct Case { const char *name; int want; } cases[] = {
    {"bolmo", 1}, {"zerant", 2}, {"fesk", 3}, {"tester", 4}, {"empty", 1}, {"Fesk", 1}, {"", 1},
  };
  for (const Case &c : cases) {
    // No case expects 0, so resetting to it proves that the call wrote the fallback 1 for unknown
    // names. Matching is case-sensitive: "Fesk" falls back too.
    b->personality = 0;
    bike_set_personality(b, c.name);
    EXPECT_EQ(b->personality, c.want) << c.name;
  }
  bike_free(b);
}

TEST_F(BikeControls, GateTicks) {
  Bike *b = make("cr125");
  EXPECT_EQ(bike_gate_tick(b, 0), -1);
  EXPECT_EQ(bike_gate_tick_set(b, 10, 555), 1);
  // Storing at index 10 of an empty list extends it to 11 entries, and the skipped ones must read
  // -1, the same as an unknown gate.
  EXPECT_EQ(b->gate_ticks.count, 11);
  for (int i = 0; i < 10; i++) EXPECT_EQ(bike_gate_tick(b, i), -1);
  EXPECT_EQ(bike_gate_tick(b, 10), 555);
  EXPECT_EQ(bike_gate_tick(b, 11), -1);
  EXPECT_EQ(bike_gate_tick(b, -1), -1);
  EXPECT_EQ(bike_gates_passed(b), 0);         // not changed by storing
  EXPECT_EQ(bike_gate_tick_set(b, 40, 9), 1); // grows past the first 16
  EXPECT_GE(b->gate_ticks.capacity, 41);
  EXPECT_EQ(bike_gate_tick(b, 40), 9);
  // indices from outside are bounded
  EXPECT_EQ(bike_gate_tick_set(b, -5, 1), 0);
  // A refused index returns 0 and must leave the count at 41, with no attempt to grow that far.
  EXPECT_EQ(bike_gate_tick_set(b, 2000000000, 1), 0);
  EXPECT_EQ(b->gate_ticks.count, 41);
  bike_free(b);
}

TEST_F(BikeControls, ProgressTruncate) {
  Bike *b = make("cr125");
  for (int i = 0; i < 5; i++) bike_gate_tick_set(b, i, 100 * i);
  b->gates_passed = 5;
  b->finished = 1;
  b->failure_state = 1;
  bike_progress_truncate(b, 5);                // not below: keeps finished
  EXPECT_EQ(b->finished, 1);
  // The failure state is cleared even when no progress is removed; the finished flag goes only
  // when the gate count drops.
  EXPECT_EQ(b->failure_state, 0);
  bike_progress_truncate(b, 2);
  EXPECT_EQ(b->finished, 0);
  EXPECT_EQ(b->gates_passed, 2);
  EXPECT_EQ(b->gate_ticks.count, 2);
  bike_progress_truncate(b, 8);                // never lengthens the vector
  EXPECT_EQ(b->gate_ticks.count, 2);
  // The gate count takes the new value although only 2 ticks are stored, so the two can differ.
  EXPECT_EQ(b->gates_passed, 8);
  b->failure_state = 1;
  EXPECT_TRUE(bike_failed_unfinished(b));
  b->finished = 1;
  EXPECT_FALSE(bike_failed_unfinished(b));
  bike_free(b);
}

TEST_F(BikeControls, FinishRule) {
  // F = 4 gates in the first lap, P = 3 in a normal lap, 3 laps: G = 4 + 6 - 1 = 9
  Bike *leader = make("cr125");
  Bike *b = make("kx125");
  for (int i = 0; i < 10; i++) bike_gate_tick_set(leader, i, 1000 + 100 * i);
  leader->gates_passed = 10;           // leader crossed the line at tick 1900
  EXPECT_TRUE(bike_is_finished(leader, 3, 4, 3, leader));

  struct Case { int passed; int line_gate, tick; int want; } cases[] = {
    {3, 0, 2000, 1},   // n < F: gate 0's tick (late, so finished)
    {5, 3, 1800, 0},   // last lap line gate 3 passed before the leader finished
    {7, 6, 1900, 1},   // at the same tick counts
    {8, 6, 1950, 1},
    {7, 6, -1, 0},     // missed
  };
  // The line gate for n passed gates is F - 1 plus P for each full lap after the first: n = 5
  // gives 3, n = 7 or 8 gives 6. Its tick must be at least the leader's 1900.
  for (const Case &c : cases) {
    b->finished = 0;
    // Emptying the list drops the previous case's ticks, which could otherwise be read for this
    // one.
    b->gate_ticks.count = 0;
    bike_gate_tick_set(b, c.line_gate, c.tick);
    b->gates_passed = c.passed;
    EXPECT_EQ(bike_is_finished(b, 3, 4, 3, leader), c.want) << c.passed;
    EXPECT_EQ(b->finished, c.want);
  }
  // latched
  b->finished = 1;
  // The latched flag answers by itself, so no leader is needed; without the latch, a null leader
  // finishes nobody.
  EXPECT_TRUE(bike_is_finished(b, 3, 4, 3, nullptr));
  b->finished = 0;
  EXPECT_FALSE(bike_is_finished(b, 3, 4, 3, nullptr));
  // a timed race whose final lap is not known yet finishes nobody
  b->gates_passed = 9;
  bike_gate_tick_set(b, 6, 5000);
  // The final gate would be 4 + 3 * 999999 - 1 = 3000000, which the leader has not reached, so
  // even b's late tick of 5000 does not count.
  EXPECT_FALSE(bike_is_finished(b, 1000000, 4, 3, leader));
  // leader not yet over the line
  leader->gates_passed = 9;
  // Gate 9 still has a stored tick, but with 9 gates passed the leader has only reached gate 8.
  // The count decides, not the tick.
  EXPECT_FALSE(bike_is_finished(b, 3, 4, 3, leader));
  bike_free(b);
  bike_free(leader);
}

TEST_F(BikeControls, Accessors) {
  Bike *b = bike_create(w, "rs50kx", 3, "77", nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(bike_frame_body(b), b->body[BIKE_FRAME]);
  EXPECT_EQ(bike_rider_body(b), b->body[BIKE_RIDER]);
  EXPECT_STREQ(bike_model_name(b), "rs50kx");
  EXPECT_STREQ(bike_model_class(b), "50");
  EXPECT_STREQ(bike_plate_text(b), "77");
  EXPECT_EQ(bike_rpm_top_get(b), 12750);
  EXPECT_EQ(bike_clutch_get(b), 0);
  // forward is -z of the frame: 22 ft/s forward is 15 mph, whatever the heading
  bike_rotate(b, 0, 1, 0, 1.0f);
  // After a yaw of 1 radian, forward is (-sin 1, 0, -cos 1) in world axes. In miles per hour, 22 *
  // 3600 / 5280 = 15.
  dBodySetLinearVel(b->body[BIKE_FRAME], -22 * sin(1.0), 0, -22 * cos(1.0));
  EXPECT_NEAR(bike_speed_mph(b), 15.0, 1e-4);
  // This vector is perpendicular to forward, and so is the vertical 5, so neither may add to the
  // speed.
  dBodySetLinearVel(b->body[BIKE_FRAME], 22 * cos(1.0), 5, -22 * sin(1.0));  // sideways
  EXPECT_NEAR(bike_speed_mph(b), 0.0, 1e-4);
  bike_free(b);
}
