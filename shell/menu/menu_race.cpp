// The race screens: New Race, the shared list picker, Playback Race, the points series
// list and one series' standings, and Time Trial. Each start ends in one race_start.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "core/util/console.h"
#include "core/util/util.h"
#include "race/net/net.h"
#include "race/race.h"
#include "race/series.h"
#include "shell/config.h"
#include "shell/menu/menu_local.h"
#include "shell/shell.h"
#include "world/track/track.h"

static const float grey[4] = {0.75f, 0.75f, 0.75f, 1.0f};
static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
static const float panel[4] = {0.0f, 0.0f, 0.0f, 0.5f};

// The New Race, playback, series and Time Trial starts call this before race_start. The test makes
// it do nothing when no server is set, so callers need no check of their own.
void leave_multiplayer(void) {
  if (net_has_server()) net_disconnect();
}

// Enter and space count wherever the mouse is, but a left click counts only while the pointer is
// inside the choice's rectangle.
static int activates_list(UiChoice *c, int code) {
  return code == UI_CODE_BLANK || menu_is_key(code, MK_ENTER) || menu_is_key(code, MK_KEYPAD_ENTER) ||
         (menu_is_key(code, MK_CURSOR_LEFT) && ui_rect_hit(&c->rect));
}

// A choice that opens the list picker on enter, space or a click; left and right step it.
static void list_choice_key(UiChoice *c, const char *title, int code) {
  // Other codes are dropped instead of being passed on, so from this item ui_choice_input sees
  // nothing but left and right.
  if (activates_list(c, code))
    menu_list_open(title, c);
  else if (menu_is_key(code, MK_LEFT) || menu_is_key(code, MK_RIGHT))
    ui_choice_input(c, code);
}

// ---- New Race -------------------------------------------------------------------------------

static UiButton nr_back = {"Back to Main Menu", UI_RECT_NONE};
static UiButton nr_start = {"Start", UI_RECT_NONE};
// Holds 7 fixed items, 40 slots and the closing null, 7 + 40 + 1 = 48. An entry's index is the
// menu_highlight number of its item.
static UiRect *nr_hits[48];

// The highlight numbers used here are a contract with menu_key_new_race and menu_race_hits: 0
// Back, 1 Start, 2 to 4 the choices, 5 minutes, 6 laps, 7 to 46 the slots. Draw order differs from
// this, since Start is drawn last in the left part.
void menu_new_race(void) {
  UiPage page;
  menu_page(&page, "New Race");
  ui_button(&nr_back, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  // Moves right of the Back button, so the five settings form a column of their own beside it.
  ui_move(&page, 15.5f, 0.0f);
  UiChoice *choices[3] = {&cfg_track, &cfg_record, &cfg_skill};
  for (int i = 0; i < 3; i++) {
    ui_choice_draw(choices[i], menu_highlight == 2 + i, &page, 27.167f, 0.0f, 0.375f);
    menu_step(&page, MENU_PITCH);
  }
  ui_slider_draw(&cfg_minutes, menu_highlight == 5, &page, 27.167f, 0.0f, 0.375f);
  menu_step(&page, MENU_PITCH);
  ui_slider_draw(&cfg_laps, menu_highlight == 6, &page, 27.167f, 0.0f, 0.375f);
  // Four steps down were made since Back, so going up three pitches and left again puts Start one
  // row under Back.
  ui_move(&page, -15.5f, 4.0f * MENU_PITCH - MENU_PITCH);
  menu_button_green(&nr_start, menu_highlight == 1, &page, MENU_BUTTON_W);
  ui_page_end();

  // The 40 slots get a page of 42 units, which makes their rows smaller than on the usual page so
  // that 20 fit in a column.
  ui_page_begin(&page, 42.0f, 4.667f, -13.5f);
  for (int col = 0; col < 2; col++) {
    for (int r = 0; r < 20; r++) {
      // Slots run down the first column and then the second: column 1, row 0 is slot 20 and has
      // highlight 27.
      int g = col * 20 + r;
      ui_choice_draw(&cfg_slot[g], menu_highlight == 7 + g, &page, 18.667f, 0.0f, 0.33f);
      menu_step(&page, MENU_PITCH);
    }
    // Undoes the 20 row steps and moves right, so the second column starts level with the first.
    ui_move(&page, 28.0f, 20.0f * MENU_PITCH);
  }
  ui_page_end();
}

// Takes a copy of the slot kinds, starts the race with it, then rotates the configured slots. The
// rotation therefore shows up in the next race, not in the one being started.
static void new_race_start(void) {
  int kinds[RIDER_SLOTS];
  for (int i = 0; i < RIDER_SLOTS; i++) kinds[i] = cfg_slot[i].current;
  menu_close();
  leave_multiplayer();
  // Minutes become ticks at 128 per second: 10 minutes give 10 * 60 * 128 = 76800.
  race_start(kinds, 0, cfg_record.current, (int)(cfg_minutes.value * 60.0 * 128.0), (int)cfg_laps.value,
             cfg_skill.current);
  // The remainder in C keeps the sign of the left operand, so a negative rotation is brought into
  // range: with 40 slots, -1 becomes 39 and each kind moves down one slot, slot 0 going to 39.
  int r = shell_opts.rotate_lineup % RIDER_SLOTS;
  if (r < 0) r += RIDER_SLOTS;
  // Reads from the copy in kinds. Reading cfg_slot here would pick up entries already overwritten
  // by this loop.
  for (int i = 0; i < RIDER_SLOTS; i++) cfg_slot[(i + r) % RIDER_SLOTS].current = kinds[i];
}

void menu_key_new_race(int code) {
  // menu_nav gets the item count, 7 + 40 = 47, and a nonzero result means it used the code. It has
  // to change whenever items are added.
  if (menu_nav(code, 47)) return;
  int h = menu_highlight;
  if (h == 0) {
    if (ui_button_activated(&nr_back, code)) menu_open(MENU_MAIN);
  } else if (h == 1) {
    if (ui_button_activated(&nr_start, code)) new_race_start();
  } else if (h == 2) {
    list_choice_key(&cfg_track, "Choose Track", code);
  } else if (h == 3) {
    ui_choice_input(&cfg_record, code);
  } else if (h == 4) {
    ui_choice_input(&cfg_skill, code);
  } else if (h == 5) {
    ui_slider_input(&cfg_minutes, code);
  } else if (h == 6) {
    ui_slider_input(&cfg_laps, code);
  } else if (h >= 7 && h < 47) {
    ui_choice_input(&cfg_slot[h - 7], code);
  }
}

// ---- paged rows shared by the list, playback and series screens -------------------------

static int page_count(int n) { return n <= 0 ? 1 : (n + MENU_ROWS - 1) / MENU_ROWS; }

// Moves the highlight with up/down over a screen whose rows are items first..first+19,
// skipping rows past the end and hidden items; returns 1 when the code was a move.
static int paged_nav(int code, int count, int first, int filled, int hidden_a, int hidden_b) {
  // Gives the direction in item numbers, where down is +1. Any other code returns 0, so the caller
  // goes on to handle it as input to the highlighted item.
  int dir = menu_is_key(code, MK_DOWN) ? 1 : menu_is_key(code, MK_UP) ? -1 : 0;
  if (!dir) return 0;
  int h = menu_highlight;
  // Keeps walking until an item can take the highlight. With first 2, three filled rows and 23
  // items, down from item 4 passes the blank rows 5 to 21 and stops at 22, the Next button.
  for (;;) {
    int n = h + dir;
    if (n < 0 || n >= count) break;
    h = n;
    int empty_row = h >= first && h < first + MENU_ROWS && h - first >= filled;
    // Callers pass -1 for a hidden item they don't need; h is never negative here, so -1 matches
    // nothing.
    if (!empty_row && h != hidden_a && h != hidden_b) {
      menu_highlight = h;
      return 1;
    }
  }
  return 1;  // nothing further in that direction: the highlight stays
}

static void draw_rows(UiButton *rows, int first_item, int filled, UiPage *page) {
  for (int r = 0; r < MENU_ROWS; r++) {
    if (r < filled) {
      ui_list_row(&rows[r], menu_highlight == first_item + r, page, MENU_WIDE_W, 0.0f, r);
    } else {
      // A row without an item loses its rectangle, otherwise the one left from a fuller page could
      // still be hit by the mouse.
      ui_rect_clear(&rows[r].rect);
    }
    // Steps for blank rows too, so the page position after the loop, and with it the Next button,
    // is the same on a short last page.
    menu_step(page, MENU_LIST_PITCH);
  }
}

// ---- choose from a list ----------------------------------------------------------------------

static const char *list_title = "";
// The screen that opened the picker; both Cancel and a pick go back to it.
static int list_return = MENU_MAIN;
// Borrowed from the caller of menu_list_open and written through when a row is picked, so it must
// outlive the list screen.
static UiChoice *list_choice;
int menu_list_page;
static UiButton list_cancel = {"Cancel", UI_RECT_NONE};
static UiButton list_prev = {"Prev Page", UI_RECT_NONE};
static UiButton list_next = {"Next Page", UI_RECT_NONE};
static UiButton list_rows[MENU_ROWS];
// Cancel and Prev, 20 rows, Next and the closing null: 2 + 20 + 1 + 1 = 24.
static UiRect *list_hits[24];

// Number of rows in use on the current page. With 45 choices, page 0 clamps 45 to 20 and page 2
// gives 45 - 40 = 5. No choice, or a page past the end, gives 0.
static int list_filled(void) {
  int n = list_choice ? list_choice->count : 0;
  int f = n - menu_list_page * MENU_ROWS;
  return f < 0 ? 0 : f > MENU_ROWS ? MENU_ROWS : f;
}

// Points the row labels at the choice's own strings without copying them. menu_choose_list repeats
// this at each draw, so the labels follow the choice's contents.
static void list_fill(void) {
  int f = list_filled();
  for (int r = 0; r < MENU_ROWS; r++)
    list_rows[r].label = r < f ? list_choice->choices[menu_list_page * MENU_ROWS + r] : nullptr;
}

void menu_list_open(const char *title, UiChoice *choice) {
  list_title = title;
  // Has to be read before menu_open switches to the list, or Cancel would lead back to the list
  // itself.
  list_return = menu_screen;
  list_choice = choice;
  // The picker starts on the first page, whatever the choice's current value is.
  menu_list_page = 0;
  list_fill();
  menu_open(MENU_LIST);
}

void menu_choose_list(void) {
  UiPage page;
  menu_page(&page, list_title);
  ui_button(&list_cancel, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  ui_button(&list_prev, menu_highlight == 1, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  list_fill();
  draw_rows(list_rows, 2, list_filled(), &page);
  // The last row step was one list pitch. Adding the difference makes it a full menu pitch, so
  // Next keeps the normal button spacing.
  ui_move(&page, 0.0f, MENU_LIST_PITCH - MENU_PITCH);
  ui_button(&list_next, menu_highlight == 22, &page, MENU_BUTTON_W, 0.5f);
  ui_page_end();
}

void menu_key_list(int code) {
  if (paged_nav(code, 23, 2, list_filled(), -1, -1)) return;
  int h = menu_highlight;
  int pages = page_count(list_choice ? list_choice->count : 0);
  if (h == 0) {
    if (ui_button_activated(&list_cancel, code)) menu_open(list_return);
  } else if (h == 1 || h == 22) {
    if (ui_button_activated(h == 1 ? &list_prev : &list_next, code)) {
      int p = menu_list_page + (h == 1 ? -1 : 1);
      // Prev on the first page and Next on the last leave the page as it is. page_count is at
      // least 1, so pages - 1 can't go negative.
      menu_list_page = p < 0 ? 0 : p >= pages ? pages - 1 : p;
      list_fill();
    }
  } else if (h >= 2 && h < 22 && h - 2 < list_filled()) {
    if (ui_button_activated(&list_rows[h - 2], code)) {
      // Turns page and row back into a choice index: page 2 with highlight 7 gives 2 * 20 + 7 - 2
      // = 45.
      list_choice->current = menu_list_page * MENU_ROWS + h - 2;
      config_forget_kept(list_choice);
      menu_open(list_return);
    }
  }
}

// ---- Playback Race ----------------------------------------------------------------------------

static int demo_page;
static UiButton pb_back = {"Back to Main Menu", UI_RECT_NONE};
static UiButton pb_prev = {"Prev Page", UI_RECT_NONE};
static UiButton pb_next = {"Next Page", UI_RECT_NONE};
static UiButton pb_rows[MENU_ROWS];
// Three items, 20 rows, Next and the closing null: 3 + 20 + 1 + 1 = 25.
static UiRect *pb_hits[25];

static int demo_filled(void) {
  int f = demo_list.count - demo_page * MENU_ROWS;
  return f < 0 ? 0 : f > MENU_ROWS ? MENU_ROWS : f;
}

void menu_playback(void) {
  int pages = page_count(demo_list.count);
  // The page number is kept between visits, so a demo list that has become shorter could leave it
  // past the end. It is pulled back before rows are computed from it.
  if (demo_page >= pages) demo_page = pages - 1;
  UiPage page;
  menu_page(&page, "Playback Race");
  ui_button(&pb_back, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  ui_choice_draw(&cfg_playback_mode, menu_highlight == 1, &page, 27.167f, 0.0f, 0.375f);
  menu_step(&page, MENU_PITCH);
  ui_button(&pb_prev, menu_highlight == 2, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  int f = demo_filled();
  for (int r = 0; r < MENU_ROWS; r++) pb_rows[r].label = r < f ? demo_list.display[demo_page * MENU_ROWS + r] : nullptr;
  draw_rows(pb_rows, 3, f, &page);
  ui_move(&page, 0.0f, MENU_LIST_PITCH - MENU_PITCH);
  ui_button(&pb_next, menu_highlight == 23, &page, MENU_BUTTON_W, 0.5f);
  ui_page_end();
}

static void playback_start(int index) {
  // Zero for a slot means nobody rides there, so plain playback starts with an empty line-up of
  // its own.
  int kinds[RIDER_SLOTS] = {0};
  const char *name = demo_list.names[index];
  // Two extra bytes, for the leading '@' and the terminator: a name of 7 characters needs 9.
  size_t n = strlen(name) + 2;
  char *file = (char *)xmalloc(n);
  snprintf(file, n, "@%s", name);
  int record = 0;
  if (cfg_playback_mode.current == 1) {
    // The player takes the first slot set to kind 1 on the New Race screen, and slot 0 when none
    // is.
    int gate = 0;
    for (int i = 0; i < RIDER_SLOTS; i++)
      if (cfg_slot[i].current == 1) {
        gate = i;
        break;
      }
    kinds[gate] = 1;
    record = cfg_record.current;
    // Recording would write to the very demo being read, so the race goes ahead without it.
    if (record && strcmp(file, "@demos/default.vldemo") == 0) {
      con_print("Can't record and play from same file - recording disabled");
      record = 0;
    }
  }
  menu_close();
  leave_multiplayer();
  // race_demo_file is lent the buffer just for the race_start call. It must go back to null before
  // the free, or it would point to released memory.
  race_demo_file = file;
  race_start(kinds, 1, record, 0, 10, cfg_skill.current);
  race_demo_file = nullptr;
  free(file);
}

void menu_key_playback(int code) {
  if (paged_nav(code, 24, 3, demo_filled(), -1, -1)) return;
  int h = menu_highlight;
  int pages = page_count(demo_list.count);
  if (h == 0) {
    if (ui_button_activated(&pb_back, code)) menu_open(MENU_MAIN);
  } else if (h == 1) {
    ui_choice_input(&cfg_playback_mode, code);
  } else if (h == 2 || h == 23) {
    if (ui_button_activated(h == 2 ? &pb_prev : &pb_next, code)) {
      int p = demo_page + (h == 2 ? -1 : 1);
      demo_page = p < 0 ? 0 : p >= pages ? pages - 1 : p;
    }
  } else if (h >= 3 && h < 23 && h - 3 < demo_filled()) {
    if (ui_button_activated(&pb_rows[h - 3], code)) playback_start(demo_page * MENU_ROWS + h - 3);
  }
}

// ---- Points Series list ---------------------------------------------------------------------

static int series_list_page;
// Index into series_table, set when a row is picked in the list and read by the standings screen
// and its keys.
static int series_selected;
static UiButton sl_back = {"Back to Main Menu", UI_RECT_NONE};
static UiButton sl_prev = {"Prev Page", UI_RECT_NONE};
static UiButton sl_next = {"Next Page", UI_RECT_NONE};
static UiButton sl_rows[MENU_ROWS];
static UiRect *sl_hits[24];

static int series_filled(void) {
  int f = series_count - series_list_page * MENU_ROWS;
  return f < 0 ? 0 : f > MENU_ROWS ? MENU_ROWS : f;
}

void menu_series_list(void) {
  int pages = page_count(series_count);
  if (series_list_page >= pages) series_list_page = pages - 1;
  UiPage page;
  menu_page(&page, "Points Series");
  ui_button(&sl_back, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  if (series_list_page > 0)
    ui_button(&sl_prev, menu_highlight == 1, &page, MENU_BUTTON_W, 0.5f);
  else
    ui_rect_clear(&sl_prev.rect);
  menu_step(&page, MENU_PITCH);
  int f = series_filled();
  for (int r = 0; r < MENU_ROWS; r++)
    sl_rows[r].label = r < f ? series_table[series_list_page * MENU_ROWS + r].name : nullptr;
  draw_rows(sl_rows, 2, f, &page);
  ui_move(&page, 0.0f, MENU_LIST_PITCH - MENU_PITCH);
  if (series_list_page < pages - 1)
    ui_button(&sl_next, menu_highlight == 22, &page, MENU_BUTTON_W, 0.5f);
  else
    ui_rect_clear(&sl_next.rect);
  ui_page_end();
}

void menu_key_series_list(int code) {
  int pages = page_count(series_count);
  // Gives paged_nav the items to skip, -1 standing for none. With a single page both Prev and Next
  // are skipped.
  int hide_prev = series_list_page == 0 ? 1 : -1, hide_next = series_list_page >= pages - 1 ? 22 : -1;
  if (paged_nav(code, 23, 2, series_filled(), hide_prev, hide_next)) return;
  int h = menu_highlight;
  if (h == 0) {
    if (ui_button_activated(&sl_back, code)) menu_open(MENU_MAIN);
  } else if ((h == 1 && hide_prev < 0) || (h == 22 && hide_next < 0)) {
    if (ui_button_activated(h == 1 ? &sl_prev : &sl_next, code)) {
      int p = series_list_page + (h == 1 ? -1 : 1);
      series_list_page = p < 0 ? 0 : p >= pages ? pages - 1 : p;
      // Prev disappears on the first page, so the highlight moves up to Back instead of staying on
      // an item that isn't drawn.
      menu_highlight = h == 1 && series_list_page == 0 ? 0 : h;
    }
  } else if (h >= 2 && h < 22 && h - 2 < series_filled()) {
    if (ui_button_activated(&sl_rows[h - 2], code)) {
      series_selected = series_list_page * MENU_ROWS + h - 2;
      menu_open(MENU_SERIES);
    }
  }
}

// ---- one series ------------------------------------------------------------------------------

static UiButton se_back = {"Back to Points Series List", UI_RECT_NONE};
static UiButton se_enter = {"Enter Next Event", UI_RECT_NONE};
static UiButton se_practice = {"Practice Next Event", UI_RECT_NONE};
static UiButton se_reset = {"Reset Points", UI_RECT_NONE};
static UiRect *const se_hits[5] = {&se_back.rect, &se_enter.rect, &se_practice.rect, &se_reset.rect, nullptr};

// Slots handed out in this order when the series has up to 14 robots: 15 entries, enough for 14
// robots and the player, on every second slot.
static const int pick_small[15] = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34};
// The order for larger fields: it starts at slot 10 and alternates outwards to 19 and 0, then runs
// from 20 to 39. Each of the 40 slots occurs once.
static const int pick_large[40] = {10, 9,  11, 8,  12, 7,  13, 6,  14, 5,  15, 4,  16, 3,
                                   17, 2,  18, 1,  19, 0,  20, 21, 22, 23, 24, 25, 26, 27,
                                   28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};

// The line-up of the series' next event (kinds 1000 + robot number, the player 1).
void menu_series_kinds(const Series *s, int kinds[RIDER_SLOTS]) {
  for (int i = 0; i < RIDER_SLOTS; i++) kinds[i] = 0;
  // Participants are numbered 0 to n - 1 for the robots and n for the player, and the places and
  // overall arrays are indexed the same way.
  int n = s->robot_count;
  // With no earlier result, robots fill the slots in table order from 0 and the player comes
  // straight after them, if a slot is left.
  if (s->completed == 0) {
    for (int i = 0; i < n && i < RIDER_SLOTS; i++) kinds[i] = 1000 + s->robots[i];
    if (n < RIDER_SLOTS) kinds[n] = 1;
    return;
  }
  const SeriesEvent *prev = &s->events[s->completed - 1];
  const int *pick = n <= 14 ? pick_small : pick_large;
  int picks = n <= 14 ? 15 : 40, next = 0;
  // Goes from the last place to the first, so the lowest finisher takes the first pick. With two
  // robots and places {2, 0, 1}, robot 0 gets slot 6, the player slot 8 and robot 1 slot 10.
  for (int p = n; p >= 0; p--) {
    for (int r = 0; r <= n; r++) {
      // Places beyond the field count as last. Riders sharing a place are taken in participant
      // order.
      int place = prev->places[r] > n ? n : prev->places[r];
      if (place != p || next >= picks) continue;
      kinds[pick[next++]] = r < n ? 1000 + s->robots[r] : 1;
    }
  }
}

// Starts the next event for both Enter and Practice and returns nonzero when a track is loaded
// afterwards. A bad index or a finished series returns 0 with the running race untouched.
int menu_series_event_start(int si) {
  if (si < 0 || si >= series_count) return 0;
  Series *s = &series_table[si];
  if (s->completed >= s->event_count) return 0;
  const SeriesEvent *e = &s->events[s->completed];
  int kinds[RIDER_SLOTS];
  menu_series_kinds(s, kinds);
  // race_start has no track argument, so the choice is set first. An event whose track is outside
  // the list leaves the present choice in place.
  if (e->track >= 0 && e->track < cfg_track.count) cfg_track.current = e->track;
  leave_multiplayer();
  race_start(kinds, 0, cfg_record.current, (int)(e->minutes * 60.0 * 128.0), e->laps, s->skill);
  return track_loaded();
}

// Standings rows: participant, total points and the overall place of the last counted leg.
struct SeriesRow {
  int who, total, last_place;
};

// More points first, then the better last place, then the lower participant number. The last key
// leaves no ties, so the order is repeatable even with a sort that isn't stable.
int menu_series_row_cmp(const void *a, const void *b) {
  const SeriesRow *x = (const SeriesRow *)a, *y = (const SeriesRow *)b;
  if (x->total != y->total) return x->total > y->total ? -1 : 1;
  if (x->last_place != y->last_place) return x->last_place < y->last_place ? -1 : 1;
  return x->who < y->who ? -1 : x->who > y->who;
}

// Index of the last event of each leg; returns the leg count.
static int series_legs(const Series *s, int *ends) {
  // A leg ends at an event that awards points to first place, and the final event closes one
  // regardless. Four events with points on 1 and 3 give ends {1, 3} and return 2. The caller's
  // array needs room for event_count entries.
  int n = 0;
  for (int k = 0; k < s->event_count; k++)
    if (s->events[k].leg_points[0] != 0 || k == s->event_count - 1) ends[n++] = k;
  return n;
}

static void leg_cell(const Series *s, int leg_first, int leg_last, int who, char *out, size_t size) {
  if (leg_last < s->completed) {
    const SeriesEvent *e = &s->events[leg_last];
    int place = e->overall[who];
    // An overall place outside the points table earns nothing.
    int pts = place >= 0 && place < SERIES_PLACES ? e->leg_points[place] : 0;
    int motos = leg_last - leg_first + 1;
    // Places are stored from 0 and shown from 1. Just two- and three-event legs list each result;
    // other lengths print the place in the last event alone.
    int m[3];
    for (int i = 0; i < 3 && i < motos; i++) m[i] = s->events[leg_first + i].places[who] + 1;
    if (motos == 2)
      snprintf(out, size, "%d (%d-%d)", pts, m[0], m[1]);
    else if (motos == 3)
      snprintf(out, size, "%d (%d-%d-%d)", pts, m[0], m[1], m[2]);
    else
      snprintf(out, size, "%d (%d)", pts, s->events[leg_last].places[who] + 1);
  } else if (leg_last - leg_first + 1 == 2 && leg_first < s->completed) {
    // Half of a two-event leg has been run: third place in the first event prints "- (3-)", with
    // no points yet.
    snprintf(out, size, "- (%d-)", s->events[leg_first].places[who] + 1);
  } else {
    snprintf(out, size, "-");
  }
}

void menu_series_standings(void) {
  if (series_selected < 0 || series_selected >= series_count) return;
  const Series *s = &series_table[series_selected];
  UiPage page;
  menu_page(&page, s->name);
  ui_button(&se_back, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  menu_button_green(&se_enter, menu_highlight == 1, &page, MENU_BUTTON_W);
  menu_step(&page, MENU_PITCH);
  ui_button(&se_practice, menu_highlight == 2, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  ui_button(&se_reset, menu_highlight == 3, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  char text[1024];
  if (s->completed < s->event_count)
    snprintf(text, sizeof text, "Next Event: %.900s", s->events[s->completed].name);
  else
    snprintf(text, sizeof text, "%.900s Final Standings", s->name);
  menu_fill(&page, panel, 0.0f, 0.0f, 38.0f, 1.0f);
  menu_text(&page, 0.25f, white, text);
  ui_page_end();

  // The standings at 2/3 size, under the title, four buttons and the panel.
  ui_page_begin(&page, 48.0f, 0.0f, (-1.125f - 6.0f * MENU_PITCH) * 1.5f);
  int ends[SERIES_MAX_EVENTS];
  int legs = series_legs(s, ends);
  int n = s->robot_count;
  // Each block shows up to 8 legs: 10 legs make one block for rounds 1 to 8 and another for 9 and
  // 10.
  for (int block = 0; block * 8 < legs; block++) {
    int b0 = block * 8, b1 = b0 + 8 < legs ? b0 + 8 : legs;
    menu_fill(&page, panel, 0.0f, 0.0f, 57.0f, 1.0f);
    menu_text(&page, 0.0f, white, "No.");
    menu_text(&page, 3.0f, white, "Total");
    for (int l = b0; l < b1; l++) {
      snprintf(text, sizeof text, "Rd %d", l + 1);
      menu_text(&page, 6.0f + 6.0f * (float)(l - b0), white, text);
    }
    menu_step(&page, 1.0f);
    SeriesRow rows[SERIES_PLACES];
    for (int who = 0; who <= n; who++) {
      rows[who].who = who;
      rows[who].total = 0;
      // One past the valid places, so before a leg has been counted everybody ties here and the
      // participant number decides.
      rows[who].last_place = SERIES_PLACES;
      // Sums from leg 0, not from b0, so a later block shows the running total up to its own last
      // round and may be ordered differently from the one above.
      for (int l = 0; l < b1; l++) {
        // Leg ends rise, so the first one not yet completed rules out those after it.
        if (ends[l] >= s->completed) break;
        const SeriesEvent *e = &s->events[ends[l]];
        int place = e->overall[who];
        if (place >= 0 && place < SERIES_PLACES) rows[who].total += e->leg_points[place];
        rows[who].last_place = place;
      }
    }
    heap_sort(rows, n + 1, (int)sizeof(SeriesRow), menu_series_row_cmp);
    for (int r = 0; r <= n; r++) {
      int who = rows[r].who;
      if (r & 1) {
        static const float band[4] = {1.0f, 1.0f, 1.0f, 0.25f};
        menu_fill(&page, band, 0.0f, 0.0f, 57.0f, 1.0f);
      }
      static const float own[4] = {0.75f, 0.75f, 1.0f, 1.0f};
      if (who < n) {
        snprintf(text, sizeof text, "%d", s->robots[who]);
        menu_text(&page, 0.0f, white, text);
      } else {
        menu_text(&page, 0.0f, own, cfg_number.text);
      }
      snprintf(text, sizeof text, "%d", rows[r].total);
      menu_text(&page, 3.0f, white, text);
      for (int l = b0; l < b1; l++) {
        // Uses the leg's number in the whole series, so the first leg of a later block still
        // begins right after the last leg of the block before.
        int first = l == 0 ? 0 : ends[l - 1] + 1;
        leg_cell(s, first, ends[l], who, text, sizeof text);
        menu_text(&page, 6.0f + 6.0f * (float)(l - b0), grey, text);
      }
      menu_step(&page, 1.0f);
    }
    menu_step(&page, 0.5f);
  }
  ui_page_end();
}

void menu_key_series(int code) {
  if (menu_nav(code, 4)) return;
  int h = menu_highlight;
  static UiButton *const b[4] = {&se_back, &se_enter, &se_practice, &se_reset};
  if (h < 0 || h > 3 || !ui_button_activated(b[h], code)) return;
  if (h == 0) {
    menu_open(MENU_SERIES_LIST);
    return;
  }
  if (series_selected < 0 || series_selected >= series_count) return;
  Series *s = &series_table[series_selected];
  if (h == 1) {
    // The event is already running for this series, so a second press neither closes the menu nor
    // restarts it.
    if (series_running == series_selected && series_running_event == s->completed) return;
    menu_close();
    int event = s->completed;
    // race_start records and clears the running series, so it is set afterwards.
    if (menu_series_event_start(series_selected)) {
      series_running = series_selected;
      series_running_event = event;
    }
  } else if (h == 2) {
    menu_close();
    // Practice uses the same start but doesn't set series_running afterwards, which is what tells
    // it apart from entering the event.
    menu_series_event_start(series_selected);
  } else {
    series_reset_points(s);
  }
}

// ---- Time Trial ---------------------------------------------------------------------------------

static UiButton tt_back = {"Back to Main Menu", UI_RECT_NONE};
static UiButton tt_start = {"Start", UI_RECT_NONE};
// The order is the highlight order of menu_time_trial. The entries are addresses of static
// objects, so the array can be built once.
static UiRect *const tt_hits[6] = {&tt_back.rect, &tt_start.rect, &cfg_track.rect, &cfg_ghost_fade_distance.rect,
                                   &cfg_time_trial_abort.rect, nullptr};

void menu_time_trial(void) {
  UiPage page;
  menu_page(&page, "Time Trial");
  ui_button(&tt_back, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  menu_button_green(&tt_start, menu_highlight == 1, &page, MENU_BUTTON_W);
  menu_step(&page, MENU_PITCH);
  // Wider label parts than New Race's: "Backing Up Aborts Attempt" must not run under its value.
  ui_choice_draw(&cfg_track, menu_highlight == 2, &page, 30.0f, 0.0f, 0.6f);
  menu_step(&page, MENU_PITCH);
  ui_slider_draw(&cfg_ghost_fade_distance, menu_highlight == 3, &page, 30.0f, 0.0f, 0.6f);
  menu_step(&page, MENU_PITCH);
  ui_choice_draw(&cfg_time_trial_abort, menu_highlight == 4, &page, 30.0f, 0.0f, 0.6f);
  ui_page_end();
}

void menu_key_time_trial(int code) {
  if (menu_nav(code, 5)) return;
  switch (menu_highlight) {
    case 0:
      if (ui_button_activated(&tt_back, code)) menu_open(MENU_MAIN);
      break;
    case 1:
      if (ui_button_activated(&tt_start, code)) {
        menu_close();
        leave_multiplayer();
        // No line-up is passed and recording is off. The lap count of 1000 replaces the New Race
        // setting.
        race_start(nullptr, 0, 0, 0, 1000, cfg_skill.current);
      }
      break;
    case 2: list_choice_key(&cfg_track, "Choose Track", code); break;
    case 3: ui_slider_input(&cfg_ghost_fade_distance, code); break;
    case 4: ui_choice_input(&cfg_time_trial_abort, code); break;
    default: break;
  }
}

// ---- hit lists -------------------------------------------------------------------------------------

static UiHitList build_hits(UiRect **hits, UiButton *const *fixed_before, int nbefore, UiButton *rows,
                            UiButton *const *fixed_after, int nafter) {
  // Fills the array in highlight order: buttons above, 20 rows, buttons below, null. It must hold
  // nbefore + 20 + nafter + 1 entries, as in 2 + 20 + 1 + 1 = 24.
  int k = 0;
  for (int i = 0; i < nbefore; i++) hits[k++] = &fixed_before[i]->rect;
  for (int r = 0; r < MENU_ROWS; r++) hits[k++] = &rows[r].rect;
  for (int i = 0; i < nafter; i++) hits[k++] = &fixed_after[i]->rect;
  hits[k] = nullptr;
  return hits;
}

// The returned lists are static arrays, so they stay valid after the call. A screen not handled
// here gives null.
UiHitList menu_race_hits(int screen) {
  switch (screen) {
    case MENU_NEW_RACE: {
      UiRect *fixed[7] = {&nr_back.rect, &nr_start.rect, &cfg_track.rect, &cfg_record.rect,
                          &cfg_skill.rect, &cfg_minutes.rect, &cfg_laps.rect};
      for (int i = 0; i < 7; i++) nr_hits[i] = fixed[i];
      // Slots start at index 7, matching the h - 7 in menu_key_new_race; the null at 47 depends on
      // there being 40.
      for (int g = 0; g < RIDER_SLOTS; g++) nr_hits[7 + g] = &cfg_slot[g].rect;
      nr_hits[47] = nullptr;
      return nr_hits;
    }
    case MENU_LIST: {
      UiButton *const before[2] = {&list_cancel, &list_prev}, *const after[1] = {&list_next};
      return build_hits(list_hits, before, 2, list_rows, after, 1);
    }
    case MENU_PLAYBACK: {
      // Item 1 is a choice: its rectangle goes in between.
      UiButton *const after[1] = {&pb_next};
      pb_hits[0] = &pb_back.rect;
      pb_hits[1] = &cfg_playback_mode.rect;
      pb_hits[2] = &pb_prev.rect;
      for (int r = 0; r < MENU_ROWS; r++) pb_hits[3 + r] = &pb_rows[r].rect;
      pb_hits[23] = &after[0]->rect;
      pb_hits[24] = nullptr;
      return pb_hits;
    }
    case MENU_SERIES_LIST: {
      UiButton *const before[2] = {&sl_back, &sl_prev}, *const after[1] = {&sl_next};
      return build_hits(sl_hits, before, 2, sl_rows, after, 1);
    }
    case MENU_SERIES: return se_hits;
    case MENU_TIME_TRIAL: return tt_hits;
    default: return nullptr;
  }
}
