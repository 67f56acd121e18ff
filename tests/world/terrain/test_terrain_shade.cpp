// Shading from heights and sun, deformation, and the decal grid.
#include <gtest/gtest.h>
#include <math.h>
#include <memory>
#include <vector>
#include "terrain_fixture.h"

namespace {

typedef std::unique_ptr<Terrain, FieldDeleter> Field;

struct Light {
  Light(float sx, float sy, float sz, float c, float a) {
    float l = sqrtf(sx * sx + sy * sy + sz * sz);
    float sun[3] = {sx / l, sy / l, sz / l}, col[3] = {c, c, c}, amb[3] = {a, a, a};
    terrain_set_light(sun, col, amb);
  }
  ~Light() {
    float sun[3] = {0.57735026f, 0.57735026f, 0.57735026f}, col[3] = {1, 1, 1}, amb[3] = {0.5f, 0.5f, 0.5f};
    terrain_set_light(sun, col, amb);
  }
};

TEST(TerrainShade, FlatGroundAndShadows) {
  Light light(0, 1, 0, 1.0f, 0.0f);
  Field f(field_make(2, 2.0f, [](int, int) { return 3.0f; }));
  uint8_t c[3];
  terrain_shade_vertex(f.get(), 4, 4, c);
  // 127.5 rounds to the even neighbour
  EXPECT_EQ(c[0], 128);
  EXPECT_EQ(c[1], 128);
  EXPECT_EQ(c[2], 128);
  f->shadows[4 * 9 + 4] = 255;
  Light ambient_only(0, 1, 0, 1.0f, 0.5f);
  terrain_shade_vertex(f.get(), 4, 4, c);
  EXPECT_EQ(c[0], 64);  // 0.5 * 0.5 * 255 = 63.75: the sun term is gone
  terrain_shade_vertex(f.get(), 3, 4, c);
  EXPECT_EQ(c[0], 191);  // 1.5 * 0.5 * 255 = 191.25
}

TEST(TerrainShade, SlopeFacingAwayFromTheSunIsDarker) {
  Light light(1, 1, 0, 1.0f, 0.0f);
  // a ridge along z: x < 4 rises towards the sun's side, x > 4 falls away
  Field f(field_make(2, 2.0f, [](int i, int) { return i <= 4 ? 0.5f * i : 4.0f - 0.5f * i; }));
  uint8_t away[3], toward[3];
  terrain_shade_vertex(f.get(), 2, 4, away);   // normal tilted to -x, away from the sun
  terrain_shade_vertex(f.get(), 6, 4, toward);  // normal tilted to +x, towards it
  EXPECT_GT(toward[0], away[0]);
  // outside indices are clamped
  uint8_t edge[3], clamped[3];
  terrain_shade_vertex(f.get(), -5, 40, edge);
  terrain_shade_vertex(f.get(), 0, 8, clamped);
  EXPECT_EQ(edge[0], clamped[0]);
  // reshading stores the computed values over the rectangle only
  memset(f->shading, 7, 9 * 9 * 3);
  terrain_reshade_rect(f.get(), 5, 5, 100, 6);
  EXPECT_EQ(f->shading[(5 * 9 + 6) * 3], toward[0]);
  EXPECT_EQ(f->shading[(4 * 9 + 6) * 3], 7);
  EXPECT_EQ(f->shading[(6 * 9 + 8) * 3 + 2], f->shading[(6 * 9 + 8) * 3]);
}

TEST(TerrainShade, DeformWeightsOnAVertex) {
  Field f(field_make(3, 2.0f, [](int, int) { return 0.0f; }));
  int n = f->verts_per_side;
  terrain_deform(f.get(), 8.0f, 8.0f, 1.0f);  // exactly on vertex (4, 4)
  float centre = f->heights[4 * n + 4];
  float edge = f->heights[4 * n + 5];
  float corner = f->heights[5 * n + 5];
  EXPECT_NEAR(edge / centre, 0.5f, 1e-5);
  float wc = 1.0f - 3.0f * 0.5f + 2.0f * 0.35355339f;  // d = sqrt(2): t^2 = 0.5, t^3 = 0.3536
  EXPECT_NEAR(corner / centre, wc, 1e-5);
  EXPECT_NEAR(wc, 0.2071f, 1e-4);
  EXPECT_NEAR(centre, 1.0f / (1.0f + 4 * 0.5f + 4 * wc), 1e-5);
  EXPECT_EQ(f->heights[4 * n + 6], 0.0f);  // d = 2: weight 0
  EXPECT_EQ(f->heights[3 * n + 6], 0.0f);  // d = sqrt 5
  EXPECT_EQ(f->heights_modified, 1);
  EXPECT_NEAR(f->max_height, centre, 1e-6);
  // the dug spot darkens towards brown
  EXPECT_LT(f->shading[(4 * n + 4) * 3 + 2], 128);
  // amount 0 does nothing at all
  std::vector<uint8_t> before(f->shading, f->shading + n * n * 3);
  terrain_deform(f.get(), 8.0f, 8.0f, 0.0f);
  EXPECT_EQ(memcmp(before.data(), f->shading, before.size()), 0);
}

TEST(TerrainShade, DeformUnderLockAndAtTheEdge) {
  Field f(field_make(3, 2.0f, [](int, int) { return 1.0f; }));
  int n = f->verts_per_side;
  f->edit_lock = 1;
  terrain_deform(f.get(), 8.0f, 8.0f, -2.0f);
  for (int k = 0; k < n * n; k++) ASSERT_EQ(f->heights[k], 1.0f);
  EXPECT_EQ(f->heights_modified, 0);
  EXPECT_NE(f->shading[(4 * n + 4) * 3 + 1], 128);  // shading still adjusted
  f->edit_lock = 0;
  // at the corner of the field only the vertices inside change
  terrain_deform(f.get(), 0.0f, 0.0f, 1.0f);
  EXPECT_GT(f->heights[0], 1.0f);
  EXPECT_GT(f->heights[1], 1.0f);
  EXPECT_EQ(f->heights[3], 1.0f);
  // far outside, or non-finite: nothing inside is written
  std::vector<float> h(f->heights, f->heights + n * n);
  terrain_deform(f.get(), -500.0f, 5.0f, 1.0f);
  terrain_deform(f.get(), NAN, 5.0f, 1.0f);
  terrain_deform(f.get(), 1e30f, 5.0f, 1.0f);
  EXPECT_EQ(memcmp(h.data(), f->heights, h.size() * sizeof(float)), 0);
}

TEST(TerrainShade, ShadeAdjustDitherIsDeterministic) {
  Field a(field_make(2, 2.0f, [](int, int) { return 0.0f; }));
  Field b(field_make(2, 2.0f, [](int, int) { return 0.0f; }));
  const float target[3] = {10.3f, -4.6f, 0.5f};
  terrain_shade_tick = 77;
  terrain_shade_adjust(a.get(), 2, 3, 1.0f, target);
  terrain_shade_adjust(b.get(), 2, 3, 1.0f, target);
  EXPECT_EQ(memcmp(a->shading, b->shading, 9 * 9 * 3), 0);
  // the step is floor(f), plus one when the dither value is below the fraction
  uint8_t fresh[3];
  terrain_shade_vertex(a.get(), 2, 3, fresh);
  int dev0 = 128 - fresh[0];
  int got = a->shading[(3 * 9 + 2) * 3] - 128;
  float want = 10.3f - (float)dev0;
  EXPECT_TRUE(got == (int)floorf(want) || got == (int)floorf(want) + 1);
  // r for i + tick + j = 82: ((82 * 1103515245 + 12345) >> 16) & 4095, over 4095
  uint32_t bits = ((82u * 1103515245u + 12345u) >> 16) & 0xFFFu;
  float r = (float)bits / 4095.0f;
  EXPECT_EQ(got, (int)floorf(want) + (r < want - floorf(want) ? 1 : 0));
  terrain_shade_tick = 0;
}

TEST(DecalGrid, InsertQueryRemove) {
  Field f(field_make(7, 2.0f, [](int, int) { return 0.0f; }));  // world 512: buckets of 64 ft
  Terrain *t = f.get();
  growvec_init(&t->decals, (int32_t)sizeof(Decal));
  struct { float x, z, size, aspect; } ds[] = {{10, 10, 4, 1}, {127, 30, 6, 1}, {300, 300, 10, 1}, {40, 20, 2, 1}};
  for (auto &d : ds) {
    Decal dc;
    memset(&dc, 0, sizeof dc);
    dc.x = d.x; dc.z = d.z; dc.size = d.size; dc.aspect = d.aspect;
    dc.sin_angle = 0.0f; dc.cos_angle = 1.0f;
    growvec_append(&t->decals, &dc);
    decal_grid_insert(t, t->decals.count - 1);
  }
  // decal 1 straddles buckets 1 and 2 along x
  EXPECT_EQ(t->decal_grid[1][0].count, 1);
  EXPECT_EQ(t->decal_grid[2][0].count, 1);
  const GrowVec *q = decal_grid_query(t, 0, 0, 191, 60);
  std::vector<int> got((int32_t *)q->data, (int32_t *)q->data + q->count);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 3}));
  q = decal_grid_query(t, 10, 10, 11, 11);  // one bucket: its own list
  EXPECT_EQ(q, &t->decal_grid[0][0]);
  EXPECT_EQ(q->count, 2);
  q = decal_grid_query(t, -1000, -1000, 1e9f, 1e9f);
  got.assign((int32_t *)q->data, (int32_t *)q->data + q->count);
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));
  decal_grid_remove(t, 1);
  q = decal_grid_query(t, 0, 0, 191, 60);
  got.assign((int32_t *)q->data, (int32_t *)q->data + q->count);
  EXPECT_EQ(got, (std::vector<int>{0, 3}));
  decal_grid_rebuild(t);
  q = decal_grid_query(t, 0, 0, 191, 60);
  EXPECT_EQ(q->count, 3);
  // a rotated decal covers its rotated extent
  Decal *d0 = (Decal *)t->decals.data;
  d0[2].size = 4; d0[2].aspect = 40; d0[2].angle = 1.5707964f;
  d0[2].sin_angle = 1.0f; d0[2].cos_angle = 0.0f;  // x extent 4, z extent 160
  decal_grid_rebuild(t);
  EXPECT_EQ(t->decal_grid[4][3].count, 1);
  EXPECT_EQ(t->decal_grid[4][5].count, 1);
  EXPECT_EQ(t->decal_grid[3][4].count, 0);
  terrain_free(t);
}

}  // namespace
