// Window read-back for screenshots and the video capture.
#include <GL/gl.h>
#include <stdlib.h>

#include "platform/wexo.h"
#include "shell/capture_local.h"
#include "shell/shell.h"

// Reads the window's RGB pixels back through OpenGL into a buffer the caller must free; both sizes
// stay 0 on every failure.
uint8_t *capture_read_pixels(int *w, int *h) {
  *w = *h = 0;
  if (!wexo_gl_ready()) return nullptr;
  GLint vp[4] = {0, 0, window_width, window_height};
  if (vp[2] < 1 || vp[3] < 1) glGetIntegerv(GL_VIEWPORT, vp);
  if (vp[2] < 1 || vp[3] < 1) return nullptr;
  uint8_t *pixels = (uint8_t *)malloc((size_t)vp[2] * vp[3] * 3);
  if (!pixels) return nullptr;
  // Packs rows without padding; with the default alignment of 4 a row 3 pixels wide would take 12
  // bytes instead of 9 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, vp[2], vp[3], GL_RGB, GL_UNSIGNED_BYTE, pixels);
  *w = vp[2];
  *h = vp[3];
  return pixels;
}
