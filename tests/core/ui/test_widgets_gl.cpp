// With a real GL context: an item's pixels land inside the hit rectangle it stores.
// Skipped without a display.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <stdlib.h>

#include <utility>
#include <vector>

#include "core/ui/ui.h"
#include "core/ui/ui_test_view.h"
#include "platform/wexo.h"

namespace {

struct Rgb {
  int r, g, b;
};

// 4:3, 16:9 (strips left and right) and 5:4 (strips above and below).
class WidgetsGl : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WidgetsGl, DrawnItemFillsItsHitRectangle) {
  setenv("VL_NO_DIALOGS", "1", 1);
  WexoWindow *w = wexo_gl_open("widgets", GetParam().first, GetParam().second, 24, 0, 16, 0, 0);
  if (!w) GTEST_SKIP() << "no display for a GL window";
  FrameInfo *fi = nullptr;
  for (int i = 0; i < 100 && !fi; i++) {
    fi = wexo_gl_begin_frame(w);
    if (!fi) wexo_sleep(0, 10000);
  }
  ASSERT_NE(fi, nullptr);
  ASSERT_TRUE(wexo_gl_ready());
  int W = fi->width, H = fi->height;

  // The overlay projection: half extents X, Y at depth 1.
  ui_test_view(W, H);

  UiPage page;
  ui_page_begin(&page, 30, 5, -5);
  ui_move(&page, 2, -3);
  ui_fill_rect(1, 0, 0, 1, 0, 0, 12, 1);
  UiRect r = ui_item_rect(&page, 12);
  ui_page_end();

  std::vector<unsigned char> px((size_t)W * H * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  auto at = [&](int x, int y) {
    const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];  // rows from the bottom
    return Rgb{p[0], p[1], p[2]};
  };
  wexo_gl_end_frame(w);
  wexo_gl_close(w);

  ASSERT_GT(r.x1 - r.x0, 8);
  ASSERT_GT(r.y1 - r.y0, 4);
  int cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
  EXPECT_EQ(at(cx, cy).r, 255);
  EXPECT_EQ(at(r.x0 + 2, r.y0 + 2).r, 255);
  EXPECT_EQ(at(r.x1 - 2, r.y1 - 2).r, 255);
  // Two pixels outside each edge: background.
  EXPECT_EQ(at(r.x0 - 2, cy).r, 0);
  EXPECT_EQ(at(r.x1 + 2, cy).r, 0);
  EXPECT_EQ(at(cx, r.y0 - 2).r, 0);
  EXPECT_EQ(at(cx, r.y1 + 2).r, 0);
  EXPECT_EQ(at(cx, cy).g, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, WidgetsGl,
                         ::testing::Values(std::make_pair(320, 240), std::make_pair(320, 180),
                                           std::make_pair(250, 200)));

}  // namespace
