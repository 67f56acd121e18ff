// Shared by the GL tests: a window with a current context (skipped without a display), the
// process's log file, and pixel read-back.
#ifndef TESTS_CORE_GL_TEST_UTIL_H
#define TESTS_CORE_GL_TEST_UTIL_H

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/wexo.h"

namespace gltest {

// The log opens once per process: every test of the process appends to this file.
inline const std::string &log_path() {
  static std::string path;
  if (path.empty()) {
    path = "/tmp/vl_gl_test_" + std::to_string((long)getpid()) + ".log";
    remove(path.c_str());
    unsetenv("WEXO_LOGFILE");
    wexo_log_name(path.c_str());
  }
  return path;
}

std::string log_text();

// False when an earlier test of this process named another log (only in a run of the whole
// program; CTest runs each test in a process of its own).
inline bool log_is_ours() {
  log_path();
  static int checked = -1;
  if (checked < 0) {
    std::string mark = "gl test log " + std::to_string((long)getpid());
    wexo_log("%s\n", mark.c_str());
    checked = log_text().find(mark) != std::string::npos;
  }
  return checked == 1;
}

inline std::string log_text() {
  std::string out;
  FILE *f = fopen(log_path().c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

struct Window {
  WexoWindow *w = nullptr;
  FrameInfo *fi = nullptr;
  int W = 0, H = 0;
  // Opens a window and begins a frame; false without a display.
  bool open(int width = 320, int height = 240) {
    log_path();
    setenv("VL_NO_DIALOGS", "1", 1);
    w = wexo_gl_open("gl test", width, height, 24, 8, 16, 0, 0);
    if (!w) return false;
    for (int i = 0; i < 100 && !fi; i++) {
      fi = wexo_gl_begin_frame(w);
      if (!fi) wexo_sleep(0, 10000);
    }
    if (!fi) return false;
    W = fi->width;
    H = fi->height;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return wexo_gl_ready() != 0;
  }
  // Pixels of the back buffer, rows from the top, RGBA.
  std::vector<unsigned char> read() const {
    std::vector<unsigned char> px((size_t)W * H * 4), out(px.size());
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (int y = 0; y < H; y++)
      std::copy(px.begin() + (size_t)(H - 1 - y) * W * 4, px.begin() + (size_t)(H - y) * W * 4,
                out.begin() + (size_t)y * W * 4);
    return out;
  }
  ~Window() {
    if (fi) wexo_gl_end_frame(w);
    if (w) wexo_gl_close(w);
  }
};

// Pixel-space orthographic projection: (0, 0) top-left, y down.
inline void ortho_pixels(int W, int H) {
  glViewport(0, 0, W, H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, W, H, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
}

}  // namespace gltest

#define GL_WINDOW_OR_SKIP(win, ...) \
  gltest::Window win;                \
  if (!win.open(__VA_ARGS__)) GTEST_SKIP() << "no display for a GL window"

#define GL_LOG_OR_SKIP() \
  if (!gltest::log_is_ours()) GTEST_SKIP() << "the log was named by an earlier test of this process"

#endif
