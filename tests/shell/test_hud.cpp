// The HUD's numbers: needle, gear cell, best lap, title fade, race length, lap warning.
#include <gtest/gtest.h>

#include <string>

#include "shell/hud.h"

namespace {

TEST(Hud, NeedleAndGearCell) {
  EXPECT_FLOAT_EQ(hud_needle_degrees(0), -135.0f);
  EXPECT_FLOAT_EQ(hud_needle_degrees(8000), 0.0f);
  EXPECT_FLOAT_EQ(hud_needle_degrees(16000), 135.0f);
  struct {
    int gear, col, row;
  } cases[] = {{0, 0, 0}, {2, 2, 0}, {4, 1, 1}, {5, 2, 1}, {9, 0, 0}};
  for (auto &c : cases) {
    int col, row;
    hud_gear_cell(c.gear, &col, &row);
    EXPECT_EQ(col, c.col) << c.gear;
    EXPECT_EQ(row, c.row) << c.gear;
  }
}

TEST(Hud, BestLapNeverTheFirst) {
  const float a[] = {0, 0, 52.1f, 51.9f};
  EXPECT_EQ(hud_best_lap(a, 3), 3);
  const float b[] = {0, 40.0f, 0, 55.0f, 50.0f};  // lap 2 unknown: the next one counts
  EXPECT_EQ(hud_best_lap(b, 4), 4);
  EXPECT_EQ(hud_best_lap(b, 1), 0);
}

TEST(Hud, TitleFadeAndRaceLength) {
  EXPECT_FLOAT_EQ(hud_title_alpha(0), 1);
  EXPECT_FLOAT_EQ(hud_title_alpha(2), 1);
  EXPECT_FLOAT_EQ(hud_title_alpha(2.5f), 0.5f);
  EXPECT_FLOAT_EQ(hud_title_alpha(3), 0);
  char buf[64];
  struct {
    int ticks, laps;
    const char *want;
  } cases[] = {{0, 5, "5 laps"}, {128 * 60 * 10, 0, "10 minutes"}, {128 * 60 * 15 + 128 * 40, 2, "16 minutes + 2 laps"}};
  for (auto &c : cases) {
    hud_race_length_text(buf, sizeof buf, c.ticks, c.laps);
    EXPECT_STREQ(buf, c.want);
  }
  hud_time_tenths(buf, sizeof buf, 128 * 61 + 64);
  EXPECT_STREQ(buf, "1:01.5");
  hud_time_millis(buf, sizeof buf, 128 * 125 + 32);
  EXPECT_STREQ(buf, "2:05.250");
}

TEST(Hud, PingLineInMilliseconds) {
  struct {
    int ping, offset;
    const char *want;
  } cases[] = {{0, 0, "Ping - 0ms (0ms offset)"},
               {13, 3, "Ping - 102ms (23ms offset)"},   // 101.6 and 23.4 rounded
               {64, -5, "Ping - 500ms (-39ms offset)"},  // the server behind the local clock
               {128 * 30, 1, "Ping - 30000ms (8ms offset)"}};
  char buf[64];
  for (auto &c : cases) {
    hud_ping_text(buf, sizeof buf, c.ping, c.offset);
    EXPECT_STREQ(buf, c.want);
  }
}

struct Ticks {
  int t[64];
};
int tick_at(const void *ctx, int gate) { return gate >= 0 && gate < 64 ? ((const Ticks *)ctx)->t[gate] : -1; }

TEST(Hud, LappingWarning) {
  // 4 gates a lap, the watched rider through gate 5 (e = 6); the other at d = 10, so its
  // last gate matches the watched rider's gate 5.
  Ticks w;
  for (int i = 0; i < 64; i++) w.t[i] = i * 1000;
  float sec = 0;
  w.t[5] = 5000;
  EXPECT_EQ(hud_lapping(4, 10, 6, 5000 + 10 * 128, 5000 + 2 * 128, tick_at, &w, &sec), 1);
  EXPECT_FLOAT_EQ(sec, 2.0f);
  // More than 3 s behind the other, or the watched rider's last gate too long ago.
  EXPECT_EQ(hud_lapping(4, 10, 6, 5000 + 10 * 128, 5000 + 4 * 128, tick_at, &w, &sec), 0);
  EXPECT_EQ(hud_lapping(4, 10, 6, 5000 + 16 * 128, 5000 + 2 * 128, tick_at, &w, &sec), 0);
  // Not ahead in gates, or no gates per lap.
  EXPECT_EQ(hud_lapping(4, 6, 6, 0, 0, tick_at, &w, &sec), 0);
  EXPECT_EQ(hud_lapping(0, 10, 6, 0, 0, tick_at, &w, &sec), 0);
}

TEST(Hud, GapAtTheLastGateBothPassed) {
  // The leader went through gate 4 at 10.0 s and is now 1.2 s past gate 5 before the
  // second gets there; the gap is read at gate 4 where both have been, never across gates.
  Ticks lead, second;
  for (int i = 0; i < 64; i++) lead.t[i] = second.t[i] = -1;
  for (int i = 0; i <= 5; i++) lead.t[i] = 128 * (2 * i + 2);
  for (int i = 0; i <= 4; i++) second.t[i] = lead.t[i] + 154;  // 1.2 s behind at every gate
  struct {
    const Ticks *a;
    int a_gates;
    const Ticks *b;
    int b_gates;
    int want;
  } cases[] = {
      {&second, 5, &lead, 6, 154},   // the leader's pit board: +1.2
      {&lead, 6, &second, 5, -154},  // the second's: -1.2
      {&second, 5, &lead, 5, 154},   // as many gates: their last gates
      {&second, 0, &lead, 6, 0},     // one of them through no gate yet
  };
  for (auto &c : cases)
    EXPECT_EQ(hud_gap_ticks(c.a, c.a_gates, c.b, c.b_gates, tick_at), c.want) << c.a_gates << " " << c.b_gates;
  Ticks none = second;
  none.t[4] = 0;  // no tick recorded at the shared gate
  EXPECT_EQ(hud_gap_ticks(&none, 5, &lead, 6, tick_at), 0);
}

}  // namespace
