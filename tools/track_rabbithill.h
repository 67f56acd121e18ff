// The starter track "rabbithill": its designed centre line, for the pack builder
// and for anything that needs the line the track was built around (robot riding
// lines, ride tests). The track is one design of the common builder
// (tools/track_circuit.h), which also writes the line as a developer file.
#ifndef TOOLS_TRACK_RABBITHILL_H
#define TOOLS_TRACK_RABBITHILL_H

#include "tools/track_circuit.h"

// The closed centre line in travel order, one point every 2 ft starting at the
// starting gates (the last point leads back to the first). The array lives for the run.
const TrackLinePoint *rabbithill_centre_line(int *count);

// The light the ground shading and shadows were baked with (unit vector towards
// the sun, its colour, ambient): a "lighting" file for the track should name the same.
extern const float rabbithill_sun[3];
extern const float rabbithill_sun_colour[3];
extern const float rabbithill_ambient[3];

// Writes the track folder "rabbithill" as loose files in the game folder.
void pack_track_rabbithill(PackCtx *ctx);

#endif
