// "dunemeadow": a sandy, compact circuit of about 3000 ft over low dunes. Ten turns:
// a left-hander off the start straight, a sand straight with whoops, a switchback of
// two hairpins (left, then right) into a third, a long back straight with a triple
// and a table-top, two off-camber turns, a step-up and a rhythm section.
#include <math.h>

#include "tools/ground_tiles.h"
#include "tools/track_circuit.h"

namespace {

const CircuitPoint kControl[] = {
    {269, 846}, {459, 846}, {588, 841},  // start straight
    {665, 820}, {699, 760},              // turn 1, left
    {704, 674}, {704, 596},              // the sand straight, whoops in the sand
    {725, 540}, {794, 527},              // turn 2, right
    {841, 493}, {841, 433}, {794, 403},  // turn 3, left hairpin
    {708, 403}, {622, 403},              // double
    {562, 381}, {553, 330}, {596, 300},  // turn 4, right hairpin: the switchback
    {674, 295}, {751, 274},              // small table-top
    {768, 226}, {725, 192},              // turn 5, left hairpin
    {622, 192}, {433, 192}, {295, 201},  // back straight: triple, table-top
    {226, 244}, {218, 330},              // turns 6 and 7, left, the first off-camber
    {244, 416}, {330, 459},              // step-up
    {433, 476}, {502, 527}, {493, 605},  // turn 8, right, off-camber
    {424, 639}, {321, 656},              // rhythm section
    {252, 699}, {226, 777},              // turns 9 and 10, left onto the start straight
};

const CircuitFeature kFeatures[] = {
    {JUMP_WHOOPS, 4, 25, 1.0},       // in the sand
    {JUMP_DOUBLE, 11, 40, 1.0},
    {JUMP_SMALL_TABLE, 16, 30, 1.0},
    {JUMP_TRIPLE, 21, 0, 1.0},
    {JUMP_TABLE, 22, 20, 1.0},
    {JUMP_STEP_UP, 26, 40, 1.0},
    {JUMP_RHYTHM, 30, 50, 1.0},
};

const CircuitStretch kOffCamber[] = {
    {23, 10, 110, 2.5},
    {28, 30, 150, 2.0},
};

// The sand lies a little lower than the track round it.
const CircuitStretch kSand[] = {
    {4, 0, 190, 0.6},
};

// Sand blown into the infield and beside the sand straight; a bare loam patch.
const CircuitPatch kPatches[] = {
    {600, 640, 44, GM_SAND},
    {800, 700, 36, GM_SAND},
    {380, 320, 40, GM_LOAM},
};

// Low dunes under everything, rising towards the north-east.
double base_height(double x, double z) {
  double h = 7.0 + 2.5 * sin(x / 95.0 + 0.4) * cos(z / 120.0 - 1.1) + 2.0 * sin((x - z) / 150.0 + 0.9);
  h += 4.0 * (1.0 / (1.0 + exp((z - 350.0) / 120.0))) * (x / 1024.0);
  double dx = x - 470.0, dz = z - 560.0;
  h += 5.0 * exp(-(dx * dx + dz * dz) / (2.0 * 90.0 * 90.0));
  return h;
}

// Midday sun from the south-west.
const float kSun[3] = {-0.4850713f, 0.7276069f, 0.4850713f};
const float kSunColour[3] = {1.2f, 1.18f, 1.12f};
const float kAmbient[3] = {0.52f, 0.52f, 0.56f};

}  // namespace

const CircuitDesign dunemeadow_design = {
    "dunemeadow", "Dune Meadow",
    kControl, (int)(sizeof kControl / sizeof kControl[0]), 355.0, base_height,
    kFeatures, (int)(sizeof kFeatures / sizeof kFeatures[0]),
    kOffCamber, (int)(sizeof kOffCamber / sizeof kOffCamber[0]),
    kSand, (int)(sizeof kSand / sizeof kSand[0]),
    kPatches, (int)(sizeof kPatches / sizeof kPatches[0]), 2400.0, 3300.0,
    kSun, kSunColour, kAmbient,
};
