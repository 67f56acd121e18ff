// The editor frame with a real GL context, read back: the brush circles, the Snap cell
// outline, the panel's half-transparent background and the profile graph only for a
// selected gradient. The field has no ground mesh, so the cleared grey is the ground.
// Skipped without a display.
#include <GL/gl.h>
#include <math.h>
#include <stdlib.h>
#include <vector>
#include "editor_fixture.h"
#include "platform/wexo.h"
#include "world/scene/scene.h"

namespace {

class DrawGl : public EditorField {
 protected:
  WexoWindow *win = nullptr;
  int W = 0, H = 0;
  std::vector<unsigned char> px;

  void SetUp() override {
    setenv("VL_NO_DIALOGS", "1", 1);
    win = wexo_gl_open("editor", 640, 480, 24, 0, 16, 0, 0);
    if (!win) GTEST_SKIP() << "no display for a GL window";
  }
  void TearDown() override {
    EditorField::TearDown();
    if (win) wexo_gl_close(win);
  }
  // levels 8, spacing 2: a 1024 ft field, its centre in the window's centre
  void field_up() {
    make([](int, int) { return 0.0f; }, 8);
    field->spacing = 2;
    field->double_spacing = 4;
    field->world_size = 1024;
    ed.view_x = ed.view_z = 512;
  }
  void frame() {
    FrameInfo *fi = nullptr;
    for (int i = 0; i < 100 && !fi; i++) {
      fi = wexo_gl_begin_frame(win);
      if (!fi) wexo_sleep(0, 10000);
    }
    ASSERT_NE(fi, nullptr);
    W = fi->width;
    H = fi->height;
    ui_window_width = W;
    ui_window_height = H;
    overlay_half_height = 1.0f;
    overlay_half_width = (float)W / (float)H;
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    editor_draw();
    px.assign((size_t)W * H * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    wexo_gl_end_frame(win);
  }
  int lum(int x, int y) const {
    if (x < 0 || y < 0 || x >= W || y >= H) return -1;
    const unsigned char *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
    return (p[0] + p[1] + p[2]) / 3;
  }
  // White pixels on the row through y within [x0, x1].
  int whites(int x0, int x1, int y) const {
    int n = 0;
    for (int x = x0; x <= x1; x++) n += lum(x, y) >= 250;
    return n;
  }
  // Feet to pixels at Zoom 1: 512 ft over the window height.
  float k() const { return 512.0f / (float)H; }
};

TEST_F(DrawGl, BrushCirclesAroundTheMouseAndNoInnerOneAtFocusZero) {
  field_up();
  ed_zoom.value = 1;
  ed_radius.value = 40;
  ed_focus.value = 0.5;
  ed.mode = ED_RAISE;
  frame();
  int mx = W * 3 / 4, my = H / 2;
  ui_cursor_x = mx, ui_cursor_y = my;
  frame();
  // the outer circle 40 pixels right of the mouse, the inner one at 20, nothing between
  EXPECT_GE(whites(mx + 38, mx + 42, my), 1);
  EXPECT_GE(whites(mx + 18, mx + 22, my), 1);
  EXPECT_EQ(whites(mx + 24, mx + 36, my), 0);
  EXPECT_EQ(whites(mx - 16, mx + 16, my), 0);
  ed_focus.value = 0;
  frame();
  EXPECT_GE(whites(mx + 38, mx + 42, my), 1);
  EXPECT_EQ(whites(mx + 2, mx + 36, my), 0);
}

TEST_F(DrawGl, SnapOutlinesTheCellItFlattens) {
  field_up();
  ed_zoom.value = 1;
  ed_strength.value = 4;  // 16 ft: spacing 2 doubled three times
  ed.mode = ED_SNAP;
  frame();  // the window's size
  int mx = W * 3 / 4 + 5, my = H / 2 + 7;
  ui_cursor_x = mx, ui_cursor_y = my;
  frame();
  float cx, cz, x0, z0;
  editor_screen_to_map(mx, my, &cx, &cz);
  float d = editor_cursor_cell(cx, cz, &x0, &z0);
  ASSERT_FLOAT_EQ(d, 16);
  // the cell's edges in pixels
  float left = (float)(W / 2) + (x0 - 512) / k(), right = left + d / k();
  float mid_y = (float)(H / 2) + (z0 + d / 2 - 512) / k();
  EXPECT_GE(whites((int)left - 1, (int)left + 1, (int)mid_y), 1);
  EXPECT_GE(whites((int)right - 1, (int)right + 1, (int)mid_y), 1);
  EXPECT_EQ(whites((int)left + 3, (int)right - 3, (int)mid_y), 0);
}

TEST_F(DrawGl, PanelDarkensTheGroundByHalf) {
  field_up();
  ed.mode = ED_RAISE;
  frame();
  ui_cursor_x = W - 5, ui_cursor_y = 5;
  frame();
  float unit = (float)H / 64.0f;
  int y = H - (int)(2 * unit);  // below the last row
  EXPECT_NEAR(lum((int)(10 * unit), y), 64, 3);
  EXPECT_NEAR(lum((int)(30 * unit), y), 128, 3);  // the ground beyond the fade
}

TEST_F(DrawGl, ProfileGraphOnlyForASelectedGradientWithPoints) {
  field_up();
  ed_zoom.value = 1;
  frame();
  ui_cursor_x = W - 5, ui_cursor_y = H - 5;
  ASSERT_GE(editor_gradient_new(), 0);
  EditGradient *g = editor_selected_gradient();
  ASSERT_NE(g, nullptr);
  g->x0 = 600, g->z0 = 560, g->x1 = 660, g->z1 = 560;
  // the graph's backdrop stands 100 ft above the start over the profile's 50 ft; probe it
  // between its grid lines (every 2.5 ft): 6.25 ft along, 53.75 ft up
  ed.mode = ED_GRAD_EDIT;
  frame();
  int gx = (int)((float)(W / 2) + (606.25f - 512) / k()), gy = (int)((float)(H / 2) + (506.25f - 512) / k());
  frame();
  int with_graph = lum(gx, gy);
  EXPECT_GT(with_graph, 140) << "white alpha 0.25 over the grey";
  ed.selected_gradient = -1;
  frame();
  EXPECT_NEAR(lum(gx, gy), 128, 3);
  ed.selected_gradient = 0;
  g = editor_selected_gradient();
  g->points.count = g->types.count = 0;
  frame();
  EXPECT_NEAR(lum(gx, gy), 128, 3);
}

}  // namespace
