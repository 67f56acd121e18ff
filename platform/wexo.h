// wexo: the game's platform library. Window and GL context, clock, input events,
// key and axis names, audio, the log file and platform options.
// Nothing above this layer knows which operating-system services sit underneath.
#ifndef WEXO_H
#define WEXO_H

#include <stdint.h>
#include <stdarg.h>

struct WexoWindow;              // the one window; opaque outside platform/
struct AxisHandle;              // an open input axis
struct AudioDevice;             // the open audio output
struct WexoSound;               // one playable sound

// Valid from wexo_gl_begin_frame to wexo_gl_end_frame.
struct FrameInfo {
  void *pixels;                 // always null for an OpenGL window
  int32_t width, height;        // drawable size in pixels
  int32_t pitch;                // 0
  int32_t reserved;             // 0
};

struct DisplayMode {
  int32_t width, height, bits;  // the list ends with an all-zero entry
};

// Event codes.
enum {
  WEXO_KEY_BASE = 0x1000,       // + 9-bit set-1 scan code (0x100 = extended)
  WEXO_MOUSE_LEFT = 0x2000,
  WEXO_MOUSE_MIDDLE = 0x2001,
  WEXO_MOUSE_RIGHT = 0x2002,
  WEXO_CLOSE_REQUEST = 0xDEAD,
  WEXO_FLAG_FULLSCREEN = 0x200
};

// ---- window and GL context -------------------------------------------------
// Returns the window or null (the cause is logged). Flags: colour bits in the
// low byte, WEXO_FLAG_FULLSCREEN. Sizes are clamped to what the system offers.
WexoWindow *wexo_gl_open(const char *title, int width, int height, int flags,
                         int alpha_bits, int depth_bits, int stencil_bits, int accum_bits);
// Deletes the GL context and closes the window; the pointer becomes invalid.
void wexo_gl_close(WexoWindow *w);
// Null: draw nothing and do not call wexo_gl_end_frame (no lock is held).
FrameInfo *wexo_gl_begin_frame(WexoWindow *w);
// Queues the buffer swap and releases the frame lock; 0 when the window is gone. The
// swap happens when the next frame begins, at wexo_gl_present or when the window closes.
int wexo_gl_end_frame(WexoWindow *w);
// Shows the frame queued by wexo_gl_end_frame now: for a frame that stays up while the
// caller works on (the loading screens).
void wexo_gl_present(WexoWindow *w);
// The cached mode list, ending with an all-zero entry; never freed.
const DisplayMode *wexo_display_modes(void);
// Queues a switch to fullscreen (flags & 0x200) or to a window of that size; 1.
int wexo_request_mode(WexoWindow *w, int width, int height, int flags);
// Handles pending window messages (called by the event readers).
void wexo_pump_messages(WexoWindow *w);
// Makes SIGINT and SIGTERM ask for the close request (and unblocks them); the game
// calls it first thing at start-up, wexo_gl_open again. A second signal ends the process.
void wexo_signals_install(void);
// 1 once a close was asked for: a signal (with or without a window), or the close
// box posted to w (pumps w's messages first). Stays 1; the event itself still comes.
int wexo_quit_requested(WexoWindow *w);
// Nonzero once a GL context is current: GL-facing code draws nothing without it.
int wexo_gl_ready(void);
// A GL entry point by name, or null without a context. A non-null pointer does not
// prove support: check the extension string first.
void *wexo_gl_proc(const char *name);
// The system's window handle (an SDL_Window), or null.
void *wexo_window_hwnd(WexoWindow *w);

// ---- clock and events -------------------------------------------------------
// Monotonic clock since an arbitrary start; returns 1.
int wexo_time(int64_t *seconds, int32_t *microseconds);
// Waits at least that long; negative durations do not wait.
void wexo_sleep(int64_t seconds, int32_t microseconds);
void wexo_post_event(WexoWindow *w, int code, int pressed, int64_t seconds, int32_t microseconds);
void wexo_post_event_now(WexoWindow *w, int code, int pressed);
// 1 when an event was taken, 0 when none is queued.
int wexo_next_event(WexoWindow *w, int *code, int *pressed);
int wexo_next_event_timed(WexoWindow *w, int *code, int *pressed, int64_t *seconds, int32_t *microseconds);
// 1 when the oldest event is stamped not later than the given time and was taken.
int wexo_next_event_before(WexoWindow *w, int *code, int *pressed, int64_t seconds, int32_t microseconds);

// ---- names, aliases, axes ------------------------------------------------------
int wexo_key_code(int *code, const char *name);
int wexo_binding_code(WexoWindow *w, int *code, const char *name);
// Display name of an event code, or null; the text lives for the run.
const char *wexo_code_name(WexoWindow *w, int code);
int wexo_alias_add(const char *name, const char *value);
const char *wexo_alias_lookup(const char *name);
const char *wexo_intern(const char *text);
int wexo_name_compare(const char *a, const char *b);
AxisHandle *wexo_axis_open(WexoWindow *w, const char *name);
void wexo_axis_close(AxisHandle *a);
int wexo_axis_read(AxisHandle *a);
const char *const *wexo_input_names(WexoWindow *w);

// ---- audio ---------------------------------------------------------------------
AudioDevice *wexo_audio_open(WexoWindow *w);
AudioDevice *wexo_audio_open_readback(WexoWindow *w, int rate, int block);
void wexo_audio_close(AudioDevice *d);
int wexo_audio_update(AudioDevice *d);
// One mixed block (readback only): block frames of 8-bit unsigned left, right.
const uint8_t *wexo_audio_read(AudioDevice *d);
WexoSound *wexo_sound_new(AudioDevice *d, int count, const uint8_t *samples, int rate);
WexoSound *wexo_sound_clone(WexoSound *s);
void wexo_sound_free(WexoSound *s);
int wexo_sound_play(WexoSound *s);
int wexo_sound_stop(WexoSound *s);
int wexo_sound_set_rate(WexoSound *s, int hz);
int wexo_sound_set_volume(WexoSound *s, int volume);
int wexo_sound_set_pan(WexoSound *s, int pan);
int wexo_sound_set_loop(WexoSound *s, int loop);
int wexo_sound_position(WexoSound *s);
int wexo_sound_write(WexoSound *s, int count, const uint8_t *samples, int position);

// ---- log, options, message box -------------------------------------------------
// Stamped, flushed log line(s). Nothing happens while no log file is named.
void wexo_log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void wexo_logv(const char *fmt, va_list ap) __attribute__((format(printf, 1, 0)));
// Names the log file (the environment's WEXO_LOGFILE wins). Only the first
// naming or message decides; later calls do nothing. ">>name" appends.
void wexo_log_name(const char *name);
void wexo_log_close(void);
void wexo_error(const char *text);
const char *wexo_last_error(void);
int wexo_option_bool(const char *name, int def);
int wexo_option_int(const char *name, int def);
// Shows the message (cut to 1023 characters); standard error without a display.
void wexo_message_box(const char *title, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// The process-wide handles the fatal allocation path closes (set by their openers).
AudioDevice *wexo_current_audio(void);
WexoWindow *wexo_current_window(void);

#endif
