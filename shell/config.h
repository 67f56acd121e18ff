// The settings: every record that the settings file "config" keeps, the control and
// command-key bindings, the control table and the handling rule derived from Stability.
// Each record is named cfg_ + its settings-file key; the menus edit the records and
// every other module reads them directly. config_read runs once at start-up (before the
// command line), config_write once at shut-down.
#ifndef SHELL_CONFIG_H
#define SHELL_CONFIG_H

#include <stdint.h>
#include "core/ui/ui.h"

struct AxisHandle;
struct Stream;

enum {
  CFG_SLOTS = 40,          // New Race gates
  CFG_HISTORY = 16,        // server-name history entries
  CFG_HISTORY_LEN = 128,   // bytes per history entry
  CFG_BIKES = 21,          // "Bike" options
  CONTROL_COUNT = 12,      // entries of control_table before its empty end entry
  CONTROL_SETTING_COUNT = 20
};

// ---- plain integers -------------------------------------------------------------------
extern int cfg_xres, cfg_yres;            // window size settings
extern int cfg_draw_fps, cfg_draw_time, cfg_draw_ping;
extern int cfg_spy;                       // spy_mode as saved; the shell copies it both ways
extern int cfg_billboard_optimize_lookahead;

// ---- race menus ---------------------------------------------------------------------------
extern UiChoice cfg_track;                // "Track": options set at start-up, not saved
extern UiChoice cfg_record, cfg_skill;
extern UiSlider cfg_minutes, cfg_laps;
extern UiChoice cfg_slot[CFG_SLOTS];      // "Gate 1".."Gate 40"; index = RiderSlotKinds value
extern UiSlider cfg_ghost_fade_distance;
extern UiChoice cfg_time_trial_abort;
extern UiChoice cfg_playback_mode;

// ---- bike setup ---------------------------------------------------------------------------
extern UiChoice cfg_bike;
extern UiTextEntry cfg_name, cfg_number;
extern UiChoice cfg_rider_texture, cfg_head_texture, cfg_bike_texture, cfg_wheel_texture;
extern UiSlider cfg_stability;
extern UiSlider cfg_leveling, cfg_roll_damping, cfg_roll_limit_angle, cfg_roll_limit_factor,
    cfg_steering_damping, cfg_steering_strength, cfg_max_steering_force, cfg_direct_steering,
    cfg_slow_damping_speed, cfg_slow_damping_factor, cfg_land_damping_falloff,
    cfg_land_damping_factor;
extern UiChoice cfg_arcade, cfg_front_brake, cfg_rear_brake, cfg_stop_wheelies, cfg_auto_shift,
    cfg_auto_dab, cfg_sticky_dab, cfg_reverse_steering, cfg_lean_indicator;
extern UiSlider cfg_auto_clutch_rpms, cfg_brake_torque, cfg_rear_brake_torque, cfg_max_dab_speed;
extern UiSlider cfg_front_sprocket_adjustment, cfg_rear_sprocket_adjustment;
extern UiSlider cfg_fork_compression_adjustment, cfg_fork_rebound_adjustment,
    cfg_fork_spring_rate_adjustment, cfg_fork_preload_adjustment, cfg_fork_oil_level_adjustment;
extern UiSlider cfg_shock_compression_adjustment, cfg_shock_rebound_adjustment,
    cfg_shock_spring_rate_adjustment, cfg_shock_preload_adjustment;
extern UiSlider cfg_rider_yspring, cfg_rider_ydamping, cfg_rider_zspring, cfg_rider_zdamping;
extern UiSlider cfg_rider_mass_distribution;

// ---- graphics, sound, multiplayer -----------------------------------------------------------
extern UiChoice cfg_video_mode;           // options "Default Fullscreen", "Windowed" until
                                          // video_modes_build replaces them
extern UiTextEntry cfg_server_name;       // at most 127 characters
extern char cfg_server_name_hist[CFG_HISTORY][CFG_HISTORY_LEN];
extern UiSlider cfg_ground_detail, cfg_ground_texture_detail;
extern UiChoice cfg_ground_texture_dim, cfg_ground_mipmaps, cfg_render_texture, cfg_use_shader;
extern UiSlider cfg_roost_density;
extern UiChoice cfg_lens_flare, cfg_hide_rider, cfg_rigid_camera;
extern UiSlider cfg_model_detail, cfg_model_texture_detail;
extern UiSlider cfg_fov, cfg_first_person_height, cfg_first_person_angle, cfg_volume;
extern UiChoice cfg_use_fbo;              // read from old files only, never written

// The 21 "Bike" option texts, and the texture-variant prefix of option i ("crf250-"...);
// null for an index out of range.
extern const char *const cfg_bike_names[CFG_BIKES];
const char *cfg_bike_prefix(int bike_index);

// ---- controls -----------------------------------------------------------------------------
struct ControlSetting {
  const char *label;
  const char *key_name;    // interned key or button name, or null
  int32_t key_code;        // event code bound at start-up (0 until then)
  const char *axis_name;   // interned axis name, or null
  AxisHandle *axis;        // opened at start-up when axis_name is set
  float axis_min, axis_max;  // raw axis values (/32768) mapping to 0 and 1
  UiRect rect;             // menu row's hit rectangle
};

extern ControlSetting ctl_throttle, ctl_front_brake, ctl_rear_brake, ctl_left, ctl_right,
    ctl_clutch, ctl_upshift, ctl_downshift, ctl_dab, ctl_back_up, ctl_lean_forward,
    ctl_lean_backward;
// The eight command keys (no channel).
extern ControlSetting ctl_pause, ctl_step, ctl_rewind, ctl_skip, ctl_prev_bike, ctl_next_bike,
    ctl_chat, ctl_screenshot;
// All twenty in the order of the settings file and the Customize Controls screen.
extern ControlSetting *const control_settings[CONTROL_SETTING_COUNT];
// Settings-file key of control_settings[i] ("throttle_key"...).
extern const char *const control_keys[CONTROL_SETTING_COUNT];

struct ControlBinding {
  ControlSetting *setting;  // null in the end entry
  int32_t channel;          // 0 steer, 1 throttle, 2 front brake, 3 rear brake, 4 shift,
                            // 5 clutch, 6 sit/dab, 7 back up, 8 lean
  float scale;              // +1 or -1
  float value;              // the main loop's working value (it works on a copy)
};
extern ControlBinding control_table[CONTROL_COUNT + 1];

// ---- functions ----------------------------------------------------------------------------
// Reads "@config" when it exists; damaged lines are skipped or clamped one by one.
void config_read(void);
// Reads settings lines from an open stream: a value ends at its first CR or LF; a
// line longer than 1023 characters keeps its first 1023 and the rest is dropped.
void config_read_stream(Stream *s);
// The text config_write writes, as a new heap string the caller frees; null without memory.
char *config_text(void);
// Writes "config" in the home folder through a temporary file renamed over the old one
// only when every write succeeded; returns 1, or 0 when nothing was replaced (logged).
int config_write(void);
// Applies one "key=value" setting as a settings-file line would (file order rules
// included); 1 when the key is known and the value was taken, else 0.
int config_apply(const char *key, const char *value);
// Sets a binding from its file text: "(min,max)axis", else "(k)name" or a bare name
// (closing an open axis first). Empty text leaves the control unbound. Returns 1;
// 0 and the control unbound for an axis range with equal ends.
int binding_parse(ControlSetting *setting, const char *value);
// A "video_mode" or texture-variant value that matched no option is kept and written
// back while that choice stays where it was; a screen that changes the choice's options
// or sets it on purpose calls this to drop the kept text.
void config_forget_kept(const UiChoice *choice);
// Sets the twelve handling sliders from a Stability value; returns the column used (0..4).
int handling_from_stability(int stability);
// Puts every record back to its built-in default (tests, and a fresh start).
void config_defaults(void);

#endif
