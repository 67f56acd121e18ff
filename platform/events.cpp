// The event ring: time-ordered input events per window, and the readers that pump
// the window and poll devices before giving up.
#include "platform/platform_local.h"

#include <stdlib.h>
#include <string.h>

static int time_later(int64_t s1, int32_t u1, int64_t s2, int32_t u2) {
  return s1 > s2 || (s1 == s2 && u1 > u2);
}

void wexo_event_ring_insert(EventRing *r, int code, int pressed, int64_t seconds, int32_t microseconds) {
  if (r->count >= 256) return;
  int slot = (r->head + r->count) & 255;
  r->code[slot] = (uint32_t)code | (pressed ? 0u : 0x80000000u);
  r->seconds[slot] = seconds;
  r->microseconds[slot] = microseconds;
  r->count++;
  // Sources stamp with slightly different clocks: move the newcomer back over later stamps.
  while (slot != r->head) {
    int prev = (slot - 1) & 255;
    if (!time_later(r->seconds[prev], r->microseconds[prev], r->seconds[slot], r->microseconds[slot]))
      break;
    uint32_t c = r->code[prev];
    r->code[prev] = r->code[slot];
    r->code[slot] = c;
    int64_t s = r->seconds[prev];
    r->seconds[prev] = r->seconds[slot];
    r->seconds[slot] = s;
    int32_t u = r->microseconds[prev];
    r->microseconds[prev] = r->microseconds[slot];
    r->microseconds[slot] = u;
    slot = prev;
  }
}

int wexo_event_ring_take(EventRing *r, int *code, int *pressed, int64_t *seconds, int32_t *microseconds) {
  if (r->count == 0) return 0;
  int slot = r->head;
  uint32_t c = r->code[slot];
  if (code) *code = (int)(c & 0x7FFFFFFFu);
  if (pressed) *pressed = (c & 0x80000000u) ? 0 : 1;
  if (seconds) *seconds = r->seconds[slot];
  if (microseconds) *microseconds = r->microseconds[slot];
  r->head = (r->head + 1) & 255;
  r->count--;
  return 1;
}

int wexo_event_ring_take_before(EventRing *r, int *code, int *pressed, int64_t seconds,
                                int32_t microseconds) {
  if (r->count == 0) return 0;
  if (time_later(r->seconds[r->head], r->microseconds[r->head], seconds, microseconds)) return 0;
  return wexo_event_ring_take(r, code, pressed, nullptr, nullptr);
}

WexoWindow *wexo_window_alloc(const char *title) {
  WexoWindow *w = new WexoWindow();
  const char *t = title ? title : "";
  w->title = (char *)malloc(strlen(t) + 1);
  if (!w->title) {
    delete w;
    return nullptr;
  }
  strcpy(w->title, t);
  return w;
}

void wexo_window_free(WexoWindow *w) {
  if (!w) return;
  free(w->title);
  free(w->input_names);
  delete w;
}

void wexo_post_event(WexoWindow *w, int code, int pressed, int64_t seconds, int32_t microseconds) {
  if (!w) return;
  // Kept aside as well: a full ring must not lose the request to close.
  if (code == WEXO_CLOSE_REQUEST && pressed) w->close_posted = 1;
  std::lock_guard<std::mutex> lock(w->event_lock);
  wexo_event_ring_insert(&w->ring, code, pressed, seconds, microseconds);
}

void wexo_post_event_now(WexoWindow *w, int code, int pressed) {
  int64_t s = 0;
  int32_t us = 0;
  wexo_time(&s, &us);
  wexo_post_event(w, code, pressed, s, us);
}

// With the platform option "logevents" every event handed to the game is logged
// with its name and stamp, for checking input from outside the process.
static void log_event(WexoWindow *w, int code, int pressed, int64_t seconds, int32_t microseconds) {
  static int on = -1;
  if (on < 0) on = wexo_option_bool("logevents", 0);
  if (!on) return;
  const char *name = wexo_code_name(w, code);
  wexo_log("Event 0x%x %s '%s' at %lld.%06d\n", (unsigned)code, pressed ? "down" : "up",
           name ? name : "", (long long)seconds, (int)microseconds);
}

// Pump, take; when nothing is queued, poll the devices and take once more.
static int next_event(WexoWindow *w, int *code, int *pressed, int64_t *seconds, int32_t *microseconds,
                      int before, int64_t until_s, int32_t until_us) {
  if (!w) return 0;
  int c = 0, p = 0;
  int64_t s = 0;
  int32_t us = 0;
  wexo_pump_messages(w);
  for (int pass = 0; pass < 2; pass++) {
    if (pass) wexo_devices_poll(w->devices);
    int got;
    {
      std::lock_guard<std::mutex> lock(w->event_lock);
      if (before) {
        if (w->ring.count) {  // the stamp of the event it may take, for the event log
          s = w->ring.seconds[w->ring.head];
          us = w->ring.microseconds[w->ring.head];
        }
        got = wexo_event_ring_take_before(&w->ring, &c, &p, until_s, until_us);
      } else {
        got = wexo_event_ring_take(&w->ring, &c, &p, &s, &us);
      }
    }
    if (got) {
      log_event(w, c, p, s, us);
      if (code) *code = c;
      if (pressed) *pressed = p;
      if (seconds) *seconds = s;
      if (microseconds) *microseconds = us;
      return 1;
    }
  }
  return 0;
}

int wexo_next_event_timed(WexoWindow *w, int *code, int *pressed, int64_t *seconds, int32_t *microseconds) {
  return next_event(w, code, pressed, seconds, microseconds, 0, 0, 0);
}

int wexo_next_event(WexoWindow *w, int *code, int *pressed) {
  return next_event(w, code, pressed, nullptr, nullptr, 0, 0, 0);
}

int wexo_next_event_before(WexoWindow *w, int *code, int *pressed, int64_t seconds, int32_t microseconds) {
  return next_event(w, code, pressed, nullptr, nullptr, 1, seconds, microseconds);
}
