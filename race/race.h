// Race management: the rider slots, the race globals, the ODE world and the
// world tick that advances every rider by one 1/128 s step.
#ifndef RACE_H
#define RACE_H

#include <ode/ode.h>
#include <stdint.h>

struct Bike;

enum { RIDER_SLOTS = 40, SLOT_NONE = 40 };
enum { DRIVER_LOCAL = 0, DRIVER_STATES = 1, DRIVER_ROBOT = 2 };

// ---- rider slots ----
extern Bike *rider_bike[RIDER_SLOTS];
extern int rider_driver[RIDER_SLOTS];

// ---- race globals (filled by race_start) ----
extern int race_tick;
extern int gate_drop_tick;
extern int race_length_ticks;     // 0 = laps only
extern int race_laps;
extern int half_way_lap, final_lap;  // 1000000 until known in timed races
extern int robot_warmup_ticks;    // 640
extern int time_trial;
extern int best_lap_ticks, last_lap_ticks;
extern int results_final;
extern float start_position[3];
extern int false_start_hold;

// The names a rider is built from (texture names may be null: row defaults).
struct RiderNames {
  const char *number, *bike, *gear, *helmet, *graphics, *wheels;
};

// Race set-up's own state.
extern int force_reload;
extern int lines_skill;           // -1 none
extern int race_lineup[RIDER_SLOTS];
// The demo race_start plays when asked to (set by its caller), or null.
extern const char *race_demo_file;
// The shuffled robot rows of the last set-up.
extern int robot_order[80];

// ---- physics world, created at start-up ----
extern dWorldID world;
extern dJointGroupID contact_group;

// ---- standings ----
struct StandingEntry {
  int slot;
  int gates;
  int tick;
};
extern StandingEntry standings_live[RIDER_SLOTS];
extern int standings_count;
extern StandingEntry standings_final[RIDER_SLOTS];

// Advances the whole world by one tick.
void world_tick(void);

// Starts a race (line-up null = time trial).
void race_start(const int *lineup, int play_demo, int record, int race_ticks, int laps, int skill);
// One loading frame with its message while race set-up works (nothing without a window).
void race_loading_frame(const char *message);
// Puts the time-trial rider back in front of the lap line.
void time_trial_restart(void);

// Rebuilds the live standings from the riders' progress.
void race_results_update(void);
// Applies the local rider's settings (suspension, gearing, assists) to the bike.
void bike_setup_apply(Bike *bike);

// Gate progress of one rider (per tick) and its laps done.
void race_progress_step(Bike *rider);
int race_laps_done(Bike *rider);

// Empties every slot: no bike, driver 1, line-up entry 0, standings empty.
void race_slots_reset(void);

#endif
