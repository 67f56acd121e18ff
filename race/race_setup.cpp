// Race set-up: every race begins here. Frees the previous riders, shuffles the
// robots, picks the gate drop, (re)loads the track, puts the line-up on the
// starting grid and opens the demo files. Also the time trial's restart.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/model/model.h"
#include "core/texture/texture.h"
#include "core/util/console.h"
#include "core/util/digest.h"
#include "platform/wexo.h"
#include "race/demo.h"
#include "race/net/net.h"
#include "race/race.h"
#include "race/robot/autopilot.h"
#include "race/series.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "sim/sound/engine_sound.h"
#include "world/scene/scene.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"
#include "world/track/track.h"

// Builds a race in one long pass: the old riders and demo streams go, the track is reloaded if
// needed, and each slot of the line-up gets a bike, a driver and a place on the grid. robot_order
// and next_robot link the steps: race_start shuffles the rows, robot_pick swaps a wanted row to
// the cursor, and the grid loop uses up one row per robot. The order matters: race_tick seeds the
// shuffle before it is cleared, and the riding lines are saved under the old skill before the new
// ones load.
const char *race_demo_file;
int robot_order[ROBOT_RIDER_COUNT];
// Index into robot_order of the next unused row; the rows before it are already on the grid.
static int next_robot;

void race_loading_frame(const char *message) {
  WexoWindow *w = wexo_current_window();
  FrameInfo *f = w ? wexo_gl_begin_frame(w) : NULL;
  if (!f) return;
  scene_projection(f->width, f->height);
  scene_loading_screen(message);
  wexo_gl_end_frame(w);
  wexo_gl_present(w);  // it stays up while the loading goes on
}

// Terrain height at the vertex under (x, z), indices clamped into the field.
static float vertex_height(float x, float z) {
  const Terrain *t = terrain;
  int n = t->verts_per_side;
  // Without a usable height field the ground counts as 0. The negated test also turns away a NaN
  // spacing.
  if (!t->heights || n <= 0 || !(t->spacing > 0.0f)) return 0.0f;
  double fi = x / t->spacing, fj = z / t->spacing;
  // The range is tested before the cast, so a far-off position can't overflow the int. With 257
  // vertices at spacing 1, x = 300.5 gives 256, x = -3 gives 0 and x = 12.7 gives 12.
  int i = fi >= n - 1 ? n - 1 : fi > 0 ? (int)fi : 0;
  int j = fj >= n - 1 ? n - 1 : fj > 0 ? (int)fj : 0;
  return t->heights[j * n + i];
}

// Raises the bike in quarter feet from the ground until it is clear of it.
static void place_bike(Bike *b, float x, float z, float heading) {
  float h = vertex_height(x, z);
  // A bike is a few feet tall: 4000 steps (1000 ft) only end a broken field.
  for (int tries = 0; tries < 4000; tries++) {
    // Each try poses the bike afresh with the full height h instead of nudging it up from the last
    // try.
    bike_reset_pose(b);
    bike_rotate(b, 0.0f, 1.0f, 0.0f, heading);
    bike_translate(b, x, h, z);
    // Raised before the test, so the bike keeps the height it was tried at: from ground 10 it
    // tries 10, 10.25, 10.5 and stays at the first clear one.
    h += 0.25f;
    if (!bike_collide_terrain(b)) break;
  }
}

// A robot row whose bike name holds want (or whose number is want when
// number is set) moves from the back of the shuffled order to the next position.
static void robot_pick(const char *want, int by_number) {
  // Rows before next_robot are in use and must not move. Without a match the order stays as it is,
  // and the caller simply gets the next shuffled row.
  for (int p = ROBOT_RIDER_COUNT - 1; p > next_robot; p--) {
    const RobotRiderIdentity *r = robot_rider(robot_order[p]);
    if (!r) continue;
    // A number must match in full, a bike name only in part: "125" finds "kx125".
    int hit = by_number ? strcmp(r->number, want) == 0 : strstr(r->bike, want) != NULL;
    if (!hit) continue;
    int t = robot_order[p];
    // A swap keeps every row in the order exactly once, so no robot can appear twice.
    robot_order[p] = robot_order[next_robot];
    robot_order[next_robot] = t;
    return;
  }
}

static void free_riders(void) {
  wexo_log("Deallocating bikes\n");
  for (int i = 0; i < RIDER_SLOTS; i++) {
    engine_sound_free(i);
    // The slot is cleared right after the free, because other code walks rider_bike and skips null
    // entries.
    bike_free(rider_bike[i]);
    rider_bike[i] = NULL;
    rider_driver[i] = DRIVER_STATES;  // an empty slot
  }
  standings_count = 0;
  wexo_log("Finished deallocating bikes\n");
}

static const char *choice_text(const UiChoice *c) {
  return c->choices && c->current >= 0 && c->current < c->count ? c->choices[c->current] : NULL;
}

// Line-up codes: 0 is empty or a recorded demo rider, 1 the human, 2 any robot, 3 a robot on a
// 125, 4 one on a 250, 5 a network rider, and 1000 + n the robot with number n. A null line-up
// means a time trial.
void race_start(const int *kinds, int play, int record, int ticks, int laps, int skill) {
  int online = net_online();

  // 1-2.
  series_record_result();
  race_loading_frame("Resetting...");

  // 3. Robot order: from the previous race's last tick.
  for (int i = 0; i < ROBOT_RIDER_COUNT; i++) robot_order[i] = i;
  // Must run before race_tick is zeroed below. The same last tick gives the same robot order.
  rng_seed((uint32_t)race_tick);
  for (int i = ROBOT_RIDER_COUNT - 1; i >= 1; i--) {
    uint32_t r = rng_next();
    // j is always below i, so each step moves the entry at i, and i never reaches 0, which would
    // make the modulo divide by zero.
    int j = (int)((r >> 16) % (uint32_t)i);
    int t = robot_order[i];
    robot_order[i] = robot_order[j];
    robot_order[j] = t;
  }
  next_robot = 0;

  // 4-5. Riding lines saved and emptied, demo streams closed.
  race_loading_frame("Remembering lines...");
  if (track_loaded()) {
    const char *file = lines_file_name(lines_skill);
    // lines_skill still names the skill of the race that just ended, so the lines go back to the
    // file they belong to; -1 means there is none.
    if (lines_skill != -1 && file) lines_save(file);
    lines_clear();
    demo_play_close();
  }
  demo_record_close();
  demo_play_close();

  // 6-7.
  race_loading_frame("Cleaning up...");
  free_riders();
  race_tick = 0;
  race_length_ticks = ticks;
  race_laps = laps;
  robot_warmup_ticks = 640;

  // 8. Gate drop between 13 and 15 s.
  double u = (double)(rng_next() & 0x7FFFFFFFu) / 2147483648.0;
  // u lies in [0, 1), so the tick lies in 1664 to 1919; u = 0.5 gives 14 s, or 1792 ticks. A
  // network race replaces it on the next line.
  gate_drop_tick = (int)((2.0 * u + 13.0) * 128.0);
  if (online) gate_drop_tick = net_race_drop_tick();

  // 9-10.
  time_trial = kinds == NULL;
  char name[TRACK_NAME_MAX];
  name[0] = 0;
  int playing = 0;
  if (play && race_demo_file && demo_play_open(race_demo_file, name, (int)sizeof name)) {
    // A demo is played only on a track that is installed: its header names a
    // folder that then becomes a path.
    for (int i = 0; i < track_list.count && !playing; i++) playing = strcmp(track_list.names[i], name) == 0;
    if (!playing) {
      wexo_log("The demo's track '%.200s' is not installed\n", name);
      demo_play_close();
    }
  }
  if (!playing) {
    // Drops the name a rejected demo left behind. If the menu choice is out of range too, the name
    // stays empty.
    name[0] = 0;
    if (online) {
      net_race_track(name, (int)sizeof name);
    } else if (cfg_track.current >= 0 && cfg_track.current < track_list.count) {
      snprintf(name, sizeof name, "%s", track_list.names[cfg_track.current]);
    }
  }

  // 11. (Re)load the track.
  if (!track_loaded() || strcmp(name, track_folder) != 0 || (online && terrain->heights_modified) ||
      force_reload) {
    // A forced reload is used up here, so it works once.
    force_reload = 0;
    if (track_loaded()) track_free();
    // Both generations move on before the track and bikes load; the sweep and purge follow only
    // after the last bike is created.
    texture_generation++;
    model_generation++;
    texture_bytes = 0;
    snprintf(track_folder, sizeof track_folder, "%s", name);
    // On failure the old riders are already gone and no grid is built.
    if (!track_load()) return;
  }
  // 12.
  if (online) terrain->edit_lock = 1;

  // 13. Working line-up.
  int lineup[RIDER_SLOTS];
  if (kinds) {
    // Works on a copy, since the steps below change entries; the caller must pass RIDER_SLOTS of
    // them.
    memcpy(lineup, kinds, sizeof lineup);
  } else {
    memset(lineup, 0, sizeof lineup);
    lineup[0] = 1;
    last_lap_ticks = best_lap_ticks = 0;
    // 300 s is far past the latest local gate drop of 1919 ticks, so a time trial runs as if the
    // start were long over.
    race_tick = 300 * 128;
  }

  // 14. Watched slot; only the first human counts.
  int recorded = playing ? demo_play_rider_count() : 0;
  int any = -1;
  for (int i = 0; i < RIDER_SLOTS && any < 0; i++)
    if (lineup[i] != 0) any = i;
  if (any >= 0) {
    watched_slot = any;
  } else if (recorded == 0) {
    // With nobody in the line-up and no recorded riders, one robot keeps the grid from being
    // empty.
    lineup[0] = 2;
  } else {
    watched_slot = 0;
  }
  int human = -1;
  for (int i = 0; i < RIDER_SLOTS; i++)
    if (lineup[i] == 1) {
      if (human < 0) {
        human = i;
        watched_slot = i;
      } else {
        // A second human becomes 0, so the slot stays empty or goes to the next recorded rider.
        lineup[i] = 0;
      }
    }

  // 15.
  lines_load(skill);

  // 16. The grid.
  race_loading_frame("Loading bikes...");
  // Recorded riders fill the slots of kind 0 in order, one after the other.
  int next_recorded = 0;
  for (int slot = 0; slot < RIDER_SLOTS; slot++) {
    int kind = lineup[slot];
    RiderNames names;
    memset(&names, 0, sizeof names);
    int driver = DRIVER_STATES;
    const RobotRiderIdentity *robot = NULL;
    if (kind == 1) {
      driver = DRIVER_LOCAL;
      if (online) {
        if (!net_rider_texts(slot, &names)) continue;
      } else {
        names.number = cfg_number.text;
        names.bike = choice_text(&cfg_bike);
        names.gear = skin_path(0, cfg_rider_texture.current);
        names.helmet = skin_path(1, cfg_head_texture.current);
        names.graphics = skin_path(2, cfg_bike_texture.current);
        names.wheels = skin_path(3, cfg_wheel_texture.current);
      }
    } else if (kind == 2 || kind == 3 || kind == 4 || kind >= 1000) {
      driver = DRIVER_ROBOT;
      if (kind == 3) robot_pick("125", 0);
      if (kind == 4) robot_pick("250", 0);
      if (kind >= 1000) {
        char number[16];
        // Kind 1087 looks for number "87".
        snprintf(number, sizeof number, "%d", kind - 1000);
        robot_pick(number, 1);
      }
      // Once all robot rows are used up, the remaining robot slots stay empty.
      if (next_robot >= ROBOT_RIDER_COUNT) continue;
      robot = robot_rider(robot_order[next_robot]);
      if (!robot) continue;
      names.number = robot->number;
      names.bike = robot->bike;
      names.gear = robot->gear;
      names.helmet = robot->helmet;
      names.graphics = robot->graphics;
      names.wheels = robot->wheels;
    } else if (kind == 5) {
      if (!net_rider_texts(slot, &names)) continue;
    } else if (kind == 0) {
      if (next_recorded >= recorded || !demo_play_rider(next_recorded, &names)) continue;
      next_recorded++;
    } else {
      continue;  // 6..999 are not used
    }
    if (!names.bike) names.bike = "";
    if (kind == 0 || kind == 5 || (online && kind == 1)) {
      // names from a demo file or a peer: only data names inside the data folders
      names.gear = bike_peer_texture_name(names.gear);
      names.helmet = bike_peer_texture_name(names.helmet);
      names.graphics = bike_peer_texture_name(names.graphics);
      names.wheels = bike_peer_texture_name(names.wheels);
    }

    // Grid place.
    float x, z, heading;
    if (online && kind != 1) {
      x = 25.0f * (float)slot + 25.0f;
      z = 25.0f;
      heading = 0.0f;
    } else {
      int index = slot;
      if (online && kind == 1 && net_race_slot() != SLOT_NONE) index = net_race_slot();
      if (starting_gate_count > 0) {
        // With 20 gates, index 23 takes gate 3 in row 1 and stands 10.625 ft behind it; row 0
        // stands 0.625 ft behind.
        int g = index % starting_gate_count, row = index / starting_gate_count;
        heading = starting_gate_angle[g];
        float d = ((float)row + 1.0f / 16.0f) * 10.0f;
        x = starting_gate_pos[g][0] + d * sinf(heading);
        z = starting_gate_pos[g][2] + d * cosf(heading);
      } else {
        // A track without starting gates gets a row 5 ft apart, starting at the middle of the
        // terrain.
        x = 5.0f * (float)index + terrain->world_size / 2.0f;
        z = terrain->world_size / 2.0f;
        heading = 0.0f;
      }
    }

    Bike *b = bike_create(world, bike_model_rename(names.bike), slot, names.number ? names.number : "",
                          names.gear, names.helmet, names.graphics, names.wheels);
    rider_bike[slot] = b;
    rider_driver[slot] = driver;
    engine_sound_load(engine_sound_slot(slot), b, names.graphics);
    place_bike(b, x, z, heading);
    if (driver == DRIVER_LOCAL) {
      // Read only after place_bike, which may have raised the bike.
      const dReal *p = dBodyGetPosition(bike_frame_body(b));
      for (int k = 0; k < 3; k++) start_position[k] = (float)p[k];
      false_start_hold = 0;
    }
    if (driver == DRIVER_STATES)
      bike_disable(b);
    else
      bike_enable(b);
    if (driver == DRIVER_ROBOT) {
      bike_set_personality(b, shell_opts.practice ? "tester" : robot->personality);
      // The row counts as used only once its bike exists.
      next_robot++;
    }
  }

  // 17.
  if (record) demo_record_open();

  // 18. Particle pool: nothing flying, every particle free and hidden.
  particle_active_list = NULL;
  particle_free_list = &particle_slots[0];
  for (int i = 0; i < PARTICLE_COUNT; i++) {
    particle_slots[i].next = i + 1 < PARTICLE_COUNT ? &particle_slots[i + 1] : NULL;
    int bb = particle_slots[i].billboard;
    if (bb >= 0 && bb < track_billboards.count) ((Billboard *)track_billboards.data)[bb].texture = 0;
  }

  // 19 (lines_load marked every line never picked). 20.
  char text[64];
  snprintf(text, sizeof text, "%d MB texture memory used\n", texture_bytes >> 20);
  con_print(text);
  tex_sweep();
  model_purge();

  // 21.
  if (race_length_ticks == 0) {
    // Rounded up: 5 laps give half way at lap 3, 4 laps at lap 2.
    half_way_lap = (race_laps + 1) / 2;
    final_lap = race_laps;
  } else {
    half_way_lap = final_lap = 1000000;
  }
  for (int g = 0; g < starting_gate_count; g++) starting_gate_drop[g] = 1.0f;
  if (debug_level) wexo_log("Gate drop at tick %d\n", gate_drop_tick);

  // 22-23.
  if (time_trial) time_trial_restart();
  // Asked again because time_trial_restart closes the recording.
  if (record && demo_recording()) {
    if (online)
      demo_record_frame_net();
    else
      demo_record_frame();
  }
  if (playing) demo_play_frame();

  // 24-26.
  results_final = 0;
  race_results_update();
  // The watched slot may have ended up without a bike; the standings just rebuilt supply the
  // leader instead.
  if (watched_slot < 0 || watched_slot >= RIDER_SLOTS || !rider_bike[watched_slot])
    if (standings_count > 0) watched_slot = standings_live[0].slot;
  // Contact joints made before or during placing must not act on the first step.
  if (contact_group) dJointGroupEmpty(contact_group);

  // 27-28.
  Bike *w = watched_slot >= 0 && watched_slot < RIDER_SLOTS ? rider_bike[watched_slot] : NULL;
  if (w && rider_driver[watched_slot] == DRIVER_LOCAL) bike_setup_apply(w);
  if (w) {
    const dReal *p = dBodyGetPosition(bike_frame_body(w));
    float pos[3] = {(float)p[0], (float)p[1] + 5.0f, (float)p[2]};
    shell_free_camera_place(pos);
  }
}

void time_trial_restart(void) {
  demo_play_close();
  demo_record_close();
  // Only slot 0 rides a time trial, so the others are emptied.
  for (int i = 1; i < RIDER_SLOTS; i++) {
    engine_sound_free(i);
    bike_free(rider_bike[i]);
    rider_bike[i] = NULL;
    rider_driver[i] = DRIVER_STATES;
  }
  Bike *b = rider_bike[0];
  if (!b || timing_gate_count <= 0) return;
  // With a first lap of 12 positions the bike goes to position 10; short laps stop at 0.
  int p = first_lap_count - 2;
  if (p < 0) p = 0;
  int g = gates_sequence_gate(p);
  if (g < 0 || g >= timing_gate_count) return;
  const TimingGate *gate = &gate_table[g];
  // The bike's forward axis is -z at heading 0, hence the negated direction.
  float heading = atan2f(-gate->dir[0], -gate->dir[2]);
  place_bike(b, gate->pos[0], gate->pos[2], heading);
  if (contact_group) dJointGroupEmpty(contact_group);
  // Progress is cut back to the same position the bike was placed at, so the two agree.
  bike_progress_truncate(b, p);
  last_lap_ticks = 0;
  race_results_update();
}
