// Helpers shared by the platform tests.
#ifndef PLATFORM_TEST_UTIL_H
#define PLATFORM_TEST_UTIL_H

#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/platform_local.h"

// Names the log file for this test process (once) and returns its text so far;
// empty when another part of the process opened the log first without a name.
inline std::string platform_test_log() {
  static std::string path;
  if (path.empty()) {
    const char *env = getenv("WEXO_LOGFILE");
    if (env && *env) {
      path = env[0] == '>' ? env + (env[1] == '>' ? 2 : 1) : env;
    } else {
      char p[256];
      snprintf(p, sizeof p, "/tmp/vl_platform_test_%d.txt", (int)getpid());
      path = p;
      setenv("WEXO_LOGFILE", p, 1);
    }
    setenv("VL_NO_DIALOGS", "1", 1);
    wexo_log("test log\n");
  }
  std::string text;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
  }
  return text;
}

// SDL video: the real display when there is one, else SDL's dummy driver (events
// and the default keymap, no GL). 0 when neither starts.
inline int platform_test_video(void) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return wexo_video_init();
  const char *d = getenv("DISPLAY");
  if (d && *d && wexo_video_init()) return 1;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  wexo_sdl_prepare();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  return wexo_video_init();
}

// GL windows need a real display.
inline int platform_test_have_display(void) {
  const char *d = getenv("DISPLAY");
  if (!d || !*d) return 0;
  if (!platform_test_video()) return 0;
  const char *drv = SDL_GetCurrentVideoDriver();
  return drv && std::string(drv) == "x11";
}

// Tests that send input through the X server take turns: the test runner starts
// several at once on one display, and a window opened by one takes the keyboard
// focus from another. The window scripts take the same lock.
inline int platform_test_display_lock(void) {
  int fd = open("/tmp/vl_display.lock", O_RDWR | O_CREAT, 0666);
  if (fd >= 0) flock(fd, LOCK_EX);
  return fd;
}
inline void platform_test_display_unlock(int fd) {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
}

#endif
