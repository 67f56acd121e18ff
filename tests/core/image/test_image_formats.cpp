// Mip chains, the predictive K6/K7 format (round trips through the pack builder's encoder),
// PPM and PGM.
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "core/image/image.h"
#include "tests/core/image/image_test_util.h"
#include "tools/delta_encode.h"
#include "test_files.h"

using namespace imgtest;

// Checks how large a mip chain is, how its levels are averaged, and what the K6/K7, PPM and PGM
// readers return for good and damaged input. A chain is one block with level 0 first and the
// smaller levels packed behind it, so later levels are addressed by pixel offset. The readers take
// a stream, fill in the size and hand over a buffer that the test frees. The pixel limit outlives
// a call, so the test that lowers it has to raise it again.
TEST(MipChain, LevelSizesAndBufferSize) {
  struct Case {
    int w, h;
    // Sides halve, rounding down and stopping at 1, so 5x3 goes to 2x1 and 1x1: 15 + 2 + 1 = 18.
    // In 8x1 only the width shrinks.
    size_t pixels;
  } cases[] = {{5, 3, 15 + 2 + 1}, {1, 1, 1}, {4, 4, 16 + 4 + 1}, {8, 1, 8 + 4 + 2 + 1},
               {1, 6, 6 + 3 + 1}, {256, 256, 87381}};
  for (const Case &c : cases) EXPECT_EQ(img_chain_pixels(c.w, c.h), c.pixels) << c.w << "x" << c.h;
  EXPECT_EQ(img_chain_pixels(0, 4), 0u);
  EXPECT_EQ(img_chain_pixels(4, -1), 0u);
  EXPECT_EQ(img_chain_pixels(IMG_MAX_SIDE + 1, 1), 0u);
}

TEST(MipChain, FiveByThreeRgbaLevels) {
  // Room for all 18 pixels of the chain. The fill is 238, which none of the averages below gives,
  // so a level left unwritten fails.
  std::vector<uint8_t> buf(18 * 4, 0xEE);
  for (int i = 0; i < 15; i++) {
    // Red rises by 10 per pixel and row 1 starts at i = 5 with 50, so the first level 1 pixel
    // averages 0, 10, 50 and 60 to 30.
    buf[i * 4] = (uint8_t)(i * 10);
    buf[i * 4 + 1] = 100;
    buf[i * 4 + 2] = 7;
    buf[i * 4 + 3] = 255;
  }
  img_build_mips_rgba(buf.data(), 5, 3);
  // Level 1 is 2 x 1 from rows 0-1, columns 0-1 and 2-3 (column 4 and row 2 dropped).
  EXPECT_EQ(buf[15 * 4], (0 + 10 + 50 + 60) / 4);
  EXPECT_EQ(buf[16 * 4], (20 + 30 + 70 + 80) / 4);
  // Level 2 is 1 x 1 from the pair of level 1.
  EXPECT_EQ(buf[17 * 4], (buf[15 * 4] + buf[16 * 4]) / 2);
  EXPECT_EQ(buf[17 * 4 + 3], 255);
}

TEST(MipChain, AlphaWeighting) {
  struct Case {
    uint8_t a[4];
    int flags;
    int colour, alpha;
  } cases[] = {
      {{0, 0, 0, 0}, 0, (200 + 40 + 60 + 100) / 4, 0},     // fully transparent: plain mean
      {{255, 255, 255, 255}, 0, (200 + 40 + 60 + 100) / 4, 255},
      {{255, 0, 0, 0}, 0, 200, 63},                          // the opaque pixel's colour
      {{255, 0, 0, 0}, IMG_MIP_MAX_ALPHA, 200, 255},
      {{100, 100, 0, 0}, 0, (200 * 100 + 40 * 100) / 200, 50},
  };
  for (const Case &c : cases) {
    uint8_t px[5 * 4] = {};
    const uint8_t col[4] = {200, 40, 60, 100};
    for (int i = 0; i < 4; i++) {
      px[i * 4] = col[i];
      px[i * 4 + 3] = c.a[i];
    }
    // The result lands behind the four source pixels, at byte 16. Colour is weighted by alpha: for
    // alphas 100, 100, 0, 0 it is (20000 + 4000) / 200 = 120, while alpha is the plain mean, 50.
    // The flag takes the largest alpha instead.
    img_mip_level(px, 2, 2, 4, c.flags);
    EXPECT_EQ(px[16], c.colour) << (int)c.a[0] << " " << (int)c.a[1] << " flags " << c.flags;
    EXPECT_EQ(px[19], c.alpha);
  }
  // Pairs of a one-pixel-high level follow the same rule.
  uint8_t row[3 * 4] = {90, 0, 0, 255, 10, 0, 0, 0};
  img_mip_row_rgba(row, 2, 0);
  EXPECT_EQ(row[8], 90);
  EXPECT_EQ(row[11], 127);
  uint8_t clear[3 * 4] = {90, 0, 0, 0, 10, 0, 0, 0};
  // With both alphas 0 the weights sum to 0, so the colour falls back to the plain mean, (90 + 10)
  // / 2.
  img_mip_row_rgba(clear, 2, IMG_MIP_MAX_ALPHA);
  EXPECT_EQ(clear[8], 50);
  EXPECT_EQ(clear[11], 0);
}

// ---- K6 / K7 ------------------------------------------------------------------

static std::vector<uint8_t> random_image(int w, int h, int ch, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px((size_t)w * h * ch);
  for (auto &v : px) v = (uint8_t)(rng() >> 24);
  return px;
}

// Reads a whole file the way the texture cache does: token first, then the body.
static int read_delta(const std::string &file, int channels, uint8_t **px, int *w, int *h) {
  MemStream m(file);
  char tok[16];
  // The width 15 leaves room in tok for the terminator. Scanning stops right after the token, so
  // the body reader starts at the byte behind it.
  if (fs_scanf(&m.s, "%15s", tok) != 1) return 0;
  return img_read_delta(tok, &m.s, channels, px, w, h);
}

TEST(Delta, RoundTripsThroughTheEncoder) {
  struct Case {
    // The one-row and one-column images test prediction where no pixel has both a left and an
    // upper neighbour.
    int w, h, ch;
  } cases[] = {{1, 1, 3}, {7, 5, 3}, {7, 5, 4}, {64, 1, 4}, {1, 33, 3}, {31, 17, 4}};
  uint32_t seed = 1;
  for (const Case &c : cases) {
    std::vector<uint8_t> src = random_image(c.w, c.h, c.ch, seed++);
    std::string file;
    ASSERT_TRUE(delta_encode(&file, src.data(), c.w, c.h, c.ch));
    uint8_t *px = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(read_delta(file, c.ch, &px, &w, &h)) << c.w << "x" << c.h;
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(0, memcmp(px, src.data(), src.size())) << c.w << "x" << c.h << "x" << c.ch;
    // The chain behind level 0 is the box filter's.
    std::vector<uint8_t> chain(img_chain_pixels(c.w, c.h) * c.ch);
    // Level 0 comes from the source, not from the decoded pixels, so the expected chain does not
    // depend on what was read.
    memcpy(chain.data(), src.data(), src.size());
    img_build_mips(chain.data(), c.w, c.h, c.ch, 0);
    EXPECT_EQ(0, memcmp(px, chain.data(), chain.size()));
    free(px);
  }
}

TEST(Delta, ChannelConversions) {
  std::vector<uint8_t> rgba = random_image(5, 4, 4, 99);
  std::string k7;
  delta_encode(&k7, rgba.data(), 5, 4, 4);
  uint8_t *px;
  int w, h;
  // Reading a four-channel file as three channels drops the alpha, so the two buffers advance by 3
  // and 4 bytes per pixel.
  ASSERT_TRUE(read_delta(k7, 3, &px, &w, &h));
  for (int i = 0; i < 20; i++)
    for (int c = 0; c < 3; c++) ASSERT_EQ(px[i * 3 + c], rgba[i * 4 + c]) << i;
  free(px);

  std::vector<uint8_t> rgb = random_image(5, 4, 3, 98);
  std::string k6;
  delta_encode(&k6, rgb.data(), 5, 4, 3);
  ASSERT_TRUE(read_delta(k6, 4, &px, &w, &h));
  for (int i = 0; i < 20; i++) {
    for (int c = 0; c < 3; c++) ASSERT_EQ(px[i * 4 + c], rgb[i * 3 + c]) << i;
    ASSERT_EQ(px[i * 4 + 3], 255);
  }
  free(px);
}

TEST(Delta, ZeroResidualsAndGradients) {
  uint8_t *px;
  int w, h;
  std::string zeros = std::string("K6\n4 3\n") + std::string(4 * 3 * 3, '\0');
  ASSERT_TRUE(read_delta(zeros, 3, &px, &w, &h));
  for (int i = 0; i < 36; i++) ASSERT_EQ(px[i], 0);
  free(px);
  // An image whose every pixel is left + above - upper-left encodes to zeros after the first
  // row and column.
  std::vector<uint8_t> grad(6 * 4 * 3);
  // At (1, 1) in channel 0 the prediction is 30 + 20 - 0 = 50, the pixel itself. The largest value
  // is 100 + 90 + 2 = 192, so nothing wraps.
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++)
      for (int c = 0; c < 3; c++) grad[(y * 6 + x) * 3 + c] = (uint8_t)(x * 20 + y * 30 + c);
  std::string file;
  delta_encode(&file, grad.data(), 6, 4, 3);
  size_t body = file.size() - grad.size();
  for (int y = 1; y < 4; y++)
    for (int x = 1; x < 6; x++)
      for (int c = 0; c < 3; c++) ASSERT_EQ(file[body + (y * 6 + x) * 3 + c], 0);
  ASSERT_TRUE(read_delta(file, 3, &px, &w, &h));
  EXPECT_EQ(0, memcmp(px, grad.data(), grad.size()));
  free(px);
}

TEST(Delta, HeaderRules) {
  uint8_t *px;
  int w, h;
  // Comments before each number.
  std::string body(2 * 3, '\x05');
  ASSERT_TRUE(read_delta("K6\n# a comment\n 2\n#another\n1\n" + body, 3, &px, &w, &h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(px[0], 5);
  EXPECT_EQ(px[3], 10);
  free(px);
  // Exactly one byte after the height: a blank before the line feed shifts the data.
  ASSERT_TRUE(read_delta("K6\n1 1 \n\x07\x08\x09", 3, &px, &w, &h));
  // The blank is the one byte skipped after the height, so the line feed becomes the first sample
  // and the 9 is left unread.
  EXPECT_EQ(px[0], '\n');
  EXPECT_EQ(px[1], 7);
  free(px);
  // A file that ends early decodes every missing residual as 255.
  ASSERT_TRUE(read_delta("K6\n2 1\n\x01", 3, &px, &w, &h));
  EXPECT_EQ(px[0], 1);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 255);
  EXPECT_EQ(px[3], 0);  // 1 + 255
  free(px);
  // Refused sizes, and no buffer for them.
  const char *bad[] = {"K6\n", "K6\n-2 3\n", "K6\n3\n", "K6\n0 4\n", "K6\nx 4\n",
                       "K7\n100000 100000\n", "K7\n16385 1\n", "K5\n1 1\n"};
  for (const char *b : bad) {
    // A marker other than null shows that a refused read leaves the caller's pointer untouched. It
    // is only compared, never freed.
    px = (uint8_t *)0x1;
    EXPECT_FALSE(read_delta(b, 4, &px, &w, &h)) << b;
    EXPECT_EQ(px, (uint8_t *)0x1) << b;
  }
  MemStream m("1 1\n\x01\x02\x03");
  EXPECT_FALSE(img_read_delta("K6", &m.s, 2, &px, &w, &h));
}

// ---- PPM / PGM --------------------------------------------------------------------

static int read_rgb(const std::string &data, uint8_t **px, int *w, int *h) {
  MemStream m(data);
  return img_read_rgb_file(&m.s, px, w, h);
}

TEST(Pnm, FixturesReadBack) {
  uint8_t *px;
  int w, h;
  ASSERT_TRUE(read_rgb(test_file_bytes(fixture("rgb.ppm")), &px, &w, &h));
  ASSERT_EQ(w, W);
  ASSERT_EQ(h, H);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      Px e = rgba8(x, y);
      const uint8_t *p = px + (y * W + x) * 3;
      ASSERT_EQ(p[0], e.r);
      ASSERT_EQ(p[1], e.g);
      ASSERT_EQ(p[2], e.b);
    }
  free(px);
  // P3 with maximum 15: samples scale to 0..255 (15 gives 255).
  ASSERT_TRUE(read_rgb(test_file_bytes(fixture("rgb15.ppm")), &px, &w, &h));
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++) {
      Px e = rgba8(x, y);
      // The shift turns the 8-bit blue into the 0..15 sample of the file, and scaling multiplies
      // it by 17: 7 becomes 119.
      ASSERT_EQ(px[(y * W + x) * 3 + 2], (e.b >> 4) * 255 / 15);
    }
  free(px);
  ASSERT_TRUE(read_rgb("P3 1 1 15 15 0 7", &px, &w, &h));
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[2], 7 * 255 / 15);
  free(px);

  for (const char *name : {"grey.pgm", "grey_text.pgm"}) {
    MemStream m(test_file_bytes(fixture(name)));
    ASSERT_TRUE(img_read_pgm(&m.s, &px, &w, &h)) << name;
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) ASSERT_EQ(px[y * W + x], rgba8(x, y).g) << name;
    free(px);
  }
}

TEST(Pnm, DamagedFiles) {
  uint8_t *px;
  int w, h;
  // Maximum 0 would divide by zero; above 255 the samples are 16-bit.
  const char *refused[] = {"P6 2 2 0\n", "P6 2 2 65535\n", "P3 2 2 -1", "P6 -1 2 255\n",
                           "P6 2\n", "P4 1 1 1\n", "P6 20000 20000 255\n", ""};
  for (const char *r : refused) EXPECT_FALSE(read_rgb(r, &px, &w, &h)) << r;
  {
    MemStream m("P5 2 2 0\n");
    EXPECT_FALSE(img_read_pgm(&m.s, &px, &w, &h));
  }
  {
    MemStream m("P6 2 2 255\n");
    EXPECT_FALSE(img_read_pgm(&m.s, &px, &w, &h));
  }
  // Short data reads as black, never as whatever the heap held.
  ASSERT_TRUE(read_rgb(std::string("P6 2 2 255\n\x10\x20\x30\x40", 15), &px, &w, &h));
  // The 15 bytes are an 11-byte header and four samples. A 2x2 image needs 12 samples, so the last
  // eight are 0.
  const uint8_t want[12] = {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(px, want, 12));
  free(px);
  ASSERT_TRUE(read_rgb("P3 2 1 255 1 2 3 4", &px, &w, &h));
  const uint8_t want3[6] = {1, 2, 3, 4, 0, 0};
  EXPECT_EQ(0, memcmp(px, want3, 6));
  free(px);
  {
    MemStream m("P2 3 1 255 9");
    ASSERT_TRUE(img_read_pgm(&m.s, &px, &w, &h));
    EXPECT_EQ(px[0], 9);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    free(px);
  }
  // Samples above the maximum are clamped to it.
  ASSERT_TRUE(read_rgb("P3 1 1 100 250 100 -3", &px, &w, &h));
  // 250 is cut to the maximum 100 before scaling, so it gives 255 just as 100 does. The negative
  // sample gives 0.
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], 0);
  free(px);
}

TEST(Pnm, PixelLimit) {
  uint8_t *px;
  int w, h;
  // The limit counts pixels and is inclusive: 11x10 = 110 is refused and 10x10 = 100 passes, even
  // with no data behind the header.
  img_set_pixel_limit(100);
  EXPECT_FALSE(read_rgb("P6 11 10 255\n", &px, &w, &h));
  EXPECT_TRUE(read_rgb("P6 10 10 255\n", &px, &w, &h));
  free(px);
  // Without this the limit of 100 would stay in force and later tests in the same process could
  // not load larger images.
  img_set_pixel_limit((int64_t)1 << 26);
}
