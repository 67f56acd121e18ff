// The world tick: every rider advances by one 1/128 s step, in a fixed order.
// Contact joints made before the world step act in it; forces that the force
// model adds after it act in the next one.
#include <math.h>
#include <string.h>

#include "core/util/console.h"
#include "core/util/util.h"
#include "race/demo.h"
#include "race/net/net.h"
#include "race/race.h"
#include "race/robot/autopilot.h"
#include "sim/bike/bike.h"
#include "sim/bike/bike_state.h"
#include "sim/physics/objgrid.h"
#include "sim/physics/physics.h"
#include "sim/roost/roost.h"
#include "world/track/track.h"

Bike *rider_bike[RIDER_SLOTS];
int rider_driver[RIDER_SLOTS];

int race_tick;
int gate_drop_tick;
int race_length_ticks;
int race_laps;
int half_way_lap = 1000000, final_lap = 1000000;
int robot_warmup_ticks = 640;
int time_trial;
int best_lap_ticks, last_lap_ticks;
int results_final;
float start_position[3];
int false_start_hold;

int force_reload;
int lines_skill = -1;
int race_lineup[RIDER_SLOTS];

dWorldID world;
dJointGroupID contact_group;

StandingEntry standings_live[RIDER_SLOTS];
int standings_count;
StandingEntry standings_final[RIDER_SLOTS];

void race_slots_reset(void) {
  for (int i = 0; i < RIDER_SLOTS; i++) {
    rider_bike[i] = NULL;
    rider_driver[i] = DRIVER_STATES;
    race_lineup[i] = 0;
  }
  standings_count = 0;
}

// Online, the local rider is held after moving off before the gate drop.
static void false_start_rule(Bike *b) {
  if (false_start_hold > 0) {
    false_start_hold--;
    bike_front_brake_set(b, 1.0f);
    bike_rear_brake_set(b, 1.0f);
    bike_back_up_set(b, 0.0f);
    bike_clutch_set(b, 0.0f);
    bike_throttle_set(b, 0.0f);
    bike_sit_dab_set(b, 1.0f);
    return;
  }
  if (race_tick <= gate_drop_tick) {
    const dReal *p = dBodyGetPosition(bike_frame_body(b));
    double dx = p[0] - start_position[0], dy = p[1] - start_position[1], dz = p[2] - start_position[2];
    if (dx * dx + dy * dy + dz * dz >= 9.0) {
      false_start_hold = 15 * 128 + (gate_drop_tick - race_tick);
      con_print("15 second false start penalty");
    }
  }
}

static void collide_offline(void) {
  Bike *list[RIDER_SLOTS];
  int n = 0;
  for (int i = 0; i < RIDER_SLOTS; i++) {
    Bike *b = rider_bike[i];
    if (!b) continue;
    if (rider_driver[i] == DRIVER_STATES) {
      bike_noop(b);
      continue;
    }
    list[n++] = b;
    objgrid_collide_rider(b);
  }
  heap_sort(list, n, (int)sizeof(Bike *), rider_cmp_speed);
  for (int a = 0; a < n; a++)
    for (int b = a + 1; b < n; b++) bike_collide_bike(list[a], list[b], 0);
}

static void collide_online(void) {
  Bike *list[RIDER_SLOTS];
  int n = 0;
  int local = net_local_slot();
  for (int i = 0; i < RIDER_SLOTS; i++) {
    Bike *b = rider_bike[i];
    if (!b || rider_driver[i] != DRIVER_STATES) continue;
    if (i == local || (race_tick - net_last_state_tick(i)) / 128.0 < 1.0) {
      list[n++] = b;
      bike_noop(b);
    }
  }
  if (local != SLOT_NONE && local >= 0 && local < RIDER_SLOTS && rider_bike[local]) {
    Bike *me = rider_bike[local];
    objgrid_collide_rider(me);
    if (net_race_slot() != SLOT_NONE) {
      heap_sort(list, n, (int)sizeof(Bike *), rider_cmp_speed);
      for (int r = 0; r < n; r++) bike_collide_bike(me, list[r], 1);
    }
  }
}

void world_tick(void) {
  int online = net_online();

  // 1. Remote riders follow their received states.
  if (online) {
    for (int i = 0; i < RIDER_SLOTS; i++) {
      Bike *b = rider_bike[i];
      if (!b || rider_driver[i] != DRIVER_STATES) continue;
      if (net_race_slot() == SLOT_NONE) {
        uint8_t state[64];
        if (bike_state_at_tick(i, state, race_tick - 127)) bike_state_unpack(b, state, 5, 1);
      } else {
        int behind = race_tick - net_last_state_tick(i);
        if (behind > 0) bike_extrapolate(b, behind < 64 ? behind : 64);
      }
    }
  }

  // 2. Laps done before this tick, for the time trial's lap end.
  int player_laps = 0, ghost_laps = 0;
  if (time_trial) {
    if (rider_bike[0]) player_laps = race_laps_done(rider_bike[0]);
    if (rider_bike[1]) ghost_laps = race_laps_done(rider_bike[1]);
  }

  // 3. Collisions.
  if (online)
    collide_online();
  else
    collide_offline();

  // 4. Roost, the first emitter rotating from tick to tick.
  int occupied[RIDER_SLOTS];
  int n = 0;
  for (int i = 0; i < RIDER_SLOTS; i++)
    if (rider_bike[i]) occupied[n++] = i;
  int first = n ? ((race_tick % n) + n) % n : 0;  // a tick from the server may be negative
  for (int i = 0; i < n; i++) {
    int s = occupied[(first + i) % n];
    roost_emit_step(rider_bike[s], rider_driver[s] != DRIVER_STATES);
  }

  // 5-7. The world step; received bikes keep their velocities across it.
  if (online)
    for (int i = 0; i < RIDER_SLOTS; i++)
      if (rider_bike[i] && rider_driver[i] == DRIVER_STATES) bike_save_velocities(rider_bike[i]);
  if (world) dWorldStep(world, 1.0 / 128.0);
  if (contact_group) dJointGroupEmpty(contact_group);
  if (online)
    for (int i = 0; i < RIDER_SLOTS; i++)
      if (rider_bike[i] && rider_driver[i] == DRIVER_STATES) bike_restore_velocities(rider_bike[i]);

  // 8. Robots, the force model and gate progress.
  autopilot_views_begin();
  for (int i = 0; i < RIDER_SLOTS; i++) {
    Bike *b = rider_bike[i];
    if (!b) continue;
    int kind = rider_driver[i];
    if (kind == DRIVER_ROBOT) autopilot_step(b);
    if (online && kind == DRIVER_STATES) bike_disable(b);
    if (online && kind == DRIVER_LOCAL) false_start_rule(b);
    bike_physics_step(b, kind != DRIVER_STATES);
    if (!online || kind == DRIVER_LOCAL) race_progress_step(b);
  }
  autopilot_views_end();

  // 9. Roost clods.
  roost_update();

  // 10. Starting gates fall after the drop (updated until 10 s past it, in real seconds).
  if ((double)race_tick / 128.0 <= (double)gate_drop_tick / 128.0 + 10.0) track_gates_tick();

  // 11. The race clock.
  race_tick++;

  // 12-13. Demo frames hold the state after this tick's physics.
  if (demo_recording()) {
    if (online)
      demo_record_frame_net();
    else
      demo_record_frame();
  }
  if (demo_playing()) demo_play_frame();

  // 14. The time trial's lap end.
  if (time_trial) time_trial_lap_end(player_laps, ghost_laps);
}
