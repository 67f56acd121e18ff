// Standings: the live order, cut-track penalties, lap removal and the results file,
// read back by an independent reader.
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/files/files.h"
#include "progress_fixture.h"
#include "core/util/util.h"
#include "race/results.h"
#include "world/track/track.h"

namespace {

using Standings = GateCourse;

// Gives a rider exactly these stamps (-1 missed) as if it had ridden them.
void set_stamps(Bike *b, const std::vector<int> &t) {
  bike_progress_truncate(b, 0);
  for (size_t q = 0; q < t.size(); q++) bike_gate_tick_set(b, (int)q, t[q]);
  bike_progress_truncate(b, (int)t.size());
}

TEST_F(Standings, OrderIsGatesThenTickThenSlot) {
  StandingEntry rows[] = {{5, 4, 900}, {2, 4, 900}, {7, 6, 1200}, {1, 4, 800}, {3, 0, 0}};
  heap_sort(rows, 5, (int)sizeof(StandingEntry), standings_cmp);
  const int slots[] = {7, 1, 2, 5, 3};
  for (int k = 0; k < 5; k++) EXPECT_EQ(rows[k].slot, slots[k]) << k;
}

// The field rode positions 0 .. 2 in 20 s; the cutter missed position 1 and took 12 s:
// 20 s + 1 s - 12 s = 9 s.
TEST_F(Standings, CutTrackPenaltyIsTheFieldsTimePlusOneSecondLessTheCuttersOwn) {
  Bike *a = rider(0, DRIVER_LOCAL, "1"), *b = rider(1, DRIVER_ROBOT, "22"), *c = rider(2, DRIVER_ROBOT, "23");
  set_stamps(a, {1000, 1900, 1000 + 2560});
  set_stamps(b, {1100, 2500, 1100 + 2560});
  set_stamps(c, {1200, -1, 1200 + 1536});
  race_results_update();
  EXPECT_EQ(race_section_avg_time(0, 2), 2560);
  EXPECT_EQ(race_cut_penalty(c), 9 * 128);
  EXPECT_EQ(race_cut_penalty(a), 0);
  // a stretch nobody rode whole: one minute
  EXPECT_EQ(race_section_avg_time(1, 5), 7680);
  // the first gate missed: the stretch runs from the start (stamp 0)
  set_stamps(c, {-1, 1200, 1300});
  race_results_update();
  EXPECT_EQ(race_section_avg_time(-1, 1), (1900 + 2500) / 2);
  EXPECT_EQ(race_cut_penalty(c), (1900 + 2500) / 2 + 128 - 1200);
}

TEST_F(Standings, PenaltyLargerThanTheBestLapTakesWholeLapsAway) {
  race_laps = final_lap = 3;
  Bike *a = rider(0, DRIVER_LOCAL, "1"), *c = rider(1, DRIVER_ROBOT, "23");
  std::vector<int> field;
  for (int q = 0; q < 12; q++) field.push_back(986 * (q + 1));
  set_stamps(a, field);
  // laps 2 and 3 take 1000 and 900 ticks; position 5 is cut
  set_stamps(c, {100, 200, 300, 400, 500, -1, 600, 1400, 1600, 1800, 2000, 2300});
  a->finished = c->finished = 1;
  race_results_update();
  ASSERT_EQ(results_final, 1);
  // stretch 4 -> 6 over the field: the leader 1972 a lap, the cutter 400 (lap 3)
  int P = (1972 + 400) / 2 + 128 - 100;
  EXPECT_EQ(race_cut_penalty(c), P);
  EXPECT_EQ(race_best_lap(c), 3);
  EXPECT_EQ(standings_final[0].slot, 0);
  EXPECT_EQ(standings_final[1].slot, 1);
  EXPECT_EQ(standings_final[1].gates, 8);  // one lap of 4 gates taken away
  EXPECT_EQ(standings_final[1].tick, 2300 + P - 900);
}

TEST_F(Standings, NoResultsFileWhenNobodyFinished) {
  std::string path = race_test_game_home() + "results.txt";
  remove(path.c_str());
  Bike *a = rider(0, DRIVER_LOCAL, "1");
  ride(a, 0, 3, 300, 100);
  EXPECT_EQ(results_final, 0);
  // the race is over without a finisher (online a silent rider no longer counts);
  // offline this only happens with nobody on the track
  rider_bike[0] = nullptr;
  race_results_update();
  EXPECT_EQ(results_final, 1);
  rider_bike[0] = a;
  FILE *f = fopen(path.c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f) fclose(f);
}

std::string run(const std::string &cmd) {
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return std::string();
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) out = "FAILED\n" + out;
  return out;
}

TEST_F(Standings, ResultsFileHoldsPlacesTimesAndPenalties) {
  if (system("python3 -c 1 2>/dev/null") != 0) GTEST_SKIP() << "python3 is not installed";
  snprintf(track_folder, sizeof track_folder, "%s", "rabbithill");
  gate_drop_tick = 128;
  std::string path = race_test_game_home() + "results.txt";
  remove(path.c_str());
  Bike *a = rider(0, DRIVER_LOCAL, "7"), *b = rider(3, DRIVER_ROBOT, "31"), *c = rider(5, DRIVER_ROBOT, "44");
  // c is first over the line but cut position 5; b wins, a is second
  std::vector<Pass> passes;
  plan(&passes, c, 0, 5, 1100, 300);
  plan(&passes, c, 6, 8, 2400, 300);  // 2400, 2700
  plan(&passes, b, 0, 8, 1000, 300);  // last stamp 3100
  plan(&passes, a, 0, 8, 1050, 310);  // 3220
  race_passes(passes);
  ASSERT_EQ(results_final, 1);
  int P = race_cut_penalty(c);
  EXPECT_EQ(P, (600 + 620) / 2 + 128 - 100);
  ASSERT_EQ(standings_final[0].slot, 3);
  ASSERT_EQ(standings_final[1].slot, 0);
  ASSERT_EQ(standings_final[2].slot, 5);
  EXPECT_EQ(standings_final[2].tick, 2700 + P);

  std::string got = run("python3 '" VL_SOURCE_DIR "/tests/race/scripts/read_results.py' '" + path + "'");
  std::ostringstream want;
  want << "race 0.00 2 rabbithill\n";
  char line[256];
  struct Row { const char *n; Bike *b; int slot; };
  const Row rows[] = {{"31", b, 3}, {"7", a, 0}, {"44", c, 5}};
  for (int r = 0; r < 3; r++) {
    int total = (int)((float)((standings_final[r].tick - 128) * (1.0 / 128.0)) * 1000.0f);
    int best_ms = (int)(race_lap_time(rows[r].b, 2) * 1000.0f);
    snprintf(line, sizeof line, "row %s %s 2 %d 2 %d\n", rows[r].n, bike_model_name(rows[r].b), total, best_ms);
    want << line;
  }
  for (const Row &r : rows) {
    want << "gates 8";
    for (int q = 0; q < 8; q++) {
      int t = bike_gate_tick(r.b, q);
      if (t < 0) want << " -1";
      else {
        snprintf(line, sizeof line, " %.3f", (t - 128) / 128.0);
        want << line;
      }
    }
    want << "\n";
  }
  EXPECT_EQ(got, want.str());
}

TEST_F(Standings, HomeFileIsReplacedOnlyByAWholeNewCopy) {
  std::string home = race_test_game_home();
  ASSERT_EQ(race_home_file_write("sub/keep.txt", "old\n", 4), 1);
  ASSERT_EQ(race_home_file_write("sub/keep.txt", "new text\n", 9), 1);
  std::ifstream in(home + "sub/keep.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "new text\n");
  FILE *tmp = fopen((home + "sub/keep.txt.tmp").c_str(), "rb");
  EXPECT_EQ(tmp, nullptr);
  if (tmp) fclose(tmp);
  for (const char *bad : {"", "/etc/x", "../x", "a/../../x"}) EXPECT_EQ(race_home_file_write(bad, "x", 1), 0) << bad;
}

}  // namespace
