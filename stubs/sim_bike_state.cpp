// Stand-in: packed bike state and history.
#include "sim/bike/bike_state.h"
int bike_state_at_tick(int, uint8_t *, int) { return 0; }
void bike_state_unpack(Bike *, const uint8_t *, int, int) {}
void bike_extrapolate(Bike *, int) {}
