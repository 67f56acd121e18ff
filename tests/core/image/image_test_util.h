// Shared by the image tests: the fixture formulas of tests/fixtures/images/make_fixtures.py,
// temporary folders and small file helpers.
#ifndef TESTS_IMAGE_TEST_UTIL_H
#define TESTS_IMAGE_TEST_UTIL_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "core/files/files.h"
#include "test_files.h"

namespace imgtest {

static const int W = 7, H = 5;

struct Px {
  int r, g, b, a;
};

inline Px rgba8(int x, int y) {
  return {(x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * 91 + y * 29 + 7) & 255,
          (x * 17 + y * 67 + 30) & 255};
}
inline int low8(int x, int y) { return (x * 13 + y * 7) & 255; }
inline int grey_bits(int x, int y, int bits) { return (x * 3 + y * 5) % (1 << bits); }
inline Px palette(int i) { return {(i * 40) & 255, (255 - i * 30) & 255, (i * 70) & 255, 255}; }
inline int pal_index(int x, int y, int n) { return (x + y * 3) % n; }

inline std::string fixture(const char *name) {
  return std::string(VL_FIXTURES) + "/images/" + name;
}

inline void write_all(const std::string &path, const std::string &data) {
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

// A fresh folder under /tmp, removed with its contents at the end of the test.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/vl_image_XXXXXX";
    path = mkdtemp(tmpl) ? tmpl : "/tmp";
  }
  ~TempDir() {
    if (path != "/tmp") {
      std::string cmd = "rm -rf '" + path + "'";
      if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path.c_str());
    }
  }
  std::string file(const char *name) const { return path + "/" + name; }
};

// A read-only stream over text that lives as long as the holder.
struct MemStream {
  std::string data;
  Stream s;
  explicit MemStream(const std::string &text) : data(text) {
    fs_open_memory(&s, data.data(), (int32_t)data.size());
  }
};

}  // namespace imgtest

#endif
