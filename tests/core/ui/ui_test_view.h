// The overlay projection the game draws its widgets in, for window tests: the view's half
// extents X = width / height and Y = 1 at depth 1, a cleared black frame, no depth test.
#ifndef TESTS_UI_TEST_VIEW_H
#define TESTS_UI_TEST_VIEW_H

#include <GL/gl.h>

#include "core/ui/ui.h"

inline void ui_test_view(int W, int H) {
  ui_window_width = W;
  ui_window_height = H;
  ui_half_y = 1.0f;
  ui_half_x = (float)W / (float)H;
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-ui_half_x * 0.5, ui_half_x * 0.5, -0.5, 0.5, 0.5, 10.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

#endif
