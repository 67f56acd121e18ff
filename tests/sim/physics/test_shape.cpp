// ".shp" loading and caching, private copies and the shape contacts.
#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <string>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "sim/physics/shape.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"

namespace {

std::string fixture(const char *name) { return std::string(VL_FIXTURES) + "/shapes/" + name; }

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(ShapeFile, LoadsSpheresAndBoundingRadius) {
  const ShapeFile *f = shapefile_load(fixture("two.shp").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->count, 2);
  EXPECT_EQ(f->source, nullptr);
  EXPECT_FLOAT_EQ(f->spheres[1].x, 1.0f);
  EXPECT_FLOAT_EQ(f->spheres[1].z, -2.0f);
  EXPECT_FLOAT_EQ(f->spheres[1].radius, 0.25f);
  EXPECT_FLOAT_EQ(f->spheres[1].mu, 0.6f);
  EXPECT_FLOAT_EQ(f->spheres[1].kp, 20000.0f);
  EXPECT_FLOAT_EQ(f->spheres[1].kd, 2000.0f);
  EXPECT_NEAR(shape_radius(f), sqrtf(5.0f) + 0.25f, 1e-6f);
  EXPECT_STREQ(shape_name(f), fixture("two.shp").c_str());
}

TEST(ShapeFile, CachedByExactName) {
  const ShapeFile *a = shapefile_load(fixture("two.shp").c_str());
  const ShapeFile *b = shapefile_load(fixture("two.shp").c_str());
  EXPECT_EQ(a, b);
  Shape *c1 = shape_copy_load(fixture("two.shp").c_str());
  Shape *c2 = shape_copy_load(fixture("two.shp").c_str());
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  EXPECT_NE(c1, c2);
  EXPECT_EQ(c1->source, a);
  EXPECT_NE(c1->spheres, a->spheres);
  EXPECT_NE(c1->name, a->name);
  EXPECT_STREQ(c1->name, a->name);
  // Copies are rewritten independently; the file keeps local coordinates.
  Shape *far = shape_copy_load(fixture("empty.shp").c_str());
  ASSERT_NE(far, nullptr);
  float pos[3] = {10, 0, 0};
  shape_shape_collide(c1, nullptr, pos, kIdentity, c2, nullptr, pos, kIdentity, 0);
  EXPECT_FLOAT_EQ(c1->spheres[0].x, 10.0f);
  EXPECT_FLOAT_EQ(a->spheres[0].x, 0.0f);
  shape_free(c1);
  shape_free(c2);
  shape_free(far);
}

TEST(ShapeFile, EmptySetIsValidAndNeverCollides) {
  Shape *e = shape_copy_load(fixture("empty.shp").c_str());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->count, 0);
  EXPECT_EQ(shape_radius(e), 0.0f);
  Shape *t = shape_copy_load(fixture("two.shp").c_str());
  float p[3] = {0, 0, 0};
  EXPECT_EQ(shape_shape_collide(e, nullptr, p, kIdentity, t, nullptr, p, kIdentity, 0), 0);
  shape_free(e);
  shape_free(t);
}

TEST(ShapeFile, DamagedFilesAreRefusedWhole) {
  // Counts that the file cannot back are refused before anything is allocated
  // for them; any conversion failure rejects the whole set.
  const char *bad[] = {"bad_sphere.shp", "short.shp", "huge_count.shp", "negative_count.shp",
                       "count_beyond_size.shp", "not_a_number.shp", "no_such_file.shp"};
  for (const char *name : bad) {
    EXPECT_EQ(shapefile_load(fixture(name).c_str()), nullptr) << name;
    EXPECT_EQ(shape_copy_load(fixture(name).c_str()), nullptr) << name;
  }
  EXPECT_EQ(shapefile_load(nullptr), nullptr);
}

struct ShapeBodies : ::testing::Test {
  void SetUp() override { ride_begin(); }
  void TearDown() override { ride_end(); }
  dBodyID body_at(float x, float y, float z) {
    dBodyID b = dBodyCreate(world);
    dMass m;
    dMassSetSphereTotal(&m, 1.0, 0.5);
    dBodySetMass(b, &m);
    dBodySetPosition(b, x, y, z);
    return b;
  }
};

TEST_F(ShapeBodies, TouchingSpheresDoNotCollide) {
  ShapeSphere a = {0, 0, 0, 0.5f, 1, 25000, 2500}, b = {1.0f, 0, 0, 0.5f, 1, 25000, 2500};
  EXPECT_EQ(sphere_sphere_collide(&a, nullptr, &b, nullptr, 0, nullptr), 0);
  b.x = 0.999f;
  EXPECT_EQ(sphere_sphere_collide(&a, nullptr, &b, nullptr, 0, nullptr), 1);
}

TEST_F(ShapeBodies, PenaltyForceIsClamped) {
  dBodyID ba = body_at(0, 0, 0), bb = body_at(1, 0, 0);
  ShapeSphere a = {0, 0, 0, 1.5f, 1, 100000, 0}, b = {1, 0, 0, 1.5f, 1, 100000, 0};
  ShapeContactInfo info;
  ASSERT_EQ(sphere_sphere_collide(&a, ba, &b, bb, 1, &info), 1);
  EXPECT_FLOAT_EQ(info.depth, 2.0f);
  EXPECT_FLOAT_EQ(info.normal[0], 1.0f);
  EXPECT_FLOAT_EQ(info.point[0], 0.5f);  // the middle of the overlap
  EXPECT_NEAR(dBodyGetForce(bb)[0], 1000.0, 1e-9);
  EXPECT_NEAR(dBodyGetForce(ba)[0], -1000.0, 1e-9);
}

TEST_F(ShapeBodies, CoincidentCentresPushStraightUp) {
  dBodyID ba = body_at(0, 0, 0), bb = body_at(0, 0, 0);
  ShapeSphere a = {0, 0, 0, 0.5f, 1, 1000, 10}, b = a;
  ShapeContactInfo info;
  ASSERT_EQ(sphere_sphere_collide(&a, ba, &b, bb, 1, &info), 1);
  EXPECT_EQ(info.normal[1], 1.0f);
  EXPECT_TRUE(isfinite(dBodyGetForce(bb)[1]));
  EXPECT_NEAR(dBodyGetForce(bb)[1], 1000.0, 1e-6);  // clamp(1 ft * 1000 + 0)
  ASSERT_EQ(sphere_sphere_collide(&a, ba, &b, bb, 0, &info), 1);  // as a joint too
  dWorldStep(world, 1.0 / 128);
  EXPECT_TRUE(isfinite(dBodyGetPosition(bb)[1]));
}

TEST_F(ShapeBodies, WheelKeepsItsTerrainContact) {
  ride_flat_field(1.0f);
  Bike *bike = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  WheelContact *w = &bike->front_contact;
  // A statue sphere against the front tyre, just ahead of it.
  const dReal *wp = dBodyGetPosition(w->body);
  Shape *s = shape_copy_load(fixture("two.shp").c_str());
  ASSERT_NE(s, nullptr);
  float pos[3] = {(float)wp[0], (float)wp[1] - 0.5f, (float)wp[2] - w->R - w->r - 0.3f};
  float ground[3] = {1, 2, 3};
  w->depth = 0.05f;  // the terrain gave a contact this tick
  for (int k = 0; k < 3; k++) w->point[k] = ground[k];
  EXPECT_EQ(shape_wheel_collide(s, nullptr, pos, kIdentity, w, 1), 1);
  EXPECT_EQ(w->depth, 0.05f);
  EXPECT_EQ(w->point[0], 1.0f);
  w->depth = 0.0f;  // none from the terrain: the statue's contact is recorded
  EXPECT_EQ(shape_wheel_collide(s, nullptr, pos, kIdentity, w, 1), 1);
  EXPECT_GT(w->depth, 0.0f);
  EXPECT_LT(w->point[2], (float)wp[2]);
  EXPECT_EQ(w->feedback.f1[0], 0.0);
  // Out of reach: nothing at all.
  float away[3] = {pos[0] + 10, pos[1], pos[2]};
  EXPECT_EQ(shape_wheel_collide(s, nullptr, away, kIdentity, w, 1), 0);
  shape_free(s);
}

TEST_F(ShapeBodies, TerrainContactPerTouchingSphere) {
  ride_flat_field(1.0f);
  Shape *s = shape_copy_load(fixture("two.shp").c_str());
  ASSERT_NE(s, nullptr);
  dBodyID b = body_at(100, 0.1f, 100);
  float pos[3] = {100, 0.1f, 100};
  EXPECT_EQ(shape_terrain_collide(s, b, pos, kIdentity, terrain), 1);  // the low sphere only
  float high[3] = {100, 5, 100};
  EXPECT_EQ(shape_terrain_collide(s, b, high, kIdentity, terrain), 0);
  // The contact holds the body up.
  for (int i = 0; i < 256; i++) {
    float p[3], r[9];
    shape_body_pose(b, p, r);
    shape_terrain_collide(s, b, p, r, terrain);
    dWorldStep(world, 1.0 / 128);
    dJointGroupEmpty(contact_group);
  }
  EXPECT_GT(dBodyGetPosition(b)[1], -0.5);
  EXPECT_LT(dBodyGetPosition(b)[1], 0.5);
  shape_free(s);
}

TEST_F(ShapeBodies, GroundTestOfAWholeShapeAgreesWithItsSpheres) {
  // Rough ground and a shape whose spheres sit far from the body origin, in
  // random poses around touching height: the shape touches exactly when one of
  // its spheres, tested alone, touches (the test of the whole set skips the
  // ground under it only when no sphere can reach it).
  ride_flat_field(1.0f);
  int n = terrain->verts_per_side;
  std::mt19937 gen(777);
  auto rnd = [&]() { return (float)(gen() >> 8) * (1.0f / 16777216.0f); };  // [0, 1)
  // Rough ground under x = 72..104 ft, flat beyond (cells of 8 ft).
  for (int j = 9; j < 17; j++)
    for (int i = 9; i < 13; i++) terrain->heights[j * n + i] = rnd() * 1.5f;
  ShapeSphere local[3] = {{1.2f, -0.3f, 0.4f, 0.3f, 1, 25000, 2500},
                          {-0.5f, 0.8f, -1.0f, 0.2f, 1, 25000, 2500},
                          {0, 0, 0, 0.1f, 1, 25000, 2500}};
  ShapeSphere world_spheres[3] = {local[0], local[1], local[2]};  // a copy keeps radius, mu, kp, kd
  Shape file = {"rough", 3, local, nullptr, 0.0f};
  for (const ShapeSphere &q : local)
    file.radius = fmaxf(file.radius, sqrtf(q.x * q.x + q.y * q.y + q.z * q.z) + q.radius);
  Shape copy = file;
  copy.spheres = world_spheres;
  copy.source = &file;
  int hits = 0, misses = 0;
  for (int k = 0; k < 20000; k++) {
    float ax = rnd() - 0.5f, ay = rnd() - 0.5f, az = rnd() - 0.5f, angle = rnd() * 6.3f;
    dMatrix3 R;
    dRFromAxisAndAngle(R, ax, ay, az, angle);
    float rot[9];
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) rot[r * 3 + c] = (float)R[r * 4 + c];
    float px = 80.0f + rnd() * 40.0f, py = 1.0f + rnd() * 1.0f, pz = 80.0f + rnd() * 40.0f;
    float pos[3] = {px, py, pz};
    int got = shape_terrain_collide(&copy, nullptr, pos, rot, terrain);
    int want = 0;
    for (const ShapeSphere &w : world_spheres) {
      float c[3] = {w.x, w.y, w.z}, p[3], nn[3], d;
      want |= sphere_terrain_deepest(terrain, c, w.radius, p, nn, &d);
    }
    ASSERT_EQ(got, want) << k;
    (got ? hits : misses)++;
  }
  EXPECT_GT(hits, 500);
  EXPECT_GT(misses, 500);
}

}  // namespace
