// Race set-up on the starter track: the grid, the shuffled robots, the gate
// drop drawn from the generator, the line-up rules, restarts that leave ODE as
// they found it, and the time trial's start.
#include <gtest/gtest.h>
#include <math.h>
#include <ode/ode.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "race/race.h"
#include "race/robot/autopilot.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/physics/crash.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/track.h"

namespace {

// Live ODE allocations: bodies and joints are allocated through ODE's handlers.
long ode_live_blocks;
void *count_alloc(dsizeint n) {
  ode_live_blocks++;
  return malloc(n);
}
void *count_realloc(void *p, dsizeint, dsizeint n) { return realloc(p, n); }
void count_free(void *p, dsizeint) {
  if (p) ode_live_blocks--;
  free(p);
}

class RaceSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string home = std::string(VL_BINARY_DIR) + "/test_tmp/race/home";
    ASSERT_EQ(system(("mkdir -p '" + home + "'").c_str()), 0);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("VL_HOME", VL_GAME_DIR, 1);
    setenv("VL_NO_DIALOGS", "1", 1);
    dSetAllocHandler(count_alloc);
    dSetReallocHandler(count_realloc);
    dSetFreeHandler(count_free);
    dInitODE2(0);
    world = dWorldCreate();
    dWorldSetGravity(world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
    static char *names[2] = {(char *)"rabbithill", (char *)"nogates"};
    static char *display[2] = {(char *)"Rabbit Hill", (char *)"No Gates"};
    track_list.names = names;
    track_list.display = display;
    track_list.count = 2;
    cfg_track.current = 0;
    race_slots_reset();
    race_tick = 0;
  }
  void TearDown() override {
    for (int i = 0; i < RIDER_SLOTS; i++) {
      bike_free(rider_bike[i]);
      rider_bike[i] = nullptr;
    }
    track_free();
    track_folder[0] = 0;
    dJointGroupDestroy(contact_group);
    dWorldDestroy(world);
    dCloseODE();
    contact_group = nullptr;
    world = nullptr;
    track_list.names = track_list.display = nullptr;
    track_list.count = 0;
  }
  void start(const int *lineup) { race_start(lineup, 0, 0, 0, 1000, 0); }
  static void all(int *lineup, int kind) {
    for (int i = 0; i < RIDER_SLOTS; i++) lineup[i] = kind;
  }
};

struct Pose {
  double front[3], rear[3], frame[3];
};
Pose pose_of(const Bike *b) {
  Pose p;
  for (int k = 0; k < 3; k++) {
    p.front[k] = dBodyGetPosition(b->body[BIKE_FRONT_WHEEL])[k];
    p.rear[k] = dBodyGetPosition(b->body[BIKE_REAR_WHEEL])[k];
    p.frame[k] = dBodyGetPosition(b->body[BIKE_FRAME])[k];
  }
  return p;
}

// Horizontal distance between the axle-to-axle segments of two bikes.
double seg_point(const double *a, const double *b, const double *p) {
  double dx = b[0] - a[0], dz = b[2] - a[2];
  double t = ((p[0] - a[0]) * dx + (p[2] - a[2]) * dz) / (dx * dx + dz * dz);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return hypot(a[0] + t * dx - p[0], a[2] + t * dz - p[2]);
}
double bike_gap(const Pose &p, const Pose &q) {
  return fmin(fmin(seg_point(p.front, p.rear, q.front), seg_point(p.front, p.rear, q.rear)),
              fmin(seg_point(q.front, q.rear, p.front), seg_point(q.front, q.rear, p.rear)));
}

// The generator's draws for a set-up at tick t: 79 for the shuffle, then the drop.
void expected_setup(uint32_t t, int order[80], int *drop) {
  std::mt19937 gen(t);
  for (int i = 0; i < 80; i++) order[i] = i;
  for (int i = 79; i >= 1; i--) {
    int j = (int)(((uint32_t)gen() >> 16) % (uint32_t)i);
    std::swap(order[i], order[j]);
  }
  double u = (double)((uint32_t)gen() & 0x7FFFFFFFu) / 2147483648.0;
  *drop = (int)((2.0 * u + 13.0) * 128.0);
}

TEST_F(RaceSetup, FullLineUpStandsOnTheGridWithoutOverlaps) {
  int lineup[RIDER_SLOTS];
  all(lineup, 2);
  start(lineup);
  ASSERT_TRUE(track_loaded());
  ASSERT_EQ(starting_gate_count, 16);
  std::vector<Pose> poses;
  for (int slot = 0; slot < RIDER_SLOTS; slot++) {
    Bike *b = rider_bike[slot];
    ASSERT_NE(b, nullptr) << slot;
    EXPECT_EQ(rider_driver[slot], DRIVER_ROBOT);
    Pose p = pose_of(b);
    poses.push_back(p);
    // the grid place: rows of 10 ft behind the slot's gate, facing along the gate
    int g = slot % 16, row = slot / 16;
    float a = starting_gate_angle[g], d = (row + 1.0f / 16.0f) * 10.0f;
    double gx = starting_gate_pos[g][0] + d * sin(a), gz = starting_gate_pos[g][2] + d * cos(a);
    // the build frame's origin is at the front tyre; the front axle is 1.11 ft behind it
    double fx = gx + 1.11 * sin(a), fz = gz + 1.11 * cos(a);
    EXPECT_NEAR(p.front[0], fx, 0.05) << slot;
    EXPECT_NEAR(p.front[2], fz, 0.05) << slot;
    // raised in quarter feet until clear: the tyres float less than a quarter foot up
    const double radius[2] = {b->model.front_rim_radius + b->model.front_tube_radius,
                              b->model.rear_rim_radius + b->model.rear_tube_radius};
    const double *wheel[2] = {p.front, p.rear};
    for (int w = 0; w < 2; w++) {
      double clear = wheel[w][1] - radius[w] - terrain_height(terrain, (float)wheel[w][0], (float)wheel[w][2]);
      EXPECT_GT(clear, -0.02) << slot << " wheel " << w;
      EXPECT_LT(clear, 0.3) << slot << " wheel " << w;
    }
  }
  for (int a = 0; a < RIDER_SLOTS; a++)
    for (int b = a + 1; b < RIDER_SLOTS; b++)
      EXPECT_GT(bike_gap(poses[a], poses[b]), 2.0 * 1.17 + 0.2) << a << " and " << b;
  // Settled: every bike has both wheels on the ground.
  for (int t = 0; t < 64; t++) world_tick();
  for (int slot = 0; slot < RIDER_SLOTS; slot++) {
    EXPECT_GT(rider_bike[slot]->front_contact.depth, 0.0f) << slot;
    EXPECT_GT(rider_bike[slot]->rear_contact.depth, 0.0f) << slot;
  }
}

TEST_F(RaceSetup, ShuffleAndDropFollowTheTickOfTheLastRace) {
  int lineup[RIDER_SLOTS];
  all(lineup, 2);
  for (uint32_t t : {0u, 777u, 123456u}) {
    race_tick = (int)t;
    start(lineup);
    int order[80], drop;
    expected_setup(t, order, &drop);
    EXPECT_EQ(gate_drop_tick, drop) << t;
    EXPECT_GE(gate_drop_tick, 1664);
    EXPECT_LE(gate_drop_tick, 1919);
    for (int i = 0; i < 80; i++) ASSERT_EQ(robot_order[i], order[i]) << t << " position " << i;
    // the slots take the robots in shuffled order
    for (int slot = 0; slot < RIDER_SLOTS; slot++)
      EXPECT_STREQ(bike_plate_text(rider_bike[slot]), robot_rider(order[slot])->number) << slot;
    EXPECT_EQ(race_tick, 0);
  }
  // j is drawn mod i: no robot keeps its place
  for (int i = 0; i < 80; i++) EXPECT_NE(robot_order[i], i);

  // The same tick twice: the same grid and drop.
  race_tick = 4242;
  start(lineup);
  int drop1 = gate_drop_tick;
  std::vector<Pose> first;
  for (int s = 0; s < RIDER_SLOTS; s++) first.push_back(pose_of(rider_bike[s]));
  race_tick = 4242;
  start(lineup);
  EXPECT_EQ(gate_drop_tick, drop1);
  for (int s = 0; s < RIDER_SLOTS; s++) {
    Pose p = pose_of(rider_bike[s]);
    EXPECT_EQ(memcmp(&p, &first[s], sizeof p), 0) << s;
  }
}

TEST_F(RaceSetup, LineUpEntries) {
  int lineup[RIDER_SLOTS];
  // two humans: the first counts, the second slot stays empty
  all(lineup, 0);
  lineup[3] = 1;
  lineup[5] = 1;
  start(lineup);
  EXPECT_NE(rider_bike[3], nullptr);
  EXPECT_EQ(rider_driver[3], DRIVER_LOCAL);
  EXPECT_EQ(rider_bike[5], nullptr);
  EXPECT_EQ(watched_slot, 3);
  EXPECT_EQ(false_start_hold, 0);
  const dReal *p = dBodyGetPosition(bike_frame_body(rider_bike[3]));
  EXPECT_FLOAT_EQ(start_position[0], (float)p[0]);

  // zeros without a demo: one robot in slot 0
  all(lineup, 0);
  start(lineup);
  EXPECT_NE(rider_bike[0], nullptr);
  EXPECT_EQ(rider_driver[0], DRIVER_ROBOT);
  for (int s = 1; s < RIDER_SLOTS; s++) EXPECT_EQ(rider_bike[s], nullptr) << s;
  // the human's slot of the race before is empty now, and an empty slot has driver 1
  EXPECT_EQ(rider_driver[3], DRIVER_STATES);

  // a robot by number, by class, and unused kinds
  all(lineup, 0);
  lineup[0] = 1042;
  lineup[1] = 3;
  lineup[2] = 4;
  lineup[3] = 7;
  start(lineup);
  ASSERT_NE(rider_bike[0], nullptr);
  EXPECT_STREQ(bike_plate_text(rider_bike[0]), "42");
  ASSERT_NE(rider_bike[1], nullptr);
  EXPECT_NE(strstr(bike_model_name(rider_bike[1]), "125"), nullptr) << bike_model_name(rider_bike[1]);
  ASSERT_NE(rider_bike[2], nullptr);
  EXPECT_NE(strstr(bike_model_name(rider_bike[2]), "250"), nullptr) << bike_model_name(rider_bike[2]);
  EXPECT_EQ(rider_bike[3], nullptr);
}

TEST_F(RaceSetup, TrackWithoutStartingGatesLinesRidersUpFromTheCentre) {
  std::string copy = std::string(fs_data_dir(0)) + "nogates";
  std::string d = std::string(VL_GAME_DIR) + "/rabbithill";
  ASSERT_EQ(system(("mkdir -p '" + std::string(fs_data_dir(0)) + "' && rm -rf '" + copy + "' && cp -r '" + d + "' '" + copy + "' && rm '" + copy + "/timing_gates'").c_str()),
            0);
  cfg_track.current = 1;
  int lineup[RIDER_SLOTS];
  all(lineup, 0);
  for (int s = 0; s < 3; s++) lineup[s] = 2;
  start(lineup);
  ASSERT_STREQ(track_folder, "nogates");
  EXPECT_EQ(starting_gate_count, 0);
  EXPECT_EQ(timing_gate_count, 0);
  float w = terrain->world_size;
  for (int s = 0; s < 3; s++) {
    Pose p = pose_of(rider_bike[s]);
    EXPECT_NEAR(p.front[0], 5.0 * s + w / 2, 0.05) << s;
    EXPECT_NEAR(p.front[2], w / 2 + 1.11, 0.05) << s;
  }
}

TEST_F(RaceSetup, TrackThatFailsToLoadEndsTheSetUpWithTheRidersFreed) {
  int lineup[RIDER_SLOTS];
  all(lineup, 2);
  start(lineup);
  ASSERT_NE(rider_bike[0], nullptr);
  static char *names[1] = {(char *)"notatrack"};
  track_list.names = track_list.display = names;
  track_list.count = 1;
  cfg_track.current = 0;
  start(lineup);
  EXPECT_FALSE(track_loaded());
  EXPECT_STREQ(track_folder, "");
  for (int s = 0; s < RIDER_SLOTS; s++) {
    EXPECT_EQ(rider_bike[s], nullptr) << s;
    EXPECT_EQ(rider_driver[s], DRIVER_STATES) << s;
  }
}

TEST_F(RaceSetup, TimeTrialStartsBeforeTheLapLineFacingAlongTheGate) {
  start(nullptr);
  EXPECT_TRUE(time_trial);
  EXPECT_EQ(race_tick, 38400);
  ASSERT_NE(rider_bike[0], nullptr);
  EXPECT_EQ(rider_driver[0], DRIVER_LOCAL);
  for (int s = 1; s < RIDER_SLOTS; s++) EXPECT_EQ(rider_bike[s], nullptr);
  int p = first_lap_count - 2;
  const TimingGate &g = gate_table[gates_sequence_gate(p)];
  Pose pose = pose_of(rider_bike[0]);
  EXPECT_NEAR(pose.front[0] - 1.11 * (-g.dir[0]) / hypot(g.dir[0], g.dir[2]), g.pos[0], 0.1);
  // forward (front minus rear) points along the gate's direction
  double fx = pose.front[0] - pose.rear[0], fz = pose.front[2] - pose.rear[2];
  EXPECT_GT((fx * g.dir[0] + fz * g.dir[2]) / hypot(fx, fz) / hypot(g.dir[0], g.dir[2]), 0.999);
  EXPECT_EQ(last_lap_ticks, 0);
  EXPECT_EQ(bike_gates_passed(rider_bike[0]), p) << "the gates before the start count as passed";
}

TEST_F(RaceSetup, HundredRestartsLeaveNoStrayBodiesOrJoints) {
  int lineup[RIDER_SLOTS];
  all(lineup, 2);
  start(lineup);
  for (int t = 0; t < 16; t++) world_tick();
  long after_first = ode_live_blocks;
  for (int r = 0; r < 100; r++) {
    start(lineup);
    // some riders are down when the next race starts: detached joints and tethers too
    for (int s = r % 4; s < RIDER_SLOTS; s += 4) bike_crash_action(rider_bike[s]);
    for (int t = 0; t < 16; t++) world_tick();
  }
  EXPECT_EQ(ode_live_blocks, after_first);
}

}  // namespace
