// Input devices: the window's device list, device ids, the axis-name list and the
// cursor device.
#include "platform/platform_local.h"

#include <SDL.h>
#include <stdlib.h>
#include <string.h>

int wexo_device_id(WexoWindow *w, const char *name) {
  int s0 = 0, s1 = 0;
  for (int i = 0; name[i]; i++) {
    int c = (int8_t)name[i];
    if (i & 1)
      s1 += c;
    else
      s0 += c;
  }
  // Masked, not a signed remainder: the id must stay in bits 16-30, clear of the release bit.
  int id = ((s0 + 256 * s1) & 0x7FFF) << 16;
  for (int tries = 0; tries < 65535; tries++) {
    int used = id == 0;
    for (InputDevice *d = w->devices; d && !used; d = d->next) used = d->id == id;
    if (!used) return id;
    id = (id + 0x10000) & 0x7FFF0000;
  }
  return 0;
}

void wexo_device_add(WexoWindow *w, InputDevice *d) {
  d->window = w;
  d->next = w->devices;
  w->devices = d;
}

void wexo_devices_poll(InputDevice *first) {
  for (InputDevice *d = first; d; d = d->next)
    if (d->active && d->poll) d->poll(d);
}

void wexo_devices_close(WexoWindow *w) {
  for (InputDevice *d = w->devices; d; d = d->next)
    if (d->open_axes > 0) {
      d->open_axes = 0;
      if (d->release) d->release(d);
    }
  while (w->devices) {
    InputDevice *d = w->devices;
    w->devices = d->next;
    if (d->free_device)
      d->free_device(d);
    else
      free(d);
  }
}

void wexo_input_name_add(WexoWindow *w, const char *name) {
  const char *n = wexo_intern(name);
  if (!n) return;
  for (int i = 0; i < w->input_count; i++)
    if (w->input_names[i] == n) return;
  if (w->input_count + 2 > w->input_cap) {
    int cap = w->input_cap ? w->input_cap * 2 : 16;
    const char **grown = (const char **)realloc(w->input_names, sizeof(char *) * (size_t)cap);
    if (!grown) return;
    w->input_names = grown;
    w->input_cap = cap;
  }
  w->input_names[w->input_count++] = n;
  w->input_names[w->input_count] = nullptr;
}

// ---- the cursor ----------------------------------------------------------------
static int cursor_yes(InputDevice *) { return 1; }
static void cursor_nothing(InputDevice *) {}

// The position in the window's client pixels, also outside the window (negative
// above and left of it).
static int cursor_read(InputDevice *d, int index) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  SDL_Window *win = d->window ? d->window->handle : nullptr;
  // Over the window the motion events give the position; the global state is only
  // refreshed by raw motion, which synthetic pointers (test displays) never send. The
  // pump brings the pending motion and crossing events in (they stay queued).
  SDL_PumpEvents();
  if (win && SDL_GetMouseFocus() == win) {
    SDL_GetMouseState(&x, &y);
    return index == 0 ? x : y;
  }
  SDL_GetGlobalMouseState(&x, &y);
  if (win) SDL_GetWindowPosition(win, &wx, &wy);
  return index == 0 ? x - wx : y - wy;
}

void wexo_cursor_device_add(WexoWindow *w) {
  InputDevice *d = (InputDevice *)calloc(1, sizeof(InputDevice));
  if (!d) return;
  d->name = "cursor";
  d->id = wexo_device_id(w, d->name);
  d->axes = 2;
  d->buttons = 0;
  d->activate = cursor_yes;
  d->acquire = cursor_yes;
  d->release = cursor_nothing;
  d->read_axis = cursor_read;
  d->poll = cursor_nothing;
  wexo_device_add(w, d);
  static int aliases_added;
  if (aliases_added) return;
  aliases_added = 1;
  wexo_alias_add("cursor-x", "cursor.axis[0]");
  wexo_alias_add("cursor-y", "cursor.axis[1]");
}
