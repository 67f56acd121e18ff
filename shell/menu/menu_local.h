// State and helpers the menu screen files share.
#ifndef SHELL_MENU_LOCAL_H
#define SHELL_MENU_LOCAL_H

#include "core/ui/ui.h"

enum {
  MENU_MAIN = 0, MENU_NEW_RACE = 1, MENU_LIST = 2, MENU_PLAYBACK = 3, MENU_SERIES_LIST = 4,
  MENU_SERIES = 5, MENU_TIME_TRIAL = 6, MENU_BIKE = 7, MENU_SUSPENSION = 8, MENU_STABILITY = 9,
  MENU_CONTROLS = 10, MENU_GRAPHICS = 11, MENU_ADV_GRAPHICS = 12, MENU_MULTIPLAYER = 13,
  MENU_CONSOLE = 16, MENU_QUIT = 18
};
enum { MENU_ROWS = 20 };

// Item pitch on the standard page, and on lists.
#define MENU_PITCH 1.375f
#define MENU_LIST_PITCH 1.25f
#define MENU_BUTTON_W 15.0f
#define MENU_WIDE_W 41.99667f

// Opens another screen from a key: highlight 0, and the other events of this frame
// are not taken by the new screen.
void menu_open(int screen);
// Closes the menus (the game goes on).
void menu_close(void);
// 1 when the code is the named menu key (bound at start-up).
int menu_is_key(int code, int which);
// "up"/"down" on a screen of n items: moves the highlight and returns 1.
int menu_nav(int code, int count);

// Standard page and its title; the caller ends the page.
void menu_page(UiPage *page, const char *title);
void menu_step(UiPage *page, float pitch);
void menu_button_green(UiButton *button, int highlighted, const UiPage *page, float width);
// Centred text of that colour over width units at the current origin.
void menu_text_centred(const UiPage *page, float width, const float colour[4], const char *text);
void menu_text(const UiPage *page, float dx, const float colour[4], const char *text);
void menu_fill(const UiPage *page, const float colour[4], float x0, float y0, float x1, float y1);

// Race screens (menu_race.cpp).
void menu_new_race(void);
void menu_key_new_race(int code);
void menu_choose_list(void);
void menu_key_list(int code);
void menu_list_open(const char *title, UiChoice *choice);
void menu_playback(void);
void menu_key_playback(int code);
void menu_series_list(void);
void menu_key_series_list(int code);
void menu_series_standings(void);
void menu_key_series(int code);
int menu_series_event_start(int series);
void menu_time_trial(void);
void menu_key_time_trial(int code);
UiHitList menu_race_hits(int screen);
// Leaves a server connection before a local start.
void leave_multiplayer(void);

// Setup screens (menu_setup.cpp).
void menu_bike_setup(void);
void menu_key_bike_setup(int code);
void menu_suspension(void);
void menu_key_suspension(int code);
void menu_stability(void);
void menu_key_stability(int code);
void menu_controls(void);
void menu_key_controls(int code);
void menu_graphics_sound(void);
void menu_key_graphics(int code);
void menu_adv_graphics(void);
void menu_key_adv_graphics(int code);
void menu_multiplayer(void);
void menu_key_multiplayer(int code);
UiHitList menu_setup_hits(int screen);
// The preset the ten graphics settings equal (0..3, the last that matches), or -1.
int menu_graphics_preset(void);
void menu_graphics_preset_apply(int preset);
void axes_watch_start(struct ControlSetting *setting);
// The value text of a control row ("<<PRESS A KEY>>", key, axis or "None").
void menu_control_text(const struct ControlSetting *s, char *out, int size);
// GL driver strings for the Graphics/Sound screen ("" without a context).
const char *menu_gl_string(int which);
int menu_depth_test_off(void);
void menu_depth_test_restore(int on);

// One row of the Multiplayer screen's rider table.
struct MenuRiderRow {
  int slot, ping_ms;
  const char *number, *bike, *name;
};
// The rider table's rows (slots of the local player and the network riders, in slot order)
// while connected and running; else 0.
int menu_rider_rows(MenuRiderRow rows[40]);
// A copy of text cut so that it is at most width text units wide.
void menu_fit_text(char *out, int size, const char *text, float width);

extern int menu_list_page;

#endif
