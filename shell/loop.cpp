// The main loop: one frame drawn, the engine sound, pacing, then the fixed
// 1/128 s steps that take the input events stamped inside them.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <GL/gl.h>

#include "core/files/files.h"
#include "core/ui/text.h"
#include "core/ui/ui.h"
#include "core/util/console.h"
#include "editor/editor.h"
#include "platform/wexo.h"
#include "race/demo.h"
#include "race/net/net.h"
#include "race/race.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/hud.h"
#include "shell/loop_local.h"
#include "shell/menu.h"
#include "shell/shell.h"
#include "shell/shell_local.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "sim/sound/engine_sound.h"
#include "world/scene/scene.h"
#include "world/terrain/terrain.h"
#include "world/track/track.h"

// Runs the game as alternating frames and fixed steps. loop_frame draws the current view, renders
// the engine sound and calls pacing_advance, which waits if needed and moves loop.target forward;
// loop_step then runs until loop.simulated catches up. Each step takes the input stamped before
// its own deadline, turns the controls into nine channels, applies them to the bike, camera or
// editor, and advances the world. All of this shares the global loop, so loop_reset has to run
// before the first frame. main_loop repeats it until a quit request or a lost window.
static const double STEP = 1.0 / 128.0;

LoopState loop;
// The steps and the closing drain in main_loop fetch events through these two pointers, so
// replacing them feeds the loop from another source.
LoopHooks loop_hooks = {wexo_next_event, wexo_next_event_before};

static double now_seconds(void) {
  int64_t s = 0;
  int32_t us = 0;
  wexo_time(&s, &us);
  return (double)s + us * 1e-6;
}

// Brings an angle into -pi to pi by whole turns, so that differences between headings take the
// short way round.
static float wrap_pi(float a) {
  while (a > (float)M_PI) a -= 2.0f * (float)M_PI;
  while (a < -(float)M_PI) a += 2.0f * (float)M_PI;
  return a;
}

static float clampf(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

void loop_reset(void) {
  // The cursor axes are opened by the start-up before the loop is reset, and its race
  // set-up has already put the free camera over the watched bike: the loop keeps both.
  AxisHandle *cursor_axes[2] = {loop.axis_cursor_x, loop.axis_cursor_y};
  float cam[3];
  memcpy(cam, loop.free_cam.pos, sizeof cam);
  // Leaves target and simulated both at zero, so the first frame has no backlog of steps to run.
  memset(&loop, 0, sizeof loop);
  loop.axis_cursor_x = cursor_axes[0];
  loop.axis_cursor_y = cursor_axes[1];
  memcpy(loop.free_cam.pos, cam, sizeof cam);
  loop.orbit_distance = 10.0f;
  loop.orbit_height = 5.0f;
  for (int i = 0; i < 3; i++) loop.chase_center[i] = shell_opts.chase_center[i];
  loop.pause_text = !shell_opts.hidden_pause;
  loop.hud_shown = !shell_opts.hidden_hud;
  // A unit heading along -z, so that chase_camera has a direction to fall back on before any bike
  // has supplied one.
  loop.chase_heading[2] = -1.0f;
  loop.last_frame_time = now_seconds();
  // The loop works on its own copy of the control table.
  for (int i = 0; i < CONTROL_COUNT; i++) {
    // The copy keeps the pointer to each setting, so a changed key or axis binding takes effect
    // here, while the current value belongs to the loop alone.
    loop.controls[i] = control_table[i];
    loop.controls[i].value = 0;
  }
}

// Bucket k takes frames shorter than 2^k steps, and bucket 7 takes everything from 64 steps up. A
// frame of 0.02 s is 2.56 steps and falls in bucket 2.
int histogram_bucket(double elapsed) {
  double steps = elapsed * 128.0;
  for (int k = 0; k < 7; k++)
    if (steps < (double)(1 << k)) return k;
  return 7;
}

float lag_factor(int estimate, int tick, int drop_tick) {
  // A positive x means the local race is behind the server and must run faster: up to 4 times
  // before the gate drops, up to 1.125 times after it. An estimate of 100 at tick 91 gives x =
  // 0.0625 and a factor of 1.0625. When the local race is ahead it slows, down to half speed at
  // one second.
  float x = (float)((estimate - tick - 1) / 128.0);
  if (x >= 0) {
    if (tick < drop_tick) return 1.0f + 3.0f * clampf(x, 0, 1);
    return 1.0f + 0.125f * clampf(8.0f * x, 0, 1);
  }
  return 0.5f + 0.5f * clampf(x + 1.0f, 0, 1);
}

static int watched_local(void) { return rider_driver[watched_slot] == DRIVER_LOCAL; }

int choose_view_mode(int mode) {
  // The order matters, as later tests override earlier ones: a missing bike forces the free
  // camera, and a missing track forces mode 5 whatever was chosen before. A local rider is held to
  // modes 0, 2 and 3.
  if (mode == 5 && track_loaded()) mode = 0;
  if (rider_driver[watched_slot] == DRIVER_LOCAL && mode != 2 && mode != 0 && mode != 3) mode = 0;
  if (!rider_bike[watched_slot]) mode = 4;
  if (!track_loaded()) mode = 5;
  return mode;
}

// ---- cameras ----------------------------------------------------------------

static void look_rotation(const float cam[3], const float target[3], float rot[9]) {
  float f[3] = {target[0] - cam[0], target[1] - cam[1], target[2] - cam[2]};
  float fl = sqrtf(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  // With the camera on its target there is no direction to normalise, so it looks along -z.
  if (fl < 1e-6f) {
    f[0] = 0, f[1] = 0, f[2] = -1;
  } else {
    for (int i = 0; i < 3; i++) f[i] /= fl;
  }
  // right = forward x (0, 1, 0)
  float r[3] = {-f[2], 0.0f, f[0]};
  float rl = sqrtf(r[0] * r[0] + r[2] * r[2]);
  // Looking straight up or down makes the cross product with the vertical vanish; world x then
  // serves as right.
  if (rl < 1e-6f) {
    r[0] = 1, r[1] = 0, r[2] = 0;
  } else {
    r[0] /= rl, r[2] /= rl;
  }
  float u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
  // The columns are right, up and backward, because an OpenGL camera looks along its negative z
  // axis. free_camera_rotation uses the same layout.
  for (int i = 0; i < 3; i++) {
    rot[i * 3 + 0] = r[i];
    rot[i * 3 + 1] = u[i];
    rot[i * 3 + 2] = -f[i];
  }
}

void chase_camera(Bike *b, float cam[3], float rot[9]) {
  dBodyID frame = bike_frame_body(b);
  dVector3 p;
  // The camera aims at a point fixed to the frame, not at the frame's origin, so the configured
  // centre turns with the bike.
  dBodyGetRelPointPos(frame, loop.chase_center[0], loop.chase_center[1], loop.chase_center[2], p);
  float P[3] = {(float)p[0], (float)p[1], (float)p[2]};
  float h[3];
  float d, k;
  if (watched_local()) {
    const dReal *R = dBodyGetRotation(frame);
    const dReal *v = dBodyGetLinearVel(frame);
    float f[3] = {(float)-R[2], 0.0f, (float)-R[10]};
    float vv[3] = {(float)v[0], 0.0f, (float)v[2]};
    float v2 = vv[0] * vv[0] + vv[2] * vv[2];
    if (cfg_rigid_camera.current == 1) {
      memcpy(h, f, sizeof h);
    } else if (v2 < 900.0f) {
      float s = clampf((sqrtf(v2) - 10.0f) * 0.05f, 0, 1);
      for (int i = 0; i < 3; i++) h[i] = f[i] + (vv[i] - f[i]) * s;
    } else {
      memcpy(h, vv, sizeof h);
    }
    d = 10.0f, k = 5.0f;
  } else {
    // Riders not driven here are viewed from the angle, distance and height that orbit_step
    // maintains.
    h[0] = -sinf(loop.orbit_angle), h[1] = 0, h[2] = -cosf(loop.orbit_angle);
    d = loop.orbit_distance, k = loop.orbit_height;
  }
  // A bike pointing straight up or down has no horizontal facing: keep the last one.
  float hl = sqrtf(h[0] * h[0] + h[2] * h[2]);
  // Written as a negated comparison so that a NaN length also falls back to the stored heading.
  if (!(hl > 1e-4f) || !isfinite(hl)) {
    memcpy(h, loop.chase_heading, sizeof h);
    hl = sqrtf(h[0] * h[0] + h[2] * h[2]);
  } else {
    memcpy(loop.chase_heading, h, sizeof h);
  }
  cam[0] = P[0] - h[0] / hl * d;
  cam[2] = P[2] - h[2] / hl * d;
  // The ground is sampled over a disc around the camera, which is kept at least 5 above it, so a
  // slope behind the bike cannot bury the view.
  float g = terrain_height_disc(terrain, cam[0], cam[2], 10.0f);
  cam[1] = fmaxf(P[1] + k, g + 5.0f);
  look_rotation(cam, P, rot);
}

void orbit_step(const float *ch) {
  // Full deflection turns pi/512 per step, a quarter of pi per second. The distance changes by 2
  // per second and stops at 0.25, so the camera does not pass through the bike.
  loop.orbit_angle = wrap_pi(loop.orbit_angle + ch[0] * (float)M_PI / 512.0f);
  if (ch[1] > 0.5f) loop.orbit_distance = fmaxf(loop.orbit_distance - 1.0f / 64.0f, 0.25f);
  if (ch[2] > 0.5f) loop.orbit_distance += 1.0f / 64.0f;
  loop.orbit_height += ch[4] / 128.0f;
}

// Turns the change of angle over one step into a rate per second. Wrapping first keeps a bike that
// crosses the pi boundary from looking like a full turn, and the limit is one turn per second.
static float rate_from(float a, float a2) { return clampf(wrap_pi(a2 - a) * 128.0f, -2 * (float)M_PI, 2 * (float)M_PI); }

void shell_free_camera_place(const float pos[3]) {
  for (int k = 0; k < 3; k++) loop.free_cam.pos[k] = pos[k];
}

void free_camera_step(const float *ch) {
  FreeCamera *c = &loop.free_cam;
  float ty = ch[0] * 3.0f * (float)M_PI / 8.0f;
  float tp = ch[4] * (float)M_PI / 4.0f;
  Bike *b = rider_bike[watched_slot];
  // While this channel is held and there is a bike to look at, the target rates come from tracking
  // it and replace the manual ones.
  if (ch[6] > 0.125f && b) {
    dBodyID fb = bike_frame_body(b);
    const dReal *bp = dBodyGetPosition(fb);
    const dReal *bv = dBodyGetLinearVel(fb);
    float r[3], r2[3];
    for (int i = 0; i < 3; i++) {
      r[i] = (float)bp[i] - c->pos[i];
      // Where the bike will be one step later, so that the camera can turn along with it and not
      // just chase the remaining error.
      r2[i] = (float)(bp[i] + bv[i] / 128.0) - c->pos[i];
    }
    float a = atan2f(r[0], r[2]);
    // A paused bike keeps its velocity but does not move, so leading it would push the aim away.
    float rate = loop.paused ? 0.0f : rate_from(a, atan2f(r2[0], r2[2]));
    float e = wrap_pi(a - c->yaw);
    // If the bike's own motion is already closing the error, the camera lets it come and adds no
    // rate the other way.
    if ((rate > 0 && e < 0) || (rate < 0 && e > 0)) rate = 0;
    ty = rate + clampf(e, -(float)M_PI / 2, (float)M_PI / 2);
    float p = atan2f(r[1], sqrtf(r[0] * r[0] + r[2] * r[2]));
    float p2 = atan2f(r2[1], sqrtf(r2[0] * r2[0] + r2[2] * r2[2]));
    float prate = loop.paused ? 0.0f : rate_from(p, p2);
    float pe = p - c->pitch;
    if ((prate > 0 && pe < 0) || (prate < 0 && pe > 0)) prate = 0;
    tp = prate + pe * (float)M_PI / 4.0f;
  }
  // The rates ease toward their targets by pi/128 per step.
  float dy = c->yaw_rate - ty, dp = c->pitch_rate - tp;
  const float ease = (float)M_PI / 128.0f;
  // The difference from the target shrinks towards zero without crossing it, so the rate settles
  // instead of swinging around the target.
  dy = dy > 0 ? fmaxf(dy - ease, 0) : fminf(dy + ease, 0);
  dp = dp > 0 ? fmaxf(dp - ease, 0) : fminf(dp + ease, 0);
  c->yaw_rate = dy + ty;
  c->pitch_rate = dp + tp;
  c->yaw = wrap_pi(c->yaw + c->yaw_rate / 128.0f);
  // Stops at straight up and straight down, so the view cannot tip over backwards.
  c->pitch = clampf(c->pitch + c->pitch_rate / 128.0f, -(float)M_PI / 2, (float)M_PI / 2);
  // Drag is taken off in the same step, so holding the control gains 80 - 60 = 20 per second,
  // while letting go loses 60 per second.
  if (ch[1] > 0.5f) c->speed = fminf(c->speed + 80.0f / 128.0f, 100.0f);
  if (ch[2] > 0.5f) c->speed = fmaxf(c->speed - 80.0f / 128.0f, -100.0f);
  const float drag = 60.0f / 128.0f;
  c->speed = c->speed > 0 ? fmaxf(c->speed - drag, 0) : fminf(c->speed + drag, 0);
  if (fabsf(c->speed) > 0.0001f) {
    float dir[3] = {sinf(c->yaw) * cosf(c->pitch), sinf(c->pitch), cosf(c->yaw) * cosf(c->pitch)};
    for (int i = 0; i < 3; i++) c->pos[i] += dir[i] * c->speed / 128.0f;
    // Keeps a moving camera 2 above the ground; one that stands still is left where it was placed.
    c->pos[1] = fmaxf(c->pos[1], terrain_height_disc(terrain, c->pos[0], c->pos[2], 10.0f) + 2.0f);
  }
}

static void free_camera_rotation(float rot[9]) {
  FreeCamera *c = &loop.free_cam;
  // Right is taken from the yaw alone, so the axes stay defined when looking straight up or down
  // and no special case is needed.
  float f[3] = {sinf(c->yaw) * cosf(c->pitch), sinf(c->pitch), cosf(c->yaw) * cosf(c->pitch)};
  float r[3] = {-cosf(c->yaw), 0, sinf(c->yaw)};
  float u[3] = {-sinf(c->yaw) * sinf(c->pitch), cosf(c->pitch), -cosf(c->yaw) * sinf(c->pitch)};
  for (int i = 0; i < 3; i++) {
    rot[i * 3 + 0] = r[i];
    rot[i * 3 + 1] = u[i];
    rot[i * 3 + 2] = -f[i];
  }
}

// ---- the watched local rider ---------------------------------------------------

void drive_local_rider(Bike *b, const float *ch) {
  float steer = ch[0];
  if (cfg_reverse_steering.current == 1) steer = -steer;
  bike_steer_set(b, steer);
  bike_front_brake_set(b, ch[2]);
  bike_rear_brake_set(b, ch[3]);
  bike_throttle_set(b, ch[1]);
  float dab = ch[6];
  if (cfg_sticky_dab.current == 1) {
    // Toggles when the control rises through one half, so holding it down does not flip the state
    // on each step.
    if (loop.sticky_prev < 0.5f && ch[6] >= 0.5f) loop.sticky_on = !loop.sticky_on;
    dab = loop.sticky_on ? 1.0f : 0.0f;
  }
  // Recorded even with the option off, so switching it on while the control is held does not count
  // as a new press.
  loop.sticky_prev = ch[6];
  bike_sit_dab_set(b, dab);
  bike_back_up_set(b, ch[7]);
  bike_lean_set(b, ch[8]);
  // Letting the lever out takes a quarter second; pulling it in is immediate.
  float t = clampf(1.0f - ch[5] * 8.0f / 7.0f, 0, 1);
  float c = bike_clutch_get(b);
  if (t > c)
    bike_clutch_set(b, c + 4.0f / 128.0f);
  else
    bike_clutch_set(b, t);
  // Called on every step, with 0 while the control rests within half its travel.
  bike_shift(b, ch[4] > 0.5f ? 1 : ch[4] < -0.5f ? -1 : 0);
}

// ---- events -----------------------------------------------------------------

static int key_is(const ControlSetting *s, int code) { return s->key_code != 0 && s->key_code == code; }

// After the editor, put every bike back on top of the (possibly edited) ground.
void leave_editor_view(void) {
  // Unfinished background terrain work has to be completed first, as the bikes are tested against
  // the ground below.
  terrain_background_finish(terrain);
  for (int i = 0; i < RIDER_SLOTS; i++) {
    Bike *b = rider_bike[i];
    if (!b) continue;
    bike_translate(b, 0, 0.125f, 0);
    // Raises the bike by quarter units until it clears the ground. The cap ends the search after
    // 1024 units if it never does. Contacts from each test are emptied so that they do not pile up
    // in the group.
    for (int guard = 0; guard < 4096 && bike_collide_terrain(b); guard++) {
      bike_translate(b, 0, 0.25f, 0);
      if (contact_group) dJointGroupEmpty(contact_group);
    }
    // Takes back the lift from before the search, which kept the test slightly above the final
    // position.
    bike_translate(b, 0, -0.125f, 0);
  }
  if (contact_group) dJointGroupEmpty(contact_group);
}

static void next_view(void) {
  // The cycle is 0, 3, 4 and back to 0, with the editor between 0 and 3 when it is enabled.
  // choose_view_mode has the last word at the next frame: a local rider sent to 4 returns to 0.
  switch (loop.mode) {
    case 0: loop.mode = shell_opts.editor ? 2 : 3; break;
    case 1: loop.mode = 0; break;
    case 3: loop.mode = 4; break;
    case 4: loop.mode = 0; break;
    case 2: leave_editor_view(); loop.mode = 3; break;
    default: break;
  }
}

static void watch_neighbour(int dir) {
  if (standings_count <= 0) return;  // no rider to move to
  int i = 0;
  while (i < standings_count && standings_live[i].slot != watched_slot) i++;
  // Stops at the first and last row instead of wrapping. If the watched slot is not in the
  // standings, both directions lead to the last row.
  int row = dir < 0 ? (i - 1 > 0 ? i - 1 : 0) : (i + 1 < standings_count - 1 ? i + 1 : standings_count - 1);
  // Someone riding here cannot look away to others, unless they are online without a race slot or
  // spy_mode is set.
  if (!watched_local() || (net_online() && net_race_slot() == SLOT_NONE) || spy_mode) {
    int s = standings_live[row].slot;
    if (s >= 0 && s < RIDER_SLOTS) watched_slot = s;
  }
}

void dispatch_event(int code, int pressed) {
  if (menu_screen != loop.step_menu_screen) {
    loop.step_menu_screen = menu_screen;
    screen_changed = 1;
  }
  // The window's close box (and SIGINT/SIGTERM) end the game through the shut-down.
  if (code == WEXO_CLOSE_REQUEST && pressed) {
    quit_requested = 1;
    return;
  }
  // Done before the menus get the event, so a key released while a menu is open does not leave its
  // control stuck on.
  for (int i = 0; i < CONTROL_COUNT; i++)
    if (key_is(loop.controls[i].setting, code)) loop.controls[i].value = pressed ? 1.0f : 0.0f;
  if (code == menu_keys[MK_CURSOR_LEFT] && code != 0) loop.cursor_held = pressed;
  // While a binding is being captured, presses go to the capture alone. A code without a name is
  // ignored and the capture goes on waiting.
  if (menu_capture_active()) {
    if (!pressed) return;
    if (code == menu_keys[MK_ESC]) {
      menu_capture_end(NULL, code);
      return;
    }
    if (wexo_code_name(shell_window(), code)) menu_capture_end(wexo_code_name(shell_window(), code), code);
    return;
  }
  if (pressed && code == menu_keys[MK_ESC] && code != 0) {
    menu_screen = menu_screen < 0 ? 0 : -1;
    menu_highlight = 0;
  }
  if (menu_screen >= 0) {
    if (!pressed) return;
    menu_key(code);
    if (!track_loaded()) loop.mode = 5;
    return;
  }
  if (pressed && key_is(&ctl_chat, code) && loop.mode != 2) {
    menu_screen = 16;
    menu_highlight = 0;
    return;
  }
  if (loop.mode == 5) return;
  // The editor sees releases as well as presses, so it must come before the test that drops
  // releases. What it accepts goes no further.
  if (loop.mode == 2 && editor_key(code, pressed)) return;
  if (!pressed) return;
  if (key_is(&ctl_pause, code) && !net_has_server()) loop.paused = !loop.paused;
  // Advances the world by a single tick while everything else stays paused.
  if (key_is(&ctl_step, code) && loop.paused) world_tick();
  if (code == 9) next_view();
  if (key_is(&ctl_rewind, code)) demo_seek(-1.0f);
  if (key_is(&ctl_skip, code)) demo_seek(1.0f);
  if (key_is(&ctl_prev_bike, code)) watch_neighbour(-1);
  if (key_is(&ctl_next_bike, code)) watch_neighbour(1);
  if (key_is(&ctl_screenshot, code) && loop.mode != 2) screenshot_save();
}

// ---- one fixed step --------------------------------------------------------------

void loop_step(double now) {
  loop.simulated += STEP;
  // The deadline in double: stamps keep their step however long the clock has run.
  double deadline = now - (loop.target - loop.simulated);
  int64_t ds = (int64_t)floor(deadline);
  int32_t dus = (int32_t)((deadline - (double)ds) * 1e6);
  if (dus > 999999) dus = 999999;
  float ch[9] = {0};
  loop.step_menu_screen = menu_screen;
  WexoWindow *w = shell_window();
  int code = 0, pressed = 0;
  if (deadline < now) {
    while (loop_hooks.next_event_before(w, &code, &pressed, ds, dus)) dispatch_event(code, pressed);
  } else {
    while (loop_hooks.next_event(w, &code, &pressed)) dispatch_event(code, pressed);
  }
  menu_capture_poll_axes();
  for (int i = 0; i < CONTROL_COUNT; i++) {
    ControlBinding *cb = &loop.controls[i];
    const ControlSetting *s = cb->setting;
    // A bound axis overwrites whatever a key set for the same control, on each step.
    if (s->axis) {
      float range = s->axis_max - s->axis_min;
      // A range near zero reads as 0 instead of dividing by it. Reversed axes work too: with
      // minimum 0 and maximum -1, a reading of -16384 gives 0.5.
      float v = fabsf(range) < 1e-6f ? 0.0f : ((float)wexo_axis_read(s->axis) / 32768.0f - s->axis_min) / range;
      cb->value = clampf(v, 0, 1);
    }
  }
  // Controls that share a channel add up, so two with opposite scales cancel when both are held.
  for (int i = 0; i < CONTROL_COUNT; i++) ch[loop.controls[i].channel] += loop.controls[i].scale * loop.controls[i].value;
  memcpy(loop.channels, ch, sizeof ch);

  // Offline, an open menu freezes the local rider's game here, after the events have been taken so
  // that the menu still responds. With a server the race cannot wait, so the step goes on.
  if (menu_screen >= 0 && watched_local() && !net_has_server()) return;
  if (loop.mode == 2) {
    editor_update();
    if (!net_has_server()) return;
  } else if (menu_screen < 0 && loop.mode != 5) {
    Bike *b = rider_bike[watched_slot];
    if (watched_local()) {
      if (time_trial && ch[7] > 0.5f && cfg_time_trial_abort.current == 1) time_trial_restart();
      // Read again because the restart above may have put another bike in the slot.
      b = rider_bike[watched_slot];
      if (b) drive_local_rider(b, ch);
    } else if (loop.mode == 3) {
      orbit_step(ch);
    } else if (loop.mode == 4) {
      free_camera_step(ch);
    }
  }
  if (net_has_server()) loop.paused = 0;
  net_pump();
  if (!track_loaded()) loop.mode = 5;
  // An online race does not advance until there is a positive estimate of the server's tick to
  // follow.
  if (!loop.paused && loop.mode != 5 && (!net_online() || net_server_tick_estimate() > 0)) {
    world_tick();
    if (shell_opts.record_audio && shell_audio()) {
      const uint8_t *block = wexo_audio_read(shell_audio());
      if (block && shell_record_stream()) fs_write(shell_record_stream(), block, 1380);
    }
  }
}

// ---- pacing ------------------------------------------------------------------

double pacing_advance(void) {
  // A frame can go round this loop several times while it waits; it is counted once, with the time
  // measured before any waiting.
  int counted = 0;
  for (;;) {
    double now = now_seconds();
    double elapsed = now - loop.last_frame_time;
    if (elapsed < 0) {
      // A clock that went backwards: start the frame afresh.
      loop.last_frame_time = now;
      elapsed = 0;
    }
    if (!counted) {
      frame_histogram[histogram_bucket(elapsed)]++;
      counted = 1;
    }
    double advance;
    // A locked rate advances exactly one frame of game time however long the frame took: at 64 per
    // second, two steps each.
    if (!net_online() && shell_opts.lock_fps > 0) {
      double frame = 1.0 / shell_opts.lock_fps;
      // Slept in pieces of at most one step, so a request to quit ends the wait.
      for (double wait = frame - elapsed; wait > 0 && !wexo_quit_requested(shell_window());
           wait = frame - (now_seconds() - loop.last_frame_time))
        wexo_sleep(0, (int32_t)((wait < STEP ? wait : STEP) * 1e6) + 1);
      now = now_seconds();
      advance = frame;
    } else if (!net_online() && shell_opts.warp) {
      advance = 100 * STEP;
    } else {
      // Less than one step has passed, so there would be nothing to simulate. It sleeps for the
      // rest and measures again, as a sleep can end early or late.
      if (elapsed < STEP && !wexo_quit_requested(shell_window())) {
        double wait = STEP - elapsed;
        wexo_sleep(0, (int32_t)(wait * 1e6) + 1);
        continue;
      }
      // After a stall at most 16 steps are caught up; the rest of the time is dropped, so a slow
      // machine does not fall into ever longer frames.
      advance = elapsed > 0.125 ? 0.125 : elapsed;
    }
    if (advance < frame_advance_min) frame_advance_min = advance;
    if (advance > frame_advance_max) frame_advance_max = advance;
    // Applied after the minimum and maximum are recorded, so the frame rate display shows the
    // unadjusted advance.
    if (net_online()) advance *= lag_factor(net_server_tick_estimate(), race_tick, gate_drop_tick);
    loop.target += advance;
    game_clock += advance;
    loop.last_frame_time = now;
    return now;
  }
}

// The text page's y axis points up: moving down the window is a negative step.
static void draw_centered_text(float down, const char *text) {
  ui_text_page_begin(30);
  UiPage page = {0, 0, 1, 1};
  ui_move(&page, 0, -down);
  // The page is 30 lines high, so its width in the same units is 30 times the aspect ratio.
  text_draw_centered_shadow(1, 1, 1, 1, 0, 30.0f * overlay_half_width / overlay_half_height, text);
  ui_page_end();
}

void loop_frame(WexoWindow *w) {
  // Settled before drawing, because events and steps since the last frame may have removed the
  // track or the watched bike.
  loop.mode = choose_view_mode(loop.mode);
  Bike *wb = rider_bike[watched_slot];
  FrameInfo *fi = wexo_gl_begin_frame(w);
  // Without a frame the drawing is skipped, but sound, pacing and steps below still run.
  if (fi) {
    window_width = fi->width;
    window_height = fi->height;
    if (shell_windowed()) {
      cfg_xres = fi->width;
      cfg_yres = fi->height;
    }
    ui_window_width = fi->width;
    ui_window_height = fi->height;
    // Every frame starts from the clear colour; the views draw over it.
    if (wexo_gl_ready()) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene_projection(fi->width, fi->height);
    ui_half_x = overlay_half_width;
    ui_half_y = overlay_half_height;
    float cam[3], rot[9];
    switch (loop.mode) {
      case 0:
        if (wb) scene_draw_first_person(bike_rider_body(wb), watched_slot);
        if (loop.hud_shown) hud_draw(watched_slot);
        break;
      case 1:
        scene_draw_first_person(dozer_chassis(), watched_slot);
        break;
      case 3:
        if (wb) {
          chase_camera(wb, cam, rot);
          listener_velocity[0] = listener_velocity[1] = listener_velocity[2] = 0;
          scene_draw(cam, rot, -1);
          const dReal *v = dBodyGetLinearVel(bike_frame_body(wb));
          // The velocity is zero while the scene is drawn and becomes the bike's afterwards, so it
          // holds the bike's speed when the sound is rendered below.
          for (int i = 0; i < 3; i++) listener_velocity[i] = (float)v[i];
          if (loop.hud_shown) hud_draw(watched_slot);
        }
        break;
      case 4:
        listener_velocity[0] = listener_velocity[1] = listener_velocity[2] = 0;
        free_camera_rotation(rot);
        scene_draw(loop.free_cam.pos, rot, -1);
        break;
      case 2:
        editor_draw();
        break;
      default:
        scene_loading_screen("");
        break;
    }
    if (loop.hud_shown) hud_overlay(watched_slot);
    if (shell_opts.record_video && !loop.paused && loop.mode != 5) video_capture_frame(fi->width, fi->height);
    if (loop.paused && loop.pause_text) draw_centered_text(1, "Paused");
    if (watched_local() && net_online() && net_race_slot() == SLOT_NONE)
      draw_centered_text(28, "Warmup mode - collisions disabled");
    menu_draw();
    if (shell_opts.glfinish && wexo_gl_ready()) glFinish();
    // Once the window is gone no further step runs; main_loop sees the flag and returns.
    if (!wexo_gl_end_frame(w)) {
      loop.window_gone = 1;
      return;
    }
  }
  if (shell_audio()) {
    float factor;
    // Silent when paused or in the editor. Behind a menu a local rider is silent and other riders
    // drop to a quarter volume.
    if (loop.paused || loop.mode == 2)
      factor = 0;
    else if (menu_screen < 0)
      factor = 1;
    else
      factor = watched_local() ? 0.0f : 0.25f;
    float volume = factor * (float)cfg_volume.value * 0.1f;
    for (int i = 0; i < RIDER_SLOTS; i++)
      if (rider_bike[i] && engine_sound_has_voice(i))
        engine_sound_render(rider_bike[i], engine_sound_slot(i), i, volume);
    wexo_audio_update(shell_audio());
  }

  double now = pacing_advance();
  int cx = loop.axis_cursor_x ? wexo_axis_read(loop.axis_cursor_x) : 0;
  int cy = loop.axis_cursor_y ? wexo_axis_read(loop.axis_cursor_y) : 0;
  int moved = cx != cursor_x || cy != cursor_y;
  cursor_x = cx, cursor_y = cy;
  ui_cursor_x = cx, ui_cursor_y = cy;
  // Highlighting follows a moving pointer only, so a resting one does not override a choice made
  // with the keys.
  if (menu_screen >= 0 && moved) {
    if (!loop.cursor_held && !menu_capture_active()) {
      if ((menu_screen >= 0 && menu_screen <= 13) || menu_screen == 16) {
        int hit = ui_list_hit(menu_hit_list(menu_screen));
        if (hit >= 0) menu_highlight = hit;
      }
    } else if (loop.cursor_held) {
      menu_key(16);
    }
  }
  // Cleared before the steps, so a change noticed while they run stays set through the next
  // frame's drawing.
  screen_changed = 0;
  while (loop.simulated < loop.target) loop_step(now);

  if (shell_opts.warp && loop.mode != 5 && standings_count > 0 && rider_bike[standings_live[0].slot] &&
      race_laps_done(rider_bike[standings_live[0].slot]) >= final_lap) {
    int rotated[RIDER_SLOTS];
    // Moves each entry one slot on, with the last going to the front: the next warped race has the
    // same riders in shifted slots.
    for (int i = 0; i < RIDER_SLOTS; i++) rotated[(i + 1) % RIDER_SLOTS] = race_lineup[i];
    memcpy(race_lineup, rotated, sizeof rotated);
    race_start(race_lineup, 0, cfg_record.current, (int)(60.0 * cfg_minutes.value * 128.0), (int)cfg_laps.value,
               cfg_skill.current);
  }
  if (loop.mode != 5) terrain_background_step(terrain);
  con_expire(game_clock);
}

void main_loop(WexoWindow *w) {
  for (;;) {
    if (quit_requested) return;
    loop_frame(w);
    if (loop.window_gone) return;
    // A close request ends the game after this frame even when no step ran to take
    // its event (a frame rate so high that steps are rare, or a full event ring): the
    // queue is read up to it, since nothing else will step any more.
    if (!quit_requested && wexo_quit_requested(w)) {
      int code, pressed;
      // Other events are discarded here. The loop ends at the close request, and the flag is set
      // afterwards even if the queue held none.
      while (!quit_requested && loop_hooks.next_event(w, &code, &pressed))
        if (code == WEXO_CLOSE_REQUEST) dispatch_event(code, pressed);
      quit_requested = 1;
    }
  }
}
