// Gate progress: the gate sequence queries, the gate search with its missed and
// blocked gates, laps, lap times and the finish rule.
#include "progress_fixture.h"
#include "race/robot/lines.h"

namespace {

using GateProgress = GateCourse;

// F = 3 with one flagged entry, N = 4 with one flagged entry.
TEST_F(GateProgress, SequenceQueriesOverFlaggedEntries) {
  course(6, {1, 100002, 3}, {4, 100005, 0, 1});
  EXPECT_EQ(first_lap_sections, 2);
  EXPECT_EQ(normal_lap_sections, 3);
  struct Case { int p, gate, section_end, lap_end; };
  const Case cases[] = {
      {0, 1, 1, 0}, {1, 2, 0, 0}, {2, 3, 1, 1},                // first lap
      {3, 4, 1, 0}, {4, 5, 0, 0}, {5, 0, 1, 0}, {6, 1, 1, 1},  // lap 2
      {7, 4, 1, 0}, {10, 1, 1, 1}, {11, 4, 1, 0},              // lap 3, lap 4
  };
  for (const Case &c : cases) {
    EXPECT_EQ(race_gate_of(c.p), c.gate) << c.p;
    EXPECT_EQ(race_position_ends_section(c.p), c.section_end) << c.p;
    EXPECT_EQ(race_position_ends_lap(c.p), c.lap_end) << c.p;
  }
  // sections before n, counted directly
  for (int n = -1; n <= 15; n++) {
    int direct = 0;
    for (int p = 0; p < n; p++) direct += race_position_ends_section(p);
    EXPECT_EQ(race_sections_passed(n), direct) << n;
  }
  struct Laps { int g, laps; };
  for (const Laps &l : {Laps{0, 0}, Laps{2, 0}, Laps{3, 1}, Laps{6, 1}, Laps{7, 2}, Laps{11, 3}})
    EXPECT_EQ(race_laps_for_gates(l.g), l.laps) << l.g;
  // storage rows: the first lap's sections, then the normal lap's over and over
  for (int s = 0; s < 12; s++) EXPECT_EQ(race_section_row(s), s < 2 ? s : 2 + (s - 2) % 3) << s;
}

TEST_F(GateProgress, NoGatesNoProgress) {
  Bike *b = rider(0, DRIVER_LOCAL, "1");
  gate_table = nullptr;
  timing_gate_count = 0;
  for (int t = 0; t < 300; t++) {
    race_tick = t;
    wheel_to(b, gates[1].pos[0], gates[1].pos[2]);
    race_progress_step(b);
  }
  EXPECT_EQ(bike_gates_passed(b), 0);
  EXPECT_EQ(race_laps_done(b), 0);
  EXPECT_EQ(race_lap_time(b, 1), 0.0f);
}

TEST_F(GateProgress, RiderFollowingTheGatesCompletesLapsAndFinishes) {
  gate_drop_tick = 100;
  Bike *b = rider(0, DRIVER_LOCAL, "1");
  int t = ride(b, 0, 4, 400, 256);   // lap 1: stamps 400 .. 1168
  EXPECT_EQ(race_laps_done(b), 1);
  EXPECT_FALSE(b->finished);
  EXPECT_NEAR(race_lap_time(b, 1), (1168 - 100) / 128.0f, 1e-6);
  ride(b, 4, 8, t, 200);             // lap 2: 1424 .. 2024
  EXPECT_EQ(race_laps_done(b), 2);
  EXPECT_TRUE(b->finished);
  EXPECT_NEAR(race_lap_time(b, 2), (2024 - 1168) / 128.0f, 1e-6);
  EXPECT_NEAR(race_lap_time(b, -1), race_lap_time(b, 2), 1e-9);
  EXPECT_EQ(race_lap_time(b, 3), 0.0f);
  EXPECT_EQ(race_lap_gate_index(b), 1);  // (8 - F) mod N + 1
  // a finished rider stops counting gates
  through(b, 8, 2200);
  EXPECT_EQ(bike_gates_passed(b), 8);
  EXPECT_EQ(results_final, 1);
  EXPECT_EQ(standings_final[0].slot, 0);
}

TEST_F(GateProgress, JumpedGateIsStampedMissedAndCanBeTakenBack) {
  Bike *b = rider(0, DRIVER_LOCAL, "1");
  through(b, 0, 300);
  through(b, 2, 400);  // offset +1: position 1 jumped
  EXPECT_EQ(stamps(b), (std::vector<int>{300, -1, 400}));
  // riding back through the missed gate takes it again (offset -2 with a gap)
  through(b, 1, 450);
  EXPECT_EQ(bike_gates_passed(b), 2);
  EXPECT_EQ(bike_gate_tick(b, 1), 450);
  // an earlier gate with no gap before it is not taken again
  through(b, 2, 500);
  through(b, 0, 520);
  EXPECT_EQ(bike_gates_passed(b), 3);
  EXPECT_EQ(bike_gate_tick(b, 0), 300);
}

TEST_F(GateProgress, LapGateCannotBeRiddenRound) {
  Bike *b = rider(0, DRIVER_LOCAL, "1");
  ride(b, 0, 3, 300, 100);
  // the lap ends at position 3: the next lap's gates are not taken
  through(b, 4, 700);
  through(b, 5, 800);
  EXPECT_EQ(bike_gates_passed(b), 3);
  EXPECT_EQ(race_laps_done(b), 0);
  through(b, 3, 900);
  EXPECT_EQ(race_laps_done(b), 1);
}

TEST_F(GateProgress, RaceEndsWhenTheLastRiderFinishes) {
  Bike *a = rider(0, DRIVER_LOCAL, "1"), *b = rider(1, DRIVER_LOCAL, "2");
  ride(b, 0, 4, 300, 100);   // b: one lap
  ride(a, 0, 8, 300, 50);    // a: two laps, finished
  EXPECT_TRUE(a->finished);
  EXPECT_FALSE(b->finished);
  EXPECT_EQ(results_final, 0);
  ride(b, 4, 7, 800, 100);
  EXPECT_FALSE(b->finished);
  through(b, 7, 1200);
  EXPECT_TRUE(b->finished);
  EXPECT_EQ(results_final, 1);
}

TEST_F(GateProgress, BackmarkerFinishesAtItsNextLapLineWhateverItsLaps) {
  race_laps = final_lap = 3;
  Bike *a = rider(0, DRIVER_LOCAL, "1"), *b = rider(1, DRIVER_LOCAL, "2");
  ride(b, 0, 4, 300, 100);   // b: one lap
  ride(a, 0, 12, 300, 30);   // a: three laps
  EXPECT_TRUE(a->finished);
  ride(b, 4, 8, 800, 100);   // b completes only its second lap and is done
  EXPECT_TRUE(b->finished);
  EXPECT_EQ(race_laps_done(b), 2);
}

// A timed race: the final lap is not known on the first lap, so nobody finishes then,
// however few extra laps the race has.
TEST_F(GateProgress, TimedRaceDoesNotFinishOnTheFirstLap) {
  race_length_ticks = 128 * 60;
  race_laps = 0;
  half_way_lap = final_lap = 1000000;
  Bike *a = rider(0, DRIVER_LOCAL, "1");
  ride(a, 0, 4, 300, 200);
  EXPECT_FALSE(a->finished);
  EXPECT_EQ(half_way_lap, 1000000);
  EXPECT_EQ(final_lap, 1000000);
  // half the time: half-way lap = leader's laps + 1
  int t = ride(a, 4, 8, 128 * 30, 200);
  EXPECT_EQ(half_way_lap, 2);
  EXPECT_FALSE(a->finished);
  // time up during lap 3: final lap = laps done (2) + extra (0) + 1
  t = ride(a, 8, 11, 128 * 61, 200);
  EXPECT_EQ(final_lap, 3);
  EXPECT_FALSE(a->finished);
  through(a, 11, t);
  EXPECT_TRUE(a->finished);
}

TEST_F(GateProgress, LateGateRecordMovesTheFinalLapOn) {
  race_length_ticks = 6000;
  race_laps = 1;
  half_way_lap = final_lap = 1000000;
  Bike *a = rider(0, DRIVER_LOCAL, "1"), *b = rider(1, DRIVER_LOCAL, "2");
  ride(a, 0, 4, 300, 200);       // a: lap 1 done at 900
  race_tick = 6100;
  race_results_update();
  EXPECT_EQ(final_lap, 3);       // 1 + 1 + 1
  // a record arrives: b had finished lap 2 (position 7) before the time ran out
  for (int q = 0; q < 8; q++) bike_gate_tick_set(b, q, 1000 + 500 * q);
  bike_progress_truncate(b, 8);
  race_results_update();
  EXPECT_EQ(final_lap, 4);
}

}  // namespace

namespace {

class PathRecording : public GateCourse {
 public:
  void SetUp() override {
    GateCourse::SetUp();
    lines_create("course", first_lap_sections, normal_lap_sections);
  }
  void TearDown() override {
    lines_free();
    GateCourse::TearDown();
  }
  static int lines_stored() {
    int n = 0;
    for (int r = 0; r < lines_rows(); r++)
      for (int i = 0; i < LINE_SLOTS; i++) n += line_slots[r][i].count > 0;
    return n;
  }
  // A rider at speed: a stopped one counts as having failed two seconds after the drop.
  Bike *moving_rider() {
    Bike *b = rider(0, DRIVER_LOCAL, "1");
    dBodySetLinearVel(bike_frame_body(b), 30, 0, 0);
    return b;
  }
};

// Samples are taken on ticks that are multiples of 32; each section end judges the
// path of the section before it.
TEST_F(PathRecording, HumanPathThroughTwoSectionsBecomesALine) {
  Bike *b = moving_rider();
  int serial = line_serial;
  through(b, 0, 320);
  EXPECT_EQ(lines_stored(), 0);  // the first section end has no section before it
  through(b, 1, 640);
  ASSERT_EQ(lines_stored(), 1);
  const LineSlot &l = line_slots[0][0];
  EXPECT_EQ(l.section_time, 320);
  EXPECT_EQ(l.two_section_time, 640);
  EXPECT_EQ(l.tests, 0);
  EXPECT_EQ(l.id, serial + 1);
  ASSERT_EQ(l.count, 1);  // the point taken at the first gate
  EXPECT_NEAR(l.points[0].x, gates[1].pos[0] + 2 * gates[1].dir[0], 1e-3);
  through(b, 2, 960);
  EXPECT_EQ(lines_stored(), 2);
  EXPECT_EQ(line_slots[1][0].two_section_time, 640);
}

TEST_F(PathRecording, PathThatJumpedTheSectionEndIsNeverStored) {
  Bike *b = moving_rider();
  through(b, 0, 320);
  through(b, 2, 640);   // offset +1
  through(b, 3, 960);
  through(b, 4, 1280);
  // only the section from position 2 to 3 and on was ridden whole
  EXPECT_EQ(line_slots[0][0].count, 0);
  EXPECT_EQ(line_slots[1][0].count, 0);
  EXPECT_EQ(lines_stored(), 1);
}

}  // namespace

namespace {

TEST_F(PathRecording, StoppedRiderPathIsCanceled) {
  Bike *b = rider(0, DRIVER_LOCAL, "1");
  through(b, 0, 320);  // 2.5 s after the drop, standing still
  through(b, 1, 640);
  EXPECT_EQ(lines_stored(), 0);
}

}  // namespace

namespace {

// A robot's picked lines answer for how it rode them: a section ridden off its line
// and a failure (here: standing still two seconds after the drop) each charge the
// line picked for that section.
TEST_F(PathRecording, RobotPicksAreChargedForFailures) {
  LineSlot &l = line_slots[race_section_row(1)][0];
  static LinePoint point = {0, 0, 0, 30, 0};
  l.points = (LinePoint *)malloc(sizeof point);
  *l.points = point;
  l.count = 1;
  l.id = 7;
  Bike *b = rider(0, DRIVER_ROBOT, "21", "bolmo");
  ASSERT_NE(b->personality, 0);
  dBodySetLinearVel(bike_frame_body(b), 30, 0, 0);
  through(b, 0, 100);
  b->picked_lines[1] = 7;
  through(b, 1, 200);  // no followed line: off course in section 1
  EXPECT_EQ(l.failures, 1);
  EXPECT_EQ(b->picked_lines[1], 0);
  EXPECT_EQ(l.tests, 0);
  // stopped: the failure watch charges the line picked for the section being ridden
  int section = race_sections_passed(bike_gates_passed(b));
  LineSlot &l2 = line_slots[race_section_row(section)][0];
  l2.points = (LinePoint *)malloc(sizeof point);
  *l2.points = point;
  l2.count = 1;
  l2.id = 8;
  b->picked_lines[section & 3] = 8;
  b->picked_lines[(section + 1) & 3] = 7;
  dBodySetLinearVel(bike_frame_body(b), 0, 0, 0);
  race_tick = 600;
  race_progress_step(b);
  EXPECT_EQ(b->failure_state, 2);
  EXPECT_EQ(l2.failures, 1);
  EXPECT_EQ(l.failures, 1);  // the last gate was 3 s ago: the section before is not charged
  for (int k = 0; k < 4; k++) EXPECT_EQ(b->picked_lines[k], 0) << k;
}

}  // namespace

namespace {

TEST_F(PathRecording, DuplicateAndSlowerPathsAreNotStored) {
  Bike *a = moving_rider();
  Bike *b = rider(1, DRIVER_LOCAL, "2");
  dBodySetLinearVel(bike_frame_body(b), 30, 0, 0);
  // the same path at the same times: the second is a duplicate
  for (Bike *r : {a, b}) {
    through(r, 0, 320);
    through(r, 1, 640);
  }
  EXPECT_EQ(lines_stored(), 1);
  // a full row of lines tested at 100 ticks for both sections: 640 ticks is too slow
  int row = race_section_row(1);
  static LinePoint far_point = {0, 0, 0, 5, 0};
  for (int i = 0; i < LINE_SLOTS; i++) {
    LineSlot &l = line_slots[row][i];
    free(l.points);
    l.points = (LinePoint *)malloc(sizeof far_point);
    *l.points = far_point;
    l.points->x = (float)i;
    l.count = 1;
    l.tests = 5;
    l.sum_two_section_time = 500;
    l.id = 100 + i;
  }
  through(a, 2, 960);
  for (int i = 0; i < LINE_SLOTS; i++) EXPECT_EQ(line_slots[row][i].id, 100 + i) << i;
  // the same ride against slow lines replaces one of them
  for (int i = 0; i < LINE_SLOTS; i++) line_slots[row][i].sum_two_section_time = 5 * 5000;
  through(b, 2, 960);
  int replaced = 0;
  for (int i = 0; i < LINE_SLOTS; i++) replaced += line_slots[row][i].id != 100 + i;
  EXPECT_EQ(replaced, 1);
}

}  // namespace

namespace {

// A robot on its line (the frame within 4 ft of it, at its speed) through two section
// ends: the line it picked for the section before is credited with a test and times.
TEST_F(PathRecording, RobotOnItsLineCreditsThePickedLine) {
  LineSlot &l = line_slots[race_section_row(0)][0];
  static LinePoint point = {0, 0, 0, 30, 0};
  l.points = (LinePoint *)malloc(sizeof point);
  *l.points = point;
  l.count = 1;
  l.id = 9;
  l.tests = 2;
  l.best_section_time = 150;
  l.best_two_section_time = 250;
  l.sum_section_time = 300;
  l.sum_two_section_time = 700;
  Bike *b = rider(0, DRIVER_ROBOT, "21", "bolmo");
  auto step_at = [&](int p, int tick) {
    const TimingGate &g = gates[race_gate_of(p)];
    wheel_to(b, g.pos[0] + 2 * g.dir[0], g.pos[2] + 2 * g.dir[2]);
    dBodySetLinearVel(bike_frame_body(b), 0, 0, -30);
    // the followed line runs up to the frame from behind it, at the frame's speed
    const dReal *f = dBodyGetPosition(bike_frame_body(b));
    b->followed_line.count = 0;
    for (float back : {9.0f, 5.0f, 1.0f}) {
      LinePoint q = {(float)f[0], (float)f[1], (float)f[2] + back, 30, 0};
      growvec_append(&b->followed_line, &q);
    }
    b->point_index = 3;
    race_tick = tick;
    race_progress_step(b);
  };
  step_at(0, 100);
  b->picked_lines[0] = 9;
  step_at(1, 220);
  EXPECT_EQ(l.tests, 3);
  EXPECT_EQ(l.failures, 0);
  EXPECT_EQ(l.best_section_time, 100);
  EXPECT_EQ(l.best_two_section_time, 220);
  EXPECT_EQ(l.sum_section_time, 400);
  EXPECT_EQ(l.sum_two_section_time, 920);
  EXPECT_EQ(b->picked_lines[0], 9);  // a credited pick stays in the ring
}

}  // namespace
