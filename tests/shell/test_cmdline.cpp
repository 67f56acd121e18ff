/*
 * Checks how command-line arguments turn into settings, return codes and messages on stderr. The
 * lower tests drive cmdline_match directly with an ArgCursor, whose remaining count falls as
 * arguments are taken. The others run whole command lines, nearly all through parse(), which puts
 * the defaults back, captures stderr and returns both results. The settings themselves land in
 * globals such as shell_opts and shell_pending, so a test has to look at them before its next
 * parse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell.h"
#include "shell/shell_local.h"

namespace {

struct Parsed {
  // 0 when the arguments were accepted, 1 after a fault, -2 when "--open-home" ended the parse.
  int rc;
  std::string err;
};

Parsed parse(std::vector<std::string> args) {
  // Static, so the argument strings outlive the call and a test can still read shell_opts.demo or
  // shell_opts.server even if those point into them. The next call replaces the strings.
  static std::vector<std::string> keep;
  keep = args;
  // The program name goes in before any pointer is taken, as an insertion can move the strings.
  keep.insert(keep.begin(), "vorlane");
  std::vector<char *> argv;
  for (auto &a : keep) argv.push_back(&a[0]);
  // Ends the array with a null as main's argv does; the count passed below leaves it out.
  argv.push_back(nullptr);
  cmdline_defaults();
  debug_level = 0;
  testing::internal::CaptureStderr();
  int rc = cmdline_parse((int)keep.size(), argv.data());
  return {rc, testing::internal::GetCapturedStderr()};
}

// One cursor runs through all four arguments: "--width=800" uses up one, "--width" with "640" two
// and "--fugly" the last. The failed try with "--fug" shows that a mere prefix doesn't match and
// that a miss takes nothing. A null value pointer asks for a plain flag.
TEST(CmdlineMatch, FlagAndValueForms) {
  char a0[] = "--width=800", a1[] = "--width", a2[] = "640", a3[] = "--fugly";
  char *args[] = {a0, a1, a2, a3};
  ArgCursor c = {4, args, 0};
  const char *v = nullptr;
  ASSERT_TRUE(cmdline_match(&c, "--width", &v));
  EXPECT_STREQ(v, "800");
  ASSERT_TRUE(cmdline_match(&c, "--width", &v));
  EXPECT_STREQ(v, "640");
  EXPECT_FALSE(cmdline_match(&c, "--fug", nullptr));
  EXPECT_TRUE(cmdline_match(&c, "--fugly", nullptr));
  EXPECT_EQ(c.remaining, 0);
}

TEST(CmdlineMatch, LastArgumentHasNoValue) {
  char a0[] = "--track";
  char *args[] = {a0, nullptr};
  ArgCursor c = {1, args, 0};
  // A starting text that isn't null proves that the match itself clears v when no value follows.
  const char *v = "unchanged";
  ASSERT_TRUE(cmdline_match(&c, "--track", &v));
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(c.remaining, 0);
}

TEST(CmdlineMatch, DoubleDashEndsOptions) {
  char a0[] = "--", a1[] = "--width";
  char *args[] = {a0, a1};
  ArgCursor c = {2, args, 0};
  const char *v = nullptr;
  // This call fails on "--" but records the end of the options, so the "--width" behind it is
  // refused as well.
  EXPECT_FALSE(cmdline_match(&c, "--width", &v));
  EXPECT_TRUE(c.options_ended);
  EXPECT_FALSE(cmdline_match(&c, "--width", &v));
  EXPECT_FALSE(cmdline_match(&c, "--fugly", nullptr));
}

TEST(Cmdline, WidthBothFormsSetTheSameSetting) {
  ASSERT_EQ(parse({"--width=800"}).rc, 0);
  // Copied out because the second parse writes the same field.
  int a = shell_pending.width;
  ASSERT_EQ(parse({"--width", "800"}).rc, 0);
  EXPECT_EQ(a, 800);
  EXPECT_EQ(shell_pending.width, 800);
  EXPECT_TRUE(shell_pending.width_given);
}

TEST(Cmdline, Faults) {
  struct Case {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"--frobnicate"}, "bad option '--frobnicate'\n"},
      {{"-q"}, "bad option '-q'\n"},
      {{"a.vldemo", "b.vldemo"}, "Too many files!\n"},
      {{"--lod-bias", "fast"}, "Bad arg for --lod-bias\n"},
      {{"--lod-bias", "nan"}, "Bad arg for --lod-bias\n"},
      {{"--lod-bias", "inf"}, "Bad arg for --lod-bias\n"},
      {{"--lod-bias"}, "Bad arg for --lod-bias\n"},
      {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n"},
      {{"--ground-texture-detail"}, "Bad arg for --ground-texture-detail\n"},
      {{"--roostfrequency", "lots"}, "Bad arg for --roostfrequency\n"},
      {{"--erode", "-"}, "Bad arg for --erode\n"},
      {{"--detail", "0"}, "Bad arg for --detail\n"},
      {{"--detail", "-1"}, "Bad arg for --detail\n"},
      {{"--max-detail-distance", "far"}, "Bad arg for --max-detail-distance\n"},
      {{"--lod-scale", "big"}, "Bad arg for --lod-scale\n"},
      {{"--lock-fps", "fast"}, "Bad arg for --lock-fps\n"},
      // Rates that would sleep for minutes, never run a step or overflow the sleep.
      {{"--lock-fps", "0.001"}, "Bad arg for --lock-fps\n"},
      {{"--lock-fps", "1e308"}, "Bad arg for --lock-fps\n"},
      {{"--lock-fps", "1e-30"}, "Bad arg for --lock-fps\n"},
      {{"--lock-fps", "0"}, "Bad arg for --lock-fps\n"},
      {{"--lock-fps", "-60"}, "Bad arg for --lock-fps\n"},
      {{"--lock-fps", "1001"}, "Bad arg for --lock-fps\n"},
      {{"--fake-lag", "?"}, "Bad arg for --fake-lag\n"},
      {{"--fake-loss", "some"}, "Bad arg for --fake-loss\n"},
      {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n"},
      {{"--chase-center", "nan,0,0"}, "Bad arg for --chase-center\n"},
      {{"--depth", "512"}, "Bad arg for --depth\n"},
  };
  // The whole of stderr is compared, so a second message or a missing line feed fails too. A
  // missing value gives the same text as an unreadable one.
  for (auto &c : cases) {
    Parsed p = parse(c.args);
    EXPECT_EQ(p.rc, 1) << c.args[0];
    EXPECT_EQ(p.err, c.message) << c.args[0];
  }
}

TEST(Cmdline, ValuesAndClamps) {
  // Without a ground option of its own, the ground level follows "--texture-detail": 9 is cut to 4
  // for both. The next parse gives the two separate values.
  ASSERT_EQ(parse({"--texture-detail", "9"}).rc, 0);
  EXPECT_EQ(texture_detail_reduction, 4);
  EXPECT_EQ(ground_texture_first_level, 4);
  ASSERT_EQ(parse({"--texture-detail", "3", "--ground-texture-detail", "0"}).rc, 0);
  EXPECT_EQ(texture_detail_reduction, 3);
  EXPECT_EQ(ground_texture_first_level, 0);
  // These out-of-range numbers are pulled to a limit and accepted, unlike "--lock-fps 1001", which
  // is a fault. A LOD scale of 0 becomes a tiny positive number.
  ASSERT_EQ(parse({"--fake-lag", "2500", "--fake-loss", "250", "--lod-scale", "0"}).rc, 0);
  EXPECT_DOUBLE_EQ(shell_opts.fake_lag, 1.0);
  EXPECT_EQ(shell_opts.fake_loss, 100);
  EXPECT_FLOAT_EQ(model_lod_scale, 0.000001f);
  ASSERT_EQ(parse({"--chase-center", "1,2.5,-3", "--debug"}).rc, 0);
  EXPECT_FLOAT_EQ(shell_opts.chase_center[1], 2.5f);
  EXPECT_FLOAT_EQ(shell_opts.chase_center[2], -3.0f);
  EXPECT_EQ(debug_level, 1);
  // The ends of the frame-rate range are taken.
  ASSERT_EQ(parse({"--lock-fps", "1"}).rc, 0);
  EXPECT_EQ(shell_opts.lock_fps, 1.0);
  ASSERT_EQ(parse({"--lock-fps=1000"}).rc, 0);
  EXPECT_EQ(shell_opts.lock_fps, 1000.0);
}

TEST(Cmdline, OptionsActInArgumentOrder) {
  // The last of two opposing options wins. The debug options set the level rather than raise it,
  // so "--debug" after "--super-debug" brings it back from 2 to 1.
  ASSERT_EQ(parse({"--learn", "--nolearn", "--debug", "--super-debug"}).rc, 0);
  EXPECT_EQ(shell_opts.learn, 0);
  EXPECT_EQ(debug_level, 2);
  ASSERT_EQ(parse({"--nolearn", "--learn", "--super-debug", "--debug"}).rc, 0);
  EXPECT_EQ(shell_opts.learn, 1);
  EXPECT_EQ(debug_level, 1);
  // "--open-home" ends the parse at once: later arguments are never looked at.
  Parsed p = parse({"--open-home", "--frobnicate"});
  EXPECT_EQ(p.rc, -2);
  EXPECT_EQ(p.err, "");
  // A lone "--" at the end is taken by the first value option and names no demo.
  p = parse({"--fugly", "--"});
  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(shell_opts.demo, nullptr);
}

TEST(Cmdline, ConnectPrefixAndDemoAfterDoubleDash) {
  ASSERT_EQ(parse({"--connect", "vorlane:race.example", "--track", "rabbithill"}).rc, 0);
  // The "vorlane:" in front of the host name is dropped.
  EXPECT_STREQ(shell_opts.server, "race.example");
  // Without the "--" a leading dash would make this a bad option, as "-q" is among the faults.
  Parsed p = parse({"--", "-odd.vldemo"});
  ASSERT_EQ(p.rc, 0);
  ASSERT_NE(shell_opts.demo, nullptr);
  EXPECT_STREQ(shell_opts.demo, "-odd.vldemo");
}

TEST(Cmdline, BikesWarnsAndGoesOn) {
  // The warning isn't a fault: the return code stays 0 and the "--fugly" after it still takes
  // effect.
  Parsed p = parse({"--bikes", "3", "--fugly"});
  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(p.err, "--bikes doesn't do anything anymore\n");
  EXPECT_TRUE(shell_opts.fugly);
}

// Given last, these options let the parse succeed without their value, where "--lod-bias" in the
// same place is a fault.
TEST(Cmdline, LooseValueOptionsLastDoNotReadPastTheEnd) {
  for (const char *o : {"--record-audio", "--rotate-lineup", "--width", "--height", "--depth", "--draw-fps",
                        "--track", "--connect", "--password"}) {
    Parsed p = parse({o});
    EXPECT_EQ(p.rc, 0) << o;
  }
}

TEST(Cmdline, PasswordIsBlankedInTheArguments) {
  // Built by hand instead of through parse(), whose strings a test can't reach, because the change
  // to the argument itself is checked below.
  std::vector<std::string> keep = {"vorlane", "--password", "hunter2"};
  std::vector<char *> argv;
  for (auto &a : keep) argv.push_back(&a[0]);
  cmdline_defaults();
  ASSERT_EQ(cmdline_parse(3, argv.data()), 0);
  EXPECT_STREQ(shell_opts.password, "hunter2");
  // The argument is overwritten in place, one star for each of its 7 characters, while
  // shell_opts.password still holds the full text.
  EXPECT_EQ(keep[2], "*******");
}

}  // namespace
