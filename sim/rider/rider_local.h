// State shared by the rider's pose and drawing files.
#ifndef SIM_RIDER_LOCAL_H
#define SIM_RIDER_LOCAL_H

#include <ode/ode.h>

struct Bike;

// The rider body's pose before a drawing-only change.
struct RiderSaved {
  dReal pos[3];
  dQuaternion q;
};

// Leans the rider body toward the bars for drawing when the shoulders are too far
// from the grips; 1 when it changed the body (undo with rider_hunch_undo).
int rider_hunch_apply(Bike *bike, RiderSaved *saved);
void rider_hunch_undo(Bike *bike, const RiderSaved *saved);

#endif
