// With a real GL context: a menu screen is drawn over the whole frame, also where the
// depth buffer already holds something right at the camera. Skipped without a display.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <stdlib.h>

#include "core/ui/ui.h"
#include "core/ui/ui_test_view.h"
#include "platform/wexo.h"
#include "shell/menu.h"
#include "shell/menu/menu_local.h"
#include "shell/shell.h"

namespace {

TEST(MenuGl, ScreenCoversWhatLiesAtTheCamera) {
  setenv("VL_NO_DIALOGS", "1", 1);
  WexoWindow *w = wexo_gl_open("menu", 320, 240, 24, 0, 16, 0, 0);
  if (!w) GTEST_SKIP() << "no display for a GL window";
  FrameInfo *fi = nullptr;
  for (int i = 0; i < 100 && !fi; i++) {
    fi = wexo_gl_begin_frame(w);
    if (!fi) wexo_sleep(0, 10000);
  }
  ASSERT_NE(fi, nullptr);
  const int W = fi->width, H = fi->height;
  ui_test_view(W, H);
  // The frame so far: black, and its depth buffer all at the near plane, as where a bike
  // fills the view right in front of the camera.
  glClearColor(0, 0, 0, 1);
  glClearDepth(0.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClearDepth(1.0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);

  menu_screen = MENU_QUIT;  // the backdrop and nothing else over the middle
  menu_draw();
  menu_screen = -1;
  unsigned char px[4] = {};
  glReadPixels(W / 2, H / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_GT(px[0] + px[1] + px[2], 30) << "the backdrop's grey shows over the near depth";
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the scene's depth test is left as it was";
  wexo_gl_end_frame(w);
  wexo_gl_close(w);
}

}  // namespace
