// The riding-line database: "ct03" reading and writing, damage, halving,
// eviction, pruning, the geometry helpers and the chain search.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files/files.h"
#include "race/race.h"
#include "race/robot/lines.h"

namespace {

// A line of n points on the circle of radius R about the origin from angle a0,
// one point every `step` feet, all at speed v.
std::vector<LinePoint> arc(float a0, int n, float R = 100.0f, float step = 8.0f, float v = 30.0f) {
  std::vector<LinePoint> out;
  for (int i = 0; i < n; i++) {
    float a = a0 + i * step / R;
    out.push_back(LinePoint{R * cosf(a), 0.0f, R * sinf(a), v, 0.1f});
  }
  return out;
}

void put(int row, int slot, const std::vector<LinePoint> &pts, int tests = 0, int failures = 0, int section = 500,
         int sum = -1) {
  LineSlot *l = &line_slots[row][slot];
  line_slot_empty(l);
  l->points = (LinePoint *)malloc(pts.size() * sizeof(LinePoint));
  memcpy(l->points, pts.data(), pts.size() * sizeof(LinePoint));
  l->count = (int)pts.size();
  l->section_time = section;
  l->two_section_time = 2 * section;
  l->tests = tests;
  l->failures = failures;
  l->sum_section_time = sum >= 0 ? sum : section * tests;
  l->sum_two_section_time = 2 * l->sum_section_time;
  l->best_section_time = tests ? section : LINE_NO_TIME;
  l->best_two_section_time = tests ? 2 * section : LINE_NO_TIME;
  l->id = ++line_serial;
}

int read_text(const std::string &text) {
  static Stream s;
  lines_clear();
  fs_open_memory(&s, text.data(), (int32_t)text.size());
  return lines_read_stream(&s);
}

std::string write_text() {
  char path[] = "/tmp/vl_lines_XXXXXX";
  int fd = mkstemp(path);
  close(fd);
  EXPECT_EQ(lines_save_path(path), 1);
  FILE *f = fopen(path, "rb");
  std::string out;
  char buf[4096];
  size_t n;
  while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  if (f) fclose(f);
  unlink(path);
  return out;
}

int used(int row) {
  int n = 0;
  for (int i = 0; i < LINE_SLOTS; i++) n += line_slots[row][i].count > 0;
  return n;
}

std::string line_text(int count, const char *stats = "500 1000 5 480 990 2500 5000 0") {
  std::string t = std::to_string(count) + " " + stats + "\n";
  for (int i = 0; i < count; i++) t += "[" + std::to_string(i) + ".5 1.25 -3.0] 20.0 0.0\n";
  return t;
}

class Lines : public ::testing::Test {
 protected:
  void SetUp() override { lines_create("linetest", 2, 2); }
  void TearDown() override { lines_free(); }
};

TEST_F(Lines, RowsAndSectionMapping) {
  EXPECT_EQ(lines_rows(), 4);
  const int want[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 2}, {5, 3}, {6, 2}, {-1, -1}};
  for (auto &w : want) EXPECT_EQ(line_row_of_section(w[0]), w[1]) << w[0];
  lines_create("x", 0, 0);
  EXPECT_EQ(line_slots, nullptr);
  EXPECT_EQ(line_row_of_section(0), -1);
}

TEST_F(Lines, WriteReadWriteGivesTheSameTextAndNumbers) {
  put(0, 0, arc(0.0f, 6), 7, 1, 640);
  put(0, 3, arc(0.5f, 4), 0, 0, 700);
  put(2, 44, arc(1.0f, 3), 12, 0, 333);
  line_slots[2][44].points[1].speed = -12.375f;  // airborne
  line_slots[2][44].points[2].roll = -0.7853982f;
  std::string first = write_text();
  ASSERT_EQ(first.compare(0, 7, "ct03 4\n"), 0);
  std::vector<LinePoint> keep(line_slots[2][44].points, line_slots[2][44].points + 3);

  ASSERT_EQ(read_text(first), 1);
  EXPECT_EQ(used(0), 2);
  EXPECT_EQ(used(1), 0);
  EXPECT_EQ(used(2), 1);
  // lines fill slots 0, 1, ... of their row; ids are fresh
  const LineSlot *l = &line_slots[2][0];
  ASSERT_EQ(l->count, 3);
  EXPECT_EQ(l->section_time, 333);
  EXPECT_EQ(l->tests, 12);
  EXPECT_EQ(l->sum_two_section_time, 2 * 333 * 12);
  EXPECT_GT(l->id, 0);
  EXPECT_NE(l->id, line_slots[0][0].id);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(l->points[i].x, keep[i].x, 1e-4);
    EXPECT_NEAR(l->points[i].speed, keep[i].speed, 1e-6);
    EXPECT_NEAR(l->points[i].roll, keep[i].roll, 1e-6);
  }
  EXPECT_EQ(write_text(), first);
}

TEST_F(Lines, FileOfAnotherRowCountIsIgnored) {
  EXPECT_EQ(read_text("ct03 5\n1\n" + line_text(2)), 0);
  EXPECT_EQ(used(0), 0);
  EXPECT_EQ(read_text("ct02 4\n1\n" + line_text(2)), 0);
  EXPECT_EQ(used(0), 0);
}

TEST_F(Lines, LinesPastTheFortyFifthAreReadAndDropped) {
  std::string t = "ct03 4\n50\n";
  for (int i = 0; i < 50; i++) t += line_text(2 + i % 3);
  t += "1\n" + line_text(4);
  ASSERT_EQ(read_text(t), 1);
  EXPECT_EQ(used(0), 45);
  EXPECT_EQ(line_slots[0][44].count, 2 + 44 % 3);
  EXPECT_EQ(used(1), 1);
  EXPECT_EQ(line_slots[1][0].count, 4);
}

TEST_F(Lines, LargeStatisticsAreHalvedKeepingTheAverage) {
  ASSERT_EQ(read_text("ct03 4\n1\n" + line_text(2, "500 1000 200000 480 990 100000000 400000000 70000")), 1);
  const LineSlot *l = &line_slots[0][0];
  EXPECT_LE(l->tests, 65535);
  EXPECT_LE(l->sum_two_section_time, 100000000);
  EXPECT_LE(l->failures, 65535);
  EXPECT_EQ(l->sum_two_section_time / l->tests, 2000);
  EXPECT_EQ(l->sum_section_time / l->tests, 500);
  EXPECT_EQ(l->tests, 200000 / 4);
}

TEST_F(Lines, DamageEndsReadingAndKeepsWhatCameBefore) {
  const char *bad[] = {
      "0 500 1000 5 480 990 2500 5000 0\n",                       // no points
      "-3 500 1000 5 480 990 2500 5000 0\n",                      // negative count
      "2147483647 500 1000 5 480 990 2500 5000 0\n",              // absurd count
      "99999999999 500 1000 5 480 990 2500 5000 0\n",             // wraps negative
      "2 500 1000 -5 480 990 2500 5000 0\n",                      // negative tests
      "2 500 1000 5 480 990 2500 5000 -1\n",                      // negative failures
      "2 500 1000 0 480 990 0 0 -2147483648\n",                   // tests + failures would be 0
      "2 5000000 1000 5 480 990 2500 5000 0\n",                   // time too large for 5/4
      "2 500 1000 5 480 990 2500 5000 0\n[1e4000 0 0] 1 0\n[1 2 3] 4 5\n",  // infinite position
      "2 500 1000 5 480 990 2500 5000 0\n[1 2 3] 4 5\n[nan 0 0] 1 0\n",     // not a number
      "2 500 1000 5 480 990 2500 5000 0\n[1 2 3] 4 5\n",          // a point short
      "2 500 1000 5\n",                                            // short statistics
  };
  for (const char *b : bad) {
    ASSERT_EQ(read_text(std::string("ct03 4\n3\n") + line_text(3) + b + line_text(2) + "1\n" + line_text(2)), 1) << b;
    EXPECT_EQ(used(0), 1) << b;
    EXPECT_EQ(line_slots[0][0].count, 3) << b;
    EXPECT_EQ(used(1), 0) << b;
    for (int r = 0; r < 4; r++)
      for (int i = 0; i < LINE_SLOTS; i++)
        for (int k = 0; k < line_slots[r][i].count; k++) EXPECT_TRUE(isfinite(line_slots[r][i].points[k].x));
  }
}

TEST_F(Lines, ExpectedTimeRules) {
  LineSlot l = {};
  l.two_section_time = 1000;
  EXPECT_EQ(line_slot_expected_time(&l), 1250);
  l.failures = 3;
  EXPECT_EQ(line_slot_expected_time(&l), 1250 + 640);
  l.tests = 3;
  l.sum_two_section_time = 3000;
  EXPECT_EQ(line_slot_expected_time(&l), 1000 + 640 * 3 / 6);
  l.two_section_time = LINE_NO_TIME;
  l.tests = 0;
  l.failures = 0;
  EXPECT_EQ(line_slot_expected_time(&l), 1250000);
}

TEST_F(Lines, EvictionProtectsGoodLinesWhileFewAndKeepsLinesWithTheirOwnStart) {
  // 10 good lines and 3 failing ones, all starting at one point except slot 12.
  for (int i = 0; i < 10; i++) put(0, i, arc(0.0f, 4), 6, 0, 400 + 10 * i);
  put(0, 10, arc(0.0f, 4), 0, 4, 300);
  put(0, 11, arc(0.0f, 4), 1, 5, 350);
  put(0, 12, arc(2.0f, 4), 0, 4, 300);  // a start of its own: 3/4 weight
  int e = line_slot_pick_evict(0);
  EXPECT_EQ(e, 10);  // 300*2*5/4+640 = 1390 vs slot 11 700+533=1233 vs slot 12 1390*3/4
  // with 23 good lines the slowest good line may go
  for (int i = 13; i < 26; i++) put(0, i, arc(0.0f, 4), 6, 0, 2000 + i);
  EXPECT_EQ(line_slot_pick_evict(0), 25);
  EXPECT_EQ(line_slot_pick_evict(1), -1);  // empty row
}

TEST_F(Lines, PruningAFullFirstLapRowLeavesFewerThan44) {
  // 45 crossing straight lines through one point, and a full normal-lap row.
  for (int i = 0; i < LINE_SLOTS; i++) {
    float a = 0.07f * i;
    std::vector<LinePoint> pts;
    for (int k = -3; k <= 2; k++)
      pts.push_back(LinePoint{10.0f * (k + 0.5f) * cosf(a), 0, 10.0f * (k + 0.5f) * sinf(a), 30, 0});
    put(0, i, pts, i % 7, i % 3, 400 + i);
    put(2, i, pts, 5, 0, 400);
  }
  lines_prune();
  EXPECT_LT(used(0), 44);
  EXPECT_GE(used(0), 42);
  EXPECT_EQ(used(2), 45);
}

TEST_F(Lines, StraddleAndCircleHelpers) {
  LinePoint P{0, 0, 0, 0, 0}, Q{10, 0, 0, 0, 0}, R{5, 0, -5, 0, 0}, S{5, 0, 5, 0, 0}, S2{6, 0, -1, 0, 0};
  EXPECT_EQ(line_seg_straddles(&P, &Q, &R, &S), 1);
  EXPECT_EQ(line_seg_straddles(&P, &Q, &R, &S2), 0);
  std::vector<LinePoint> c = arc(0.3f, 3, 50.0f);
  for (auto &p : c) p.x += 7.0f, p.z -= 3.0f, p.y = 2.0f;
  LinePoint Z = line_circle_extrapolate(&c[0], &c[1], &c[2]);
  EXPECT_NEAR(Z.x, 7.0f, 0.05f);
  EXPECT_NEAR(Z.z, -3.0f, 0.05f);
  EXPECT_EQ(Z.y, 2.0f);
  // three points on one line: a million feet along the bisector of AB
  LinePoint A{0, 0, 0, 0, 0}, B{10, 0, 0, 0, 0}, D{20, 0, 0, 0, 0};
  Z = line_circle_extrapolate(&A, &B, &D);
  EXPECT_NEAR(Z.x, 5.0f, 1e-3);
  EXPECT_NEAR(fabsf(Z.z), 1000000.0f, 1.0f);
  Z = line_circle_extrapolate(&A, &A, &A);  // degenerate: still finite
  EXPECT_TRUE(isfinite(Z.x) && isfinite(Z.z));
}

TEST_F(Lines, JunctionsFollowTheCircleTheLineEndsOn) {
  put(0, 0, arc(0.0f, 5));
  float end = 4 * 8.0f / 100.0f;
  put(1, 0, arc(end + 0.08f, 5));               // continues the circle
  put(1, 1, arc(end + 0.08f, 5, 110.0f));        // 10 ft off the circle
  put(1, 2, arc(end + 0.08f, 5, 100.0f, 8.0f, 10.0f));  // 20 ft/s slower
  EXPECT_EQ(line_slots_join(&line_slots[0][0], &line_slots[1][0]), 1);
  EXPECT_EQ(line_slots_join(&line_slots[0][0], &line_slots[1][1]), 0);
  EXPECT_EQ(line_slots_join(&line_slots[0][0], &line_slots[1][2]), 0);
  put(1, 4, arc(end + 0.08f, 1));  // one point only
  EXPECT_EQ(line_slots_join(&line_slots[0][0], &line_slots[1][4]), 0);
  put(0, 1, arc(0.0f, 2));  // two points cannot give a circle
  EXPECT_EQ(line_slots_join(&line_slots[0][1], &line_slots[1][0]), 0);
}

TEST_F(Lines, CostRules) {
  LineSlot l = {};
  EXPECT_EQ(line_slot_cost(&l, 0), 1000000);
  EXPECT_EQ(line_slot_cost(&l, 2), 1000000);
  EXPECT_EQ(line_slot_cost(&l, 3), 0);  // untested lines are the tester's cheapest
  l.tests = 4;
  l.sum_section_time = 2000;
  l.failures = 1;
  EXPECT_EQ(line_slot_cost(&l, 1), 1000000);
  EXPECT_NEAR(line_slot_cost(&l, 2), 500 + 0.8 * 640, 1.0);  // f = 1/5 times 4
  l.tests = 8;
  l.sum_section_time = 4000;
  l.failures = 2;
  EXPECT_EQ(line_slot_cost(&l, 0), (int)(500.0f + 0.2f * 640.0f));
  EXPECT_EQ(line_slot_cost(&l, 3), (5 + 4) * 1000);  // x = 16: 5 bits
  l.tests = 1;
  l.failures = 5;
  EXPECT_EQ(line_slot_cost(&l, 3), 100000);
}

// Three sections of the first lap and three of the normal lap on one circle:
// two parallel chains, the inner faster.
class Chain : public ::testing::Test {
 protected:
  void SetUp() override { lines_create("chain", 3, 3); }
  void TearDown() override { lines_free(); }
  void build(int tests_fast, int tests_slow) {
    // each section covers 1/6 of the circle; sections 3..5 wrap back to 3
    float span = 2.0f * 3.14159265f / 3.0f;
    for (int r = 0; r < 6; r++) {
      float a0 = (r % 3) * span;
      int n = (int)(span * 100.0f / 8.0f);
      put(r, 0, arc(a0, n, 100.0f), tests_slow, 0, 900);
      put(r, 1, arc(a0 + 0.02f, n, 100.0f), tests_fast, 0, 600);  // same circle, a little on
      put(r, 2, arc(a0, n, 140.0f + 20.0f * r), tests_fast, 0, 100);  // fast, but joins nothing
    }
  }
};

TEST_F(Chain, PicksTheFasterJoinedChain) {
  build(6, 6);
  line_picks_compute();
  int rows = lines_rows();
  for (int t = 0; t < 3; t++)
    for (int r = 0; r < rows; r++) {
      int id = line_picks[t * rows + r];
      EXPECT_EQ(id, line_slots[r][1].id) << t << " " << r;
    }
}

TEST_F(Chain, NoLineWithFiveTestsGivesNoPicksForSkills0And1) {
  build(4, 4);
  line_picks_compute();
  int rows = lines_rows();
  for (int t = 0; t < 3; t++)
    for (int r = 0; r < rows; r++) EXPECT_EQ(line_picks[t * rows + r], 0);
}

TEST_F(Chain, DpFindsTheChainAndItsBackPointers) {
  build(6, 6);
  static int32_t T[LINE_SLOTS][LINE_SLOTS];
  std::vector<uint8_t> work(3 * LINE_SLOTS * LINE_SLOTS);
  line_chain_dp(work.data(), T, 3, 3, 0);
  // slot 1 -> slot 1 round the lap: three sections of 600
  EXPECT_EQ(T[1][1], 1800);
  EXPECT_EQ(T[2][2], LINE_CHAIN_NONE);
  EXPECT_EQ(work[1 * LINE_SLOTS + 1], 1);  // layer of section 4, start 1, into 1
  EXPECT_EQ(work[2 * LINE_SLOTS + 2], LINE_SLOTS);
}

TEST_F(Lines, LoadWithoutAFileLeavesTheRowsEmpty) {
  put(0, 0, arc(0.0f, 4), 6);
  EXPECT_EQ(lines_load(1), 0);
  EXPECT_EQ(lines_skill, 1);
  EXPECT_EQ(used(0), 0);
  EXPECT_EQ(line_slots[0][0].last_picked_tick, LINE_NEVER_PICKED);
}

}  // namespace
