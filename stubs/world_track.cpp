// Stand-in: track folder load and free, gates.
#include "world/track/track.h"
int track_loaded(void) { return 0; }
void track_free(void) {}
void track_gates_tick(void) {}
