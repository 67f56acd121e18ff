// Small helpers shared by the auto pilot's files.
#ifndef RACE_ROBOT_AUTOPILOT_LOCAL_H
#define RACE_ROBOT_AUTOPILOT_LOCAL_H

#include <math.h>
#include <ode/ode.h>

#include "race/robot/lines.h"

struct Bike;

static inline float ap_clamp(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
static inline void ap_get3(const dReal *v, float out[3]) {
  out[0] = (float)v[0];
  out[1] = (float)v[1];
  out[2] = (float)v[2];
}
static inline float ap_dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
static inline float ap_len(const float a[3]) { return sqrtf(ap_dot(a, a)); }
// The body's forward axis (local -z) in world coordinates.
static inline void ap_forward(dBodyID body, float out[3]) {
  const dReal *r = dBodyGetRotation(body);
  out[0] = (float)-r[2];
  out[1] = (float)-r[6];
  out[2] = (float)-r[10];
}

// The followed line's points and count.
LinePoint *ap_points(Bike *b);
int ap_count(Bike *b);
// Position along the followed line at fractional index u (clamped to the line).
void ap_line_at(Bike *b, float u, float out[3]);
// First index in i .. min(i + 20, count) - 1 where two followed points in a row
// are airborne, or -1.
int ap_jump_ahead(Bike *b, int i);

#endif
