// The collision sphere sets the pack builder writes for the bike parts.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "sim/bike/bike.h"

namespace {

struct Sph {
  float x, y, z, r, mu, kp, kd;
};

// Reads a ".shp" file as the game's loader does: a count, then that many
// records of seven numbers; any failure rejects the file.
bool read_shape(const char *asset, std::vector<Sph> *out) {
  std::string path = std::string(VL_GAME_DIR) + "/" + (asset + 1);
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  int n = -1;
  bool ok = fscanf(f, "%d", &n) == 1 && n >= 0 && n <= 4096;
  for (int i = 0; ok && i < n; i++) {
    Sph s;
    ok = fscanf(f, "%f %f %f %f %f %f %f", &s.x, &s.y, &s.z, &s.r, &s.mu, &s.kp, &s.kd) == 7;
    out->push_back(s);
  }
  fclose(f);
  return ok;
}

}  // namespace

TEST(BikeShapes, EveryPartHasALoadableSet) {
  const BikeModel &m = bike_models[0];
  // body positions in row order of the shape assets
  struct Part { int asset; const float *pos; } parts[] = {
    {BIKE_ASSET_FRAME_SHAPE, m.frame_pos},       {BIKE_ASSET_FORK_UPPER_SHAPE, m.fork_upper_pos},
    {BIKE_ASSET_FORK_LOWER_SHAPE, m.fork_lower_pos}, {BIKE_ASSET_SWINGARM_SHAPE, m.swingarm_pos},
    {BIKE_ASSET_RIDER_SHAPE, m.rider_pos},
  };
  // a bike standing with its wheels on the ground at y = 0
  const float ground = m.front_axle[1] - m.front_rim_radius - m.front_tube_radius;
  for (const Part &p : parts) {
    std::vector<Sph> s;
    ASSERT_TRUE(read_shape(m.asset[p.asset], &s)) << m.asset[p.asset];
    EXPECT_GE(s.size(), 3u);
    EXPECT_LE(s.size(), 8u);   // crashed piles cost per sphere
    for (const Sph &q : s) {
      EXPECT_GT(q.r, 0.05f);
      EXPECT_GT(q.mu, 0);
      EXPECT_GT(q.kp, 0);
      EXPECT_LT(sqrtf(q.x * q.x + q.y * q.y + q.z * q.z) + q.r, 2.5f) << m.asset[p.asset];
      // riding upright, no part but the tyres touches the ground
      EXPECT_GT(p.pos[1] + q.y - q.r - ground, 0.5f) << m.asset[p.asset];
    }
  }
  // the wheel sets ring the rim circle with the tube radius
  struct Wheel { int asset; float R, r; } wheels[] = {
    {BIKE_ASSET_FRONT_WHEEL_SHAPE, m.front_rim_radius, m.front_tube_radius},
    {BIKE_ASSET_REAR_WHEEL_SHAPE, m.rear_rim_radius, m.rear_tube_radius},
  };
  for (const Wheel &w : wheels) {
    std::vector<Sph> s;
    ASSERT_TRUE(read_shape(m.asset[w.asset], &s)) << m.asset[w.asset];
    EXPECT_EQ(s.size(), 8u);
    for (const Sph &q : s) {
      EXPECT_EQ(q.x, 0);
      EXPECT_NEAR(hypotf(q.y, q.z), w.R, 1e-3);
      EXPECT_NEAR(q.r, w.r, 1e-3);
    }
  }
}

// Upside down on flat ground the rider's head reaches the ground first, so the
// rider-upside-down crash can see it.
TEST(BikeShapes, RiderHeadIsItsHighestSphere) {
  const BikeModel &m = bike_models[0];
  std::vector<Sph> s;
  ASSERT_TRUE(read_shape(m.asset[BIKE_ASSET_RIDER_SHAPE], &s));
  float top = -1e9f;
  for (const Sph &q : s) top = fmaxf(top, q.y + q.r);
  EXPECT_GT(m.rider_pos[1] + top, m.fork_upper_pos[1] + m.grip[0][1] + 0.2f);
}
