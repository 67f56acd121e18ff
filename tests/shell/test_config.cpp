// The settings file: the default file byte for byte, round trips, damaged lines, the
// Stability rule, bindings and a write that fails.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "core/files/files.h"
#include "core/files/files_local.h"
#include "platform/wexo.h"
#include "shell/config.h"
#include "sim/bike/bike.h"
#include "shell_home.h"
#include "test_files.h"

namespace {

void write_file(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

std::string fixture(const char *name) {
  return test_file_bytes_or_missing(std::string(VL_FIXTURES) + "/config/" + name);
}

// A failing write logs; the first log line of a process fixes where the log goes, so
// failures run in a child process and leave the log to the tests of the start-up.
// With a file size limit, writes past it fail as on a full disk.
int config_write_in_child(long size_limit = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    if (size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl = {(rlim_t)size_limit, (rlim_t)size_limit};
      setrlimit(RLIMIT_FSIZE, &rl);
    }
    _exit(config_write());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Options that the start-up builds from the data files and the display.
const char *const skin_options[] = {"default", "alt1"};
const char *const mode_options[] = {"Default Fullscreen", "Windowed", "800x600"};

class Config : public ShellHomeTest {
 protected:
  void SetUp() override {
    make_home("config", true);
    // A bike graphics variant of the 125s for the rebuilt "Bike Graphics" options.
    write_file(data + "kx125-alt1.png", "");
    fs_reset();
    ASSERT_EQ(std::string(fs_data_dir(0)), home);
    config_defaults();
  }

  void TearDown() override {
    remove_home();
    config_defaults();
  }

  void install_runtime_options() {
    UiChoice *skins[] = {&cfg_rider_texture, &cfg_head_texture, &cfg_bike_texture,
                         &cfg_wheel_texture};
    for (UiChoice *c : skins) {
      c->choices = skin_options;
      c->count = 2;
    }
    cfg_video_mode.choices = mode_options;
    cfg_video_mode.count = 3;
  }

  // Reads a settings file made of these lines from the home folder.
  void read_text(const std::string &text) {
    write_file(home + "config", text);
    config_read();
  }
};

TEST_F(Config, DefaultFileMatchesTheHandWrittenOne) {
  std::string golden = fixture("default_config");
  ASSERT_NE(golden, "<missing>");
  ASSERT_EQ(config_write(), 1);
  EXPECT_EQ(test_file_bytes_or_missing(home + "config"), golden);
  EXPECT_EQ(access((home + "config.tmp").c_str(), F_OK), -1);  // nothing left behind
  // The start-up's own defaults for handling and graphics give the same file.
  handling_from_stability(100);
  char *text = config_text();
  EXPECT_EQ(std::string(text), golden);
  free(text);
}

TEST_F(Config, EveryKeyChangedReadsAndWritesBackIdentical) {
  install_runtime_options();
  std::string changed = fixture("changed_config");
  ASSERT_NE(changed, "<missing>");
  read_text(changed);
  ASSERT_EQ(config_write(), 1);
  EXPECT_EQ(test_file_bytes_or_missing(home + "config"), changed);

  // Spot checks of what was taken.
  EXPECT_EQ(cfg_xres, 1024);
  EXPECT_EQ(cfg_billboard_optimize_lookahead, -3);
  EXPECT_STREQ(ui_choice_text(&cfg_bike), "kx125");
  EXPECT_STREQ(cfg_name.text, "Sandy Berm = fast");
  EXPECT_STREQ(ui_choice_text(&cfg_bike_texture), "alt1");
  EXPECT_EQ(cfg_slot[5].current, 4);
  EXPECT_DOUBLE_EQ(cfg_roll_damping.value, 66.0);  // hand-tuned after "stability"
  EXPECT_EQ(ctl_throttle.key_name, nullptr);
  EXPECT_STREQ(ctl_throttle.axis_name, "Gamepad1 axis 2");
  EXPECT_FLOAT_EQ(ctl_throttle.axis_min, -0.0625f);
  EXPECT_FLOAT_EQ(ctl_throttle.axis_max, -0.9375f);
  EXPECT_STREQ(ctl_rear_brake.key_name, "button 1");
  EXPECT_EQ(strlen(cfg_server_name_hist[15]), 127u);
}

TEST_F(Config, MissingFileKeepsEveryDefault) {
  config_read();
  char *text = config_text();
  EXPECT_EQ(std::string(text), fixture("default_config"));
  free(text);
}

// The command line runs after config_read and its values are saved at shut-down.
TEST_F(Config, CommandLineWidthIsSavedAtShutDown) {
  read_text("xres=1280\nyres=1024\n");
  EXPECT_EQ(cfg_xres, 1280);
  cfg_xres = 800;  // as "--width 800" sets it
  ASSERT_EQ(config_write(), 1);
  config_defaults();
  config_read();
  EXPECT_EQ(cfg_xres, 800);
  EXPECT_EQ(cfg_yres, 1024);
}

TEST_F(Config, DamagedLinesAreSkippedOrClampedOneByOne) {
  struct Case {
    std::string lines;
    std::function<bool()> holds;
  } cases[] = {
      {"xres=abc\n", [] { return cfg_xres == 640; }},
      {"xres=800abc\n", [] { return cfg_xres == 800; }},  // begins with a number
      {"xres= -12\n", [] { return cfg_xres == -12; }},
      {"xres=99999999999\n", [] { return cfg_xres == 640; }},
      {"xres=\n", [] { return cfg_xres == 640; }},
      {"xres = 800\n", [] { return cfg_xres == 640; }},
      {"xres=-2147483648\n", [] { return cfg_xres == -2147483647 - 1; }},
      {"XRES=800\n", [] { return cfg_xres == 640; }},
      {"xres\n", [] { return cfg_xres == 640; }},
      {"stability=nan\n", [] { return cfg_stability.value == 100 && cfg_roll_damping.value == 80; }},
      {"stability=-inf\n", [] { return cfg_stability.value == 100; }},
      {"fov=inf\n", [] { return cfg_fov.value == 110; }},
      {"fov=1e999\n", [] { return cfg_fov.value == 110; }},
      {"fov=0x20\n", [] { return cfg_fov.value == 10; }},  // reads as 0, clamped
      {"fov=12.5junk\n", [] { return cfg_fov.value == 12.5; }},
      {"fov=12.5 \r\n", [] { return cfg_fov.value == 12.5; }},
      {"ghost_fade_distance=12abc\n", [] { return cfg_ghost_fade_distance.value == 12; }},
      {"ghost_fade_distance=nan\n", [] { return cfg_ghost_fade_distance.value == 10; }},
      {"xres=inf\n", [] { return cfg_xres == 640; }},
      // A value ends at its first CR.
      {"record=Yes\rjunk\n", [] { return cfg_record.current == 1; }},
      {"left_key=(k)\rX\n", [] { return !ctl_left.key_name && !ctl_left.axis_name; }},
      {"name=Ann\rxres=1\n", [] { return strcmp(cfg_name.text, "Ann") == 0 && cfg_xres == 640; }},
      {"fov=200\n", [] { return cfg_fov.value == 170; }},
      {"fov=5\n", [] { return cfg_fov.value == 10; }},
      {"ghost_fade_distance=-3\n", [] { return cfg_ghost_fade_distance.value == 0; }},
      {"record=yes\n", [] { return cfg_record.current == 0; }},
      {"record=Yes\r\n", [] { return cfg_record.current == 1; }},
      {"record=Yes \n", [] { return cfg_record.current == 0; }},
      {"name=0123456789012345678901234567890123456789012345678901234567890123456789\n",
       [] { return strlen(cfg_name.text) == 63 && cfg_name.text[62] == '2'; }},
      {"number=12345\n", [] { return strcmp(cfg_number.text, "123") == 0; }},
      {"name=a=b\n", [] { return strcmp(cfg_name.text, "a=b") == 0; }},
      // An empty binding unbinds the control; so does an axis range with equal ends.
      {"throttle_key=(k)\n", [] { return !ctl_throttle.key_name && !ctl_throttle.axis_name; }},
      {"throttle_key=\n", [] { return !ctl_throttle.key_name && !ctl_throttle.axis_name; }},
      {"throttle_key=(0.5,0.5)Pad axis 1\n",
       [] { return !ctl_throttle.key_name && !ctl_throttle.axis_name; }},
      {"throttle_key=(nan,1)Pad axis 1\n",
       [] { return strcmp(ctl_throttle.key_name, "(nan,1)Pad axis 1") == 0 && !ctl_throttle.axis_name; }},
      {"throttle_key=(0,1)\n",
       [] { return !ctl_throttle.key_name && strcmp(ctl_throttle.axis_name, "") == 0; }},
      {"slot5=Robot\n", [] { return cfg_slot[5].current == 0; }},
      {"slot40=Robot\n", [] { return cfg_slot[39].current == 0; }},
      {"slot05=Robot (4 stroke)\n", [] { return cfg_slot[5].current == 4; }},
      {"bike=crf250\n", [] { return strcmp(ui_choice_text(&cfg_bike), "crf250(2008)") == 0; }},
      {"bike=nonesuch\n", [] { return cfg_bike.current == 0; }},
      {"use_fbo=No\n", [] { return strcmp(ui_choice_text(&cfg_render_texture), "Hardware/Copy") == 0; }},
      {"use_fbo=Yes\n", [] { return strcmp(ui_choice_text(&cfg_render_texture), "Hardware/Direct") == 0; }},
      {"use_fbo=maybe\n", [] { return cfg_render_texture.current == 0; }},
      {"ground_texture_distance=5\n", [] { return true; }},
      // A history entry holds 127 characters; a longer value is ignored.
      {"server_name_hist03=" + std::string(127, 'h') + "\n",
       [] { return strlen(cfg_server_name_hist[3]) == 127; }},
      {"server_name_hist03=" + std::string(128, 'h') + "\n",
       [] { return cfg_server_name_hist[3][0] == 0; }},
      {"=5\n", [] { return true; }},
      {"\n\n\n", [] { return true; }},
  };
  for (const Case &c : cases) {
    config_defaults();
    // Good lines around the damaged one still load.
    read_text("laps=7\n" + c.lines + "minutes=9\n");
    EXPECT_TRUE(c.holds()) << c.lines;
    EXPECT_EQ(cfg_laps.value, 7) << c.lines;
    EXPECT_EQ(cfg_minutes.value, 9) << c.lines;
  }
}

TEST_F(Config, OverlongLineKeepsItsFirstPieceOnly) {
  // 1023 characters before CR LF: within the limit.
  std::string exact = "xres=" + std::string(1014, ' ') + "1234\r\n";
  ASSERT_EQ(exact.size(), 1025u);
  read_text("laps=7\n" + exact + "minutes=9\n");
  EXPECT_EQ(cfg_xres, 1234);
  EXPECT_EQ(cfg_minutes.value, 9);
  // One more: the first 1023 characters are the line, the "4" after them is dropped.
  config_defaults();
  read_text("yres=" + std::string(1015, ' ') + "1234\n");
  EXPECT_EQ(cfg_yres, 123);
  // The tail past the limit never passes for a line of its own.
  config_defaults();
  read_text("laps=7\nname=" + std::string(1018, 'n') + "xres=1\nminutes=9\n");
  EXPECT_EQ(cfg_xres, 640);
  EXPECT_EQ(std::string(cfg_name.text), std::string(63, 'n'));
  EXPECT_EQ(cfg_laps.value, 7);
  EXPECT_EQ(cfg_minutes.value, 9);
  // A zero byte inside a short line does not make it look long: the next line stands.
  config_defaults();
  read_text(std::string("name=Ann\0ie\nlaps=7\n", 19));
  EXPECT_STREQ(cfg_name.text, "Ann");
  EXPECT_EQ(cfg_laps.value, 7);
}

// Reader and writer end a value at the same place: what is read, written and read
// again stays what it was (the 15 bytes of the first case broke that once).
TEST_F(Config, ReadWriteReadIsAFixedPoint) {
  const std::string inputs[] = {
      "left_key=(k)\rX\n",
      // A bare key name of 1013 characters: written with "(k)" before it, the line
      // must still be one the reader takes whole.
      "pause_key=" + std::string(1013, 'k') + "\n",
      "throttle_key=(1e30,-1e30)" + std::string(990, 'a') + "\n",
      "left_key=(1,2)\rPad\n",
      "name=a\tb\x01c\n",
      "server_name_hist02=host\rname\n",
      "throttle_key=(0.0000015,0.0000025)Pad\n",
      "throttle_key=(0.0000004,0.0000012)Pad\n",
  };
  for (const std::string &in : inputs) {
    config_defaults();
    read_text(in);
    char *first = config_text();
    read_text(first);
    char *second = config_text();
    EXPECT_STREQ(first, second) << in;
    EXPECT_EQ(strchr(first, '\r'), nullptr) << in;
    for (const char *l = first; *l;) {
      const char *e = strchr(l, '\n');
      EXPECT_LE(e - l, 1023) << in;
      l = e + 1;
    }
    free(first);
    free(second);
  }
}

TEST_F(Config, StabilityLineOverwritesTheHandlingLinesBeforeIt) {
  read_text("leveling=5\nstability=0\n");
  EXPECT_EQ(cfg_leveling.value, 20);
  EXPECT_EQ(cfg_roll_limit_angle.value, 90);
  EXPECT_EQ(cfg_direct_steering.value, 1);
  config_defaults();
  read_text("stability=0\nleveling=5\n");
  EXPECT_EQ(cfg_leveling.value, 5);
  // "bike" resets the bike graphics, so a "bike_texture" line only counts after it.
  install_runtime_options();
  read_text("bike_texture=alt1\nbike=rs50kx\n");
  EXPECT_EQ(cfg_bike_texture.current, 0);
  read_text("bike=rs50kx\nbike_texture=alt1\n");
  EXPECT_EQ(cfg_bike_texture.current, 1);
  EXPECT_STREQ(cfg_bike_prefix(cfg_bike.current), "kx125-");
}

TEST(Handling, StabilityTable) {
  struct Case {
    int stability, column;
    double roll_damping, roll_limit_angle, roll_limit_factor, slow_damping_factor, falloff,
        direct;
  } cases[] = {
      {0, 0, 40, 90, 0, 1, 0, 1},
      {20, 1, 50, 45, 5, 1, 0.125, 1},
      {50, 2, 65, 42.5, 21, 1.75, 0.25, 1},
      {99, 4, 79.75, 35, 32, 2, 0.25, 0.05f},
      {100, 4, 80, 35, 32, 2, 0.25, 0},
      {-5, 0, 40, 90, 0, 1, 0, 1},
      {150, 4, 80, 35, 32, 2, 0.25, 0},
      {2147483647, 4, 80, 35, 32, 2, 0.25, 0},
      {-2147483647 - 1, 0, 40, 90, 0, 1, 0, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(handling_from_stability(c.stability), c.column) << c.stability;
    EXPECT_NEAR(cfg_roll_damping.value, c.roll_damping, 1e-4) << c.stability;
    EXPECT_NEAR(cfg_roll_limit_angle.value, c.roll_limit_angle, 1e-4) << c.stability;
    EXPECT_NEAR(cfg_roll_limit_factor.value, c.roll_limit_factor, 1e-4) << c.stability;
    EXPECT_NEAR(cfg_slow_damping_factor.value, c.slow_damping_factor, 1e-4) << c.stability;
    EXPECT_NEAR(cfg_land_damping_falloff.value, c.falloff, 1e-4) << c.stability;
    EXPECT_NEAR(cfg_direct_steering.value, c.direct, 1e-4) << c.stability;
    EXPECT_EQ(cfg_leveling.value, 20);
    EXPECT_EQ(cfg_max_steering_force.value, 400);
    EXPECT_EQ(cfg_steering_strength.value, 75);
  }
  handling_from_stability(100);
}

TEST(Binding, ParseForms) {
  struct Case {
    const char *text;
    int ok;
    const char *key, *axis;  // null: none
    float lo, hi;
  } cases[] = {
      {"(k)x", 1, "x", nullptr, 0, 1},
      {"x", 1, "x", nullptr, 0, 1},
      {"  (k)right ctrl", 1, "right ctrl", nullptr, 0, 1},
      {"(0.0625,0.9375)Pad axis 1", 1, nullptr, "Pad axis 1", 0.0625f, 0.9375f},
      {"(-0.062500,-0.937500)Gamepad1 axis 2", 1, nullptr, "Gamepad1 axis 2", -0.0625f, -0.9375f},
      {"( 1, 0)Wheel", 1, nullptr, "Wheel", 1, 0},      // blanks before a number are read
      {"(1,2x)Pad", 1, nullptr, "Pad", 1, 2},           // the name follows the first ")"
      {"(0,1)", 1, nullptr, "", 0, 1},
      // Not an axis range as "(%f,%f)" reads it: the text is a key name.
      {"( 1 , 0 )Wheel", 1, "( 1 , 0 )Wheel", nullptr, 0, 1},
      {"(junk)Pad", 1, "(junk)Pad", nullptr, 0, 1},
      {"(inf,1)Pad", 1, "(inf,1)Pad", nullptr, 0, 1},
      {"(1,2", 1, "(1,2", nullptr, 0, 1},
      {"(k)(1,2)Pad", 1, "(1,2)Pad", nullptr, 0, 1},
      // Nothing to bind.
      {"(k)", 1, nullptr, nullptr, 0, 1},
      {"", 1, nullptr, nullptr, 0, 1},
      {"   ", 1, nullptr, nullptr, 0, 1},
      {"(0.5,0.5)Pad", 0, nullptr, nullptr, 0, 1},
  };
  for (const Case &c : cases) {
    ControlSetting s = {"Test", "old", 7, nullptr, nullptr, 0.25f, 0.5f, UI_RECT_NONE};
    EXPECT_EQ(binding_parse(&s, c.text), c.ok) << c.text;
    EXPECT_EQ(s.key_code, 0) << c.text;
    EXPECT_EQ(s.axis, nullptr) << c.text;
    if (c.key)
      EXPECT_STREQ(s.key_name, c.key) << c.text;
    else
      EXPECT_EQ(s.key_name, nullptr) << c.text;
    if (c.axis)
      EXPECT_STREQ(s.axis_name, c.axis) << c.text;
    else
      EXPECT_EQ(s.axis_name, nullptr) << c.text;
    EXPECT_FLOAT_EQ(s.axis_min, c.lo) << c.text;
    EXPECT_FLOAT_EQ(s.axis_max, c.hi) << c.text;
  }
  // An axis binding and a key binding replace each other.
  ControlSetting s = {"Test", nullptr, 0, nullptr, nullptr, 0.0f, 1.0f, UI_RECT_NONE};
  binding_parse(&s, "(0.1,0.9)Pad axis 3");
  binding_parse(&s, "(k)q");
  EXPECT_STREQ(s.key_name, "q");
  EXPECT_EQ(s.axis_name, nullptr);
  EXPECT_FLOAT_EQ(s.axis_max, 1.0f);
}

// Which control drives which of the nine channels, and in which direction.
TEST(Controls, TableMapsControlsToChannels) {
  struct Row {
    const char *label;
    int channel;
    float scale;
  } rows[] = {{"Left", 0, 1},         {"Right", 0, -1},      {"Throttle", 1, 1},
              {"Front Brake", 2, 1},  {"Rear Brake", 3, 1},  {"Upshift", 4, 1},
              {"Downshift", 4, -1},   {"Clutch", 5, 1},      {"Sit/Dab", 6, 1},
              {"Back up", 7, 1},      {"Lean Forward", 8, -1}, {"Lean Backward", 8, 1}};
  for (int i = 0; i < CONTROL_COUNT; i++) {
    ASSERT_NE(control_table[i].setting, nullptr) << i;
    EXPECT_STREQ(control_table[i].setting->label, rows[i].label) << i;
    EXPECT_EQ(control_table[i].channel, rows[i].channel) << rows[i].label;
    EXPECT_EQ(control_table[i].scale, rows[i].scale) << rows[i].label;
  }
  EXPECT_EQ(control_table[CONTROL_COUNT].setting, nullptr);
  // The eight command keys come after the twelve controls and drive no channel.
  const char *commands[] = {"Pause", "Step", "Rewind", "Skip", "Previous Bike", "Next Bike",
                            "Chat", "Screenshot"};
  for (int i = 0; i < 8; i++) {
    const ControlSetting *c = control_settings[12 + i];
    EXPECT_STREQ(c->label, commands[i]);
    for (int j = 0; j < CONTROL_COUNT; j++) EXPECT_NE(control_table[j].setting, c) << commands[i];
  }
}

// Each default key name is one the key table knows, and no two controls share a key.
TEST(Controls, DefaultKeysResolveToDistinctCodes) {
  config_defaults();
  int codes[CONTROL_SETTING_COUNT];
  for (int i = 0; i < CONTROL_SETTING_COUNT; i++) {
    const ControlSetting *c = control_settings[i];
    ASSERT_NE(c->key_name, nullptr) << c->label;
    codes[i] = 0;
    EXPECT_EQ(wexo_binding_code(nullptr, &codes[i], c->key_name), 1) << c->key_name;
    EXPECT_NE(codes[i], 0) << c->key_name;
    for (int j = 0; j < i; j++) EXPECT_NE(codes[i], codes[j]) << c->key_name;
  }
}

TEST_F(Config, BindingWithNeitherKeyNorAxisWritesNoLine) {
  ctl_chat.key_name = nullptr;
  char *text = config_text();
  EXPECT_EQ(strstr(text, "console_key"), nullptr);
  EXPECT_NE(strstr(text, "screenshot_key=(k)s\n"), nullptr);
  free(text);
}

TEST_F(Config, ValuesNeverSpanLines) {
  // A server name from the command line could hold a line feed.
  strcpy(cfg_server_name.text, "host\nxres=1");
  char *text = config_text();
  EXPECT_NE(strstr(text, "\nserver_name=host\n"), nullptr);
  EXPECT_EQ(strstr(text, "xres=1\n"), nullptr);
  free(text);
}

TEST_F(Config, NumbersIgnoreTheLocale) {
  const char *names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
  const char *set = nullptr;
  for (const char *n : names)
    if ((set = setlocale(LC_NUMERIC, n))) break;
  if (!set) {
    // None installed: build one from the system's locale sources into the test folder.
    std::string cmd = "localedef -i de_DE -f UTF-8 '" + root + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (system(cmd.c_str()) == 0 || access((root + "/de_DE.UTF-8/LC_NUMERIC").c_str(), F_OK) == 0) {
      setenv("LOCPATH", root.c_str(), 1);
      set = setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
  }
  if (!set) {
    unsetenv("LOCPATH");
    GTEST_SKIP() << "no locale with a decimal comma could be set";
  }
  char probe[16];
  snprintf(probe, sizeof probe, "%.1f", 0.5);
  EXPECT_STREQ(probe, "0,5");  // the locale is really in force
  read_text("rider_mass_distribution=0.450000\nfov=95.5\nthrottle_key=(0.25,0.75)Pad\n");
  char *text = config_text();
  setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  EXPECT_NE(strstr(text, "\nrider_mass_distribution=0.450000\n"), nullptr);
  EXPECT_NE(strstr(text, "\nfov=95.500000\n"), nullptr);
  EXPECT_NE(strstr(text, "\nthrottle_key=(0.250000,0.750000)Pad\n"), nullptr);
  free(text);
}

TEST_F(Config, FailedWriteKeepsThePreviousFile) {
  std::string before = "xres=1111\n";
  write_file(home + "config", before);
  cfg_xres = 2222;

  // The temporary name taken by a folder: the file cannot be made.
  ASSERT_EQ(mkdir((home + "config.tmp").c_str(), 0755), 0);
  EXPECT_EQ(config_write_in_child(), 0);
  EXPECT_EQ(test_file_bytes_or_missing(home + "config"), before);
  struct stat st;
  ASSERT_EQ(stat((home + "config.tmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));  // and it is left alone
  rmdir((home + "config.tmp").c_str());

  // The disk fills up part-way through the new file: the old one stays, the part goes.
  EXPECT_EQ(config_write_in_child(100), 0);
  EXPECT_EQ(test_file_bytes_or_missing(home + "config"), before);
  EXPECT_EQ(access((home + "config.tmp").c_str(), F_OK), -1);

  // A read-only home folder (root writes regardless, so only checked as a user).
  if (geteuid() != 0) {
    chmod(home.c_str(), 0555);
    EXPECT_EQ(config_write_in_child(), 0);
    chmod(home.c_str(), 0755);
    EXPECT_EQ(test_file_bytes_or_missing(home + "config"), before);
  }

  EXPECT_EQ(config_write(), 1);
  EXPECT_NE(test_file_bytes_or_missing(home + "config").find("xres=2222\n"), std::string::npos);
}

// A "config.tmp" planted as a link is never followed: what it points at stays, and the
// new file keeps the old one's permission bits.
TEST_F(Config, PlantedTemporaryLinkIsNotFollowed) {
  write_file(root + "/victim", "precious\n");
  ASSERT_EQ(symlink((root + "/victim").c_str(), (home + "config.tmp").c_str()), 0);
  write_file(home + "config", "xres=1111\n");
  ASSERT_EQ(chmod((home + "config").c_str(), 0600), 0);
  cfg_xres = 2222;
  ASSERT_EQ(config_write(), 1);
  EXPECT_EQ(test_file_bytes_or_missing(root + "/victim"), "precious\n");
  EXPECT_NE(test_file_bytes_or_missing(home + "config").find("xres=2222\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(lstat((home + "config").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(lstat((home + "config.tmp").c_str(), &st), 0);
  // A first file gets the usual bits, whatever the umask says.
  unlink((home + "config").c_str());
  mode_t old = umask(077);
  ASSERT_EQ(config_write(), 1);
  umask(old);
  ASSERT_EQ(stat((home + "config").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A settings file that is a FIFO is not read (the open would wait for a writer).
TEST_F(Config, FifoSettingsFileIsSkipped) {
  ASSERT_EQ(mkfifo((home + "config").c_str(), 0666), 0);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(5);
    config_read();
    _exit(cfg_xres == 640 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "reading the settings blocked";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Config, FirstWriteMakesTheHomeFolder) {
  ASSERT_EQ(rmdir(home.c_str()), 0);
  EXPECT_EQ(config_write(), 1);
  EXPECT_EQ(test_file_bytes_or_missing(home + "config"), fixture("default_config"));
}

TEST_F(Config, FileInTheDataFolderIsReadWhenHomeHasNone) {
  write_file(data + "config", "laps=12\n");
  config_read();
  EXPECT_EQ(cfg_laps.value, 12);
  write_file(home + "config", "laps=3\n");
  config_read();
  EXPECT_EQ(cfg_laps.value, 3);  // the home folder's copy wins
  ASSERT_EQ(config_write(), 1);
  EXPECT_EQ(test_file_bytes_or_missing(data + "config"), "laps=12\n");  // written to the home folder only
}

}  // namespace

namespace {

// The "Bike" options are names the bike table knows, so a chosen bike is always built.
TEST(ConfigBikes, EveryOptionIsABikeModel) {
  for (int i = 0; i < CFG_BIKES; i++) {
    EXPECT_NE(bike_model_find(cfg_bike_names[i]), nullptr) << cfg_bike_names[i];
    EXPECT_NE(cfg_bike_prefix(i), nullptr);
  }
  EXPECT_EQ(cfg_bike_prefix(CFG_BIKES), nullptr);
  EXPECT_EQ(cfg_bike_prefix(-1), nullptr);
}

}  // namespace
