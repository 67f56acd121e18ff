// Bike collisions with track objects (statues and starting gates, found through
// an 8x8 grid over the central three quarters of the terrain) and with other
// bikes. The grid lives for the whole run; only its counts are reset.
#ifndef SIM_OBJGRID_H
#define SIM_OBJGRID_H

#include <stdint.h>
#include <ode/ode.h>

struct Bike;
struct GrowVec;
struct Shape;

enum { OBJGRID_CELLS = 8 };

// Part bits of the collision results.
enum {
  OBJGRID_PART_FRAME = 1,
  OBJGRID_PART_FRONT_WHEEL = 2,
  OBJGRID_PART_REAR_WHEEL = 4,
  OBJGRID_PART_FORK_UPPER = 8,
  OBJGRID_PART_FORK_LOWER = 0x10,
  OBJGRID_PART_SWINGARM = 0x20,
  OBJGRID_PART_RIDER = 0x40,
  OBJGRID_FRONT_END = 0x12  // front wheel or lower fork
};

// Adds object (statue) i to every grid cell its bounding square covers; objects
// without a shape and indices outside the table are not inserted.
void objgrid_insert(int i);
// Empties every cell and inserts every statue in index order; returns 0.
int objgrid_rebuild(void);
// Cell (0..7) of a world coordinate; non-finite values give a border cell.
int objgrid_cell(float v);
// The ascending object list of one cell (null outside 0..7).
const GrowVec *objgrid_cell_list(int cx, int cz);
// Ascending, duplicate-free object indices of the cells under the square
// (x, z) +- half; valid until the next query or grid change.
const GrowVec *objgrid_query(float x, float z, float half);
// Terrain contacts and track objects for one bike, this tick.
void objgrid_collide_rider(Bike *bike);
// Part bits of the bike that touched the shape (body null: static); a rider
// that hits it faster than 20 ft/s crashes.
int bike_collide_object(Bike *bike, Shape *shape, dBodyID body, const float pos[3], const float rot[9]);
// The bike's wheels and parts against one shape; skip leaves out the front
// wheel and the fork. Part bits.
int bike_collide_meshes(Bike *bike, Shape *shape, dBodyID body, const float pos[3], const float rot[9], int penalty,
                        int skip);
// Part bits of b that touched a (penalty forces when either bike already
// touched another this tick); sets both bikes' contact timers and ticks.
int bike_collide_bike(Bike *a, Bike *b, int skip);
// heap_sort order of Bike pointers, fastest frame first.
int rider_cmp_speed(const void *a, const void *b);
// A rider that collides with nothing; returns 0.
int bike_noop(Bike *bike);

// What the bike-pair tests did since the caller last cleared it (the race
// benchmark's report): pairs asked for, pairs within reach, and per touching
// pair its slots, the contact joints it made and whether it pushed with
// penalty forces. Records beyond the table are counted but not kept.
enum { BIKE_PAIR_LOG_MAX = 256 };
struct BikePairRecord {
  int16_t slot_a, slot_b;
  int16_t joints;
  int16_t penalty;
  int64_t first_joint;  // physics_contact_count before its first joint
};
struct BikePairLog {
  uint32_t tested, near, touching;  // wrap round (never read by the game) rather than overflow
  BikePairRecord pair[BIKE_PAIR_LOG_MAX];
};
extern BikePairLog bike_pair_log;

#endif
