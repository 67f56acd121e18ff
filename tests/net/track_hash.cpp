// Prints the 20-byte hash of a track of the built game folder in hex, for the
// race server of the whole-program network test.
//   vl_track_hash GAME_DIR TRACK
#include <stdio.h>
#include "race/race_harness.h"
#include "world/track/track.h"

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  race_harness_begin(argv[1]);
  if (race_harness_start(argv[2], 0, 1, 0, 0) < 0) return 1;
  for (int i = 0; i < 20; i++) printf("%02x", track_hash[i]);
  printf("\n");
  race_harness_end();
  return 0;
}
