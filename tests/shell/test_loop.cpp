#include <gtest/gtest.h>

#include <deque>

#include "platform/wexo.h"
#include "platform/wexo_test.h"
#include "race/race.h"
#include "shell/config.h"
#include "shell/loop_local.h"
#include "shell/shell.h"

namespace {

// A virtual clock in microseconds; sleeping advances it.
int64_t virtual_us;
int fake_clock(int64_t *s, int32_t *us) {
  *s = virtual_us / 1000000;
  *us = (int32_t)(virtual_us % 1000000);
  return 1;
}
void fake_sleep(int64_t s, int32_t us) { virtual_us += s * 1000000 + us; }

struct Ev {
  int code, pressed;
  int64_t stamp_us;
};
std::deque<Ev> queue;

int next_event(WexoWindow *, int *code, int *pressed) {
  if (queue.empty()) return 0;
  *code = queue.front().code, *pressed = queue.front().pressed;
  queue.pop_front();
  return 1;
}
int next_event_before(WexoWindow *, int *code, int *pressed, int64_t s, int32_t us) {
  if (queue.empty() || queue.front().stamp_us > s * 1000000 + us) return 0;
  return next_event(nullptr, code, pressed);
}

class Loop : public ::testing::Test {
 protected:
  void SetUp() override {
    virtual_us = 1000000000LL;  // a clock that has run for a while
    wexo_set_clock_hooks(fake_clock, fake_sleep);
    queue.clear();
    race_slots_reset();
    menu_screen = -1;
    shell_opts = ShellOptions();
    loop_reset();
    loop_hooks.next_event = next_event;
    loop_hooks.next_event_before = next_event_before;
    for (auto &h : frame_histogram) h = 0;
    ctl_throttle.key_code = 0x1000 | 0x2D;
  }
  void TearDown() override {
    wexo_set_clock_hooks(nullptr, nullptr);
    loop_hooks.next_event = wexo_next_event;
    loop_hooks.next_event_before = wexo_next_event_before;
  }
  int throttle_entry() {
    for (int i = 0; i < CONTROL_COUNT; i++)
      if (loop.controls[i].setting == &ctl_throttle) return i;
    return -1;
  }
};

TEST_F(Loop, FrameAdvanceIsCappedAtSixteenSteps) {
  virtual_us += 300000;  // a frame that took 0.3 s
  pacing_advance();
  EXPECT_DOUBLE_EQ(loop.target, 0.125);
  EXPECT_EQ(frame_histogram[6], 1);
  EXPECT_DOUBLE_EQ(frame_advance_max, 0.125);
}

TEST_F(Loop, ShortFrameSleepsUntilOneStepIsDue) {
  virtual_us += 1000;  // 1 ms: less than one step
  pacing_advance();
  EXPECT_GE(loop.target, 1.0 / 128.0);
  EXPECT_LT(loop.target, 2.0 / 128.0);
  EXPECT_EQ(frame_histogram[0], 1);  // counted once, before the sleep
}

TEST_F(Loop, ClockGoingBackwardsDoesNotHang) {
  loop.last_frame_time += 1000.0;  // as if the clock jumped back
  double before = game_clock;
  pacing_advance();
  EXPECT_GT(game_clock, before);
  EXPECT_LT(game_clock - before, 0.02);
}

TEST_F(Loop, LockFpsAdvancesExactly) {
  shell_opts.lock_fps = 25;
  virtual_us += 1000;
  pacing_advance();
  EXPECT_DOUBLE_EQ(loop.target, 0.04);
}

TEST_F(Loop, EventIsHandledInTheStepItsStampFallsIn) {
  int t = throttle_entry();
  ASSERT_GE(t, 0);
  int64_t frame_start = virtual_us;
  virtual_us += 125000;  // 16 steps due
  double now = pacing_advance();
  (void)frame_start;
  // Stamp the press inside step 6 of 16 (deadline of step k: now - (16 - k)/128 s).
  int64_t now_us = virtual_us;
  queue.push_back({0x1000 | 0x2D, 1, now_us - (int64_t)((16 - 6) * 1e6 / 128) - 100});
  int first_on = -1;
  for (int k = 1; loop.simulated < loop.target; k++) {
    loop_step(now);
    if (first_on < 0 && loop.channels[1] > 0.5f) first_on = k;
  }
  EXPECT_EQ(first_on, 6);
  EXPECT_FLOAT_EQ(loop.controls[t].value, 1.0f);
}

TEST_F(Loop, LastStepTakesEveryQueuedEvent) {
  virtual_us += 125000;
  double now = pacing_advance();
  queue.push_back({0x1000 | 0x2D, 1, virtual_us + 5000000});  // stamped in the future
  int first_on = -1;
  for (int k = 1; loop.simulated < loop.target; k++) {
    loop_step(now);
    if (first_on < 0 && loop.channels[1] > 0.5f) first_on = k;
  }
  EXPECT_EQ(first_on, 16);
  EXPECT_TRUE(queue.empty());
}

TEST_F(Loop, EscOpensAndClosesTheMainMenu) {
  menu_keys[MK_ESC] = 0x1001;
  dispatch_event(0x1001, 1);
  EXPECT_EQ(menu_screen, 0);
  dispatch_event(0x1001, 0);
  EXPECT_EQ(menu_screen, 0);
  dispatch_event(0x1001, 1);
  EXPECT_EQ(menu_screen, -1);
}

TEST_F(Loop, UnboundControlsIgnoreCodeZero) {
  int t = throttle_entry();
  ctl_throttle.key_code = 0;
  dispatch_event(0, 1);
  EXPECT_FLOAT_EQ(loop.controls[t].value, 0.0f);
}

TEST_F(Loop, NextBikeWithEmptyStandingsKeepsTheSlot) {
  watched_slot = 7;
  standings_count = 0;
  ctl_next_bike.key_code = 0x101B;
  dispatch_event(0x101B, 1);
  EXPECT_EQ(watched_slot, 7);
}

TEST(LoopMaths, HistogramBuckets) {
  struct {
    double steps;
    int bucket;
  } cases[] = {{0.5, 0}, {1, 1}, {1.9, 1}, {2, 2}, {31, 5}, {32, 6}, {38.4, 6}, {63.9, 6}, {64, 7}, {500, 7}};
  for (auto &c : cases) EXPECT_EQ(histogram_bucket(c.steps / 128.0), c.bucket) << c.steps;
}

TEST(LoopMaths, LagFactor) {
  EXPECT_FLOAT_EQ(lag_factor(1200, 1000, 5000), 4.0f);      // 200 ticks behind before the drop
  EXPECT_FLOAT_EQ(lag_factor(6200, 6000, 5000), 1.125f);    // after the drop
  EXPECT_FLOAT_EQ(lag_factor(800, 1000, 5000), 0.5f);       // 200 ticks ahead
  EXPECT_FLOAT_EQ(lag_factor(1001, 1000, 5000), 1.0f);      // in step
}

}  // namespace

namespace {
TEST(LoopClose, CloseRequestEndsTheGame) {
  quit_requested = 0;
  dispatch_event(WEXO_CLOSE_REQUEST, 1);
  EXPECT_EQ(quit_requested, 1);
  quit_requested = 0;
}
}  // namespace
