// Console commands, chat refusal and the entry history.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/files/files_local.h"
#include "core/util/console.h"
#include "race/race.h"
#include "shell/config.h"
#include "shell/console.h"
#include "shell/shell.h"
#include "shell_home.h"
#include "world/track/gates.h"
#include "world/track/track.h"

namespace {

// These codes lie above 255, so no character sent by type(), which casts to unsigned char, can
// match a bound key.
enum { K_UP = 1001, K_DOWN, K_PGUP, K_PGDN, K_ENTER, K_KPENTER };

class Console : public ::testing::Test {
 protected:
  // The console, its entry and the settings are globals that outlive a test, so they are put back
  // before each one.
  void SetUp() override {
    config_defaults();
    console_reset();
    con_clear();
    menu_keys[MK_UP] = K_UP;
    menu_keys[MK_DOWN] = K_DOWN;
    menu_keys[MK_PAGE_UP] = K_PGUP;
    menu_keys[MK_PAGE_DOWN] = K_PGDN;
    menu_keys[MK_ENTER] = K_ENTER;
    menu_keys[MK_KEYPAD_ENTER] = K_KPENTER;
    menu_console_input.text[0] = 0;
    menu_console_input.cursor = 0;
    menu_console_scroll = 0;
    game_clock = 100;
  }
  void type(const std::string &s) {
    for (char c : s) console_input((unsigned char)c);
  }
  // Clearing the console first makes "" mean that the line printed nothing. The entry is not
  // cleared, so text left there by a refused line comes before s.
  std::string enter(const std::string &s, int key = K_ENTER) {
    con_clear();
    type(s);
    console_input(key);
    const char *l = con_line_back(1);
    return l ? l : "";
  }
  std::string line() { return menu_console_input.text; }
};

TEST_F(Console, CommandAnswers) {
  // The cases share state and must run in this order: the bare /bbopt reports the 7 set just
  // before it, and the second toggle turns spy mode off again.
  struct Case {
    const char *line, *answer;
  } cases[] = {
      {"/togglespy", "Spy mode ON"},
      {"\\togglespy", "Spy mode OFF"},
      {"/bbopt 7", "Billboard optimization window is now 7"},
      {"/bbopt", "Billboard optimization window is now 7"},  // nothing to read: unchanged
      {"/fov 200", "fov set"},
      {"/fov", "Usage: fov <degrees>"},
      {"/fov nan", "Usage: fov <degrees>"},
      {"/forcereload", "Track will be reloaded on next restart"},
      {"/namedemo best", "Not currently recording a demo"},
      {"/savetrackinfo", ""},  // no track: nothing
      {"/camangle 10 20", ""}, // no watched bike: nothing
      {"/pipe 1 2 3", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(enter(c.line), c.answer) << c.line;
  // The 200 was clamped to 170, and the two refused /fov lines after it left that value alone.
  EXPECT_FLOAT_EQ((float)cfg_fov.value, 170.0f);
  EXPECT_EQ(cfg_billboard_optimize_lookahead, 7);
  EXPECT_EQ(force_reload, 1);
  EXPECT_EQ(spy_mode, 0);
}

TEST_F(Console, FpsHistogramZeroesBetweenCalls) {
  // Bucket i holds i + 1 frames and is printed under the label 128 >> i, so bucket 0 shows as
  // 128=1 and bucket 7 as 1=8.
  for (int i = 0; i < 8; i++) frame_histogram[i] = i + 1;
  EXPECT_EQ(enter("/fpshist"), "128=1 64=2 32=3 16=4 8=5 4=6 2=7 1=8 ");
  // Only bucket 3 (128 >> 3 = 16) is filled again, so the zeros elsewhere show that printing
  // cleared the counts.
  frame_histogram[3] = 9;
  EXPECT_EQ(enter("/fpshist", K_KPENTER), "128=0 64=0 32=0 16=9 8=0 4=0 2=0 1=0 ");
}

TEST_F(Console, UnknownCommandStaysInTheEntry) {
  EXPECT_EQ(enter("/nosuch"), "");
  EXPECT_EQ(line(), "/nosuch");
  console_input(K_UP);  // nothing was added to the history
  EXPECT_EQ(line(), "/nosuch");
}

TEST_F(Console, ChatSpamGuardAndOffline) {
  game_clock = 1.5;  // the first 2 s of the program count as spam
  EXPECT_EQ(enter("hello"), "No one likes a spammer");
  EXPECT_EQ(line(), "hello");
  game_clock = 10;
  // Nothing new is typed: "hello" is still in the entry from the refused try, and this Enter sends
  // it. Past the guard it gets the offline answer and the entry is emptied.
  EXPECT_EQ(enter(""), "Not connected to server");
  EXPECT_EQ(line(), "");
  // This is 1.5 s after the line at 10, inside the 2 s window, so a line that reached no server
  // still counts for the guard.
  game_clock = 11.5;
  EXPECT_EQ(enter("again"), "No one likes a spammer");
  EXPECT_EQ(line(), "again");
}

TEST_F(Console, HistoryBrowsingKeepsTheEditedLine) {
  console_input(K_UP);  // no earlier lines
  EXPECT_EQ(line(), "");
  enter("/togglespy");
  enter("/bbopt 3");
  // Typed but not entered, so it is no history line; browsing has to set it aside and give it back
  // below the newest one.
  type("draft");
  console_input(K_UP);
  EXPECT_EQ(line(), "/bbopt 3");
  console_input(K_UP);
  EXPECT_EQ(line(), "/togglespy");
  console_input(K_UP);  // the oldest stays
  EXPECT_EQ(line(), "/togglespy");
  console_input(K_DOWN);
  console_input(K_DOWN);
  EXPECT_EQ(line(), "draft");
  EXPECT_EQ(menu_console_input.cursor, 5);
}

TEST_F(Console, HistoryIsBoundedAndScrollBackClamped) {
  // The numbers run from 0 to 149, so with 99 lines kept the oldest is 150 - 99 = 51; the 200
  // presses of Up overshoot it on purpose.
  for (int i = 0; i < 150; i++) enter("/bbopt " + std::to_string(i));
  for (int i = 0; i < 200; i++) console_input(K_UP);
  EXPECT_EQ(line(), "/bbopt 51");  // 99 lines kept behind the edited one
  for (int i = 0; i < 1200; i++) console_input(K_PGUP);
  EXPECT_EQ(menu_console_scroll, 950);
  for (int i = 0; i < 1200; i++) console_input(K_PGDN);
  EXPECT_EQ(menu_console_scroll, 0);
  // The line never grows past its 119 characters.
  menu_console_input.text[0] = 0;
  menu_console_input.cursor = 0;
  type(std::string(300, 'x'));
  EXPECT_EQ(line().size(), 119u);
}

class TrackInfo : public ShellHomeTest {
 protected:
  void SetUp() override { make_home("trackinfo", false); }
};

TEST_F(TrackInfo, NothingWithoutATrack) {
  track_folder[0] = 0;
  EXPECT_EQ(trackinfo_write(), 0);
}

TEST_F(TrackInfo, StarterTrackFileMatchesTheLoadedTrack) {
  // The track is read from the game folder, while the info file is still written under home, where
  // the test reads it back.
  setenv("VL_HOME", VL_GAME_DIR, 1);
  fs_reset();
  snprintf(track_folder, sizeof track_folder, "%s", "rabbithill");
  ASSERT_EQ(track_load(), 1);
  char hash[41];
  // Each pass writes two hex digits and a terminator that the next pass overwrites; the last
  // terminator lands in hash[40].
  for (int i = 0; i < 20; i++) snprintf(hash + 2 * i, 3, "%02x", track_hash[i]);
  // Twice: the second run replaces the first file.
  for (int i = 0; i < MK_COUNT; i++) menu_keys[i] = 2000 + i;
  con_clear();
  for (int run = 0; run < 2; run++) {
    menu_console_input.text[0] = 0;
    menu_console_input.cursor = 0;
    for (char c : std::string("/savetrackinfo")) console_input((unsigned char)c);
    console_input(menu_keys[MK_ENTER]);
    EXPECT_STREQ(con_line_back(1), "Track info saved to rabbithill.trackinfo");
  }
  std::ifstream f(home + "rabbithill.trackinfo");
  std::stringstream got;
  got << f.rdbuf();
  std::string want = "dir=rabbithill\nlongname=" + std::string(track_long_name) + "\nfirstlap=" +
                     std::to_string(first_lap_count) + "\nnormallap=" + std::to_string(normal_lap_count) +
                     "\nhash=" + hash + "\n";
  EXPECT_EQ(got.str(), want);
  EXPECT_GT(first_lap_count, 0);
  struct stat st;
  // stat must fail here: no temporary file may stay beside the finished one.
  EXPECT_NE(stat((home + "rabbithill.trackinfo.tmp").c_str(), &st), 0);
  track_free();
}

}  // namespace
