// The object grid and the bike collisions: grid cells and queries, bikes
// against hay bales and blocks, and bikes against each other.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/objgrid.h"
#include "sim/physics/physics.h"
#include "sim/physics/shape.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"
#include "world/track/objects.h"

namespace {

class ObjGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    ride_data_folders(VL_GAME_DIR);
    ride_begin();
    ride_flat_field(1.0f);  // 2048 ft square
    growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
    objgrid_rebuild();
  }
  void TearDown() override {
    TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
    for (int i = 0; i < track_statues.count; i++) shape_free(s[i].shape);
    growvec_free(&track_statues);
    objgrid_rebuild();
    ride_end();
  }
  int add(float x, float z, float yaw, const char *shape) {
    int i = statue_add(x, 0, z, yaw, nullptr, nullptr, shape);
    objgrid_insert(i);
    return i;
  }
  // The world tick's collision order, world step and force model.
  void tick(bool pairs = true) {
    std::vector<Bike *> list;
    for (int i = 0; i < ride_bike_count(); i++) {
      objgrid_collide_rider(ride_bike(i));
      list.push_back(ride_bike(i));
    }
    heap_sort(list.data(), (int)list.size(), (int)sizeof(Bike *), rider_cmp_speed);
    if (pairs)
      for (size_t a = 0; a < list.size(); a++)
        for (size_t b = a + 1; b < list.size(); b++) bike_collide_bike(list[a], list[b], 0);
    dWorldStep(world, 1.0 / 128.0);
    dJointGroupEmpty(contact_group);
    for (Bike *b : list) bike_physics_step(b, 1);
    race_tick++;
  }
};

// Every body moving at v along -z, the wheels rolling.
void launch(Bike *b, float v) {
  for (int k = 0; k < BIKE_BODY_COUNT; k++) dBodySetLinearVel(b->body[k], 0, 0, -v);
  dBodySetAngularVel(b->body[BIKE_FRONT_WHEEL], -v / (b->front_contact.R + b->front_contact.r), 0, 0);
  dBodySetAngularVel(b->body[BIKE_REAR_WHEEL], -v / (b->rear_contact.R + b->rear_contact.r), 0, 0);
}

double body_z(const Bike *b, int k) { return dBodyGetPosition(b->body[k])[2]; }
double body_x(const Bike *b, int k) { return dBodyGetPosition(b->body[k])[0]; }

TEST_F(ObjGrid, CellsCoverTheCentralThreeQuartersAndClampTheRest) {
  struct Case {
    float v;
    int cell;
  } cases[] = {{-100.0f, 0}, {0.0f, 0},    {447.9f, 0},   {448.0f, 1}, {1024.0f, 4},
               {1791.0f, 7}, {1792.0f, 7}, {5000.0f, 7}, {NAN, 0},    {INFINITY, 7},
               {-INFINITY, 0}, {1e30f, 7}};
  for (const Case &c : cases) EXPECT_EQ(objgrid_cell(c.v), c.cell) << c.v;
}

TEST_F(ObjGrid, ObjectOnACellBorderIsListedInBothAndVisitedOnce) {
  int far = add(1500, 1500, 0, "@haybale.shp");
  int border = add(448, 1000, 0, "@haybale.shp");
  int outside = add(-500, 1e9f, 0, "@haybale.shp");  // off the terrain: a border cell
  int none = add(448, 1000, 0, nullptr);              // no shape: never listed
  (void)none;
  const GrowVec *c0 = objgrid_cell_list(0, 3), *c1 = objgrid_cell_list(1, 3);
  ASSERT_EQ(c0->count, 1);
  ASSERT_EQ(c1->count, 1);
  EXPECT_EQ(((const int32_t *)c0->data)[0], border);
  EXPECT_EQ(((const int32_t *)c1->data)[0], border);
  EXPECT_EQ(objgrid_cell_list(0, 7)->count, 1);
  EXPECT_EQ(((const int32_t *)objgrid_cell_list(0, 7)->data)[0], outside);
  EXPECT_EQ(objgrid_cell_list(8, 0), nullptr);

  const GrowVec *q = objgrid_query(448, 1000, 6);
  ASSERT_EQ(q->count, 1);
  EXPECT_EQ(((const int32_t *)q->data)[0], border);
  // a square over many cells: ascending, each index once
  q = objgrid_query(1000, 1000, 800);
  ASSERT_EQ(q->count, 3);
  EXPECT_EQ(((const int32_t *)q->data)[0], far);
  EXPECT_EQ(((const int32_t *)q->data)[1], border);
  EXPECT_EQ(((const int32_t *)q->data)[2], outside);
  // rebuilt from the table it is the same
  objgrid_rebuild();
  EXPECT_EQ(objgrid_cell_list(0, 3)->count, 1);
  EXPECT_EQ(objgrid_cell_list(1, 3)->count, 1);
}

TEST_F(ObjGrid, BikeRiddenIntoAHayBaleStops) {
  // two bales end to end across the path, 15 ft ahead
  add(1022, 1024 - 15, 0, "@haybale.shp");
  add(1026, 1024 - 15, 0, "@haybale.shp");
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  for (int t = 0; t < 32; t++) tick();  // settle on the ground
  launch(b, 22.0f);
  float before = ride_speed(b);
  int touched = -1;
  double least_z = 1e9;
  for (int t = 0; t < 256; t++) {
    tick();
    least_z = fmin(least_z, body_z(b, BIKE_FRONT_WHEEL));
    if (touched < 0 && ((const TrackObjectInstance *)track_statues.data)[0].contact_tick >= 0) touched = t;
    ASSERT_TRUE(ride_finite(b));
  }
  ASSERT_GE(touched, 0) << "the bale was touched";
  EXPECT_LT(ride_speed(b), 0.5f * before);
  EXPECT_GT(least_z, 1024 - 15 - 3.0) << "the front wheel did not pass through the bale";
}

TEST_F(ObjGrid, RiderAgainstAStatueCrashesAboveTwentyFeetPerSecond) {
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  Shape *block = shape_copy_load("@tuffblock.shp");
  ASSERT_NE(block, nullptr);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  dBodyID mover = dBodyCreate(world);
  struct Case {
    float v;           // rider velocity along -z
    float object_v;    // the object's own body, moving the same way (0: static)
    int timer_before;  // crash timer
    int crashes;
  } cases[] = {{15, 0, 0, 0}, {25, 0, 0, 1}, {25, 0, 100, 0}, {45, 30, 0, 0}, {45, 10, 0, 1}};
  for (const Case &c : cases) {
    bike_reset_pose(b);
    bike_translate(b, 1024, 3, 1024);
    b->crash_timer = c.timer_before;
    dBodySetLinearVel(b->body[BIKE_RIDER], 0, 0, -c.v);
    const dReal *r = dBodyGetPosition(b->body[BIKE_RIDER]);
    float pos[3] = {(float)r[0], (float)r[1] - 1.5f, (float)r[2] - 2.2f};  // the block's face at the chest
    dBodySetPosition(mover, pos[0], pos[1], pos[2]);
    dBodySetLinearVel(mover, 0, 0, -c.object_v);
    int bits = bike_collide_object(b, block, c.object_v != 0 ? mover : nullptr, pos, identity);
    dJointGroupEmpty(contact_group);
    EXPECT_TRUE(bits & OBJGRID_PART_RIDER) << c.v;
    if (c.crashes)
      EXPECT_EQ(b->crash_timer, 512) << c.v;
    else
      EXPECT_EQ(b->crash_timer, c.timer_before) << c.v;
    if (b->crash_timer == 512) {
      // back on the seat for the next case
      b->crash_timer = 0;
      dJointAttach(b->joint[BIKE_RIDER_JOINT], b->body[BIKE_RIDER], b->body[BIKE_FRAME]);
    }
  }
  dBodyDestroy(mover);
  shape_free(block);
}

// A banner strung at head height: the bike passes under it, the rider does not.
TEST_F(ObjGrid, RiderThrownAgainstAStatueCrashes) {
  statue_add(1024, 3.5f, 1024 - 14, 0, nullptr, nullptr, "@banner.shp");
  objgrid_rebuild();
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  for (int t = 0; t < 32; t++) tick();
  launch(b, 30.0f);
  int crashed = 0;
  for (int t = 0; t < 128 && !crashed; t++) {
    tick();
    crashed = b->crash_timer > 0;
  }
  EXPECT_TRUE(crashed);
  EXPECT_GE(((const TrackObjectInstance *)track_statues.data)[0].contact_tick, 0);
}

TEST_F(ObjGrid, TwoBikesSideBySidePushApart) {
  struct Run {
    bool pairs;
    double gap;
  } runs[2] = {{false, 0}, {true, 0}};
  for (Run &r : runs) {
    Bike *a = ride_add_bike("crf250(2009)", 1024, 1024, 0);
    Bike *b = ride_add_bike("crf250(2009)", 1026.2f, 1024, 0);  // handlebars overlap
    a->flags |= BIKE_FLAG_AUTO_DAB;
    b->flags |= BIKE_FLAG_AUTO_DAB;
    for (int t = 0; t < 128; t++) tick(r.pairs);
    r.gap = body_x(b, BIKE_FORK_UPPER) - body_x(a, BIKE_FORK_UPPER);
    ASSERT_TRUE(ride_finite(a) && ride_finite(b));
    ride_end();
    ride_begin();
    ride_flat_field(1.0f);
  }
  EXPECT_NEAR(runs[0].gap, 2.2, 0.2) << "without bike contacts they stay where they were";
  EXPECT_GT(runs[1].gap, runs[0].gap + 0.2) << "pushed apart";
}

// Two bikes pressed into each other, their bodies held where they are: the
// pair's test is left out once they have touched on every tick for a second,
// and comes back when they have been clear of each other.
TEST_F(ObjGrid, BikesStuckInEachOtherAreLeftUncollidedUntilClear) {
  Bike *a = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  Bike *b = ride_add_bike("crf250(2009)", 1025, 1022, 0);
  rider_driver[a->slot] = rider_driver[b->slot] = DRIVER_ROBOT;
  auto touch = [&](int tick) {
    race_tick = tick;
    int bits = bike_collide_bike(a, b, 0);
    dJointGroupEmpty(contact_group);
    return bits;
  };
  race_tick = 0;
  int t = 1;
  for (; t < 128; t++) ASSERT_NE(touch(t), 0) << t;
  EXPECT_NE(touch(t++), 0) << "a second of contact";
  EXPECT_EQ(touch(t++), 0) << "stuck: no longer collided";
  bike_translate(b, 0, 0, -30);
  EXPECT_EQ(touch(t++), 0);
  bike_translate(b, 0, 0, 30);
  EXPECT_NE(touch(t++), 0) << "collided again once they were clear";

  // touching on every other tick never counts as stuck
  for (int k = 0; k < 6 * 128; k++, t++) {
    if (k & 1) {
      bike_translate(b, 0, 0, -30);
      EXPECT_EQ(touch(t), 0);
      bike_translate(b, 0, 0, 30);
    } else {
      EXPECT_NE(touch(t), 0) << k;
    }
  }

  // a rider at the keyboard pressed against a robot stays collided
  rider_driver[a->slot] = DRIVER_LOCAL;
  for (int k = 0; k < 3 * 128; k++, t++) ASSERT_NE(touch(t), 0) << k;
  rider_driver[a->slot] = rider_driver[b->slot] = DRIVER_LOCAL;
}

// Two bikes facing each other with their front wheels overlapping; c is a copy
// of b in the same place.
struct HeadOn {
  Bike *a, *b, *c;
};

HeadOn head_on(float speed_a, float speed_b) {
  HeadOn h;
  h.a = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  h.b = ride_add_bike("crf250(2009)", 1024, 1010, (float)M_PI);
  h.c = ride_add_bike("crf250(2009)", 1024, 1010, (float)M_PI);
  double reach = h.a->front_contact.R + h.a->front_contact.r;
  double shift = (body_z(h.a, BIKE_FRONT_WHEEL) - 1.6 * reach) - body_z(h.b, BIKE_FRONT_WHEEL);
  bike_translate(h.b, 0, 0, (float)shift);
  bike_translate(h.c, 0, 0, (float)shift);
  dBodySetLinearVel(h.a->body[BIKE_FRAME], 0, 0, -speed_a);
  dBodySetLinearVel(h.b->body[BIKE_FRAME], 0, 0, speed_b);
  dBodySetLinearVel(h.c->body[BIKE_FRAME], 0, 0, speed_b);
  return h;
}

TEST_F(ObjGrid, FrontWheelsMeetingSetBothTimersWhenBothMove) {
  struct Case {
    float va, vb, timer_a, timer_b;
  } cases[] = {{10, 10, 192, 192}, {10, 2, 192, 0}};
  for (const Case &c : cases) {
    HeadOn h = head_on(c.va, c.vb);
    race_tick = 100;
    for (int k = 0; k < 4; k++) h.a->picked_lines[k] = h.b->picked_lines[k] = 7;
    int bits = bike_collide_bike(h.a, h.b, 0);
    EXPECT_TRUE(bits & OBJGRID_PART_FRONT_WHEEL);
    EXPECT_EQ(h.a->contact_timer, c.timer_a);
    EXPECT_EQ(h.b->contact_timer, c.timer_b);
    EXPECT_EQ(h.a->last_bike_contact_tick, 100);
    EXPECT_EQ(h.b->last_bike_contact_tick, 100);
    for (int k = 0; k < 4; k++) EXPECT_EQ(h.a->picked_lines[k] + h.b->picked_lines[k], 0);

    // the same tick, a touches c: penalty forces, no new contact joints
    int joints = dBodyGetNumJoints(h.a->body[BIKE_FRONT_WHEEL]);
    EXPECT_GT(joints, 0) << "the first collision made contact joints";
    dBodySetForce(h.a->body[BIKE_FRONT_WHEEL], 0, 0, 0);
    EXPECT_NE(bike_collide_bike(h.a, h.c, 0), 0);
    EXPECT_EQ(dBodyGetNumJoints(h.a->body[BIKE_FRONT_WHEEL]), joints);
    const dReal *f = dBodyGetForce(h.a->body[BIKE_FRONT_WHEEL]);
    EXPECT_GT(f[2], 0.0) << "a is pushed back along +z";
    dJointGroupEmpty(contact_group);
    ride_end();
    ride_begin();
    ride_flat_field(1.0f);
  }
}

TEST_F(ObjGrid, RammingAnotherBikesSideCostsTheRammerItsSteering) {
  Bike *a = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1000, -(float)M_PI / 2);  // across a's path, facing +x
  // b's rear tyre just in front of a's front tyre
  double reach = 0.8333 + 0.3333;  // the front wheel's sphere ring
  bike_translate(b, (float)(1024 - body_x(b, BIKE_REAR_WHEEL)), 0,
                 (float)(body_z(a, BIKE_FRONT_WHEEL) - reach - b->rear_contact.r + 0.15 - body_z(b, BIKE_REAR_WHEEL)));
  dBodySetLinearVel(a->body[BIKE_FRAME], 0, 0, -12);
  dBodySetLinearVel(b->body[BIKE_FRAME], 8, 0, 0);
  b->contact_timer = 50;
  race_tick = 7;
  int bits = bike_collide_bike(a, b, 0);
  ASSERT_NE(bits, 0);
  EXPECT_FALSE(bits & OBJGRID_FRONT_END) << "b was hit in its side";
  EXPECT_EQ(a->contact_timer, 256);
  EXPECT_EQ(b->contact_timer, 50);
  dJointGroupEmpty(contact_group);
}

TEST_F(ObjGrid, PairsAreVisitedFastestFirst) {
  float speeds[4] = {5, 20, 10, 20};
  Bike *bikes[4];
  for (int i = 0; i < 4; i++) {
    bikes[i] = ride_add_bike("crf250(2009)", 100 + 10 * i, 1024, 0);
    dBodySetLinearVel(bikes[i]->body[BIKE_FRAME], 0, 0, -speeds[i]);
  }
  heap_sort(bikes, 4, (int)sizeof(Bike *), rider_cmp_speed);
  float last = 1e9f;
  for (Bike *b : bikes) {
    EXPECT_LE(ride_speed(b), last);
    last = ride_speed(b);
  }
  EXPECT_EQ(rider_cmp_speed(&bikes[0], &bikes[1]), 0) << "equal speeds";
  EXPECT_EQ(rider_cmp_speed(&bikes[0], &bikes[3]), -1);
  EXPECT_EQ(rider_cmp_speed(&bikes[3], &bikes[0]), 1);
  EXPECT_EQ(bike_noop(bikes[0]), 0);
}

// The pair test skips parts out of reach of the other bike; over poses near
// that reach (bikes turned any way, a rider thrown off its seat) it must make
// exactly the contacts of every part of a tested against all of b.
TEST_F(ObjGrid, PairTestMakesTheContactsOfEveryPartAgainstTheOtherBike) {
  Bike *a = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  Bike *b = ride_add_bike("crf250(2009)", 1040, 1024, 0);
  struct Pose {
    dVector3 pos;
    dMatrix3 rot;
  } start[2][BIKE_BODY_COUNT];
  Bike *bikes[2] = {a, b};
  for (int i = 0; i < 2; i++)
    for (int k = 0; k < BIKE_BODY_COUNT; k++) {
      memcpy(start[i][k].pos, dBodyGetPosition(bikes[i]->body[k]), sizeof(dVector3));
      memcpy(start[i][k].rot, dBodyGetRotation(bikes[i]->body[k]), sizeof(dMatrix3));
    }
  // Bike i turned by R about its frame, moved to (x, y, z), its rider moved by j.
  auto place = [&](int i, const dMatrix3 R, const double at[3], const double j[3]) {
    const dReal *f = start[i][BIKE_FRAME].pos;
    for (int k = 0; k < BIKE_BODY_COUNT; k++) {
      dVector3 d = {start[i][k].pos[0] - f[0], start[i][k].pos[1] - f[1], start[i][k].pos[2] - f[2], 0}, p;
      dMultiply0_331(p, R, d);
      double jx = k == BIKE_RIDER ? j[0] : 0, jy = k == BIKE_RIDER ? j[1] : 0, jz = k == BIKE_RIDER ? j[2] : 0;
      dBodySetPosition(bikes[i]->body[k], at[0] + p[0] + jx, at[1] + p[1] + jy, at[2] + p[2] + jz);
      dMatrix3 r;
      dMultiply0_333(r, R, start[i][k].rot);
      dBodySetRotation(bikes[i]->body[k], r);
    }
  };
  std::vector<PhysicsContactRecord> log(512);
  auto contacts = [&](int64_t from) {
    std::vector<PhysicsContactRecord> out(log.begin(), log.begin() + (physics_contact_count - from));
    dJointGroupEmpty(contact_group);
    return out;
  };
  uint32_t seed = 12345;
  auto uniform = [&](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * (seed >> 8) / 16777216.0;
  };
  int touching = 0, skipped = 0;
  for (int n = 0; n < 6000; n++) {
    dMatrix3 ra, rb;
    dRFromAxisAndAngle(ra, 0, 1, 0, uniform(-M_PI, M_PI));
    dRFromAxisAndAngle(rb, uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-M_PI, M_PI));
    double at_a[3] = {1024, 3, 1024}, none[3] = {0, 0, 0};
    double at_b[3] = {1024 + uniform(-7, 7), 3 + uniform(-1.5, 1.5), 1024 + uniform(-7, 7)};
    double thrown[3] = {uniform(-3, 3), uniform(-1, 2), uniform(-3, 3)};
    place(0, ra, at_a, none);
    place(1, rb, at_b, n % 2 ? none : thrown);

    // every part of a that has a shape, in the pair test's order, against b
    Shape *shapes[7] = {a->front_wheel_shape, a->rear_wheel_shape, a->frame_shape, a->fork_upper_shape,
                        a->fork_lower_shape,  a->swingarm_shape,   a->rider_shape};
    int bodies[7] = {BIKE_FRONT_WHEEL, BIKE_REAR_WHEEL, BIKE_FRAME, BIKE_FORK_UPPER,
                     BIKE_FORK_LOWER,  BIKE_SWINGARM,   BIKE_RIDER};
    physics_contact_log = log.data(), physics_contact_log_base = physics_contact_count;
    physics_contact_log_max = (int32_t)log.size();
    int64_t from = physics_contact_count;
    int want = 0;
    for (int p = 0; p < 7; p++) {
      float pos[3], rot[9];
      shape_body_pose(a->body[bodies[p]], pos, rot);
      want |= bike_collide_meshes(b, shapes[p], a->body[bodies[p]], pos, rot, 0, 0);
    }
    std::vector<PhysicsContactRecord> expected = contacts(from);

    race_tick = 1000 + n;
    a->last_bike_contact_tick = b->last_bike_contact_tick = -1;
    physics_contact_log_base = from = physics_contact_count;
    int got = bike_collide_bike(a, b, 0);
    std::vector<PhysicsContactRecord> made = contacts(from);
    physics_contact_log = nullptr;

    ASSERT_EQ(got, want) << n;
    ASSERT_EQ(made.size(), expected.size()) << n;
    for (size_t k = 0; k < made.size(); k++) {
      EXPECT_EQ(made[k].b1, expected[k].b1) << n;
      EXPECT_EQ(made[k].b2, expected[k].b2) << n;
      EXPECT_EQ(memcmp(made[k].pos, expected[k].pos, sizeof made[k].pos), 0) << n;
      EXPECT_EQ(made[k].depth, expected[k].depth) << n;
    }
    touching += got != 0;
    skipped += got == 0;
  }
  // the poses span both sides of the reach
  EXPECT_GT(touching, 40);
  EXPECT_GT(skipped, 40);
}

// A bike's reach is kept between pair tests while its frame and rider stay put:
// a rider thrown off on its own (the frame where it was) must reach as far as
// it flew, or the pair test would skip a bike it is lying against.
TEST_F(ObjGrid, PairTestFollowsARiderThrownOnItsOwn) {
  Bike *a = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  Bike *b = ride_add_bike("crf250(2009)", 1044, 1024, 0);
  race_tick = 500;
  a->last_bike_contact_tick = b->last_bike_contact_tick = -1;
  EXPECT_EQ(bike_collide_bike(a, b, 0), 0) << "20 ft apart";
  EXPECT_EQ(bike_collide_bike(b, a, 0), 0);
  const dReal *f = dBodyGetPosition(a->body[BIKE_FRAME]);
  dBodySetPosition(b->body[BIKE_RIDER], f[0] + 1.0, f[1], f[2]);
  EXPECT_NE(bike_collide_bike(a, b, 0), 0) << "b's rider against a's frame";
  EXPECT_NE(bike_collide_bike(b, a, 0), 0);
  dJointGroupEmpty(contact_group);
}

}  // namespace
