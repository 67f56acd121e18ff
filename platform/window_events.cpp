// SDL events into ring events: keys as set-1 codes, typed characters (with the
// control characters SDL leaves out), mouse buttons, the close box, focus loss.
// Key and button stamps are the X server's input times where SDL lets us see them,
// so that an event that arrived during a frame lands in the right step.
#include "platform/platform_local.h"

#include <SDL.h>
#include <SDL_syswm.h>

// The last X input event seen through SDL's window-manager events, consumed by the
// SDL event made from it.
static int x_type;
static uint32_t x_time;
static int last_was_keydown;
static int64_t last_key_s;
static int32_t last_key_us;

int64_t wexo_x_time_to_ms(uint32_t xt, int64_t now_ms) {
  int32_t age = (int32_t)((uint32_t)now_ms - xt);
  // A future time or one over a second old comes from a clock that is not ours.
  if (age < 0 || age > 1000) return now_ms;
  return now_ms - age;
}

static void stamp_now(int64_t *s, int32_t *us) { wexo_time(s, us); }

// The time of the input message being handled: its X time if the X event just seen
// is of the matching kind, else now.
static void message_time(int want_x_type, int64_t *s, int32_t *us) {
  stamp_now(s, us);
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x_type && x_type == want_x_type) {
    int64_t now_ms = *s * 1000 + *us / 1000;
    int64_t ms = wexo_x_time_to_ms(x_time, now_ms);
    if (ms != now_ms) {
      *s = ms / 1000;
      *us = (int32_t)(ms % 1000) * 1000;
    }
  }
#else
  (void)want_x_type;
#endif
  x_type = 0;
}

static int alt_only(uint16_t mod) { return (mod & KMOD_ALT) && !(mod & KMOD_CTRL); }

// The characters a key gives on the game's home system that SDL's text input leaves out.
static int control_char(const SDL_Keysym &k) {
  int ctrl = (k.mod & KMOD_CTRL) != 0;
  switch (k.scancode) {
  case SDL_SCANCODE_BACKSPACE: return ctrl ? 127 : 8;
  case SDL_SCANCODE_TAB: return 9;
  case SDL_SCANCODE_RETURN:
  case SDL_SCANCODE_KP_ENTER: return ctrl ? 10 : 13;
  case SDL_SCANCODE_ESCAPE: return 27;
  default: break;
  }
  // Ctrl with Alt is AltGr: its characters come as text.
  if (!ctrl || (k.mod & KMOD_ALT)) return -1;
  if (k.sym >= 'a' && k.sym <= 'z') return (int)(k.sym - 'a' + 1);
  if (k.sym == '[') return 27;
  if (k.sym == '\\') return 28;
  if (k.sym == ']') return 29;
  return -1;
}

enum { X_KEY_PRESS = 2, X_KEY_RELEASE = 3, X_BUTTON_PRESS = 4, X_BUTTON_RELEASE = 5 };

static void on_key(WexoWindow *w, const SDL_KeyboardEvent &k) {
  int down = k.type == SDL_KEYDOWN;
  int64_t s;
  int32_t us;
  message_time(down ? X_KEY_PRESS : X_KEY_RELEASE, &s, &us);
  int scan = wexo_scan_from_sdl(k.keysym.scancode);
  if (!scan) return;
  if (!down) {
    // Releases always go through, Alt or not: a lost release would hold a control on.
    w->key_down[scan] = 0;
    wexo_post_event(w, WEXO_KEY_BASE | scan, 0, s, us);
    return;
  }
  // Alt combinations and the Alt keys belong to the system.
  int alt_key = scan == 0x38 || (scan == 0x138 && k.keysym.sym == SDLK_RALT);
  if (alt_key || alt_only(k.keysym.mod)) return;
  w->key_down[scan] = 1;
  wexo_post_event(w, WEXO_KEY_BASE | scan, 1, s, us);
  int c = control_char(k.keysym);
  if (c >= 0) wexo_post_event(w, c, 1, s, us);
  last_was_keydown = 1;
  last_key_s = s;
  last_key_us = us;
}

static void on_text(WexoWindow *w, const SDL_TextInputEvent &t, int after_key) {
  if (alt_only((uint16_t)SDL_GetModState())) return;
  int64_t s;
  int32_t us;
  if (after_key) {
    s = last_key_s;
    us = last_key_us;
  } else {
    stamp_now(&s, &us);
  }
  // One event per character of Latin-1; anything beyond it has no code.
  const unsigned char *p = (const unsigned char *)t.text;
  while (*p) {
    unsigned c = *p++;
    int extra = 0;
    if (c >= 0xF0) {
      c &= 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      extra = 1;
    } else if (c >= 0x80) {
      continue;
    }
    for (; extra > 0 && (*p & 0xC0) == 0x80; extra--) c = (c << 6) | (*p++ & 0x3F);
    if (extra) continue;
    if (c >= 0x20 && c <= 0xFF && c != 0x7F) wexo_post_event(w, (int)c, 1, s, us);
  }
}

static void on_button(WexoWindow *w, const SDL_MouseButtonEvent &b) {
  int down = b.type == SDL_MOUSEBUTTONDOWN;
  int64_t s;
  int32_t us;
  message_time(down ? X_BUTTON_PRESS : X_BUTTON_RELEASE, &s, &us);
  if (b.which == SDL_TOUCH_MOUSEID) return;
  int code, mouse_button;  // the mouse device counts left, right, middle
  switch (b.button) {
  case SDL_BUTTON_LEFT: code = WEXO_MOUSE_LEFT, mouse_button = 0; break;
  case SDL_BUTTON_MIDDLE: code = WEXO_MOUSE_MIDDLE, mouse_button = 2; break;
  case SDL_BUTTON_RIGHT: code = WEXO_MOUSE_RIGHT, mouse_button = 1; break;
  default: return;
  }
  w->button_down[code - WEXO_MOUSE_LEFT] = (uint8_t)down;
  wexo_post_event(w, code, down, s, us);
  wexo_mouse_feed(w, 1, mouse_button, down, s * 1000 + us / 1000);
}

static void on_motion(WexoWindow *w, const SDL_Event &e) {
  if (e.type == SDL_MOUSEMOTION) {
    if (e.motion.which == SDL_TOUCH_MOUSEID) return;
    wexo_mouse_feed(w, 0, 0, e.motion.xrel, 0);
    wexo_mouse_feed(w, 0, 1, e.motion.yrel, 0);
  } else {
    if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
    // One notch is 120 wheel units.
    int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
    wexo_mouse_feed(w, 0, 2, y * 120, 0);
  }
}

void wexo_release_all(WexoWindow *w) {
  int64_t s;
  int32_t us;
  stamp_now(&s, &us);
  for (int scan = 0; scan < 512; scan++)
    if (w->key_down[scan]) {
      w->key_down[scan] = 0;
      wexo_post_event(w, WEXO_KEY_BASE | scan, 0, s, us);
    }
  for (int b = 0; b < 3; b++)
    if (w->button_down[b]) {
      w->button_down[b] = 0;
      wexo_post_event(w, WEXO_MOUSE_LEFT + b, 0, s, us);
    }
}

static void on_window(WexoWindow *w, const SDL_WindowEvent &e) {
  switch (e.event) {
  case SDL_WINDOWEVENT_CLOSE:
    // A request only: the window stays until the game closes it.
    wexo_post_event_now(w, WEXO_CLOSE_REQUEST, 1);
    break;
  case SDL_WINDOWEVENT_SIZE_CHANGED: {
    std::lock_guard<std::recursive_mutex> lock(w->frame_lock);
    w->client_width = e.data1;
    w->client_height = e.data2;
    wexo_log("WM_SIZE message %dx%d\n", e.data1, e.data2);
    break;
  }
  case SDL_WINDOWEVENT_FOCUS_LOST:
    // Releases made elsewhere never reach us: let go of everything now.
    wexo_release_all(w);
    break;
  default: break;
  }
}

void wexo_translate_event(WexoWindow *w, const void *sdl_event) {
  const SDL_Event &e = *(const SDL_Event *)sdl_event;
  int after_key = last_was_keydown;
  if (e.type != SDL_SYSWMEVENT) last_was_keydown = 0;
  // Events of another window (there is none in the game) are not ours.
  if (w->handle && (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_WINDOWEVENT ||
                    e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)) {
    uint32_t id = SDL_GetWindowID(w->handle);
    uint32_t from = e.type == SDL_WINDOWEVENT ? e.window.windowID
                    : (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) ? e.key.windowID
                                                                     : e.button.windowID;
    if (from && from != id) return;
  }
  switch (e.type) {
  case SDL_SYSWMEVENT:
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
      const XEvent &x = e.syswm.msg->msg.x11.event;
      if (x.type == KeyPress || x.type == KeyRelease) {
        x_type = x.type;
        x_time = (uint32_t)x.xkey.time;
      } else if (x.type == ButtonPress || x.type == ButtonRelease) {
        x_type = x.type;
        x_time = (uint32_t)x.xbutton.time;
      }
    }
#endif
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP: on_key(w, e.key); break;
  case SDL_TEXTINPUT: on_text(w, e.text, after_key); break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: on_button(w, e.button); break;
  case SDL_MOUSEMOTION:
  case SDL_MOUSEWHEEL: on_motion(w, e); break;
  case SDL_WINDOWEVENT: on_window(w, e.window); break;
  default: break;
  }
}
