#include <gtest/gtest.h>

#include <ode/ode.h>

#include <math.h>

#include <vector>

#include "core/util/digest.h"
#include "race/race.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_fixture.h"
#include "world/track/objects.h"

namespace {

class WorldTick : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    world = dWorldCreate();
    dWorldSetGravity(world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
    field = field_make(6, 2.0f, [](int, int) { return 0.0f; });
    game_terrain = terrain;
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
    terrain = game_terrain;  // later tests load their tracks into the game's own terrain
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
  Terrain *game_terrain = nullptr;  // the one track loads fill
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

// Three riders in scattered slots spin their rear wheels on dirt. The clods a tick
// throws take the pool's free slots in order, so the pool shows whose roost was
// thrown first: the rider at (tick mod 3) of the occupied slots, then the others
// in slot order, wrapping round (a tick from a server may be negative).
TEST_F(WorldTick, RoostOrderRotatesFromTickToTick) {
  RoostType dirt;
  memset(&dirt, 0, sizeof dirt);
  dirt.kind = 1;
  dirt.count = 10;
  dirt.dig = 1;
  dirt.slip_threshold = 4;
  dirt.slow_angle = (float)M_PI / 2;
  dirt.fast_angle = (float)M_PI / 16;
  dirt.fast_speed = 64;
  dirt.vscale = 1;
  dirt.randomize = 15;
  field->roost_types[0][0] = dirt;

  std::vector<ParticleSlot> saved(particle_slots, particle_slots + PARTICLE_COUNT);
  ParticleSlot *saved_free = particle_free_list, *saved_active = particle_active_list;
  const int saved_frequency = roost_frequency;
  const float saved_erode = roost_erode;
  roost_frequency = 1000;
  roost_erode = 0;
  rng_seed(5489);

  const int slots[3] = {2, 5, 9};
  const float xs[3] = {60.0f, 120.0f, 180.0f};
  Bike *b[3];
  for (int k = 0; k < 3; k++) {
    b[k] = add(slots[k], DRIVER_LOCAL, xs[k]);
    bike_translate(b[k], 0, -20.0f + 0.25f, 128.0f);  // on the ground
    b[k]->flags |= BIKE_FLAG_AUTO_DAB;
  }
  race_tick = -3;
  for (int t = 0; t < 16; t++) world_tick();  // settle onto the suspension

  for (race_tick = -3; race_tick < 4;) {
    const int tick = race_tick;
    // every slot free, in index order; an untouched slot keeps its marker
    for (int i = 0; i < PARTICLE_COUNT; i++) {
      particle_slots[i].billboard = -1;
      particle_slots[i].pos[1] = 1e6f;
      particle_slots[i].next = i + 1 < PARTICLE_COUNT ? &particle_slots[i + 1] : nullptr;
    }
    particle_free_list = &particle_slots[0];
    particle_active_list = nullptr;
    for (Bike *k : b) {
      for (int j = 0; j < BIKE_BODY_COUNT; j++) dBodySetLinearVel(k->body[j], 0, -1, -2);  // pressed onto the ground
      dBodySetAngularVel(k->body[BIKE_REAR_WHEEL], -60, 0, 0);
    }
    world_tick();

    std::vector<int> order;  // riders in the order their clods were thrown
    int clods = 0;
    for (int i = 0; i < PARTICLE_COUNT && particle_slots[i].pos[1] != 1e6f; i++, clods++) {
      int r = (int)lroundf((particle_slots[i].pos[0] - xs[0]) / (xs[1] - xs[0]));
      ASSERT_TRUE(r >= 0 && r < 3) << "a clod at x " << particle_slots[i].pos[0];
      if (order.empty() || order.back() != r) order.push_back(r);
    }
    EXPECT_GE(clods, 3 * 5) << "tick " << tick;
    const int first = ((tick % 3) + 3) % 3;
    std::vector<int> want = {first, (first + 1) % 3, (first + 2) % 3};
    EXPECT_EQ(order, want) << "tick " << tick;
  }

  std::copy(saved.begin(), saved.end(), particle_slots);
  particle_free_list = saved_free;
  particle_active_list = saved_active;
  roost_frequency = saved_frequency;
  roost_erode = saved_erode;
}

// Offline, a rider driven by recorded states (a demo rider or the ghost) takes
// part in no collision: no bike pair, no ground contact.
TEST_F(WorldTick, RecordedRiderGetsNoGroundContactOffline) {
  Bike *me = add(0, DRIVER_LOCAL, 100.0f);
  Bike *replay = add(5, DRIVER_STATES, 140.0f);
  for (Bike *b : {me, replay}) bike_translate(b, 0, -20.0f + 0.25f, 0);  // on the ground
  for (int i = 0; i < 256; i++) world_tick();
  EXPECT_GT(frame_y(me), 0.0);        // held up by the ground
  EXPECT_LT(frame_y(replay), -20.0);  // two seconds of free fall through it
}

TEST_F(WorldTick, EmptyWorldStillTicks) {
  world_tick();
  world_tick();
  EXPECT_EQ(race_tick, 2);
}

}  // namespace

// Bike pairs in the world tick: every pair of bikes collides, two robots as
// well as a rider of one's own and a robot; two bikes standing with their
// handlebars overlapping push apart. A recorded rider offline takes no part in
// any collision.
TEST(WorldTickPairs, EveryPairCollidesAndPushesApart) {
  setenv("VL_HOME", VL_GAME_DIR, 1);  // the bikes' collision shapes
  setenv("VL_NO_DIALOGS", "1", 1);
  struct Case {
    int driver_a, driver_b, collides;
  } cases[] = {{DRIVER_LOCAL, DRIVER_ROBOT, 1}, {DRIVER_ROBOT, DRIVER_LOCAL, 1}, {DRIVER_ROBOT, DRIVER_ROBOT, 1},
               {DRIVER_LOCAL, DRIVER_STATES, 0}, {DRIVER_STATES, DRIVER_ROBOT, 0}};
  for (const Case &c : cases) {
    dInitODE2(0);
    world = dWorldCreate();
    dWorldSetGravity(world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
    Terrain *field = field_make(6, 2.0f, [](int, int) { return 0.0f; });
    Terrain *saved = terrain;
    terrain = field;
    race_slots_reset();
    race_tick = 0;
    Bike *a = bike_create(world, "crf250(2009)", 3, "1", nullptr, nullptr, nullptr, nullptr);
    Bike *b = bike_create(world, "crf250(2009)", 4, "2", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(a->fork_upper_shape, nullptr) << "the shapes are in the data pack";
    bike_translate(a, 100.0f, 20.0f, 100.0f);
    bike_translate(b, 102.2f, 20.0f, 100.0f);  // the handlebars overlap
    for (Bike *k : {a, b}) k->flags |= BIKE_FLAG_AUTO_DAB;
    rider_bike[3] = a;
    rider_driver[3] = c.driver_a;
    rider_bike[4] = b;
    rider_driver[4] = c.driver_b;
    double gap0 = dBodyGetPosition(b->body[BIKE_FORK_UPPER])[0] - dBodyGetPosition(a->body[BIKE_FORK_UPPER])[0];
    // a recorded rider moves only by its frames
    for (Bike *k : {a, b})
      if (rider_driver[k->slot] == DRIVER_STATES) bike_disable(k);
    world_tick();
    if (c.collides) {
      EXPECT_EQ(a->last_bike_contact_tick, 0) << c.driver_a << " " << c.driver_b;
      EXPECT_EQ(b->last_bike_contact_tick, 0) << c.driver_a << " " << c.driver_b;
    }
    for (int t = 1; t < 128; t++) world_tick();
    double gap = dBodyGetPosition(b->body[BIKE_FORK_UPPER])[0] - dBodyGetPosition(a->body[BIKE_FORK_UPPER])[0];
    if (c.collides) {
      EXPECT_GT(gap, gap0 + 0.2) << "pushed apart: " << c.driver_a << " " << c.driver_b;
    } else {
      EXPECT_EQ(a->last_bike_contact_tick, -1) << "never touched: " << c.driver_a << " " << c.driver_b;
      EXPECT_EQ(b->last_bike_contact_tick, -1) << "never touched: " << c.driver_a << " " << c.driver_b;
    }
    bike_free(a);
    bike_free(b);
    rider_bike[3] = rider_bike[4] = nullptr;
    race_slots_reset();
    dJointGroupDestroy(contact_group);
    dWorldDestroy(world);
    dCloseODE();
    contact_group = nullptr;
    world = nullptr;
    terrain = saved;
    FieldDeleter()(field);
  }
}
