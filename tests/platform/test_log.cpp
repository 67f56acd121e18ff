/*
 * Checks how the log gets its file, how its lines are stamped, and how bracketed options are read
 * from the environment. Each log test forks children that set up the log, write to it and leave
 * with _exit, while the parent waits and then compares the bytes left on disk. The options test
 * runs in the test process itself and has to make that process's first option lookup, because the
 * string is read only once.
 */
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/wexo.h"
#include "platform/wexo_test.h"
#include "test_files.h"

namespace {

int64_t clock_s;
int32_t clock_us;
int fixed_clock(int64_t *s, int32_t *us) {
  *s = clock_s;
  *us = clock_us;
  return 1;
}

// The log opens once per process: the logging runs in a child of its own.
TEST(Log, StampedLinesInTheNamedFile) {
  char dir[] = "/tmp/vl_logXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/lastlog.txt";
  {
    std::ofstream old(path);
    old << "old run\n";
  }
  pid_t pid = fork();
  if (pid == 0) {
    unsetenv("WEXO_LOGFILE");
    wexo_set_clock_hooks(fixed_clock, nullptr);
    // 3725 s is 1 h 2 min 5 s and 340000 us is .34 s, which gives the [1:02:05.34] stamp expected
    // below.
    clock_s = 3725;
    clock_us = 340000;
    wexo_log_name((">>" + path).c_str());
    wexo_log("one %d\n", 1);
    wexo_log("two lines\nin one call\n");
    // A gtest failure recorded in the child would not reach the parent, so the checks are gathered
    // in ok and leave as exit code 0 or 3.
    int ok = strcmp(wexo_last_error(), "Unknown") == 0;
    char passing[32] = "bad thing";
    wexo_error(passing);
    strcpy(passing, "overwritten");  // the caller's buffer does not outlive the call
    ok = ok && strcmp(wexo_last_error(), "bad thing") == 0;
    wexo_log_name("/nonexistent/other.txt");  // only the first naming counts
    wexo_log("three\n");
    // _exit flushes no stdio buffers, so the log text must already have left the process by now.
    _exit(ok ? 0 : 3);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string text = test_file_bytes(path);
  EXPECT_EQ(text,
            "old run\n"
            "[1:02:05.34] Logfile \"" + path + "\" opened\n"
            "[1:02:05.34] WEXO 0.31\n"
            "[1:02:05.34] one 1\n"
            "[1:02:05.34] two lines\nin one call\n"
            "[1:02:05.34] Error: bad thing\n"
            "[1:02:05.34] three\n");
}

TEST(Log, EnvironmentWinsAndNoNameMeansNoLog) {
  char dir[] = "/tmp/vl_logXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string env_path = std::string(dir) + "/env.txt", given = std::string(dir) + "/given.txt";
  pid_t pid = fork();
  if (pid == 0) {
    setenv("WEXO_LOGFILE", (">" + env_path).c_str(), 1);
    wexo_log_name(given.c_str());
    wexo_log("hello\n");
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
  EXPECT_NE(test_file_bytes(env_path).find("hello"), std::string::npos);
  EXPECT_EQ(test_file_bytes(given), "");
  std::string off = std::string(dir) + "/off.txt";
  pid = fork();
  if (pid == 0) {
    unsetenv("WEXO_LOGFILE");
    wexo_log("first message, no name yet\n");  // logging is off for the run
    wexo_log_name(off.c_str());
    wexo_log("later\n");
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(test_file_bytes(off), "");
}

}  // namespace

namespace {

TEST(Options, ReadOnceFromTheEnvironment) {
  // The sound-rate entry lacks its closing bracket and must still give 44100; the text outside
  // brackets is skipped.
  setenv("WEXO_OPTIONS", "junk[threaded:yes] [sound-rate:44100 [dsnd:YES][waveout:on][sound-mixahead:x]"
                         "[dinput:off][sound-channels: -3]", 1);
  EXPECT_EQ(wexo_option_bool("threaded", 0), 1);
  EXPECT_EQ(wexo_option_int("sound-rate", 22050), 44100);
  EXPECT_EQ(wexo_option_bool("dsnd", 1), 1);        // capitals are not recognised: the default
  // Asking again with the other default shows that the answer follows the default, not the text
  // YES.
  EXPECT_EQ(wexo_option_bool("dsnd", 0), 0);
  EXPECT_EQ(wexo_option_bool("waveout", 0), 1);
  EXPECT_EQ(wexo_option_bool("dinput", 1), 0);
  EXPECT_EQ(wexo_option_int("sound-mixahead", 125), 125);
  EXPECT_EQ(wexo_option_int("sound-channels", 16), -3);
  EXPECT_EQ(wexo_option_bool("dinputsticksonly", 1), 1);
  setenv("WEXO_OPTIONS", "[threaded:no]", 1);  // read once: later changes do nothing
  EXPECT_EQ(wexo_option_bool("threaded", 0), 1);
}

}  // namespace
