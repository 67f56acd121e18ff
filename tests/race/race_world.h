// The live world of the tests that run whole races in-process: ODE with the game's
// gravity and contact group, the track list of the built game folder, empty rider
// slots at tick 0; and its orderly tear-down (bikes, slots, track, ODE, list).
#ifndef TESTS_RACE_WORLD_H
#define TESTS_RACE_WORLD_H

#include <gtest/gtest.h>
#include <ode/ode.h>

#include "core/files/files.h"
#include "race/race.h"
#include "race_home.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/track/track.h"

inline int race_world_no_desc(const char *, char *, int) { return 0; }

inline void race_world_open() {
  race_test_home();
  dInitODE2(0);
  world = dWorldCreate();
  dWorldSetGravity(world, 0, -32, 0);
  contact_group = dJointGroupCreate(0);
  const char *const *files = fs_list_files();
  int n = 0;
  while (files && files[n]) n++;
  ASSERT_TRUE(shell_build_track_list(&track_list, files, n, race_world_no_desc));
  race_slots_reset();
  race_tick = 0;
}

inline void race_world_close() {
  for (int i = 0; i < RIDER_SLOTS; i++) {
    bike_free(rider_bike[i]);
    rider_bike[i] = nullptr;
  }
  race_slots_reset();
  track_free();
  track_folder[0] = 0;
  dJointGroupDestroy(contact_group);
  dWorldDestroy(world);
  dCloseODE();
  contact_group = nullptr;
  world = nullptr;
  shell_free_list(&track_list);
}

#endif
