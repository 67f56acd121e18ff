// A throw-away data tree per test for the shell tests: "<root>/xdg" is XDG_DATA_HOME (so
// the game's own folder is `home`, "<root>/xdg/Vorlane/"), and VL_HOME is either the root
// itself or a data folder of its own, `data` ("<root>/data/"). The file layer forgets its
// folders before and after each test.
#ifndef TESTS_SHELL_HOME_H
#define TESTS_SHELL_HOME_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "core/files/files_local.h"

class ShellHomeTest : public ::testing::Test {
 protected:
  std::string root, home, data;

  // tag names the folder under /tmp; own_data gives VL_HOME a folder of its own.
  void make_home(const char *tag, bool own_data) {
    std::string tmpl = std::string("/tmp/vl_") + tag + "_XXXXXX";
    ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
    root = tmpl;
    home = root + "/xdg/Vorlane/";
    data = own_data ? root + "/data/" : root;
    mkdir((root + "/xdg").c_str(), 0755);
    mkdir(home.c_str(), 0755);
    if (own_data) mkdir(data.c_str(), 0755);
    setenv("XDG_DATA_HOME", (root + "/xdg").c_str(), 1);
    setenv("VL_HOME", data.c_str(), 1);
    setenv("VL_NO_DIALOGS", "1", 1);
    fs_reset();
  }

  // A test may have made the home folder read-only; it is opened again to be removed.
  void remove_home() {
    if (root.empty()) return;
    chmod(home.c_str(), 0755);
    ASSERT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
    fs_reset();
  }

  void TearDown() override { remove_home(); }
};

#endif
