// The menu screens' key dispatch, driven without a window: each key on each screen does
// what the screen promises; text fields refuse what the settings file cannot hold.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/files/files_local.h"
#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "core/util/console.h"
#include "core/util/udp.h"
#include "race/net/net.h"
#include "race/net/net_local.h"
#include "race/series.h"
#include "shell/config.h"
#include "shell/menu.h"
#include "shell/menu/menu_local.h"
#include "shell/shell.h"

// These three are declared by hand and have to be kept in step with their definitions. The 40 in
// the parameter is not checked by the compiler, since an array parameter is just a pointer: the
// caller has to supply 40 ints.
void menu_series_kinds(const Series *s, int kinds[40]);
int menu_series_row_cmp(const void *a, const void *b);
extern int menu_history_cursor;

namespace {

// Special keys and the mouse button share one int with typed characters, which the tests pass as
// plain values such as ' ' or 8 for backspace. The codes here start at 0x1001, beyond what an
// 8-bit character can hold.
enum {
  K_UP = 0x1148, K_DOWN = 0x1150, K_LEFT = 0x114B, K_RIGHT = 0x114D, K_ENTER = 0x101C,
  K_KP_ENTER = 0x111C, K_ESC = 0x1001, K_PGUP = 0x1149, K_PGDN = 0x1151, K_CLICK = 0x2001
};

// The menu keeps its state in globals, so the fixture puts them back to a known start before each
// test. Tests act through open(), which picks and draws a screen, and press(), which sends one
// key.
class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    config_defaults();
    // Entries are matched to the MK_ indices by position, so this order has to follow that enum.
    int codes[MK_COUNT] = {K_UP, K_DOWN, K_LEFT, K_RIGHT, K_ENTER, K_KP_ENTER, K_ESC, 0x1045,
                           K_CLICK, 0x2002, K_PGUP, K_PGDN};
    for (int i = 0; i < MK_COUNT; i++) menu_keys[i] = codes[i];
    // The widgets' key globals are separate from menu_keys and have to carry the same codes, or
    // lists and sliders would disagree with the menu about which key was pressed.
    ui_key_left = K_LEFT, ui_key_right = K_RIGHT, ui_key_enter = K_ENTER;
    ui_key_keypad_enter = K_KP_ENTER, ui_key_cursor = K_CLICK;
    ui_cursor_x = ui_cursor_y = -1;
    menu_screen = 0;
    menu_highlight = 0;
    screen_changed = 0;
    quit_requested = 0;
    menu_history_cursor = -1;
  }
  void TearDown() override {
    // A failed ASSERT leaves a test in the middle of a rebinding. TearDown still runs then, and
    // ends the capture so that the next test's keys reach the menu.
    if (menu_capture_active()) menu_capture_end(nullptr, 0);
    quit_requested = 0;
  }
  // One key in a frame of its own.
  void press(int code) {
    // Once a key has changed the screen, later keys are ignored until this flag is cleared.
    // Without the reset, the second press() of a test could be dropped.
    screen_changed = 0;
    menu_key(code);
  }
  // Drawing has to come after the screen is chosen. Tests read rectangles and slider bars straight
  // after this call and would otherwise see those of an earlier screen.
  void open(int screen, int item) {
    menu_screen = screen;
    menu_highlight = item;
    menu_draw();  // the screen's hit rectangles and row labels
  }
};

TEST_F(Menu, MainMenuButtonsOpenTheirScreens) {
  const int targets[9] = {1, 3, 4, 6, 13, 7, 11, 10, 18};
  const int activators[4] = {K_ENTER, K_KP_ENTER, ' ', K_CLICK};
  for (int act : activators)
    for (int i = 0; i < 9; i++) {
      open(0, i);
      if (act == K_CLICK) {
        // A click goes by position, so the cursor is put at the midpoint of the button's rectangle
        // as just drawn.
        const UiRect *r = menu_hit_list(0)[i];
        ui_cursor_x = (r->x0 + r->x1) / 2, ui_cursor_y = (r->y0 + r->y1) / 2;
      }
      press(act);
      EXPECT_EQ(menu_screen, targets[i]) << "item " << i << " key " << act;
      EXPECT_EQ(menu_highlight, 0);
    }
}

// Item 2 is highlighted and Enter would open screen 4 from it, but a click away from the buttons
// must not fall back on the highlight.
TEST_F(Menu, ClickOutsideAButtonDoesNothing) {
  open(0, 2);
  ui_cursor_x = ui_cursor_y = 5000;
  press(K_CLICK);
  EXPECT_EQ(menu_screen, 0);
}

// Screen, item count, the item that goes back and where it goes.
struct Screen {
  int id, items, back_item, back_to;
};
// Counts include the Back item. Screen 1 has 47: items 0 to 6, then the 40 slots at items 7 to 46.
// The main menu has no way back, hence its -1 entries. A screen that gains or loses an item needs
// its count changed here.
const Screen screens[] = {{0, 9, -1, -1},  {1, 47, 0, 0},  {3, 24, 0, 0},  {5, 4, 0, 4},
                          {6, 5, 0, 0},    {7, 24, 0, 0},  {8, 17, 0, 7},  {9, 13, 0, 7},
                          {10, 21, 0, 0},  {11, 14, 0, 0}, {12, 11, 0, 11}, {13, 4, 0, 0}};

TEST_F(Menu, UpAndDownStopAtTheEnds) {
  for (const Screen &s : screens) {
    if (s.id == 3) continue;  // paged rows: below
    open(s.id, 0);
    press(K_UP);
    EXPECT_EQ(menu_highlight, 0) << "screen " << s.id;
    // From item 0, items - 1 presses reach the last item; the four extra ones push against the
    // end.
    for (int i = 0; i < s.items + 3; i++) press(K_DOWN);
    EXPECT_EQ(menu_highlight, s.items - 1) << "screen " << s.id;
  }
}

TEST_F(Menu, BackButtonsReturn) {
  for (const Screen &s : screens) {
    if (s.back_item < 0) continue;
    open(s.id, s.back_item);
    menu_highlight = s.back_item;
    press(K_ENTER);
    EXPECT_EQ(menu_screen, s.back_to) << "screen " << s.id;
  }
}

TEST_F(Menu, SubScreensOpen) {
  // Screen 2 is the pick list shared by fields of screens 1, 6 and 7, so three different callers
  // are tried. On item 10 of screen 7 it is '*' that opens screen 9, as Left and Right change that
  // item's value.
  struct { int screen, item, code, to; } rows[] = {
      {7, 1, K_ENTER, 8}, {7, 2, ' ', 9}, {7, 10, '*', 9}, {11, 1, K_ENTER, 12}, {1, 2, K_ENTER, 2},
      {6, 2, ' ', 2},     {7, 6, K_ENTER, 2}, {7, 9, K_KP_ENTER, 2}};
  for (auto &r : rows) {
    open(r.screen, r.item);
    press(r.code);
    EXPECT_EQ(menu_screen, r.to) << "screen " << r.screen << " item " << r.item;
  }
}

TEST_F(Menu, AKeyThatChangesTheScreenIsTheFramesLast) {
  open(0, 0);
  screen_changed = 0;
  // menu_key is called directly because press() would clear screen_changed between the keys. If
  // the second Enter acted, it would hit Back and return to screen 0; if Down acted, the highlight
  // would become 1.
  menu_key(K_ENTER);   // opens New Race
  menu_key(K_ENTER);   // the same frame: New Race's Back must not act
  menu_key(K_DOWN);
  EXPECT_EQ(menu_screen, 1);
  EXPECT_EQ(menu_highlight, 0);
}

TEST_F(Menu, LeftAndRightStepChoicesAndSliders) {
  // Each row sets either value (a slider) or current (a choice) and leaves the other null; want is
  // the result of one step from the defaults. 0.34f is widened from float because it differs from
  // the double 0.34 by far more than EXPECT_DOUBLE_EQ tolerates.
  struct { int screen, item; int code; double *value; int *current; double want; } rows[] = {
      {1, 3, K_RIGHT, nullptr, &cfg_record.current, 1},
      {1, 4, K_LEFT, nullptr, &cfg_skill.current, 2},  // wraps
      {1, 5, K_RIGHT, &cfg_minutes.value, nullptr, 1},
      {1, 6, K_LEFT, &cfg_laps.value, nullptr, 4},
      {1, 7, K_RIGHT, nullptr, &cfg_slot[0].current, 1},
      {1, 46, K_LEFT, nullptr, &cfg_slot[39].current, 4},
      {3, 1, K_RIGHT, nullptr, &cfg_playback_mode.current, 1},
      {6, 3, K_RIGHT, &cfg_ghost_fade_distance.value, nullptr, 11},
      {6, 4, K_RIGHT, nullptr, &cfg_time_trial_abort.current, 0},
      {7, 11, K_LEFT, &cfg_auto_clutch_rpms.value, nullptr, 4900},
      {7, 14, K_LEFT, &cfg_max_dab_speed.value, nullptr, 19},
      {7, 16, K_RIGHT, nullptr, &cfg_front_brake.current, 0},
      {7, 18, K_RIGHT, nullptr, &cfg_stop_wheelies.current, 1},
      {8, 10, K_LEFT, &cfg_front_sprocket_adjustment.value, nullptr, -1},
      {8, 16, K_RIGHT, &cfg_rider_mass_distribution.value, nullptr, (double)0.34f},
      {9, 7, K_RIGHT, &cfg_max_steering_force.value, nullptr, 405},
      {9, 12, K_LEFT, &cfg_land_damping_factor.value, nullptr, 1.75},
      {11, 8, K_RIGHT, nullptr, &cfg_hide_rider.current, 1},
      {11, 10, K_LEFT, &cfg_fov.value, nullptr, 109},
      {11, 13, K_LEFT, &cfg_volume.value, nullptr, 9},
      {12, 3, K_RIGHT, nullptr, &cfg_ground_texture_dim.current, 2},
      {12, 9, K_LEFT, &cfg_roost_density.value, nullptr, 990},
  };
  for (auto &r : rows) {
    // Defaults are restored for each row, so that no expected number depends on the rows before
    // it.
    config_defaults();
    open(r.screen, r.item);
    press(r.code);
    if (r.value)
      EXPECT_DOUBLE_EQ(*r.value, r.want) << "screen " << r.screen << " item " << r.item;
    else
      EXPECT_EQ(*r.current, (int)r.want) << "screen " << r.screen << " item " << r.item;
    // Stepping a value must not also act as a button and leave the screen.
    EXPECT_EQ(menu_screen, r.screen);
  }
}

// One step down to 99 has to carry through to the settings derived from stability. Leveling and
// steering force are compared as floats, and roll damping is only bounded, between 75 and 80.
TEST_F(Menu, StabilityRecomputesTheHandlingValues) {
  open(7, 10);
  press(K_LEFT);
  EXPECT_DOUBLE_EQ(cfg_stability.value, 99);
  EXPECT_FLOAT_EQ((float)cfg_leveling.value, 20.0f);
  EXPECT_FLOAT_EQ((float)cfg_max_steering_force.value, 400.0f);
  EXPECT_LT(cfg_roll_damping.value, 80.0);
  EXPECT_GT(cfg_roll_damping.value, 75.0);
}

TEST_F(Menu, BikeChoiceRebuildsBikeGraphics) {
  // Right moves from index 17 to the next bike. Texture index 3 counted within the old bike's list
  // and could mean something else, or nothing, in the new one, so it has to fall back to 0.
  cfg_bike.current = 17;  // "rs50cr"
  cfg_bike_texture.current = 3;
  open(7, 3);
  press(K_RIGHT);
  EXPECT_STREQ(ui_choice_text(&cfg_bike), "rs50kx");
  EXPECT_EQ(cfg_bike_texture.current, 0);
  EXPECT_STREQ(ui_choice_text(&cfg_bike_texture), "default");
}

TEST_F(Menu, GraphicsPresetsAndCaption) {
  EXPECT_EQ(menu_graphics_preset(), 0);  // the defaults are Compatibility
  // Preset p sits at item 2 + p. menu_graphics_preset() has to report the same p after the button
  // has written its settings.
  for (int p = 0; p < 4; p++) {
    open(11, 2 + p);
    press(K_ENTER);
    EXPECT_EQ(menu_graphics_preset(), p);
  }
  // The loop ended on preset 3, so preset 2 is applied again before looking at two of the values
  // it writes.
  open(11, 4);
  press(K_ENTER);
  EXPECT_EQ(menu_graphics_preset(), 2);
  EXPECT_EQ(cfg_render_texture.current, 2);
  EXPECT_EQ(cfg_ground_texture_dim.current, 2);
  // Changing a single setting by hand leaves a combination that matches no preset, which is
  // reported as -1.
  open(12, 7);
  press(K_RIGHT);
  EXPECT_EQ(menu_graphics_preset(), -1);
}

TEST_F(Menu, RebindingTakesANamedKeyAndEscCancels) {
  open(10, 1);
  press(K_ENTER);
  ASSERT_TRUE(menu_capture_active());
  char text[64];
  menu_control_text(&ctl_throttle, text, sizeof text);
  EXPECT_STREQ(text, "<<PRESS A KEY>>");
  // A null name means cancel: the old binding "x" stays, and the code passed along with it is not
  // stored.
  menu_capture_end(nullptr, K_ESC);
  EXPECT_FALSE(menu_capture_active());
  EXPECT_STREQ(ctl_throttle.key_name, "x");
  open(10, 1);
  press(K_ENTER);
  // With a name given, both the name and the code are taken over and the capture ends.
  menu_capture_end("Q", 0x1010);
  EXPECT_FALSE(menu_capture_active());
  EXPECT_STREQ(ctl_throttle.key_name, "Q");
  EXPECT_EQ(ctl_throttle.key_code, 0x1010);
  menu_control_text(&ctl_throttle, text, sizeof text);
  EXPECT_STREQ(text, "Q");
  // Space does not start a rebinding (it could be the key wanted).
  open(10, 2);
  press(' ');
  EXPECT_FALSE(menu_capture_active());
}

TEST_F(Menu, ControlTexts) {
  // There is no key name here, so the text comes from the axis. The sign of its range picks the
  // suffix. axis_min and axis_max are not in numeric order: -0.0625 comes before -0.9375.
  ControlSetting s = {"Throttle", nullptr, 0, "pedal", nullptr, -0.0625f, -0.9375f, UI_RECT_NONE};
  char text[64];
  menu_control_text(&s, text, sizeof text);
  EXPECT_STREQ(text, "pedal (Negative)");
  s.axis_min = 0.0625f, s.axis_max = 0.9375f;
  menu_control_text(&s, text, sizeof text);
  EXPECT_STREQ(text, "pedal (Positive)");
  // With neither a key nor an axis left, the text is "None".
  s.axis_name = nullptr;
  menu_control_text(&s, text, sizeof text);
  EXPECT_STREQ(text, "None");
}

TEST_F(Menu, ListPagesAndEmptyRows) {
  // Static, because cfg_track is global and keeps pointing at these names; they stay valid even if
  // a failed ASSERT leaves the test before the reset at its end.
  static const char *names[45];
  static char store[45][8];
  for (int i = 0; i < 45; i++) {
    snprintf(store[i], sizeof store[i], "T%d", i);
    names[i] = store[i];
  }
  cfg_track.choices = names;
  cfg_track.count = 45;
  cfg_track.current = 0;
  open(1, 2);
  press(K_ENTER);
  ASSERT_EQ(menu_screen, 2);
  // A page holds 20 names at items 2 to 21, so 45 names fill pages 0 to 2. The four presses give
  // pages 1, 2, 2, 2.
  for (int p = 0; p < 4; p++) {  // Next Page past the last page stays on it
    menu_highlight = 22;
    press(K_ENTER);
  }
  EXPECT_EQ(menu_list_page, 2);
  menu_draw();
  // Page 2 starts at T40 on item 2, which puts T44 on item 6. Items 7 to 21 are empty there, so
  // Down jumps over them to Next Page at 22 and Up jumps back.
  menu_highlight = 6;  // the last filled row (T44)
  press(K_DOWN);
  EXPECT_EQ(menu_highlight, 22);
  press(K_UP);
  EXPECT_EQ(menu_highlight, 6);
  press(K_ENTER);
  EXPECT_EQ(menu_screen, 1);
  EXPECT_EQ(cfg_track.current, 44);
  // Cancel goes back unchanged.
  open(1, 2);
  press(' ');
  press(K_ENTER);
  EXPECT_EQ(menu_screen, 1);
  EXPECT_EQ(cfg_track.current, 44);
  // Detach the global list from this test's names, with the count cleared along with the pointer
  // so that nothing indexes a null list.
  cfg_track.choices = nullptr;
  cfg_track.count = 0;
  cfg_track.current = 0;
}

TEST_F(Menu, CursorHighlightsAndDragMovesASlider) {
  open(0, 0);
  const UiRect *r = menu_hit_list(0)[3];
  ui_cursor_x = (r->x0 + r->x1) / 2, ui_cursor_y = (r->y0 + r->y1) / 2;
  EXPECT_EQ(ui_list_hit(menu_hit_list(0)), 3);
  open(1, 6);
  // Only the bar's own x range maps to the value, not the whole item. Its middle gives about 25
  // laps, and the tolerance of 1 leaves room for rounding.
  ui_cursor_x = (cfg_laps.bar_x0 + cfg_laps.bar_x1) / 2;
  ui_cursor_y = (cfg_laps.rect.y0 + cfg_laps.rect.y1) / 2;
  press(UI_CODE_DRAG);
  EXPECT_NEAR(cfg_laps.value, 25.0, 1.0);
}

// Esc closes the menu without quitting and a drag is ignored, while an ordinary key such as 'a'
// requests the quit. The screen is opened again after Esc because that set menu_screen to -1.
TEST_F(Menu, QuitScreen) {
  open(18, 0);
  press(K_ESC);
  EXPECT_EQ(menu_screen, -1);
  EXPECT_EQ(quit_requested, 0);
  open(18, 0);
  press(UI_CODE_DRAG);
  EXPECT_EQ(quit_requested, 0);
  press('a');
  EXPECT_EQ(quit_requested, 1);
}

// Text typed into the name, number and server fields, and what the file then holds.
TEST_F(Menu, TextFieldsCutAndRefuse) {
  struct { int screen, item; UiTextEntry *entry; const char *key; int max; } fields[] = {
      {7, 4, &cfg_name, "name=", 63}, {7, 5, &cfg_number, "number=", 3}, {13, 3, &cfg_server_name, "server_name=", 127}};
  for (auto &f : fields) {
    config_defaults();
    open(f.screen, f.item);
    // Backspace removes what stands before the cursor, so the cursor goes to the end first. Forty
    // presses are more than the default texts need; the surplus ones meet an empty field.
    f.entry->cursor = (int)strlen(f.entry->text);
    for (int i = 0; i < 40; i++) press(8);  // backspace everything
    // 0x1030 has the low byte of '0'. It is refused only if the whole code is tested before being
    // narrowed to a char; -5 and 200 likewise probe the sign and the upper half.
    const int bad[] = {'\n', '\r', '\t', 0, 27, 200, 255, -5, 0x1030};
    for (int c : bad) press(c);
    EXPECT_STREQ(f.entry->text, "") << f.key;
    // 300 letters overrun even the longest field, 127. The newlines mixed in must neither enter
    // the text nor use up its room.
    for (int i = 0; i < 300; i++) {
      press('a' + i % 26);
      if (i % 7 == 0) press('\n');
    }
    EXPECT_EQ((int)strlen(f.entry->text), f.max) << f.key;
    char *text = config_text();
    ASSERT_NE(text, nullptr);
    std::string all(text);
    // config_text() hands over a heap buffer, which is freed here once it has been copied.
    free(text);
    // The leading newline ties the key to the start of a line. Without it "name=" would also be
    // found inside "server_name=".
    size_t at = all.find(std::string("\n") + f.key);
    ASSERT_NE(at, std::string::npos) << f.key;
    size_t end = all.find('\n', at + 1);
    // at is the newline before the key and end the one after the value. For "\nnumber=abc\n" they
    // are 0 and 11, and the key has 7 characters: the value starts at 8 and is 11 - 0 - 1 - 7 = 3
    // long.
    EXPECT_EQ(all.substr(at + 1 + strlen(f.key), end - at - 1 - strlen(f.key)), std::string(f.entry->text));
  }
}

// Connecting puts the typed name at the front of the history. Page Up walks to older entries and
// Page Down to newer ones, both stopping at the ends.
TEST_F(Menu, ServerHistory) {
  ui_text_set(&cfg_server_name, "here");
  open(13, 3);
  press(K_PGUP);
  EXPECT_STREQ(cfg_server_name.text, "here");  // empty history: unchanged
  menu_highlight = 1;
  press(K_ENTER);  // Connect
  EXPECT_EQ(menu_screen, -1);
  EXPECT_STREQ(cfg_server_name_hist[0], "here");
  open(13, 1);
  // Item 1 is a toggle: it connects when there is no server and disconnects when there is one, so
  // the same key press does both jobs here.
  press(K_ENTER);  // now Disconnect
  EXPECT_EQ(net_has_server(), 0);
  ui_text_set(&cfg_server_name, "there");
  open(13, 1);
  press(K_ENTER);
  EXPECT_STREQ(cfg_server_name_hist[0], "there");
  EXPECT_STREQ(cfg_server_name_hist[1], "here");
  open(13, 3);
  press(K_PGUP);  // entry 0 equals the text: skips to 1
  EXPECT_STREQ(cfg_server_name.text, "here");
  press(K_PGUP);  // entry 2 empty: stays
  EXPECT_STREQ(cfg_server_name.text, "here");
  press(K_PGDN);
  EXPECT_STREQ(cfg_server_name.text, "there");
  press(K_PGDN);
  EXPECT_STREQ(cfg_server_name.text, "there");
  // The same text again does not repeat in the history.
  net_disconnect();
  // The field still says "there", which is already entry 0. If it were added again, "here" would
  // be pushed from entry 1 to entry 2.
  open(13, 1);
  press(K_ENTER);
  EXPECT_STREQ(cfg_server_name_hist[1], "here");
  net_disconnect();
}

// A client joined to a race as slot 2 with a socket (to no server) and the slot tables
// the server's race set-up fills.
void joined_client(int state) {
  // Start from an empty state, so nothing from an earlier call survives when a test joins several
  // times in a row.
  net_reset();
  net.sock = udp_open();
  net.local_slot = 2;
  net.race_slot = 2;
  net.race_id = 1;
  net_state_set(state);
  net.slot_kinds[0] = NET_SLOT_REMOTE;
  net.slot_kinds[2] = NET_SLOT_LOCAL;
  net.slot_kinds[7] = NET_SLOT_REMOTE;
  net.slot_kinds[9] = 3;  // a kind the table does not list
  net.ping[0] = 13;
  net.ping[2] = 64;
  net.ping[7] = 1;
  // The text holds bike, number and name, one per line. Slot 7 gets none, to test empty columns;
  // slot 9 gets one although its kind must keep it out of the table.
  net_rider_info_parse(0, "kx125\n7\nAda Loam");
  net_rider_info_parse(2, "yz250f\n999\nKip Dirtwell");
  net_rider_info_parse(9, "rm125\n5\nHidden");
}

TEST_F(Menu, RiderTableListsTheRidersOfARunningRace) {
  joined_client(NET_RUNNING);
  MenuRiderRow rows[40];
  // Rows come in slot order. The expected times fit pings counted in 1/128 s and rounded: 13 gives
  // 101.6, so 102 ms; 64 gives 500; 1 gives 7.8, so 8.
  ASSERT_EQ(menu_rider_rows(rows), 3);
  struct {
    int slot, ping_ms;
    const char *number, *bike, *name;
  } want[] = {{0, 102, "7", "kx125", "Ada Loam"}, {2, 500, "999", "yz250f", "Kip Dirtwell"}, {7, 8, "", "", ""}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(rows[i].slot, want[i].slot);
    EXPECT_EQ(rows[i].ping_ms, want[i].ping_ms) << i;
    EXPECT_STREQ(rows[i].number, want[i].number);
    EXPECT_STREQ(rows[i].bike, want[i].bike);
    EXPECT_STREQ(rows[i].name, want[i].name);
  }
  // Only while connected and running.
  for (int state : {NET_CONNECTING, NET_RACE_SET_UP, NET_RESTARTING, NET_DISCONNECTING}) {
    joined_client(state);
    EXPECT_EQ(menu_rider_rows(rows), 0) << state;
  }
  joined_client(NET_RUNNING);
  // The state still says running, but without a socket the client is not connected and the table
  // has to be empty.
  udp_close(net.sock);
  net.sock = -1;
  EXPECT_EQ(menu_rider_rows(rows), 0);
  net_reset();
}

// Two limits apply, the column's width and the buffer's size. A size of 4 leaves room for "Kip"
// and the terminator. A negative width or a null text gives an empty string.
TEST_F(Menu, FitTextCutsToTheColumn) {
  char out[80];
  menu_fit_text(out, (int)sizeof out, "Kip Dirtwell", 1000.0f);
  EXPECT_STREQ(out, "Kip Dirtwell");
  menu_fit_text(out, (int)sizeof out, "Kip Dirtwell", -1.0f);
  EXPECT_STREQ(out, "");
  menu_fit_text(out, 4, "Kip Dirtwell", 1000.0f);
  EXPECT_STREQ(out, "Kip");
  menu_fit_text(out, (int)sizeof out, nullptr, 10.0f);
  EXPECT_STREQ(out, "");
}

// Disconnect says goodbye until the server answers; pressed again (a server that no
// longer answers) it goes offline at once.
TEST_F(Menu, DisconnectWaitsForTheServerThenLeavesOnASecondPress) {
  joined_client(NET_RUNNING);
  snprintf(net.server, sizeof net.server, "%s", "127.0.0.1:9");
  // The goodbye needs an address to go to, so the loopback server is resolved before
  // disconnecting.
  ASSERT_TRUE(udp_resolve(&net.server_addr, net.server, 19800));
  open(13, 1);
  press(K_ENTER);
  // The first press only starts the goodbye: the client stays online and the menu stays open, so
  // the item can be pressed again.
  EXPECT_EQ(net.state, NET_DISCONNECTING);
  EXPECT_TRUE(net_online());
  EXPECT_EQ(menu_screen, 13);
  int mark = con_head;
  open(13, 1);
  press(K_ENTER);
  EXPECT_FALSE(net_online());
  EXPECT_FALSE(net_has_server());
  EXPECT_EQ(std::string(con_line_back(1)).find("Disconnected"), 0u);
  // con_head is an index into a ring of CON_LINES, hence the modulo. An advance of one means that
  // the second press printed a single line.
  EXPECT_EQ(con_head, (mark + 1) % CON_LINES);
  net_reset();
}

TEST(MenuSeries, GatePickOrders) {
  Series s = {};
  SeriesEvent ev[2] = {};
  s.events = ev;
  s.event_count = 2;
  s.robot_count = 10;
  for (int i = 0; i < 10; i++) s.robots[i] = 50 + i;
  int kinds[40];
  // Before any event is completed, the robots take the gates in order, coded as 1000 plus their
  // number, and the player, coded 1, takes the next gate.
  menu_series_kinds(&s, kinds);
  for (int i = 0; i < 10; i++) EXPECT_EQ(kinds[i], 1050 + i);
  EXPECT_EQ(kinds[10], 1);
  // Robot r finished r-th, the player last: the player picks first.
  s.completed = 1;
  // Places count from 0. The picks run from last place to first: the player at gate 6, robot 9
  // (1059) at gate 8, and robot 0, the winner, eleventh at gate 26. Gates nobody takes stay 0.
  for (int i = 0; i <= 10; i++) ev[0].places[i] = i;
  menu_series_kinds(&s, kinds);
  EXPECT_EQ(kinds[6], 1);
  EXPECT_EQ(kinds[8], 1059);
  EXPECT_EQ(kinds[26], 1050);
  EXPECT_EQ(kinds[0], 0);
  // Twenty robots: centre-out from gate index 10.
  s.robot_count = 20;
  for (int i = 0; i < 20; i++) s.robots[i] = i + 1;
  // Picks go 10, 9, 11, 8, 12 and so on outwards. Robot 0 gets gate 10, robot 1 gate 9, and the
  // 21st pick lands on gate 20.
  for (int i = 0; i <= 20; i++) ev[0].places[i] = 20 - i;  // robot 0 last
  menu_series_kinds(&s, kinds);
  EXPECT_EQ(kinds[10], 1001);
  EXPECT_EQ(kinds[9], 1002);
  EXPECT_EQ(kinds[20], 1);  // the winner picks last (21st pick)
}

TEST(MenuSeries, RowOrder) {
  // The comparator reads its arguments through void pointers, so this local struct has to keep the
  // layout it expects. The higher total sorts first (12 before 10); on equal totals the better
  // last place does (1 before 3).
  struct Row { int who, total, last_place; };
  Row a = {0, 10, 3}, b = {1, 12, 5}, c = {2, 10, 1};
  EXPECT_LT(menu_series_row_cmp(&b, &a), 0);
  EXPECT_LT(menu_series_row_cmp(&c, &a), 0);
  EXPECT_GT(menu_series_row_cmp(&a, &c), 0);
}

}  // namespace

// ---- layout: the texts of a screen never run into each other ---------------------------

namespace {

struct TextBox {
  std::string text;
  float x0, y0, x1, y1;  // in the view's overlay units
};
// A point p lands at s * p + t on each axis. Scale and shift are enough because the recorder
// handles no rotation.
struct Affine {
  float sx, sy, tx, ty;
};
// The draw hook is passed only the operation, so its results and its transform stack live in these
// globals.
std::vector<TextBox> drawn_texts;
std::vector<Affine> affine_stack;

void record_text_boxes(const UiDrawOp *op) {
  Affine &a = affine_stack.back();
  switch (op->kind) {
    // The push may move the vector's storage and leave the reference a dangling, so nothing may
    // use a after it in this case.
    case UI_DRAW_PUSH: affine_stack.push_back(a); break;
    case UI_DRAW_POP:
      // The bottom entry stays, since back() on an empty vector is undefined.
      if (affine_stack.size() > 1) affine_stack.pop_back();
      break;
    case UI_DRAW_TRANSLATE:
      // A shift is measured in the current scale: after a scale of 2, a translate by 3 moves 6
      // units, while translating before scaling moves 3.
      a.tx += a.sx * op->x0;
      a.ty += a.sy * op->y0;
      break;
    case UI_DRAW_SCALE:
      a.sx *= op->x0;
      a.sy *= op->y0;
      break;
    case UI_DRAW_TEXT: {
      // Text is one unit high before scaling, and text_width() gives its width in the same units.
      // Texts without width cover nothing and are left out.
      float w = text_width(op->text);
      if (w <= 0) break;
      TextBox t{op->text, a.tx, a.ty, a.tx + a.sx * w, a.ty + a.sy};
      // A negative vertical scale turns the box over; the overlap test needs y0 to be the smaller
      // edge.
      if (t.y0 > t.y1) std::swap(t.y0, t.y1);
      drawn_texts.push_back(t);
      break;
    }
    default: break;
  }
}

}  // namespace

// A label wider than the label part of its item runs under the item's value.
TEST_F(Menu, NoScreenDrawsATextOverAnother) {
  std::string tmpl = "/tmp/vl_menu_fonts_XXXXXX";
  ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
  const char *xdg = getenv("XDG_DATA_HOME"), *vl_home = getenv("VL_HOME");
  // Copied before setenv(), which may invalidate what getenv() returned. Afterwards the raw
  // pointers serve only to tell an unset variable from an empty one.
  std::string old_xdg = xdg ? xdg : "", old_vl_home = vl_home ? vl_home : "";
  setenv("XDG_DATA_HOME", tmpl.c_str(), 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  fs_reset();
  Font saved = font_main;
  fonts_load();  // the pack's glyph widths; no texture without GL
  ASSERT_GT(font_main.width, 0) << "the pack's font.png";
  // Set before open(), because the drawing done in there is what feeds the recorder.
  ui_draw_hook = record_text_boxes;
  for (int screen : {0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 18}) {
    drawn_texts.clear();
    // Back to a single identity transform, so that one screen's leftover pushes cannot shift the
    // texts of the next.
    affine_stack.assign(1, Affine{1, 1, 0, 0});
    open(screen, 0);
    for (size_t i = 0; i < drawn_texts.size(); i++)
      for (size_t j = i + 1; j < drawn_texts.size(); j++) {
        const TextBox &a = drawn_texts[i], &b = drawn_texts[j];
        // A hair of slack: neighbours touch at their edges.
        float ex = 1e-3f * (a.x1 - a.x0 + b.x1 - b.x0), ey = 1e-3f * (a.y1 - a.y0);
        // Two boxes are apart if one lies wholly to the left, right, above or below of the other.
        // The slack scales with the text: widths of 60 and 40 allow an overlap of 0.1.
        bool apart = a.x1 <= b.x0 + ex || b.x1 <= a.x0 + ex || a.y1 <= b.y0 + ey ||
                     b.y1 <= a.y0 + ey;
        EXPECT_TRUE(apart) << "screen " << screen << ": \"" << a.text << "\" and \"" << b.text
                           << "\"";
      }
  }
  // Unhook and put the font back before other tests draw, as both are global.
  ui_draw_hook = nullptr;
  font_main = saved;
  if (xdg) setenv("XDG_DATA_HOME", old_xdg.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  if (vl_home) setenv("VL_HOME", old_vl_home.c_str(), 1); else unsetenv("VL_HOME");
  fs_reset();
  EXPECT_EQ(system(("rm -rf '" + tmpl + "'").c_str()), 0);
}
