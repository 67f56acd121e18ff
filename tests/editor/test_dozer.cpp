// The bulldozer: drive, blade height and its work on a flat field.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "editor/dozer.h"
#include "editor/editor.h"
#include "editor/editor_tiles.h"
#include "race/race.h"
#include "world/terrain/terrain.h"

namespace {

const int kLevels = 5, kR = 1 << kLevels, kN = 2 * kR + 1;
const float kSp = 4.0f;

struct DozerField : ::testing::Test {
  Dozer *d = nullptr;
  void SetUp() override {
    dInitODE2(0);
    world = dWorldCreate();
    dWorldSetGravity(world, 0, -32, 0);
    contact_group = dJointGroupCreate(0);
    Terrain *t = terrain;
    terrain_init(t);
    t->levels = kLevels;
    t->verts_per_side = kN;
    t->spacing = kSp;
    t->double_spacing = 2 * kSp;
    t->world_size = 2.0f * kR * kSp;
    t->heights = (float *)calloc((size_t)kN * kN, sizeof(float));
    t->shading = (uint8_t *)malloc((size_t)kN * kN * 3);
    memset(t->shading, 128, (size_t)kN * kN * 3);
    t->shadows = (uint8_t *)calloc((size_t)kN * kN, 1);
    t->tile_map = (uint8_t *)malloc((size_t)kR * kR);
    memset(t->tile_map, 1, (size_t)kR * kR);
    // plain 0, plain 1, and one transition: material 0 on corners 1 and 3 (x side), else 1
    t->tile_count = 3;
    t->tile_codes[0] = 0;
    t->tile_codes[1] = (1 << 16) | (1 << 8);
    t->tile_codes[2] = (1 << 16) | (0 << 8) | 10;
    t->min_height = t->max_height = 0;
    t->height_generation = 1;
    d = dozer_create();
    ASSERT_NE(d, nullptr);
  }
  void TearDown() override {
    dozer_destroy(d);
    dJointGroupDestroy(contact_group);
    dWorldDestroy(world);
    world = nullptr;
    contact_group = nullptr;
    free(terrain->heights);
    free(terrain->shading);
    free(terrain->shadows);
    free(terrain->tile_map);
    terrain->heights = nullptr;
    terrain->shading = nullptr;
    terrain->shadows = nullptr;
    terrain->tile_map = nullptr;
  }
  float h(int i, int j) const { return terrain->heights[j * kN + i]; }
  int tile(int x, int z) const { return terrain->tile_map[z * kR + x]; }
  double sum() const {
    double s = 0;
    for (int k = 0; k < kN * kN; k++) s += terrain->heights[k];
    return s;
  }
  // The blade's centre for the dozer standing level on the ground at (x, z) facing -z.
  // Its half width is 6 along the heading's unit perpendicular shrunk by the blade's tilt.
  float half_width() const { return 6 / sqrtf(1 + d->blade_height * d->blade_height); }
  void blade_centre(float bx, float bz, float *qx, float *qy, float *qz) const {
    float l = sqrtf(1 + d->blade_height * d->blade_height);
    *qx = bx;
    *qy = 7 * d->blade_height / l;
    *qz = bz - 7 / l;
  }
};

TEST_F(DozerField, CreatedAtRestAndSkidSteers) {
  EXPECT_EQ(dozer_chassis(), d->chassis);
  const dReal *c = dBodyGetPosition(d->chassis);
  EXPECT_DOUBLE_EQ(c[1], 2.0);
  const float zs[4] = {-5, -5.0f / 3, 5.0f / 3, 5};
  for (int i = 0; i < 8; i++) {
    const dReal *p = dBodyGetPosition(d->wheels[i]);
    EXPECT_FLOAT_EQ((float)p[0], (i & 1) ? 5.0f : -5.0f);
    EXPECT_FLOAT_EQ((float)p[2], zs[i / 2]);
    EXPECT_DOUBLE_EQ(p[1], 1.0);
  }
  EXPECT_FLOAT_EQ(d->blade_height, 0.5f);
  EXPECT_EQ(d->blade_mode, 0);
  dozer_set_steer(d, 2);
  dozer_drive(d, 0);  // turns on the spot
  for (int i = 0; i < 8; i++) {
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(d->hinges[i], dParamVel), (i & 1) ? 2.0 : -2.0);
    EXPECT_DOUBLE_EQ(dJointGetHingeParam(d->hinges[i], dParamFMax), 10000.0);
  }
  dozer_move(d, 10, 0, -3);
  dozer_reset(d);
  EXPECT_DOUBLE_EQ(dBodyGetPosition(d->chassis)[0], 0.0);
  EXPECT_FLOAT_EQ(d->steer, 0.0f);
}

TEST_F(DozerField, BladeHeightCreepsTowardItsTarget) {
  struct Case { float height, target, rate, speed, want; } cases[] = {
      {0.3f, 0.0f, 0, 10, 0.0f},     // above a zero target: drops at once
      {-0.3f, 0.0f, 0, 10, -0.3f},   // below it: stays (no creep without a target)
      {0.2f, 0.7f, 0, 0, 0.2f},      // standing still: no creep
      {0.2f, 0.7f, 0, 64, 0.2f + 64.0f / 128 * 0.7f / 7 / 2},
      {0.69f, 0.7f, 0, 128, 0.7f},   // never past the target
      {-0.2f, -0.7f, 0, 64, -0.2f - 64.0f / 128 * 0.7f / 7 / 2},
      {0.95f, 1.0f, 12.8f, 0, 1.0f}, // a rate clamps to 1
      {0.2f, 0.2f, -12.8f, 0, 0.1f},
      {3.0f, 5.0f, 0, 0, 3.0f},      // no rate: not clamped
  };
  for (const Case &k : cases) {
    d->blade_height = k.height;
    dozer_set_blade_target(d, k.target);
    dozer_set_blade_rate(d, k.rate);
    dBodySetLinearVel(d->chassis, 0, 0, -k.speed);
    dozer_blade_update(d);
    EXPECT_NEAR(d->blade_height, k.want, 1e-5f) << k.height << " " << k.target << " " << k.speed;
  }
}

// A cut of the flat field leaves the lowest capsule bottom of every blade position.
TEST_F(DozerField, CutLowersTheSweptBandToTheBlade) {
  dozer_set_blade_mode(d, 1);
  d->blade_height = -0.2f;
  float bx = 62, bz = 200;
  dozer_move(d, bx, 0, bz);
  std::vector<float> want((size_t)kN * kN, 0.0f);
  float r = 2 * kSp;
  for (int step = 0; step < 40; step++) {
    float qx, qy, qz;
    blade_centre(bx, bz - step, &qx, &qy, &qz);
    for (int j = 0; j < kN; j++)
      for (int i = 0; i < kN; i++) {
        float x = i * kSp, z = j * kSp;
        float ex = fmaxf(0.0f, fabsf(x - qx) - half_width()), ez = z - qz;
        float dh2 = ex * ex + ez * ez;
        if (dh2 < r * r) want[j * kN + i] = fminf(want[j * kN + i], qy + r - sqrtf(r * r - dh2));
      }
    int gen = terrain->height_generation;
    dozer_blade_step(d);
    EXPECT_EQ(terrain->height_generation, gen + 1);
    dozer_move(d, 0, 0, -1);
    dBodySetPosition(d->chassis, bx, 2, bz - step - 1);  // keep it level: no world step
    dMatrix3 id;
    dRSetIdentity(id);
    dBodySetRotation(d->chassis, id);
  }
  int lowered = 0;
  for (int j = 0; j < kN; j++)
    for (int i = 0; i < kN; i++) {
      ASSERT_NEAR(h(i, j), want[j * kN + i], 1e-4f) << i << "," << j;
      if (h(i, j) < 0) {
        lowered++;
        EXPECT_EQ(tile(i / 2, j / 2), 0) << i << "," << j;
      }
    }
  EXPECT_GT(lowered, 30);
  EXPECT_EQ(terrain->heights_modified, 1);
  EXPECT_LT(terrain->min_height, -1.0f);
  // the band is as wide as the blade plus the capsule's reach each side, no more
  EXPECT_LT(h(15, 45), 0.0f);               // x = 60, under the blade
  EXPECT_EQ(h(11, 45), 0.0f);               // x = 44: beyond 62 - 6 - 8
}

TEST_F(DozerField, CutAndPushKeepsTheSoilAndPilesItAhead) {
  d->blade_height = -0.3f;
  dozer_move(d, 62, 0, 200);
  for (int step = 0; step < 20; step++) {
    dozer_blade_step(d);
    dBodySetPosition(d->chassis, 62, 2, 200 - step - 1);
  }
  EXPECT_LT(terrain->min_height, -1.0f);
  EXPECT_GT(terrain->max_height, 0.5f);
  EXPECT_NEAR(sum(), 0.0, 0.01);  // what was cut lies elsewhere on the field
}

TEST_F(DozerField, FillAddsTheGapUnderTheBladeLine) {
  dozer_set_blade_mode(d, 2);
  d->blade_height = 0.5f;
  float qx, qy, qz;
  blade_centre(0, 0, &qx, &qy, &qz);
  // stand so the blade line lies on the row z = 120
  float bz = 120 - qz;
  dozer_move(d, 62, 0, bz);
  dozer_blade_step(d);
  // vertices within 0.5 ft of the blade (x 62 +- 5.4): x = 60 and 64 on that row
  EXPECT_NEAR(sum(), 2 * qy, 1e-3);
  for (int i : {15, 16}) {
    EXPECT_GT(h(i, 30), 0.0f) << i;
    EXPECT_EQ(tile(i / 2, 15), 0);
  }
  for (int j = 0; j < kN; j++)
    for (int i = 0; i + 1 < kN; i++) EXPECT_LE(fabsf(h(i + 1, j) - h(i, j)), 0.5f * kSp + 1e-4f);
}

TEST_F(DozerField, SmoothKeepsAnEvenSlope) {
  for (int j = 0; j < kN; j++)
    for (int i = 0; i < kN; i++) terrain->heights[j * kN + i] = 0.25f * j;
  dozer_set_blade_mode(d, 3);
  float qx, qy, qz;
  blade_centre(0, 0, &qx, &qy, &qz);
  dozer_move(d, 62, 0, 128 - qz);
  int gen = terrain->height_generation;
  dozer_blade_step(d);
  EXPECT_EQ(terrain->height_generation, gen + 1);
  for (int i = 0; i < kN; i++) EXPECT_NEAR(h(i, 32), 8.0f, 1e-4f) << i;
  // a spike is spread over its 21 x 21 neighbourhood
  terrain->heights[32 * kN + 15] = 441.0f + 8.0f;
  dozer_blade_step(d);
  EXPECT_LT(h(15, 32), 12.0f);
  EXPECT_GT(h(15, 32), 8.5f);
}

// Near and beyond the edges every mode stays inside the height array.
TEST_F(DozerField, EdgesAreSafeInEveryMode) {
  const float spots[][3] = {{0, 0, 0}, {256, 256, 3.14159f}, {-20, 128, 1.5708f}, {128, 270, 0}, {-300, -300, 0.7f}};
  for (int mode = 0; mode < 4; mode++)
    for (const auto &s : spots) {
      dozer_reset(d);
      dozer_set_blade_mode(d, mode);
      d->blade_height = mode == 2 ? 0.5f : -0.4f;
      dMatrix3 rot;
      dRFromAxisAndAngle(rot, 0, 1, 0, s[2]);
      dBodySetRotation(d->chassis, rot);
      dBodySetPosition(d->chassis, s[0], 2, s[1]);
      for (int k = 0; k < 5; k++) dozer_blade_step(d);
      for (int k = 0; k < kN * kN; k++) ASSERT_TRUE(isfinite(terrain->heights[k])) << mode;
    }
  // soil pushed at the edge falls off rather than walking outside
  float dir[2] = {1, 1};
  dozer_push_soil(kN - 1, kN - 1, dir, 50.0f, 0);
  EXPECT_LE(h(kN - 1, kN - 1), 50.0f);
}

TEST_F(DozerField, PushedSoilRestsAtHalfSlope) {
  float dir[2] = {1, 0};
  dozer_push_soil(10, 10, dir, 6.0f, 0);  // too steep for one vertex
  EXPECT_NEAR(sum(), 6.0, 1e-4);
  EXPECT_FLOAT_EQ(h(10, 10), 2.0f);       // 0.5 * spacing above its lower neighbour
  terrain->edit_lock = 1;
  dozer_push_soil(20, 20, dir, 1.0f, 0);
  EXPECT_NEAR(sum(), 6.0, 1e-4);
}

TEST_F(DozerField, PaintingFitsTheNeighbours) {
  terrain->edit_lock = 1;  // the dozer paints regardless, without the modified flag
  dozer_paint_cell(5, 5, 0);
  EXPECT_EQ(tile(5, 5), 0);
  EXPECT_EQ(tile(6, 5), 2);  // its x side shares the painted corners
  EXPECT_EQ(tile(4, 5), 1);  // no tile fits there: left alone
  EXPECT_EQ(tile(5, 6), 1);
  EXPECT_EQ(terrain->heights_modified, 0);
  terrain->tile_map[5 * kR + 6] = 1;
  dozer_paint_cell(5, 5, 0);  // already 0: nothing at all
  EXPECT_EQ(tile(6, 5), 1);
  // the tile tool's fitting honours the lock and marks the track modified
  editor_tile_fit_corners(6, 5, 0, 10);
  EXPECT_EQ(tile(6, 5), 1);
  terrain->edit_lock = 0;
  editor_tile_fit_corners(6, 5, 0, 10);
  EXPECT_EQ(tile(6, 5), 2);
  EXPECT_EQ(terrain->heights_modified, 1);
  dozer_paint_cell(-3, 40, 0);  // off the map: the clamped read, no write outside
  EXPECT_EQ(tile(0, kR - 1), 1);
}

}  // namespace
