// Records the starter pack's demo: a race of the game's own robots on the starter
// track, set up and run headless by the game's race code, written as
// "<game folder>/demos/default.vldemo". Deterministic: a fixed robot order and
// gate drop (race tick 0 at set-up), no window, no sound.
//
//   vl_demo_maker GAME_FOLDER
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <ode/ode.h>

#include "core/files/files.h"
#include "race/demo.h"
#include "race/race.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/track/track.h"

static int no_desc(const char *, char *, int) { return 0; }

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s GAME_FOLDER\n", argv[0]);
    return 2;
  }
  const char *game = argv[1];
  char home[] = "/tmp/vl_demo_XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", game, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  dInitODE2(0);
  world = dWorldCreate();
  dWorldSetGravity(world, 0, -32, 0);
  contact_group = dJointGroupCreate(0);
  const char *const *files = fs_list_files();
  int n = 0;
  while (files && files[n]) n++;
  if (!shell_build_track_list(&track_list, files, n, no_desc)) return 1;
  cfg_track.current = -1;
  for (int i = 0; i < track_list.count; i++)
    if (strcmp(track_list.names[i], "rabbithill") == 0) cfg_track.current = i;
  if (cfg_track.current < 0) {
    fprintf(stderr, "the starter track is not in %s\n", game);
    return 1;
  }
  race_slots_reset();
  int lineup[RIDER_SLOTS] = {0};
  const int robots = 8;
  for (int i = 0; i < robots; i++) lineup[i] = 2;
  race_tick = 0;
  race_start(lineup, 0, 1, 0, 1, 2);
  if (!track_loaded() || !demo_recording()) {
    fprintf(stderr, "the race did not start recording\n");
    return 1;
  }
  // One lap; at most 3 minutes of race, and 5 s past the first finisher.
  int first_done = -1;
  for (int t = 0; t < 180 * 128; t++) {
    world_tick();
    int done = 0;
    for (int i = 0; i < RIDER_SLOTS; i++)
      if (rider_bike[i] && rider_bike[i]->finished) done++;
    if (done && first_done < 0) first_done = race_tick;
    if (done == robots || (first_done >= 0 && race_tick - first_done > 5 * 128)) break;
  }
  int ticks = race_tick;
  demo_record_close();
  std::string from = std::string(home) + "/Vorlane/demos/default.vldemo";
  std::string dir = std::string(game) + "/demos", to = dir + "/default.vldemo", tmp = to + ".tmp";
  mkdir(dir.c_str(), 0755);
  FILE *in = fopen(from.c_str(), "rb"), *out = in ? fopen(tmp.c_str(), "wb") : nullptr;
  int ok = in && out;
  char buf[65536];
  size_t got;
  while (ok && (got = fread(buf, 1, sizeof buf, in)) > 0) ok = fwrite(buf, 1, got, out) == got;
  if (in) fclose(in);
  if (out && fclose(out) != 0) ok = 0;
  if (ok && rename(tmp.c_str(), to.c_str()) != 0) ok = 0;
  unlink(from.c_str());
  if (!ok) {
    unlink(tmp.c_str());
    fprintf(stderr, "could not write %s\n", to.c_str());
    return 1;
  }
  printf("Recorded %d robots for %.1f s into %s\n", robots, ticks / 128.0, to.c_str());
  return 0;
}
