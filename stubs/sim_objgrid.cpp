// Stand-in: object and bike-to-bike collisions.
#include "sim/physics/objgrid.h"
void objgrid_collide_rider(Bike *) {}
int bike_noop(Bike *) { return 0; }
int bike_collide_bike(Bike *, Bike *, int) { return 0; }
