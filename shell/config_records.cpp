// The settings records with their labels, ranges and defaults, the bindings, the
// control table and the handling rule derived from Stability.
#include <math.h>
#include <string.h>

#include "shell/config.h"
#include "shell/config_local.h"

// ---- option lists -----------------------------------------------------------------------

static const char *const no_yes[] = {"No", "Yes"};
static const char *const skills[] = {"Novice", "Amateur", "Expert"};
// The position in this list is the value held in a gate's current field, so the order must stay
// fixed: 1 is Human and 2 is Robot. The cfg_slot initialisers write the length as a literal 5, so
// adding or removing a kind means changing all forty of them.
static const char *const slot_kinds[] = {"Empty", "Human", "Robot", "Robot (2 stroke)",
                                         "Robot (4 stroke)"};
static const char *const brakes[] = {"Normal", "Antilock"};
static const char *const wheelies[] = {"No", "Yes", "Front Only"};
// A one-entry list shared by the four texture choices. config_defaults puts it back together with
// its count of 1, whatever list a choice held before.
static const char *const skins[] = {"default"};
static const char *const video_modes[] = {"Default Fullscreen", "Windowed"};
static const char *const dims[] = {"32x32",   "64x64",   "128x128",
                                   "256x256", "512x512", "1024x1024"};
static const char *const render_methods[] = {"Software", "Hardware/Copy", "Hardware/Direct"};
static const char *const playback_modes[] = {"Playback Only", "Race Against"};

// The index is the bike number and is shared with bike_prefixes, so a bike has to be inserted or
// moved in both arrays at the same position. Too few texts would still compile and leave null
// pointers at the end.
const char *const cfg_bike_names[CFG_BIKES] = {
    "crf250(2009)", "kx250f(2009)", "rmz250(2009)", "yz250f(2009)",   "crf250(2008)",
    "kx250f(2008)", "rmz250(2008)", "yz250f(2008)", "crf250(2007)",   "kx250f(2007)",
    "rmz250(2007)", "yz250f(2007)", "yz250f_se(2006)", "cr125",       "kx125",
    "rm125",        "yz125",        "rs50cr",       "rs50kx",         "rs50rm",
    "rs50yz"};
// A short alias for the bike row of CFG_TABLE. It must name the array itself, because NOPTS
// measures the array to get the count of 21.
#define bikes cfg_bike_names

// Runs parallel to cfg_bike_names, but several bikes share one prefix and so the same set of
// textures. Indexes 0, 4 and 8 are three model years that all give "crf250-", and index 17,
// "rs50cr", gives "cr125-" just as index 13 does.
static const char *const bike_prefixes[CFG_BIKES] = {
    "crf250-", "kx250f-", "rmz250-", "yz250f-", "crf250-", "kx250f-", "rmz250-",
    "yz250f-", "crf250-", "kx250f-", "rmz250-", "yz250f-", "yz250f_se-", "cr125-",
    "kx125-",  "rm125-",  "yz125-",  "cr125-",  "kx125-",  "rm125-",  "yz125-"};

// The range test comes before the lookup, so -1 or 21 gives null instead of a read outside the
// array. Callers have to be ready for that null.
const char *cfg_bike_prefix(int i) { return i >= 0 && i < CFG_BIKES ? bike_prefixes[i] : nullptr; }

// Works on real arrays only. Given a pointer it would divide one pointer size by another and
// quietly yield 1, so the option lists passed to the C rows must be arrays visible in this file.
#define NOPTS(o) ((int32_t)(sizeof o / sizeof o[0]))

// ---- the keyed records, in the order the settings file holds them ---------------------------
// I integer, C choice, S slider (default, step, min, max), T text (maximum length),
// L the forty line-up lines, H the sixteen history lines.
#define CFG_TABLE(I, C, S, T, L, H)                                                  \
  I(xres, 640)                                                                       \
  I(yres, 480)                                                                       \
  I(draw_fps, 0)                                                                     \
  I(draw_time, 0)                                                                    \
  I(draw_ping, 1)                                                                    \
  I(spy, 0)                                                                          \
  C(record, "Record Demo", no_yes, 0)                                                \
  C(skill, "Robot Skill", skills, 0)                                                 \
  S(minutes, "Minutes", 0, 1, 0, 60)                                                 \
  S(laps, "Laps", 5, 1, 0, 50)                                                       \
  L()                                                                                \
  S(ghost_fade_distance, "Ghost Fade Distance", 10, 1, 0, 40)                        \
  C(time_trial_abort, "Backing Up Aborts Attempt", no_yes, 1)                        \
  C(bike, "Bike", bikes, 0)                                                          \
  T(name, "Name", 63, "Kip Dirtwell")                                                \
  T(number, "Number", 3, "999")                                                      \
  C(rider_texture, "Riding Gear", skins, 0)                                          \
  C(head_texture, "Helmet", skins, 0)                                                \
  C(bike_texture, "Bike Graphics", skins, 0)                                         \
  C(wheel_texture, "Wheel Graphics", skins, 0)                                       \
  S(stability, "Stability", 100, 1, 0, 100)                                          \
  S(leveling, "Leveling", 20, 1, 0, 100)                                             \
  S(roll_damping, "Roll Damping", 80, 1, 0, 100)                                     \
  S(roll_limit_angle, "Roll Limit Angle", 35, 1, 0, 180)                             \
  S(roll_limit_factor, "Roll Limit Factor", 32, 1, 0, 64)                            \
  S(steering_damping, "Steering Damping", 45, 1, 0, 100)                             \
  S(steering_strength, "Steering Strength", 75, 1, 0, 100)                           \
  S(max_steering_force, "Max Steering Force", 400, 5, 0, 1000)                       \
  S(direct_steering, "Direct Steering", 0, 0.125, 0, 1)                              \
  S(slow_damping_speed, "Slow Damping Speed", 40, 1, 0, 100)                         \
  S(slow_damping_factor, "Slow Damping Factor", 2, 0.25, 1, 10)                      \
  S(land_damping_falloff, "Landing Damping Falloff", 0.25, 0.0625, 0, 0.5)           \
  S(land_damping_factor, "Landing Damping Factor", 2, 0.25, 1, 3)                    \
  C(arcade, "Arcade Physics", no_yes, 1)                                             \
  C(front_brake, "Front Brake", brakes, 1)                                           \
  C(rear_brake, "Rear Brake", brakes, 0)                                             \
  C(stop_wheelies, "Stop Wheelies", wheelies, 0)                                     \
  C(auto_shift, "Automatic Shifting", no_yes, 1)                                     \
  C(auto_dab, "Dab When Stopped", no_yes, 1)                                         \
  C(sticky_dab, "Sticky Sit/Dab", no_yes, 0)                                         \
  C(reverse_steering, "Reversed Steering", no_yes, 1)                                \
  C(lean_indicator, "Lean Indicator", no_yes, 1)                                     \
  S(auto_clutch_rpms, "Auto Clutch RPMs", 5000, 100, 0, 5000)                        \
  S(brake_torque, "Braking Torque (Front)", 250, 10, 0, 500)                         \
  S(rear_brake_torque, "Braking Torque (Rear)", 250, 10, 0, 500)                     \
  S(max_dab_speed, "Max Dab Speed (MPH)", 20, 1, 5, 20)                              \
  S(front_sprocket_adjustment, "Countershaft Sprocket", 0, 1, -2, 2)                 \
  S(rear_sprocket_adjustment, "Rear Sprocket", 0, 1, -2, 2)                          \
  S(fork_compression_adjustment, "Fork Compression Damping", 50, 1, 0, 100)          \
  S(fork_rebound_adjustment, "Fork Rebound Damping", 50, 1, 0, 100)                  \
  S(fork_spring_rate_adjustment, "Fork Spring Rate", 50, 1, 0, 100)                  \
  S(fork_preload_adjustment, "Fork Preload", 50, 1, 0, 100)                          \
  S(fork_oil_level_adjustment, "Fork Oil Level", 50, 1, 0, 100)                      \
  S(shock_compression_adjustment, "Shock Compression Damping", 50, 1, 0, 100)        \
  S(shock_rebound_adjustment, "Shock Rebound Damping", 50, 1, 0, 100)                \
  S(shock_spring_rate_adjustment, "Shock Spring Rate", 50, 1, 0, 100)                \
  S(shock_preload_adjustment, "Shock Preload", 50, 1, 0, 100)                        \
  S(rider_yspring, "Rider Vertical Spring", 50, 1, 0, 100)                           \
  S(rider_ydamping, "Rider Vertical Damping", 50, 1, 0, 100)                         \
  S(rider_zspring, "Rider Forward Spring", 50, 1, 0, 100)                            \
  S(rider_zdamping, "Rider Forward Damping", 50, 1, 0, 100)                          \
  S(rider_mass_distribution, "Rider Mass Distribution", 0.33, 0.01, 0.33, 0.5)       \
  C(video_mode, "Video Mode", video_modes, 0)                                        \
  T(server_name, "Server", 127, "localhost")                                         \
  H()                                                                                \
  S(ground_detail, "Ground Geometric Detail", 70, 1, 0, 100)                         \
  S(ground_texture_detail, "Ground Texture Levels", 9, 1, 0, 10)                     \
  C(ground_texture_dim, "Ground Texture Resolution", dims, 1)                        \
  C(ground_mipmaps, "Enable Ground Mipmaps", no_yes, 1)                              \
  C(render_texture, "Terrain Rendering Method", render_methods, 0)                   \
  C(use_shader, "Use Shader Programs", no_yes, 1)                                    \
  S(roost_density, "Roost Density", 1000, 10, 0, 1000)                               \
  C(lens_flare, "Enable Lens Flares", no_yes, 1)                                     \
  C(hide_rider, "Hide 1st Person Rider", no_yes, 0)                                  \
  C(rigid_camera, "Rigid 3rd person camera", no_yes, 0)                              \
  S(model_detail, "Model Geometric Detail", 50, 1, 0, 100)                           \
  S(model_texture_detail, "Model Texture Detail", 9, 1, 0, 10)                       \
  S(fov, "Field Of View", 110, 1, 10, 170)                                           \
  S(first_person_height, "1st Person Height", 0, 0.03125, 0, 1)                      \
  S(first_person_angle, "1st Person Angle", 0, 1, 0, 40)                             \
  S(volume, "Volume", 10, 1, 0, 10)                                                  \
  C(playback_mode, "Playback Mode", playback_modes, 0)                               \
  I(billboard_optimize_lookahead, 8)

// The DEF_ macros are the first of two expansions of CFG_TABLE, and they turn each row into a
// global variable. The row's key is pasted after cfg_, so xres becomes cfg_xres with a starting
// value of 640.
#define DEF_I(k, d) int cfg_##k = d;
// The fourth value is the starting index into the option list. It has to be below the list's
// length, and nothing here checks that.
#define DEF_C(k, label, opts, d) UiChoice cfg_##k = {label, opts, NOPTS(opts), d, UI_RECT_NONE};
#define DEF_S(k, label, d, step, lo, hi) \
  UiSlider cfg_##k = {label, d, step, lo, hi, UI_RECT_NONE, -1, -1};
// The text lives in a static buffer of its own with one byte more than the maximum length, for the
// ending zero. The number row has length 3 and therefore 4 bytes, which "999" fills exactly; a
// longer default would not compile. The record only points at this buffer, so it never has to be
// freed.
#define DEF_T(k, label, len, d) \
  static char k##_text[len + 1] = d; \
  UiTextEntry cfg_##k = {label, len, k##_text, 0, 1, UI_RECT_NONE};
// The line-up and history rows define nothing in this pass, since cfg_slot and
// cfg_server_name_hist are arrays written out by hand further down.
#define DEF_NONE()
CFG_TABLE(DEF_I, DEF_C, DEF_S, DEF_T, DEF_NONE, DEF_NONE)

#define ENT_I(k, d) {#k, CFG_INT, &cfg_##k, d, nullptr, nullptr, 0},
#define ENT_C(k, label, opts, d) {#k, CFG_CHOICE, &cfg_##k, d, nullptr, opts, NOPTS(opts)},
#define ENT_S(k, label, d, step, lo, hi) {#k, CFG_SLIDER, &cfg_##k, d, nullptr, nullptr, 0},
#define ENT_T(k, label, len, d) {#k, CFG_TEXT, &cfg_##k, 0, d, nullptr, 0},
#define ENT_L() {"slot%02d", CFG_SLOT_LINES, cfg_slot, 0, nullptr, nullptr, 0},
#define ENT_H() {"server_name_hist%02d", CFG_HISTORY_LINES, cfg_server_name_hist, 0, nullptr, nullptr, 0},
const CfgKey cfg_keys[] = {CFG_TABLE(ENT_I, ENT_C, ENT_S, ENT_T, ENT_L, ENT_H)};
// Taken from the array's size, so a row added to CFG_TABLE is counted without further edits. The
// forty gates count as one entry here, and so do the sixteen history lines.
const int cfg_key_count = (int)(sizeof cfg_keys / sizeof cfg_keys[0]);

// The starting kinds repeat what cfg_slot_default returns: Gate 20 is Human, Gates 18, 19, 21, 22
// and 23 are Robot and the rest are Empty. A change to the default line-up must be made in both
// places, or the state at program start differs from the one config_defaults produces.
UiChoice cfg_slot[CFG_SLOTS] = {
    {"Gate 1", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 2", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 3", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 4", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 5", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 6", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 7", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 8", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 9", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 10", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 11", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 12", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 13", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 14", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 15", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 16", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 17", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 18", slot_kinds, 5, 2, UI_RECT_NONE},
    {"Gate 19", slot_kinds, 5, 2, UI_RECT_NONE},
    {"Gate 20", slot_kinds, 5, 1, UI_RECT_NONE},
    {"Gate 21", slot_kinds, 5, 2, UI_RECT_NONE},
    {"Gate 22", slot_kinds, 5, 2, UI_RECT_NONE},
    {"Gate 23", slot_kinds, 5, 2, UI_RECT_NONE},
    {"Gate 24", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 25", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 26", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 27", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 28", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 29", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 30", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 31", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 32", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 33", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 34", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 35", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 36", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 37", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 38", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 39", slot_kinds, 5, 0, UI_RECT_NONE},
    {"Gate 40", slot_kinds, 5, 0, UI_RECT_NONE},
};

// Static storage starts zeroed, so each of the 16 entries begins as an empty string.
// config_defaults clears the array to that same state.
char cfg_server_name_hist[CFG_HISTORY][CFG_HISTORY_LEN];

// Records the menus and the start-up use that are not written under a key of their own.
UiChoice cfg_track = {"Track", nullptr, 0, 0, UI_RECT_NONE};
// Has no row in CFG_TABLE, so the loop in config_defaults does not reach it and it is reset there
// by a separate line. The literal 2 is the length of no_yes.
UiChoice cfg_use_fbo = {"Use Framebuffer Objects", no_yes, 2, 0, UI_RECT_NONE};

// Takes a zero-based index, one less than the gate number in the label: 19 means Gate 20 and
// returns 1, Human. Indexes 17, 18, 20, 21 and 22 return 2, Robot, which puts five robots around
// the human. Any other index returns 0, Empty.
int cfg_slot_default(int i) {
  if (i == 19) return 1;
  return i == 17 || i == 18 || i == 20 || i == 21 || i == 22 ? 2 : 0;
}

// ---- controls ---------------------------------------------------------------------------------

#define CONTROL(name, label, key) \
  ControlSetting ctl_##name = {label, key, 0, nullptr, nullptr, 0.0f, 1.0f, UI_RECT_NONE};
// Each line defines one control bound to a key, with no axis, an axis range of 0 to 1 and key code
// 0. The key names appear again in cfg_control_defaults and the two must agree, because
// config_defaults takes its names from there.
CONTROL(throttle, "Throttle", "x")
CONTROL(front_brake, "Front Brake", "c")
CONTROL(rear_brake, "Rear Brake", "v")
CONTROL(left, "Left", "left")
CONTROL(right, "Right", "right")
CONTROL(clutch, "Clutch", "z")
CONTROL(upshift, "Upshift", "up")
CONTROL(downshift, "Downshift", "down")
CONTROL(dab, "Sit/Dab", "right ctrl")
CONTROL(back_up, "Back up", "b")
CONTROL(lean_forward, "Lean Forward", "n")
CONTROL(lean_backward, "Lean Backward", "m")
CONTROL(pause, "Pause", "pause")
CONTROL(step, "Step", ".")
CONTROL(rewind, "Rewind", "\\")
CONTROL(skip, "Skip", "/")
CONTROL(prev_bike, "Previous Bike", "[")
CONTROL(next_bike, "Next Bike", "]")
CONTROL(chat, "Chat", "t")
CONTROL(screenshot, "Screenshot", "s")

ControlSetting *const control_settings[CONTROL_SETTING_COUNT] = {
    &ctl_throttle, &ctl_front_brake, &ctl_rear_brake,   &ctl_left,          &ctl_right,
    &ctl_clutch,   &ctl_upshift,     &ctl_downshift,    &ctl_dab,           &ctl_back_up,
    &ctl_lean_forward, &ctl_lean_backward, &ctl_pause,  &ctl_step,          &ctl_rewind,
    &ctl_skip,     &ctl_prev_bike,   &ctl_next_bike,    &ctl_chat,          &ctl_screenshot};

// Matched to control_settings by index, so both arrays must be reordered together or a binding
// would be attached to another control's key. The names can't be derived from the variables:
// ctl_prev_bike is stored as "prev_key" and ctl_chat as "console_key".
const char *const control_keys[CONTROL_SETTING_COUNT] = {
    "throttle_key", "front_brake_key", "rear_brake_key", "left_key",  "right_key",
    "clutch_key",   "upshift_key",     "downshift_key",  "dab_key",   "back_up_key",
    "lean_forward_key", "lean_backward_key", "pause_key", "step_key", "rewind_key",
    "skip_key",     "prev_key",        "next_key",       "console_key", "screenshot_key"};

// The third array in control_settings order. Index 8 is "right ctrl" here, &ctl_dab there and
// "dab_key" in control_keys. The backslash entry is a single character, written as an escape.
const char *const cfg_control_defaults[CONTROL_SETTING_COUNT] = {
    "x", "c", "v", "left", "right", "z", "up", "down", "right ctrl", "b",
    "n", "m", "pause", ".", "\\", "/", "[", "]", "t", "s"};

// Opposite controls share a channel and differ in the sign of scale: left is +1 and right -1 on
// channel 0, upshift +1 and downshift -1 on channel 4, lean backward +1 and lean forward -1 on
// channel 8. The row with the null setting marks the end and must stay last. The command keys have
// no row.
ControlBinding control_table[CONTROL_COUNT + 1] = {
    {&ctl_left, 0, 1.0f, 0.0f},          {&ctl_right, 0, -1.0f, 0.0f},
    {&ctl_throttle, 1, 1.0f, 0.0f},      {&ctl_front_brake, 2, 1.0f, 0.0f},
    {&ctl_rear_brake, 3, 1.0f, 0.0f},    {&ctl_upshift, 4, 1.0f, 0.0f},
    {&ctl_downshift, 4, -1.0f, 0.0f},    {&ctl_clutch, 5, 1.0f, 0.0f},
    {&ctl_dab, 6, 1.0f, 0.0f},           {&ctl_back_up, 7, 1.0f, 0.0f},
    {&ctl_lean_forward, 8, -1.0f, 0.0f}, {&ctl_lean_backward, 8, 1.0f, 0.0f},
    {nullptr, 0, 0.0f, 0.0f}};

// ---- handling from Stability ---------------------------------------------------------------------

static UiSlider *const handling_sliders[12] = {
    &cfg_leveling,           &cfg_roll_damping,        &cfg_roll_limit_angle,
    &cfg_roll_limit_factor,  &cfg_steering_damping,    &cfg_steering_strength,
    &cfg_direct_steering,    &cfg_max_steering_force,  &cfg_slow_damping_speed,
    &cfg_slow_damping_factor, &cfg_land_damping_falloff, &cfg_land_damping_factor};

// Columns at Stability 0, 20, 40, 60, 80 and 100.
static const float stability_table[12][6] = {
    {20, 20, 20, 20, 20, 20},
    {40, 50, 60, 70, 75, 80},
    {90, 45, 45, 40, 35, 35},
    {0, 5, 10, 32, 32, 32},
    {45, 45, 45, 45, 45, 45},
    {75, 75, 75, 75, 75, 75},
    {1, 1, 1, 1, 1, 0},
    {400, 400, 400, 400, 400, 400},
    {40, 40, 40, 40, 40, 40},
    {1, 1, 1.5f, 2, 2, 2},
    {0, 0.125f, 0.25f, 0.25f, 0.25f, 0.25f},
    {1, 1.5f, 2, 2, 2, 2}};

// Interpolates linearly between two neighbouring columns of stability_table and stores the results
// in the twelve sliders. A Stability of 50 gives c = 2.5, column 2 and fraction 0.5, so Roll
// Damping becomes 60 + 0.5 x 10 = 65 and Roll Limit Factor 10 + 0.5 x 22 = 21. Results are not
// rounded to a slider's step: Stability 1 gives a Roll Damping of about 40.5. Earlier slider
// values are overwritten.
int handling_from_stability(int stability) {
  // In double from the start: s x 5 must not overflow an int for a stray large value.
  float c = (float)((double)stability * 5.0 * 0.01);
  // Out-of-range input is pinned to the nearest end of the table: -10 gives -0.5 and uses the
  // first column, while 120 gives 6 and is cut to 5.
  if (c < 0.0f) c = 0.0f;
  if (c > 5.0f) c = 5.0f;
  int i = (int)floorf(c);
  // At Stability 100 the floor is 5, and row[i + 1] would then read past the six columns. Holding
  // i at 4 makes the fraction 1 instead, which lands exactly on the last column: Roll Damping is
  // 75 + 1 x 5 = 80.
  if (i > 4) i = 4;
  float m = c - (float)i;
  for (int k = 0; k < 12; k++) {
    const float *row = stability_table[k];
    // Row k of the table belongs to handling_sliders[k], so the two orders must match. That order
    // is not CFG_TABLE's: Direct Steering comes before Max Steering Force here. Direct Steering
    // stays at 1 up to Stability 80 and then falls to 0 at 100, so 90 gives 0.5.
    handling_sliders[k]->value = (float)(row[i] + m * (row[i + 1] - row[i]));
  }
  // This is the left column of the pair used, so every Stability from 80 upwards returns 4.
  return i;
}

// ---- defaults ------------------------------------------------------------------------------------

void config_defaults(void) {
  // Handling sliders get their defaults from their own rows, not through handling_from_stability.
  // Those defaults equal the table's column for Stability 100, the default Stability, so a change
  // to either side should be carried over to the other.
  for (int k = 0; k < cfg_key_count; k++) {
    const CfgKey *e = &cfg_keys[k];
    // The record is an untyped pointer and kind alone decides what it is cast to, so a row whose
    // kind didn't fit its variable would write over the wrong memory.
    switch (e->kind) {
      case CFG_INT:
        *(int *)e->record = (int)e->def;
        break;
      case CFG_CHOICE: {
        UiChoice *c = (UiChoice *)e->record;
        // List, count and index are restored together, because an index has a meaning only within
        // its own list. A choice whose options were replaced at run time thus goes back to the
        // built-in ones.
        c->choices = e->options;
        c->count = e->option_count;
        c->current = (int32_t)e->def;
        break;
      }
      case CFG_SLIDER:
        ((UiSlider *)e->record)->value = e->def;
        break;
      case CFG_TEXT: {
        UiTextEntry *t = (UiTextEntry *)e->record;
        ui_text_set(t, e->def_text);
        // Done after the text is set, so the cursor ends up at the start whatever position the
        // call above leaves it in.
        t->cursor = 0;
        break;
      }
      case CFG_SLOT_LINES:
        // The table entry's own default of 0 is not used for this group; each gate asks
        // cfg_slot_default. Only the selection changes, while labels and options stay as they are.
        for (int i = 0; i < CFG_SLOTS; i++) cfg_slot[i].current = cfg_slot_default(i);
        break;
      case CFG_HISTORY_LINES:
        // sizeof covers the whole two-dimensional array, 16 x 128 = 2048 bytes, so all the entries
        // become empty strings.
        memset(cfg_server_name_hist, 0, sizeof cfg_server_name_hist);
        break;
    }
  }
  cfg_use_fbo.current = 0;
  // These choices may still have kept text from a settings file that matched no option. Without
  // dropping it, that old value could be written back at the next save in place of the default
  // just set.
  const UiChoice *runtime[] = {&cfg_rider_texture, &cfg_head_texture, &cfg_bike_texture, &cfg_wheel_texture,
                               &cfg_video_mode};
  for (const UiChoice *c : runtime) config_forget_kept(c);
  for (int i = 0; i < CONTROL_SETTING_COUNT; i++) {
    ControlSetting *s = control_settings[i];
    // Points at constant text in the defaults array, so there is nothing to free when the binding
    // is replaced.
    s->key_name = cfg_control_defaults[i];
    // A code of 0 means not bound yet. After a reset the key names have to be turned into codes
    // again before the controls respond to them.
    s->key_code = 0;
    s->axis_name = nullptr;
    s->axis = nullptr;
    s->axis_min = 0.0f;
    s->axis_max = 1.0f;
  }
  // Stops before the end entry. Only the working value is cleared, as the channel and scale are
  // fixed parts of the table.
  for (int i = 0; i < CONTROL_COUNT; i++) control_table[i].value = 0.0f;
}
