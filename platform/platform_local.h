// State shared by the platform library's own files: the window record, the event
// ring, input devices and the SDL glue between them. Nothing outside platform/
// (and its tests) includes this.
#ifndef PLATFORM_LOCAL_H
#define PLATFORM_LOCAL_H

#include "platform/wexo.h"

#include <mutex>

struct SDL_Window;

// 256 time-ordered events; bit 31 of a code marks a release.
struct EventRing {
  int32_t head;                 // slot of the oldest event
  int32_t count;                // 0..256
  uint32_t code[256];
  int64_t seconds[256];
  int32_t microseconds[256];
};

struct InputDevice {
  InputDevice *next;
  WexoWindow *window;
  const char *name;
  int32_t id;                   // bits 16-30
  int32_t open_axes;
  int32_t active;               // a button is bound: polled when the ring is empty
  int32_t buttons, axes;
  int (*activate)(InputDevice *d);
  int (*acquire)(InputDevice *d);
  void (*release)(InputDevice *d);
  int (*read_axis)(InputDevice *d, int index);
  void (*poll)(InputDevice *d);
  void (*free_device)(InputDevice *d);
  // controllers
  void *joystick;               // SDL_Joystick
  void *state;                  // the mouse's buffer
  int32_t *values;
  uint8_t *last_buttons;
  char name_text[72];           // at most 63 characters used
};

struct WexoWindow {
  SDL_Window *handle;
  void *context;                // SDL_GLContext
  FrameInfo frame;
  int32_t client_width, client_height;
  int32_t colour_bits;
  int32_t fullscreen_width, fullscreen_height;
  char *title;
  std::recursive_mutex frame_lock;
  InputDevice *devices;
  const char **input_names;     // null-terminated once the window is open
  int32_t input_count, input_cap;
  std::mutex event_lock;
  EventRing ring;
  int32_t close_flag, suspended;
  int32_t close_posted;  // a close request (close box or signal) was posted
  uint8_t flags;                // WEXO_WF_*
  // Keys and buttons seen down, so that focus loss can release them.
  uint8_t key_down[512];
  uint8_t button_down[3];
  int32_t frame_held;           // begin-frame took the frame lock
  int32_t swap_pending;         // an ended frame waits for its buffer swap
  void *cursor;                 // SDL_Cursor
};

enum { WEXO_WF_GL = 2, WEXO_WF_THREADED = 4, WEXO_WF_FULLSCREEN = 8 };

// ---- ring (events.cpp) ----
void wexo_event_ring_insert(EventRing *r, int code, int pressed, int64_t seconds, int32_t microseconds);
int wexo_event_ring_take(EventRing *r, int *code, int *pressed, int64_t *seconds, int32_t *microseconds);
int wexo_event_ring_take_before(EventRing *r, int *code, int *pressed, int64_t seconds,
                                int32_t microseconds);

// A window record with no system window behind it (tests, and the first step of open).
// Freed with wexo_window_free.
WexoWindow *wexo_window_alloc(const char *title);
void wexo_window_free(WexoWindow *w);

// ---- SDL glue (window.cpp, window_events.cpp) ----
// Hints every SDL start must see first (no signal handlers of SDL's own).
void wexo_sdl_prepare(void);
// Starts SDL video once; 0 when there is no display.
int wexo_video_init(void);
// The scan table: SDL scancode -> 9-bit set-1 code (0 = not posted), and back.
int wexo_scan_from_sdl(int sdl_scancode);
int wexo_sdl_from_scan(int scan);
// Stamp for an X server time in ms, judged against now (both in ms): the X time when
// it lies within the last second, else now. Handles the 32-bit wrap of the X clock.
int64_t wexo_x_time_to_ms(uint32_t x_time, int64_t now_ms);
// Translates one SDL event (an SDL_Event *) into ring events.
void wexo_translate_event(WexoWindow *w, const void *sdl_event);
// Posts releases stamped now for every key and button still down.
void wexo_release_all(WexoWindow *w);
// Set from a signal handler; the pump turns it into the close request.
void wexo_signals_remove(void);
int wexo_signal_take(void);

// ---- display modes (modes.cpp), pure over an enumeration ----
struct WexoModeInfo {
  int32_t width, height, bits, refresh;
};
// Fills out (room for n + 2 entries) from the desktop mode and the enumerated ones,
// logging each; returns the count without the terminator.
int wexo_modes_build(const WexoModeInfo *desktop, const WexoModeInfo *modes, int n, DisplayMode *out);
// Best fit for width x height among the list; the desktop size when none is big
// enough or either size is 0. Returns 1 when the result means "the desktop mode".
int wexo_mode_select(const DisplayMode *list, int desktop_w, int desktop_h, int width, int height,
                     int *out_w, int *out_h);
// The request parameter: each size clamped to 0..65535 first.
uint32_t wexo_mode_pack(int width, int height);

// ---- devices (devices.cpp, joysticks.cpp) ----
int wexo_device_id(WexoWindow *w, const char *name);
void wexo_device_add(WexoWindow *w, InputDevice *d);
void wexo_devices_poll(InputDevice *first);
void wexo_devices_close(WexoWindow *w);
void wexo_input_name_add(WexoWindow *w, const char *name);
void wexo_cursor_device_add(WexoWindow *w);
void wexo_dinput_init(WexoWindow *w);
const char *wexo_device_button_name(InputDevice *d, int button);
// The system mouse as a relative device, and its input from the window's events
// (axis items add to the axis; button items are queued with their time in ms).
void wexo_mouse_device_add(WexoWindow *w);
void wexo_mouse_feed(WexoWindow *w, int button, int index, int value, int64_t ms);
// A buffered stamp t (ms) corrected by a device's adjustment, which grows whenever a
// stamp would lie in the future.
int64_t wexo_adjust_stamp(int64_t *adjustment, int64_t t, int64_t now);

#endif
