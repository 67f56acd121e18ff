// Crashes and recovery on a flat field: the triggers, the tethers, the count
// down that waits for the rider to lie still, and the re-seating.
#include <gtest/gtest.h>
#include <math.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/crash.h"
#include "sim/physics/physics.h"
#include "sim/ride_harness.h"

namespace {

class Crash : public ::testing::Test {
 protected:
  void SetUp() override {
    ride_data_folders(VL_GAME_DIR);
    ride_begin();
    ride_flat_field(1.0f);
  }
  void TearDown() override { ride_end(); }
  Bike *still_bike() {
    Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
    b->flags |= BIKE_FLAG_AUTO_DAB;
    return b;
  }
};

int attached_to_frame(const Bike *b) {
  dJointID j = b->joint[BIKE_RIDER_JOINT];
  return dJointGetBody(j, 0) == b->body[BIKE_RIDER] && dJointGetBody(j, 1) == b->body[BIKE_FRAME];
}

void set_velocity(dBodyID body, double x, double y, double z) { dBodySetLinearVel(body, x, y, z); }

TEST_F(Crash, UpsideDownDropCrashesThenTheRiderIsPutBack) {
  Bike *b = still_bike();
  bike_reset_pose(b);
  bike_rotate(b, 0, 0, 1, (float)M_PI);
  bike_translate(b, 1024, 9, 1024);
  int crash_tick = -1;
  for (int t = 0; t < 256 && crash_tick < 0; t++) {
    ride_tick();
    if (b->crash_timer > 0) crash_tick = t;
  }
  ASSERT_GE(crash_tick, 0) << "the rider landed on its head";
  EXPECT_LE(b->crash_timer, 512);
  EXPECT_EQ(dJointGetBody(b->joint[BIKE_RIDER_JOINT], 0), nullptr);

  // The count runs only while the rider lies nearly still: at least 512 ticks.
  int back = -1, slow_ticks = 0;
  for (int t = 0; t < 128 * 20 && back < 0; t++) {
    int before = b->crash_timer;
    ride_tick();
    // the force model judged the speed after the world step, as it is now
    const dReal *v = dBodyGetLinearVel(b->body[BIKE_RIDER]);
    bool slow = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < 4.0;
    ASSERT_TRUE(ride_finite(b)) << t;
    if (slow) slow_ticks++;
    if (b->crash_timer > 0 && b->crash_timer != before) {
      EXPECT_TRUE(slow) << "counted down while sliding, tick " << t;
    }
    if (b->crash_timer == 0) back = t;
  }
  ASSERT_GE(back, 0) << "the rider never got back on";
  EXPECT_GE(slow_ticks, 511);
  EXPECT_TRUE(attached_to_frame(b));
  // at the seat in the frame's pose, and the controls answer again
  dVector3 seat;
  const BikeModel *m = &b->model;
  dBodyGetRelPointPos(b->body[BIKE_FRAME], m->rider_pos[0] - m->frame_pos[0], m->rider_pos[1] - m->frame_pos[1],
                      m->rider_pos[2] - m->frame_pos[2], seat);
  const dReal *rp = dBodyGetPosition(b->body[BIKE_RIDER]);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(rp[k], seat[k], 0.05) << k;
  EXPECT_FLOAT_EQ(bike_throttle_set(b, 0.7f), 0.7f);
  bike_throttle_set(b, 0.0f);
  for (int t = 0; t < 128; t++) ride_tick();
  EXPECT_EQ(b->crash_timer, 0) << "a rider put back on a still bike stays on";
  EXPECT_TRUE(attached_to_frame(b));
}

TEST_F(Crash, SlidingRiderNeverGetsCloserToRecovery) {
  Bike *b = still_bike();
  for (int t = 0; t < 64; t++) ride_tick();
  bike_crash_action(b);
  ASSERT_EQ(b->crash_timer, 512);
  // The rider's speed at each crashed step: 2 ft/s and more hold the count.
  struct {
    double speed;
    int next;
  } cases[] = {{3.0, 512}, {2.0, 512}, {1.99, 511}, {0.0, 510}, {2.5, 510}, {0.5, 509}};
  for (auto c : cases) {
    set_velocity(b->body[BIKE_RIDER], 0.0, 0.0, c.speed);
    bike_crashed_step(b);
    dJointGroupEmpty(contact_group);
    EXPECT_EQ(b->crash_timer, c.next) << c.speed;
  }
  EXPECT_FALSE(attached_to_frame(b));
}

TEST_F(Crash, TriggersByVelocityDifferenceAndFeltAcceleration) {
  struct Case {
    float rider_dv;      // rider velocity along x, frame at rest
    float ring_vy;       // what the rider moved at four ticks ago (y)
    int crashed;
  } cases[] = {
      {30.0f, 0.0f, 0},    // 30 ft/s apart: no crash
      {32.0f, 0.0f, 1},    // 32 ft/s apart: crash
      {0.0f, 30.0f, 0},    // (0 - 30) * 32 + 32 = -928 ft/s^2
      {0.0f, 45.0f, 1},    // -1408 ft/s^2
      {32.0f, 45.0f, 1},   // both in one tick: one crash
  };
  for (const Case &c : cases) {
    Bike *b = ride_add_bike("crf250(2009)", 600.0f + 40.0f * (float)ride_bike_count(), 1024, 0);
    for (int k = 0; k < 4; k++) b->rider_vel_ring[k][1] = c.ring_vy;
    set_velocity(b->body[BIKE_RIDER], c.rider_dv, 0.0, 0.0);
    bike_crash_detect(b);
    EXPECT_EQ(b->crash_timer, c.crashed ? 512 : 0) << c.rider_dv << " " << c.ring_vy;
    EXPECT_EQ(attached_to_frame(b), !c.crashed);
    if (c.crashed) {
      // the limbs start at the feet, moving with the rider
      EXPECT_NEAR(b->left_limb_vel[0], c.rider_dv, 1e-3);
      bike_crash_detect(b);  // nothing more while crashed
      EXPECT_EQ(b->crash_timer, 512);
    }
  }
}

TEST_F(Crash, TetherPullsOnlyBeyondItsRadius) {
  Bike *b = still_bike();
  dBodyID rider = b->body[BIKE_RIDER], frame = b->body[BIKE_FRAME];
  const float zero[3] = {0, 0, 0};
  const dReal *rp = dBodyGetPosition(rider), *fp = dBodyGetPosition(frame);
  double dist = sqrt(pow(rp[0] - fp[0], 2) + pow(rp[1] - fp[1], 2) + pow(rp[2] - fp[2], 2));
  dJointGroupEmpty(contact_group);
  dJointAttach(b->joint[BIKE_RIDER_JOINT], nullptr, nullptr);
  ASSERT_EQ(dBodyGetNumJoints(rider), 0);
  bike_tether(frame, zero, rider, zero, (float)dist + 0.1f);
  EXPECT_EQ(dBodyGetNumJoints(rider), 0) << "inside the radius: no joint";
  bike_tether(frame, zero, rider, zero, (float)dist - 1.0f);
  ASSERT_EQ(dBodyGetNumJoints(rider), 1);
  dJointID j = dBodyGetJoint(rider, 0);
  EXPECT_EQ(dJointGetType(j), dJointTypeContact);
  EXPECT_EQ(dJointGetBody(j, 0), frame);
  EXPECT_EQ(dJointGetBody(j, 1), rider);
  dJointGroupEmpty(contact_group);
  // After a step with the tether the two bodies are drawn together.
  bike_tether(frame, zero, rider, zero, (float)dist - 1.0f);
  dWorldStep(world, 1.0 / 128.0);
  dJointGroupEmpty(contact_group);
  const dReal *rv = dBodyGetLinearVel(rider);
  double toward = (fp[0] - rp[0]) * rv[0] + (fp[1] - rp[1]) * rv[1] + (fp[2] - rp[2]) * rv[2];
  EXPECT_GT(toward, 0.0);
}

TEST_F(Crash, RecoveryTethersShrinkToTheSeat) {
  Bike *b = still_bike();
  for (int t = 0; t < 32; t++) ride_tick();
  bike_crash_action(b);
  dBodyID rider = b->body[BIKE_RIDER];
  // Rider 3 ft above the seat: at 511 the 5 ft tethers hold nothing; at 128 and
  // below their radius is 0 and all three pull.
  bike_translate(b, 0, 0, 0);
  const dReal *p = dBodyGetPosition(rider);
  dBodySetPosition(rider, p[0], p[1] + 3.0, p[2]);
  struct {
    int timer, joints;
  } cases[] = {{511, 0}, {300, 3}, {128, 3}, {64, 3}};
  for (auto c : cases) {
    dJointGroupEmpty(contact_group);
    b->crash_timer = c.timer;
    int before = dBodyGetNumJoints(rider);
    bike_crash_recover(b);
    EXPECT_EQ(dBodyGetNumJoints(rider) - before, c.joints) << c.timer;
  }
  dJointGroupEmpty(contact_group);
}

}  // namespace
