// Game controllers: the roll call at window open over SDL's joysticks. Each is a
// polled-state device: axes read live, button changes posted with the current time.
#include "platform/platform_local.h"

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { MAX_AXES = 100, MAX_BUTTONS = 256 };

static int joy_acquire(InputDevice *) { return 1; }
static void joy_release(InputDevice *) {}

static int joy_read_axis(InputDevice *d, int index) {
  SDL_JoystickUpdate();
  int v = SDL_JoystickGetAxis((SDL_Joystick *)d->joystick, index);
  return v < -32767 ? -32767 : v;
}

static void joy_poll(InputDevice *d) {
  SDL_JoystickUpdate();
  for (int b = 0; b < d->buttons; b++) {
    uint8_t down = SDL_JoystickGetButton((SDL_Joystick *)d->joystick, b) ? 1 : 0;
    if (down == d->last_buttons[b]) continue;
    d->last_buttons[b] = down;
    wexo_post_event_now(d->window, d->id | b, down);
  }
}

static void joy_free(InputDevice *d) {
  wexo_log("Killing %s\n", d->name);
  if (d->joystick) SDL_JoystickClose((SDL_Joystick *)d->joystick);
  free(d->last_buttons);
  free(d);
}

static InputDevice *device_named(WexoWindow *w, const char *name) {
  for (InputDevice *d = w->devices; d; d = d->next)
    if (strcmp(d->name, name) == 0) return d;
  return nullptr;
}

static void joy_setup(WexoWindow *w, int index) {
  InputDevice *d = (InputDevice *)calloc(1, sizeof(InputDevice));
  if (!d) {
    wexo_log("Out of memory\n");
    return;
  }
  char instance[32];
  snprintf(instance, sizeof instance, "Joystick %d", index + 1);
  const char *product = SDL_JoystickNameForIndex(index);
  wexo_log("%s (%s)\n", instance, product ? product : "");
  // Blanks and dots out; "#n" for duplicates. Names stay short enough (63 with the
  // suffix) for the binding texts that read them back.
  char base[53];
  size_t n = 0;
  for (const char *p = instance; *p && n + 1 < sizeof base; p++)
    if (*p != ' ' && *p != '.') base[n++] = *p;
  base[n] = 0;
  snprintf(d->name_text, sizeof d->name_text, "%s", base);
  for (int k = 2; device_named(w, d->name_text); k++)
    snprintf(d->name_text, sizeof d->name_text, "%s#%d", base, k);
  d->name = d->name_text;
  d->id = wexo_device_id(w, d->name);
  SDL_Joystick *j = SDL_JoystickOpen(index);
  if (!j) {
    wexo_log("Can't create \"%s\"\n", d->name);
    free(d);
    return;
  }
  d->joystick = j;
  int axes = SDL_JoystickNumAxes(j), buttons = SDL_JoystickNumButtons(j);
  if (axes < 0 || buttons < 0) {
    wexo_log("Can't get device caps\n");
    SDL_JoystickClose(j);
    free(d);
    return;
  }
  if (axes == 0 && buttons == 0) {
    wexo_log("Ignoring Dunsel device\n");
    SDL_JoystickClose(j);
    free(d);
    return;
  }
  wexo_log("%d axes, %d keys\n", axes, buttons);
  if (axes > MAX_AXES) {
    wexo_log("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"%s\"\n",
             "axis 100");
    axes = MAX_AXES;
  }
  // Button codes carry 8 bits of button number: more could never be bound or named apart.
  if (buttons > MAX_BUTTONS) {
    wexo_log("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"%s\"\n",
             "button 256");
    buttons = MAX_BUTTONS;
  }
  d->axes = axes;
  d->buttons = buttons;
  for (int a = 0; a < axes; a++) wexo_log("axis %d is %s\n", a, "absolute");
  d->last_buttons = (uint8_t *)calloc((size_t)buttons + 1, 1);
  if (!d->last_buttons) {
    wexo_log("Out of memory\n");
    SDL_JoystickClose(j);
    free(d);
    return;
  }
  d->activate = joy_acquire;
  d->acquire = joy_acquire;
  d->release = joy_release;
  d->read_axis = joy_read_axis;
  d->poll = joy_poll;
  d->free_device = joy_free;
  for (int a = 0; a < axes; a++) {
    char axis_name[260];
    snprintf(axis_name, sizeof axis_name, "%.200s axis %d", d->name, a);
    wexo_log("Adding axis \"%s\"\n", axis_name);
    wexo_input_name_add(w, axis_name);
  }
  wexo_device_add(w, d);
}

void wexo_dinput_init(WexoWindow *w) {
  if (!wexo_option_bool("dinput", 1)) {
    wexo_log("DirectInput disabled\n");
    return;
  }
  // Controllers only count while the game has focus, as a foreground device would.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
  wexo_sdl_prepare();
  if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  wexo_log("DirectInput roll call...\n");
  // The keyboard is not offered as a device: its keys are events of their own.
  if (!wexo_option_bool("dinputsticksonly", 1)) wexo_mouse_device_add(w);
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; i++) joy_setup(w, i);
  wexo_log("End of DirectInput roll call\n");
  static const char *const defaults[][2] = {
      {"mouse-x", "Mouse.axis[0]"},          {"mouse-y", "Mouse.axis[1]"},
      {"mouse-left", "Mouse.key[0]"},        {"mouse-right", "Mouse.key[1]"},
      {"mouse-middle", "Mouse.key[2]"},      {"joystick-a-x", "Joystick1.axis[0]"},
      {"joystick-a-y", "Joystick1.axis[1]"}, {"joystick-a-1", "Joystick1.key[0]"},
      {"joystick-a-2", "Joystick1.key[1]"},  {"joystick-b-x", "Joystick2.axis[0]"},
      {"joystick-b-y", "Joystick2.axis[1]"}, {"joystick-b-1", "Joystick2.key[0]"},
      {"joystick-b-2", "Joystick2.key[1]"},
  };
  // Aliases live for the run: a second window open must not log them as second aliases.
  static int aliases_added;
  if (aliases_added) return;
  aliases_added = 1;
  for (const auto &a : defaults) wexo_alias_add(a[0], a[1]);
}
