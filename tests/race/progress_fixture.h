// Hand-built timing gates and riders moved by script: a rider "passes" a race
// position by putting its front wheel just past that position's gate.
#ifndef TESTS_RACE_PROGRESS_FIXTURE_H
#define TESTS_RACE_PROGRESS_FIXTURE_H

#include <gtest/gtest.h>
#include <math.h>
#include <ode/ode.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "race/progress.h"
#include "race/race.h"
#include "race/series.h"
#include "race/standings.h"
#include "race_home.h"
#include "sim/bike/bike.h"
#include "world/track/gates.h"

class GateCourse : public ::testing::Test {
 public:
  std::vector<TimingGate> gates;
  std::vector<int> entries;

  // count checkpoints round a circle of radius 400 ft about (500, 500), travel
  // anticlockwise seen from above; laps of the given entry lists.
  void course(int count, const std::vector<int> &first, const std::vector<int> &normal) {
    gates.clear();
    for (int g = 0; g < count; g++) {
      double a = 2 * M_PI * g / count;
      TimingGate t;
      memset(&t, 0, sizeof t);
      t.pos[0] = (float)(500 + 400 * cos(a));
      t.pos[2] = (float)(500 + 400 * sin(a));
      t.dir[0] = (float)-sin(a);
      t.dir[2] = (float)cos(a);
      t.radius = 30;
      gates.push_back(t);
    }
    entries = first;
    entries.insert(entries.end(), normal.begin(), normal.end());
    gate_table = gates.data();
    timing_gate_count = count;
    lap_gates = entries.data();
    first_lap_count = (int)first.size();
    normal_lap_count = (int)normal.size();
    first_lap_sections = normal_lap_sections = 0;
    for (int e : first) first_lap_sections += e < GATE_NO_SECTION;
    for (int e : normal) normal_lap_sections += e < GATE_NO_SECTION;
  }

  void SetUp() override {
    race_test_home();
    dInitODE2(0);
    world = dWorldCreate();
    race_slots_reset();
    standings_reset();
    race_tick = 0;
    gate_drop_tick = 0;
    race_length_ticks = 0;
    race_laps = 2;
    half_way_lap = 1;
    final_lap = 2;
    time_trial = 0;
    series_running = series_running_event = -1;
    course(4, {1, 2, 3, 0}, {1, 2, 3, 0});
  }
  void TearDown() override {
    for (int i = 0; i < RIDER_SLOTS; i++) {
      bike_free(rider_bike[i]);
      rider_bike[i] = nullptr;
    }
    race_slots_reset();
    standings_reset();
    gate_table = nullptr;
    lap_gates = nullptr;
    timing_gate_count = first_lap_count = normal_lap_count = 0;
    dWorldDestroy(world);
    world = nullptr;
    dCloseODE();
  }

  Bike *rider(int slot, int driver, const char *number, const char *personality = nullptr) {
    Bike *b = bike_create(world, "crf250(2009)", slot, number, nullptr, nullptr, nullptr, nullptr);
    if (personality) bike_set_personality(b, personality);
    rider_bike[slot] = b;
    rider_driver[slot] = driver;
    park(b);
    return b;
  }

  // Puts the front wheel at a world point (x, z).
  static void wheel_to(Bike *b, double x, double z) {
    const dReal *w = dBodyGetPosition(b->body[BIKE_FRONT_WHEEL]);
    bike_translate(b, (float)(x - w[0]), 0, (float)(z - w[2]));
  }
  // Far from every gate.
  static void park(Bike *b) { wheel_to(b, 500, 500); }

  // The wheel 2 ft past the gate of position p; one progress step at tick.
  void through(Bike *b, int p, int tick) {
    const TimingGate &g = gates[race_gate_of(p)];
    wheel_to(b, g.pos[0] + 2 * g.dir[0], g.pos[2] + 2 * g.dir[2]);
    race_tick = tick;
    race_progress_step(b);
    park(b);
    race_progress_step(b);
  }
  // Rides positions from .. to-1, one every `every` ticks from tick `start`.
  int ride(Bike *b, int from, int to, int start, int every) {
    int t = start;
    for (int p = from; p < to; p++, t += every) through(b, p, t);
    return t;
  }
  // Several riders' passes in the order of their ticks, as a race would have them.
  struct Pass {
    Bike *b;
    int p, tick;
  };
  void race_passes(std::vector<Pass> passes) {
    std::stable_sort(passes.begin(), passes.end(), [](const Pass &x, const Pass &y) { return x.tick < y.tick; });
    for (const Pass &q : passes) through(q.b, q.p, q.tick);
  }
  static void plan(std::vector<Pass> *out, Bike *b, int from, int to, int start, int every) {
    for (int p = from; p < to; p++) out->push_back(Pass{b, p, start + (p - from) * every});
  }
  std::vector<int> stamps(Bike *b) {
    std::vector<int> out;
    for (int q = 0; q < bike_gates_passed(b); q++) out.push_back(bike_gate_tick(b, q));
    return out;
  }
};

#endif
