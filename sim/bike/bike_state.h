// Packed per-tick bike state and the state history of remote riders.
#ifndef SIM_BIKE_STATE_H
#define SIM_BIKE_STATE_H

#include <stdint.h>
#include <ode/ode.h>

struct Bike;

enum { BIKE_STATE_SIZE = 39, BIKE_STATE_SIZE_V4 = 26, BIKE_HISTORY_SIZE = 128 };

// Bytes of a packed state of that format version: 26 (4), 39 (5), else 0.
int bike_state_size(int version);
// The 39 bytes of the current layout (all zero for a null bike).
void bike_state_pack(const Bike *bike, uint8_t *out);
// Applies a packed state; version 4 selects the 26-byte layout, anything else the
// 39-byte one; n > 0 derives velocities from the change over n ticks.
void bike_state_unpack(Bike *bike, const uint8_t *bytes, int version, int n);
// Interpolates two 39-byte states at t (0 gives a, 1 gives b).
void bike_state_lerp(uint8_t *out, const uint8_t *a, const uint8_t *b, float t);
// The slot's state at a tick from its history into out (39 bytes); the live
// bike's state when the history has nothing older. 0 only when out is all zero
// because the slot has no bike.
int bike_state_at_tick(int slot, uint8_t *out, int tick);
// Stores a received state as the slot's newest entry (unless it holds that tick).
void bike_state_history_push(int slot, int tick, const uint8_t *state);
// Empties every slot's history.
void bike_state_history_clear(void);
// Dead reckoning n ticks past the last applied state.
void bike_extrapolate(Bike *bike, int n);

// Rotation matrix m[row][column] of the unit quaternion (w, x, y, z).
void quat_to_mat3(const double q[4], double m[3][3]);
// Angular velocity (rad/s) that turns q0 into q1 over one 1/128 s step.
void quat_delta_omega(const dReal *q0, const dReal *q1, double out[3]);
// Rotation vector about axis that turns before into after (axis reversed for a
// left-handed turn), angle in radians.
void rot_axis_angle(const double axis[3], const double before[3], const double after[3], double out[3]);

#endif
