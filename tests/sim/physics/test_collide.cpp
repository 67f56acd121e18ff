// Torus and sphere against single triangles.
#include <gtest/gtest.h>

#include <math.h>

#include "sim/physics/collide.h"

namespace {

const float kR = 0.833333f, kr = 0.333333f;

// Big horizontal triangle at y = 0, vertex order giving an upward normal.
const float kFlat[3][3] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}};

bool finite3(const float v[3]) { return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]); }

TEST(TorusTriangle, UprightWheelSunkIntoFlatFace) {
  float c[3] = {-2, kR - 0.1f, -2}, a[3] = {1, 0, 0}, p[3], n[3];
  float d = torus_triangle_depth(p, n, c, a, kR, kr, kFlat);
  EXPECT_NEAR(d, kr + 0.1f, 1e-5f);
  EXPECT_NEAR(n[0], 0, 1e-6f);
  EXPECT_NEAR(n[1], 1, 1e-6f);
  EXPECT_NEAR(n[2], 0, 1e-6f);
  EXPECT_NEAR(p[1], -0.1f - kr, 1e-5f);
  EXPECT_NEAR(p[2], -2, 1e-5f);
}

// A floor only lets the search stop early: every depth above it comes out as
// without one, point and normal included, over wheels in many poses beside a
// small sloped triangle (mostly outside it, where the exact edge search runs).
TEST(TorusTriangle, FloorNeverHidesADeeperContact) {
  const float tri[3][3] = {{0, 0, 0}, {0, 0.3f, 2}, {2, 0.6f, 0}};
  int compared = 0;
  for (int k = 0; k < 4000; k++) {
    float u = (float)(k % 20) / 19.0f, v = (float)((k / 20) % 20) / 19.0f, w = (float)(k / 400) / 9.0f;
    float c[3] = {-1.5f + 5.0f * u, 0.2f + 1.2f * w, -1.5f + 5.0f * v};
    float yaw = 0.7f * (float)k, tilt = 0.3f * sinf(1.3f * (float)k);
    float a[3] = {cosf(yaw) * cosf(tilt), sinf(tilt), sinf(yaw) * cosf(tilt)};
    float p0[3], n0[3], p1[3], n1[3];
    float full = torus_triangle_depth(p0, n0, c, a, kR, kr, tri);
    float floor = 0.05f * (float)(k % 7);
    float cut = torus_triangle_depth_over(p1, n1, c, a, kR, kr, tri, floor);
    if (full > floor) {
      compared++;
      ASSERT_EQ(cut, full) << k;
      for (int q = 0; q < 3; q++) {
        ASSERT_EQ(p1[q], p0[q]) << k;
        ASSERT_EQ(n1[q], n0[q]) << k;
      }
    } else {
      ASSERT_LE(cut, floor) << k;
    }
  }
  EXPECT_GT(compared, 100);
}

TEST(TorusTriangle, TiltedAxleStillFindsLowestPoint) {
  // Leaning 30 degrees: the lowest circle point is R*cos(30) below the centre.
  float s = sinf(0.5235988f), co = cosf(0.5235988f);
  float a[3] = {co, s, 0}, c[3] = {-2, kR * co - 0.05f, -2}, p[3], n[3];
  float d = torus_triangle_depth(p, n, c, a, kR, kr, kFlat);
  EXPECT_NEAR(d, kr + 0.05f, 1e-4f);
  EXPECT_NEAR(n[1], 1, 1e-6f);
}

TEST(TorusTriangle, FlatWheelBelowFaceInsidePrism) {
  // Axle along the face normal: the direction within the wheel plane is free.
  float c[3] = {-2, -1, -2}, a[3] = {0, 1, 0}, p[3], n[3];
  float d = torus_triangle_depth(p, n, c, a, kR, kr, kFlat);
  EXPECT_NEAR(d, 2 * kR, 1e-6f);
  EXPECT_EQ(n[0], 0.0f);
  EXPECT_EQ(n[1], 1.0f);
  EXPECT_EQ(n[2], 0.0f);
  EXPECT_TRUE(finite3(p));
}

TEST(TorusTriangle, FlatWheelJustAboveFaceIsFinite) {
  float c[3] = {-2, 0.2f, -2}, a[3] = {0, 1, 0}, p[3], n[3];
  float d = torus_triangle_depth(p, n, c, a, kR, kr, kFlat);
  EXPECT_NEAR(d, kr - 0.2f, 1e-5f);
  EXPECT_TRUE(finite3(p));
  EXPECT_TRUE(finite3(n));
}

TEST(TorusTriangle, CircleCrossingAnEdge) {
  // Edge 0 runs along x at z = 0; the triangle lies at z < 0 and the wheel's
  // centre line misses it at z = 0.3, but the circle dips through the edge.
  const float tri[3][3] = {{-10, 0, 0}, {10, 0, 0}, {0, 0, -10}};
  float c[3] = {0, 0.5f, 0.3f}, a[3] = {1, 0, 0}, p[3], n[3];
  float d = torus_triangle_depth(p, n, c, a, kR, kr, tri);
  EXPECT_FLOAT_EQ(d, kr - 9.536743e-07f);
  EXPECT_GT(n[1], 0.0f);   // up and toward the wheel
  EXPECT_GT(n[2], 0.0f);
  EXPECT_NEAR(n[0], 0.0f, 1e-6f);
  EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
}

// Distance from the centre circle to a segment, by dense sampling.
float brute_edge_distance(const float c[3], const float a[3], float R, const float p0[3], const float p1[3]) {
  float best = 1e30f;
  for (int i = 0; i <= 20000; i++) {
    float t = i / 20000.0f, p[3], m[3];
    for (int k = 0; k < 3; k++) p[k] = p0[k] + t * (p1[k] - p0[k]);
    circle_closest_point(m, c, a, R, p);
    float dx = m[0] - p[0], dy = m[1] - p[1], dz = m[2] - p[2];
    best = fminf(best, sqrtf(dx * dx + dy * dy + dz * dz));
  }
  return best;
}

TEST(TorusTriangle, GeneralCaseMatchesSampledEdgeDistance) {
  // A wheel standing beside a steep face, its tube reaching over the top edge.
  struct Case { float c[3], a[3]; } cases[] = {
      {{0.0f, 0.3f, 0.9f}, {1, 0, 0}},
      {{0.2f, 0.6f, 1.0f}, {0.9f, 0.1f, 0.3f}},
      {{-0.4f, 0.1f, 0.7f}, {0.7f, -0.2f, 0.6f}},
      {{1.0f, 0.4f, 0.95f}, {0.3f, 0.0f, 1.0f}},
  };
  // Triangle sloping down toward +z ends at the edge z = 0 (a ridge), y = 0.
  const float tri[3][3] = {{-10, 0, 0}, {10, 0, 0}, {0, -20, -10}};
  for (const Case &k : cases) {
    float p[3], n[3], N[3];
    float e0[3] = {tri[1][0] - tri[0][0], tri[1][1] - tri[0][1], tri[1][2] - tri[0][2]};
    float e1[3] = {tri[2][0] - tri[0][0], tri[2][1] - tri[0][1], tri[2][2] - tri[0][2]};
    N[0] = e0[1] * e1[2] - e0[2] * e1[1];
    N[1] = e0[2] * e1[0] - e0[0] * e1[2];
    N[2] = e0[0] * e1[1] - e0[1] * e1[0];
    float dist = torus_triangle_solve(p, n, k.c, k.a, kR, kr, tri, N);
    float want = brute_edge_distance(k.c, k.a, kR, tri[0], tri[1]);
    EXPECT_NEAR(dist, want, 2e-4f) << k.c[0] << " " << k.c[1] << " " << k.c[2];
    EXPECT_NEAR(p[2], 0.0f, 1e-5f);  // the contact lies on the ridge edge
    EXPECT_TRUE(finite3(n));
  }
}

TEST(TorusTriangle, VertexWinsNearACorner) {
  // A thin triangle pointing its tip at the wheel plane from the -x side.
  const float tri[3][3] = {{0, 0, 0}, {-3, 0, -0.5f}, {-3, 0, 0.5f}};
  float c[3] = {0.5f, 0.2f, 0.0f}, a[3] = {1, 0, 0}, p[3], n[3], N[3] = {0, 3, 0};
  float dist = torus_triangle_solve(p, n, c, a, kR, kr, tri, N);
  // The tip's projection falls inside the circle: measured against the disc.
  EXPECT_NEAR(dist, 0.5f, 1e-5f);
  EXPECT_EQ(p[0], 0.0f);
  EXPECT_EQ(n[0], 1.0f);  // the axle, pointing from the vertex toward the wheel
  float d = torus_triangle_depth(p, n, c, a, kR, kr, tri);
  EXPECT_NEAR(d, kr - 0.5f, 1e-5f);
}

const float kTri[3][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};

TEST(SphereTriangle, InsideThePrism) {
  float c[3] = {0.25f, 0.3f, 0.25f}, p[3], n[3];
  float d = sphere_triangle_depth(p, n, c, 0.5f, kTri);
  EXPECT_NEAR(d, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(n[1], 1.0f);
  EXPECT_NEAR(p[1], -0.2f, 1e-6f);
}

TEST(SphereTriangle, EarlierEdgeWinsOverVertex) {
  // Outside edges 0 and 2; only edge 1's segment takes the projection.
  float c[3] = {-0.2f, 0.1f, -0.3f}, p[3], n[3];
  float d = sphere_triangle_depth(p, n, c, 1.2f, kTri);
  float fx = 0.55f, fz = 0.45f;  // foot on edge 1
  float dist = sqrtf((c[0] - fx) * (c[0] - fx) + 0.01f + (c[2] - fz) * (c[2] - fz));
  EXPECT_NEAR(d, 1.2f - dist, 1e-5f);
  EXPECT_NEAR(n[0], (c[0] - fx) / dist, 1e-5f);
}

TEST(SphereTriangle, VertexRegion) {
  float c[3] = {1.3f, 0.1f, -0.3f}, p[3], n[3];
  float d = sphere_triangle_depth(p, n, c, 0.5f, kTri);
  float dist = sqrtf(0.09f + 0.01f + 0.09f);
  EXPECT_NEAR(d, 0.5f - dist, 1e-6f);
  EXPECT_NEAR(n[0], 0.3f / dist, 1e-5f);
  EXPECT_NEAR(p[0], 1.3f - 0.5f * 0.3f / dist, 1e-5f);
}

TEST(SphereTriangle, DeepBelowInsidePrismPushesStraightUp) {
  float c[3] = {0.25f, -2.0f, 0.25f}, p[3] = {9, 9, 9}, n[3] = {9, 9, 9};
  float d = sphere_triangle_depth(p, n, c, 0.5f, kTri);
  EXPECT_NEAR(d, 2.5f, 1e-6f);
  EXPECT_EQ(n[1], 1.0f);
  EXPECT_NEAR(p[1], -2.5f, 1e-6f);
  // The same depth outside the prism gives nothing.
  float c2[3] = {-0.5f, -2.0f, 0.25f};
  EXPECT_LE(sphere_triangle_depth(p, n, c2, 0.5f, kTri), 0.0f);
}

TEST(SphereTriangle, CentreOnTheEdgeHasAFiniteNormal) {
  float c[3] = {0.0f, 0.0f, 0.5f}, p[3], n[3];
  float d = sphere_triangle_depth(p, n, c, 0.5f, kTri);
  EXPECT_TRUE(isfinite(d));
  EXPECT_TRUE(finite3(n));
  EXPECT_TRUE(finite3(p));
}

TEST(CirclePoint, OnAxisCandidates) {
  float c[3] = {1, 2, 3}, out[3];
  float ax[3] = {1, 0, 0}, p1[3] = {5, 2, 3};
  circle_closest_point(out, c, ax, 2.0f, p1);  // (R,0,0) is axial: next candidate
  EXPECT_FLOAT_EQ(out[0], 1);
  EXPECT_FLOAT_EQ(out[1], 4);
  EXPECT_FLOAT_EQ(out[2], 3);
  float ay[3] = {0, 3, 0}, p2[3] = {1, -7, 3};
  circle_closest_point(out, c, ay, 2.0f, p2);
  EXPECT_FLOAT_EQ(out[0], 3);
  EXPECT_FLOAT_EQ(out[1], 2);
  EXPECT_FLOAT_EQ(out[2], 3);
  float p3[3] = {1, 2, 13};
  circle_closest_point(out, c, ax, 2.0f, p3);
  EXPECT_FLOAT_EQ(out[2], 5);
}

TEST(CirclePoint, OffsetMovesAgainstDirection) {
  float c[3] = {0, 0, 0}, a[3] = {1, 0, 0}, p[3] = {0, 0, 5}, u[3] = {0, 1, 0}, out[3];
  circle_point_offset(out, c, a, 1.0f, p, 0.25f, u);
  EXPECT_FLOAT_EQ(out[1], -0.25f);
  EXPECT_FLOAT_EQ(out[2], 1.0f);
}

TEST(LinePlane, ParallelAndCrossing) {
  float p[3] = {1, 2, 3}, d[3] = {1, 0, 0}, q[3] = {0, 0, 0}, n[3] = {0, 1, 0}, out[3];
  EXPECT_EQ(contact_line_plane_intersect(out, p, d, q, n), 0);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 3);
  float d2[3] = {0, -2, 1};
  EXPECT_EQ(contact_line_plane_intersect(out, p, d2, q, n), 1);
  EXPECT_FLOAT_EQ(out[1], 0);
  EXPECT_FLOAT_EQ(out[2], 4);
}

TEST(Degenerate, NoNaNFromZeroVectors) {
  float zero[3] = {0, 0, 0}, p[3], n[3], c[3] = {0, 0.5f, 0};
  const float line[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_EQ(torus_triangle_depth(p, n, c, zero, kR, kr, kFlat), 0.0f);
  EXPECT_EQ(torus_triangle_depth(p, n, c, c, kR, kr, line), 0.0f);
  EXPECT_EQ(sphere_triangle_depth(p, n, c, 1.0f, line), 0.0f);
  float out[3];
  circle_closest_point(out, c, zero, 1.0f, c);
  EXPECT_TRUE(finite3(out));
}

}  // namespace

namespace {

// Against a horizontal triangle with the lowest circle point above it and
// outside it, the depth is the general case: r minus the full edge and vertex
// search. The search's shortcuts must never change a positive depth.
TEST(TorusTriangle, GeneralCaseAgreesWithFullSearch) {
  const float tri[3][3] = {{0, 0, 0}, {0, 0, 1.5f}, {1.5f, 0, 0}};
  const float N[3] = {0, 2.25f, 0};
  unsigned seed = 12345;
  auto rnd = [&]() {
    seed = seed * 1103515245u + 12345u;
    return (float)((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  int checked = 0, touching = 0;
  for (int i = 0; i < 20000; i++) {
    float a[3] = {rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f};
    float c[3] = {rnd() * 4 - 1.25f, rnd() * 1.6f, rnd() * 4 - 1.25f};
    float la = sqrtf(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (la < 0.1f) continue;
    // lowest point of the circle: c - R * (down direction within the wheel plane)
    float ay = a[1] / la, hz = sqrtf(fmaxf(0.0f, 1.0f - ay * ay));
    float ly = c[1] - kR * hz;
    if (!(ly > 0.0f)) continue;
    float d0[3] = {-a[0] * a[1], a[0] * a[0] + a[2] * a[2], -a[2] * a[1]};  // (N x a) x a up to scale
    float dl = sqrtf(d0[0] * d0[0] + d0[1] * d0[1] + d0[2] * d0[2]);
    if (dl < 1e-3f) continue;
    float lx = c[0] - kR * d0[0] / dl, lz = c[2] - kR * d0[2] / dl;
    bool inside = lx >= 0 && lz >= 0 && lx + lz <= 1.5f;
    if (inside) continue;
    float p[3], n[3], p2[3], n2[3];
    float want = kr - torus_triangle_solve(p2, n2, c, a, kR, kr, tri, N);
    float got = torus_triangle_depth(p, n, c, a, kR, kr, tri);
    checked++;
    if (want > 0.0f || got > 0.0f) {
      touching++;
      EXPECT_FLOAT_EQ(got, want) << i;
      EXPECT_FLOAT_EQ(p[0], p2[0]) << i;
      EXPECT_FLOAT_EQ(n[1], n2[1]) << i;
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_GT(touching, 100);
}

}  // namespace
