// The setup screens: Bike Setup with Suspension and Gearing and Advanced Stability
// Setup, Customize Controls with the rebinding capture, Graphics/Sound Setup with
// Advanced Graphics Setup, and Multiplayer.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "core/util/console.h"
#include "platform/wexo.h"
#include "race/net/net.h"
#include "race/race.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/loop_local.h"
#include "shell/menu.h"
#include "shell/menu/menu_local.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"

static const float grey[4] = {0.75f, 0.75f, 0.75f, 1.0f};
static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The watched rider's bike when the local physics drives it, else null.
static Bike *local_bike(void) {
  // The range is checked before watched_slot is used as an index. A rider driven by anything but
  // the local physics gives null, so setup changes leave that bike alone.
  if (watched_slot < 0 || watched_slot >= RIDER_SLOTS) return nullptr;
  return rider_driver[watched_slot] == DRIVER_LOCAL ? rider_bike[watched_slot] : nullptr;
}

// The pointer test applies to the left button alone, because a click somewhere else on the screen
// arrives with the same code.
static int opens_list(UiChoice *c, int code) {
  return code == UI_CODE_BLANK || menu_is_key(code, MK_ENTER) || menu_is_key(code, MK_KEYPAD_ENTER) ||
         (menu_is_key(code, MK_CURSOR_LEFT) && ui_rect_hit(&c->rect));
}

// ---- Bike Setup -------------------------------------------------------------------------------

static UiButton bk_back = {"Back to Main Menu", UI_RECT_NONE};
static UiButton bk_suspension = {"Suspension and Gearing", UI_RECT_NONE};
static UiButton bk_stability = {"Advanced Stability Setup", UI_RECT_NONE};
// Order matters: entry i is highlight 6 + i and goes with bk_texture_titles[i].
static UiChoice *const bk_textures[4] = {&cfg_rider_texture, &cfg_head_texture, &cfg_bike_texture,
                                         &cfg_wheel_texture};
static const char *const bk_texture_titles[4] = {"Choose Riding Gear", "Choose Helmet", "Choose Bike Graphics",
                                                 "Choose Wheel Graphics"};
// Entry i is highlight 10 + i. menu_key_bike_setup treats entry 0, stability, specially, so it has
// to stay first.
static UiSlider *const bk_sliders[5] = {&cfg_stability, &cfg_auto_clutch_rpms, &cfg_brake_torque,
                                        &cfg_rear_brake_torque, &cfg_max_dab_speed};
// Entry i is highlight 15 + i, and i is also the case number in bike_flag_apply. Reordering this
// array means renumbering those cases.
static UiChoice *const bk_flags[9] = {&cfg_arcade,      &cfg_front_brake, &cfg_rear_brake,
                                      &cfg_stop_wheelies, &cfg_auto_shift, &cfg_auto_dab,
                                      &cfg_sticky_dab,  &cfg_reverse_steering, &cfg_lean_indicator};
// Indexed by highlight number: 24 items, 0 to 23, then the null that ends the list.
static UiRect *const bk_hits[25] = {
    &bk_back.rect,           &bk_suspension.rect,      &bk_stability.rect,
    &cfg_bike.rect,          &cfg_name.rect,           &cfg_number.rect,
    &cfg_rider_texture.rect, &cfg_head_texture.rect,   &cfg_bike_texture.rect,
    &cfg_wheel_texture.rect, &cfg_stability.rect,      &cfg_auto_clutch_rpms.rect,
    &cfg_brake_torque.rect,  &cfg_rear_brake_torque.rect, &cfg_max_dab_speed.rect,
    &cfg_arcade.rect,        &cfg_front_brake.rect,    &cfg_rear_brake.rect,
    &cfg_stop_wheelies.rect, &cfg_auto_shift.rect,     &cfg_auto_dab.rect,
    &cfg_sticky_dab.rect,    &cfg_reverse_steering.rect, &cfg_lean_indicator.rect,
    nullptr};

// Two columns: the buttons, rider items and sliders on the left, the assists on the right.
#define COL_W 24.5f
// The left column is 24.5 wide, so starting at 25.5 leaves a gap of one unit.
#define COL2_X 25.5f
#define COL2_W 17.1f

void menu_bike_setup(void) {
  UiPage page;
  menu_page(&page, "Bike Setup");
  UiButton *buttons[3] = {&bk_back, &bk_suspension, &bk_stability};
  for (int i = 0; i < 3; i++) {
    ui_button(buttons[i], menu_highlight == i, &page, COL_W, 0.5f);
    menu_step(&page, MENU_PITCH);
  }
  ui_choice_draw(&cfg_bike, menu_highlight == 3, &page, COL_W, 0.0f, 0.4f);
  menu_step(&page, MENU_PITCH);
  ui_text_entry_draw(&cfg_name, menu_highlight == 4, &page, COL_W, 0.0f, 0.4f);
  menu_step(&page, MENU_PITCH);
  ui_text_entry_draw(&cfg_number, menu_highlight == 5, &page, COL_W, 0.0f, 0.4f);
  menu_step(&page, MENU_PITCH);
  for (int i = 0; i < 4; i++) {
    ui_choice_draw(bk_textures[i], menu_highlight == 6 + i, &page, COL_W, 0.0f, 0.4f);
    menu_step(&page, MENU_PITCH);
  }
  for (int i = 0; i < 5; i++) {
    ui_slider_draw(bk_sliders[i], menu_highlight == 10 + i, &page, COL_W, 0.0f, 0.72f);
    menu_step(&page, MENU_PITCH);
  }
  // Fifteen rows have been stepped: 3 buttons, 3 rider items, 4 graphics and 5 sliders. Going up
  // 12 leaves the assists starting on row 3, level with the Bike choice.
  ui_move(&page, COL2_X, 12.0f * MENU_PITCH);
  for (int i = 0; i < 9; i++) {
    ui_choice_draw(bk_flags[i], menu_highlight == 15 + i, &page, COL2_W, 0.0f, 0.63f);
    menu_step(&page, MENU_PITCH);
  }
  ui_page_end();
}

// Pushes one changed assist to the bike being ridden. Without a local bike nothing happens here,
// and the new value simply stays in its setting.
static void bike_flag_apply(int which) {
  Bike *b = local_bike();
  if (!b) return;
  switch (which) {
    // A server that forbids arcade mode forces it off on the bike, but the player's own setting is
    // kept.
    case 0: bike_arcade_set(b, net_arcade_forbidden() ? 0 : cfg_arcade.current); break;
    case 1: bike_front_abs_set(b, cfg_front_brake.current); break;
    case 2: bike_rear_abs_set(b, cfg_rear_brake.current); break;
    case 3: {
      // The choice's order isn't the bike's numbering: choices 0, 1 and 2 become 0, 3 and 2. A
      // value outside the table turns the assist off.
      static const int wheelie[3] = {0, 3, 2};
      int v = cfg_stop_wheelies.current;
      bike_stop_wheelies_set(b, v >= 0 && v < 3 ? wheelie[v] : 0);
      break;
    }
    case 4: bike_auto_shift_set(b, cfg_auto_shift.current); break;
    case 5: bike_auto_dab_set(b, cfg_auto_dab.current); break;
    default: break;  // read where they are used
  }
}

void menu_key_bike_setup(int code) {
  if (menu_nav(code, 24)) return;
  int h = menu_highlight;
  if (h == 0) {
    if (ui_button_activated(&bk_back, code)) menu_open(MENU_MAIN);
  } else if (h == 1) {
    if (ui_button_activated(&bk_suspension, code)) menu_open(MENU_SUSPENSION);
  } else if (h == 2) {
    if (ui_button_activated(&bk_stability, code)) menu_open(MENU_STABILITY);
  } else if (h == 3) {
    // The old value is saved because ui_choice_input is called for its effect on current; the work
    // below is needed just when that really changed.
    int old = cfg_bike.current;
    ui_choice_input(&cfg_bike, code);
    if (cfg_bike.current != old) {
      // The graphics list depends on the bike model. It is rebuilt first and the choice then
      // returns to entry 0, since the old index would refer to a different list.
      skin_list_build(cfg_bike_prefix(cfg_bike.current), 2);
      cfg_bike_texture.current = 0;
      config_forget_kept(&cfg_bike_texture);
      net_rider_info_changed();
    }
  } else if (h == 4 || h == 5) {
    // The same handler serves both text items, and the network side is told only when the input
    // routine reports a change.
    if (ui_text_input(h == 4 ? &cfg_name : &cfg_number, code)) net_rider_info_changed();
  } else if (h >= 6 && h <= 9) {
    UiChoice *c = bk_textures[h - 6];
    if (opens_list(c, code)) {
      net_rider_info_changed();
      menu_list_open(bk_texture_titles[h - 6], c);
    } else if (menu_is_key(code, MK_LEFT) || menu_is_key(code, MK_RIGHT)) {
      int old = c->current;
      ui_choice_input(c, code);
      // At the end of a list a step may leave the value as it was, and then there is nothing to
      // announce.
      if (c->current != old) {
        config_forget_kept(c);
        net_rider_info_changed();
      }
    }
  } else if (h >= 10 && h <= 14) {
    // On the stability slider '*' is a shortcut to the advanced screen. It is caught before the
    // slider gets to see it.
    if (h == 10 && code == '*') {
      menu_open(MENU_STABILITY);
      return;
    }
    UiSlider *s = bk_sliders[h - 10];
    double old = s->value;
    if (!ui_slider_input(s, code)) return;
    // Compares whole numbers, so a move from 49.6 to 50.2, both rounding to 50, doesn't derive the
    // handling again. This comes before bike_setup_apply, so the bike is set up after the
    // derivation.
    if (h == 10 && lround(s->value) != lround(old)) handling_from_stability((int)lround(s->value));
    if (local_bike()) bike_setup_apply(local_bike());
  } else if (h >= 15 && h <= 23) {
    int old = bk_flags[h - 15]->current;
    ui_choice_input(bk_flags[h - 15], code);
    // The bike is touched only on a real change, with h - 15 as the case number.
    if (bk_flags[h - 15]->current != old) bike_flag_apply(h - 15);
  }
}

// ---- Suspension and Gearing --------------------------------------------------------------------

static UiButton su_back = {"Back to Bike Setup Menu", UI_RECT_NONE};
// Entry i is highlight and item number i + 1. menu_suspension_value selects by that item number,
// so the order here fixes which unit is shown beside which slider.
static UiSlider *const su_sliders[16] = {
    &cfg_fork_compression_adjustment, &cfg_fork_rebound_adjustment, &cfg_fork_spring_rate_adjustment,
    &cfg_fork_preload_adjustment,     &cfg_fork_oil_level_adjustment, &cfg_shock_compression_adjustment,
    &cfg_shock_rebound_adjustment,    &cfg_shock_spring_rate_adjustment, &cfg_shock_preload_adjustment,
    &cfg_front_sprocket_adjustment,   &cfg_rear_sprocket_adjustment, &cfg_rider_yspring,
    &cfg_rider_ydamping,              &cfg_rider_zspring,            &cfg_rider_zdamping,
    &cfg_rider_mass_distribution};
// The Back button, 16 sliders and the closing null make 18.
static UiRect *su_hits[18];

// The value of suspension item i (1-based) in the current model's units; 0 when none is shown.
int menu_suspension_value(int item, const BikeModel *m, char *out, int size) {
  // Empties the text first, so a caller that ignores a 0 result still has a valid string.
  out[0] = 0;
  if (!m || item < 1 || item > 16) return 0;
  // Sliders here are percentages and the model functions take a fraction: a slider at 25 passes
  // 0.25.
  float x = (float)su_sliders[item - 1]->value * 0.01f;
  switch (item) {
    case 3: snprintf(out, (size_t)size, "%.3f kg/mm", bike_model_fork_spring_kgmm(m, x)); break;
    case 4: snprintf(out, (size_t)size, "%.2f mm", bike_model_fork_preload_mm(m, x)); break;
    case 5: snprintf(out, (size_t)size, "%.2f mm", bike_model_fork_oil_level_mm(m, x)); break;
    case 8: snprintf(out, (size_t)size, "%.2f kg/mm", bike_model_shock_spring_kgmm(m, x)); break;
    case 9: snprintf(out, (size_t)size, "%.2f mm", bike_model_shock_preload_mm(m, x)); break;
    case 10:
      // Sprocket sliders count teeth directly, so the unscaled value is added to the model's own:
      // 13 with an adjustment of 1 prints "14.00 teeth".
      snprintf(out, (size_t)size, "%.2f teeth", bike_model_front_sprocket(m) + cfg_front_sprocket_adjustment.value);
      break;
    case 11:
      snprintf(out, (size_t)size, "%.2f teeth", bike_model_rear_sprocket(m) + cfg_rear_sprocket_adjustment.value);
      break;
    // Damping and rider items have no unit text, so nothing is drawn beside their sliders.
    default: return 0;
  }
  return 1;
}

void menu_suspension(void) {
  UiPage page;
  menu_page(&page, "Suspension and Gearing");
  ui_button(&su_back, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  // Looked up by the displayed bike name at each draw, so the values follow a changed bike. If the
  // lookup gives null, menu_suspension_value returns 0 and the screen shows plain sliders.
  const BikeModel *m = bike_model_find(ui_choice_text(&cfg_bike));
  for (int i = 0; i < 16; i++) {
    ui_slider_draw(su_sliders[i], menu_highlight == 1 + i, &page, 30.0f, 0.0f, 0.68f);
    char text[64];
    if (menu_suspension_value(i + 1, m, text, (int)sizeof text)) {
      float w = text_width(text);
      // Centres the text in the space between the slider's right edge at 30 and the full width:
      // half of what is left over goes on each side.
      menu_text(&page, 30.0f + (MENU_WIDE_W - 30.0f - w) * 0.5f, grey, text);
    }
    menu_step(&page, MENU_PITCH);
  }
  ui_page_end();
}

void menu_key_suspension(int code) {
  if (menu_nav(code, 17)) return;
  int h = menu_highlight;
  if (h == 0) {
    if (ui_button_activated(&su_back, code)) menu_open(MENU_BIKE);
  } else if (h >= 1 && h <= 16) {
    // The whole setup is applied again after a change to a single slider, and just when a local
    // bike exists.
    if (ui_slider_input(su_sliders[h - 1], code) && local_bike()) bike_setup_apply(local_bike());
  }
}

// ---- Advanced Stability Setup -------------------------------------------------------------------

static UiButton st_back = {"Back to Bike Setup Menu", UI_RECT_NONE};
// The index is shared with the cases of stability_apply, so the two orders must be kept the same.
static UiSlider *const st_sliders[12] = {
    &cfg_leveling,           &cfg_roll_damping,       &cfg_roll_limit_angle,   &cfg_roll_limit_factor,
    &cfg_steering_damping,   &cfg_steering_strength,  &cfg_max_steering_force, &cfg_direct_steering,
    &cfg_slow_damping_speed, &cfg_slow_damping_factor, &cfg_land_damping_falloff, &cfg_land_damping_factor};
// The Back button, 12 sliders and the closing null make 14.
static UiRect *st_hits[14];

static void stability_apply(int i) {
  Bike *b = local_bike();
  if (!b) return;
  float v = (float)st_sliders[i]->value;
  switch (i) {
    case 0: bike_leveling_set(b, v); break;
    case 1: bike_roll_damping_set(b, v); break;
    // The slider is in degrees and the bike takes radians: 45 becomes about 0.785. The other
    // values are passed unconverted.
    case 2: bike_roll_limit_angle_set(b, v * 3.14159265f / 180.0f); break;
    case 3: bike_roll_limit_factor_set(b, v); break;
    case 4: bike_steering_damping_set(b, v); break;
    case 5: bike_steering_strength_set(b, v); break;
    case 6: bike_max_steering_force_set(b, v); break;
    case 7: bike_direct_steering_set(b, v); break;
    case 8: bike_slow_damping_speed_set(b, v); break;
    case 9: bike_slow_damping_factor_set(b, v); break;
    case 10: bike_landing_damping_falloff_set(b, v); break;
    default: bike_landing_damping_factor_set(b, v); break;
  }
}

void menu_stability(void) {
  UiPage page;
  menu_page(&page, "Advanced Stability Setup");
  ui_button(&st_back, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  for (int i = 0; i < 12; i++) {
    ui_slider_draw(st_sliders[i], menu_highlight == 1 + i, &page, 30.0f, 0.0f, 0.6f);
    menu_step(&page, MENU_PITCH);
  }
  ui_page_end();
}

void menu_key_stability(int code) {
  if (menu_nav(code, 13)) return;
  int h = menu_highlight;
  if (h == 0) {
    if (ui_button_activated(&st_back, code)) menu_open(MENU_BIKE);
  } else if (h >= 1 && h <= 12) {
    // Sends just the slider that moved, so each one has its own setter instead of a full
    // bike_setup_apply.
    if (ui_slider_input(st_sliders[h - 1], code)) stability_apply(h - 1);
  }
}

// ---- Customize Controls and the rebinding capture -------------------------------------------

static UiButton co_back = {"Back to Main Menu", UI_RECT_NONE};
// The Back button, 20 controls and the closing null make 22. This and the 21 items in
// menu_key_controls rely on CONTROL_SETTING_COUNT being 20.
static UiRect *co_hits[22];
// The control being rebound. Non-null means a capture is running, even if no axis could be opened
// for it.
static ControlSetting *waiting;
static const char **watch_names;  // null-terminated copy
static AxisHandle **watch_axes;   // parallel; null for axes that failed or were dropped

// The prompt wins over the old binding, which stays stored until something is captured. After that
// a key is shown before an axis.
void menu_control_text(const ControlSetting *s, char *out, int size) {
  if (s == waiting)
    snprintf(out, (size_t)size, "<<PRESS A KEY>>");
  else if (s->key_name)
    snprintf(out, (size_t)size, "%.1023s", s->key_name);
  else if (s->axis_name)
    snprintf(out, (size_t)size, "%.1000s %s", s->axis_name, s->axis_max < 0 ? "(Negative)" : "(Positive)");
  else
    snprintf(out, (size_t)size, "None");
}

static void menu_keybind_item(ControlSetting *s, int highlighted, const UiPage *page) {
  float m = ui_colour.border, w = MENU_WIDE_W, split = 0.25f;
  const UiColourPair *p = highlighted ? &ui_colour.highlight : &ui_colour.normal;
  // The rectangle is stored in the setting, where the hit list and the click test in
  // menu_key_controls find it.
  s->rect = ui_item_rect(page, w);
  // The label takes a quarter of the width and the value the rest. Each box gives up one border
  // width at the split, which leaves a gap of two borders between them.
  ui_text_box(s->label, ui_colour.label.text, ui_colour.label.back, w * split - m, 0.0f);
  char text[1100];
  menu_control_text(s, text, (int)sizeof text);
  UiPage q = *page;
  ui_move(&q, w * split + m, 0.0f);
  ui_text_box(text, p->text, p->back, w * (1.0f - split) - m, 0.0f);
  // The copy q keeps the caller's page unchanged, but the move has to be undone so that the next
  // item starts at the left edge again.
  ui_move(&q, -(w * split + m), 0.0f);
}

void menu_controls(void) {
  UiPage page;
  menu_page(&page, "Customize Controls");
  ui_button(&co_back, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  for (int i = 0; i < CONTROL_SETTING_COUNT; i++) {
    menu_keybind_item(control_settings[i], menu_highlight == 1 + i, &page);
    menu_step(&page, MENU_PITCH);
  }
  ui_page_end();
}

// Ends a capture whether it succeeded or was cancelled. It closes the axes still in the array; one
// taken over by a setting has been set to null and is skipped.
static void watch_end(void) {
  if (watch_axes)
    for (int i = 0; watch_names && watch_names[i]; i++)
      if (watch_axes[i]) wexo_axis_close(watch_axes[i]);
  // Frees the array of pointers alone; the name strings came from the window's list and are not
  // owned here.
  free(watch_names);
  free(watch_axes);
  watch_names = nullptr;
  watch_axes = nullptr;
  waiting = nullptr;
  if (debug_level) wexo_log("Done watching pots\n");
}

void axes_watch_start(ControlSetting *s) {
  // Starting again during a capture first closes the axes of the earlier one, which would
  // otherwise be lost when the arrays are replaced.
  if (waiting) watch_end();
  waiting = s;
  if (debug_level) wexo_log("Watching pots\n");
  WexoWindow *w = shell_window();
  // Without a window there are no names, n stays 0 and the capture runs for keys alone.
  const char *const *names = w ? wexo_input_names(w) : nullptr;
  int n = 0;
  while (names && names[n]) n++;
  // One entry more than the axes, and zeroed: that supplies the terminator for the names and a
  // null handle for axes not opened.
  watch_names = (const char **)calloc((size_t)n + 1, sizeof *watch_names);
  watch_axes = (AxisHandle **)calloc((size_t)n + 1, sizeof *watch_axes);
  // Without memory the capture still goes on for keys. waiting stays set, and
  // menu_capture_poll_axes returns at once on the null arrays.
  if (!watch_names || !watch_axes) {
    free(watch_names);
    free(watch_axes);
    watch_names = nullptr;
    watch_axes = nullptr;
    return;
  }
  for (int i = 0; i < n; i++) {
    watch_names[i] = names[i];
    AxisHandle *a = wexo_axis_open(w, names[i]);
    if (a) {
      int v = wexo_axis_read(a);
      // An axis already more than half way out, such as a pedal resting at one end, would be
      // captured at once without being touched. It is closed and left out of this capture.
      if (v > 16384 || v < -16384) {
        wexo_axis_close(a);
        a = nullptr;
        if (debug_level) wexo_log("\t%s Ignored (not centered)\n", names[i]);
        continue;
      }
    }
    watch_axes[i] = a;
    if (debug_level) wexo_log("\t%s %s\n", names[i], a ? "Ok" : "Failed");
  }
}

int menu_capture_active(void) { return waiting != nullptr; }

// A null key_name cancels: the old binding stays and just the watching ends. Otherwise the key
// replaces whatever was bound before.
void menu_capture_end(const char *key_name, int code) {
  if (!waiting) return;
  if (key_name) {
    ControlSetting *s = waiting;
    s->key_name = wexo_intern(key_name);
    s->key_code = code;
    s->axis_name = nullptr;
    // The setting owns its open axis, so it is closed before the pointer is dropped.
    if (s->axis) wexo_axis_close(s->axis);
    s->axis = nullptr;
    // A key gets the plain range 0 to 1, where a captured axis gets signed limits.
    s->axis_min = 0.0f;
    s->axis_max = 1.0f;
  }
  watch_end();
}

// Looks for the axis pushed furthest from the centre and binds it once it passes half of its
// travel. Until then the capture stays open, so this has to be called repeatedly.
void menu_capture_poll_axes(void) {
  if (!waiting || !watch_names || !watch_axes) return;
  int best = -1;
  float best_v = 0.0f;
  for (int i = 0; watch_names[i]; i++) {
    if (!watch_axes[i]) continue;
    float v = (float)wexo_axis_read(watch_axes[i]) / 32768.0f;
    // Compares magnitudes but keeps the signed value, as the sign later gives the direction. On a
    // tie the earlier axis stays.
    if (fabsf(v) > fabsf(best_v)) best = i, best_v = v;
  }
  // A reading of -20000 is about -0.61 and is taken; exactly 16384 is 0.5 and is not.
  if (best < 0 || fabsf(best_v) <= 0.5f) return;
  ControlSetting *s = waiting;
  s->key_name = nullptr;
  s->key_code = 0;
  s->axis_name = wexo_intern(watch_names[best]);
  if (s->axis) wexo_axis_close(s->axis);
  s->axis = watch_axes[best];
  // Without the null, watch_end would close the handle that the setting now uses.
  watch_axes[best] = nullptr;  // taken over
  float sign = best_v < 0 ? -1.0f : 1.0f;
  // Leaves out the first and last sixteenth of the travel. A push to the negative side gives
  // -0.0625 and -0.9375, so both limits carry the direction.
  s->axis_min = 0.0625f * sign;
  s->axis_max = 0.9375f * sign;
  watch_end();
}

void menu_key_controls(int code) {
  if (menu_nav(code, 21)) return;
  int h = menu_highlight;
  if (h == 0) {
    if (ui_button_activated(&co_back, code)) menu_open(MENU_MAIN);
  } else if (h >= 1 && h <= CONTROL_SETTING_COUNT) {
    ControlSetting *s = control_settings[h - 1];
    // Space isn't accepted here, unlike for the list items. The old binding is left alone until
    // the capture ends with a key or an axis.
    if (menu_is_key(code, MK_ENTER) || menu_is_key(code, MK_KEYPAD_ENTER) ||
        (menu_is_key(code, MK_CURSOR_LEFT) && ui_rect_hit(&s->rect)))
      axes_watch_start(s);
  }
}

// ---- Graphics/Sound Setup --------------------------------------------------------------------

static UiButton gr_back = {"Back to Main Menu", UI_RECT_NONE};
static UiButton gr_advanced = {"Advanced Graphics Setup", UI_RECT_NONE};
// The order is that of the columns in presets and of preset_names, so button i applies column i.
static UiButton gr_presets[4] = {{"Use Compatibility Settings", UI_RECT_NONE},
                                 {"Use High FPS Settings", UI_RECT_NONE},
                                 {"Use Normal Settings", UI_RECT_NONE},
                                 {"Use High Detail Settings", UI_RECT_NONE}};
static UiButton gr_switch = {"Switch To Selected Mode Now", UI_RECT_NONE};
// Indexed by highlight number: 14 items and the closing null.
static UiRect *const gr_hits[15] = {
    &gr_back.rect,         &gr_advanced.rect,   &gr_presets[0].rect,      &gr_presets[1].rect,
    &gr_presets[2].rect,   &gr_presets[3].rect, &cfg_video_mode.rect,     &gr_switch.rect,
    &cfg_hide_rider.rect,  &cfg_rigid_camera.rect, &cfg_fov.rect,         &cfg_first_person_height.rect,
    &cfg_first_person_angle.rect, &cfg_volume.rect, nullptr};
static int current_mode = -1;

// Ground detail, ground texture levels, texture resolution (option), mipmaps, rendering
// method, shaders, model detail, model texture detail, lens flares, roost density.
static const double presets[10][4] = {{70, 50, 70, 90}, {9, 7, 9, 10},      {1, 1, 2, 3},
                                      {1, 1, 1, 1},     {0, 2, 2, 2},       {1, 0, 1, 1},
                                      {50, 25, 50, 75}, {9, 7, 9, 10},      {1, 0, 1, 1},
                                      {1000, 0, 1000, 1000}};
static const char *const preset_names[4] = {"Compatibility", "High FPS", "Normal", "High Detail"};

// k is a row of presets. Choice indexes are widened to double so that sliders and choices can be
// compared in one way.
static double graphics_value(int k) {
  switch (k) {
    case 0: return cfg_ground_detail.value;
    case 1: return cfg_ground_texture_detail.value;
    case 2: return cfg_ground_texture_dim.current;
    case 3: return cfg_ground_mipmaps.current;
    case 4: return cfg_render_texture.current;
    case 5: return cfg_use_shader.current;
    case 6: return cfg_model_detail.value;
    case 7: return cfg_model_texture_detail.value;
    case 8: return cfg_lens_flare.current;
    default: return cfg_roost_density.value;
  }
}

// Returns the preset whose ten values equal the current settings, or -1 for a custom mix. No two
// columns are equal, so at most one matches.
int menu_graphics_preset(void) {
  int found = -1;
  for (int p = 0; p < 4; p++) {
    int same = 1;
    // The comparison is exact: ground detail at 70.5 instead of 70 already counts as custom. The
    // loop stops at the first difference.
    for (int k = 0; k < 10 && same; k++) same = graphics_value(k) == presets[k][p];
    if (same) found = p;
  }
  return found;
}

// Each line uses the same row number as graphics_value. If the two disagreed, a preset just
// applied would be reported as custom.
void menu_graphics_preset_apply(int p) {
  if (p < 0 || p > 3) return;
  cfg_ground_detail.value = presets[0][p];
  cfg_ground_texture_detail.value = presets[1][p];
  cfg_ground_texture_dim.current = (int)presets[2][p];
  cfg_ground_mipmaps.current = (int)presets[3][p];
  cfg_render_texture.current = (int)presets[4][p];
  cfg_use_shader.current = (int)presets[5][p];
  cfg_model_detail.value = presets[6][p];
  cfg_model_texture_detail.value = presets[7][p];
  cfg_lens_flare.current = (int)presets[8][p];
  cfg_roost_density.value = presets[9][p];
  // The roost code reads its own integer copy, so that has to be brought up to date together with
  // the setting.
  roost_frequency = (int)lround(cfg_roost_density.value);
}

void menu_graphics_sound(void) {
  UiPage page;
  menu_page(&page, "Graphics/Sound Setup");
  ui_button(&gr_back, menu_highlight == 0, &page, 20.0f, 0.5f);
  menu_step(&page, MENU_PITCH);
  ui_button(&gr_advanced, menu_highlight == 1, &page, 20.0f, 0.5f);
  menu_step(&page, MENU_PITCH);
  // Worked out at each draw, so a change made on the advanced screen shows in the caption without
  // any extra bookkeeping.
  int p = menu_graphics_preset();
  char caption[64];
  snprintf(caption, sizeof caption, "Current Settings: %s", p < 0 ? "Custom" : preset_names[p]);
  // The caption takes a row but no highlight number, so the presets below it start at 2.
  menu_text(&page, 0.25f, white, caption);
  menu_step(&page, MENU_PITCH);
  for (int i = 0; i < 4; i++) {
    ui_button(&gr_presets[i], menu_highlight == 2 + i, &page, 20.0f, 0.5f);
    menu_step(&page, MENU_PITCH);
  }
  ui_choice_draw(&cfg_video_mode, menu_highlight == 6, &page, 30.0f, 0.0f, 0.45f);
  menu_step(&page, MENU_PITCH);
  ui_button(&gr_switch, menu_highlight == 7, &page, 20.0f, 0.5f);
  menu_step(&page, MENU_PITCH);
  ui_choice_draw(&cfg_hide_rider, menu_highlight == 8, &page, 30.0f, 0.0f, 0.45f);
  menu_step(&page, MENU_PITCH);
  ui_choice_draw(&cfg_rigid_camera, menu_highlight == 9, &page, 30.0f, 0.0f, 0.45f);
  menu_step(&page, MENU_PITCH);
  // The same four sliders in the same order appear in menu_key_graphics; highlight 10 + i has to
  // mean the same one in both.
  UiSlider *sliders[4] = {&cfg_fov, &cfg_first_person_height, &cfg_first_person_angle, &cfg_volume};
  for (int i = 0; i < 4; i++) {
    ui_slider_draw(sliders[i], menu_highlight == 10 + i, &page, 30.0f, 0.0f, 0.6f);
    menu_step(&page, MENU_PITCH);
  }
  static const float red[4] = {1.0f, 0.2f, 0.2f, 1.0f};
  menu_text(&page, 0.0f, red, "Some settings will not take effect until next restart");
  menu_step(&page, MENU_PITCH);
  menu_text(&page, 0.0f, white, "Driver info:");
  for (int i = 0; i < 3; i++) {
    menu_step(&page, 1.0f);
    menu_text(&page, 0.0f, grey, menu_gl_string(i));
  }
  ui_page_end();
}

static void switch_mode(void) {
  int index = cfg_video_mode.current;
  WexoWindow *w = shell_window();
  // Entry 1 uses the configured width and height with flags 0. Other entries get their size from
  // video_mode_size and pass 0x200 instead.
  if (index == 1) {
    if (w) wexo_request_mode(w, cfg_xres, cfg_yres, 0);
  } else {
    int width = 0, height = 0;
    video_mode_size(index, &width, &height);
    if (w) wexo_request_mode(w, width, height, 0x200);
  }
  current_mode = index;
}

void menu_key_graphics(int code) {
  if (menu_nav(code, 14)) return;
  int h = menu_highlight;
  if (h == 0) {
    if (ui_button_activated(&gr_back, code)) menu_open(MENU_MAIN);
  } else if (h == 1) {
    if (ui_button_activated(&gr_advanced, code)) menu_open(MENU_ADV_GRAPHICS);
  } else if (h >= 2 && h <= 5) {
    if (ui_button_activated(&gr_presets[h - 2], code)) menu_graphics_preset_apply(h - 2);
  } else if (h == 6) {
    int old = cfg_video_mode.current;
    ui_choice_input(&cfg_video_mode, code);
    // Run only when the entry changed. Choosing a mode doesn't switch to it; that waits for the
    // button below.
    if (cfg_video_mode.current != old) config_forget_kept(&cfg_video_mode);
  } else if (h == 7) {
    if (ui_button_activated(&gr_switch, code)) switch_mode();
  } else if (h == 8) {
    ui_choice_input(&cfg_hide_rider, code);
  } else if (h == 9) {
    ui_choice_input(&cfg_rigid_camera, code);
  } else if (h >= 10 && h <= 13) {
    UiSlider *sliders[4] = {&cfg_fov, &cfg_first_person_height, &cfg_first_person_angle, &cfg_volume};
    ui_slider_input(sliders[h - 10], code);
  }
}

// ---- Advanced Graphics Setup ------------------------------------------------------------------

static UiButton ag_back = {"Back to Graphics/Sound Menu", UI_RECT_NONE};
// Indexed by highlight number: Back, ten settings and the closing null. Roost density comes before
// lens flares here, the reverse of their rows in presets.
static UiRect *const ag_hits[12] = {
    &ag_back.rect,          &cfg_ground_detail.rect, &cfg_ground_texture_detail.rect,
    &cfg_ground_texture_dim.rect, &cfg_ground_mipmaps.rect, &cfg_render_texture.rect,
    &cfg_use_shader.rect,   &cfg_model_detail.rect,  &cfg_model_texture_detail.rect,
    &cfg_roost_density.rect, &cfg_lens_flare.rect,   nullptr};

// 1 when the chosen rendering method (or shaders) can be used on this machine.
int menu_render_available(void) { return !(cfg_render_texture.current == 2 && !shell_gl_fbo_found); }
int menu_shader_available(void) { return shell_gl_fragment_shader_found; }

void menu_adv_graphics(void) {
  UiPage page;
  menu_page(&page, "Advanced Graphics Setup");
  ui_button(&ag_back, menu_highlight == 0, &page, 20.0f, 0.5f);
  menu_step(&page, MENU_PITCH);
  for (int i = 1; i <= 10; i++) {
    int hl = menu_highlight == i;
    switch (i) {
      case 1: ui_slider_draw(&cfg_ground_detail, hl, &page, 30.0f, 0.0f, 0.6f); break;
      case 2: ui_slider_draw(&cfg_ground_texture_detail, hl, &page, 30.0f, 0.0f, 0.6f); break;
      case 3: ui_choice_draw(&cfg_ground_texture_dim, hl, &page, 30.0f, 0.0f, 0.5f); break;
      case 4: ui_choice_draw(&cfg_ground_mipmaps, hl, &page, 30.0f, 0.0f, 0.5f); break;
      case 5: ui_choice_draw(&cfg_render_texture, hl, &page, 30.0f, 0.0f, 0.5f); break;
      case 6: ui_choice_draw(&cfg_use_shader, hl, &page, 30.0f, 0.0f, 0.5f); break;
      case 7: ui_slider_draw(&cfg_model_detail, hl, &page, 30.0f, 0.0f, 0.6f); break;
      case 8: ui_slider_draw(&cfg_model_texture_detail, hl, &page, 30.0f, 0.0f, 0.6f); break;
      case 9: ui_slider_draw(&cfg_roost_density, hl, &page, 30.0f, 0.0f, 0.6f); break;
      default: ui_choice_draw(&cfg_lens_flare, hl, &page, 30.0f, 0.0f, 0.5f); break;
    }
    // The rendering method and shader rows get a tag beside them. It only informs: the choice can
    // still be set to something marked as not available.
    if (i == 5 || i == 6) {
      int ok = i == 5 ? menu_render_available() : menu_shader_available();
      static const float green[4] = {0.0f, 0.6f, 0.0f, 0.8f}, red[4] = {0.7f, 0.0f, 0.0f, 0.8f};
      // Places the tag half a unit right of the 30-wide item, using a copy of the page, and then
      // moves back so the following row isn't shifted.
      UiPage q = page;
      ui_move(&q, 30.5f, 0.0f);
      ui_text_box(ok ? "Available" : "Not Available", white, ok ? green : red, 11.0f, 0.5f);
      ui_move(&q, -30.5f, 0.0f);
    }
    menu_step(&page, MENU_PITCH);
  }
  ui_page_end();
}

void menu_key_adv_graphics(int code) {
  if (menu_nav(code, 11)) return;
  int h = menu_highlight;
  // Both arrays are indexed by highlight number. For 1 to 10 exactly one of them has an entry, so
  // a null slider means there is a choice to use.
  UiSlider *sliders[11] = {nullptr, &cfg_ground_detail, &cfg_ground_texture_detail, nullptr, nullptr, nullptr,
                           nullptr, &cfg_model_detail,  &cfg_model_texture_detail,  &cfg_roost_density, nullptr};
  UiChoice *choices[11] = {nullptr, nullptr, nullptr, &cfg_ground_texture_dim, &cfg_ground_mipmaps,
                           &cfg_render_texture, &cfg_use_shader, nullptr, nullptr, nullptr, &cfg_lens_flare};
  if (h == 0) {
    if (ui_button_activated(&ag_back, code)) menu_open(MENU_GRAPHICS);
  } else if (h >= 1 && h <= 10) {
    if (sliders[h]) {
      // Roost density is the one slider here with a separate live copy to refresh, as in
      // menu_graphics_preset_apply.
      if (ui_slider_input(sliders[h], code) && h == 9) roost_frequency = (int)lround(cfg_roost_density.value);
    } else {
      ui_choice_input(choices[h], code);
    }
  }
}

// ---- Multiplayer ----------------------------------------------------------------------------------

static UiButton mp_back = {"Back to Main Menu", UI_RECT_NONE};
static UiButton mp_connect = {"Connect", UI_RECT_NONE};
static UiButton mp_restart = {"Request Restart", UI_RECT_NONE};
static UiRect *const mp_hits[5] = {&mp_back.rect, &mp_connect.rect, &mp_restart.rect, &cfg_server_name.rect,
                                   nullptr};
// -1 means no history entry is being shown, 0 is the newest, and higher numbers are older.
int menu_history_cursor = -1;

// Fills the caller's array from the front, without gaps, and returns the count; slot keeps the
// original number. Offline, or in a client state other than 11, the result is 0.
int menu_rider_rows(MenuRiderRow rows[RIDER_SLOTS]) {
  if (!net_online() || net_client_state() != 11) return 0;
  int n = 0;
  for (int slot = 0; slot < RIDER_SLOTS; slot++) {
    int kind = net_slot_kind(slot);
    if (kind != 1 && kind != 5) continue;
    MenuRiderRow *r = &rows[n++];
    r->slot = slot;
    // Ping is counted in ticks of 1/128 second: 16 ticks are 125 ms.
    r->ping_ms = (int)lround(net_slot_ping(slot) * 1000.0 / 128.0);
    net_slot_names(slot, &r->number, &r->bike, &r->name);
  }
  return n;
}

// Copies at most size - 1 characters, then drops them from the end until the text is narrow
// enough. Null gives an empty string, and a width too small for one character does too.
void menu_fit_text(char *out, int size, const char *text, float width) {
  snprintf(out, (size_t)size, "%s", text ? text : "");
  for (int n = (int)strlen(out); n > 0 && text_width(out) > width; n--) out[n - 1] = 0;
}

// Column left edges of the rider table, and its width, in its page's units.
static const float rt_columns[6] = {0.0f, 4.0f, 9.0f, 13.0f, 25.0f, MENU_WIDE_W};

// The rider table under the four items, on a page scaled down as far as 40 rows need.
static void menu_rider_table(void) {
  MenuRiderRow rows[RIDER_SLOTS];
  int n = menu_rider_rows(rows);
  if (n == 0) return;
  // The items take the top quarter of the 32-unit page; the heads and rows go below.
  float units = (float)(n + 2) / 0.75f;
  // Up to 22 riders fit at normal size, as 24 / 0.75 = 32. With 40 riders the page grows to 42 /
  // 0.75 = 56 units and the rows shrink to match.
  if (units < 32.0f) units = 32.0f;
  UiPage page;
  // Starts a quarter of the way down plus half a unit. The offset is in the page's own units, so
  // it scales along with them.
  ui_page_begin(&page, units, 0.0f, -(units * 0.25f + 0.5f));
  static const float panel[4] = {0.0f, 0.0f, 0.0f, 0.5f};
  static const float band[4] = {1.0f, 1.0f, 1.0f, 0.25f};
  static const char *const heads[5] = {"Slot", "Ping", "No.", "Bike", "Name"};
  menu_fill(&page, panel, 0.0f, 0.0f, rt_columns[5], 1.0f);
  for (int c = 0; c < 5; c++) menu_text(&page, rt_columns[c] + 0.25f, white, heads[c]);
  menu_step(&page, 1.0f);
  for (int i = 0; i < n; i++) {
    if (i & 1) menu_fill(&page, band, 0.0f, 0.0f, rt_columns[5], 1.0f);
    char cell[5][80];
    snprintf(cell[0], sizeof cell[0], "%d", rows[i].slot);
    snprintf(cell[1], sizeof cell[1], "%d", rows[i].ping_ms);
    const char *texts[3] = {rows[i].number, rows[i].bike, rows[i].name};
    for (int c = 0; c < 5; c++) {
      char fitted[80];
      // Leaves a quarter unit free on each side of a column: the one from 4 to 9 has 4.5 units for
      // its text.
      menu_fit_text(fitted, (int)sizeof fitted, c < 2 ? cell[c] : texts[c - 2],
                    rt_columns[c + 1] - rt_columns[c] - 0.5f);
      menu_text(&page, rt_columns[c] + 0.25f, white, fitted);
    }
    menu_step(&page, 1.0f);
  }
  ui_page_end();
}

void menu_multiplayer(void) {
  UiPage page;
  menu_page(&page, "Multiplayer");
  ui_button(&mp_back, menu_highlight == 0, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  // The label is set at each draw from the same test that menu_key_multiplayer uses, so the button
  // says what pressing it will do.
  mp_connect.label = net_has_server() ? "Disconnect" : "Connect";
  ui_button(&mp_connect, menu_highlight == 1, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  ui_button(&mp_restart, menu_highlight == 2, &page, MENU_BUTTON_W, 0.5f);
  menu_step(&page, MENU_PITCH);
  ui_text_entry_draw(&cfg_server_name, menu_highlight == 3, &page, MENU_WIDE_W, 0.0f, 0.2f);
  ui_page_end();
  // Opens a page of its own at another scale, so it comes after this one has ended.
  menu_rider_table();
}

// Copies a history entry into the Server text; the text cursor stays unless it got shorter.
static void history_copy(const char *entry) { ui_text_set(&cfg_server_name, entry); }

// Page Up goes to older entries and Page Down to newer ones. Going down past the newest sets the
// cursor to -1 and leaves the text as it is.
void menu_server_history_key(int code) {
  char(*hist)[CFG_HISTORY_LEN] = cfg_server_name_hist;
  if (menu_is_key(code, MK_PAGE_UP)) {
    int c = menu_history_cursor + 1;
    // When the newest entry is already in the field, showing it would look like a dead key, so the
    // first Page Up goes on to entry 1.
    if (c == 0 && strcmp(hist[0], cfg_server_name.text) == 0) c = 1;
    if (c > CFG_HISTORY - 1 || !hist[c][0]) return;  // an empty entry undoes the move
    menu_history_cursor = c;
    history_copy(hist[c]);
  } else if (menu_is_key(code, MK_PAGE_DOWN)) {
    if (menu_history_cursor < 0) return;
    menu_history_cursor--;
    if (menu_history_cursor >= 0) history_copy(hist[menu_history_cursor]);
  }
}

void menu_key_multiplayer(int code) {
  if (menu_nav(code, 4)) return;
  int h = menu_highlight;
  if (h == 0) {
    if (ui_button_activated(&mp_back, code)) menu_open(MENU_MAIN);
  } else if (h == 1) {
    if (!ui_button_activated(&mp_connect, code)) return;
    // With a server set the button leaves it, and the menu stays open.
    if (net_has_server()) {
      net_leave();
      return;
    }
    const char *text = cfg_server_name.text;
    // An empty name, or one equal to the newest entry, isn't added, so connecting again to the
    // same server doesn't fill the history.
    if (text[0] && strcmp(text, cfg_server_name_hist[0]) != 0) {
      // The ranges overlap, which memmove allows. Entries move down by one and the oldest falls
      // off the end.
      memmove(cfg_server_name_hist[1], cfg_server_name_hist[0], (CFG_HISTORY - 1) * CFG_HISTORY_LEN);
      snprintf(cfg_server_name_hist[0], CFG_HISTORY_LEN, "%s", text);
      // The entries have new indexes now, so the old cursor position would point at a different
      // one.
      menu_history_cursor = -1;
    }
    net_set_server(text, shell_opts.password);
    menu_close();
  } else if (h == 2) {
    if (!ui_button_activated(&mp_restart, code)) return;
    net_send_restart();  // sent only while a race is running on the server
    menu_close();
  } else if (h == 3) {
    // The history looks at Page Up and Page Down alone, so the same code can go on to the text
    // field for normal editing.
    menu_server_history_key(code);
    ui_text_input(&cfg_server_name, code);
  }
}

// ---- hit lists ------------------------------------------------------------------------------------

UiHitList menu_setup_hits(int screen) {
  switch (screen) {
    case MENU_BIKE: return bk_hits;
    case MENU_SUSPENSION:
      // This list and the two after it are filled at each request, because their rectangles are
      // reached through the pointer arrays that also drive drawing.
      su_hits[0] = &su_back.rect;
      for (int i = 0; i < 16; i++) su_hits[1 + i] = &su_sliders[i]->rect;
      su_hits[17] = nullptr;
      return su_hits;
    case MENU_STABILITY:
      st_hits[0] = &st_back.rect;
      for (int i = 0; i < 12; i++) st_hits[1 + i] = &st_sliders[i]->rect;
      st_hits[13] = nullptr;
      return st_hits;
    case MENU_CONTROLS:
      co_hits[0] = &co_back.rect;
      for (int i = 0; i < CONTROL_SETTING_COUNT; i++) co_hits[1 + i] = &control_settings[i]->rect;
      // The fixed index 21 matches 1 + 20 controls; it must move if the number of controls
      // changes.
      co_hits[21] = nullptr;
      return co_hits;
    case MENU_GRAPHICS: return gr_hits;
    case MENU_ADV_GRAPHICS: return ag_hits;
    case MENU_MULTIPLAYER: return mp_hits;
    default: return nullptr;
  }
}
