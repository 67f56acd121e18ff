// Points series: the ".series" and "_standings" readers, placing the riders of an
// event, overall places per leg, and a series that runs over two sessions.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>

#include "core/files/files.h"
#include "progress_fixture.h"
#include "test_files.h"

namespace {

// Stands in for the installed-track lookup that series_parse calls: two known folders map to 0 and
// 1, and -1 means not installed, which the parser must refuse. The name with a space also tests
// quoted folders.
int fake_tracks(const char *folder) {
  if (strcmp(folder, "rabbithill") == 0) return 0;
  if (strcmp(folder, "other track") == 0) return 1;
  return -1;
}

// Builds one list line of 40 numbers, padding head with zeros: {10, 6, 4} becomes those three
// values and 37 zeros. Longer heads are not cut, so callers must pass at most 40.
std::string list40(std::initializer_list<int> head) {
  std::string out;
  int k = 0;
  for (int v : head) out += std::to_string(v) + " ", k++;
  for (; k < 40; k++) out += "0 ";
  return out + "\n";
}

// Joins one event: a header of name, track, minutes and laps, then the points list and the leg
// list. Name and track go in as given, so the caller must put quotes around one that contains a
// space.
std::string event(const char *name, const char *track, int minutes, int laps, std::initializer_list<int> points,
                  std::initializer_list<int> leg) {
  return std::string(name) + " " + track + " " + std::to_string(minutes) + " " + std::to_string(laps) + "\n" +
         list40(points) + list40(leg);
}

// Parses from memory, so no series file is needed on disk. The path passed here still matters: the
// standings file name is derived from it. The caller owns what lands in out and releases it with
// series_free.
int parse_text(const std::string &text, Series *out) {
  Stream s;
  fs_open_memory(&s, text.data(), (int32_t)text.size());
  return series_parse(&s, "series/test.series", fake_tracks, out);
}

// Writes the robot count, the skill word and the numbers from 20 up: robots(3) gives 20, 21 and
// 22. Tests that match riders by number rely on this start.
std::string robots(int n) {
  std::string out = std::to_string(n) + " Amateur\n";
  for (int k = 0; k < n; k++) out += std::to_string(20 + k) + " ";
  return out + "\n";
}

TEST(SeriesFile, ReadsNamesRobotsAndEvents) {
  std::string text = "\"Spring Cup\"\n" + robots(3) + "2\n" + event("\"Round One\"", "rabbithill", 0, 2, {10, 6, 4}, {0}) +
                     event("Final", "\"other track\"", 5, 1, {20, 12, 8, 4}, {1});
  Series s;
  ASSERT_EQ(parse_text(text, &s), 1);
  EXPECT_STREQ(s.name, "Spring Cup");
  EXPECT_STREQ(s.standings_file, "@series/test.series_standings");
  EXPECT_EQ(s.skill, 1);
  ASSERT_EQ(s.robot_count, 3);
  EXPECT_EQ(s.robots[2], 22);
  ASSERT_EQ(s.event_count, 2);
  EXPECT_STREQ(s.events[0].name, "Round One");
  EXPECT_EQ(s.events[1].track, 1);
  EXPECT_EQ(s.events[1].minutes, 5);
  EXPECT_EQ(s.events[1].laps, 1);
  EXPECT_EQ(s.events[1].points[3], 4);
  EXPECT_EQ(s.events[1].leg_points[0], 1);
  EXPECT_EQ(s.events[0].places[0], 3);  // no place yet: N
  EXPECT_EQ(s.completed, 0);
  series_free(&s);
}

TEST(SeriesFile, DamagedFilesAreDropped) {
  std::string ev = event("E", "rabbithill", 0, 2, {10}, {1});
  struct Case {
    const char *why;
    std::string text;
    int ok;
  };
  // One character over the limit; substr(1) below drops one to give the longest name that is
  // accepted.
  std::string long_name(1024, 'x');
  const Case cases[] = {
      {"39 robots", "S\n" + robots(39) + "1\n" + ev, 1},
      {"40 robots leave no place for the player", "S\n" + robots(40) + "1\n" + ev, 0},
      {"negative robot count", "S\n-1 Expert\n1\n" + ev, 0},
      {"no events", "S\n" + robots(2) + "0\n", 0},
      {"too many events", "S\n" + robots(2) + "100000\n" + ev, 0},
      {"fewer events than counted", "S\n" + robots(2) + "2\n" + ev, 0},
      {"track not installed", "S\n" + robots(2) + "1\n" + event("E", "nowhere", 0, 2, {10}, {1}), 0},
      {"short points list", "S\n" + robots(2) + "1\nE rabbithill 0 2\n1 2 3\n", 0},
      {"points out of range", "S\n" + robots(2) + "1\n" + event("E", "rabbithill", 0, 2, {2000000000}, {1}), 0},
      {"negative laps", "S\n" + robots(2) + "1\n" + event("E", "rabbithill", 0, -1, {10}, {1}), 0},
      {"unclosed quote", "\"S\n" + robots(2) + "1\n" + ev, 0},
      {"name of 1024 characters", long_name + "\n" + robots(2) + "1\n" + ev, 0},
      {"name of 1023 characters", long_name.substr(1) + "\n" + robots(2) + "1\n" + ev, 1},
      {"empty file", "", 0},
  };
  for (const Case &c : cases) {
    Series s;
    EXPECT_EQ(parse_text(c.text, &s), c.ok) << c.why;
    // Runs after refused parses too, and s starts uninitialized, so series_parse must leave it in
    // a state that can be freed even when it returns 0.
    series_free(&s);
  }
}

// The match is case-sensitive, so "novice" falls through to skill 2 just as "Pro" does. The text
// sits mostly on one line, which also shows that the header fields may be separated by spaces
// instead of newlines.
TEST(SeriesFile, OtherSkillWordsMeanExpert) {
  for (const char *w : {"Novice", "Amateur", "Expert", "novice", "Pro"}) {
    Series s;
    ASSERT_EQ(parse_text(std::string("S 1 ") + w + " 20 1 " + event("E", "rabbithill", 0, 1, {1}, {1}), &s), 1);
    EXPECT_EQ(s.skill, strcmp(w, "Novice") == 0 ? 0 : strcmp(w, "Amateur") == 0 ? 1 : 2) << w;
    series_free(&s);
  }
}

// A standings line holds one place per participant, robots first and the player last. The file
// counts places from 1 and memory from 0, so "3 1 2" is stored as 2, 0, 1. Reading stops at the
// first bad line: a whole line after it is not counted, because events must be completed in order.
TEST(SeriesStandings, OnlyWholeLinesCount) {
  std::string text = "S\n" + robots(2) + "3\n" + event("A", "rabbithill", 0, 1, {5, 3, 1}, {0}) +
                     event("B", "rabbithill", 0, 1, {5, 3, 1}, {1}) + event("C", "rabbithill", 0, 1, {5, 3, 1}, {1});
  struct Case {
    const char *why;
    const char *standings;
    int completed;
    // Expected places of the first event. With two robots, 2 means both last and not placed yet,
    // so completed is what tells them apart.
    int places0[3];
  };
  const Case cases[] = {
      {"two events", "1 2 3 \n3 1 2 \n", 2, {0, 1, 2}},
      {"no file text", "", 0, {2, 2, 2}},
      {"short second line", "1 2 3 \n3 1\n", 1, {0, 1, 2}},
      {"place out of range", "1 2 3 \n3 1 4 \n2 1 3 \n", 1, {0, 1, 2}},
      {"place zero", "0 2 3 \n", 0, {2, 2, 2}},
      {"text in a line", "1 two 3 \n", 0, {2, 2, 2}},
      {"more lines than events", "1 2 3 \n1 2 3 \n1 2 3 \n3 2 1 \n3 2 1 \n", 3, {0, 1, 2}},
      {"no newline at the end", "2 3 1", 1, {1, 2, 0}},
  };
  for (const Case &c : cases) {
    Series s;
    ASSERT_EQ(parse_text(text, &s), 1);
    Stream in;
    fs_open_memory(&in, c.standings, (int32_t)strlen(c.standings));
    series_standings_read(&s, &in);
    EXPECT_EQ(s.completed, c.completed) << c.why;
    for (int k = 0; k < 3; k++) EXPECT_EQ(s.events[0].places[k], c.places0[k]) << c.why << " " << k;
    series_free(&s);
  }
}

// Leg ends rank the sums since the last leg end; equal sums go to the better place in
// the leg's last event, then to the lower participant.
TEST(SeriesOverall, LegsStartAgainFromAnEqualBase) {
  std::string text = "S\n" + robots(3) + "3\n" + event("A", "rabbithill", 0, 1, {10, 6, 4, 2}, {0}) +
                     event("B", "rabbithill", 0, 1, {10, 6, 4, 2}, {1}) +
                     event("C", "rabbithill", 0, 1, {5, 5, 2, 1}, {1});
  Series s;
  ASSERT_EQ(parse_text(text, &s), 1);
  // participants r0, r1, r2, player
  const char *standings = "1 3 4 2 \n3 2 4 1 \n2 1 3 4 \n";
  Stream in;
  fs_open_memory(&in, standings, (int32_t)strlen(standings));
  series_standings_read(&s, &in);
  ASSERT_EQ(s.completed, 3);
  // Needs the places read first. Over A and B, r0 collects 10 + 4, r1 4 + 6, r2 2 + 2 and the
  // player 6 + 10.
  series_overall_compute(&s);
  // A has no leg end: no overall places
  for (int k = 0; k < 4; k++) EXPECT_EQ(s.events[0].overall[k], 3);
  // after B: player 16, r0 14, r1 10, r2 4
  const int after_b[4] = {1, 2, 3, 0};
  for (int k = 0; k < 4; k++) EXPECT_EQ(s.events[1].overall[k], after_b[k]) << k;
  // C alone: r1 5 and r0 5 (r1 placed better in C), r2 2, player 1
  const int after_c[4] = {1, 0, 2, 3};
  for (int k = 0; k < 4; k++) EXPECT_EQ(s.events[2].overall[k], after_c[k]) << k;
  series_free(&s);
}

using SeriesRun = GateCourse;

// One event: the riders in `order` finish two laps in that order.
void run_event(SeriesRun *t, Bike **riders, const std::vector<int> &order) {
  // Eight passes are two laps of four gates. Riders share the first stamp, 500, and each later
  // finisher is 10 ticks slower per gate, so the last stamps are 1200, 1270, 1340 and 1410.
  std::vector<GateCourse::Pass> passes;
  for (size_t r = 0; r < order.size(); r++) GateCourse::plan(&passes, riders[order[r]], 0, 8, 500, 100 + 10 * (int)r);
  t->race_passes(passes);
}

TEST_F(SeriesRun, ThreeEventsOverTwoSessions) {
  std::string text = "\"Run Cup\"\n" + robots(3) + "3\n" + event("A", "rabbithill", 0, 2, {10, 6, 4, 2}, {0}) +
                     event("B", "rabbithill", 0, 2, {10, 6, 4, 2}, {1}) +
                     event("C", "rabbithill", 0, 2, {5, 5, 2, 1}, {1});
  std::string file = race_test_game_home() + "series/test.series_standings";
  remove(file.c_str());
  Series s;
  ASSERT_EQ(parse_text(text, &s), 1);
  // The race code finds the series through this global, which now points at a local; it has to be
  // cleared before the test returns.
  series_table = &s;
  series_count = 1;
  // the player wears robot 22's number: it must not place that robot
  const char *numbers[4] = {"20", "21", "22", "22"};
  // Runs the next event of the series on a fresh grid. Old bikes are freed and their slots nulled
  // before the resets, so no slot keeps a dangling pointer. Slots 0 to 2 hold the robots and slot
  // 3 the player, matching the participant order in the standings file.
  auto race = [&](const std::vector<int> &order) {
    for (int i = 0; i < RIDER_SLOTS; i++) {
      bike_free(rider_bike[i]);
      rider_bike[i] = nullptr;
    }
    race_slots_reset();
    standings_reset();
    Bike *riders[4];
    for (int k = 0; k < 4; k++) riders[k] = rider(k, k == 3 ? DRIVER_LOCAL : DRIVER_ROBOT, numbers[k]);
    series_running = 0;
    // The completed count doubles as the index of the next event. Once the series is complete it
    // is 3, one past the last event.
    series_running_event = s.completed;
    run_event(this, riders, order);
    EXPECT_EQ(results_final, 1);
    // The final results detach the race from the series, so it must be set again for each race.
    EXPECT_EQ(series_running, -1);
  };
  race({0, 3, 1, 2});  // r0, player, r1, r2
  // Finishing order turned into places by participant: r0 first, r1 third, r2 fourth, player
  // second.
  EXPECT_EQ(test_file_bytes(file), "1 3 4 2 \n");
  race({3, 1, 0, 2});
  EXPECT_EQ(test_file_bytes(file), "1 3 4 2 \n3 2 4 1 \n");
  EXPECT_EQ(s.events[1].overall[3], 0);  // the player leads the first leg
  // a new session: the series is read again and continues from its standings
  series_free(&s);
  // Parsed into the same object, so series_table stays valid across the reload.
  ASSERT_EQ(parse_text(text, &s), 1);
  Stream *in = fs_open(s.standings_file, "rb");
  ASSERT_NE(in, nullptr);
  series_standings_read(&s, in);
  fs_close(in);
  series_overall_compute(&s);
  EXPECT_EQ(s.completed, 2);
  EXPECT_EQ(s.events[1].overall[3], 0);
  race({1, 0, 2, 3});
  EXPECT_EQ(test_file_bytes(file), "1 3 4 2 \n3 2 4 1 \n2 1 3 4 \n");
  const int after_c[4] = {1, 0, 2, 3};
  for (int k = 0; k < 4; k++) EXPECT_EQ(s.events[2].overall[k], after_c[k]) << k;
  // the series is complete: a further result changes nothing
  race({3, 2, 1, 0});
  EXPECT_EQ(s.completed, 3);
  EXPECT_EQ(test_file_bytes(file), "1 3 4 2 \n3 2 4 1 \n2 1 3 4 \n");
  // Reset Points holds in the next session too.
  series_reset_points(&s);
  EXPECT_EQ(s.completed, 0);
  EXPECT_EQ(test_file_bytes(file), "");
  series_free(&s);
  ASSERT_EQ(parse_text(text, &s), 1);
  in = fs_open(s.standings_file, "rb");
  series_standings_read(&s, in);
  fs_close(in);
  EXPECT_EQ(s.completed, 0);
  series_table = nullptr;
  series_count = 0;
  series_free(&s);
}

TEST_F(SeriesRun, PlayerWhoQuitsUnfinishedIsLast) {
  std::string text = "S\n" + robots(2) + "1\n" + event("A", "rabbithill", 0, 2, {10, 6, 4}, {1});
  Series s;
  ASSERT_EQ(parse_text(text, &s), 1);
  Bike *r0 = rider(0, DRIVER_ROBOT, "20"), *r1 = rider(1, DRIVER_ROBOT, "21"), *me = rider(2, DRIVER_LOCAL, "5");
  std::vector<Pass> passes;
  plan(&passes, me, 0, 6, 300, 100);  // leads, but quits before the end
  plan(&passes, r1, 0, 5, 320, 120);
  plan(&passes, r0, 0, 4, 330, 150);
  race_passes(passes);
  // The longest ride is six of the eight passes, so nobody finishes and the places must come from
  // the live order.
  ASSERT_EQ(results_final, 0);
  int slots[3];
  for (int r = 0; r < standings_count; r++) slots[r] = standings_live[r].slot;
  EXPECT_EQ(slots[0], 2);
  // The live order is slots 2, 1, 0. The unfinished player is taken out of it and the robots move
  // up, so r1 gets place 0 and r0 place 1.
  series_place_event(&s, 0, slots, standings_count, 0);
  EXPECT_EQ(s.events[0].places[2], 2);  // N: no place
  EXPECT_EQ(s.events[0].places[1], 0);  // the robots in live order
  EXPECT_EQ(s.events[0].places[0], 1);
  series_free(&s);
}

}  // namespace
