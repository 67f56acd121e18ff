// Measured rides on a flat field and on the starter track, with bands taken
// from the model row (gearing, torque tables, masses).
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"

namespace {

const char *kModel = "crf250(2009)";
const float kPi = 3.14159265f;

struct Ride : ::testing::Test {
  void SetUp() override {
    ride_data_folders(VL_GAME_DIR);
    ride_begin();
  }
  void TearDown() override { ride_end(); }
};

void run(Bike *b, const RideControls &c, int ticks) {
  for (int i = 0; i < ticks; i++) {
    ride_controls(b, &c);
    ride_tick();
  }
}

// Engine rpm that a rear wheel rolling on its tyre at speed v means.
float rpm_at_speed(const Bike *b, float v) {
  float ratio = b->model.gear_ratio[b->gear] * b->model.primary_ratio * b->final_drive;
  float radius = b->model.rear_rim_radius + b->model.rear_tube_radius;
  return v / radius * ratio * 60.0f / (2.0f * kPi);
}

// First table rpm at which the open-throttle torque is no longer positive.
float open_throttle_cutoff(const BikeModel &m) {
  for (int k = 1; k < BIKE_TORQUE_ENTRIES; k++)
    if (!(m.torque_open[k] > 0.0f)) return 500.0f * k;
  return 500.0f * (BIKE_TORQUE_ENTRIES - 1);
}

// Where the closed-throttle curve crosses zero: the free-running idle.
float closed_throttle_idle(const BikeModel &m) {
  for (int k = 1; k < BIKE_TORQUE_ENTRIES; k++) {
    float a = m.torque_closed[k - 1], c = m.torque_closed[k];
    if (a > 0.0f && c <= 0.0f) return 500.0f * (k - 1 + a / (a - c));
  }
  return 0.0f;
}

TEST_F(Ride, SettlesOnSuspensionWithItsWeightOnTheWheels) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike(kModel, 1024, 1024, 0);
  RideControls c = {};
  c.front_brake = c.rear_brake = 1;
  run(b, c, 3 * 128);
  ASSERT_TRUE(ride_finite(b));
  EXPECT_LT(ride_speed(b), 0.1f);
  EXPECT_GT(b->front_contact.depth, 0.0f);
  EXPECT_GT(b->rear_contact.depth, 0.0f);
  // Between the stops, not resting on either.
  float fork = (float)dJointGetSliderPosition(b->joint[BIKE_FORK_SLIDER]);
  float arm = (float)dJointGetHingeAngle(b->joint[BIKE_SWINGARM_HINGE]);
  EXPECT_LT(fork, -0.05f * b->model.fork_travel);
  EXPECT_GT(fork, -0.95f * b->model.fork_travel);
  EXPECT_LT(arm, -0.05f * b->model.swingarm_travel);
  EXPECT_GT(arm, -0.95f * b->model.swingarm_travel);
  // The two tyre contacts carry the whole bike.
  float load = (float)(b->front_contact.feedback.f1[1] + b->rear_contact.feedback.f1[1]);
  float weight = b->total_mass * 32.0f;
  EXPECT_NEAR(load, weight, 0.03f * weight);
  EXPECT_GT(b->front_contact.feedback.f1[1], 0.25f * weight);
  EXPECT_GT(b->rear_contact.feedback.f1[1], 0.25f * weight);
  EXPECT_LT(fabsf(ride_roll(b)), 0.02f);
  EXPECT_EQ(bike_collide_terrain(b), 2 | 4);  // only the tyres touch
  EXPECT_EQ(b->failure_state, 0);
}

TEST_F(Ride, SittingDownOnASettledBikeKeepsItStanding) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike(kModel, 1024, 1024, 0);
  RideControls c = {};
  run(b, c, 128);
  c.sit_dab = 1;
  run(b, c, 2 * 128);
  ASSERT_TRUE(ride_finite(b));
  EXPECT_LT(ride_speed(b), 0.1f);
  EXPECT_GT(b->front_contact.depth, 0.0f);
  EXPECT_GT(b->rear_contact.depth, 0.0f);
}

TEST_F(Ride, TopSpeedInEachGearMatchesGearingAndTorqueCutoff) {
  const BikeModel *m = bike_model_find(kModel);
  ASSERT_NE(m, nullptr);
  float cutoff = open_throttle_cutoff(*m);
  for (int g = 0; g < BIKE_GEARS; g++) {
    if (!(m->gear_ratio[g] > 0.0f)) continue;
    ride_end();
    ride_begin();
    ride_flat_field(1.0f);
    Bike *b = ride_add_bike(kModel, 1024, 1900, 0);  // heading -z: 1800 ft of field ahead
    RideControls c = {};
    run(b, c, 64);
    ASSERT_EQ(bike_gear_set(b, g), g);
    c.throttle = 1;
    c.clutch = 1;
    float worst_roll = 0.0f;
    for (int i = 0; i < 12 * 128; i++) {
      ride_controls(b, &c);
      ride_tick();
      worst_roll = fmaxf(worst_roll, fabsf(ride_roll(b)));
    }
    ASSERT_TRUE(ride_finite(b)) << "gear " << g;
    float v = ride_forward_speed(b);
    // No drag: the bike runs up to where the open-throttle torque gives out.
    EXPECT_GT(rpm_at_speed(b, v), 0.97f * (cutoff - 500.0f)) << "gear " << g << " speed " << v;
    EXPECT_LT(rpm_at_speed(b, v), 1.01f * cutoff) << "gear " << g << " speed " << v;
    EXPECT_GT(bike_engine_rpm(b), cutoff - 500.0f) << "gear " << g;
    EXPECT_LT(bike_engine_rpm(b), cutoff + 100.0f) << "gear " << g;
    EXPECT_LT(worst_roll, 0.05f) << "gear " << g;
  }
}

TEST_F(Ride, IdleSettlesWhereTheClosedThrottleCurveCrossesZero) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike(kModel, 1024, 1024, 0);
  RideControls c = {};
  c.throttle = 1;  // rev it first: the idle is reached from above
  run(b, c, 64);
  c.throttle = 0;
  run(b, c, 5 * 128);
  float idle = closed_throttle_idle(b->model);
  ASSERT_GT(idle, 0.0f);
  EXPECT_NEAR(bike_engine_rpm(b), idle, 50.0f);
}

// Rides up to speed in third gear along -z from z0; returns the bike.
Bike *ride_up_to(float speed, float z0) {
  Bike *b = ride_add_bike(kModel, 1024, z0, 0);
  RideControls c = {};
  run(b, c, 64);
  bike_gear_set(b, 2);
  c.throttle = 1;
  c.clutch = 1;
  for (int i = 0; i < 20 * 128 && ride_forward_speed(b) < speed; i++) {
    ride_controls(b, &c);
    ride_tick();
  }
  return b;
}

TEST_F(Ride, BrakingFromFortyFeetPerSecondStopsWithinBand) {
  ride_flat_field(1.0f);
  Bike *b = ride_up_to(40.0f, 1950);
  ASSERT_GE(ride_forward_speed(b), 40.0f);
  float z0 = (float)dBodyGetPosition(b->body[BIKE_FRAME])[2];
  RideControls c = {};
  c.front_brake = c.rear_brake = 1;
  int ticks = 0;
  float worst_roll = 0.0f;
  while (ride_speed(b) > 0.5f && ticks < 8 * 128) {
    ride_controls(b, &c);
    ride_tick();
    ticks++;
    worst_roll = fmaxf(worst_roll, fabsf(ride_roll(b)));
  }
  ASSERT_TRUE(ride_finite(b));
  float dist = z0 - (float)dBodyGetPosition(b->body[BIKE_FRAME])[2];
  // v^2 / 2g with friction 1 is the least any tyre can do; locked or
  // released wheels on this ground must not take four times that.
  float ideal = 40.0f * 40.0f / (2.0f * 32.0f);
  EXPECT_GT(dist, ideal);
  EXPECT_LT(dist, 4.0f * ideal);
  EXPECT_LT(worst_roll, 0.2f);
  EXPECT_GT(b->front_contact.depth, 0.0f);  // no stoppie over the bars
  EXPECT_GT(b->rear_contact.depth, 0.0f);
}

TEST_F(Ride, SteeringAtSpeedTurnsBothWays) {
  float turned[2];
  for (int k = 0; k < 2; k++) {
    ride_end();
    ride_begin();
    ride_flat_field(1.0f);
    Bike *b = ride_up_to(30.0f, 1950);
    float h0 = ride_heading(b);
    RideControls c = {};
    c.throttle = 0.3f;
    c.clutch = 1;
    c.steer = k == 0 ? 0.15f : -0.15f;
    float worst_roll = 0.0f;
    for (int i = 0; i < 128; i++) {
      ride_controls(b, &c);
      ride_tick();
      worst_roll = fmaxf(worst_roll, fabsf(ride_roll(b)));
    }
    ASSERT_TRUE(ride_finite(b));
    float d = ride_heading(b) - h0;
    if (d > kPi) d -= 2 * kPi;
    if (d < -kPi) d += 2 * kPi;
    turned[k] = d;
    EXPECT_LT(worst_roll, kPi / 3);
    EXPECT_GT(ride_forward_speed(b), 15.0f);
  }
  // A steering torque leans the bike the other way and it turns with the lean.
  EXPECT_GT(fabsf(turned[0]), 0.05f);
  EXPECT_GT(fabsf(turned[1]), 0.05f);
  EXPECT_LT(turned[0] * turned[1], 0.0f);
}

TEST_F(Ride, ArcadeSteeringTurnsAndStaysUp) {
  ride_flat_field(1.0f);
  Bike *b = ride_up_to(30.0f, 1950);
  bike_arcade_set(b, 1);
  float h0 = ride_heading(b);
  RideControls c = {};
  c.throttle = 0.3f;
  c.clutch = 1;
  c.steer = 0.5f;
  float worst_roll = 0.0f;
  for (int i = 0; i < 2 * 128; i++) {
    ride_controls(b, &c);
    ride_tick();
    worst_roll = fmaxf(worst_roll, fabsf(ride_roll(b)));
  }
  ASSERT_TRUE(ride_finite(b));
  float d = ride_heading(b) - h0;
  if (d > kPi) d -= 2 * kPi;
  if (d < -kPi) d += 2 * kPi;
  EXPECT_GT(fabsf(d), 0.1f);
  EXPECT_LT(worst_roll, kPi / 4 + 0.2f);  // the motor leans it to at most pi/4 * steer
}

TEST_F(Ride, BackUpWalksBackwardInPulses) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike(kModel, 1024, 1024, 0);
  RideControls c = {};
  run(b, c, 128);
  float z0 = (float)dBodyGetPosition(b->body[BIKE_FRAME])[2];
  c.back_up = 1;
  float fastest = 0.0f;
  for (int i = 0; i < 3 * 128; i++) {
    ride_controls(b, &c);
    ride_tick();
    fastest = fmaxf(fastest, ride_speed(b));
  }
  ASSERT_TRUE(ride_finite(b));
  float moved = (float)dBodyGetPosition(b->body[BIKE_FRAME])[2] - z0;
  EXPECT_GT(moved, 1.0f);   // backward is +z for a bike facing -z
  EXPECT_LT(fastest, 4.5f);
  EXPECT_LT(fabsf(ride_roll(b)), 0.2f);
}

TEST_F(Ride, DabWhenStoppedHoldsTheBike) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike(kModel, 1024, 1024, 0);
  RideControls c = {};
  run(b, c, 128);  // settle first: see the disabled test below
  bike_auto_dab_set(b, 1);
  dBodySetLinearVel(b->body[BIKE_FRAME], 0, 0, -2);  // a slow roll
  run(b, c, 3 * 128);
  ASSERT_TRUE(ride_finite(b));
  EXPECT_LT(ride_speed(b), 0.1f);
  EXPECT_EQ(b->sit_dab, 0.0f);  // the foot went down for each tick only
}

TEST_F(Ride, BikeOnItsSideRestsOnItsShapes) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike(kModel, 1024, 1024, 0);
  RideControls c = {};
  run(b, c, 64);
  // Lay it down on its right side, a foot above the ground.
  const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]);
  float x = (float)p[0], z = (float)p[2];
  bike_reset_pose(b);
  bike_rotate(b, 0, 0, 1, -kPi / 2);
  bike_translate(b, x + 6.0f, 0.0f, z);
  int bits = 0;
  for (int i = 0; i < 2 * 128; i++) {
    ride_controls(b, &c);
    bits |= bike_collide_terrain(b);
    ride_tick();
  }
  ASSERT_TRUE(ride_finite(b));
  EXPECT_NEAR(ride_roll(b), -kPi / 2, 0.35f);
  EXPECT_LT(ride_speed(b), 1.0f);
  for (int i = 0; i < BIKE_BODY_COUNT; i++)
    EXPECT_GT(dBodyGetPosition(b->body[i])[1], -0.2) << "body " << i;  // held up, not sunk
  EXPECT_NE(bits & 0x40, 0);  // the rider's shape reached the ground
  EXPECT_EQ(b->failure_state, 1);
}

// With both suspension ends exactly on their extension stops at rest, a rider
// pushed down onto the bike (sit/dab above 1/4 from the very first tick, as the
// automatic dab gives at a start) made the world step's solver fail every tick
// ("LCP internal error, s <= 0") and the bike fell through the ground. The
// assembly sets the stops a hair below the rest pose (-1e-9) for this.
TEST_F(Ride, SitHeldFromTheFirstTickStandsOnTheGround) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike(kModel, 1024, 1024, 0);
  RideControls c = {};
  c.sit_dab = 1;
  run(b, c, 2 * 128);
  ASSERT_TRUE(ride_finite(b));
  EXPECT_LT(ride_speed(b), 0.1f);
  EXPECT_GT((float)dBodyGetPosition(b->body[BIKE_FRAME])[1], 1.0f);
}

// The starter track's designed centre line, written beside the game folder.
std::vector<float> centre_line() {
  std::vector<float> xz;
  char path[4096];
  snprintf(path, sizeof path, "%s/../track_rabbithill_line.txt", VL_GAME_DIR);
  FILE *f = fopen(path, "r");
  if (!f) return xz;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    float x, z, s, w;
    if (line[0] != '#' && sscanf(line, "%f %f %f %f", &x, &z, &s, &w) == 4) {
      xz.push_back(x);
      xz.push_back(z);
    }
  }
  fclose(f);
  return xz;
}

float line_heading(const std::vector<float> &xz, size_t i, size_t j) {
  float dx = xz[2 * j] - xz[2 * i], dz = xz[2 * j + 1] - xz[2 * i + 1];
  return atan2f(-dx, -dz);
}

TEST_F(Ride, FullThrottleDownTheStartStraightStaysUpright) {
  std::vector<float> xz = centre_line();
  ASSERT_GT(xz.size(), 40u) << "no centre line beside " << VL_GAME_DIR;
  ASSERT_TRUE(ride_load_track("@rabbithill"));
  float heading = line_heading(xz, 0, 10);
  Bike *b = ride_add_bike(kModel, xz[0], xz[1], heading);
  bike_auto_shift_set(b, 1);
  RideControls c = {};
  run(b, c, 64);
  const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]);
  float x0 = (float)p[0], z0 = (float)p[2];
  float dir[2] = {-sinf(heading), -cosf(heading)};
  c.throttle = 1;
  c.clutch = 1;
  float worst_roll = 0.0f;
  for (int i = 0; i < 5 * 128; i++) {
    ride_controls(b, &c);
    ride_tick();
    worst_roll = fmaxf(worst_roll, fabsf(ride_roll(b)));
  }
  ASSERT_TRUE(ride_finite(b));
  p = dBodyGetPosition(b->body[BIKE_FRAME]);
  float along = ((float)p[0] - x0) * dir[0] + ((float)p[2] - z0) * dir[1];
  float aside = ((float)p[0] - x0) * dir[1] - ((float)p[2] - z0) * dir[0];
  EXPECT_LT(worst_roll, 0.35f);
  EXPECT_GT(along, 100.0f);
  EXPECT_LT(fabsf(aside), 0.2f * along);
  EXPECT_GT(ride_forward_speed(b), 30.0f);
  EXPECT_EQ(b->failure_state, 0);  // no fork, swingarm or rider on the ground
}

// A crude rider: lean toward a point 25 ft ahead on the line, steer to get that lean.
struct LineFollower {
  const std::vector<float> *xz;
  size_t at = 0;
  float steer(const Bike *b) {
    const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]);
    size_t n = xz->size() / 2;
    // advance the nearest point along the line
    for (int k = 0; k < 40; k++) {
      size_t nx = (at + 1) % n;
      float dn = hypotf((*xz)[2 * nx] - (float)p[0], (*xz)[2 * nx + 1] - (float)p[2]);
      float dc = hypotf((*xz)[2 * at] - (float)p[0], (*xz)[2 * at + 1] - (float)p[2]);
      if (dn > dc) break;
      at = nx;
    }
    size_t target = (at + 12) % n;
    float want = atan2f(-((*xz)[2 * target] - (float)p[0]), -((*xz)[2 * target + 1] - (float)p[2]));
    float err = want - ride_heading(b);
    while (err > kPi) err -= 2 * kPi;
    while (err < -kPi) err += 2 * kPi;
    float lean = fminf(fmaxf(err * 1.5f, -0.6f), 0.6f);  // positive: lean left
    float s = (ride_roll(b) - lean) * 1.5f;
    return fminf(fmaxf(s, -1.0f), 1.0f);
  }
};

TEST_F(Ride, SixtySecondsAroundTheCircuitStayFinite) {
  std::vector<float> xz = centre_line();
  ASSERT_GT(xz.size(), 40u) << "no centre line beside " << VL_GAME_DIR;
  ASSERT_TRUE(ride_load_track("@rabbithill"));
  size_t n = xz.size() / 2;
  Bike *b = ride_add_bike(kModel, xz[0], xz[1], line_heading(xz, 0, 10));
  bike_auto_shift_set(b, 1);
  LineFollower rider{&xz};
  RideControls c = {};
  run(b, c, 64);
  size_t furthest = 0;
  int laps = 0, resets = 0;
  for (int i = 0; i < 60 * 128; i++) {
    c.clutch = 1;
    c.steer = rider.steer(b);
    c.throttle = ride_forward_speed(b) < 35.0f ? 0.8f : 0.2f;
    ride_controls(b, &c);
    ride_tick();
    ASSERT_TRUE(ride_finite(b)) << "tick " << i;
    if (rider.at < furthest && furthest > n - 50 && rider.at < 50) laps++;
    furthest = rider.at;
    // Fallen over (crashes are not simulated yet): stand the bike up further on.
    if (fabsf(ride_roll(b)) > 1.0f || (i % 640 == 639 && ride_speed(b) < 2.0f)) {
      size_t k = (rider.at + 30) % n;
      bike_reset_pose(b);
      bike_rotate(b, 0, 1, 0, line_heading(xz, k, (k + 10) % n));
      bike_translate(b, xz[2 * k], terrain_height(terrain, xz[2 * k], xz[2 * k + 1]) + 0.25f, xz[2 * k + 1]);
      rider.at = k;
      resets++;
    }
  }
  // Somewhere well round the lap, whichever way it got there.
  EXPECT_TRUE(laps > 0 || furthest > n / 4) << "reached point " << furthest << " of " << n;
  printf("circuit: reached point %zu of %zu, %d laps, %d restarts\n", furthest, n, laps, resets);
}

}  // namespace
