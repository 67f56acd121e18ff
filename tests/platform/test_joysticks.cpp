// Controllers through SDL's virtual joysticks: the roll call, names, buttons, axes.
#include <gtest/gtest.h>

#include <string>

#include "platform_test_util.h"

namespace {

InputDevice *find(WexoWindow *w, const std::string &name) {
  for (InputDevice *d = w->devices; d; d = d->next)
    if (name == d->name) return d;
  return nullptr;
}

TEST(Joysticks, RollCallButtonsAndAxes) {
  platform_test_log();
  wexo_sdl_prepare();
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) GTEST_SKIP() << SDL_GetError();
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
  EXPECT_EQ(p->id & 0x8000FFFF, 0);
  // Every axis is offered to the controls menu.
  std::string names;
  for (const char *const *n = wexo_input_names(w); *n; n++) names += std::string(*n) + "|";
  for (int a = 0; a < 3; a++)
    EXPECT_NE(names.find(pad_name + " axis " + std::to_string(a) + "|"), std::string::npos) << names;

  // A bound button is polled when the ring runs dry.
  int code = 0, pressed = 0;
  ASSERT_EQ(wexo_binding_code(w, &code, (pad_name + " button 2").c_str()), 1);
  EXPECT_EQ(code, p->id | 2);
  EXPECT_EQ(p->active, 1);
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
  // The default aliases reach the first two controllers.
  EXPECT_STREQ(wexo_alias_lookup("joystick-a-1"), "Joystick1.key[0]");
  EXPECT_STREQ(wexo_alias_lookup("joystick-b-y"), "Joystick2.axis[1]");
  wexo_devices_close(w);
  wexo_window_free(w);
  SDL_JoystickDetachVirtual(none);
  SDL_JoystickDetachVirtual(big);
  SDL_JoystickDetachVirtual(pad);
}

}  // namespace
