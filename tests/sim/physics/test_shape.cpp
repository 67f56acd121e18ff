// ".shp" loading and caching, private copies and the shape contacts.
#include <gtest/gtest.h>

#include <math.h>
#include <random>
#include <string>
#include <string.h>
#include <vector>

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
  Shape file = {"rough", 3, local, nullptr, 0.0f, nullptr, nullptr, 0, {}};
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

// Spheres clear of the other shape's bound skip their tests; in random poses
// the shapes must still make exactly the contacts of every sphere pair.
TEST_F(ShapeBodies, ShapesMakeTheContactsOfEverySpherePair) {
  dBodyID ba = body_at(0, 0, 0), bb = body_at(0, 0, 0);
  ShapeSphere la[3] = {{1.2f, -0.3f, 0.4f, 0.3f, 1, 25000, 2500},
                       {-0.5f, 0.8f, -1.0f, 0.2f, 1, 25000, 2500},
                       {0, 0, 0, 0.1f, 1, 25000, 2500}};
  ShapeSphere lb[2] = {{0, 1.5f, 0, 0.6f, 1, 25000, 2500}, {0.3f, -0.4f, 0.2f, 0.25f, 1, 25000, 2500}};
  ShapeSphere wa[3] = {la[0], la[1], la[2]}, wb[2] = {lb[0], lb[1]};
  Shape fa = {"a", 3, la, nullptr, 0.0f, nullptr, nullptr, 0, {}}, fb = {"b", 2, lb, nullptr, 0.0f, nullptr, nullptr, 0, {}};
  for (Shape *f : {&fa, &fb})
    for (int i = 0; i < f->count; i++) {
      const ShapeSphere &q = f->spheres[i];
      f->radius = fmaxf(f->radius, sqrtf(q.x * q.x + q.y * q.y + q.z * q.z) + q.radius);
    }
  Shape a = fa, b = fb;
  a.spheres = wa, a.source = &fa;
  b.spheres = wb, b.source = &fb;
  std::vector<PhysicsContactRecord> log(64);
  physics_contact_log = log.data(), physics_contact_log_max = (int32_t)log.size();
  std::mt19937 gen(4242);
  auto rnd = [&]() { return (float)(gen() >> 8) * (1.0f / 16777216.0f); };
  int touching = 0;
  for (int k = 0; k < 20000; k++) {
    float pa[3] = {1000.0f, 20.0f, 1000.0f}, ra[9], rb[9];
    float pb[3] = {1000.0f + (rnd() - 0.5f) * 5, 20.0f + (rnd() - 0.5f) * 5, 1000.0f + (rnd() - 0.5f) * 5};
    for (float *rot : {ra, rb}) {
      dMatrix3 R;
      dRFromAxisAndAngle(R, rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f, rnd() * 6.3f);
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) rot[r * 3 + c] = (float)R[r * 4 + c];
    }
    physics_contact_log_base = physics_contact_count;
    int got = shape_shape_collide(&a, ba, pa, ra, &b, bb, pb, rb, 0);
    std::vector<PhysicsContactRecord> made(log.begin(), log.begin() + (physics_contact_count - physics_contact_log_base));
    dJointGroupEmpty(contact_group);
    float d[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]}, rs = a.radius + b.radius;
    if (!(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < rs * rs)) {
      ASSERT_EQ(got, 0) << k;  // out of reach: the copies keep their old centres
      ASSERT_TRUE(made.empty()) << k;
      continue;
    }
    // the copies now hold the world centres: every pair, one by one
    physics_contact_log_base = physics_contact_count;
    int want = 0;
    for (const ShapeSphere &x : wa)
      for (const ShapeSphere &y : wb) want |= sphere_sphere_collide(&x, ba, &y, bb, 0, nullptr);
    std::vector<PhysicsContactRecord> all(log.begin(), log.begin() + (physics_contact_count - physics_contact_log_base));
    dJointGroupEmpty(contact_group);
    ASSERT_EQ(got, want) << k;
    ASSERT_EQ(made.size(), all.size()) << k;
    for (size_t c = 0; c < made.size(); c++) {
      EXPECT_EQ(memcmp(made[c].pos, all[c].pos, sizeof made[c].pos), 0) << k;
      EXPECT_EQ(made[c].depth, all[c].depth) << k;
    }
    touching += got;
  }
  physics_contact_log = nullptr;
  EXPECT_GT(touching, 1000);
}

// A sphere meets the wheel when it comes nearer to the centre circle than the
// tube radius plus its own, whichever way it lies from the wheel.
TEST_F(ShapeBodies, WheelIsMetByEverySphereWithinTheTube) {
  ride_flat_field(1.0f);
  Bike *bike = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  WheelContact *w = &bike->front_contact;
  const dReal *wp = dBodyGetPosition(w->body);
  dVector3 axle;
  dBodyVectorToWorld(w->body, w->axle[0], w->axle[1], w->axle[2], axle);
  double al = sqrt(axle[0] * axle[0] + axle[1] * axle[1] + axle[2] * axle[2]);
  ShapeSphere one = {0, 0, 0, 0.4f, 1, 25000, 2500}, world_one = one;
  Shape file = {"one", 1, &one, nullptr, 0.4f, nullptr, nullptr, 0, {}}, copy = file;
  copy.spheres = &world_one, copy.source = &file;
  std::mt19937 gen(99);
  auto rnd = [&]() { return (double)(gen() >> 8) * (1.0 / 16777216.0); };
  int hits = 0, misses = 0;
  for (int k = 0; k < 20000; k++) {
    double p[3] = {wp[0] + (rnd() - 0.5) * 5, wp[1] + (rnd() - 0.5) * 5, wp[2] + (rnd() - 0.5) * 5};
    double d[3] = {p[0] - wp[0], p[1] - wp[1], p[2] - wp[2]};
    double h = (d[0] * axle[0] + d[1] * axle[1] + d[2] * axle[2]) / al;
    double rho = sqrt(fmax(0.0, d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - h * h));
    double gap = sqrt((rho - w->R) * (rho - w->R) + h * h) - (w->r + one.radius);
    if (fabs(gap) < 1e-3) continue;  // too near the surface for float centres
    float pos[3] = {(float)p[0], (float)p[1], (float)p[2]};
    w->depth = 1.0f;  // keep the wheel's own contact
    int got = shape_wheel_collide(&copy, nullptr, pos, kIdentity, w, 1);
    ASSERT_EQ(got, gap < 0 ? 1 : 0) << k << " gap " << gap;
    (got ? hits : misses)++;
  }
  EXPECT_GT(hits, 1000);
  EXPECT_GT(misses, 1000);
}

// A copy tested again at the pose it is already in keeps its world centres;
// any change of one number of the pose, or a fresh array, poses it afresh.
TEST_F(ShapeBodies, CopyFollowsEveryChangeOfItsPose) {
  ride_flat_field(1.0f);
  ShapeSphere local[2] = {{1.2f, -0.3f, 0.4f, 0.3f, 1, 25000, 2500}, {-0.5f, 0.8f, -1.0f, 0.2f, 1, 25000, 2500}};
  ShapeSphere world_spheres[2] = {local[0], local[1]}, fresh[2] = {local[0], local[1]};
  Shape file = {"two", 2, local, nullptr, 2.0f, nullptr, nullptr, 0, {}};
  Shape copy = file;
  copy.spheres = world_spheres;
  copy.source = &file;
  const float base[12] = {100, 5, 100, 0.6f, -0.8f, 0, 0.8f, 0.6f, 0, 0, 0, 1};  // position, rotation
  auto check = [&](const float q[12], const char *what, int k) {
    shape_terrain_collide(&copy, nullptr, q, q + 3, terrain);
    for (int i = 0; i < 2; i++) {
      const ShapeSphere &l = local[i], &w = copy.spheres[i];
      EXPECT_NEAR(w.x, q[3] * l.x + q[4] * l.y + q[5] * l.z + q[0], 1e-4) << what << " " << k;
      EXPECT_NEAR(w.y, q[6] * l.x + q[7] * l.y + q[8] * l.z + q[1], 1e-4) << what << " " << k;
      EXPECT_NEAR(w.z, q[9] * l.x + q[10] * l.y + q[11] * l.z + q[2], 1e-4) << what << " " << k;
    }
  };
  check(base, "first", -1);
  for (int k = 0; k < 12; k++) {
    float q[12];
    memcpy(q, base, sizeof q);
    q[k] += 0.25f;
    check(q, "one number changed", k);
    check(base, "back", k);
  }
  copy.spheres = fresh;
  check(base, "fresh array", -1);
}

}  // namespace
