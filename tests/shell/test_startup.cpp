/*
 * Runs the shell's start-up, main loop and shut-down inside the test process and judges them by
 * return code, step trace, saved config and log text. The tests that start the shell first point
 * the environment at a fresh temporary home and call fs_reset, so that no folder settled earlier
 * is reused. They then pass an argument list to shell_startup or shell_main. The remaining tests
 * check how render values are derived from the settings and where ODE's messages end up. Settings,
 * clock hooks and environment are shared by the whole process, so tests put back what later ones
 * could trip over.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "core/files/files_local.h"
#include "platform/wexo.h"
#include "platform/wexo_test.h"
#include "race/race.h"
#include "shell/config.h"
#include "shell/loop_local.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "test_files.h"

namespace {

// Start-up, one frame and shut-down in-process, on the starter pack. Needs a
// display for the window (the test suite runs under a virtual X server).
TEST(Startup, RunsInOrderAndSavesTheCommandLineWidth) {
  // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char home[] = "/tmp/vl_homeXXXXXX";
  ASSERT_TRUE(mkdtemp(home));
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  fs_reset();
  std::vector<std::string> args = {"vorlane", "--nosound", "--width=800", "--track", "rabbithill"};
  std::vector<char *> argv;
  // The pointers reach into the strings of args, which must therefore stay alive and unchanged
  // while argv is in use.
  for (auto &a : args) argv.push_back(&a[0]);
  int rc = shell_startup((int)argv.size(), argv.data());
  std::string trace = shell_trace_text();
  // A start that failed after tracing the window step but before audio is taken as a missing
  // display and skipped. Other failures fall through to the assertion on rc, where -1 means that
  // start-up finished and the loop may run.
  if (rc == 1 && trace.find("window") != std::string::npos && trace.find("audio") == std::string::npos)
    GTEST_SKIP() << "no display for the window";
  ASSERT_EQ(rc, -1) << trace;
  // the start-up race leaves the free camera over the watched rider, not at the origin
  ASSERT_TRUE(watched_slot >= 0 && rider_bike[watched_slot]);
  const dReal *at_rider = dBodyGetPosition(bike_frame_body(rider_bike[watched_slot]));
  // The camera is expected straight above the rider: same x and z, and 5 higher in y.
  EXPECT_NEAR(loop.free_cam.pos[0], at_rider[0], 1e-3);
  EXPECT_NEAR(loop.free_cam.pos[1], at_rider[1] + 5.0, 1e-3);
  EXPECT_NEAR(loop.free_cam.pos[2], at_rider[2], 1e-3);
  // Set before the loop is entered, so that main_loop returns by itself with nobody there to quit.
  quit_requested = 1;
  main_loop(shell_window());
  EXPECT_EQ(shell_shutdown(), 0);
  // Fetched again because the earlier copy was taken before the loop and the shut-down had added
  // their steps.
  trace = shell_trace_text();
  const char *order[] = {"find data", "video modes", "config read", "command line", "track list", "window",
                         "audio", "first frame", "bindings", "physics", "loop", "disconnect", "bikes",
                         "track free", "audio close", "window close", "config write", "done"};
  size_t at = 0;
  for (const char *step : order) {
    // The newline keeps "window" from matching "window close". Each search begins where the
    // previous step was found, so a step that only occurs earlier in the trace counts as missing.
    size_t p = trace.find(std::string(step) + "\n", at);
    ASSERT_NE(p, std::string::npos) << step << " missing or out of order in:\n" << trace;
    at = p;
  }
  std::string config = test_file_bytes(std::string(home) + "/Vorlane/config");
  // With the newline included, a longer number such as 8000 would not pass for 800.
  EXPECT_NE(config.find("xres=800\n"), std::string::npos) << config;
  std::string log = test_file_bytes(std::string(home) + "/Vorlane/lastlog.txt");
  EXPECT_NE(log.find("Deallocating bikes"), std::string::npos);
  EXPECT_EQ(log.find("Can't find game data"), std::string::npos);
}

// A window that never becomes ready: an orderly shut-down (settings saved), and the
// exit code of a failed start.
void no_sleep(int64_t, int32_t) {}
TEST(Startup, WindowNeverReadyIsAFailedStart) {
  char home[] = "/tmp/vl_homeXXXXXX";
  ASSERT_TRUE(mkdtemp(home));
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  fs_reset();
  std::vector<std::string> args = {"vorlane", "--nosound", "--width=720"};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(&a[0]);
  // The refusals and the sleep that returns at once belong together: start-up can use up its
  // retries for a ready window without the test waiting in real time.
  wexo_test_refuse_frames(1000);
  wexo_set_clock_hooks(nullptr, no_sleep);
  int rc = shell_main((int)argv.size(), argv.data());
  // Hooks and refusals are undone before the first check, since GTEST_SKIP leaves the function and
  // later tests would inherit them.
  wexo_set_clock_hooks(nullptr, nullptr);
  wexo_test_refuse_frames(0);
  std::string trace = shell_trace_text();
  if (trace.find("audio") == std::string::npos) GTEST_SKIP() << "no display for the window";
  EXPECT_EQ(trace.find("first frame"), std::string::npos) << trace;
  // The settings must be written even though no frame was ever shown.
  EXPECT_NE(trace.find("config write"), std::string::npos) << trace;
  EXPECT_EQ(rc, 1);
  EXPECT_NE(test_file_bytes(std::string(home) + "/Vorlane/config").find("xres=720\n"), std::string::npos);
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
  // Only start-up runs inside the capture, so the message searched for below must come from it.
  testing::internal::CaptureStderr();
  int rc = shell_startup(1, argv);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find("Can't find game data"), std::string::npos);
}

}  // namespace

namespace {

// Start-up step 11: conversions to integers truncate the result, not the setting.
TEST(Startup, DerivedRenderValues) {
  // The first six fields are settings to apply, the rest are the values expected from them.
  struct Case {
    float ground_detail, ground_levels, model_detail, model_texture;
    int dim, roost;
    float tolerance;
    int first_level, size;
    float lod_scale, lod_bias;
    int reduction;
  } cases[] = {
      {70, 9, 50, 9, 1, 1000, 0.125f / 70, 1, 64, 1.0f, 0.0f, 1},          // the Compatibility preset
      {100, 9.5f, 0, 9.5f, 5, 10, 0.00125f, 0, 1024, 8.0f, 50.0f, 0},     // 2 cubed; 10 - 9.5 truncates to 0
      {50, 0, 100, 0, 0, 0, 0.0025f, 10, 32, 0.0f, 0.0f, 10},
      {1, 12, 20, 11, 2, 500, 0.125f, 0, 128, 4.096f, 25.0f, 0},          // 1.6 cubed; above 10 levels clamps
  };
  for (const Case &c : cases) {
    cfg_ground_detail.value = c.ground_detail;
    cfg_ground_texture_detail.value = c.ground_levels;
    cfg_model_detail.value = c.model_detail;
    cfg_model_texture_detail.value = c.model_texture;
    cfg_ground_texture_dim.current = c.dim;
    cfg_roost_density.value = (float)c.roost;
    // Worked from the rows: tolerance is 0.125 / ground detail, so 50 gives 0.0025. The first
    // level is 10 minus the ground levels, cut to an integer and not below 0. The size is 32
    // doubled dim times, so 5 gives 1024. The model scale is (2 - detail / 50) cubed, so 20 gives
    // 1.6 cubed = 4.096.
    shell_derive_render_values();
    EXPECT_FLOAT_EQ(terrain_detail_tolerance, c.tolerance) << c.ground_detail;
    EXPECT_EQ(ground_texture_first_level, c.first_level) << c.ground_levels;
    EXPECT_EQ(ground_texture_size, c.size) << c.dim;
    EXPECT_NEAR(model_lod_scale, c.lod_scale, 1e-5) << c.model_detail;
    EXPECT_FLOAT_EQ(model_lod_bias, c.lod_bias) << c.model_detail;
    EXPECT_EQ(texture_detail_reduction, c.reduction) << c.model_texture;
    EXPECT_EQ(roost_frequency, c.roost);
  }
  // The settings are globals, so the values of the first row are put back for the tests that
  // follow.
  cfg_ground_detail.value = 70;
  cfg_ground_texture_detail.value = 9;
  cfg_model_detail.value = 50;
  cfg_model_texture_detail.value = 9;
  cfg_ground_texture_dim.current = 1;
  cfg_roost_density.value = 1000;
}

// ODE's reports land in the game log; its errors end the process (ODE must not
// get control back). The death test re-runs this test in a fresh process, whose
// log is not yet named.
TEST(Startup, OdeReportsGoToTheLog) {
  std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Set only in the re-run child, which inherits it from the parent. Both processes thus agree on
  // one log file, and the parent can read what the child wrote.
  const char *dir = getenv("VL_ODE_LOG_DIR");
  std::string path;
  if (dir) {
    path = std::string(dir) + "/lastlog.txt";
  } else {
    char tmp[] = "/tmp/vl_odelogXXXXXX";
    ASSERT_TRUE(mkdtemp(tmp));
    setenv("VL_ODE_LOG_DIR", tmp, 1);
    path = std::string(tmp) + "/lastlog.txt";
  }
  // dError must not return here: the child has to leave with code 1 and the error text on stderr.
  EXPECT_EXIT(
      {
        unsetenv("WEXO_LOGFILE");
        wexo_log_name(path.c_str());
        shell_ode_handlers_install();
        dMessage(3, "contact count %d", 7);
        dError(1, "bad world %s", "setup");
      },
      testing::ExitedWithCode(1), "ODE Error 1: bad world setup");
  std::string log = test_file_bytes(path);
  EXPECT_NE(log.find("] ODE Message 3: contact count 7\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] ODE Error 1: bad world setup\n"), std::string::npos) << log;
  EXPECT_DEATH(
      {
        shell_ode_handlers_install();
        dDebug(2, "internal");
      },
      "ODE INTERNAL ERROR 2: internal");
  // Cleared so that a repeated run of this test makes a folder of its own instead of taking itself
  // for the child.
  unsetenv("VL_ODE_LOG_DIR");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
