// Packed per-tick bike state and the state history of remote riders.
#ifndef SIM_BIKE_STATE_H
#define SIM_BIKE_STATE_H

#include <stdint.h>

struct Bike;

// The slot's state at a tick from its history into out (bytes); 1 when found.
int bike_state_at_tick(int slot, uint8_t *out, int tick);
// Applies a packed state of that format version; velocities over n ticks.
void bike_state_unpack(Bike *bike, const uint8_t *bytes, int version, int n);
// Dead reckoning n ticks past the last applied state.
void bike_extrapolate(Bike *bike, int n);

#endif
