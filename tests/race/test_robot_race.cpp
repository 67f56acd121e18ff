// Whole races of robots on the starter track through race set-up and the world
// tick: they finish, stay finite and never stand for long; the skills' lines
// come in order; the same seed gives the same race in two runs and two
// processes; learning does not slow the expert lines down.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "race/progress.h"
#include "race/race.h"
#include "race/race_harness.h"
#include "race/robot/autopilot.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"

namespace {

struct RaceResult {
  int riders = 0, finished = 0, finite = 1;
  int longest_wait = 0;      // ticks without a gate
  int longest_stay = 0;      // ticks an unfinished rider stayed within 30 ft of one spot
  int crashes = 0, overtakes = 0;
  double mean_lap1 = 0.0;    // seconds, over the finishers
  double best_lap1 = 0.0;    // the fastest finisher's first lap
  uint64_t hash = 1469598103934665603ull;
};

// Runs a race until everyone finished or `seconds` of race clock, hashing
// every body at every tick when asked.
RaceResult run_race(int robots, int laps, int skill, int seed, double seconds, int hash = 0,
                    const char *track = "rabbithill") {
  RaceResult r;
  race_harness_begin(VL_GAME_DIR);
  EXPECT_GE(race_harness_start(track, robots, laps, skill, seed), 0.0) << track;
  r.riders = race_harness_riders();
  int last_gates[RIDER_SLOTS] = {0}, since[RIDER_SLOTS] = {0}, crashed[RIDER_SLOTS] = {0}, rank[RIDER_SLOTS];
  int stay_since[RIDER_SLOTS] = {0};
  double stay_at[RIDER_SLOTS][2] = {{0.0}};
  for (int &k : rank) k = -1;
  for (int t = 0; t < (int)(seconds * 128.0); t++) {
    race_harness_tick();
    if (hash) r.hash = race_harness_hash(r.hash);
    if (!race_harness_finite()) {
      r.finite = 0;
      break;
    }
    for (int s = 0; s < RIDER_SLOTS; s++) {
      Bike *b = rider_bike[s];
      if (!b) continue;
      if (b->gates_passed != last_gates[s] || b->finished || race_tick < gate_drop_tick) {
        last_gates[s] = b->gates_passed;
        since[s] = race_tick;
      }
      if (race_tick - since[s] > r.longest_wait) r.longest_wait = race_tick - since[s];
      const dReal *p = dBodyGetPosition(b->body[BIKE_FRAME]);
      double dx = p[0] - stay_at[s][0], dz = p[2] - stay_at[s][1];
      if (b->finished || race_tick <= gate_drop_tick || dx * dx + dz * dz > 900.0) {
        stay_at[s][0] = p[0], stay_at[s][1] = p[2];
        stay_since[s] = race_tick;
      }
      if (race_tick - stay_since[s] > r.longest_stay) r.longest_stay = race_tick - stay_since[s];
      if (b->crash_timer > 0 && !crashed[s]) r.crashes++;
      crashed[s] = b->crash_timer > 0;
    }
    if (race_tick % 128 == 0 && race_tick > gate_drop_tick + 10 * 128)
      for (int k = 0; k < standings_count; k++) {
        int s = standings_live[k].slot;
        if (s < 0 || s >= RIDER_SLOTS) continue;
        if (rank[s] >= 0 && k < rank[s]) r.overtakes += rank[s] - k;
        rank[s] = k;
      }
    if (race_harness_finished() == r.riders) break;
  }
  r.finished = race_harness_finished();
  int n = 0;
  for (int s = 0; s < RIDER_SLOTS; s++)
    if (rider_bike[s] && rider_bike[s]->finished) {
      double lap = race_lap_ticks(rider_bike[s], 1) / 128.0;
      r.mean_lap1 += lap;
      if (n == 0 || lap < r.best_lap1) r.best_lap1 = lap;
      n++;
    }
  if (n) r.mean_lap1 /= n;
  race_harness_end();
  return r;
}

// The full field over three laps is bench_race --check; here half the field rides one lap.
TEST(RobotRace, TwentyRobotsFinishALapWithoutStandingStill) {
  RaceResult r = run_race(20, 1, 2, 0, 150.0);
  printf("20 robots, 1 lap: %d finished, longest without a gate %.1f s, longest within 30 ft of one spot %.1f s, "
         "%d overtakes, %d crashes, lap %.1f s\n",
         r.finished, r.longest_wait / 128.0, r.longest_stay / 128.0, r.overtakes, r.crashes, r.mean_lap1);
  EXPECT_EQ(r.riders, 20);
  EXPECT_TRUE(r.finite);
  EXPECT_GE(r.finished, 18);
  EXPECT_LE(r.longest_wait, 40 * 128);
}

// The lines are compared by the fastest of the four first laps: a robot held
// up or brought down by another in the first corner says nothing of its line.
TEST(RobotRace, NoviceAmateurExpertLapsComeInOrder) {
  double lap[3];
  for (int skill = 0; skill < 3; skill++) {
    RaceResult r = run_race(4, 1, skill, 0, 150.0);
    EXPECT_EQ(r.finished, 4) << skill;
    lap[skill] = r.best_lap1;
    printf("skill %d: first laps %.2f s fastest, %.2f s mean, %d crashes\n", skill, r.best_lap1, r.mean_lap1,
           r.crashes);
  }
  printf("fastest first laps: novice %.2f s, amateur %.2f s, expert %.2f s\n", lap[0], lap[1], lap[2]);
  EXPECT_GT(lap[0], lap[1]);
  EXPECT_GT(lap[1], lap[2]);
}

// A lone robot on each of the other starter tracks; the order of the skills
// there is shown by bench_race over whole fields and laps, where a single
// crash does not decide it.
TEST(RobotRace, ARobotOfEachSkillFinishesALapOfEveryOtherStarterTrack) {
  const char *tracks[] = {"bramblecliff", "dunemeadow"};
  for (const char *track : tracks) {
    std::string folder = std::string(VL_GAME_DIR) + "/" + track;
    if (access((folder + "/lines_expert").c_str(), R_OK) != 0) continue;
    for (int skill = 0; skill < 3; skill++) {
      RaceResult r = run_race(1, 1, skill, 0, 200.0, 0, track);
      EXPECT_EQ(r.finished, 1) << track << " " << skill;
      EXPECT_TRUE(r.finite) << track;
      EXPECT_LE(r.longest_wait, 40 * 128) << track;
      printf("%s skill %d: first lap %.2f s, %d crashes\n", track, skill, r.mean_lap1, r.crashes);
    }
  }
}

// The race hashed in a fresh process: this program run again for the one test below.
const int kHashRobots = 10;
const double kHashSeconds = 24.0;  // through the gate drop and the first turn

TEST(RobotRaceChild, DISABLED_Hash) {
  RaceResult r = run_race(kHashRobots, 1, 2, 1234, kHashSeconds, 1);
  printf("race hash %016llx\n", (unsigned long long)r.hash);
}

TEST(RobotRace, SameSeedGivesTheSameRaceInTwoRunsAndTwoProcesses) {
  RaceResult a = run_race(kHashRobots, 1, 2, 1234, kHashSeconds, 1);
  RaceResult b = run_race(kHashRobots, 1, 2, 1234, kHashSeconds, 1);
  EXPECT_EQ(a.hash, b.hash);
  RaceResult c = run_race(kHashRobots, 1, 2, 4321, kHashSeconds, 1);
  EXPECT_NE(a.hash, c.hash);  // another seed: another robot order and drop

  std::string cmd = "/proc/" + std::to_string(getpid()) +
                    "/exe --gtest_also_run_disabled_tests --gtest_filter=RobotRaceChild.DISABLED_Hash 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  unsigned long long child = 0;
  int found = 0;
  while (fgets(line, sizeof line, p))
    if (sscanf(line, "race hash %llx", &child) == 1) found = 1;
  pclose(p);
  ASSERT_TRUE(found);
  EXPECT_EQ(child, (unsigned long long)a.hash);
}

TEST(RobotRace, LearningDoesNotSlowTheExpertLinesDown) {
  // Two learning races: the first race's results are written to the home
  // folder at the second race's set-up, and the third reads them.
  RaceResult before = run_race(1, 1, 2, 0, 150.0);
  shell_opts.learn = 1;
  race_harness_begin(VL_GAME_DIR);
  ASSERT_GE(race_harness_start("rabbithill", 8, 1, 2, 0), 0.0);
  for (int t = 0; t < 150 * 128 && race_harness_finished() < race_harness_riders(); t++) race_harness_tick();
  int tested = 0;
  for (int r = 0; r < lines_rows(); r++)
    for (int i = 0; i < LINE_SLOTS; i++) tested += line_slots[r][i].tests > 5;
  ASSERT_GE(race_harness_start("rabbithill", 8, 1, 2, 0), 0.0);  // saves the learned lines
  race_harness_end();
  shell_opts.learn = 0;
  std::string saved = std::string(getenv("XDG_DATA_HOME")) + "/Vorlane/rabbithill/lines_expert";
  FILE *f = fopen(saved.c_str(), "rb");
  ASSERT_NE(f, nullptr) << saved;
  fclose(f);
  RaceResult after = run_race(1, 1, 2, 0, 150.0);
  remove(saved.c_str());
  printf("expert first lap: %.2f s from the pack, %.2f s after learning (%d lines tested further)\n", before.mean_lap1,
         after.mean_lap1, tested);
  EXPECT_GT(tested, 0);
  EXPECT_EQ(after.finished, 1);
  EXPECT_LE(after.mean_lap1, before.mean_lap1 * 1.02);
}

}  // namespace
