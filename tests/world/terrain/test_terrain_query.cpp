// Ground queries against fields with known analytic heights.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <memory>
#include "terrain_fixture.h"

namespace {

typedef std::unique_ptr<Terrain, FieldDeleter> Field;
const float S = 2.0f;  // feet between vertices

// Heights of the plane and the paraboloid at world (x, z).
double plane_h(double x, double z) { return 0.5 * x - 0.25 * z + 3.0; }
double parab_h(double x, double z) { return 0.01 * x * x + 0.02 * z * z + 1.0; }

Field plane_field() {
  return Field(field_make(2, S, [](int i, int j) { return (float)plane_h(i * S, j * S); }));
}
Field parab_field() {
  return Field(field_make(2, S, [](int i, int j) { return (float)parab_h(i * S, j * S); }));
}

// The plane through three vertices of the paraboloid field, evaluated at
// (x, z), and its slopes: the expected result of planar interpolation on
// that triangle, worked out without the code's corner bookkeeping.
struct Plane { double h, dx, dz; };
Plane through(const int v[3][2], double x, double z) {
  double px[3], pz[3], ph[3];
  for (int k = 0; k < 3; k++) {
    px[k] = v[k][0] * S;
    pz[k] = v[k][1] * S;
    ph[k] = parab_h(px[k], pz[k]);
  }
  // solve h = a + b x + c z
  double d = (px[1] - px[0]) * (pz[2] - pz[0]) - (px[2] - px[0]) * (pz[1] - pz[0]);
  double b = ((ph[1] - ph[0]) * (pz[2] - pz[0]) - (ph[2] - ph[0]) * (pz[1] - pz[0])) / d;
  double c = ((px[1] - px[0]) * (ph[2] - ph[0]) - (px[2] - px[0]) * (ph[1] - ph[0])) / d;
  double a = ph[0] - b * px[0] - c * pz[0];
  return Plane{a + b * x + c * z, b, c};
}

TEST(TerrainQuery, PlaneIsExactEverywhereInside) {
  Field f = plane_field();
  // corners, edge midpoints, both halves of even and odd cells, diagonals
  const float pts[][2] = {{0, 0},     {2, 0},     {4, 4},     {1, 0},     {0, 1},
                          {3, 2.5f},  {2.5f, 3},  {1.0f, 0.5f}, {0.5f, 1.0f}, {3.5f, 0.5f},
                          {2.5f, 1.5f}, {16, 16}, {15.9f, 0.1f}, {7.3f, 11.9f}, {5, 5}};
  for (auto &p : pts) {
    EXPECT_NEAR(terrain_height(f.get(), p[0], p[1]), plane_h(p[0], p[1]), 2e-5)
        << p[0] << "," << p[1];
    // on the far edge the cell beyond is flat, so only inner points have the slope
    if (p[0] >= f->world_size || p[1] >= f->world_size) continue;
    float n[3];
    terrain_normal_at(f.get(), p[0], p[1], n);
    EXPECT_NEAR(n[1], S * S, 1e-5);
    EXPECT_NEAR(n[0], -0.5 * S * S, 1e-5);
    EXPECT_NEAR(n[2], 0.25 * S * S, 1e-5);
  }
}

TEST(TerrainQuery, OutsideTheFieldContinuesTheEdgeFlat) {
  Field f = plane_field();
  const float w = f->world_size;
  struct { float x, z, ex, ez; } cases[] = {
      {-5, 3, 0, 3},   {w + 7, 3, w, 3}, {3, -1, 3, 0},   {3, w + 0.5f, 3, w},
      {-1e9f, -1e9f, 0, 0}, {1e9f, 1e9f, w, w}, {-3, w + 40, 0, w}};
  for (auto &c : cases)
    EXPECT_NEAR(terrain_height(f.get(), c.x, c.z), plane_h(c.ex, c.ez), 2e-5) << c.x << "," << c.z;
  // non-finite input reads a defined edge height instead of indexing wildly
  float h = terrain_height(f.get(), NAN, 3.0f);
  EXPECT_NEAR(h, plane_h(0, 3), 2e-5);
  // beyond the edge the normal is straight up along the clamped direction
  float n[3];
  terrain_normal_at(f.get(), -10.0f, -10.0f, n);
  EXPECT_FLOAT_EQ(n[0], 0.0f);
  EXPECT_FLOAT_EQ(n[2], 0.0f);
  EXPECT_FLOAT_EQ(n[1], S * S);
}

TEST(TerrainQuery, TriangleChoiceOnEvenAndOddCells) {
  Field f = parab_field();
  struct Case { int i, j; float u, v; int tri[3][2]; } cases[] = {
      // even cell, v <= u: (i,j), (i+1,j), (i+1,j+1)
      {2, 2, 0.5f, 0.25f, {{2, 2}, {3, 2}, {3, 3}}},
      {0, 0, 0.9f, 0.1f, {{0, 0}, {1, 0}, {1, 1}}},
      // even cell, v > u: (i,j), (i,j+1), (i+1,j+1)
      {2, 2, 0.25f, 0.5f, {{2, 2}, {2, 3}, {3, 3}}},
      {1, 3, 0.1f, 0.8f, {{1, 3}, {1, 4}, {2, 4}}},
      // odd cell, u + v <= 1: (i,j), (i+1,j), (i,j+1)
      {3, 2, 0.5f, 0.25f, {{3, 2}, {4, 2}, {3, 3}}},
      {0, 1, 0.2f, 0.3f, {{0, 1}, {1, 1}, {0, 2}}},
      // odd cell, u + v > 1: (i+1,j+1), (i,j+1), (i+1,j)
      {3, 2, 0.75f, 0.5f, {{4, 3}, {3, 3}, {4, 2}}},
      {6, 7, 0.9f, 0.6f, {{7, 8}, {6, 8}, {7, 7}}},
  };
  for (auto &c : cases) {
    float x = (c.i + c.u) * S, z = (c.j + c.v) * S;
    Plane p = through(c.tri, x, z);
    EXPECT_NEAR(terrain_height(f.get(), x, z), p.h, 1e-4) << c.i << "," << c.j;
    float n[3];
    terrain_normal_at(f.get(), x, z, n);
    EXPECT_NEAR(n[1], S * S, 1e-5);
    EXPECT_NEAR(n[0] / n[1], -p.dx, 1e-5);
    EXPECT_NEAR(n[2] / n[1], -p.dz, 1e-5);
  }
}

TEST(TerrainQuery, CornersAndDiagonalsAgreeFromBothSides) {
  Field f = parab_field();
  // every vertex gives its own height exactly
  for (int j = 0; j < 9; j++)
    for (int i = 0; i < 9; i++)
      EXPECT_FLOAT_EQ(terrain_height(f.get(), i * S, j * S), (float)parab_h(i * S, j * S));
  // on a diagonal both triangles agree: the value is linear along it
  for (float t : {0.2f, 0.5f, 0.7f}) {
    // even cell (2, 2): diagonal (2,2)-(3,3)
    double even = parab_h(2 * S, 2 * S) + t * (parab_h(3 * S, 3 * S) - parab_h(2 * S, 2 * S));
    EXPECT_NEAR(terrain_height(f.get(), (2 + t) * S, (2 + t) * S), even, 1e-4);
    // odd cell (3, 2): diagonal (4,2)-(3,3)
    double odd = parab_h(4 * S, 2 * S) + t * (parab_h(3 * S, 3 * S) - parab_h(4 * S, 2 * S));
    EXPECT_NEAR(terrain_height(f.get(), (4 - t) * S, (2 + t) * S), odd, 1e-4);
  }
  // a shared edge between two cells is continuous
  for (float v : {0.1f, 0.5f, 0.9f}) {
    float z = (3 + v) * S;
    EXPECT_NEAR(terrain_height(f.get(), 4 * S - 1e-4f, z), terrain_height(f.get(), 4 * S + 1e-4f, z), 2e-3);
  }
}

TEST(TerrainQuery, DiscAverage) {
  Field f = plane_field();
  // radius 0 exactly on a vertex: only that vertex, weight 1
  EXPECT_FLOAT_EQ(terrain_height_disc(f.get(), 6.0f, 4.0f, 0.0f), (float)plane_h(6, 4));
  // on a plane, a disc well inside averages to the centre height (symmetric weights)
  EXPECT_NEAR(terrain_height_disc(f.get(), 8.0f, 8.0f, 3.0f), plane_h(8, 8), 1e-4);
  // falloff ring: radius 0 half way between two vertices gets both with weight 0.5
  Field p = parab_field();
  float mid = terrain_height_disc(p.get(), 3.0f, 4.0f, 0.0f);
  EXPECT_NEAR(mid, 0.5 * (parab_h(2, 4) + parab_h(4, 4)), 1e-5);
  // no weight at all (negative radius): the clamped vertex at floor((x - r) / s)
  EXPECT_FLOAT_EQ(terrain_height_disc(p.get(), 3.0f, 3.0f, -3.0f), (float)parab_h(6, 6));
  // far outside: edge heights
  EXPECT_NEAR(terrain_height_disc(f.get(), -100.0f, 8.0f, 10.0f), plane_h(0, 8), 1e-3);
  // however far out, the disc averages the repeated edge over its own rows
  // (here symmetric about z = 8), not one vertex of it
  for (float x : {1000.0f, -5000.0f, 3e5f})
    EXPECT_NEAR(terrain_height_disc(f.get(), x, 8.0f, 10.0f), plane_h(x > 0 ? 16 : 0, 8), 1e-3) << x;
  // undefined or absurd discs answer at once with a defined height
  EXPECT_FLOAT_EQ(terrain_height_disc(f.get(), NAN, 8.0f, 10.0f), terrain_height(f.get(), NAN, 8.0f));
  EXPECT_FLOAT_EQ(terrain_height_disc(f.get(), 8.0f, 8.0f, INFINITY), terrain_height(f.get(), 8.0f, 8.0f));
  float huge = terrain_height_disc(f.get(), 8.0f, 8.0f, 1e30f);
  EXPECT_GE(huge, f->min_height);
  EXPECT_LE(huge, f->max_height);
}

TEST(TerrainQuery, ObjectMatrixYawRules) {
  Field f = plane_field();
  Terrain *saved = terrain;
  terrain = f.get();
  float m[9];
  terrain_object_matrix(m, 5.0f, 5.0f, 3.25f);
  for (int k = 0; k < 9; k++) EXPECT_FLOAT_EQ(m[k], k % 4 == 0 ? 1.0f : 0.0f);
  // upright with the heading's x axis
  terrain_object_matrix(m, 5.0f, 5.0f, -7.0f);
  EXPECT_NEAR(m[0], cosf(-7.0f), 1e-6);
  EXPECT_NEAR(m[3], 0.0f, 1e-6);
  EXPECT_NEAR(m[6], -sinf(-7.0f), 1e-6);
  EXPECT_NEAR(m[1], 0.0f, 1e-6);
  EXPECT_NEAR(m[4], 1.0f, 1e-6);
  EXPECT_NEAR(m[7], 0.0f, 1e-6);
  // tilted to the slope: up is the plane's unit normal
  terrain_object_matrix(m, 5.0f, 5.0f, 0.0f);
  double l = sqrt(0.25 + 1.0 + 0.0625);
  EXPECT_NEAR(m[1], -0.5 / l, 1e-5);
  EXPECT_NEAR(m[4], 1.0 / l, 1e-5);
  EXPECT_NEAR(m[7], 0.25 / l, 1e-5);
  // columns orthonormal
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) {
      double d = m[a] * m[b] + m[3 + a] * m[3 + b] + m[6 + a] * m[6 + b];
      EXPECT_NEAR(d, a == b ? 1.0 : 0.0, 1e-5);
    }
  // flat ground, yaw 0: identity
  Field flat(field_make(2, S, [](int, int) { return 4.0f; }));
  terrain = flat.get();
  terrain_object_matrix(m, 5.0f, 5.0f, 0.0f);
  for (int k = 0; k < 9; k++) EXPECT_NEAR(m[k], k % 4 == 0 ? 1.0f : 0.0f, 1e-6);
  terrain = saved;
}

// The yaw ranges at their bounds, and the heading on a slope: the x axis is the
// heading's direction (cos yaw, 0, -sin yaw) laid into the ground's plane.
TEST(TerrainQuery, ObjectMatrixYawBoundsAndHeadingOnASlope) {
  Field f = plane_field();
  Terrain *saved = terrain;
  terrain = f.get();
  double l = sqrt(0.25 + 1.0 + 0.0625);
  const double slope_up[3] = {-0.5 / l, 1.0 / l, 0.25 / l};
  struct Case { float yaw; int kind; } cases[] = {  // 0 identity, 1 upright, 2 tilted
      {3.25f, 0}, {100.0f, 0}, {3.2499f, 2}, {0.7f, 2}, {-2.0f, 2},
      {-6.2831850f, 2}, {-6.2831855f, 1}, {-7.0f, 1}, {-1e6f, 1}};
  for (const Case &c : cases) {
    float m[9];
    terrain_object_matrix(m, 6.0f, 7.0f, c.yaw);
    if (c.kind == 0) {
      for (int k = 0; k < 9; k++) EXPECT_EQ(m[k], k % 4 == 0 ? 1.0f : 0.0f) << c.yaw;
      continue;
    }
    double up[3] = {0, 1, 0};
    if (c.kind == 2) memcpy(up, slope_up, sizeof up);
    for (int r = 0; r < 3; r++) EXPECT_NEAR(m[r * 3 + 1], up[r], 1e-5) << c.yaw;
    double x0[3] = {cos((double)c.yaw), 0.0, -sin((double)c.yaw)};
    double d = x0[0] * up[0] + x0[1] * up[1] + x0[2] * up[2];
    double px[3] = {x0[0] - d * up[0], x0[1] - d * up[1], x0[2] - d * up[2]};
    double pl = sqrt(px[0] * px[0] + px[1] * px[1] + px[2] * px[2]);
    for (int r = 0; r < 3; r++) EXPECT_NEAR(m[r * 3 + 0], px[r] / pl, 2e-5) << c.yaw;
    // z axis completes a right-handed frame: x cross up
    double z[3] = {px[1] / pl * up[2] - px[2] / pl * up[1], px[2] / pl * up[0] - px[0] / pl * up[2],
                   px[0] / pl * up[1] - px[1] / pl * up[0]};
    for (int r = 0; r < 3; r++) EXPECT_NEAR(m[r * 3 + 2], z[r], 2e-5) << c.yaw;
  }
  terrain = saved;
}

TEST(TerrainQuery, TileFrictionAndRollingResistance) {
  Field f = plane_field();
  Terrain *t = f.get();
  t->tile_count = 3;
  // tile 1: friction 1.2 at 10 ft/s, 0.8 at 20 ft/s
  t->friction_value[1][0] = 1.2f; t->friction_speed[1][0] = 10.0f;
  t->friction_value[1][1] = 0.8f; t->friction_speed[1][1] = 20.0f;
  EXPECT_FLOAT_EQ(terrain_tile_friction(t, 1, 25.0f), 1.2f);
  EXPECT_NEAR(terrain_tile_friction(t, 1, 225.0f), 1.2 + (125.0 / 300.0) * -0.4, 1e-5);
  EXPECT_FLOAT_EQ(terrain_tile_friction(t, 1, 900.0f), 0.8f);
  // the default single point gives 1 at every speed
  for (float k : {0.0f, 0.5f, 1.0f, 1e6f}) EXPECT_FLOAT_EQ(terrain_tile_friction(t, 0, k), 1.0f);
  // rolling resistance: points (2,6)@4 and (4,10)@8
  t->roll_value[2][0][0] = 2; t->roll_value[2][0][1] = 6; t->roll_speed[2][0] = 4;
  t->roll_value[2][1][0] = 4; t->roll_value[2][1][1] = 10; t->roll_speed[2][1] = 8;
  float ab[2];
  terrain_tile_roll_resist(t, 2, 1.0f, ab);
  EXPECT_FLOAT_EQ(ab[0], 2); EXPECT_FLOAT_EQ(ab[1], 6);
  terrain_tile_roll_resist(t, 2, 6.0f, ab);
  EXPECT_FLOAT_EQ(ab[0], 3); EXPECT_FLOAT_EQ(ab[1], 8);
  terrain_tile_roll_resist(t, 2, 50.0f, ab);
  EXPECT_FLOAT_EQ(ab[0], 4); EXPECT_FLOAT_EQ(ab[1], 10);
  // by position: tile map entry (column 1, row 2) covers x in [4, 8), z in [8, 12)
  t->tile_map[2 * 4 + 1] = 1;
  EXPECT_EQ(terrain_tile_at(t, 5.0f, 9.0f), 1);
  EXPECT_EQ(terrain_tile_at(t, 3.9f, 9.0f), 0);
  EXPECT_FLOAT_EQ(terrain_friction_at(t, 5.0f, 9.0f, 900.0f), 0.8f);
  // outside the map the nearest edge entry is used
  t->tile_map[3 * 4 + 3] = 2;
  EXPECT_EQ(terrain_tile_at(t, 1e9f, 1e9f), 2);
  EXPECT_EQ(terrain_tile_at(t, -50.0f, -50.0f), 0);
}

}  // namespace
