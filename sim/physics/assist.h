// Slow-speed assists: the foot down, the pivot turn and the roll assist.
#ifndef SIM_PHYSICS_ASSIST_H
#define SIM_PHYSICS_ASSIST_H

struct Bike;

// One tick of the assists, near the end of the force model.
void bike_pivot_assist(Bike *bike);

#endif
