// The robot controllers on bikes posed by hand on a flat field: the turn toward
// a target, the speed cap behind another rider, the skill type from the lead,
// the launch and the throttle and brake rule.
#include <gtest/gtest.h>

#include <math.h>

#include "race/race.h"
#include "race/robot/autopilot.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"

#include "sim/ride_harness.cpp"

namespace {

class Autopilot : public ::testing::Test {
 protected:
  void SetUp() override {
    ride_begin();
    ride_flat_field(1.0f);
    race_slots_reset();
    me = ride_add_bike("crf250(2009)", 500.0f, 500.0f, 0.0f);  // faces -z
    other = ride_add_bike("crf250(2009)", 500.0f, 490.0f, 0.0f);
    rider_bike[0] = me;
    rider_bike[1] = other;
    rider_driver[0] = rider_driver[1] = DRIVER_ROBOT;
  }
  void TearDown() override {
    race_slots_reset();
    standings_count = 0;
    ride_end();
  }
  static void set_velocity(Bike *b, float vx, float vz) {
    for (int i = 0; i < BIKE_BODY_COUNT; i++) dBodySetLinearVel(b->body[i], vx, 0, vz);
  }
  Bike *me = nullptr, *other = nullptr;
};

TEST_F(Autopilot, CurvatureTowardATarget) {
  float H[3][3];
  autopilot_heading_frame(me, H);  // at rest: z row (0, 0, 1), forward -z
  const dReal *c = dBodyGetPosition(me->body[BIKE_FRAME]);
  struct {
    float dx, dz, R, want;
  } cases[] = {
      {5.0f, 30.0f, 0.0f, 10.0f},      // behind, right of the heading
      {0.0f, 100.0f, 50.0f, 10.0f},    // straight behind
      {-5.0f, 30.0f, 0.0f, -10.0f},    // behind, left
      {-5.0f, 0.0f, 0.0f, -10.0f},     // abeam is not ahead
      {10.0f, -10.0f, 0.0f, 30.0f},    // stopped: three times as far out, the circle through it
      {-10.0f, -10.0f, 0.0f, -30.0f},
  };
  for (auto &k : cases) {
    float t[3] = {(float)c[0] + k.dx, (float)c[1], (float)c[2] + k.dz};
    EXPECT_NEAR(autopilot_curvature_to(me, t, k.R, H), k.want, 1e-3) << k.dx << " " << k.dz;
  }
  // straight ahead: a huge radius, never a division by zero
  float ahead[3] = {(float)c[0], (float)c[1], (float)c[2] - 40.0f};
  float K = autopilot_curvature_to(me, ahead, 0.0f, H);
  EXPECT_TRUE(isfinite(K));
  EXPECT_GT(fabsf(K), 1.0e8f);
  // on a circle of radius 60 to the right, a target on that circle keeps the radius
  float R = 60.0f, a = 0.5f;
  float on[3] = {(float)c[0] + R - R * cosf(a), (float)c[1], (float)c[2] - R * sinf(a)};
  EXPECT_NEAR(autopilot_curvature_to(me, on, R, H), R, 0.5f);
}

TEST_F(Autopilot, SpeedCapBehindARiderGrowsWithTheRaceClock) {
  set_velocity(me, 0.0f, -25.0f);
  set_velocity(other, 0.0f, -20.0f);  // 10 ft ahead at 20 ft/s
  float H[3][3];
  autopilot_heading_frame(me, H);
  gate_drop_tick = 0;
  struct {
    float seconds, cap;
  } cases[] = {{1.0f, 20.0f}, {2.9f, 20.0f}, {5.0f, 15.0f}, {20.0f, 15.0f}, {100.0f, 19.0f}, {300.0f, 19.0f}};
  for (auto &k : cases) {
    race_tick = (int)(k.seconds * 128.0f);
    EXPECT_NEAR(autopilot_speed_target(me, 1.0e6f, H, 25.0f, 40.0f, other), k.cap, 0.01f) << k.seconds;
  }
  // far enough behind to brake in time: the target is kept
  bike_translate(other, 0.0f, 0.0f, -200.0f);
  race_tick = 10 * 128;
  EXPECT_FLOAT_EQ(autopilot_speed_target(me, 1.0e6f, H, 25.0f, 40.0f, other), 40.0f);
}

TEST_F(Autopilot, ARiderInTheCorridorAheadIsInTheWay) {
  // me at (500, 500) riding -z at 25 ft/s: its corridor reaches 29 ft ahead, 2 ft to either side
  struct {
    float dx, dz, vx, vz;
    bool in_the_way;
  } cases[] = {
      {0.0f, -10.0f, 0.0f, -20.0f, true},    // straight ahead on the same line
      {0.5f, -20.0f, 0.0f, -20.0f, true},    // a little off the line
      {0.0f, -10.0f, -20.0f, 0.0f, true},    // crossing in front
      {3.0f, -1.0f, 0.0f, -25.0f, false},    // side by side on a parallel line
      {0.0f, 10.0f, 0.0f, -20.0f, false},    // behind
      {0.0f, -60.0f, 0.0f, -20.0f, false},   // beyond the corridor
      {6.0f, -10.0f, 0.0f, -20.0f, false},   // on a line of its own
  };
  for (auto &k : cases) {
    bike_translate(other, k.dx, 0.0f, k.dz + 10.0f);  // from 10 ft ahead
    set_velocity(me, 0.0f, -25.0f);
    set_velocity(other, k.vx, k.vz);
    EXPECT_EQ(autopilot_rider_in_the_way(me) == other, k.in_the_way) << k.dx << " " << k.dz;
    bike_translate(other, -k.dx, 0.0f, -(k.dz + 10.0f));
  }
}

// Both bikes stand on one grid line, the other 10 ft ahead; me is half a second
// into its launch.
TEST_F(Autopilot, TheLaunchDoesNotRunIntoTheRiderAhead) {
  LinePoint p = {};
  for (int k = 0; k < 20; k++) {
    p.x = 500.0f, p.z = 500.0f - 5.0f * (float)k, p.speed = 30.0f;
    growvec_append(&me->followed_line, &p);
  }
  me->point_index = 2;
  struct {
    float my_speed, their_speed, dz;
    bool held;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, true},       // it has not gone yet
      {12.0f, 8.0f, 0.0f, true},      // catching it up
      {8.0f, 12.0f, 0.0f, false},     // it pulls away
      {12.0f, 8.0f, -6.0f, false},    // 16 ft ahead: room enough
  };
  for (auto &k : cases) {
    bike_set_personality(me, "zerant");
    gate_drop_tick = 1700;
    race_tick = gate_drop_tick + 64;
    me->start_timer = (float)gate_drop_tick / 128.0f + 0.1f;  // reacted 0.1 s after the drop
    me->last_point_advance_tick = race_tick;
    bike_translate(other, 0.0f, 0.0f, k.dz);
    set_velocity(me, 0.0f, -k.my_speed);
    set_velocity(other, 0.0f, -k.their_speed);
    autopilot_step(me);
    EXPECT_FLOAT_EQ(me->clutch, 1.0f) << "launching";
    if (k.held) {
      EXPECT_FLOAT_EQ(me->throttle, 0.0f) << k.my_speed << " " << k.their_speed;
      float brake = fminf(fmaxf(k.my_speed - k.their_speed, 0.0f), 1.0f);
      EXPECT_FLOAT_EQ(me->rear_brake, brake) << k.my_speed << " " << k.their_speed;
    } else {
      EXPECT_FLOAT_EQ(me->throttle, 1.0f) << k.my_speed << " " << k.their_speed;
    }
    bike_translate(other, 0.0f, 0.0f, -k.dz);
  }
}

// Riding slowly back onto its line after a fall, the robot still slows behind
// a rider in its way instead of running into it.
TEST_F(Autopilot, ARecoveringRobotSlowsBehindARiderInItsWay) {
  LinePoint p = {};
  for (int k = 0; k < 40; k++) {
    p.x = 500.0f, p.z = 500.0f - 5.0f * (float)k, p.speed = 30.0f;
    growvec_append(&me->followed_line, &p);
  }
  bike_set_personality(me, "zerant");
  gate_drop_tick = 0;
  struct {
    float dz;  // the other's distance ahead
    bool held;
  } cases[] = {{8.0f, true}, {200.0f, false}};
  for (auto &k : cases) {
    race_tick = 20 * 128;
    me->point_index = 4;
    me->recovery_counter = 3;
    me->last_point_advance_tick = race_tick;
    me->rear_contact.depth = 0.1f;
    me->gear = 2;
    bike_translate(other, 0.0f, 0.0f, 10.0f - k.dz);
    set_velocity(me, 0.0f, -12.0f);
    set_velocity(other, 0.0f, -2.0f);
    autopilot_step(me);
    EXPECT_GT(me->recovery_counter, 0);
    if (k.held) {
      EXPECT_FLOAT_EQ(me->throttle, 0.0f) << k.dz;
      EXPECT_FLOAT_EQ(me->rear_brake, 1.0f) << k.dz;
    } else {
      EXPECT_FLOAT_EQ(me->throttle, 1.0f) << k.dz;
    }
    bike_translate(other, 0.0f, 0.0f, k.dz - 10.0f);
  }
}

TEST_F(Autopilot, SkillTypeFollowsThePersonalityAndTheLead) {
  struct {
    const char *name;
    int lead_ticks, want;
  } cases[] = {
      {"zerant", 11 * 128, 1}, {"zerant", 9 * 128, 2}, {"fesk", 11 * 128, 0}, {"fesk", 0, 1},
      {"bolmo", 11 * 128, 0},  {"tester", 11 * 128, 3}, {"tester", 0, 3},
  };
  for (auto &k : cases) {
    bike_set_personality(me, k.name);
    bike_gate_tick_set(me, 0, 1000);
    bike_gate_tick_set(other, 0, 1000 + k.lead_ticks);
    standings_count = 2;
    standings_live[0] = StandingEntry{0, 1, 1000};
    standings_live[1] = StandingEntry{1, 1, 1000 + k.lead_ticks};
    EXPECT_EQ(autopilot_skill_type(me), k.want) << k.name << " " << k.lead_ticks;
  }
  // not leading: the near type whatever the gap
  bike_set_personality(other, "zerant");
  EXPECT_EQ(autopilot_skill_type(other), 2);
}

TEST_F(Autopilot, LaunchLetsTheClutchOutOverAQuarterSecond) {
  struct {
    float x, clutch;
    int auto_shift;
  } cases[] = {{-0.5f, 0.0f, 0}, {0.0f, 0.0f, 0}, {0.1f, 0.4f, 0}, {0.1875f, 0.75f, 1}, {0.25f, 1.0f, 1}, {1.5f, 1.0f, 1}};
  for (auto &k : cases) {
    EXPECT_FLOAT_EQ(autopilot_launch_control(me, k.x), k.clutch) << k.x;
    EXPECT_EQ(bike_auto_shift_get(me), k.auto_shift) << k.x;
    EXPECT_FLOAT_EQ(me->throttle, 1.0f);
    EXPECT_FLOAT_EQ(me->sit_dab, 1.0f - k.clutch);
    if (!k.auto_shift) {
      EXPECT_EQ(me->gear, 1);
    }
  }
}

TEST_F(Autopilot, ThrottleAndBrakesOnTheGround) {
  me->rear_contact.depth = 0.1f;
  me->gear = 2;
  struct {
    float v, S, throttle, brake;
  } cases[] = {{10.0f, 20.0f, 1.0f, 0.0f}, {19.5f, 20.0f, 0.5f, 0.0f}, {20.25f, 20.0f, 0.0f, 0.25f}, {30.0f, 20.0f, 0.0f, 1.0f}};
  for (auto &k : cases) {
    autopilot_throttle_control(me, k.v, k.S);
    EXPECT_FLOAT_EQ(me->throttle, k.throttle) << k.v;
    EXPECT_FLOAT_EQ(me->front_brake, k.brake) << k.v;
    EXPECT_FLOAT_EQ(me->rear_brake, k.brake) << k.v;
    EXPECT_FLOAT_EQ(me->clutch, 1.0f);
  }
  // in first gear the clutch follows the engine speed up to the downshift point
  me->gear = 0;
  me->engine_speed = (me->model.downshift_rpm - 500.0f) / 9.549296f;
  autopilot_throttle_control(me, 10.0f, 20.0f);
  EXPECT_NEAR(me->clutch, 0.5f, 1e-3);
}

TEST_F(Autopilot, ARobotWithoutALineHoldsItsBrakes) {
  bike_set_personality(me, "zerant");
  race_tick = 20 * 128;
  gate_drop_tick = 0;
  autopilot_step(me);  // no riding-line storage at all
  EXPECT_FLOAT_EQ(me->front_brake, 1.0f);
  EXPECT_FLOAT_EQ(me->rear_brake, 1.0f);
  EXPECT_FLOAT_EQ(me->throttle, 0.0f);
  float out[3];
  autopilot_target_point(me, out, 0);  // no gates either: its own position
  EXPECT_FLOAT_EQ(out[0], (float)dBodyGetPosition(me->body[BIKE_FRAME])[0]);
}

}  // namespace
