#include <gtest/gtest.h>

#include <ode/ode.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_fixture.h"

namespace {

class WorldTick : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    world = dWorldCreate();
    dWorldSetGravity(world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
    field = field_make(6, 2.0f, [](int, int) { return 0.0f; });
    terrain = field;
    race_slots_reset();
    race_tick = 0;
    time_trial = 0;
  }
  void TearDown() override {
    for (int i = 0; i < RIDER_SLOTS; i++) {
      bike_free(rider_bike[i]);
      rider_bike[i] = nullptr;
    }
    dJointGroupDestroy(contact_group);
    dWorldDestroy(world);
    dCloseODE();
    contact_group = nullptr;
    world = nullptr;
    FieldDeleter()(field);
  }
  Bike *add(int slot, int driver, float x) {
    Bike *b = bike_create(world, "crf250(2009)", slot, "1", nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(b, nullptr);
    bike_translate(b, x, 20.0f, 0);
    rider_bike[slot] = b;
    rider_driver[slot] = driver;
    return b;
  }
  Terrain *field = nullptr;
};

double frame_y(Bike *b) { return dBodyGetPosition(bike_frame_body(b))[1]; }

TEST_F(WorldTick, AdvancesTheRaceAndIntegratesTheRiders) {
  Bike *me = add(0, DRIVER_LOCAL, 0);
  Bike *replay = add(5, DRIVER_STATES, 10);
  bike_disable(replay);  // recorded riders move only by their frames
  double y0 = frame_y(me), r0 = frame_y(replay);
  for (int i = 0; i < 64; i++) world_tick();
  EXPECT_EQ(race_tick, 64);
  // Half a second of free fall: about 4 ft down.
  EXPECT_NEAR(y0 - frame_y(me), 0.5 * 32 * 0.25, 1.0);
  EXPECT_DOUBLE_EQ(frame_y(replay), r0);
}

TEST_F(WorldTick, EmptyWorldStillTicks) {
  world_tick();
  world_tick();
  EXPECT_EQ(race_tick, 2);
}

}  // namespace
