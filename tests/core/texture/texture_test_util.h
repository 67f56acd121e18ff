// Shared by the texture tests: image files written into a temporary folder, and console
// message counts.
#ifndef TESTS_CORE_TEXTURE_TEST_UTIL_H
#define TESTS_CORE_TEXTURE_TEST_UTIL_H

#include <string.h>

#include <string>
#include <vector>

#include "core/image/image.h"
#include "core/image/image_test_util.h"
#include "core/util/console.h"
#include "tools/delta_encode.h"

namespace textest {

using imgtest::TempDir;

// Lines of the console ring equal to the text.
inline int con_count(const char *text) {
  int n = 0;
  for (int i = 0; i < CON_LINES; i++) n += strcmp(con_ring[i], text) == 0;
  return n;
}

// A w x h image whose pixel (x, y) is (x, y, seed, 255 - seed) (values cut to a byte).
inline std::vector<uint8_t> pattern(int w, int h, int channels, int seed) {
  std::vector<uint8_t> px((size_t)w * h * channels);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t *p = &px[((size_t)y * w + x) * channels];
      p[0] = (uint8_t)x;
      p[1] = (uint8_t)y;
      p[2] = (uint8_t)seed;
      if (channels == 4) p[3] = (uint8_t)(255 - seed);
    }
  return px;
}

inline std::string k_file(const std::vector<uint8_t> &px, int w, int h, int channels) {
  std::string s;
  delta_encode(&s, px.data(), w, h, channels);
  return s;
}

inline std::string write_k(const TempDir &d, const char *name, int w, int h, int channels,
                           int seed) {
  std::string path = d.file(name);
  imgtest::write_all(path, k_file(pattern(w, h, channels, seed), w, h, channels));
  return path;
}

inline std::string write_ppm(const TempDir &d, const char *name, const std::vector<uint8_t> &rgb,
                             int w, int h) {
  std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  s.append((const char *)rgb.data(), rgb.size());
  std::string path = d.file(name);
  imgtest::write_all(path, s);
  return path;
}

// An RGB PNG through the game's own writer (which takes rows bottom-up).
inline std::string write_png_rgb(const TempDir &d, const char *name, int w, int h, int seed) {
  std::vector<uint8_t> px = pattern(w, h, 3, seed), flipped(px.size());
  for (int y = 0; y < h; y++)
    memcpy(&flipped[(size_t)(h - 1 - y) * w * 3], &px[(size_t)y * w * 3], (size_t)w * 3);
  std::string path = d.file(name);
  pngio_write_rgb(path.c_str(), flipped.data(), w, h);
  return path;
}

}  // namespace textest

#endif
