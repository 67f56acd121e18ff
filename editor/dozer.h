// The bulldozer: a skid-steered box on eight motor-driven wheels whose blade
// cuts, fills or smooths the height field (the global `terrain`) and paints
// the ground it touches with material 0. Its bodies live in the race world
// (`world`); destroy it before the world.
#ifndef EDITOR_DOZER_H
#define EDITOR_DOZER_H

#include <ode/ode.h>

struct Dozer {
  dBodyID wheels[8];     // 2k left (x = -5), 2k+1 right (x = +5) of axle k
  dBodyID chassis;
  dJointID hinges[8];    // hinge i: chassis to wheel i
  float steer;           // wheel speed difference between the sides, rad/s
  float blade_height;    // -1..1 while a rate is applied
  float blade_target;
  float blade_rate;      // per second
  int blade_mode;        // 0 cut and push, 1 cut, 2 fill, 3 smooth
};

Dozer *dozer_create(void);
void dozer_destroy(Dozer *d);
void dozer_reset(Dozer *d);
void dozer_move(Dozer *d, float dx, float dy, float dz);
void dozer_drive(Dozer *d, float speed);
void dozer_set_steer(Dozer *d, float steer);
void dozer_set_blade_target(Dozer *d, float target);
void dozer_set_blade_rate(Dozer *d, float rate);
void dozer_set_blade_mode(Dozer *d, int mode);
// Once per step before the world step: the blade height, then the wheel
// contacts and the blade's work on the ground.
void dozer_blade_update(Dozer *d);
void dozer_blade_step(Dozer *d);
// Soil of amount feet flows from vertex (i, j) downhill along direction (x, z)
// until it rests at slopes of at most 0.5; from_next skips the first vertex.
void dozer_push_soil(int i, int j, const float direction[2], float amount, int from_next);
// Paints tile-map cell (x, z) with tile m and re-fits its neighbours.
void dozer_paint_cell(int x, int z, int m);

#endif
