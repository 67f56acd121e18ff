// Bike collisions with track objects and with other bikes.
#ifndef SIM_OBJGRID_H
#define SIM_OBJGRID_H

struct Bike;

// Adds object (statue) i to every grid cell its bounding square covers.
void objgrid_insert(int i);
// Empties every cell and inserts every statue in index order; returns 0.
int objgrid_rebuild(void);
// Terrain contacts and track objects for one bike, this tick.
void objgrid_collide_rider(Bike *bike);
// A rider that collides with nothing; returns 0.
int bike_noop(Bike *bike);
// Part bits of b that touched a.
int bike_collide_bike(Bike *a, Bike *b, int skip);

#endif
