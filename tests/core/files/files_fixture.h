// Temporary data trees for the file tests: a fresh home folder (XDG_DATA_HOME) and
// data folder (VL_HOME) per test, and the module state forgotten between tests.
#ifndef TESTS_FILES_FIXTURE_H
#define TESTS_FILES_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/files/files_local.h"
#include "test_files.h"

// Gives each file test its own temporary tree and deletes it afterwards. SetUp points the
// environment at the new folders before it resets the file module, so a test that changes those
// variables later has to call fs_reset again. The helpers write and check files directly on disk,
// and drain streams through the module until it reports the end.
inline void write_file(const std::string &path, const std::string &data) {
  // Starts at 1 to pass over a leading slash: "/a/b/f" makes "/a", then "/a/b". Folders that
  // already exist just make mkdir fail, which is ignored.
  for (size_t i = 1; i < path.size(); i++)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

inline bool file_exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Everything a stream delivers, byte by byte.
inline std::string drain_getc(Stream *s) {
  std::string out;
  int c;
  while ((c = fs_getc(s)) >= 0) out += (char)c;
  return out;
}

inline std::string drain_read(Stream *s, int block) {
  std::string out;
  std::vector<char> buf(block);
  int n;
  while ((n = fs_read(s, buf.data(), block)) > 0) out.append(buf.data(), n);
  return out;
}

inline int run(const std::string &cmd) { return system(cmd.c_str()); }

class FilesTest : public ::testing::Test {
 protected:
  std::string root, home_base, home, data;

  void SetUp() override {
    // A writable array, since mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/vl_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    home_base = root + "/xdg";
    home = home_base + "/Vorlane/";
    data = root + "/data/";
    mkdir(home_base.c_str(), 0777);
    mkdir(data.c_str(), 0777);
    setenv("XDG_DATA_HOME", home_base.c_str(), 1);
    setenv("VL_HOME", (root + "/data").c_str(), 1);
    setenv("VL_NO_DIALOGS", "1", 1);
    fs_reset();
  }

  void TearDown() override {
    fs_reset();
    run("rm -rf '" + root + "'");
  }
};

#endif
