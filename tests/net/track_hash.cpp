// Prints the 20-byte hash of a track of the built game folder in hex, for the
// race server of the whole-program network test. With a home folder, the track's
// files there (a player's own copy of one of them) count as the game finds them.
//   vl_track_hash GAME_DIR TRACK [HOME]
#include <stdio.h>
#include <stdlib.h>
#include "core/files/files_local.h"
#include "race/race_harness.h"
#include "world/track/track.h"

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) return 2;
  race_harness_begin(argv[1]);
  if (argc == 4) {
    setenv("XDG_DATA_HOME", argv[3], 1);
    fs_reset();
  }
  if (race_harness_start(argv[2], 0, 1, 0, 0) < 0) return 1;
  for (int i = 0; i < 20; i++) printf("%02x", track_hash[i]);
  printf("\n");
  race_harness_end();
  return 0;
}
