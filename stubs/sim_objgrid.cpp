// Stand-in: object and bike-to-bike collisions. The terrain contacts that the
// object pass starts with are real, so bikes stand on the ground meanwhile.
#include "sim/physics/objgrid.h"
#include "sim/physics/physics.h"
void objgrid_collide_rider(Bike *bike) { bike_collide_terrain(bike); }
int bike_noop(Bike *) { return 0; }
int bike_collide_bike(Bike *, Bike *, int) { return 0; }
