// The riding-line side of gate progress. Until the line database is part of the
// game, section ends only keep the sampled paths in step with the sections.
#include "race/progress.h"
#include "race/progress_local.h"
#include "sim/bike/bike.h"

static void clear_path(Bike *b, int parity) {
  b->sampled_paths[parity].count = 0;
  b->path_invalid_bits &= ~(1 << parity);
}

void progress_robot_failure(Bike *b) {
  for (int k = 0; k < 4; k++) b->picked_lines[k] = 0;
}

void progress_section_end_human(Bike *b, int p, int offset) {
  if (offset != 0) {  // the section was not ridden through its end: no candidate
    b->sampled_paths[0].count = 0;
    b->sampled_paths[1].count = 0;
    return;
  }
  clear_path(b, race_sections_passed(p + 1) & 1);
}

void progress_section_end_robot(Bike *b, int) {
  b->sampled_paths[0].count = 0;
  b->sampled_paths[1].count = 0;
}

void progress_robot_finished(Bike *) {}
