// The screens that show the network race, drawn in the real game's window: the
// Multiplayer screen's rider table and the overlay's ping line, for a client whose
// race tables are filled as the server's race set-up fills them. The frames are saved
// with the screenshot code (test_tmp/net_rider_table_<w>x<h>.png, net_ping_<w>x<h>.png) to
// look at, in a 4:3, a 16:9 and a 16:10 window, and their pixels are checked where the table
// and the line must be.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/files/files_local.h"
#include "core/image/image.h"
#include "core/util/console.h"
#include "core/util/udp.h"
#include "race/net/net.h"
#include "race/net/net_local.h"
#include "race/race.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/loop_local.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "shell/shell_local.h"

namespace {

struct Shot {
  uint8_t *px = nullptr;
  int w = 0, h = 0, ch = 0;
  ~Shot() { free(px); }
  // Pixels of the band y0..y1 (fractions of the height from the top) over the left x1
  // fraction of the width that differ from the other shot by more than 64 in a channel.
  int differ(const Shot &o, float y0, float y1, float x1) const {
    if (o.w != w || o.h != h || o.ch != ch) return -1;
    int n = 0;
    for (int y = (int)(y0 * h); y < (int)(y1 * h); y++)
      for (int x = 0; x < (int)(x1 * w); x++) {
        const uint8_t *p = px + ((size_t)y * w + x) * ch, *q = o.px + ((size_t)y * w + x) * ch;
        if (abs(p[0] - q[0]) > 64 || abs(p[1] - q[1]) > 64 || abs(p[2] - q[2]) > 64) n++;
      }
    return n;
  }
};

// Draws a frame and saves it with the screenshot code; the saved file, copied to `copy`.
std::string frame_to(const std::string &home, const std::string &copy, Shot *shot) {
  std::string dir = home + "/Vorlane";
  if (system(("rm -f '" + dir + "'/screenshot*.png").c_str()) != 0) return "";
  loop.hud_shown = 1;
  loop.mode = 3;
  con_shown = 0;  // the console lines would move with the lines above them
  loop_frame(shell_window());
  screenshot_save();
  std::string file;
  if (DIR *d = opendir(dir.c_str())) {
    while (struct dirent *e = readdir(d))
      if (strncmp(e->d_name, "screenshot", 10) == 0) file = dir + "/" + e->d_name;
    closedir(d);
  }
  if (file.empty() || system(("cp '" + file + "' '" + copy + "'").c_str()) != 0) return "";
  if (pngio_read_texture(file.c_str(), &shot->px, &shot->w, &shot->h, &shot->ch) != 1) return "";
  return file;
}

struct Window {
  int width, height, riders;
};
class NetScreens : public ::testing::TestWithParam<Window> {};

TEST_P(NetScreens, RiderTableAndPingLine) {
  const int width = GetParam().width, height = GetParam().height;
  char home[] = "/tmp/vl_netscreensXXXXXX";
  ASSERT_TRUE(mkdtemp(home));
  setenv("XDG_DATA_HOME", home, 1);
  mkdir((std::string(home) + "/Vorlane").c_str(), 0755);
  FILE *config = fopen((std::string(home) + "/Vorlane/config").c_str(), "w");
  ASSERT_TRUE(config);
  fputs("video_mode=Windowed\n", config);
  fclose(config);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  fs_reset();
  std::vector<std::string> args = {"vorlane", "--nosound", "--width=" + std::to_string(width),
                                   "--height=" + std::to_string(height), "--track", "rabbithill"};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(&a[0]);
  int rc = shell_startup((int)argv.size(), argv.data());
  if (rc == 1) GTEST_SKIP() << "no display for the window";
  ASSERT_EQ(rc, -1);
  // Only the ping line on the overlay (a test before this one may have left the others on).
  cfg_draw_fps = cfg_draw_time = 0;
  cfg_draw_ping = 1;
  shell_opts.draw_render_stats = 0;

  // Slot 3 is the local player, network riders around it; one name is far longer than
  // its column.
  net_reset();
  int lineup[RIDER_SLOTS] = {};
  const char *bikes[3] = {"kx125", "yz250f_se(2006)", "rm125"};
  // Slots 0 to 13 but 4, or every slot: the table scales down to hold 40 rows.
  std::vector<int> slots;
  for (int slot = 0; slot < RIDER_SLOTS && (int)slots.size() < GetParam().riders; slot++)
    if (slot != 4 || GetParam().riders == RIDER_SLOTS) slots.push_back(slot);
  for (int slot : slots) {
    char text[200];
    if (slot == 3)
      snprintf(text, sizeof text, "crf250(2009)\n999\nKip Dirtwell");
    else if (slot == 5)
      snprintf(text, sizeof text, "%s\n%d\nAlexandrina Montgomery-Featherstonehaugh the Third", bikes[slot % 3],
               20 + slot);
    else
      snprintf(text, sizeof text, "%s\n%d\nRider %d", bikes[slot % 3], 20 + slot, slot);
    net_rider_info_parse(slot, text);
    net.slot_kinds[slot] = slot == 3 ? NET_SLOT_LOCAL : NET_SLOT_REMOTE;
    net.ping[slot] = 3 + slot * 2;
    lineup[slot] = slot == 3 ? 1 : 5;
  }
  net.sock = udp_open();
  ASSERT_GE(net.sock, 0);
  net.local_slot = 3;
  net.race_slot = 3;
  net.race_id = 1;
  snprintf(net.track, sizeof net.track, "%s", "rabbithill");
  race_start(lineup, 0, 0, 0, 1, 0);
  net_state_set(NET_RUNNING);
  for (int t = 0; t < 128; t++) world_tick();
  net.tick_estimate = race_tick + 6;

  std::string dir = std::string(VL_BINARY_DIR) + "/test_tmp";
  mkdir(dir.c_str(), 0755);
  menu_screen = 13;
  menu_highlight = 0;
  Shot table, set_up;
  ASSERT_FALSE(frame_to(home, dir + "/net_rider_table_" + size + ".png", &table).empty());
  // Before the race runs there is no table: the difference is the table, below the four
  // items (the top quarter) and inside the wide column.
  net_state_set(NET_RACE_SET_UP);
  ASSERT_FALSE(frame_to(home, dir + "/net_set_up_" + size + ".png", &set_up).empty());
  net_state_set(NET_RUNNING);
  EXPECT_GT(table.differ(set_up, 0.25f, 0.7f, 1.0f), 2000);
  EXPECT_EQ(table.differ(set_up, 0.0f, 0.24f, 1.0f), 0);
  if (GetParam().riders < 20) {  // 40 rows reach the bottom
    EXPECT_EQ(table.differ(set_up, 0.71f, 1.0f, 1.0f), 0);
  }

  // The ping line is the overlay's first line, with the menus closed.
  menu_screen = -1;
  Shot ping, none;
  ASSERT_FALSE(frame_to(home, dir + "/net_ping_" + size + ".png", &ping).empty());
  cfg_draw_ping = 0;
  ASSERT_FALSE(frame_to(home, dir + "/net_no_ping_" + size + ".png", &none).empty());
  cfg_draw_ping = 1;
  EXPECT_GT(ping.differ(none, 0.0f, 0.02f, 0.3f), 100);
  EXPECT_EQ(ping.differ(none, 0.03f, 0.2f, 0.3f), 0);  // the lines below: nothing moved

  quit_requested = 1;
  net_reset();
  EXPECT_EQ(shell_shutdown(), 0);
  EXPECT_EQ(system((std::string("rm -rf '") + home + "'").c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, NetScreens,
                         ::testing::Values(Window{640, 480, 13}, Window{854, 480, 13}, Window{768, 480, 40}),
                         [](const ::testing::TestParamInfo<Window> &i) {
                           return std::to_string(i.param.width) + "x" + std::to_string(i.param.height) + "_" +
                                  std::to_string(i.param.riders) + "riders";
                         });

}  // namespace
