// Headless ride harness: the world tick's order of work for a few bikes.
#include "sim/ride_harness.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "world/terrain/terrain.h"

// Keeps a set of bikes, an ODE world and a terrain in shared state and advances them by a fixed
// time step. A session goes ride_begin, then a terrain, then bikes, then controls and ticks, then
// ride_end, because a bike is created in the world and placed by the terrain's height. The bike
// count doubles as the next free slot, and two flags record how the global terrain must be
// released. The measuring functions work from the ODE bodies, so they need a live world.
static Bike *ride_bikes[RIDER_SLOTS];
static int ride_count;
static int ride_ode_ready;
static int ride_flat;        // the global terrain holds our in-memory field
static int ride_track;       // the global terrain holds a loaded track

void ride_data_folders(const char *game_dir) {
  static char home[] = "/tmp/vl_ride_XXXXXX";
  static int made;
  // mkdtemp overwrites the X's in home, so the template works once; the static buffer lets later
  // calls reuse the same folder.
  if (!made && mkdtemp(home)) made = 1;
  setenv("XDG_DATA_HOME", home, 1);
  setenv("VL_HOME", game_dir, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
}

void ride_begin(void) {
  if (!ride_ode_ready) {
    dInitODE2(0);
    ride_ode_ready = 1;
  }
  world = dWorldCreate();
  dWorldSetGravity(world, 0.0, -32.0, 0.0);
  contact_group = dJointGroupCreate(0);
  race_tick = 0;
  gate_drop_tick = 0;
  ride_count = 0;
}

static void ride_terrain_clear(void) {
  // At most one flag is set, since both ways of filling the terrain come through here first. The
  // flat field's arrays come from calloc and are released here directly.
  if (ride_track) terrain_free(terrain);
  if (ride_flat) {
    free(terrain->heights);
    free(terrain->tile_map);
    terrain->heights = nullptr;
    terrain->tile_map = nullptr;
    terrain->verts_per_side = 0;
    terrain->levels = 0;
  }
  ride_track = ride_flat = 0;
}

void ride_end(void) {
  // Bikes go before the world, because dWorldDestroy also destroys the bodies their handles refer
  // to.
  for (int i = 0; i < ride_count; i++) bike_free(ride_bikes[i]);
  ride_count = 0;
  dJointGroupDestroy(contact_group);
  dWorldDestroy(world);
  contact_group = nullptr;
  world = nullptr;
  ride_terrain_clear();
}

void ride_flat_field(float friction) {
  ride_terrain_clear();
  Terrain *t = terrain;
  terrain_init(t);
  t->levels = 7;
  // With 7 levels R is 128 and n is 257: 256 cells of 8 ft make 2048 ft, and the tile map has 128
  // x 128 entries.
  int R = 1 << t->levels, n = 2 * R + 1;
  t->verts_per_side = n;
  t->spacing = 8.0f;
  t->double_spacing = 16.0f;
  t->world_size = 2.0f * R * t->spacing;
  t->heights = (float *)calloc((size_t)n * n, sizeof(float));
  // Zeroed entries all select tile 0, the one tile whose friction and roll tables are filled
  // below.
  t->tile_map = (uint8_t *)calloc((size_t)R * R, 1);
  t->min_height = t->max_height = 0.0f;
  t->tile_count = 1;
  memset(t->friction_value[0], 0, sizeof t->friction_value[0]);
  memset(t->friction_speed[0], 0, sizeof t->friction_speed[0]);
  memset(t->roll_value[0], 0, sizeof t->roll_value[0]);
  memset(t->roll_speed[0], 0, sizeof t->roll_speed[0]);
  t->friction_value[0][0] = friction;
  t->friction_speed[0][0] = 1.0f;
  t->roll_value[0][0][0] = 5.0f;
  t->roll_value[0][0][1] = 15.0f;
  t->roll_speed[0][0] = 1.0f;
  ride_flat = 1;
}

int ride_load_track(const char *folder) {
  ride_terrain_clear();
  terrain_init(terrain);
  // On failure ride_track stays 0, so a later clear does not call terrain_free.
  if (!terrain_load(terrain, folder, 1)) return 0;
  ride_track = 1;
  return 1;
}

static float wheel_depth(const WheelContact *w) {
  float p[3], n[3], d = 0.0f;
  if (!wheel_terrain_deepest(terrain, w, p, n, &d)) return 0.0f;
  return d;
}

Bike *ride_add_bike(const char *model, float x, float z, float heading) {
  if (ride_count >= RIDER_SLOTS) return nullptr;
  char plate[8];
  // Slot 0 gets plate "1"; the remainder keeps the number to two digits.
  snprintf(plate, sizeof plate, "%d", (ride_count + 1) % 100);
  Bike *b = bike_create(world, model, ride_count, plate, nullptr, nullptr, nullptr, nullptr);
  bike_reset_pose(b);
  bike_rotate(b, 0.0f, 1.0f, 0.0f, heading);
  bike_translate(b, x, terrain_height(terrain, x, z), z);
  // Each pass lifts by the deeper wheel's depth plus 1/64 ft, then measures again, as the deepest
  // point can change on uneven ground. The cap ends the search after 64 lifts.
  for (int k = 0; k < 64; k++) {
    float d = fmaxf(wheel_depth(&b->front_contact), wheel_depth(&b->rear_contact));
    if (!(d > 0.0f)) break;
    bike_translate(b, 0.0f, d + 1.0f / 64.0f, 0.0f);
  }
  ride_bikes[ride_count++] = b;
  return b;
}

void ride_controls(Bike *b, const RideControls *c) {
  bike_throttle_set(b, c->throttle);
  bike_clutch_set(b, c->clutch);
  bike_front_brake_set(b, c->front_brake);
  bike_rear_brake_set(b, c->rear_brake);
  bike_steer_set(b, c->steer);
  bike_sit_dab_set(b, c->sit_dab);
  bike_back_up_set(b, c->back_up);
  bike_lean_set(b, c->lean);
  bike_shift(b, c->shift);
}

void ride_tick(void) {
  for (int i = 0; i < ride_count; i++) bike_collide_terrain(ride_bikes[i]);
  dWorldStep(world, 1.0 / 128.0);
  // Contact joints serve one step only; left in the group, they would act again in the next.
  dJointGroupEmpty(contact_group);
  // Forces added after the step wait in ODE's accumulators until the next tick's dWorldStep.
  for (int i = 0; i < ride_count; i++) bike_physics_step(ride_bikes[i], 1);
  race_tick++;
}

float ride_speed(const Bike *b) {
  const dReal *v = dBodyGetLinearVel(b->body[BIKE_FRAME]);
  return (float)sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

float ride_forward_speed(const Bike *b) {
  const dReal *v = dBodyGetLinearVel(b->body[BIKE_FRAME]);
  const dReal *r = dBodyGetRotation(b->body[BIKE_FRAME]);
  // local -z in world is minus the third column
  return (float)-(v[0] * r[2] + v[1] * r[6] + v[2] * r[10]);
}

float ride_heading(const Bike *b) {
  const dReal *r = dBodyGetRotation(b->body[BIKE_FRAME]);
  // ODE stores rotations as rows of four, so 2 and 10 are the x and z of the third column. Turned
  // 0.7 about +y, these are sin 0.7 and cos 0.7, giving 0.7.
  return (float)atan2(r[2], r[10]);
}

float ride_roll(const Bike *b) { return bike_roll_angle(b->body[BIKE_FRAME]); }

int ride_finite(const Bike *b) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    dBodyID body = b->body[i];
    const dReal *arrays[4] = {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body),
                              dBodyGetQuaternion(body)};
    for (int a = 0; a < 4; a++)
      for (int k = 0; k < (a == 3 ? 4 : 3); k++)
        if (!isfinite(arrays[a][k])) return 0;
  }
  return 1;
}

int ride_bike_count(void) { return ride_count; }
Bike *ride_bike(int i) { return i >= 0 && i < ride_count ? ride_bikes[i] : nullptr; }
