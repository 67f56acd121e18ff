#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/files_local.h"
#include "shell/config.h"
#include "shell/loop_local.h"
#include "shell/shell.h"

namespace {

std::string slurp(const std::string &path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Start-up, one frame and shut-down in-process, on the starter pack. Needs a
// display for the window (the test suite runs under a virtual X server).
TEST(Startup, RunsInOrderAndSavesTheCommandLineWidth) {
  char home[] = "/tmp/vl_homeXXXXXX";
  ASSERT_TRUE(mkdtemp(home));
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  fs_reset();
  std::vector<std::string> args = {"vorlane", "--nosound", "--width=800", "--track", "rabbithill"};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(&a[0]);
  int rc = shell_startup((int)argv.size(), argv.data());
  std::string trace = shell_trace_text();
  if (rc == 1 && trace.find("window") != std::string::npos && trace.find("audio") == std::string::npos)
    GTEST_SKIP() << "no display for the window";
  ASSERT_EQ(rc, -1) << trace;
  quit_requested = 1;
  main_loop(shell_window());
  EXPECT_EQ(shell_shutdown(), 0);
  trace = shell_trace_text();
  const char *order[] = {"find data", "video modes", "config read", "command line", "track list", "window",
                         "audio", "first frame", "bindings", "physics", "loop", "disconnect", "bikes",
                         "track free", "audio close", "window close", "config write", "done"};
  size_t at = 0;
  for (const char *step : order) {
    size_t p = trace.find(std::string(step) + "\n", at);
    ASSERT_NE(p, std::string::npos) << step << " missing or out of order in:\n" << trace;
    at = p;
  }
  std::string config = slurp(std::string(home) + "/Vorlane/config");
  EXPECT_NE(config.find("xres=800\n"), std::string::npos) << config;
  std::string log = slurp(std::string(home) + "/Vorlane/lastlog.txt");
  EXPECT_NE(log.find("Deallocating bikes"), std::string::npos);
  EXPECT_EQ(log.find("Can't find game data"), std::string::npos);
}

TEST(Startup, NoGameDataIsAFailure) {
  char home[] = "/tmp/vl_homeXXXXXX";
  ASSERT_TRUE(mkdtemp(home));
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", home, 1);  // a folder without the game data
  setenv("VL_NO_DIALOGS", "1", 1);
  fs_reset();  // the data folders are found once per run
  char a0[] = "vorlane";
  char *argv[] = {a0, nullptr};
  testing::internal::CaptureStderr();
  int rc = shell_startup(1, argv);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find("Can't find game data"), std::string::npos);
}

}  // namespace
