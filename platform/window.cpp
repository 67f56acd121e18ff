// The game's one window and its OpenGL context on SDL video: open and close, the
// frame lock, display modes and mode requests, the message pump, signals.
#include "platform/platform_local.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

static WexoWindow *open_window;
static int gl_current;
static uint32_t mode_event_type;
static int events_prepared;

enum { MSG_FULLSCREEN = 0x8006, MSG_WINDOWED = 0x8007, MAX_SIZE = 16384 };

void wexo_sdl_prepare(void) {
  // Without this SDL turns SIGINT and SIGTERM into a quit event that nobody may read.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "1");
}

// Once SDL video is up, by us or by a test: our mode-request event, and the X
// events that carry the input times.
static void events_prepare(void) {
  if (events_prepared) return;
  events_prepared = 1;
  mode_event_type = SDL_RegisterEvents(1);
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

int wexo_video_init(void) {
  static int tried;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (tried) return 0;
    tried = 1;
    wexo_sdl_prepare();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      wexo_log("Can't start video: %s\n", SDL_GetError());
      return 0;
    }
  }
  events_prepare();
  return 1;
}

// ---- signals ----------------------------------------------------------------------
static volatile sig_atomic_t signal_seen;

static void on_signal(int) { signal_seen = 1; }

// SIGINT and SIGTERM ask the game to close like the close box does; the handler
// resets itself, so a second signal ends a game that does not listen. Both are
// unblocked too: a parent may hand them down blocked, and one already pending then
// arrives here at once.
void wexo_signals_install(void) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int wexo_quit_requested(WexoWindow *w) {
  if (signal_seen) return 1;
  if (!w) return 0;
  wexo_pump_messages(w);
  return w->close_posted;
}

void wexo_signals_remove(void) {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

int wexo_signal_take(void) {
  if (!signal_seen) return 0;
  signal_seen = 0;
  return 1;
}

// ---- display modes ----------------------------------------------------------------
static void desktop_size(int *w, int *h) {
  SDL_DisplayMode m;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0) {
    *w = m.w;
    *h = m.h;
  } else {
    *w = 640;
    *h = 480;
  }
}

const DisplayMode *wexo_display_modes(void) {
  static DisplayMode *list;
  static DisplayMode none[1] = {{0, 0, 0}};
  if (list) return list;
  if (!wexo_video_init()) return none;
  int n = SDL_GetNumDisplayModes(0);
  if (n < 0) n = 0;
  WexoModeInfo *modes = (WexoModeInfo *)calloc((size_t)n + 1, sizeof(WexoModeInfo));
  list = (DisplayMode *)calloc((size_t)n + 2, sizeof(DisplayMode));
  if (!modes || !list) {
    free(modes);
    free(list);
    list = nullptr;
    return none;
  }
  for (int i = 0; i < n; i++) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(0, i, &m) != 0) memset(&m, 0, sizeof m);
    modes[i] = {m.w, m.h, (int32_t)SDL_BITSPERPIXEL(m.format), m.refresh_rate};
  }
  SDL_DisplayMode d;
  WexoModeInfo desk;
  int have_desk = SDL_GetDesktopDisplayMode(0, &d) == 0;
  if (have_desk) desk = {d.w, d.h, (int32_t)SDL_BITSPERPIXEL(d.format), d.refresh_rate};
  wexo_modes_build(have_desk ? &desk : nullptr, modes, n, list);
  free(modes);
  return list;
}

// Fullscreen at the best listed mode for the size, or at the desktop mode.
static void go_fullscreen(WexoWindow *w, int width, int height) {
  int dw, dh, fw, fh;
  desktop_size(&dw, &dh);
  int desktop = wexo_mode_select(wexo_display_modes(), dw, dh, width, height, &fw, &fh);
  w->flags &= (uint8_t)~WEXO_WF_FULLSCREEN;
  w->fullscreen_width = fw;
  w->fullscreen_height = fh;
  int r;
  if (desktop) {
    r = SDL_SetWindowFullscreen(w->handle, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_DisplayMode want, got;
    memset(&want, 0, sizeof want);
    want.w = fw;
    want.h = fh;
    const SDL_DisplayMode *use = SDL_GetClosestDisplayMode(0, &want, &got) ? &got : &want;
    SDL_SetWindowDisplayMode(w->handle, use);
    r = SDL_SetWindowFullscreen(w->handle, SDL_WINDOW_FULLSCREEN);
  }
  if (r != 0) wexo_log("Can't switch to fullscreen %dx%d: %s\n", fw, fh, SDL_GetError());
  w->flags |= WEXO_WF_FULLSCREEN;
}

static void go_windowed(WexoWindow *w, int width, int height) {
  w->flags &= (uint8_t)~WEXO_WF_FULLSCREEN;
  SDL_SetWindowFullscreen(w->handle, 0);
  if (width <= 0 || height <= 0) desktop_size(&width, &height);
  if (width > MAX_SIZE) width = MAX_SIZE;
  if (height > MAX_SIZE) height = MAX_SIZE;
  SDL_SetWindowSize(w->handle, width, height);
}

int wexo_request_mode(WexoWindow *w, int width, int height, int flags) {
  if (!w) return 0;
  if (!wexo_video_init()) return 1;
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = mode_event_type;
  e.user.code = (flags & WEXO_FLAG_FULLSCREEN) ? MSG_FULLSCREEN : MSG_WINDOWED;
  e.user.data1 = (void *)(uintptr_t)wexo_mode_pack(width, height);
  SDL_PushEvent(&e);
  return 1;
}

static void handle_mode_request(WexoWindow *w, int message, uint32_t param) {
  if (!w->handle) return;
  int width = (int)(param >> 16), height = (int)(param & 0xFFFF);
  std::lock_guard<std::recursive_mutex> lock(w->frame_lock);
  w->suspended = 1;
  if (message == MSG_FULLSCREEN)
    go_fullscreen(w, width, height);
  else
    go_windowed(w, width, height);
  w->suspended = 0;
}

void wexo_pump_messages(WexoWindow *w) {
  if (!w) return;
  if (wexo_signal_take()) wexo_post_event_now(w, WEXO_CLOSE_REQUEST, 1);
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  events_prepare();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == mode_event_type)
      handle_mode_request(w, e.user.code, (uint32_t)(uintptr_t)e.user.data1);
    else
      wexo_translate_event(w, &e);
  }
}

// ---- open and close -------------------------------------------------------------
static void window_destroy(WexoWindow *w) {
  w->close_flag = 1;
  if (w->devices) {
    wexo_log("Closing input devices\n");
    wexo_devices_close(w);
  }
  if (w->handle) {
    wexo_log("Destroying window\n");
    // SDL puts the desktop mode back when a fullscreen window goes.
    SDL_DestroyWindow(w->handle);
    w->handle = nullptr;
  }
  if (w->cursor) SDL_FreeCursor((SDL_Cursor *)w->cursor);
  wexo_log("Window shutdown complete\n");
  // The signal handlers stay: a signal during the rest of the shut-down must not
  // kill the game before its settings are written.
  if (open_window == w) open_window = nullptr;
  wexo_window_free(w);
}

static void gl_attributes(int colour_bits, int alpha, int depth, int stencil, int accum) {
  SDL_GL_ResetAttributes();
  int c = (colour_bits > 0 && colour_bits <= 16) ? 5 : 8;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, c);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, c == 5 ? 6 : 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, c);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, alpha > 0 ? alpha : 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth > 0 ? depth : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil > 0 ? stencil : 0);
  // The game counts accumulation bits for the whole pixel; SDL asks per channel.
  int a = accum > 0 ? (accum + 3) / 4 : 0;
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, a);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, a);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, a);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, a);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

WexoWindow *wexo_gl_open(const char *title, int width, int height, int flags, int alpha_bits,
                         int depth_bits, int stencil_bits, int accum_bits) {
  static int options_logged;
  if (open_window) {
    wexo_error("The window is already open");
    return nullptr;
  }
  WexoWindow *w = wexo_window_alloc(title ? title : "Vorlane");
  if (!w) return nullptr;
  wexo_display_modes();
  if (!options_logged) {
    options_logged = 1;
    int threaded = wexo_option_bool("threaded", 0);
    wexo_log("Options:\n");
    wexo_log("%10s [%s]\n", "threaded:", "off");
    // Window messages are only read on the opener's thread here.
    if (threaded) wexo_log("The message processing thread is not offered\n");
  }
  if (!wexo_video_init()) {
    wexo_error("Can't create window!");
    wexo_window_free(w);
    return nullptr;
  }
  // Sizes below 1 mean the desktop size; huge ones are cut to what a window can be.
  int dw, dh;
  desktop_size(&dw, &dh);
  if (width <= 0 || height <= 0) {
    width = dw;
    height = dh;
  }
  if (width > MAX_SIZE) width = MAX_SIZE;
  if (height > MAX_SIZE) height = MAX_SIZE;
  w->client_width = width;
  w->client_height = height;
  w->colour_bits = flags & 0xFF;
  w->flags = WEXO_WF_GL;

  gl_attributes(w->colour_bits, alpha_bits, depth_bits, stencil_bits, accum_bits);
  wexo_log("Creating window\n");
  wexo_log("Choosing pixel format\n");
  uint32_t wflags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (!(flags & WEXO_FLAG_FULLSCREEN)) wflags |= SDL_WINDOW_RESIZABLE;
  w->handle = SDL_CreateWindow(w->title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                               height, wflags);
  if (!w->handle) {
    wexo_log("%s\n", SDL_GetError());
    wexo_error("No suitable pixel formats found");
    wexo_window_free(w);
    return nullptr;
  }
  open_window = w;
  wexo_signals_install();
  SDL_Cursor *cross = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
  if (cross) {
    SDL_SetCursor(cross);
    w->cursor = cross;
  }
  if (flags & WEXO_FLAG_FULLSCREEN) go_fullscreen(w, width, height);
  SDL_ShowWindow(w->handle);
  SDL_RaiseWindow(w->handle);

  wexo_dinput_init(w);
  wexo_cursor_device_add(w);
  if (!w->input_names) {
    w->input_names = (const char **)calloc(1, sizeof(char *));
    w->input_cap = w->input_names ? 1 : 0;
  }
  static int aliases_added;
  if (!aliases_added) {
    aliases_added = 1;
    wexo_alias_add("cursor-left", "Mouse Left");
    wexo_alias_add("cursor-middle", "Mouse Middle");
    wexo_alias_add("cursor-right", "Mouse Right");
  }

  wexo_log("Creating OpenGL context\n");
  w->context = SDL_GL_CreateContext(w->handle);
  if (!w->context) {
    wexo_log("%s\n", SDL_GetError());
    wexo_error("Couldn't create OpenGL context");
    window_destroy(w);
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(w->handle, (SDL_GLContext)w->context) != 0) {
    wexo_log("%s\n", SDL_GetError());
    wexo_error("Couldn't create OpenGL context");
    SDL_GL_DeleteContext((SDL_GLContext)w->context);
    w->context = nullptr;
    window_destroy(w);
    return nullptr;
  }
  gl_current = 1;
  return w;
}

// Shows a frame that wexo_gl_end_frame queued.
static void present_pending(WexoWindow *w) {
  if (!w->swap_pending) return;
  w->swap_pending = 0;
  SDL_GL_SwapWindow(w->handle);
}

void wexo_gl_close(WexoWindow *w) {
  if (!w) return;
  if (w->context) {
    present_pending(w);
    wexo_log("Deleting OpenGL context\n");
    SDL_GL_MakeCurrent(w->handle, nullptr);
    SDL_GL_DeleteContext((SDL_GLContext)w->context);
    w->context = nullptr;
    gl_current = 0;
  }
  window_destroy(w);
}

void wexo_gl_present(WexoWindow *w) {
  if (!w || !w->context || !w->handle) return;
  std::lock_guard<std::recursive_mutex> hold(w->frame_lock);
  present_pending(w);
}

static int frames_refused;
void wexo_test_refuse_frames(int count) { frames_refused = count; }

FrameInfo *wexo_gl_begin_frame(WexoWindow *w) {
  if (!w || !w->context || !w->handle) return nullptr;
  if (frames_refused > 0) {
    frames_refused--;
    return nullptr;
  }
  if (SDL_GetWindowFlags(w->handle) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return nullptr;
  w->frame_lock.lock();
  present_pending(w);
  if (w->suspended) {
    w->frame_lock.unlock();
    return nullptr;
  }
  w->frame_held++;
  w->frame.pixels = nullptr;
  w->frame.width = w->client_width;
  w->frame.height = w->client_height;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w->handle, &dw, &dh);
  if (dw > 0 && dh > 0) {
    w->frame.width = dw;
    w->frame.height = dh;
  }
  w->frame.pitch = 0;
  w->frame.reserved = 0;
  return &w->frame;
}

// The swap is queued, as a display driver queues it: the frame's drawing is sent to
// the renderer now and the buffers change places when the next frame begins (or at
// wexo_gl_present). A software renderer finishes the picture on its own threads while
// the caller runs the simulation steps, instead of holding the caller until it is done.
int wexo_gl_end_frame(WexoWindow *w) {
  if (!w || !w->context || !w->handle) return 0;
  glFlush();
  w->swap_pending = 1;
  if (w->frame_held > 0) {
    w->frame_held--;
    w->frame_lock.unlock();
  }
  return 1;
}

int wexo_gl_ready(void) { return gl_current; }

void *wexo_gl_proc(const char *name) {
  if (!gl_current || !name) return nullptr;
  return SDL_GL_GetProcAddress(name);
}

WexoWindow *wexo_current_window(void) { return open_window; }

void *wexo_window_hwnd(WexoWindow *w) { return w ? (void *)w->handle : nullptr; }
