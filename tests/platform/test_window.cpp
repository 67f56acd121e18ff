// The GL window on a real X display (Xvfb in the test runs): frames, clear colour,
// keys and buttons sent through the X server, the close box, resizing, the cursor.
// Skipped without a display.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform_test_util.h"

namespace {

// Gives the X11 id of the SDL window, or 0 when SDL runs on another video driver. SDL checks
// info.version before it fills the struct, so the version has to be set first.
unsigned long x_window(WexoWindow *w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w->handle, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return (unsigned long)info.info.x11.window;
}

// Returns the status from system(): 0 only if the shell ran the command and it succeeded. In a
// chain joined by && a failing step makes the result nonzero.
int run(const std::string &cmd) { return system((cmd + " >/dev/null 2>&1").c_str()); }

// What a window manager sends for the close box.
bool send_delete_window(unsigned long win) {
  // The Xlib functions are looked up at run time, so these calls need no link against libX11; a
  // missing library or symbol ends in false.
  void *lib = dlopen("libX11.so.6", RTLD_NOW);
  if (!lib) return false;
  auto open = (Display * (*)(const char *)) dlsym(lib, "XOpenDisplay");
  auto atom = (Atom(*)(Display *, const char *, Bool))dlsym(lib, "XInternAtom");
  auto send = (Status(*)(Display *, Window, Bool, long, XEvent *))dlsym(lib, "XSendEvent");
  auto flush = (int (*)(Display *))dlsym(lib, "XFlush");
  auto close = (int (*)(Display *))dlsym(lib, "XCloseDisplay");
  if (!open || !atom || !send || !flush || !close) return false;
  // A connection separate from SDL's, so the message travels through the X server as one from
  // another client would.
  Display *d = open(nullptr);
  if (!d) return false;
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = win;
  e.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)atom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server delivers the event to the client that created the
  // window, whatever events that client selected.
  send(d, win, False, NoEventMask, &e);
  flush(d);
  close(d);
  return true;
}

// The colour the X server shows at (x, y) of the window, 0xRRGGBB; -1 when unreadable.
long screen_pixel(unsigned long win, int x, int y) {
  void *lib = dlopen("libX11.so.6", RTLD_NOW);
  if (!lib) return -1;
  auto open = (Display * (*)(const char *)) dlsym(lib, "XOpenDisplay");
  auto get = (XImage * (*)(Display *, Drawable, int, int, unsigned, unsigned, unsigned long, int))
      dlsym(lib, "XGetImage");
  auto close = (int (*)(Display *))dlsym(lib, "XCloseDisplay");
  if (!open || !get || !close) return -1;
  Display *d = open(nullptr);
  if (!d) return -1;
  long px = -1;
  XImage *img = get(d, win, x, y, 1, 1, ~0ul, ZPixmap);
  if (img) {
    // The mask keeps the 24 colour bits, so a readable pixel is never negative and cannot be
    // confused with -1. Calling through img->f does what the XGetPixel and XDestroyImage macros
    // do.
    px = (long)(img->f.get_pixel(img, 0, 0) & 0xFFFFFF);
    img->f.destroy_image(img);
  }
  close(d);
  return px;
}

// One event as the tests see it; t joins seconds and microseconds into one count, so 3 s and
// 250000 us become 3250000.
struct Got {
  int code, pressed;
  int64_t t;
};

// Reads events until `want` of them came or about two seconds passed.
std::vector<Got> collect(WexoWindow *w, size_t want) {
  std::vector<Got> got;
  // The i == 0 test makes a want of 0 drain the queue once and return without waiting. Otherwise
  // up to 400 rounds of 5 ms give the two seconds. The inner loop empties the queue, so more than
  // want events can come back.
  for (int i = 0; i < 400 && (i == 0 || got.size() < want); i++) {
    Got g;
    int64_t s;
    int32_t us;
    while (wexo_next_event_timed(w, &g.code, &g.pressed, &s, &us)) {
      g.t = s * 1000000 + us;
      got.push_back(g);
    }
    if (got.size() < want) SDL_Delay(5);
  }
  return got;
}

// Opens a fresh 640x480 window for each test and holds the display lock from before the open until
// after the close. gtest runs TearDown even when SetUp skips, so w and lock start at values that
// mean nothing was acquired.
class Window : public ::testing::Test {
 protected:
  WexoWindow *w = nullptr;
  int lock = -1;
  void SetUp() override {
    platform_test_log();
    if (!platform_test_have_display()) GTEST_SKIP() << "no X display";
    lock = platform_test_display_lock();
    w = wexo_gl_open("Vorlane", 640, 480, 24, 0, 16, 0, 0);
    ASSERT_NE(w, nullptr) << wexo_last_error();
  }
  void TearDown() override {
    // A test that closes the window itself must set w to null, or it would be closed twice.
    if (w) wexo_gl_close(w);
    EXPECT_EQ(wexo_gl_ready(), 0);
    platform_test_display_unlock(lock);
  }
};

TEST_F(Window, FramesClearToTheColourAndSwap) {
  EXPECT_EQ(wexo_gl_ready(), 1);
  EXPECT_NE(wexo_gl_proc("glClear"), nullptr);
  EXPECT_EQ(wexo_current_window(), w);
  const DisplayMode *m = wexo_display_modes();
  ASSERT_NE(m[0].width, 0);
  EXPECT_GE(m[0].bits, 15);
  int pixel[3] = {0, 0, 0};
  for (int frame = 0; frame < 3; frame++) {
    collect(w, 0);
    FrameInfo *f = wexo_gl_begin_frame(w);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, 640);
    EXPECT_EQ(f->height, 480);
    EXPECT_EQ(f->pixels, nullptr);
    glClearColor(0.196f, 0.6f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    unsigned char rgb[4] = {0, 0, 0, 0};
    // Read before the frame ends, because the back buffer's contents are undefined after a swap.
    // GL_RGBA writes four bytes, hence the fourth element.
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgb);
    for (int i = 0; i < 3; i++) pixel[i] = rgb[i];
    EXPECT_EQ(wexo_gl_end_frame(w), 1);
  }
  // 0.196 * 255 is 49.98, 0.6 * 255 is 153 and 0.8 * 255 is 204; the tolerance of 1 allows for
  // rounding.
  EXPECT_NEAR(pixel[0], 50, 1);
  EXPECT_NEAR(pixel[1], 153, 1);
  EXPECT_NEAR(pixel[2], 204, 1);
}

// An ended frame reaches the screen: at the next frame's start while frames follow
// each other, and at once when the caller asks (a loading screen that stays up).
TEST_F(Window, AnEndedFrameIsShownByTheNextFrameOrAtOnce) {
  unsigned long xw = x_window(w);
  ASSERT_NE(xw, 0u);
  auto draw = [&](float r, float g, float b) {
    collect(w, 0);
    FrameInfo *f = wexo_gl_begin_frame(w);
    if (!f) return false;
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return wexo_gl_end_frame(w) == 1;
  };
  ASSERT_TRUE(draw(1, 0, 0));
  ASSERT_TRUE(draw(0, 1, 0));  // its start shows the red frame
  // The green frame has ended but is still waiting, so the screen must show red until the present
  // call below.
  EXPECT_EQ(screen_pixel(xw, 320, 240), 0xFF0000);
  wexo_gl_present(w);
  EXPECT_EQ(screen_pixel(xw, 320, 240), 0x00FF00);
  wexo_gl_present(w);  // nothing left to show: the picture stays
  EXPECT_EQ(screen_pixel(xw, 320, 240), 0x00FF00);
}

TEST_F(Window, KeysAndButtonsFromTheXServer) {
  unsigned long xw = x_window(w);
  ASSERT_NE(xw, 0u);
  // Drains what opening the window queued, so that only the xdotool input is compared.
  collect(w, 0);
  char cmd[256];
  // Keys go to the focused window and clicks to the one under the pointer, so focus and pointer
  // are set before each kind of input.
  snprintf(cmd, sizeof cmd,
           "xdotool windowfocus --sync %lu key --delay 30 a Return shift+m n && "
           "xdotool mousemove --sync --window %lu 20 20 && xdotool click 1",
           xw, xw);
  ASSERT_EQ(run(cmd), 0);
  // A typed key gives its press, then its character with pressed 1, then its release; the
  // character has no release of its own. Shift gives no character, and it is released before the m
  // key.
  const std::vector<std::pair<int, int>> expect = {
      {0x101E, 1}, {'a', 1},    {0x101E, 0}, {0x101C, 1}, {13, 1},     {0x101C, 0},
      {0x102A, 1}, {0x1032, 1}, {'M', 1},    {0x102A, 0}, {0x1032, 0}, {0x1031, 1},
      {'n', 1},    {0x1031, 0}, {0x2000, 1}, {0x2000, 0}};
  std::vector<Got> got = collect(w, expect.size());
  std::string seen;
  for (const Got &g : got) seen += " " + std::to_string(g.code) + (g.pressed ? "+" : "-");
  // Has to stop the test on a mismatch, since the loop below indexes expect by the size of got.
  ASSERT_EQ(got.size(), expect.size()) << seen;
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].code, expect[i].first) << i;
    EXPECT_EQ(got[i].pressed, expect[i].second) << i;
    if (i) {
      EXPECT_GE(got[i].t, got[i - 1].t) << i;
    }
    // Stamped with the X server's millisecond input times, not when we pumped.
    EXPECT_EQ(got[i].t % 1000, 0) << i;
  }
  // The names the settings file would store read back to the same codes.
  for (int code : {0x101E, 0x101C, 0x1032, 0x1031, 0x102A}) {
    const char *name = wexo_code_name(w, code);
    ASSERT_NE(name, nullptr);
    // Starts at 0, which is none of the codes tried, so a lookup that leaves it untouched fails
    // the comparison.
    int back = 0;
    EXPECT_EQ(wexo_binding_code(w, &back, name), 1) << name;
    EXPECT_EQ(back, code) << name;
  }
  EXPECT_STREQ(wexo_code_name(w, 0x101E), "A");
  EXPECT_STREQ(wexo_code_name(w, 0x1032), "M");
}

TEST_F(Window, CloseBoxIsARequestAndTheWindowStays) {
  ASSERT_TRUE(send_delete_window(x_window(w)));
  std::vector<Got> got = collect(w, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 0xDEAD);
  EXPECT_EQ(got[0].pressed, 1);
  FrameInfo *f = wexo_gl_begin_frame(w);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(wexo_gl_end_frame(w), 1);
}

TEST_F(Window, ResizeAndModeRequestsReachTheNextFrame) {
  char cmd[128];
  snprintf(cmd, sizeof cmd, "xdotool windowsize --sync %lu 320 240", x_window(w));
  ASSERT_EQ(run(cmd), 0);
  FrameInfo *f = nullptr;
  // The new size arrives as an event some time after xdotool returns, so frames are pumped until
  // one has it, for 200 rounds at most.
  for (int i = 0; i < 200; i++) {
    collect(w, 0);
    f = wexo_gl_begin_frame(w);
    ASSERT_NE(f, nullptr);
    bool done = f->width == 320;
    wexo_gl_end_frame(w);
    if (done) break;
    SDL_Delay(5);
  }
  EXPECT_EQ(f->width, 320);
  EXPECT_EQ(f->height, 240);
  // A windowed request takes effect at a later pump, before a later frame.
  EXPECT_EQ(wexo_request_mode(w, 400, 300, 0), 1);
  for (int i = 0; i < 200; i++) {
    collect(w, 0);
    f = wexo_gl_begin_frame(w);
    // Unlike the loop above, this one accepts a null frame while the mode changes, and ends only
    // frames that did begin.
    bool done = f && f->width == 400;
    if (f) wexo_gl_end_frame(w);
    if (done) break;
    SDL_Delay(5);
  }
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->width, 400);
  EXPECT_EQ(f->height, 300);
}

// Waits for a frame of that width; returns its size.
std::pair<int, int> frame_of_width(WexoWindow *w, int width) {
  // Stays -1 by -1 if no frame began. If the width never came, the last size seen is returned, so
  // a failed comparison prints it.
  std::pair<int, int> size{-1, -1};
  for (int i = 0; i < 300; i++) {
    collect(w, 0);
    FrameInfo *f = wexo_gl_begin_frame(w);
    if (f) {
      size = {f->width, f->height};
      wexo_gl_end_frame(w);
      if (f->width == width) break;
    }
    SDL_Delay(5);
  }
  return size;
}

TEST_F(Window, FullscreenAndBack) {
  // The virtual screen offers only its desktop mode: 800x600 is best served by it.
  EXPECT_EQ(wexo_request_mode(w, 800, 600, WEXO_FLAG_FULLSCREEN), 1);
  int dw = wexo_display_modes()[0].width, dh = wexo_display_modes()[0].height;
  EXPECT_EQ(frame_of_width(w, dw), std::make_pair(dw, dh));
  EXPECT_TRUE(w->flags & WEXO_WF_FULLSCREEN);
  EXPECT_EQ(w->fullscreen_width, dw);
  EXPECT_EQ(wexo_request_mode(w, 640, 480, 0), 1);
  EXPECT_EQ(frame_of_width(w, 640), std::make_pair(640, 480));
  EXPECT_FALSE(w->flags & WEXO_WF_FULLSCREEN);
}

TEST_F(Window, HiddenWindowDrawsNothing) {
  SDL_HideWindow(w->handle);
  EXPECT_EQ(wexo_gl_begin_frame(w), nullptr);
  SDL_ShowWindow(w->handle);
  // Frames may still be null just after the show call; frame_of_width keeps trying until one of
  // the old size begins.
  EXPECT_EQ(frame_of_width(w, 640), std::make_pair(640, 480));
}

TEST_F(Window, CursorAxesAreClientPixels) {
  SDL_SetWindowPosition(w->handle, 100, 120);
  collect(w, 0);
  int wx = -1, wy = -1;
  // A window manager may place the window elsewhere, so the position is read back and the expected
  // values use wx and wy. At 100, 120 the pointer at 130, 110 reads 30 and -10.
  for (int i = 0; i < 200 && (wx != 100 || wy != 120); i++) {
    collect(w, 0);
    SDL_GetWindowPosition(w->handle, &wx, &wy);
    SDL_Delay(5);
  }
  ASSERT_EQ(run("xdotool mousemove --sync 130 110"), 0);
  AxisHandle *x = wexo_axis_open(w, "cursor-x");
  AxisHandle *y = wexo_axis_open(w, "cursor-y");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(wexo_axis_read(x), 130 - wx);
  EXPECT_EQ(wexo_axis_read(y), 110 - wy);  // above the window: negative
  // Fails if the window ended up too high for the pointer to be above it, when the negative case
  // would go untested.
  EXPECT_LT(wexo_axis_read(y), 0);
  wexo_axis_close(x);
  wexo_axis_close(y);
}

TEST_F(Window, OpenAndCloseAreLogged) {
  // Closed here and not in TearDown, so that the shutdown lines are in the log before it is read.
  wexo_gl_close(w);
  w = nullptr;
  std::string log = platform_test_log();
  if (log.empty()) GTEST_SKIP() << "the log was opened elsewhere";
  // Looks for each line anywhere in the log; their order is not checked.
  for (const char *line : {"Options:\n", " threaded: [off]\n", "Creating window\n",
                           "Creating OpenGL context\n", "Deleting OpenGL context\n",
                           "Closing input devices\n", "Destroying window\n",
                           "Window shutdown complete\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

}  // namespace
