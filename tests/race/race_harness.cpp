// Headless whole races on the starter pack (see race_harness.h).
#include "race/race_harness.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <ode/ode.h>

#include "race/race.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/track/track.h"

// Builds a physics world, runs a race in it tick by tick and reports on the riders, all through
// the game's own globals, so one race exists at a time. Begin comes first, then start, then any
// number of ticks with the queries between them, and end last. Begin and end can be repeated in
// one process, because ODE is initialised once and stays open.
static int harness_ode;

void race_harness_begin(const char *game_dir) {
  static char home[] = "/tmp/vl_race_XXXXXX";
  static int made;
  // mkdtemp fills in the template in place, so later calls reuse the same folder.
  if (!made && mkdtemp(home)) made = 1;
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", game_dir, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  if (!harness_ode) {
    dInitODE2(0);
    harness_ode = 1;
  }
  world = dWorldCreate();
  dWorldSetGravity(world, 0, -32, 0);
  contact_group = dJointGroupCreate(0);
  race_slots_reset();
  race_tick = 0;
}

void race_harness_end(void) {
  // Riders go before the world, since dWorldDestroy destroys every body still in it.
  for (int i = 0; i < RIDER_SLOTS; i++) {
    bike_free(rider_bike[i]);
    rider_bike[i] = nullptr;
  }
  track_free();
  track_folder[0] = 0;
  dJointGroupDestroy(contact_group);
  dWorldDestroy(world);
  contact_group = nullptr;
  world = nullptr;
  // Cleared, not freed: these point at static arrays in race_harness_start.
  track_list.names = track_list.display = nullptr;
  track_list.count = 0;
}

double race_harness_start(const char *track, int robots, int laps, int skill, int seed) {
  static char name[256];
  static char *names[1] = {name}, *display[1] = {name};
  snprintf(name, sizeof name, "%s", track);
  track_list.names = names;
  track_list.display = display;
  track_list.count = 1;
  cfg_track.current = 0;
  int lineup[RIDER_SLOTS] = {0};
  // 2 puts a robot in the slot, 0 leaves it empty; robots beyond RIDER_SLOTS are dropped.
  for (int i = 0; i < robots && i < RIDER_SLOTS; i++) lineup[i] = 2;
  race_tick = seed;
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  race_start(lineup, 0, 0, 0, laps, skill);
  clock_gettime(CLOCK_MONOTONIC, &b);
  if (!track_loaded()) return -1.0;
  // The nanosecond part may be negative: 1.9 s to 2.1 s gives 1 - 0.8 = 0.2.
  return (double)(b.tv_sec - a.tv_sec) + (double)(b.tv_nsec - a.tv_nsec) * 1e-9;
}

void race_harness_tick(void) { world_tick(); }

int race_harness_finished(void) {
  int n = 0;
  for (int i = 0; i < RIDER_SLOTS; i++)
    if (rider_bike[i] && rider_bike[i]->finished) n++;
  return n;
}

int race_harness_riders(void) {
  int n = 0;
  for (int i = 0; i < RIDER_SLOTS; i++) n += rider_bike[i] != nullptr;
  return n;
}

int race_harness_finite(void) {
  for (int s = 0; s < RIDER_SLOTS; s++) {
    Bike *b = rider_bike[s];
    if (!b) continue;
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      dBodyID body = b->body[i];
      const dReal *arrays[4] = {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body),
                                dBodyGetQuaternion(body)};
      for (int a = 0; a < 4; a++)
        for (int k = 0; k < (a == 3 ? 4 : 3); k++)
          if (!isfinite(arrays[a][k])) return 0;
    }
  }
  return 1;
}

static uint64_t fnv(uint64_t h, const void *data, size_t n) {
  const unsigned char *p = (const unsigned char *)data;
  for (size_t i = 0; i < n; i++) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Pass the previous result back in to chain ticks. Raw bytes are hashed, so the smallest rounding
// difference changes the result. Empty slots add nothing.
uint64_t race_harness_hash(uint64_t h) {
  for (int s = 0; s < RIDER_SLOTS; s++) {
    Bike *b = rider_bike[s];
    if (!b) continue;
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      dBodyID body = b->body[i];
      h = fnv(h, dBodyGetPosition(body), 3 * sizeof(dReal));
      h = fnv(h, dBodyGetQuaternion(body), 4 * sizeof(dReal));
      h = fnv(h, dBodyGetLinearVel(body), 3 * sizeof(dReal));
      h = fnv(h, dBodyGetAngularVel(body), 3 * sizeof(dReal));
    }
  }
  return h;
}

// Includes vertical speed; b must not be null.
float race_harness_speed(const Bike *b) {
  const dReal *v = dBodyGetLinearVel(b->body[BIKE_FRAME]);
  return (float)sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}
