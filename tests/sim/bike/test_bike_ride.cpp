// The brakes with the game's own tyre contacts and force model: held on a
// slope, rolling away without them.
#include <gtest/gtest.h>
#include <math.h>
#include <stdarg.h>
#include <stdlib.h>

#include "sim/bike/bike.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"

namespace {

struct BikeRide : ::testing::Test {
  void SetUp() override {
    ride_data_folders(VL_GAME_DIR);
    ride_begin();
  }
  void TearDown() override { ride_end(); }
};

// The flat field tilted: the ground rises toward +z, so a bike facing -z
// points downhill.
void tilt_field(float grade) {
  Terrain *t = terrain;
  int n = t->verts_per_side;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) t->heights[j * n + i] = grade * j * t->spacing;
  t->min_height = 0;
  t->max_height = grade * (n - 1) * t->spacing;
}

}  // namespace

TEST_F(BikeRide, BrakesHoldTheBikeOnASlope) {
  const float grade = tanf(8.0f * (float)M_PI / 180);
  for (int braked = 0; braked < 2; braked++) {
    ride_end();
    ride_begin();
    ride_flat_field(1.0f);
    tilt_field(grade);
    Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
    ASSERT_NE(b, nullptr);
    RideControls c = {};
    c.sit_dab = 1;
    c.front_brake = c.rear_brake = braked ? 1.0f : 0.0f;
    for (int i = 0; i < 128; i++) {
      ride_controls(b, &c);
      ride_tick();
    }
    double z0 = dBodyGetPosition(b->body[BIKE_FRAME])[2];
    for (int i = 0; i < 3 * 128; i++) {
      ride_controls(b, &c);
      ride_tick();
    }
    ASSERT_TRUE(ride_finite(b));
    double moved = dBodyGetPosition(b->body[BIKE_FRAME])[2] - z0;
    if (braked) {
      EXPECT_LT(fabs(moved), 0.25) << "held by the brakes";
      EXPECT_LT(ride_speed(b), 0.1f);
    } else {
      EXPECT_LT(moved, -3.0) << "rolls downhill";
    }
  }
}

namespace {

int ode_messages;
void count_ode_message(int, const char *, va_list) { ode_messages++; }

}  // namespace

// A rider pushed down from the very first tick (sit/dab above 1/4, as the
// automatic dab gives at a start) with both suspension ends still at their
// rest pose: the solver must not fail and the bike stands on its wheels.
TEST_F(BikeRide, SitFromTheFirstTickKeepsTheSolverWorking) {
  struct Case { const char *model; float sit, heading; } cases[] = {
    {"crf250(2009)", 0.3f, 0},   {"crf250(2009)", 1, 1.0f}, {"cr125", 1, 0},
    {"125sx", 0.5f, -2.0f},      {"rs50yz", 1, 0},          {"rs50cr", 0.26f, 3.0f},
  };
  for (const Case &k : cases) {
    ride_end();
    ride_begin();
    ride_flat_field(1.0f);
    Bike *b = ride_add_bike(k.model, 1024, 1024, k.heading);
    ASSERT_NE(b, nullptr);
    RideControls c = {};
    c.sit_dab = k.sit;
    ode_messages = 0;
    dSetMessageHandler(count_ode_message);
    for (int i = 0; i < 2 * 128; i++) {
      ride_controls(b, &c);
      ride_tick();
    }
    dSetMessageHandler(nullptr);
    EXPECT_EQ(ode_messages, 0) << k.model << " sit " << k.sit;
    ASSERT_TRUE(ride_finite(b)) << k.model;
    EXPECT_LT(ride_speed(b), 0.1f) << k.model << " sit " << k.sit;
    EXPECT_GT(dBodyGetPosition(b->body[BIKE_FRAME])[1], 1.0) << k.model << " sit " << k.sit;
  }
}
