// Whole races on the starter pack, headless: set up by race_start on a real track
// with its real gates, riders moved by script through the gate list, the results
// file and the pack's points series written in the home folder.
#include <gtest/gtest.h>
#include <math.h>
#include <ode/ode.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/series.h"
#include "race/standings.h"
#include "race_home.h"
#include "race_world.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/track/gates.h"
#include "world/track/track.h"
#include "test_files.h"

namespace {


class RaceRun : public ::testing::Test {
 protected:
  void SetUp() override {
    race_world_open();
    time_trial = 0;
  }
  void TearDown() override {
    race_world_close();
    for (int i = 0; i < series_count; i++) series_free(&series_table[i]);
    free(series_table);
    series_table = nullptr;
    series_count = 0;
    series_running = series_running_event = -1;
  }
  int track_index(const char *folder) {
    for (int i = 0; i < track_list.count; i++)
      if (strcmp(track_list.names[i], folder) == 0) return i;
    return -1;
  }
  // The front wheel 2 ft past the gate of race position p, then one progress step.
  static void through(Bike *b, int p) {
    const TimingGate &g = gate_table[race_gate_of(p)];
    float l = sqrtf(g.dir[0] * g.dir[0] + g.dir[2] * g.dir[2]);
    const dReal *w = dBodyGetPosition(b->body[BIKE_FRONT_WHEEL]);
    bike_translate(b, (float)(g.pos[0] + 2 * g.dir[0] / l - w[0]), 0, (float)(g.pos[2] + 2 * g.dir[2] / l - w[2]));
    race_progress_step(b);
  }
  // Every rider rides `laps` laps of the gate list, rider r taking `every[r]` ticks
  // a gate, starting at the drop; the ticks run as in a race.
  void ride(const std::vector<int> &slots, const std::vector<int> &every, int laps) {
    int gates = first_lap_count + normal_lap_count * (laps - 1);
    std::vector<int> next(slots.size(), 0);
    for (race_tick = gate_drop_tick; race_tick < gate_drop_tick + 128 * 3600 && !results_final; race_tick++)
      for (size_t r = 0; r < slots.size(); r++) {
        Bike *b = rider_bike[slots[r]];
        if (next[r] < gates && race_tick - gate_drop_tick >= (next[r] + 1) * every[r]) through(b, next[r]++);
      }
  }
};

TEST_F(RaceRun, RidersFollowingTheGatesFinishAndTheResultsAreWritten) {
  std::string results = race_test_game_home() + "results.txt";
  remove(results.c_str());
  cfg_track.current = track_index("dunemeadow");
  ASSERT_GE(cfg_track.current, 0);
  int lineup[RIDER_SLOTS] = {0};
  lineup[0] = 1;
  lineup[1] = 1021;
  lineup[2] = 1028;
  race_start(lineup, 0, 0, 0, 2, 0);
  ASSERT_TRUE(race_has_gates());
  ASSERT_EQ(rider_driver[0], DRIVER_LOCAL);
  ASSERT_EQ(standings_count, 3);
  EXPECT_EQ(final_lap, 2);
  ride({0, 1, 2}, {300, 280, 320}, 2);
  ASSERT_EQ(results_final, 1);
  for (int s = 0; s < 3; s++) {
    EXPECT_TRUE(rider_bike[s]->finished) << s;
    EXPECT_EQ(race_laps_done(rider_bike[s]), 2) << s;
  }
  EXPECT_EQ(standings_final[0].slot, 1);
  EXPECT_EQ(standings_final[1].slot, 0);
  EXPECT_EQ(standings_final[2].slot, 2);
  std::string text = test_file_bytes(results);
  EXPECT_EQ(text.compare(0, 33, "Time=0.00|Laps=2|Track=dunemeadow"), 0) << text.substr(0, 60);
  // the rows in finishing order, total times from the drop
  size_t at21 = text.find("  21 |"), at999 = text.find(" 999 |"), at28 = text.find("  28 |");
  EXPECT_TRUE(at21 < at999 && at999 < at28) << text;
  int G = first_lap_count + normal_lap_count;
  char row[64];
  snprintf(row, sizeof row, "|    2 | %3d:%02d.%03d |", G * 280 / 128 / 60, G * 280 / 128 % 60, G * 280 * 1000 / 128 % 1000);
  EXPECT_NE(text.find(row), std::string::npos) << row << "\n" << text;
}

TEST_F(RaceRun, PackSeriesRunsItsFirstEventAndKeepsTheStandings) {
  std::string standings = race_test_game_home() + "series/starter.series_standings";
  remove(standings.c_str());
  series_load_all();
  ASSERT_EQ(series_count, 1);
  Series *s = &series_table[0];
  EXPECT_STREQ(s->name, "Starter Cup");
  ASSERT_EQ(s->robot_count, 7);
  ASSERT_EQ(s->event_count, 3);
  EXPECT_STREQ(track_list.names[s->events[0].track], "rabbithill");
  EXPECT_STREQ(track_list.names[s->events[1].track], "dunemeadow");
  EXPECT_STREQ(track_list.names[s->events[2].track], "bramblecliff");
  EXPECT_EQ(s->events[2].minutes, 4);
  EXPECT_EQ(s->completed, 0);
  // the event's line-up as the menu gives it: the player and the series' first two robots
  cfg_track.current = s->events[0].track;
  int lineup[RIDER_SLOTS] = {0};
  lineup[0] = 1;
  lineup[1] = 1000 + s->robots[0];
  lineup[2] = 1000 + s->robots[1];
  race_start(lineup, 0, 0, s->events[0].minutes * 60 * 128, s->events[0].laps, s->skill);
  series_running = 0;
  series_running_event = 0;
  ride({0, 1, 2}, {300, 320, 250}, s->events[0].laps);
  ASSERT_EQ(results_final, 1);
  EXPECT_EQ(series_running, -1);
  EXPECT_EQ(s->completed, 1);
  // robot 28 first, the player second, robot 21 third, the others without a place
  EXPECT_EQ(test_file_bytes(standings), "3 1 8 8 8 8 8 2 \n");
}

// After the cup's last event the totals (leg points by overall place) must tell the
// riders apart: whoever places better every time ends with more points.
TEST_F(RaceRun, PackSeriesFinalTotalsRankTheRiders) {
  series_load_all();
  ASSERT_EQ(series_count, 1);
  Series *s = &series_table[0];
  int n = s->robot_count + 1;
  ASSERT_EQ(n, 8);
  for (int k = 0; k < s->event_count; k++)
    for (int p = 0; p < n; p++) s->events[k].places[p] = p;
  s->completed = s->event_count;
  series_overall_compute(s);
  std::vector<int> total(n, 0);
  for (int k = 0; k < s->event_count; k++) {
    const SeriesEvent &e = s->events[k];
    if (e.leg_points[0] == 0) continue;
    for (int p = 0; p < n; p++) total[p] += e.leg_points[e.overall[p]];
  }
  for (int p = 1; p < n; p++) EXPECT_GT(total[p - 1], total[p]) << "overall places " << p << " and " << p + 1;
  s->completed = 0;
}

}  // namespace
