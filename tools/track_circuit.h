// The starter tracks' common builder: a closed motocross loop laid along a spline
// of control points on a 257 x 257 height field (4 ft between samples, 1024 ft
// square), with a wide start pad for a 40-rider grid, berms (or off-camber turns)
// from the curvature, jumps laid along the line, optional sand stretches, and the
// ground under it from the design's own hills. Heights, shading, tile map and
// decals go through the game's own terrain writer; the ground tiles (shared by
// every track, tools/ground_tiles.h), tile info, shadows, timing gates, the robots'
// riding lines and the description are written here.
//
// The builder also writes the centre line as a developer file beside the game
// folder (<game folder>/../track_<folder>_line.txt): one "x z s half_width" line
// per point, in travel order. It is not a game format and the game never reads it.
#ifndef TOOLS_TRACK_CIRCUIT_H
#define TOOLS_TRACK_CIRCUIT_H

struct PackCtx;

struct TrackLinePoint {
  float x, z;        // world feet
  float s;           // arc length from the starting gates along the travel direction
  float half_width;  // half the ridden width at this point, feet
};

struct CircuitPoint {
  double x, z;
};

// Profile features laid along the line (heights above the smoothed ground).
enum CircuitFeatureKind {
  JUMP_DOUBLE,       // take-off, gap, landing (96 ft)
  JUMP_WHOOPS,       // eight bumps (128 ft)
  JUMP_TABLE,        // table-top (102 ft)
  JUMP_RHYTHM,       // five rollers (150 ft)
  JUMP_SMALL_TABLE,  // small table-top (70 ft)
  JUMP_STEP_UP,      // steep face onto a higher shelf that runs out slowly (130 ft)
  JUMP_TRIPLE,       // take-off, two gaps with a hump between, landing (150 ft)
  JUMP_STEP_DOWN     // gentle ramp up to a lip over a steep drop (110 ft)
};

struct CircuitFeature {
  CircuitFeatureKind kind;
  int ctrl;       // starts at this control point's arc length
  double offset;  // + this many feet
  double scale;   // height multiplier (1 = the shape's own height)
};

// A stretch along the line, from control point `ctrl` + offset, `length` feet long.
struct CircuitStretch {
  int ctrl;
  double offset, length;
  double depth;  // off-camber: how far the outside falls away (ft); sand: how deep the dip
};

// A patch of one ground material (tools/ground_tiles.h) off the track: a disc whose
// radius wobbles with the angle round its centre.
struct CircuitPatch {
  double x, z, radius;
  int material;
};

struct CircuitDesign {
  const char *folder;   // "rabbithill"
  const char *title;    // first line of "desc"
  const CircuitPoint *control;
  int control_count;    // travel starts along the first straight, heading +x
  double gate_x;        // the starting gates stand where the first straight passes this x
  double (*base_height)(double x, double z);
  const CircuitFeature *features;
  int feature_count;
  const CircuitStretch *off_camber;
  int off_camber_count;
  const CircuitStretch *sand;   // sand over the ridden width
  int sand_count;
  const CircuitPatch *patches;  // off the track
  int patch_count;
  double min_length, max_length;  // loop length the builder insists on
  const float *sun, *sun_colour, *ambient;  // the light the shading was baked with
};

// The closed centre line of a design in travel order, one point every 2 ft starting
// at the starting gates. The array lives for the run.
const TrackLinePoint *circuit_centre_line(const CircuitDesign *design, int *count);
// Writes the design's track folder as loose files in the game folder.
void circuit_write(PackCtx *ctx, const CircuitDesign *design);

// The starter tracks' designs (track_<folder>.cpp).
extern const CircuitDesign rabbithill_design;
extern const CircuitDesign dunemeadow_design;
extern const CircuitDesign bramblecliff_design;

#endif
