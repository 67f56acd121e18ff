// The starter pack's fonts and animated flag drawn into a window and read back: a textured
// quad, a line of text in the main font and two number plates (normal and condensed digits).
// The picture is written to the build folder as "text_and_textures.png".
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/gl/gl_test_util.h"
#include "core/image/image.h"
#include "core/texture/texture.h"
#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "core/ui/ui_test_view.h"

namespace {

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
  void add(int x, int y) {
    if (x < x0) x0 = x;
    if (y < y0) y0 = y;
    if (x > x1) x1 = x;
    if (y > y1) y1 = y;
    count++;
  }
};

// Window pixels (rows from the top) brighter than the dark clear colour inside a region.
static Box bright(const std::vector<unsigned char> &px, int W, int rx0, int ry0, int rx1, int ry1) {
  Box b;
  for (int y = ry0; y < ry1; y++)
    for (int x = rx0; x < rx1; x++)
      if (px[((size_t)y * W + x) * 4] > 128) b.add(x, y);
  return b;
}

static void quad(uint32_t tid, float x0, float y0, float x1, float y1) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tid);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y1);
  glTexCoord2f(0, 1);
  glVertex2f(x0, y0);
  glTexCoord2f(1, 1);
  glVertex2f(x1, y0);
  glTexCoord2f(1, 0);
  glVertex2f(x1, y1);
  glEnd();
}

TEST(TextGl, PackFontsAndFlagDrawIntoTheWindow) {
  GL_WINDOW_OR_SKIP(win, 640, 320);
  const int W = win.W, H = win.H;
  ASSERT_GE(W, 640);
  ASSERT_GE(H, 320);
  tex_cache_clear();
  texture_generation = 0;
  // The game folder as the data folder, so "@" names resolve as in the game.
  std::string game = VL_GAME_DIR;
  setenv("VL_HOME", game.c_str(), 1);
  fonts_load();
  ASSERT_NE(font_main.texture, 0u);
  EXPECT_EQ(font_main.pixels, nullptr);
  ASSERT_NE(font_numbers.pixels, nullptr);
  ASSERT_NE(font_numbers_condensed.pixels, nullptr);

  // GL y upwards in pixels.
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, 0, H, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(0.1f, 0.12f, 0.25f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // The flag from the pack's ".seq", 128 x 64 at the top left, on frame 2 (tick 16).
  uint32_t flag = tex_find("@textures/flag.seq");
  ASSERT_NE(flag, 0u);
  tex_anim_tick(16);
  quad(flag, 16, H - 80, 144, H - 16);

  // A line of the main font, 32 pixels high, from (16, 160).
  const char *line = "Vorlane 1:23.45 Lap 3/5 Ready!";
  const float S = 32, X = 16, Y = 160;
  glPushMatrix();
  glTranslatef(X, Y, 0);
  glScalef(S, S, 1);
  text_draw_white(line);
  glPopMatrix();

  // Number plates 128 x 128: "23" in the normal digits, "123" in the condensed ones.
  uint32_t p23 = tex_make_text_plate("23", 128, 128);
  uint32_t p123 = tex_make_text_plate("123", 128, 128);
  ASSERT_TRUE(p23 && p123);
  quad(p23, 16, 16, 144, 144);
  quad(p123, 176, 16, 304, 144);
  glDisable(GL_TEXTURE_2D);

  std::vector<unsigned char> px = win.read();
  std::vector<unsigned char> rgb((size_t)W * H * 3);
  for (int y = 0; y < H; y++)  // the writer takes rows bottom-up, as GL reads them
    for (int x = 0; x < W; x++)
      for (int c = 0; c < 3; c++)
        rgb[((size_t)(H - 1 - y) * W + x) * 3 + c] = px[((size_t)y * W + x) * 4 + c];
  std::string shot = std::string(VL_BINARY_DIR) + "/text_and_textures.png";
  EXPECT_EQ(pngio_write_rgb(shot.c_str(), rgb.data(), W, H), 1);

  // The flag: white checks and black checks inside its quad (rows from the top: 16..80).
  int white = 0, black = 0;
  for (int y = 16; y < 80; y++)
    for (int x = 16; x < 144; x++) {
      const unsigned char *q = &px[((size_t)y * W + x) * 4];
      white += q[0] > 150 && q[1] > 150 && q[2] > 150;
      black += q[0] < 50 && q[1] < 50 && q[2] < 50;
    }
  EXPECT_GT(white, 128 * 64 / 5);
  EXPECT_GT(black, 128 * 64 / 5);

  // The text: every lit pixel within the measured box (one unit high, text_width units
  // wide), reaching close to both ends, and covering a fair part of it.
  float tw = text_width(line);
  int bx0 = (int)X, bx1 = (int)(X + tw * S), top = H - (int)(Y + S), bottom = H - (int)Y;
  Box t = bright(px, W, 0, top - 20, W, bottom + 10);
  ASSERT_GT(t.count, 0);
  EXPECT_GE(t.x0, bx0);
  EXPECT_LE(t.x1, bx1);
  EXPECT_GE(t.y0, top);
  EXPECT_LE(t.y1, bottom);
  EXPECT_LT(t.x0, bx0 + S * 0.25f);
  EXPECT_GT(t.x1, bx1 - S * 0.4f);
  EXPECT_LT(t.y0, top + S * 0.3f);   // capitals reach up
  EXPECT_GT(t.y1, bottom - S * 0.3f);  // below the baseline: the descender of "y"
  double cover = (double)t.count / ((bx1 - bx0) * S);
  EXPECT_GT(cover, 0.12);
  EXPECT_LT(cover, 0.6);

  // The plates: digits centred in their quads, the condensed three narrower than the plate.
  for (int k = 0; k < 2; k++) {
    int qx0 = k == 0 ? 16 : 176;
    Box d = bright(px, W, qx0, H - 144, qx0 + 128, H - 16);
    ASSERT_GT(d.count, 500) << k;
    EXPECT_NEAR((d.x0 + d.x1) / 2.0, qx0 + 64, 4) << k;
    EXPECT_NEAR((d.y0 + d.y1) / 2.0, H - 80, 8) << k;
    EXPECT_GT(d.x0, qx0 + 1) << k;
    EXPECT_LT(d.x1, qx0 + 127) << k;
    EXPECT_GT(d.y1 - d.y0, 50) << k;
  }
}

// A settings button drawn by the widget code shows its label in the pack's font: light text
// inside the button's hit rectangle, as wide as the label measures. Written to the build
// folder as "widget_text.png".
TEST(TextGl, WidgetLabelsShowRealText) {
  GL_WINDOW_OR_SKIP(win, 400, 300);
  const int W = win.W, H = win.H;
  setenv("VL_HOME", VL_GAME_DIR, 1);
  fonts_load();
  ASSERT_NE(font_main.texture, 0u);
  ui_test_view(W, H);

  UiPage page;
  ui_page_begin(&page, 12, 1, -2);
  UiButton button = {"Start Race", UI_RECT_NONE};
  ui_button(&button, 0, &page, 6, 0.5f);
  ui_page_end();
  std::vector<unsigned char> px = win.read();
  std::vector<unsigned char> rgb((size_t)W * H * 3);
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      for (int c = 0; c < 3; c++)
        rgb[((size_t)(H - 1 - y) * W + x) * 3 + c] = px[((size_t)y * W + x) * 4 + c];
  pngio_write_rgb((std::string(VL_BINARY_DIR) + "/widget_text.png").c_str(), rgb.data(), W, H);

  const UiRect r = button.rect;
  ASSERT_GT(r.x1 - r.x0, 20);
  Box all = bright(px, W, 0, 0, W, H);
  ASSERT_GT(all.count, 50);
  EXPECT_GE(all.x0, r.x0 - 1);
  EXPECT_LE(all.x1, r.x1 + 1);
  EXPECT_GE(all.y0, r.y0 - 1);
  EXPECT_LE(all.y1, r.y1 + 1);
  // Centred, and as wide as the measure says (within a glyph's side bearings).
  float unit = (float)(r.x1 - r.x0) / 6.0f;
  float want = text_width(button.label) * unit;
  EXPECT_NEAR((all.x0 + all.x1) / 2.0, (r.x0 + r.x1) / 2.0, unit * 0.2);
  EXPECT_NEAR(all.x1 - all.x0, want, unit * 0.3);
}

}  // namespace
