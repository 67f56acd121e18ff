// The HUD and the results board in a real race of the starter pack: start-up, four
// robots over one lap, a frame drawn mid-race and at the end, each saved with the
// screenshot code (test_tmp/hud_race.png and test_tmp/hud_results.png to look at).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/files/files_local.h"
#include "core/image/image.h"
#include "race/race.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/loop_local.h"
#include "shell/shell.h"
#include "shell/shell_local.h"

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

TEST(HudRace, HudMidRaceAndResultsBoardAtTheEnd) {
  char home[] = "/tmp/vl_hudraceXXXXXX";
  ASSERT_TRUE(mkdtemp(home));
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  fs_reset();
  std::vector<std::string> args = {"vorlane", "--nosound", "--width=640", "--height=480", "--track", "rabbithill",
                                   "--draw-time", "1"};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(&a[0]);
  int rc = shell_startup((int)argv.size(), argv.data());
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

}  // namespace
