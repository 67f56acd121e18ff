// PNG reading of every colour type (fixtures written by Python's standard library and by
// ImageMagick), the mip text flags, 16-bit grey heights and the two writers.
#include <stdlib.h>
#include <sys/wait.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/image/image.h"
#include "core/util/console.h"
#include "tests/core/image/image_test_util.h"
#include "test_files.h"

using namespace imgtest;

namespace {

// Reads PNG fixtures through the texture, RGBA and 16-bit grey readers, and checks the two writers
// by reading their output back. Expected pixels are not stored: a table row gives a file's kind
// and depth, and expected() works out the pixel at (x, y) from the shared pattern helpers. Texture
// reads return a whole mip chain in one block, level 0 first, which the test frees. Damaged inputs
// are made from a good file and written to a temporary folder. The writer tests also run pngcheck,
// and one runs convert, so both tools must be on the PATH.
enum Kind { GREY, GREY_ALPHA, RGB, RGBA, PALETTE, GREY_TRNS, RGB_TRNS, PALETTE_TRNS };

struct PngCase {
  const char *file;
  Kind kind;
  int bits;  // grey bit depth, or the palette size
  // What the texture reader must report: grey and palette images are widened to 3 channels, and an
  // alpha channel or transparency makes it 4.
  int channels;
};

const PngCase png_cases[] = {
    {"grey1.png", GREY, 1, 3},           {"grey2.png", GREY, 2, 3},
    {"grey4.png", GREY, 4, 3},           {"grey8.png", GREY, 8, 3},
    {"grey16.png", GREY, 16, 3},         {"greyalpha8.png", GREY_ALPHA, 8, 4},
    {"greyalpha16.png", GREY_ALPHA, 16, 4}, {"rgb8.png", RGB, 8, 3},
    {"rgb16.png", RGB, 16, 3},           {"rgb8_interlaced.png", RGB, 8, 3},
    {"rgb16_magick.png", RGB, 16, 3},    {"rgba8.png", RGBA, 8, 4},
    {"rgba16.png", RGBA, 16, 4},         {"palette1.png", PALETTE, 2, 3},
    {"palette2.png", PALETTE, 4, 3},     {"palette4.png", PALETTE, 12, 3},
    {"palette8.png", PALETTE, 12, 3},    {"grey8_trns.png", GREY_TRNS, 8, 4},
    {"rgb8_trns.png", RGB_TRNS, 8, 4},   {"palette8_trns.png", PALETTE_TRNS, 12, 4},
};

Px expected(const PngCase &c, int x, int y) {
  Px e = rgba8(x, y);
  switch (c.kind) {
    case GREY:
      // The texture reader returns 8 bits per channel, so a 16-bit grey shows only its high byte,
      // which is the pattern's red.
      if (c.bits == 16) return {e.r, e.r, e.r, 255};
      {
        // Stretches the sample to 0..255: at 2 bits the divisor is 3, so sample 1 gives 85 and
        // sample 3 gives 255.
        int v = grey_bits(x, y, c.bits) * 255 / ((1 << c.bits) - 1);
        return {v, v, v, 255};
      }
    case GREY_ALPHA: return {e.r, e.r, e.r, e.a};
    case RGB: return {e.r, e.g, e.b, 255};
    case RGBA: return e;
    case PALETTE: return palette(pal_index(x, y, c.bits));
    // The grey at (0, 0) is the transparent one. Matching goes by value, so other pixels with the
    // same grey turn clear too.
    case GREY_TRNS: return {e.r, e.r, e.r, e.r == rgba8(0, 0).r ? 0 : 255};
    case RGB_TRNS: {
      Px o = rgba8(0, 0);
      return {e.r, e.g, e.b, (e.r == o.r && e.g == o.g && e.b == o.b) ? 0 : 255};
    }
    case PALETTE_TRNS: {
      int i = pal_index(x, y, c.bits);
      Px p = palette(i);
      // The mask keeps the alpha within a byte: entry 5 has 250, and entry 6 has 300 & 255 = 44.
      return {p.r, p.g, p.b, (i * 50) & 255};
    }
  }
  return {0, 0, 0, 0};
}

}  // namespace

TEST(Png, EveryColourTypeReadsBack) {
  for (const PngCase &c : png_cases) {
    SCOPED_TRACE(c.file);
    uint8_t *px = nullptr;
    int w = 0, h = 0, ch = 0;
    ASSERT_TRUE(pngio_read_texture(fixture(c.file).c_str(), &px, &w, &h, &ch));
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    ASSERT_EQ(ch, c.channels);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        Px e = expected(c, x, y);
        const uint8_t *p = px + (y * W + x) * ch;
        ASSERT_EQ(p[0], e.r) << x << "," << y;
        ASSERT_EQ(p[1], e.g) << x << "," << y;
        ASSERT_EQ(p[2], e.b) << x << "," << y;
        // With three channels p[3] would already be the next pixel's red.
        if (ch == 4) {
          ASSERT_EQ(p[3], e.a) << x << "," << y;
        }
      }
    // The chain behind level 0 is the box filter's.
    std::vector<uint8_t> chain(img_chain_pixels(W, H) * ch);
    // Level 0 was checked pixel by pixel above, so the comparison below tests only the smaller
    // levels.
    memcpy(chain.data(), px, (size_t)W * H * ch);
    img_build_mips(chain.data(), W, H, ch, 0);
    EXPECT_EQ(0, memcmp(chain.data(), px, chain.size()));
    free(px);

    // The RGBA reader widens three-channel images with alpha 255.
    ASSERT_TRUE(img_read_rgba_file(fixture(c.file).c_str(), &px, &w, &h));
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        Px e = expected(c, x, y);
        const uint8_t *p = px + (y * W + x) * 4;
        ASSERT_EQ(p[0], e.r);
        ASSERT_EQ(p[3], c.channels == 4 ? e.a : 255);
      }
    free(px);
  }
}

TEST(Png, CustomMipAtlas) {
  uint8_t *px;
  int w, h, ch;
  ASSERT_TRUE(pngio_read_texture(fixture("mip_custom.png").c_str(), &px, &w, &h, &ch));
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 16);
  ASSERT_EQ(ch, 4);
  // Each level of the atlas is painted in its own colour.
  const uint8_t *level = px;
  int lw = 16, lh = 16;
  for (int k = 0; k < 5; k++) {
    for (int i = 0; i < lw * lh; i++) {
      ASSERT_EQ(level[i * 4], 10 + k * 40) << "level " << k;
      ASSERT_EQ(level[i * 4 + 3], 255 - k * 20) << "level " << k;
    }
    // The step must come before the halving, since it skips the level just checked: 16 * 16 * 4 =
    // 1024 bytes the first time.
    level += lw * lh * 4;
    lw /= 2;
    lh /= 2;
  }
  free(px);

  // In a one-pixel-wide atlas level 2 would sit right of the atlas: it is derived instead.
  ASSERT_TRUE(pngio_read_texture(fixture("mip_custom_narrow.png").c_str(), &px, &w, &h, &ch));
  ASSERT_EQ(w, 1);
  ASSERT_EQ(h, 4);
  const uint8_t want[7][4] = {{10, 200, 0, 255}, {10, 200, 0, 255}, {10, 200, 0, 255},
                              {10, 200, 0, 255}, {50, 170, 50, 235}, {50, 170, 50, 235},
                              {50, 170, 50, 235}};
  // The 1x4 chain has 4 + 2 + 1 = 7 pixels. Level 1 keeps its painted colour, and level 2 is the
  // mean of two equal pixels, so it has that colour too.
  for (int i = 0; i < 7; i++) EXPECT_EQ(0, memcmp(px + i * 4, want[i], 4)) << "pixel " << i;
  free(px);

  // A height that is not 1.5 times a base height: warning, and the box filter's chain.
  con_clear();
  ASSERT_TRUE(pngio_read_texture(fixture("mip_custom_bad.png").c_str(), &px, &w, &h, &ch));
  // The reported height is 10: with no valid atlas the whole picture counts as level 0.
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 10);
  EXPECT_NE(strstr(con_line_back(1), "Warning: Invalid height for custom MIP map in '"), nullptr)
      << con_line_back(1);
  std::vector<uint8_t> chain(img_chain_pixels(4, 10) * 4);
  memcpy(chain.data(), px, 4 * 10 * 4);
  img_build_mips(chain.data(), 4, 10, 4, 0);
  EXPECT_EQ(0, memcmp(chain.data(), px, chain.size()));
  free(px);
}

TEST(Png, MaxAlphaTextAfterTheImage) {
  uint8_t *px;
  int w, h, ch;
  ASSERT_TRUE(pngio_read_texture(fixture("mip_max_alpha.png").c_str(), &px, &w, &h, &ch));
  ASSERT_EQ(ch, 4);
  EXPECT_EQ(px[16], 200);
  EXPECT_EQ(px[17], 100);
  EXPECT_EQ(px[19], 255);
  free(px);
}

TEST(Png, DamagedFilesFail) {
  TempDir tmp;
  std::string good = test_file_bytes(fixture("rgb8.png"));
  // Keeps the offsets used below inside the file: cuts of 8 and 12 bytes, header bytes up to 32
  // and size - 30.
  ASSERT_GT(good.size(), 60u);
  struct Case {
    const char *name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"signature only", good.substr(0, 8)},
      {"half", good.substr(0, good.size() / 2)},
      {"no end", good.substr(0, good.size() - 12)},
      {"not a png", "P6 1 1 255\n\1\2\3"},
  };
  std::string flipped = good;
  flipped[good.size() - 30] ^= 0x40;  // inside IDAT: its CRC no longer matches
  // Sizes past the limits, with a correct header checksum so that only the size is wrong.
  auto resized = [&](uint32_t w, uint32_t h) {
    std::string d = good;
    // The signature, chunk length and chunk type take 16 bytes, so the width sits at 16 and the
    // height at 20, both with the high byte first.
    for (int i = 0; i < 4; i++) {
      d[16 + i] = (char)(w >> (24 - 8 * i));
      d[20 + i] = (char)(h >> (24 - 8 * i));
    }
    // The checksum covers the 4-byte type and 13 data bytes from offset 12, and is stored right
    // behind them at 12 + 17 = 29.
    uint32_t crc = (uint32_t)crc32(0, (const Bytef *)d.data() + 12, 17);
    for (int i = 0; i < 4; i++) d[29 + i] = (char)(crc >> (24 - 8 * i));
    return d;
  };
  // The first has one very long side. The second has shorter sides but 256,000,000 pixels in all.
  std::string huge = resized(20000, 5), many = resized(16000, 16000);
  for (const Case &c : cases) {
    write_all(tmp.file("x.png"), c.data);
    uint8_t *px = nullptr;
    int w, h, ch;
    uint16_t *g = nullptr;
    EXPECT_FALSE(pngio_read_texture(tmp.file("x.png").c_str(), &px, &w, &h, &ch)) << c.name;
    EXPECT_FALSE(pngio_read_grey16(tmp.file("x.png").c_str(), &g, &w, &h)) << c.name;
  }
  // These keep the signature and the chunk layout, so the refusal has to come from the checksum or
  // the size.
  for (const std::string *d : {&flipped, &huge, &many}) {
    write_all(tmp.file("y.png"), *d);
    uint8_t *px;
    int w, h, ch;
    EXPECT_FALSE(pngio_read_texture(tmp.file("y.png").c_str(), &px, &w, &h, &ch));
  }
  uint8_t *px;
  int w, h, ch;
  EXPECT_FALSE(pngio_read_texture(tmp.file("missing.png").c_str(), &px, &w, &h, &ch));
}

TEST(PngGrey16, ReadsEveryKindAsGrey) {
  struct Case {
    const char *file;
    int bits;  // 0: converted from colour
  } cases[] = {{"grey1.png", 1}, {"grey2.png", 2}, {"grey4.png", 4}, {"grey8.png", 8},
               {"grey16.png", 16}, {"greyalpha16.png", 16}, {"rgb8.png", 0},
               {"palette8.png", 0}, {"palette8_trns.png", 0}, {"rgba16.png", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    uint16_t *g = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(pngio_read_grey16(fixture(c.file).c_str(), &g, &w, &h));
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        int v = g[y * W + x];
        if (c.bits == 16) {
          // Here both bytes of the sample must survive, unlike in the texture reader. For
          // greyalpha16.png the alpha is ignored.
          ASSERT_EQ(v, rgba8(x, y).r << 8 | low8(x, y));
        } else if (c.bits) {
          int s = grey_bits(x, y, c.bits) * 255 / ((1 << c.bits) - 1);
          // Multiplying by 257 repeats the byte in both halves, so 85 becomes 0x5555 and 255
          // becomes 65535.
          ASSERT_EQ(v, s * 257);
        } else {
          // Colour is weighted to grey (about 0.21 R + 0.72 G + 0.07 B).
          Px e = strstr(c.file, "palette") ? palette(pal_index(x, y, 12)) : rgba8(x, y);
          double want = (0.2126 * e.r + 0.7152 * e.g + 0.0722 * e.b) * 257;
          // The tolerance is two and a half 8-bit steps, which leaves room for rounding and
          // slightly different weights.
          ASSERT_NEAR(v, want, 2.5 * 257) << x << "," << y;
        }
      }
    free(g);
  }
}

static int run_argv(const char *const argv[]) {
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], (char *const *)argv);
    // Reached only if execvp fails. _exit ends the child without running the test program's exit
    // handlers or flushing the output buffers it inherited, and 127 makes the caller's check for 0
    // fail.
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(PngGrey16, WriteAndReadBack) {
  TempDir tmp;
  const int w = 9, h = 4;
  std::vector<uint16_t> s(w * h);
  const uint16_t edge[] = {0, 1, 255, 256, 0x1234, 0xfedc, 65534, 65535};
  // The first eight samples sit at byte and range limits, and 0x1234 would show swapped bytes. The
  // others stay below 65536: 35 * 1771 = 61985.
  for (int i = 0; i < w * h; i++) s[i] = i < 8 ? edge[i] : (uint16_t)(i * 1771);
  std::string path = tmp.file("sub/terrain.png");
  ASSERT_TRUE(pngio_write_grey16(path.c_str(), s.data(), w, h));
  uint16_t *g;
  int rw, rh;
  ASSERT_TRUE(pngio_read_grey16(path.c_str(), &g, &rw, &rh));
  ASSERT_EQ(rw, w);
  ASSERT_EQ(rh, h);
  EXPECT_EQ(0, memcmp(g, s.data(), s.size() * 2));
  free(g);
  const char *check[] = {"pngcheck", "-q", path.c_str(), nullptr};
  EXPECT_EQ(run_argv(check), 0);
  // ImageMagick reads the file on its own; its big-endian raw dump must give the samples.
  std::string raw = tmp.file("raw.gray");
  // The prefix selects raw samples without a header, so the file must hold exactly 36 * 2 = 72
  // bytes.
  std::string out = "GRAY:" + raw;
  const char *conv[] = {"convert", path.c_str(), "-depth", "16", "-endian", "MSB",
                        out.c_str(), nullptr};
  ASSERT_EQ(run_argv(conv), 0);
  std::string bytes = test_file_bytes(raw);
  ASSERT_EQ(bytes.size(), s.size() * 2);
  // The casts to uint8_t matter where char is signed: a byte such as 0xfe would otherwise be
  // negative and spoil the sum.
  for (int i = 0; i < w * h; i++)
    ASSERT_EQ(((uint8_t)bytes[2 * i] << 8) | (uint8_t)bytes[2 * i + 1], s[i]) << i;
}

TEST(PngRgb, ScreenshotsComeOutTopRowFirst) {
  TempDir tmp;
  const int w = 3, h = 2;
  // Memory rows bottom-up: row 0 is the bottom of the picture.
  const uint8_t mem[w * h * 3] = {10, 11, 12, 13, 14, 15, 16, 17, 18,
                                  90, 91, 92, 93, 94, 95, 96, 97, 98};
  std::string path = tmp.file("screenshot001.png");
  ASSERT_TRUE(pngio_write_rgb(path.c_str(), mem, w, h));
  const char *check[] = {"pngcheck", "-q", path.c_str(), nullptr};
  EXPECT_EQ(run_argv(check), 0);
  uint8_t *px;
  int rw, rh, ch;
  ASSERT_TRUE(pngio_read_texture(path.c_str(), &px, &rw, &rh, &ch));
  ASSERT_EQ(ch, 3);
  // The second memory row must come first in the file, so the picture starts with 90 and ends that
  // row with 98. Byte 9 begins the lower row, which was memory row 0.
  EXPECT_EQ(px[0], 90);
  EXPECT_EQ(px[8], 98);
  EXPECT_EQ(px[9], 10);
  free(px);
  // A path that cannot be created and a width of 0 must both be reported as failure.
  EXPECT_FALSE(pngio_write_rgb("/proc/no/such/folder/x.png", mem, w, h));
  EXPECT_FALSE(pngio_write_rgb(path.c_str(), mem, 0, h));
}
