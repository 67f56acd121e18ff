// Controllers through SDL's virtual joysticks: the roll call, names, buttons, axes.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "platform_test_util.h"

namespace {

// Drives virtual SDL joysticks and a mouse device through a window's device list and checks the
// codes, names and axis values that come back. Devices join the list first and are then found by
// exact name; binding a button or opening an axis comes before the input that is checked. Button
// changes then arrive through the event queue, axis movement through the handles. Axis handles are
// closed before the devices, and the devices before the window. The stamp test needs no window: it
// carries one adjustment value through a fixed sequence.
InputDevice *find(WexoWindow *w, const std::string &name) {
  for (InputDevice *d = w->devices; d; d = d->next)
    if (name == d->name) return d;
  return nullptr;
}

TEST(Joysticks, RollCallButtonsAndAxes) {
  platform_test_log();
  wexo_sdl_prepare();
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) GTEST_SKIP() << SDL_GetError();
  // The last three arguments are axes, buttons and hats; the result is a device index, negative on
  // failure. Device names count from one, so index 0 becomes "Joystick1".
  int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 4, 0);
  int big = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 300, 0);
  int none = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 0, 0);
  ASSERT_GE(pad, 0) << SDL_GetError();
  ASSERT_GE(big, 0);
  ASSERT_GE(none, 0);
  std::string pad_name = "Joystick" + std::to_string(pad + 1);
  std::string big_name = "Joystick" + std::to_string(big + 1);

  WexoWindow *w = wexo_window_alloc("t");
  wexo_dinput_init(w);
  InputDevice *p = find(w, pad_name), *b = find(w, big_name);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(find(w, "Joystick" + std::to_string(none + 1)), nullptr);  // nothing to read
  EXPECT_EQ(p->axes, 3);
  EXPECT_EQ(p->buttons, 4);
  EXPECT_EQ(b->buttons, 256);  // button numbers have 8 bits in codes and names
  // The low 16 bits stay free for a button number and bit 31 for the release mark, so a code can
  // be built with a plain OR.
  EXPECT_EQ(p->id & 0x8000FFFF, 0);
  // Every axis is offered to the controls menu.
  std::string names;
  // The list ends with a null pointer. The bar after each name makes the searches below match
  // whole names, so "axis 1|" cannot be found inside "axis 10|".
  for (const char *const *n = wexo_input_names(w); *n; n++) names += std::string(*n) + "|";
  for (int a = 0; a < 3; a++)
    EXPECT_NE(names.find(pad_name + " axis " + std::to_string(a) + "|"), std::string::npos) << names;

  // A bound button is polled when the ring runs dry.
  int code = 0, pressed = 0;
  ASSERT_EQ(wexo_binding_code(w, &code, (pad_name + " button 2").c_str()), 1);
  EXPECT_EQ(code, p->id | 2);
  EXPECT_EQ(p->active, 1);
  // The SDL handle is taken after the binding above has activated the device.
  SDL_Joystick *j = (SDL_Joystick *)p->joystick;
  SDL_JoystickSetVirtualButton(j, 2, 1);
  ASSERT_EQ(wexo_next_event(w, &code, &pressed), 1);
  EXPECT_EQ(code, p->id | 2);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(wexo_next_event(w, &code, &pressed), 0);  // no change, no event
  SDL_JoystickSetVirtualButton(j, 2, 0);
  ASSERT_EQ(wexo_next_event(w, &code, &pressed), 1);
  EXPECT_EQ(code, p->id | 2);
  EXPECT_EQ(pressed, 0);
  EXPECT_STREQ(wexo_code_name(w, p->id | 2), (pad_name + " button 2").c_str());

  AxisHandle *x = wexo_axis_open(w, (pad_name + ".axis[1]").c_str());
  ASSERT_NE(x, nullptr);
  SDL_JoystickSetVirtualAxis(j, 1, -32768);
  // The lowest raw value is pulled in by one, which makes the range symmetric: -32767 to 32767.
  // Other values pass unchanged.
  EXPECT_EQ(wexo_axis_read(x), -32767);
  SDL_JoystickSetVirtualAxis(j, 1, 1234);
  EXPECT_EQ(wexo_axis_read(x), 1234);
  wexo_axis_close(x);

  std::string log = platform_test_log();
  if (!log.empty()) {
    EXPECT_NE(log.find("DirectInput roll call...\n"), std::string::npos);
    EXPECT_NE(log.find("3 axes, 4 keys\n"), std::string::npos);
    EXPECT_NE(log.find("Ignoring Dunsel device\n"), std::string::npos);
    EXPECT_NE(log.find("Wow! This thing has a lot of buttons!\n"), std::string::npos);
    EXPECT_NE(log.find("Adding axis \"" + pad_name + " axis 2\"\n"), std::string::npos);
  }
  // Only controllers are called by default: the mouse aliases are there but lead nowhere.
  if (wexo_option_bool("dinputsticksonly", 1)) {
    EXPECT_EQ(find(w, "Mouse"), nullptr);
    EXPECT_STREQ(wexo_alias_lookup("mouse-x"), "Mouse.axis[0]");
    // The alias still resolves to "Mouse.axis[0]", but no device of that name is in the list, so
    // opening gives null and binding gives 0.
    EXPECT_EQ(wexo_axis_open(w, "mouse-x"), nullptr);
    EXPECT_EQ(wexo_binding_code(w, &code, "mouse-left"), 0);
  }
  // The default aliases reach the first two controllers.
  EXPECT_STREQ(wexo_alias_lookup("joystick-a-1"), "Joystick1.key[0]");
  EXPECT_STREQ(wexo_alias_lookup("joystick-b-y"), "Joystick2.axis[1]");
  wexo_devices_close(w);
  wexo_window_free(w);
  // Detaching goes from the last index to the first, because removing a lower one would shift
  // those above it.
  SDL_JoystickDetachVirtual(none);
  SDL_JoystickDetachVirtual(big);
  SDL_JoystickDetachVirtual(pad);
}

}  // namespace

namespace {

// Joins seconds and microseconds into whole milliseconds, dropping the rest: 2 s and 345678 us
// give 2345.
int64_t now_ms() {
  int64_t s;
  int32_t us;
  wexo_time(&s, &us);
  return s * 1000 + us / 1000;
}

TEST(Mouse, StampAdjustmentOnlyGrows) {
  struct Step {
    int64_t t, now, expect, adjustment;
  };
  // A stamp 30 ms ahead is taken as now, and every later stamp moves back by 30.
  const Step steps[] = {{1000, 1000, 1000, 0}, {1130, 1100, 1100, 30}, {1200, 1500, 1170, 30},
                        {1510, 1500, 1480, 30}, {1545, 1500, 1500, 45}, {1600, 1700, 1555, 45}};
  int64_t adjustment = 0;
  // The adjustment carries over, so the steps must keep their order. In the fifth, 1545 - 30 =
  // 1515 is still 15 ahead of 1500, so the adjustment grows to 45; the sixth gives 1600 - 45 =
  // 1555.
  for (const Step &s : steps) {
    EXPECT_EQ(wexo_adjust_stamp(&adjustment, s.t, s.now), s.expect) << s.t;
    EXPECT_EQ(adjustment, s.adjustment) << s.t;
  }
}

TEST(Mouse, RelativeAxesAndBufferedButtons) {
  platform_test_log();
  WexoWindow *w = wexo_window_alloc("t");
  wexo_mouse_device_add(w);
  InputDevice *m = find(w, "Mouse");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->axes, 3);
  EXPECT_EQ(m->buttons, 3);
  wexo_mouse_feed(w, 0, 0, 100, 0);  // not acquired: nothing is kept
  AxisHandle *x = wexo_axis_open(w, "Mouse.axis[0]");
  AxisHandle *wheel = wexo_axis_open(w, "Mouse axis 2");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(wheel, nullptr);
  wexo_mouse_feed(w, 0, 0, 5, 0);
  wexo_mouse_feed(w, 0, 1, 7, 0);
  wexo_mouse_feed(w, 0, 0, 3, 0);
  // Movement adds up per axis until it is read: 5 + 3 = 8, without the 7 sent to axis 1. Reading
  // empties the sum, so the next read gives 0.
  EXPECT_EQ(wexo_axis_read(x), 8);
  EXPECT_EQ(wexo_axis_read(x), 0);
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -2;
  wexo_translate_event(w, &e);
  // One wheel notch counts as 120, so -2 notches read as -240.
  EXPECT_EQ(wexo_axis_read(wheel), -240);

  int code = 0, pressed = 0;
  ASSERT_EQ(wexo_binding_code(w, &code, "Mouse.key[0]"), 1);
  EXPECT_EQ(code, m->id);
  // A press stamped 30 ms ahead comes out stamped now; the next stamp moves back by 30.
  int64_t before = now_ms();
  wexo_mouse_feed(w, 1, 0, 1, before + 30);
  int64_t s;
  int32_t us;
  ASSERT_EQ(wexo_next_event_timed(w, &code, &pressed, &s, &us), 1);
  int64_t after = now_ms();
  EXPECT_EQ(code, m->id);
  EXPECT_EQ(pressed, 1);
  // The feed happens somewhere between the two clock readings, so the stamp can only be bounded,
  // not compared exactly.
  EXPECT_GE(s * 1000 + us / 1000, before);
  EXPECT_LE(s * 1000 + us / 1000, after);
  int64_t later = now_ms() - 5;
  wexo_mouse_feed(w, 1, 0, 0, later);
  wexo_mouse_feed(w, 1, 0, 0, later);  // no change: no event
  ASSERT_EQ(wexo_next_event_timed(w, &code, &pressed, &s, &us), 1);
  EXPECT_EQ(pressed, 0);
  // The adjustment is 30 less the time between taking "before" and the feed. If that took 2 ms, it
  // is 28, and a later stamp of 1010 comes out as 982, inside the allowed span.
  EXPECT_GE(s * 1000 + us / 1000, later - 30 - (after - before));
  EXPECT_LE(s * 1000 + us / 1000, later - 30 + (after - before) + 1);
  EXPECT_EQ(wexo_next_event(w, &code, &pressed), 0);
  // The window's right button is the device's button 1.
  SDL_Event b;
  memset(&b, 0, sizeof b);
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_RIGHT;
  wexo_translate_event(w, &b);
  // One click posts two events in a fixed order: the window's own mouse code first, then the bound
  // device's code.
  ASSERT_EQ(wexo_next_event(w, &code, &pressed), 1);
  EXPECT_EQ(code, 0x2002);
  ASSERT_EQ(wexo_next_event(w, &code, &pressed), 1);
  EXPECT_EQ(code, m->id | 1);
  EXPECT_EQ(pressed, 1);
  wexo_axis_close(x);
  wexo_axis_close(wheel);
  wexo_devices_close(w);
  std::string log = platform_test_log();
  if (!log.empty()) {
    EXPECT_NE(log.find("Killing Mouse\n"), std::string::npos);
    EXPECT_NE(log.find("Timestamp adjustment was "), std::string::npos);
  }
  wexo_window_free(w);
}

}  // namespace
