// Riding lines for a starter track, written from its designed centre line: a few
// lanes side by side along the loop plus one line from every starting gate, each
// sampled every 0.25 s at a speed from the curvature, the crests and the skill,
// cut into the sections of the track's timing gates. The result goes into the
// game's own riding-line database and out through its "ct03" writer.
#ifndef TOOLS_RIDING_LINES_H
#define TOOLS_RIDING_LINES_H

#include <string>
#include <vector>

struct Terrain;

struct RidingTrack {
  const Terrain *terrain;                 // heights (feet)
  std::vector<float> cx, cz, half_width;  // closed centre line in travel order
  std::vector<float> grid_x, grid_z;      // starting gates
  std::vector<float> gate_x, gate_z;      // checkpoints
  std::vector<int> first_lap, normal_lap; // lap lists as the gates file gives them
};

// Reads starting gates, checkpoints and lap lists from a "timing_gates" text; 1 or 0.
int riding_track_gates(RidingTrack *t, const char *timing_gates_text);
// Section counts of the lap lists (entries below 100000).
int riding_track_sections(const std::vector<int> &list);
// Creates the database rows for the track folder and fills them for skill 0..2.
void riding_lines_build(const RidingTrack &t, const char *folder, int skill);

#endif
