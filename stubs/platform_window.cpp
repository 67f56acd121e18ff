// Stand-in: window and GL context (no display support yet).
#include "platform/wexo.h"
// No window is ever created: opening and asking for the current window both give null, and
// beginning a frame gives no frame info.
WexoWindow *wexo_gl_open(const char *, int, int, int, int, int, int, int) { return nullptr; }
void wexo_gl_close(WexoWindow *) {}
FrameInfo *wexo_gl_begin_frame(WexoWindow *) { return nullptr; }
int wexo_gl_end_frame(WexoWindow *) { return 0; }
const DisplayMode *wexo_display_modes(void) {
  // Static, so the returned pointer stays valid after the call.
  static const DisplayMode none[1] = {{0, 0, 0}};
  return none;
}
int wexo_request_mode(WexoWindow *, int, int, int) { return 1; }
void wexo_pump_messages(WexoWindow *) {}
int wexo_gl_ready(void) { return 0; }
void *wexo_gl_proc(const char *) { return nullptr; }
WexoWindow *wexo_current_window(void) { return nullptr; }
