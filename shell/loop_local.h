// The main loop's private state, shared with the start-up and tests.
#ifndef SHELL_LOOP_LOCAL_H
#define SHELL_LOOP_LOCAL_H

#include <stdint.h>

#include "shell/config.h"

struct WexoWindow;
struct AxisHandle;
struct AudioDevice;
struct Stream;
struct Bike;

struct FreeCamera {
  float pos[3];
  float yaw, pitch;
  float yaw_rate, pitch_rate;
  float speed;
};

struct LoopState {
  int mode;                 // 0 rider, 1 bulldozer, 2 editor, 3 chase, 4 free camera, 5 title
  int paused;
  double simulated, target; // seconds
  double last_frame_time;
  float channels[9];        // the last step's channels
  ControlBinding controls[CONTROL_COUNT];
  int cursor_held;
  int step_menu_screen;
  float orbit_angle, orbit_distance, orbit_height;
  float chase_center[3];
  float chase_heading[3];   // the last usable chase heading
  FreeCamera free_cam;
  int sticky_on;
  float sticky_prev;
  int pause_text, hud_shown;
  int window_gone;
  AxisHandle *axis_cursor_x, *axis_cursor_y;
};
extern LoopState loop;

// Where the steps take their events from (tests script them).
struct LoopHooks {
  int (*next_event)(WexoWindow *w, int *code, int *pressed);
  int (*next_event_before)(WexoWindow *w, int *code, int *pressed, int64_t seconds, int32_t microseconds);
};
extern LoopHooks loop_hooks;

void loop_reset(void);
void loop_frame(WexoWindow *w);
void loop_step(double now);
double pacing_advance(void);
int histogram_bucket(double elapsed);
float lag_factor(int estimate, int tick, int drop_tick);
int choose_view_mode(int mode);
void dispatch_event(int code, int pressed);
void drive_local_rider(Bike *b, const float *channels);
void orbit_step(const float *channels);
void free_camera_step(const float *channels);
void chase_camera(Bike *b, float cam[3], float rot[9]);
void leave_editor_view(void);

// Owned by the start-up.
AudioDevice *shell_audio(void);
// GL capabilities as the driver offers them, before the settings turned any off
// (the Advanced Graphics screen shows what the machine can do).
extern int shell_gl_fbo_found, shell_gl_fragment_shader_found;
// Routes ODE's error, internal-error and message reports into the game log; the
// first two end the process (exit code 1, abort), as ODE requires.
void shell_ode_handlers_install(void);
Stream *shell_record_stream(void);
int shell_windowed(void);

// Start-up and shut-down steps are noted here in order (tests read the trace).
void shell_trace(const char *step);
const char *shell_trace_text(void);
void shell_trace_clear(void);

#endif
