// The one GL query the menus make: the driver strings shown on Graphics/Sound Setup.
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
