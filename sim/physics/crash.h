// Crashes and recovery: the rider thrown off the bike, held near it by soft
// tethers, and put back on the seat once it has lain still for a while.
#ifndef SIM_PHYSICS_CRASH_H
#define SIM_PHYSICS_CRASH_H

#include <ode/ode.h>

struct Bike;

// The two crash tests (speed difference, felt acceleration); only while riding.
void bike_crash_detect(Bike *bike);
// One tick of a crashed rider (crash timer above 0): tethers, rider shape
// contacts, the count-down, the recovery pull and the re-seating at 0.
void bike_crashed_step(Bike *bike);
// Throws the rider off: detaches the rider joint, seeds the limbs, timer 512.
void bike_crash_action(Bike *bike);
// The recovery pull toward the seat while the crash timer is 511 or less.
void bike_crash_recover(Bike *bike);
// A soft maximum distance between two body points (body-local) for the next step.
void bike_tether(dBodyID body1, const float p1[3], dBodyID body2, const float p2[3], float radius);

#endif
