// Font layout from separator pixels, text measuring and the number-plate rasteriser.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/image/image.h"
#include "core/ui/text.h"

namespace {

const uint8_t kSep[4] = {255, 0, 255, 255};

struct FontImage {
  int w, h;
  std::vector<uint8_t> px;
  FontImage(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_ * 4, 0) {}
  void sep(int x, int y) { memcpy(&px[((size_t)y * w + x) * 4], kSep, 4); }
  void set(int x, int y, uint8_t v) {
    uint8_t *p = &px[((size_t)y * w + x) * 4];
    p[0] = p[1] = p[2] = 255;
    p[3] = v;
  }
  const uint8_t *at(int x, int y) const { return &px[((size_t)y * w + x) * 4]; }
};

struct FontHolder {
  Font f;
  FontHolder() { memset(&f, 0, sizeof f); }
  ~FontHolder() { f.pixels = nullptr; }  // the image belongs to the test
};

static void expect_rect(const Font &f, unsigned char c, float s0, float t0, float s1, float t1) {
  EXPECT_FLOAT_EQ(f.glyph[c][0], s0) << c;
  EXPECT_FLOAT_EQ(f.glyph[c][1], t0) << c;
  EXPECT_FLOAT_EQ(f.glyph[c][2], s1) << c;
  EXPECT_FLOAT_EQ(f.glyph[c][3], t1) << c;
}

// 20 x 16: row 0 (height 8) with cells [0, 4), [4, 10), [10, 12) and a closing separator at
// 12; row 1 from y = 8 with one cell [0, 6) closed at 6.
static FontImage three_cell_image() {
  FontImage im(20, 16);
  for (int x : {0, 4, 10, 12}) im.sep(x, 0);
  im.sep(0, 8);
  im.sep(6, 8);
  im.set(2, 3, 200);
  return im;
}

TEST(FontLayout, CellsRowsAndTheUnusedTail) {
  FontImage im = three_cell_image();
  FontHolder h;
  font_layout(&h.f, im.px.data(), im.w, im.h, "!\"#$%");
  expect_rect(h.f, '!', 0, 0, 4 / 20.f, 0.5f);
  expect_rect(h.f, '"', 4 / 20.f, 0, 10 / 20.f, 0.5f);
  expect_rect(h.f, '#', 10 / 20.f, 0, 12 / 20.f, 0.5f);
  // The stretch from the closing separator to the width is never used: "$" starts row 1.
  expect_rect(h.f, '$', 0, 0.5f, 6 / 20.f, 1.0f);
  // After the last row: back to the top.
  expect_rect(h.f, '%', 0, 0, 4 / 20.f, 0.5f);
  EXPECT_FLOAT_EQ(h.f.advance[(unsigned char)'!'], 4 / 8.f);
  EXPECT_FLOAT_EQ(h.f.advance[(unsigned char)'"'], 6 / 8.f);
  EXPECT_FLOAT_EQ(h.f.advance[(unsigned char)'$'], 6 / 8.f);
  EXPECT_FLOAT_EQ(h.f.advance[(unsigned char)'a'], 2 / 3.f);  // no glyph
  expect_rect(h.f, 'a', 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(h.f.advance[(unsigned char)' '], 2 / 3.f);  // the blank takes the advance of "-"
  EXPECT_EQ(h.f.width, 20);
  EXPECT_EQ(h.f.height, 16);
  // Column 0 and the separators are transparent white; glyph pixels are kept.
  for (int y = 0; y < 16; y++) EXPECT_EQ(im.at(0, y)[3], 0) << y;
  for (int x : {4, 10, 12}) EXPECT_EQ(memcmp(im.at(x, 0), "\xff\xff\xff\x00", 4), 0) << x;
  EXPECT_EQ(memcmp(im.at(6, 8), "\xff\xff\xff\x00", 4), 0);
  EXPECT_EQ(im.at(2, 3)[3], 200);
}

TEST(FontLayout, BlankFollowsTheDash) {
  FontImage im(16, 4);
  for (int x : {0, 3, 11}) im.sep(x, 0);
  FontHolder h;
  font_layout(&h.f, im.px.data(), im.w, im.h, ",-");
  EXPECT_FLOAT_EQ(h.f.advance[(unsigned char)'-'], 8 / 4.f);
  EXPECT_FLOAT_EQ(h.f.advance[(unsigned char)' '], 8 / 4.f);
}

// Damaged images give rectangles inside the image and finite advances, never a crash.
TEST(FontLayout, DamagedImagesStayInside) {
  struct Case {
    int w, h;
    int fill;  // 0: only (0, 0) is a separator; 1: every pixel is; 2: separators along column 0
  } cases[] = {{1, 1, 0}, {1, 1, 1}, {1, 9, 2}, {9, 1, 1}, {7, 5, 0}, {7, 5, 1}, {7, 5, 2}};
  for (const Case &c : cases) {
    FontImage im(c.w, c.h);
    im.sep(0, 0);
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++)
        if (c.fill == 1 || (c.fill == 2 && x == 0)) im.sep(x, y);
    FontHolder h;
    char chars[95];
    for (int i = 0; i < 94; i++) chars[i] = (char)('!' + i);
    chars[94] = 0;
    font_layout(&h.f, im.px.data(), im.w, im.h, chars);
    for (int ch = 0; ch < 256; ch++) {
      for (int k = 0; k < 4; k++) {
        EXPECT_GE(h.f.glyph[ch][k], 0.0f);
        EXPECT_LE(h.f.glyph[ch][k], 1.0f);
      }
      EXPECT_GT(h.f.advance[ch], 0.0f);
      EXPECT_LT(h.f.advance[ch], 1e6f);
    }
  }
  FontHolder h;
  font_layout(&h.f, nullptr, 4, 4, "!");  // nothing read: empty font
  EXPECT_EQ(h.f.width, 0);
  EXPECT_FLOAT_EQ(h.f.advance[(unsigned char)'!'], 2 / 3.f);
}

TEST(FontLoad, MissingImageLeavesAnEmptyFont) {
  Font f;
  memset(&f, 0, sizeof f);
  font_load(&f, "/nonexistent/font.png", "0123456789");
  EXPECT_EQ(f.pixels, nullptr);
  EXPECT_EQ(f.texture, 0u);
  EXPECT_FLOAT_EQ(f.advance[(unsigned char)'0'], 2 / 3.f);
  expect_rect(f, '0', 0, 0, 0, 0);
}

// text_width works on the main font: give it the three-cell layout (blank = "-" = 2/3,
// "!" = 1/2, '"' = 3/4).
struct MainFontFixture : ::testing::Test {
  FontImage im = three_cell_image();
  Font saved;
  void SetUp() override {
    saved = font_main;
    font_main.pixels = nullptr;
    font_layout(&font_main, im.px.data(), im.w, im.h, "!\"#$%");
  }
  void TearDown() override { font_main = saved; }
};

TEST_F(MainFontFixture, WidthFollowsTabsLineBreaksAndReturns) {
  const float s = 2 / 3.f, a = 0.5f, q = 0.75f;
  struct Case {
    const char *text;
    float want;
  } cases[] = {
      {"", 0},
      {"!", a},
      {"! \"", a + s + q},
      {"!\t\"", 8 * s + q},       // a tab goes to the next multiple of 8 blanks
      {"\t", 8 * s},
      {"\t\t", 16 * s},           // a tab at exactly 8s moves on to 16s
      {"!\n\"\"", 2 * q},         // the last line's width
      {"!!!!\r\"", q},            // a return starts the line again
      {"!!\n", 0},
      {"zz", 4 / 3.f},            // characters without a glyph: 2/3 each
  };
  for (const Case &c : cases) EXPECT_NEAR(text_width(c.text), c.want, 1e-5) << c.text;
}

TEST(TextWidth, EmptyFontMeasuresTwoThirds) {
  Font saved = font_main;
  memset(&font_main, 0, sizeof font_main);
  EXPECT_NEAR(text_width("abc"), 2.0, 1e-6);
  EXPECT_NEAR(text_width("a\tb"), 8 * 2 / 3.0 + 2 / 3.0, 1e-5);
  font_main = saved;
}

// ---- number plates -------------------------------------------------------------------

// A digit font of cells 6 (normal) or 3 (condensed) pixels wide and 8 high; every glyph
// pixel opaque white except the cell's own separator column.
struct DigitFonts : ::testing::Test {
  FontImage normal{6 * 10 + 2, 8}, cond{3 * 10 + 2, 8};
  Font saved_n, saved_c;
  void build(FontImage &im, int cw, Font *f) {
    for (int y = 0; y < im.h; y++)
      for (int x = 0; x < im.w; x++) im.set(x, y, 255);
    for (int i = 0; i <= 10; i++) im.sep(i * cw, 0);
    f->pixels = nullptr;
    font_layout(f, im.px.data(), im.w, im.h, "0123456789");
  }
  void SetUp() override {
    saved_n = font_numbers;
    saved_c = font_numbers_condensed;
    build(normal, 6, &font_numbers);
    build(cond, 3, &font_numbers_condensed);
  }
  void TearDown() override {
    font_numbers = saved_n;
    font_numbers_condensed = saved_c;
  }
};

static std::vector<uint8_t> plate(int w, int h) {
  std::vector<uint8_t> px((size_t)w * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = px[i + 1] = px[i + 2] = 255;
    px[i + 3] = 0;
  }
  return px;
}

// Columns of the plate's row y that got any alpha.
static std::pair<int, int> inked_columns(const std::vector<uint8_t> &px, int w, int y) {
  int lo = -1, hi = -1;
  for (int x = 0; x < w; x++)
    if (px[((size_t)y * w + x) * 4 + 3]) {
      if (lo < 0) lo = x;
      hi = x;
    }
  return {lo, hi};
}

TEST_F(DigitFonts, CentredAndCondensedAboveNineEighths) {
  // Plate 16 x 12: 9/8 of it is 18 pixels. "12" is 12 pixels wide: normal digits.
  std::vector<uint8_t> px = plate(16, 12);
  text_render_rgba(px.data(), 16, 12, 1, 0, 0, 1, "12");
  // x starts at 8 - 6 = 2, y at 6 - 4 = 2; the cells' separators on the top line are
  // transparent, the rows below are all glyph.
  EXPECT_EQ(inked_columns(px, 16, 2), std::make_pair(3, 13));
  EXPECT_EQ(inked_columns(px, 16, 9), std::make_pair(2, 13));
  EXPECT_EQ(inked_columns(px, 16, 1).first, -1);
  EXPECT_EQ(inked_columns(px, 16, 10).first, -1);
  const uint8_t *p = &px[((size_t)5 * 16 + 4) * 4];
  EXPECT_EQ(p[0], 255);  // red text, fully opaque: (0 * 0 + 1 * 1 * 1) * 255
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[3], 255);  // A * A + 0

  // "1234" is 24 > 18 pixels: the condensed digits, 12 pixels, from x = 2.
  px = plate(16, 12);
  text_render_rgba(px.data(), 16, 12, 1, 1, 1, 1, "1234");
  EXPECT_EQ(inked_columns(px, 16, 2), std::make_pair(3, 13));
  EXPECT_EQ(inked_columns(px, 16, 5), std::make_pair(2, 13));

  // "123" is exactly 18: still the normal digits, clipped at both edges (x from -1).
  // (Condensed digits would end at column 12.)
  px = plate(16, 12);
  text_render_rgba(px.data(), 16, 12, 1, 1, 1, 1, "123");
  EXPECT_EQ(inked_columns(px, 16, 5), std::make_pair(0, 15));
}

TEST_F(DigitFonts, BlendsWithAlphaAndLeavesUnknownCharacters) {
  std::vector<uint8_t> px = plate(12, 8);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = 100;
    px[i + 1] = 50;
    px[i + 2] = 0;
    px[i + 3] = 128;
  }
  // Half alpha: A = 0.5; red (100/255 * 0.5 + 1 * 0.2 * 0.5) * 255 = 75.5 -> 75; green
  // 25 + 0 = 25; blue 127.5 -> 127; alpha (0.25 + 128/255 * 0.5) * 255 = 127.75 -> 127.
  text_render_rgba(px.data(), 12, 8, 0.2f, 0, 1, 0.5f, "7");
  const uint8_t *p = &px[((size_t)3 * 12 + 6) * 4];
  EXPECT_EQ(p[0], 75);
  EXPECT_EQ(p[1], 25);
  EXPECT_EQ(p[2], 127);
  EXPECT_EQ(p[3], 127);
  std::vector<uint8_t> before = px;
  text_render_rgba(px.data(), 12, 8, 1, 1, 1, 1, "ab-");  // no such glyphs: nothing
  EXPECT_EQ(px, before);
}

TEST(TextRender, NothingWithoutTheDigitFont) {
  Font saved = font_numbers;
  memset(&font_numbers, 0, sizeof font_numbers);
  std::vector<uint8_t> px = plate(8, 8), before = px;
  text_render_rgba(px.data(), 8, 8, 1, 1, 1, 1, "42");
  EXPECT_EQ(px, before);
  font_numbers = saved;
}

TEST(PackFonts, EveryCharacterHasACellOfSensibleWidth) {
  std::string dir = VL_GAME_DIR;
  char ascii[95];
  for (int i = 0; i < 94; i++) ascii[i] = (char)('!' + i);
  ascii[94] = 0;
  struct Case {
    const char *file, *chars;
    float min_adv, max_adv;
  } cases[] = {{"/font.png", ascii, 0.2f, 1.2f},
               {"/numbers.png", "0123456789", 0.6f, 0.8f},
               {"/numbers-condensed.png", "0123456789", 0.4f, 0.5f}};
  for (const Case &c : cases) {
    Font f;
    memset(&f, 0, sizeof f);
    font_load(&f, (dir + c.file).c_str(), c.chars);
    ASSERT_NE(f.pixels, nullptr) << c.file;
    for (const char *p = c.chars; *p; p++) {
      unsigned char ch = (unsigned char)*p;
      EXPECT_GT(f.glyph[ch][2], f.glyph[ch][0]) << c.file << " " << *p;
      EXPECT_GE(f.advance[ch], c.min_adv) << c.file << " " << *p;
      EXPECT_LE(f.advance[ch], c.max_adv) << c.file << " " << *p;
    }
    // Proportional: "i" narrower than "W" in the main font.
    if (c.chars == ascii) {
      EXPECT_LT(f.advance[(unsigned char)'i'] * 2, f.advance[(unsigned char)'W']);
    }
    free(f.pixels);
  }
}

}  // namespace
