// "rabbithill", the first starter track: a closed loop of about 2700 ft with a
// wide start pad for a 40-rider grid, berms on left and right turns, a double, a
// whoop section, two table-tops and a rhythm section over gentle hills.
#include <math.h>

#include "tools/ground_tiles.h"
#include "tools/track_rabbithill.h"

namespace {

// The designed loop in travel order (world feet). Travel starts east along the
// bottom straight; turns: left, left, left, right, left, left.
const CircuitPoint kControl[] = {
    {200, 900}, {420, 900}, {620, 900},  // start straight
    {730, 885}, {790, 820},              // turn 1, left
    {800, 700}, {800, 560}, {800, 420}, {790, 290},  // back straight: double, whoops
    {750, 200}, {660, 160},              // turn 2, left
    {540, 150}, {420, 155},              // top straight: table-top
    {330, 185}, {300, 260},              // turn 3, left
    {320, 360}, {350, 450},              // rhythm section
    {340, 530}, {290, 590},              // turn 4, right
    {210, 610}, {140, 650},              // turn 5, left
    {110, 730}, {115, 820}, {140, 880},  // small table-top, turn 6 (left) onto the start straight
};

const CircuitFeature kFeatures[] = {
    {JUMP_DOUBLE, 5, 20, 1.0},
    {JUMP_WHOOPS, 6, 40, 1.0},
    {JUMP_TABLE, 10, 40, 1.0},
    {JUMP_RHYTHM, 14, 25, 1.0},
    {JUMP_SMALL_TABLE, 21, 5, 1.0},
};

// Gentle hills under everything, and a hill in the infield.
double base_height(double x, double z) {
  double h = 9.0 + 4.0 * sin(x / 170.0 + 0.7) * cos(z / 210.0 - 0.4) + 3.0 * sin((x + z) / 260.0 + 1.3);
  double dx = x - 560.0, dz = z - 540.0;
  h += 12.0 * exp(-(dx * dx + dz * dz) / (2.0 * 120.0 * 120.0));
  return h;
}

// A sand patch in the infield.
const CircuitPatch kPatches[] = {
    {470, 330, 46, GM_SAND},
};

}  // namespace

// A low afternoon sun: the relief of jumps and berms shows in the baked shading.
// 0.72, 0.42, 0.54 normalised.
const float rabbithill_sun[3] = {0.7249465f, 0.4228855f, 0.5437099f};
const float rabbithill_sun_colour[3] = {1.2f, 1.17f, 1.1f};
const float rabbithill_ambient[3] = {0.5f, 0.5f, 0.55f};

const CircuitDesign rabbithill_design = {
    "rabbithill", "Rabbit Hill",
    kControl, (int)(sizeof kControl / sizeof kControl[0]), 290.0, base_height,
    kFeatures, (int)(sizeof kFeatures / sizeof kFeatures[0]),
    nullptr, 0, nullptr, 0,
    kPatches, 1, 2000.0, 3000.0,
    rabbithill_sun, rabbithill_sun_colour, rabbithill_ambient,
};

const TrackLinePoint *rabbithill_centre_line(int *count) { return circuit_centre_line(&rabbithill_design, count); }

void pack_track_rabbithill(PackCtx *ctx) { circuit_write(ctx, &rabbithill_design); }
