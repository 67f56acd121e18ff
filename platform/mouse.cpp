// The system mouse as a buffered relative device ("Mouse": axes x, y and wheel,
// buttons left, right, middle), offered when "dinputsticksonly" is off. SDL's mouse
// events are queued while the device is acquired and taken when it is polled.
#include "platform/platform_local.h"

#include <SDL.h>
#include <stdlib.h>
#include <string.h>

enum { MOUSE_AXES = 3, MOUSE_BUTTONS = 3, BUFFER = 25 };

struct MouseItem {
  int32_t index, down;
  int64_t ms;
};

struct MouseState {
  MouseItem items[BUFFER];      // button changes, taken at the next poll
  int32_t count;
  int32_t values[MOUSE_AXES];   // movement since the last read
  uint8_t buttons[MOUSE_BUTTONS];
  int64_t adjustment;           // ms, only grows
  int32_t relative_on;
};

int64_t wexo_adjust_stamp(int64_t *adjustment, int64_t t, int64_t now) {
  int64_t adjusted = t - *adjustment;
  if (adjusted > now) {
    *adjustment = t - now;
    adjusted = now;
  }
  return adjusted;
}

static MouseState *state(InputDevice *d) { return (MouseState *)d->state; }

static int acquired(InputDevice *d) { return d->open_axes > 0 || d->active; }

static void set_relative(InputDevice *d, int on) {
  MouseState *m = state(d);
  if (m->relative_on == on) return;
  m->relative_on = on;
  // Holding the pointer like an exclusive device; without video there is nothing to hold.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

static int mouse_acquire(InputDevice *d) {
  set_relative(d, 1);
  return 1;
}

static void mouse_release(InputDevice *d) {
  if (!d->active) set_relative(d, 0);
}

static void mouse_poll(InputDevice *d) {
  MouseState *m = state(d);
  int64_t s;
  int32_t us;
  wexo_time(&s, &us);
  int64_t now = s * 1000 + us / 1000;
  for (int i = 0; i < m->count; i++) {
    const MouseItem &it = m->items[i];
    uint8_t down = it.down ? 1 : 0;
    if (m->buttons[it.index] == down) continue;
    m->buttons[it.index] = down;
    int64_t t = wexo_adjust_stamp(&m->adjustment, it.ms, now);
    wexo_post_event(d->window, d->id | it.index, down, t / 1000, (int32_t)(t % 1000) * 1000);
  }
  m->count = 0;
}

static int mouse_read_axis(InputDevice *d, int index) {
  mouse_poll(d);
  MouseState *m = state(d);
  int v = m->values[index];
  m->values[index] = 0;  // relative: the movement since the last read
  return v;
}

static void mouse_free(InputDevice *d) {
  wexo_log("Killing %s\n", d->name);
  MouseState *m = state(d);
  if (m->adjustment > 0) wexo_log("Timestamp adjustment was %d\n", (int)m->adjustment);
  set_relative(d, 0);
  free(m);
  free(d);
}

void wexo_mouse_device_add(WexoWindow *w) {
  InputDevice *d = (InputDevice *)calloc(1, sizeof(InputDevice));
  MouseState *m = (MouseState *)calloc(1, sizeof(MouseState));
  if (!d || !m) {
    wexo_log("Out of memory\n");
    free(d);
    free(m);
    return;
  }
  wexo_log("%s (%s)\n", "Mouse", "System mouse");
  strcpy(d->name_text, "Mouse");
  d->name = d->name_text;
  d->id = wexo_device_id(w, d->name);
  d->axes = MOUSE_AXES;
  d->buttons = MOUSE_BUTTONS;
  wexo_log("%d axes, %d keys\n", d->axes, d->buttons);
  for (int a = 0; a < MOUSE_AXES; a++) wexo_log("axis %d is %s\n", a, "relative");
  d->state = m;
  d->activate = mouse_acquire;
  d->acquire = mouse_acquire;
  d->release = mouse_release;
  d->read_axis = mouse_read_axis;
  d->poll = mouse_poll;
  d->free_device = mouse_free;
  wexo_device_add(w, d);
}

void wexo_mouse_feed(WexoWindow *w, int button, int index, int value, int64_t ms) {
  for (InputDevice *d = w->devices; d; d = d->next) {
    if (d->poll != mouse_poll) continue;
    if (!acquired(d)) return;
    MouseState *m = state(d);
    if (!button) {
      if (index >= 0 && index < MOUSE_AXES) m->values[index] += value;
      return;
    }
    if (index < 0 || index >= MOUSE_BUTTONS) return;
    if (m->count >= BUFFER) return;  // a full buffer loses the newest, as the device would
    m->items[m->count++] = {index, value, ms};
    return;
  }
}
