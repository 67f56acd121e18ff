// Shared set-up of the bike tests: an ODE world of their own and helpers to
// place a bike on an in-memory field.
#ifndef TESTS_BIKE_FIXTURE_H
#define TESTS_BIKE_FIXTURE_H

#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <ode/ode.h>

#include "sim/bike/bike.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"

class BikeWorld : public ::testing::Test {
 protected:
  dWorldID w = nullptr;
  void SetUp() override {
    // The data folders are settled by whichever test first opens a file (a
    // bike's shapes): make that the game folder for every test of the program.
    ride_data_folders(VL_GAME_DIR);
    dInitODE2(0);
    w = dWorldCreate();
    dWorldSetGravity(w, 0, -32, 0);
  }
  void TearDown() override {
    dWorldDestroy(w);
    dCloseODE();
  }
  Bike *make(const char *model) {
    return bike_create(w, model, 0, "12", nullptr, nullptr, nullptr, nullptr);
  }
};

inline void body_pos(const Bike *b, int body, double out[3]) {
  const dReal *p = dBodyGetPosition(b->body[body]);
  for (int k = 0; k < 3; k++) out[k] = p[k];
}

inline bool bike_finite(const Bike *b) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *p = dBodyGetPosition(b->body[i]);
    const dReal *v = dBodyGetLinearVel(b->body[i]);
    const dReal *q = dBodyGetQuaternion(b->body[i]);
    for (int k = 0; k < 3; k++)
      if (!std::isfinite(p[k]) || !std::isfinite(v[k])) return false;
    for (int k = 0; k < 4; k++)
      if (!std::isfinite(q[k])) return false;
  }
  return true;
}

// Largest distance between the two bodies' views of a hinge or hinge2 anchor
// over the bike's five anchored joints (the slider has none).
inline double bike_anchor_gap(const Bike *b) {
  double worst = 0;
  for (int j = 0; j < BIKE_JOINT_COUNT; j++) {
    if (j == BIKE_FORK_SLIDER) continue;
    dVector3 a1, a2;
    if (j == BIKE_RIDER_JOINT) {
      dJointGetHinge2Anchor(b->joint[j], a1);
      dJointGetHinge2Anchor2(b->joint[j], a2);
    } else {
      dJointGetHingeAnchor(b->joint[j], a1);
      dJointGetHingeAnchor2(b->joint[j], a2);
    }
    double d = sqrt((a1[0] - a2[0]) * (a1[0] - a2[0]) + (a1[1] - a2[1]) * (a1[1] - a2[1]) +
                    (a1[2] - a2[2]) * (a1[2] - a2[2]));
    if (d > worst) worst = d;
  }
  return worst;
}

// Bodies plus joints alive in the world, counted in its text export.
inline int world_object_count(dWorldID w) {
  FILE *f = tmpfile();
  if (!f) return -1;
  dWorldExportDIF(w, f, "");
  rewind(f);
  char line[512];
  int n = 0;
  while (fgets(line, sizeof line, f))
    if (strstr(line, "= dynamics.") && !strstr(line, "dynamics.world")) n++;
  fclose(f);
  return n;
}

// Lowest point of a wheel torus in the world (its plane is the body's y-z plane).
inline double wheel_bottom_clearance(const Terrain *t, const Bike *b, int wheel) {
  const WheelContact *c = wheel == BIKE_FRONT_WHEEL ? &b->front_contact : &b->rear_contact;
  const dReal *p = dBodyGetPosition(b->body[wheel]);
  double bottom = p[1] - (c->R + c->r);
  return bottom - terrain_height(t, (float)p[0], (float)p[2]);
}

// Race set-up's placing: rest pose, heading, translate to the ground, and lift
// in quarter feet until neither wheel reaches into the ground.
inline void bike_place(const Terrain *t, Bike *b, float x, float z, float heading) {
  float h = terrain_height(t, x, z);
  for (;;) {
    bike_reset_pose(b);
    bike_rotate(b, 0, 1, 0, heading);
    bike_translate(b, x, h, z);
    if (wheel_bottom_clearance(t, b, BIKE_FRONT_WHEEL) > 0 &&
        wheel_bottom_clearance(t, b, BIKE_REAR_WHEEL) > 0)
      return;
    h += 0.25f;
  }
}

#endif
