// Loads a track in a process of its own (the data folders at a game folder,
// the home folder where a test saved an edited copy), writes the loaded tables
// as text, then races robots round it.
//   vl_track_check GAME_DIR XDG_DATA_HOME TRACK OUT_FILE [ROBOTS LAPS]
// OUT_FILE gets the track dump, then "race riders R finished F finite 1 ticks T".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "editor/track_dump.h"
#include "race/race.h"
#include "race/race_harness.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/track/track.h"

int main(int argc, char **argv) {
  if (argc != 5 && argc != 7) {
    fprintf(stderr, "usage: vl_track_check GAME_DIR XDG_DATA_HOME TRACK OUT_FILE [ROBOTS LAPS]\n");
    return 1;
  }
  int robots = argc == 7 ? atoi(argv[5]) : 1, laps = argc == 7 ? atoi(argv[6]) : 0;
  race_harness_begin(argv[1]);
  setenv("XDG_DATA_HOME", argv[2], 1);  // before the first file is opened
  if (race_harness_start(argv[3], robots > 0 ? robots : 1, laps > 0 ? laps : 1, 2, 1) < 0) {
    fprintf(stderr, "vl_track_check: the track did not load\n");
    return 1;
  }
  std::string out = track_dump();
  int ticks = 0, finite = 1;
  if (laps > 0) {
    // a lap of the starter tracks takes a robot well under three minutes
    int limit = laps * 240 * 128;
    while (ticks < limit && race_harness_finished() < race_harness_riders()) {
      race_harness_tick();
      ticks++;
      if (!race_harness_finite()) {
        finite = 0;
        break;
      }
    }
  }
  char line[128];
  snprintf(line, sizeof line, "race riders %d finished %d finite %d ticks %d\n", race_harness_riders(),
           race_harness_finished(), finite, ticks);
  out += line;
  race_harness_end();
  FILE *f = fopen(argv[4], "wb");
  if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
    fprintf(stderr, "vl_track_check: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
