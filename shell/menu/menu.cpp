// The menu framework: the screen dispatch, shared navigation, the backdrop, the main
// menu, the quit screen and the console screen's drawing.
#include "shell/menu.h"

#include <stdio.h>
#include <string.h>

#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "core/util/console.h"
#include "shell/console.h"
#include "shell/menu/menu_local.h"
#include "shell/shell.h"

// ---- shared helpers ----------------------------------------------------------------------

void menu_open(int screen) {
  // The flag is set only on a real change of screen, and menu_key drops every code while it is
  // set. Reopening the current screen just puts the highlight back to 0 and leaves keys working.
  if (screen != menu_screen) screen_changed = 1;
  menu_screen = screen;
  menu_highlight = 0;
}

// Any negative screen number means closed, since menu_draw returns at once on it. Going through
// menu_open also makes menu_key ignore further codes until the flag is cleared.
void menu_close(void) { menu_open(-1); }

// A zero entry in menu_keys counts as unbound, so a code of 0 can never match it.
int menu_is_key(int code, int which) { return menu_keys[which] != 0 && code == menu_keys[which]; }

// The highlight stops at the ends instead of wrapping: with 9 items, down on 8 stays on 8. The
// result is still 1 there, so the caller treats the key as used. The count must be at least 1,
// because down with 0 would set the highlight to -1.
int menu_nav(int code, int count) {
  if (menu_is_key(code, MK_DOWN)) {
    menu_highlight = menu_highlight + 1 < count ? menu_highlight + 1 : count - 1;
    return 1;
  }
  if (menu_is_key(code, MK_UP)) {
    menu_highlight = menu_highlight > 0 ? menu_highlight - 1 : 0;
    return 1;
  }
  return 0;
}

// A title takes the first row and moves the origin down one pitch; with a null title the first
// item is drawn in that row.
void menu_page(UiPage *page, const char *title) {
  ui_page_begin(page, 32.0f, 0.0f, -1.125f);
  if (title) {
    ui_text_box(title, ui_colour.normal.text, ui_colour.label.back, MENU_BUTTON_W, 0.5f);
    menu_step(page, MENU_PITCH);
  }
}

// Y grows upwards, so a positive pitch moves the origin down.
void menu_step(UiPage *page, float pitch) { ui_move(page, 0.0f, -pitch); }

void menu_button_green(UiButton *button, int highlighted, const UiPage *page, float width) {
  const UiColourPair *p = highlighted ? &ui_colour.green_highlight : &ui_colour.green;
  ui_button_coloured(button, page, width, 0.5f, p->text, p->back);
}

void menu_text_centred(const UiPage *, float width, const float c[4], const char *text) {
  text_draw_centered(c[0], c[1], c[2], c[3], 0.0f, width, text);
}

// The page is const, so the shift is made on a copy. text_draw takes no page and draws at the
// shared origin, which is why the second move must undo the first before the caller draws again.
void menu_text(const UiPage *page, float dx, const float c[4], const char *text) {
  UiPage p = *page;
  ui_move(&p, dx, 0.0f);
  text_draw(c[0], c[1], c[2], c[3], text);
  ui_move(&p, -dx, 0.0f);
}

void menu_fill(const UiPage *, const float c[4], float x0, float y0, float x1, float y1) {
  ui_fill_rect_colour(c, x0, y0, x1, y1);
}

// ---- backdrop ------------------------------------------------------------------------------

void menu_backdrop(void) {
  // The fallback to 4:3 avoids a division by zero while the view has no height.
  float aspect = ui_half_y > 0 ? ui_half_x / ui_half_y : 4.0f / 3.0f;
  ui_text_page_begin(1.0f);
  ui_fill_rect(0.2f, 0.2f, 0.2f, 0.5f, 0.0f, 0.0f, aspect, 1.0f);
  ui_page_end();
  // The build text at 1/16 of the half view height, on the bottom line.
  ui_text_page_begin(32.0f);
  static const char build[] = "2011-09-27 snapshot";
  UiPage p = {0, 0, 1, 1};
  // The page is 32 units high and 32 * aspect wide, so subtracting the text width sets the text
  // against the right edge. At 4:3 the width is about 42.67, and a text of 10 units starts at
  // 32.67.
  ui_move(&p, 32.0f * aspect - text_width(build), -31.0f);
  text_draw(0.75f, 0.75f, 0.75f, 1.0f, build);
  ui_page_end();
}

// ---- main menu -------------------------------------------------------------------------------

static UiButton main_buttons[9] = {
    {"New Race", UI_RECT_NONE},      {"Playback Race", UI_RECT_NONE},
    {"Points Series", UI_RECT_NONE}, {"Time Trial", UI_RECT_NONE},
    {"Multiplayer", UI_RECT_NONE},   {"Bike Setup", UI_RECT_NONE},
    {"Graphics/Sound Setup", UI_RECT_NONE}, {"Customize Controls", UI_RECT_NONE},
    {"Quit", UI_RECT_NONE}};
// Same order as main_buttons: menu_key_main uses one index for both, so a button moved or added
// there needs the same change here.
static const int main_targets[9] = {MENU_NEW_RACE, MENU_PLAYBACK, MENU_SERIES_LIST, MENU_TIME_TRIAL,
                                    MENU_MULTIPLAYER, MENU_BIKE, MENU_GRAPHICS, MENU_CONTROLS,
                                    MENU_QUIT};
// The entries point into main_buttons, so a reader sees the rectangles as they are now. The null
// ends the list.
static UiRect *const main_hits[10] = {
    &main_buttons[0].rect, &main_buttons[1].rect, &main_buttons[2].rect, &main_buttons[3].rect,
    &main_buttons[4].rect, &main_buttons[5].rect, &main_buttons[6].rect, &main_buttons[7].rect,
    &main_buttons[8].rect, nullptr};

void menu_main(void) {
  UiPage page;
  ui_page_begin(&page, 32.0f, 0.0f, -4.5f);
  for (int i = 0; i < 9; i++) {
    ui_button(&main_buttons[i], menu_highlight == i, &page, MENU_BUTTON_W, 0.5f);
    menu_step(&page, MENU_PITCH);
  }
  ui_page_end();
  // The notice is solid until the clock reaches 9, then fades: 0.5 at 9.5, and from 10 on it is
  // not drawn at all. The button page is already ended, so returning early leaves nothing open.
  double a = 10.0 - game_clock;
  if (a > 1.0) a = 1.0;
  if (a <= 0.0) return;
  float aspect = ui_half_y > 0 ? ui_half_x / ui_half_y : 4.0f / 3.0f;
  float width = 40.0f * aspect;
  static const char *const lines[2] = {
      "Although this software depicts real objects and places, it is not",
      "endorsed by or affiliated with any of the subjects depicted."};
  ui_text_page_begin(40.0f);
  UiPage p = {0, 0, 1, 1};
  ui_move(&p, 0.0f, -36.0f);
  for (int i = 0; i < 2; i++) {
    text_draw_centered(1.0f, 1.0f, 1.0f, (float)a, 0.0f, width, lines[i]);
    ui_move(&p, 0.0f, -1.0f);
  }
  ui_page_end();
}

void menu_key_main(int code) {
  if (menu_nav(code, 9)) return;
  int i = menu_highlight;
  // menu_highlight is shared by all screens, so it is checked before it indexes the nine buttons.
  if (i < 0 || i > 8) return;
  if (ui_button_activated(&main_buttons[i], code)) menu_open(main_targets[i]);
}

// ---- quit screen ---------------------------------------------------------------------------------

static void menu_quit(void) {
  UiPage page;
  ui_page_begin(&page, 25.0f, 16.667f, -10.0f);
  static const float white[4] = {1, 1, 1, 1};
  const char *a = "Vorlane", *b = "Press any key to exit or ESC to keep playing";
  // Running from minus half to plus half the text's width centres it on the page origin.
  text_draw_centered(white[0], white[1], white[2], white[3], -text_width(a) / 2, text_width(a) / 2, a);
  ui_move(&page, 0.0f, -1.5f);
  text_draw_centered(white[0], white[1], white[2], white[3], -text_width(b) / 2, text_width(b) / 2, b);
  ui_page_end();
}

// ---- console screen ------------------------------------------------------------------------------

static char console_text[120];
// The limit of 119 is one less than the buffer, which leaves a byte for the terminating zero.
UiTextEntry menu_console_input = {"> ", 119, console_text, 0, 1, UI_RECT_NONE};
int menu_console_scroll;
static UiRect *const console_hits[2] = {&menu_console_input.rect, nullptr};

void menu_console(void) {
  float aspect = ui_half_y > 0 ? ui_half_x / ui_half_y : 4.0f / 3.0f;
  ui_text_page_begin(1.0f);
  ui_fill_rect(0.0f, 0.0f, 0.0f, 0.75f, 0.0f, 0.0f, aspect, 1.0f);
  ui_page_end();
  UiPage page;
  ui_page_begin(&page, 53.0f, 0.67f, -1.0f);
  for (int k = 50; k >= 1; k--) {
    int back = k + menu_console_scroll;
    // Rows beyond the kept history are blank, but still move the origin so the input line stays in
    // place.
    const char *line = back <= CON_LINES ? con_line_back(back) : "";
    // While scrolled back, the lowest row shows marks instead of its own line, a sign that newer
    // text lies below.
    if (k == 1 && menu_console_scroll > 0) {
      const char *marks = "^    ^    ^    ^    ^";
      text_draw_centered(0.75f, 0.75f, 0.75f, 1.0f, 0.0f, 51.0f, marks);
    } else {
      text_draw(0.75f, 0.75f, 0.75f, 1.0f, line ? line : "");
    }
    ui_move(&page, 0.0f, -1.0f);
  }
  ui_text_entry_draw(&menu_console_input, menu_highlight == 0, &page, 51.0f, 0.0f, 0.04f);
  ui_page_end();
}

// ---- dispatch ------------------------------------------------------------------------------------

void menu_draw(void) {
  if (menu_screen < 0) return;
  // The cases must break, not return, so that the depth test is restored after the switch.
  int depth_test = menu_depth_test_off();
  // The console draws a darker backdrop of its own.
  if (menu_screen != MENU_CONSOLE) menu_backdrop();
  switch (menu_screen) {
    case MENU_MAIN: menu_main(); break;
    case MENU_NEW_RACE: menu_new_race(); break;
    case MENU_LIST: menu_choose_list(); break;
    case MENU_PLAYBACK: menu_playback(); break;
    case MENU_SERIES_LIST: menu_series_list(); break;
    case MENU_SERIES: menu_series_standings(); break;
    case MENU_TIME_TRIAL: menu_time_trial(); break;
    case MENU_BIKE: menu_bike_setup(); break;
    case MENU_SUSPENSION: menu_suspension(); break;
    case MENU_STABILITY: menu_stability(); break;
    case MENU_CONTROLS: menu_controls(); break;
    case MENU_GRAPHICS: menu_graphics_sound(); break;
    case MENU_ADV_GRAPHICS: menu_adv_graphics(); break;
    case MENU_MULTIPLAYER: menu_multiplayer(); break;
    case MENU_CONSOLE: menu_console(); break;
    case MENU_QUIT: menu_quit(); break;
    default: break;
  }
  menu_depth_test_restore(depth_test);
}

void menu_key(int code) {
  // Codes still queued after a screen change would otherwise act on the new screen, such as one
  // key press both opening the quit screen and confirming it.
  if (screen_changed) return;
  switch (menu_screen) {
    case MENU_MAIN: menu_key_main(code); break;
    case MENU_NEW_RACE: menu_key_new_race(code); break;
    case MENU_LIST: menu_key_list(code); break;
    case MENU_PLAYBACK: menu_key_playback(code); break;
    case MENU_SERIES_LIST: menu_key_series_list(code); break;
    case MENU_SERIES: menu_key_series(code); break;
    case MENU_TIME_TRIAL: menu_key_time_trial(code); break;
    case MENU_BIKE: menu_key_bike_setup(code); break;
    case MENU_SUSPENSION: menu_key_suspension(code); break;
    case MENU_STABILITY: menu_key_stability(code); break;
    case MENU_CONTROLS: menu_key_controls(code); break;
    case MENU_GRAPHICS: menu_key_graphics(code); break;
    case MENU_ADV_GRAPHICS: menu_key_adv_graphics(code); break;
    case MENU_MULTIPLAYER: menu_key_multiplayer(code); break;
    case MENU_CONSOLE:
      // The console's own keys (enter, scroll-back) belong to the console; the line edits here.
      console_input(code);
      break;
    case MENU_QUIT:
      // Escape is tested first because every other code here asks to quit. Drag codes are left
      // out, so moving the mouse does not end the game.
      if (menu_is_key(code, MK_ESC))
        menu_close();
      else if (code != UI_CODE_DRAG)
        quit_requested = 1;
      break;
    default: break;
  }
}

UiHitList menu_hit_list(int screen) {
  if (screen == MENU_MAIN) return main_hits;
  if (screen == MENU_CONSOLE) return console_hits;
  // The range tests rely on the order of the MENU_ values: 1 to 6 go to the race screens and 7 to
  // 13 to the setup screens. The quit screen and a closed menu fall through to null.
  if (screen >= MENU_NEW_RACE && screen <= MENU_TIME_TRIAL) return menu_race_hits(screen);
  if (screen >= MENU_BIKE && screen <= MENU_MULTIPLAYER) return menu_setup_hits(screen);
  return nullptr;
}
