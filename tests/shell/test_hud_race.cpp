// The HUD and the results board in a real race of the starter pack: start-up, four
// robots over one lap, a frame drawn mid-race and at the end, each saved with the
// screenshot code (test_tmp/hud_race.png and test_tmp/hud_results.png to look at).
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <ode/ode.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/files/files_local.h"
#include "core/image/image.h"
#include "platform/wexo.h"
#include "race/race.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/loop_local.h"
#include "shell/shell.h"
#include "shell/shell_local.h"
#include "shell/hud.h"
#include "sim/bike/bike.h"
#include "world/scene/scene.h"

namespace {

std::string frame_to(const std::string &home, int number, const std::string &copy) {
  loop.hud_shown = 1;
  loop.mode = 3;
  loop_frame(shell_window());
  screenshot_save();
  char name[64];
  snprintf(name, sizeof name, "screenshot%03d.png", number);
  std::string shot = home + "/Vorlane/" + name;
  std::string cmd = "cp '" + shot + "' '" + copy + "'";
  if (system(cmd.c_str()) != 0) return "";
  return shot;
}

// Starts the game on the starter pack with `home` (made by the caller) as its home
// folder; returns what shell_startup returns.
int start_game(const char *home, std::vector<std::string> args) {
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  fs_reset();
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(&a[0]);
  return shell_startup((int)argv.size(), argv.data());
}

TEST(HudRace, HudMidRaceAndResultsBoardAtTheEnd) {
  char home[] = "/tmp/vl_hudraceXXXXXX";
  ASSERT_TRUE(mkdtemp(home));
  int rc = start_game(home, {"vorlane", "--nosound", "--width=640", "--height=480", "--track", "rabbithill",
                             "--draw-time", "1"});
  if (rc == 1) GTEST_SKIP() << "no display for the window";
  ASSERT_EQ(rc, -1);
  menu_screen = -1;
  int lineup[RIDER_SLOTS] = {2, 2, 2, 2};
  race_start(lineup, 0, 0, 0, 1, cfg_skill.current);
  ASSERT_GE(standings_count, 2);
  std::string dir = std::string(VL_BINARY_DIR) + "/test_tmp";
  mkdir(dir.c_str(), 0755);
  for (int t = 0; t < 128 * 40; t++) world_tick();
  std::string mid = frame_to(home, 1, dir + "/hud_race.png");
  EXPECT_FALSE(mid.empty());
  for (int t = 0; t < 128 * 400 && !results_final; t++) world_tick();
  EXPECT_EQ(results_final, 1);
  std::string end = frame_to(home, 2, dir + "/hud_results.png");
  EXPECT_FALSE(end.empty());
  uint8_t *px = nullptr;
  int w = 0, h = 0, ch = 0;
  ASSERT_EQ(pngio_read_texture(end.c_str(), &px, &w, &h, &ch), 1);
  EXPECT_EQ(w, window_width);
  EXPECT_EQ(h, window_height);
  free(px);
  quit_requested = 1;
  EXPECT_EQ(shell_shutdown(), 0);
  EXPECT_EQ(system((std::string("rm -rf '") + home + "'").c_str()), 0);
}

// The lean ring is drawn after the pit board's text: it must not come out textured with
// the font (which left it invisible). The watched bike is tilted well past 36 degrees,
// so the ring is red; the same HUD with the ring switched off is the reference.
TEST(HudRace, LeanRingShowsOverTheHud) {
  char home[] = "/tmp/vl_hudleanXXXXXX";
  ASSERT_TRUE(mkdtemp(home));
  int rc = start_game(home, {"vorlane", "--nosound", "--width=640", "--height=480", "--track", "rabbithill"});
  if (rc == 1) GTEST_SKIP() << "no display for the window";
  ASSERT_EQ(rc, -1);
  ASSERT_TRUE(watched_slot >= 0 && rider_bike[watched_slot]);
  dMatrix3 R;
  dRFromAxisAndAngle(R, 0, 0, 1, 0.8);  // rolled 46 degrees
  dBodySetRotation(bike_frame_body(rider_bike[watched_slot]), R);
  WexoWindow *win = shell_window();
  const FrameInfo *f = wexo_gl_begin_frame(win);
  ASSERT_NE(f, nullptr);
  int W = f->width, H = f->height;
  std::vector<uint8_t> with((size_t)W * H * 3), without((size_t)W * H * 3);
  for (int on = 1; on >= 0; on--) {
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene_projection(W, H);
    cfg_lean_indicator.current = on;
    hud_draw(watched_slot);
    glFinish();
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, on ? with.data() : without.data());
  }
  wexo_gl_end_frame(win);
  cfg_lean_indicator.current = 1;
  // Pixels the ring made redder, and where they lie: in the ring's band of radii.
  int redder = 0, outside = 0;
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      size_t i = ((size_t)y * W + x) * 3;
      if (with[i] < without[i] + 8 || with[i + 1] > without[i + 1] + 2) continue;
      redder++;
      float r = hypotf(x + 0.5f - W / 2.0f, y + 0.5f - H / 2.0f) / (H / 2.0f * 0.93361f);
      if (r < 0.45f || r > 1.05f) outside++;
    }
  EXPECT_GT(redder, 2000);
  EXPECT_LT(outside, redder / 50 + 1);
  quit_requested = 1;
  EXPECT_EQ(shell_shutdown(), 0);
  EXPECT_EQ(system((std::string("rm -rf '") + home + "'").c_str()), 0);
}

}  // namespace
