#include <gtest/gtest.h>

#include <signal.h>

#include <deque>

#include "platform/wexo.h"
#include "platform/wexo_test.h"
#include "platform/platform_local.h"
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

// A signal that arrives during a long locked frame ends the wait at the next piece of
// sleep, not at the frame's end.
int sleeps_until_signal;
int64_t slept_us;
void signalling_sleep(int64_t s, int32_t us) {
  virtual_us += s * 1000000 + us;
  slept_us += s * 1000000 + us;
  if (--sleeps_until_signal == 0) raise(SIGTERM);
}

TEST_F(Loop, NoSleepOutlastsAPendingQuit) {
  wexo_signals_install();
  wexo_set_clock_hooks(fake_clock, signalling_sleep);
  shell_opts.lock_fps = 1;  // a whole second a frame
  sleeps_until_signal = 3;
  slept_us = 0;
  virtual_us += 1000;
  pacing_advance();
  EXPECT_LE(slept_us, 3 * 7813 + 10);
  EXPECT_DOUBLE_EQ(loop.target, 1.0);  // the frame still advances as locked
  // Signalled already: the next frame does not sleep at all.
  slept_us = 0;
  pacing_advance();
  EXPECT_EQ(slept_us, 0);
  wexo_signal_take();
}

// At a frame rate where most frames run no step, the close request still ends the
// loop after the frame it came in.
int guard_sleeps;
void guarded_sleep(int64_t s, int32_t us) {
  signalling_sleep(s, us);
  if (++guard_sleeps > 100000) quit_requested = 1;  // a loop that never sees the request
}

TEST_F(Loop, QuitIsHonouredInAFrameWithoutSteps) {
  wexo_signals_install();
  wexo_set_clock_hooks(fake_clock, guarded_sleep);
  shell_opts.lock_fps = 1000;
  sleeps_until_signal = 1;
  guard_sleeps = 0;
  quit_requested = 0;
  loop.simulated = 1.0 / 128.0;  // one step ahead of the target: this frame runs none
  double before = loop.simulated;
  main_loop(nullptr);
  int frames = 0;
  for (int h : frame_histogram) frames += h;
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(loop.simulated, before);  // no step ran
  quit_requested = 0;
  wexo_signal_take();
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

#include <math.h>

#include <ode/ode.h>

#include "sim/bike/bike.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_fixture.h"

namespace {

// The per-step drive of the watched rider and the cameras, on a real bike over a
// flat field 10 ft up.
class LoopRider : public ::testing::Test {
 protected:
  void SetUp() override {
    dInitODE2(0);
    world = dWorldCreate();
    dWorldSetGravity(world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
    field = field_make(6, 2.0f, [](int, int) { return 10.0f; });
    saved_terrain = terrain;
    terrain = field;
    race_slots_reset();
    shell_opts = ShellOptions();
    cmdline_defaults();
    loop_reset();
    menu_screen = -1;
    watched_slot = 0;
    spy_mode = 0;
    bike = bike_create(world, "crf250(2009)", 0, "1", nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bike, nullptr);
    bike_translate(bike, 128.0f, 10.25f, 128.0f);
    rider_bike[0] = bike;
    rider_driver[0] = DRIVER_LOCAL;
  }
  void TearDown() override {
    for (int i = 0; i < RIDER_SLOTS; i++) {
      bike_free(rider_bike[i]);
      rider_bike[i] = nullptr;
    }
    race_slots_reset();
    dJointGroupDestroy(contact_group);
    dWorldDestroy(world);
    dCloseODE();
    contact_group = nullptr;
    world = nullptr;
    terrain = saved_terrain;
    FieldDeleter()(field);
    cfg_sticky_dab.current = 0;
    cfg_reverse_steering.current = 1;
  }
  void drive(float steer, float clutch, float dab) {
    float ch[9] = {steer, 0, 0, 0, 0, clutch, dab, 0, 0};
    drive_local_rider(bike, ch);
  }
  Terrain *field = nullptr, *saved_terrain = nullptr;
  Bike *bike = nullptr;
};

TEST_F(LoopRider, SteeringIsReversedByDefault) {
  drive(0.5f, 0, 0);
  EXPECT_FLOAT_EQ(bike->steer, -0.5f);
  cfg_reverse_steering.current = 0;
  drive(0.5f, 0, 0);
  EXPECT_FLOAT_EQ(bike->steer, 0.5f);
}

TEST_F(LoopRider, ClutchInAtOnceOutWithinAQuarterSecond) {
  drive(0, 1.0f, 0);
  EXPECT_FLOAT_EQ(bike_clutch_get(bike), 0.0f);
  drive(0, 0.5f, 0);  // half travel: 1 - 0.5 * 8/7 = 3/7, above 0, so it eases out
  EXPECT_FLOAT_EQ(bike_clutch_get(bike), 4.0f / 128.0f);
  int steps = 1;
  while (bike_clutch_get(bike) < 1.0f && steps < 100) {
    drive(0, 0, 0);
    steps++;
  }
  EXPECT_EQ(steps, 32);
}

TEST_F(LoopRider, StickySitDabTogglesOnPresses) {
  cfg_sticky_dab.current = 1;
  const float presses[] = {1, 1, 1, 0, 0, 1, 0, 0.4f, 0.6f};
  const float want[] = {1, 1, 1, 1, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; i++) {
    drive(0, 0, presses[i]);
    EXPECT_FLOAT_EQ(bike->sit_dab, want[i]) << "step " << i;
  }
}

TEST_F(LoopRider, ChaseCameraBehindAndAboveTheRider) {
  float cam[3], rot[9];
  chase_camera(bike, cam, rot);
  dVector3 p;
  dBodyGetRelPointPos(bike_frame_body(bike), 0, 2.52, 0.52, p);
  EXPECT_NEAR(hypot(cam[0] - p[0], cam[2] - p[2]), 10.0, 1e-3);
  EXPECT_NEAR(cam[1], fmax(p[1] + 5.0, 15.0), 1e-3);
  // Column 2 of the rotation is -forward: it points from the target back to the camera.
  double back[3] = {cam[0] - p[0], cam[1] - p[1], cam[2] - p[2]};
  double len = sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(rot[i * 3 + 2], back[i] / len, 1e-4);
  // A frame pointing straight up has no horizontal facing: the last heading is kept.
  float cam2[3], rot2[9];
  bike_rotate(bike, 1, 0, 0, (float)M_PI / 2);
  chase_camera(bike, cam2, rot2);
  for (int i = 0; i < 9; i++) EXPECT_TRUE(std::isfinite(rot2[i]));
  for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite(cam2[i]));
}

TEST_F(LoopRider, FreeCameraStaysAboveTheGround) {
  rider_driver[0] = DRIVER_STATES;
  loop.free_cam.pos[0] = 100, loop.free_cam.pos[1] = 0, loop.free_cam.pos[2] = 100;
  float ch[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};  // forward, looking along +z
  for (int i = 0; i < 256; i++) free_camera_step(ch);  // +80/128 a step, less the drag of 60/128
  EXPECT_NEAR(loop.free_cam.speed, 40.0f, 1e-3);
  EXPECT_NEAR(loop.free_cam.pos[1], 12.0f, 1e-4);  // 2 ft above the averaged ground
  EXPECT_NEAR(loop.free_cam.pos[2], 100.0f + 40.0f, 0.5f);
  EXPECT_FLOAT_EQ(loop.free_cam.pos[0], 100.0f);
  // Released, the drag stops it without going backwards.
  float none[9] = {0};
  for (int i = 0; i < 200; i++) free_camera_step(none);
  EXPECT_EQ(loop.free_cam.speed, 0.0f);
}

// Start-up's race places the free camera over the watched bike before the loop state
// is set up; the loop keeps that place (and starts with no turn or speed).
TEST_F(LoopRider, FreeCameraKeepsThePlaceOfTheStartUpRace) {
  loop.free_cam.yaw = 1, loop.free_cam.speed = 30;
  const float p[3] = {120, 15, 130};
  shell_free_camera_place(p);
  loop_reset();
  for (int i = 0; i < 3; i++) EXPECT_EQ(loop.free_cam.pos[i], p[i]);
  EXPECT_EQ(loop.free_cam.yaw, 0.0f);
  EXPECT_EQ(loop.free_cam.speed, 0.0f);
}

TEST_F(LoopRider, OrbitControls) {
  rider_driver[0] = DRIVER_STATES;
  float ch[9] = {1, 1, 0, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 1000; i++) orbit_step(ch);
  EXPECT_FLOAT_EQ(loop.orbit_distance, 0.25f);
  EXPECT_LE(fabsf(loop.orbit_angle), (float)M_PI);
  EXPECT_NEAR(loop.orbit_angle, remainder(1000 * M_PI / 512, 2 * M_PI), 1e-3);
  EXPECT_NEAR(loop.orbit_height, 5.0f + 1000.0f / 128.0f, 1e-3);
}

TEST_F(LoopRider, TabCyclesTheViews) {
  loop.mode = 0;
  const int plain[] = {3, 4, 0, 3};
  for (int want : plain) {
    dispatch_event(9, 1);
    EXPECT_EQ(loop.mode, want);
  }
  shell_opts.editor = 1;
  loop.mode = 0;
  dispatch_event(9, 1);
  EXPECT_EQ(loop.mode, 2);
  dispatch_event(9, 1);  // leaving the editor: the bike stands on the ground again
  EXPECT_EQ(loop.mode, 3);
  loop.mode = 5;
  dispatch_event(9, 1);
  EXPECT_EQ(loop.mode, 5);
}

TEST_F(LoopRider, PreviousBikeWhileRidingNeedsSpyMode) {
  standings_count = 3;
  standings_live[0].slot = 4;
  standings_live[1].slot = 0;
  standings_live[2].slot = 9;
  ctl_prev_bike.key_code = 0x1033;
  ctl_next_bike.key_code = 0x1034;
  loop.mode = 0;
  dispatch_event(0x1033, 1);
  EXPECT_EQ(watched_slot, 0);
  spy_mode = 1;
  dispatch_event(0x1033, 1);
  EXPECT_EQ(watched_slot, 4);
  dispatch_event(0x1033, 1);  // already the first row
  EXPECT_EQ(watched_slot, 4);
  rider_driver[4] = DRIVER_ROBOT;
  spy_mode = 0;
  dispatch_event(0x1034, 1);
  EXPECT_EQ(watched_slot, 0);
  rider_driver[4] = DRIVER_STATES;
  standings_count = 0;
}

}  // namespace
