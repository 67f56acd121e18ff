// The menus' own GL calls: the driver strings shown on Graphics/Sound Setup, and the
// depth test held off while a screen is drawn over the frame.
#include <GL/gl.h>

#include "platform/wexo.h"
#include "shell/menu/menu_local.h"

const char *menu_gl_string(int which) {
  if (!wexo_gl_ready()) return "";
  static const GLenum names[3] = {GL_VENDOR, GL_RENDERER, GL_VERSION};
  if (which < 0 || which > 2) return "";
  const GLubyte *s = glGetString(names[which]);
  return s ? (const char *)s : "";
}

// A screen lies over the whole frame: a bike right in front of the camera must not hide
// it. Returns whether the depth test was on, for menu_depth_test_restore.
int menu_depth_test_off(void) {
  if (!wexo_gl_ready()) return 0;
  int on = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  glDisable(GL_DEPTH_TEST);
  return on;
}

void menu_depth_test_restore(int on) {
  if (on && wexo_gl_ready()) glEnable(GL_DEPTH_TEST);
}
