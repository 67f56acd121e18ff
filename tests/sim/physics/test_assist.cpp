// Slow-speed assists: the dab, the roll assist on a slope, the pivot turn's
// conditions and the crashed rider's dab.
#include <gtest/gtest.h>
#include <math.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/assist.h"
#include "sim/physics/physics.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"

namespace {

class Assist : public ::testing::Test {
 protected:
  void SetUp() override {
    ride_data_folders(VL_GAME_DIR);
    ride_begin();
    ride_flat_field(1.0f);
  }
  void TearDown() override { ride_end(); }
  // Ground rising along +x: a bike facing -z stands across the slope.
  void slope(float rise) {
    Terrain *t = terrain;
    int n = t->verts_per_side;
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) t->heights[j * n + i] = rise * (float)i * t->spacing;
    t->min_height = 0;
    t->max_height = rise * (float)(n - 1) * t->spacing;
  }
};

// Rides a bike standing across a slope with the foot down (or not) for 4 s;
// returns the largest lean seen.
float stand_on_slope(Bike *b, float sit_dab) {
  RideControls c = {};
  c.sit_dab = sit_dab;
  c.front_brake = c.rear_brake = 1.0f;
  float worst = 0.0f;
  for (int t = 0; t < 512; t++) {
    ride_controls(b, &c);
    ride_tick();
    worst = fmaxf(worst, fabsf(ride_roll(b)));
  }
  return worst;
}

TEST_F(Assist, SlowBikeOnASlopeDabsAndStaysUp) {
  slope(0.2f);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  b->flags &= (uint8_t)~BIKE_FLAG_AUTO_DAB;
  float worst = stand_on_slope(b, 1.0f);
  // the foot is held down; the rider's limb step takes its 4/128 decay after the assist
  EXPECT_FLOAT_EQ(b->dab_amount, 1.0f - 4.0f / 128.0f);
  EXPECT_EQ(b->crash_timer, 0);
  EXPECT_LT(worst, 0.6f) << "the foot held it";
  EXPECT_LT(ride_speed(b), 1.0f);
  EXPECT_TRUE(ride_finite(b));
}

TEST_F(Assist, WithoutTheFootDownTheSameBikeFalls) {
  slope(0.2f);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  b->flags &= (uint8_t)~BIKE_FLAG_AUTO_DAB;
  float worst = stand_on_slope(b, 0.0f);
  EXPECT_FLOAT_EQ(b->dab_amount, 0.0f);
  EXPECT_GT(worst, 1.0f);
}

// Net force the call put on the frame (y) and its sideways part (frame x).
void frame_force(Bike *b, double *up, double *side) {
  const dReal *f = dBodyGetForce(b->body[BIKE_FRAME]);
  dVector3 local;
  dBodyVectorFromWorld(b->body[BIKE_FRAME], f[0], f[1], f[2], local);
  *up = f[1];
  *side = local[0];
}

TEST_F(Assist, RollAssistPushesALeaningBikeBackUp) {
  // Standing still, leaning 0.5 rad either way beyond the allowed lean (0 at rest).
  struct {
    float lean;
  } cases[] = {{0.5f}, {-0.5f}};
  for (auto c : cases) {
    Bike *b = ride_add_bike("crf250(2009)", 600.0f + 40.0f * (float)ride_bike_count(), 1024, 0);
    const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]);
    bike_reset_pose(b);
    bike_rotate(b, 0, 0, 1, c.lean);
    bike_translate(b, (float)p[0], 1.0f, (float)p[2]);
    float roll = ride_roll(b);
    ASSERT_GT(fabsf(roll), 0.4f);
    b->sit_dab = 1.0f;
    b->front_contact.depth = b->rear_contact.depth = 0.1f;
    for (int i = 0; i < BIKE_BODY_COUNT; i++) dBodySetForce(b->body[i], 0, 0, 0);
    bike_pivot_assist(b);
    // full help: 400 along the frame's x toward upright plus an eighth of it
    // lifting straight up
    const dReal *f = dBodyGetForce(b->body[BIKE_FRAME]);
    dVector3 push;
    dBodyVectorFromWorld(b->body[BIKE_FRAME], f[0], f[1] - 50.0, f[2], push);
    EXPECT_NEAR(fabs(push[0]), 400.0, 1e-3) << c.lean;
    EXPECT_NEAR(push[1], 0.0, 1e-3) << c.lean;
    EXPECT_NEAR(push[2], 0.0, 1e-3) << c.lean;
    // leaning left (roll > 0) is pushed right (+x), and the other way round
    EXPECT_EQ(push[0] > 0, roll > 0) << c.lean;
    // the push acts 4 ft up the frame: it turns the bike back toward upright
    const dReal *tq = dBodyGetTorque(b->body[BIKE_FRAME]);
    dVector3 tl;
    dBodyVectorFromWorld(b->body[BIKE_FRAME], tq[0], tq[1], tq[2], tl);
    EXPECT_EQ(tl[2] < 0, roll > 0) << c.lean;
    EXPECT_FLOAT_EQ(b->dab_amount, 8.0f / 128.0f);
  }
}

TEST_F(Assist, WhatEndsTheAssistEarly) {
  struct Case {
    const char *what;
    float sit_dab, speed;
    int crashed, arcade;
    float contact_timer;
    float dab_after;  // dab amount from 0 after one call
    int pushes;
  } cases[] = {
      {"no foot down", 0.0f, 0.0f, 0, 0, 0.0f, 0.0f, 0},
      {"crashed", 0.0f, 0.0f, 1, 0, 0.0f, 1.0f / 16.0f, 0},
      {"too fast", 1.0f, 40.0f, 0, 0, 0.0f, 0.0f, 0},
      {"arcade", 1.0f, 0.0f, 0, 1, 0.0f, 1.0f / 16.0f, 0},
      {"just bumped", 1.0f, 0.0f, 0, 0, 100.0f, 1.0f / 16.0f, 0},
      {"assisted", 1.0f, 0.0f, 0, 0, 0.0f, 1.0f / 16.0f, 1},
  };
  for (const Case &c : cases) {
    Bike *b = ride_add_bike("crf250(2009)", 400.0f + 40.0f * (float)ride_bike_count(), 1024, 0);
    const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]);
    bike_reset_pose(b);
    bike_rotate(b, 0, 0, 1, 0.6f);
    bike_translate(b, (float)p[0], 1.0f, (float)p[2]);
    b->sit_dab = c.sit_dab;
    b->crash_timer = c.crashed ? 300 : 0;
    if (c.arcade) b->flags |= BIKE_FLAG_ARCADE;
    b->contact_timer = c.contact_timer;
    b->front_contact.depth = b->rear_contact.depth = 0.1f;
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      dBodySetLinearVel(b->body[i], 0, 0, -c.speed);
      dBodySetForce(b->body[i], 0, 0, 0);
    }
    bike_pivot_assist(b);
    double up, side;
    frame_force(b, &up, &side);
    EXPECT_FLOAT_EQ(b->dab_amount, c.dab_after) << c.what;
    EXPECT_EQ(fabs(side) > 1.0, c.pushes != 0) << c.what;
  }
  // A crashed rider's dab reaches 1 in 1/8 s.
  Bike *b = ride_bike(1);
  b->dab_amount = 0;
  for (int t = 0; t < 16; t++) bike_pivot_assist(b);
  EXPECT_FLOAT_EQ(b->dab_amount, 1.0f);
}

}  // namespace
