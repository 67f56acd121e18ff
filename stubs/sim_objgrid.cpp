// Stand-in: object and bike-to-bike collisions. The terrain contacts that the
// object pass starts with are real, so bikes stand on the ground meanwhile.
#include "sim/physics/objgrid.h"
#include "sim/physics/physics.h"

// For tests only, while this stand-in lasts: the pairs tested, in call order.
Bike *objgrid_stub_pairs[64][2];
int objgrid_stub_pair_count;

void objgrid_insert(int) {}
int objgrid_rebuild(void) { return 0; }
void objgrid_collide_rider(Bike *bike) { bike_collide_terrain(bike); }
int bike_noop(Bike *) { return 0; }
int bike_collide_bike(Bike *a, Bike *b, int) {
  if (objgrid_stub_pair_count < 64) {
    objgrid_stub_pairs[objgrid_stub_pair_count][0] = a;
    objgrid_stub_pairs[objgrid_stub_pair_count][1] = b;
    objgrid_stub_pair_count++;
  }
  return 0;
}
