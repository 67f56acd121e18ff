// "bramblecliff": a hill circuit of about 3200 ft that climbs some 40 ft from the start
// straight to a ridge and back. Nine turns: a left-hander off the start straight, the
// climb with a table and a step-up, a switchback of two hairpins (left, then right), a
// second climb with a triple, whoops along the ridge, a hairpin onto the top straight
// (table-top, rhythm section), an off-camber turn over the edge, a step-down, esses
// across the hillside and a double on the way down to the start.
#include <math.h>

#include "tools/ground_tiles.h"
#include "tools/track_circuit.h"

namespace {

const CircuitPoint kControl[] = {
    {230, 882}, {400, 880}, {560, 878},  // start straight
    {680, 860}, {740, 790},              // turn 1, left
    {760, 690}, {765, 580},              // the climb: table, step-up
    {760, 500}, {720, 440}, {650, 440}, {625, 500},  // turn 2, left hairpin
    {615, 580}, {585, 640}, {525, 650}, {495, 590},  // turn 3, right hairpin: the switchback
    {490, 480}, {500, 380},              // second climb: triple
    {535, 320}, {610, 300}, {690, 300},  // turn 4, right, whoops on the ridge
    {760, 270}, {775, 200}, {720, 160}, {620, 160},  // turn 5, left hairpin
    {480, 165}, {340, 170},              // top straight: table-top, rhythm section
    {250, 200}, {205, 270},              // turn 6, left and off-camber over the edge
    {195, 370}, {235, 450}, {230, 540},  // step-down, esses (turns 7 and 8)
    {180, 610}, {160, 720},              // double on the way down
    {152, 780}, {175, 850},              // turn 9, left onto the start straight
};

const CircuitFeature kFeatures[] = {
    {JUMP_SMALL_TABLE, 4, 0, 1.0},
    {JUMP_STEP_UP, 5, 20, 1.0},
    {JUMP_DOUBLE, 9, 45, 0.9},
    {JUMP_TRIPLE, 14, 10, 1.0},
    {JUMP_WHOOPS, 17, 40, 1.0},
    {JUMP_TABLE, 23, 10, 1.0},
    {JUMP_RHYTHM, 24, 30, 1.0},
    {JUMP_STEP_DOWN, 26, 50, 1.0},
    {JUMP_DOUBLE, 31, 10, 1.0},
};

const CircuitStretch kOffCamber[] = {
    {25, 50, 120, 3.0},
    {29, 60, 90, 2.0},
};

// Bare loam where the hill is steepest, and on the ridge's knoll.
const CircuitPatch kPatches[] = {
    {360, 560, 50, GM_LOAM},
    {520, 240, 30, GM_LOAM},
};

// A long slope from the start up to a ridge in the north, with a knoll on it.
double base_height(double x, double z) {
  double u = (860.0 - z) / 720.0;
  u = u < 0 ? 0 : (u > 1 ? 1 : u);
  double h = 6.0 + 40.0 * u * u * (3.0 - 2.0 * u);
  double dx = x - 520.0, dz = z - 260.0;
  h += 7.0 * exp(-(dx * dx + dz * dz) / (2.0 * 140.0 * 140.0));
  h += 2.0 * sin(x / 110.0 + 0.3) * cos(z / 140.0 + 0.8);
  return h;
}

// Late sun low in the west: the climbs and the ridge stand out.
const float kSun[3] = {-0.7875788f, 0.4200420f, -0.4506079f};
const float kSunColour[3] = {1.22f, 1.12f, 1.0f};
const float kAmbient[3] = {0.5f, 0.5f, 0.56f};

}  // namespace

const CircuitDesign bramblecliff_design = {
    "bramblecliff", "Bramble Cliff",
    kControl, (int)(sizeof kControl / sizeof kControl[0]), 300.0, base_height,
    kFeatures, (int)(sizeof kFeatures / sizeof kFeatures[0]),
    kOffCamber, (int)(sizeof kOffCamber / sizeof kOffCamber[0]),
    nullptr, 0,
    kPatches, (int)(sizeof kPatches / sizeof kPatches[0]), 2400.0, 3400.0,
    kSun, kSunColour, kAmbient,
};
