// Headless whole races: the starter pack's track, race set-up with robots in
// the line-up, the world tick, no window and no sound. Used by the race tests
// and by bench/.
#ifndef TESTS_RACE_RACE_HARNESS_H
#define TESTS_RACE_RACE_HARNESS_H

#include <stdint.h>

struct Bike;

// Data folders at the game folder, a fresh temporary home, ODE and the world.
void race_harness_begin(const char *game_dir);
// Frees the riders, the track and the world.
void race_harness_end(void);
// race_start on the named track with `robots` robots in slots 0.. (the rest
// empty), `laps` laps, riding-line skill 0..2. race_tick is set to `seed`
// first: it seeds the robot order and the gate drop. Returns the seconds the
// set-up took, or -1 when the track did not load.
double race_harness_start(const char *track, int robots, int laps, int skill, int seed);
// One world tick.
void race_harness_tick(void);
// Riders finished, riders in the race.
int race_harness_finished(void);
int race_harness_riders(void);
// 1 when every body of every rider is finite.
int race_harness_finite(void);
// Running 64-bit FNV-1a hash of every body's position, rotation and velocities.
uint64_t race_harness_hash(uint64_t h);
// Frame speed of a rider (ft/s).
float race_harness_speed(const Bike *b);

#endif
