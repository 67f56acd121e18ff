// Roost on a flat field: a spinning rear wheel digs the ground behind it and the
// clods put the material back further back; hard tiles throw nothing; the pool
// and the field's edge bound what the clods can do.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "core/util/digest.h"
#include "race/race.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "sim/ride_harness.h"
#include "sim/roost/roost.h"
#include "world/terrain/terrain.h"
#include "world/track/objects.h"

namespace {

RoostType dirt_type(int kind) {
  RoostType r;
  memset(&r, 0, sizeof r);
  r.kind = kind;
  r.count = 10;
  r.dig = 1;
  r.slip_threshold = 4;
  r.slow_angle = (float)M_PI / 2;
  r.fast_angle = (float)M_PI / 16;
  r.slow_speed = 0;
  r.fast_speed = 64;
  r.size = 0.25f;
  r.grow = 4;
  r.drag = 0.5f;
  r.vscale = 1;
  r.randomize = 15;
  r.r = r.g = r.b = r.a = 255;
  r.fade_a = 254;
  return r;
}

class Roost : public ::testing::Test {
 protected:
  int n = 0;
  void SetUp() override {
    ride_data_folders(VL_GAME_DIR);
    ride_begin();
    ride_flat_field(1.0f);
    n = terrain->verts_per_side;
    terrain->shading = (uint8_t *)malloc((size_t)n * n * 3);
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) terrain_shade_vertex(terrain, i, j, &terrain->shading[((size_t)j * n + i) * 3]);
    // tile 0 dirt; tile 1 hard: its first slot throws nothing, a later one would
    terrain->tile_count = 2;
    terrain->roost_types[0][0] = dirt_type(1);
    terrain->roost_types[1][1] = dirt_type(1);
    for (int k = 0; k < 8; k++) terrain->friction_value[1][k] = 1.0f;
    growvec_init(&track_billboards, (int32_t)sizeof(Billboard));
    growvec_init(&billboard_order, (int32_t)sizeof(int32_t));
    for (int i = 0; i < PARTICLE_COUNT; i++) particle_slots[i].billboard = billboard_add(0, 0, 0, 1, 1, nullptr);
    particle_active_list = nullptr;
    particle_free_list = &particle_slots[0];
    for (int i = 0; i < PARTICLE_COUNT; i++) particle_slots[i].next = i + 1 < PARTICLE_COUNT ? &particle_slots[i + 1] : nullptr;
    roost_erode = 1.0f;
    roost_frequency = 1000;
    rng_seed(5489);
  }
  void TearDown() override {
    memset(terrain->roost_types, 0, sizeof terrain->roost_types);
    free(terrain->shading);
    terrain->shading = nullptr;
    growvec_free(&track_billboards);
    growvec_free(&billboard_order);
    particle_free_list = particle_active_list = nullptr;
    roost_erode = 0.0f;
    ride_end();
  }
  std::vector<float> heights() { return std::vector<float>(terrain->heights, terrain->heights + (size_t)n * n); }
  std::vector<uint8_t> shading() {
    return std::vector<uint8_t>(terrain->shading, terrain->shading + (size_t)n * n * 3);
  }
  // A bike standing on the ground with its rear wheel spinning forward for
  // `ticks` ticks; then the clods fly until all have landed. Clods thrown.
  int spin(int ticks, float wheel_speed = -60.0f, float bike_speed = 2.0f) {
    Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
    b->flags |= BIKE_FLAG_AUTO_DAB;
    for (int t = 0; t < 16; t++) ride_tick();
    int thrown = 0;
    for (int t = 0; t < ticks; t++) {
      for (int k = 0; k < BIKE_BODY_COUNT; k++) dBodySetLinearVel(b->body[k], 0, -1, -bike_speed);  // pressed onto the ground
      dBodySetAngularVel(b->body[BIKE_REAR_WHEEL], wheel_speed, 0, 0);
      bike_collide_terrain(b);
      int before = roost_active_count();
      roost_emit_step(b, 1);
      thrown += roost_active_count() - before;
      dWorldStep(world, 1.0 / 128.0);
      dJointGroupEmpty(contact_group);
      bike_physics_step(b, 1);  // the suspension holds the bike up in the next step
      roost_update();
      race_tick++;
    }
    for (int t = 0; t < 2000 && roost_active_count() > 0; t++) roost_update();
    EXPECT_EQ(roost_active_count(), 0) << "every clod came down";
    rear_z = (float)dBodyGetPosition(b->body[BIKE_REAR_WHEEL])[2];
    return thrown;
  }
  float rear_z = 0;
};

TEST_F(Roost, SpinningWheelOnDirtDigsBehindItAndTheClodsLandFurtherBack) {
  std::vector<float> h0 = heights();
  std::vector<uint8_t> s0 = shading();
  int thrown = spin(16);
  EXPECT_GT(thrown, 50);
  std::vector<float> h1 = heights();
  std::vector<uint8_t> s1 = shading();
  double dug = 0, put = 0, dug_z = 0, put_z = 0;
  int moved = 0, shaded = 0;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      size_t k = (size_t)j * n + i;
      double d = h1[k] - h0[k], z = j * terrain->spacing;
      if (d < 0) {
        dug -= d;
        dug_z -= d * z;
      } else {
        put += d;
        put_z += d * z;
      }
      if (fabs(d) > 1e-4) {
        moved++;
        if (memcmp(&s0[k * 3], &s1[k * 3], 3) != 0) shaded++;
      }
    }
  ASSERT_GT(dug, 0.0);
  ASSERT_GT(put, 0.0);
  dug_z /= dug;
  put_z /= put;
  EXPECT_NEAR(dug_z, rear_z, 6.0) << "dug under the rear wheel";
  EXPECT_GT(put_z, dug_z + 4.0) << "landed behind the bike (it faces -z)";
  EXPECT_NEAR(put, dug, 0.02 * dug) << "the material is put back";
  EXPECT_GT(shaded, moved / 2) << "the shading follows the changed heights";
  EXPECT_GT(terrain->heights_modified, 0);
}

TEST_F(Roost, HardTileAndZeroFrequencyThrowNothing) {
  std::vector<float> h0 = heights();
  memset(terrain->tile_map, 1, (size_t)(n / 2) * (n / 2));
  EXPECT_EQ(spin(16), 0);
  EXPECT_EQ(heights(), h0);
  memset(terrain->tile_map, 0, (size_t)(n / 2) * (n / 2));
  roost_frequency = 0;
  EXPECT_EQ(spin(16), 0);
  EXPECT_EQ(heights(), h0);
}

TEST_F(Roost, WithoutErosionTheGroundStays) {
  roost_erode = 0.0f;
  std::vector<float> h0 = heights();
  EXPECT_GT(spin(8), 0);
  EXPECT_EQ(heights(), h0);
}

TEST_F(Roost, SplashFromAStandingWheelThrowsNothingNonFinite) {
  terrain->roost_types[0][0] = dirt_type(2);
  EXPECT_EQ(spin(8, 0.0f, 0.0f), 0) << "no speed, no spray";
  ParticleSlot *free_before = particle_free_list;
  EXPECT_GT(spin(8, -20.0f, 10.0f), 0);
  for (ParticleSlot *s = particle_free_list; s; s = s->next) ASSERT_TRUE(isfinite(s->pos[0]) && isfinite(s->vel[1]));
  (void)free_before;
}

TEST_F(Roost, FullPoolDropsTheClodAndKeepsTheMaterial) {
  const RoostType *rt = &terrain->roost_types[0][0];
  float up[3] = {0, 50, 0}, p[3] = {1024, 0.5f, 1024};
  for (int i = 0; i < PARTICLE_COUNT; i++) ASSERT_EQ(roost_spawn(p, up, 0.0f, rt), 1);
  std::vector<float> h0 = heights();
  float q[3] = {600, 0.5f, 600};
  EXPECT_EQ(roost_spawn(q, up, 0.25f, rt), 0);
  EXPECT_EQ(heights(), h0);
  EXPECT_EQ(roost_active_count(), PARTICLE_COUNT);
  float bad[3] = {NAN, 0, 0};
  roost_update();
  for (ParticleSlot *s = particle_active_list; s; s = s->next) {
    Billboard *b = &((Billboard *)track_billboards.data)[s->billboard];
    EXPECT_EQ(b->rgba[3], 253) << "alpha fades by two a tick";
    break;
  }
  while (roost_active_count() > 0) roost_update();
  EXPECT_EQ(roost_spawn(bad, up, 0.1f, rt), 0) << "a clod that is not finite is not thrown";
  EXPECT_EQ(roost_active_count(), 0);
}

TEST_F(Roost, ClodRisingFromBelowTheGroundFliesOn) {
  const RoostType *rt = &terrain->roost_types[0][0];
  float p[3] = {1024, -1.0f, 1024}, v[3] = {0, 20, 0};
  ASSERT_EQ(roost_spawn(p, v, 0.0f, rt), 1);
  roost_update();
  EXPECT_EQ(roost_active_count(), 1);
}

TEST_F(Roost, ClodThrownOffTheFieldLandsInsideIt) {
  const RoostType *rt = &terrain->roost_types[0][0];
  float edge = (float)(n - 1) * terrain->spacing;
  std::vector<float> h0 = heights();
  float p[3] = {edge - 48, 0.5f, 1024}, v[3] = {400, 60, 0};
  ASSERT_EQ(roost_spawn(p, v, 0.2f, rt), 1);
  int t = 0;
  while (roost_active_count() > 0 && t++ < 2000) roost_update();
  EXPECT_EQ(roost_active_count(), 0);
  std::vector<float> h1 = heights();
  double sum = 0, moved_up = 0;
  int far_i = 0;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      double d = h1[(size_t)j * n + i] - h0[(size_t)j * n + i];
      sum += d;
      if (d > 0) {
        moved_up += d;
        far_i = i > far_i ? i : far_i;
      }
    }
  EXPECT_GT(moved_up, 0.1);
  EXPECT_NEAR(sum, 0.0, 1e-3) << "nothing is lost over the edge";
  EXPECT_LT(far_i, n - 1);
}

// Without erosion the landing test may skip the height query for clods above
// their cell's highest corner: the clods must still land on the very tick the
// plain test (falling and below the ground under them) says.
TEST_F(Roost, ClodsOverRoughGroundLandWhereTheGroundIs) {
  roost_erode = 0.0f;
  uint32_t r = 99;
  auto next = [&]() {
    r = r * 1664525u + 1013904223u;
    return (float)(r >> 8) * (1.0f / 16777216.0f);
  };
  for (int k = 0; k < n * n; k++) terrain->heights[k] = 6.0f * next() * next();  // spikes and flats
  terrain->height_generation++;
  const RoostType *rt = &terrain->roost_types[0][0];
  struct Clod {
    ParticleSlot *slot;
    float p[3], v[3];
    int landed_at;
  };
  std::vector<Clod> clods;
  for (int q = 0; q < 400; q++) {
    Clod c;
    c.p[0] = 900 + 200 * next(), c.p[2] = 900 + 200 * next(), c.p[1] = 6.5f + 3 * next();
    c.v[0] = 60 * (next() - 0.5f), c.v[2] = 60 * (next() - 0.5f), c.v[1] = 30 * (next() - 0.5f);
    ASSERT_EQ(roost_spawn(c.p, c.v, 0.0f, rt), 1);
    c.slot = particle_active_list;
    c.landed_at = -1;
    clods.push_back(c);
  }
  const float DT = 1.0f / 128.0f;
  for (int tick = 0; tick < 1000 && roost_active_count() > 0; tick++) {
    roost_update();
    std::vector<int> active(PARTICLE_COUNT, 0);
    for (ParticleSlot *s = particle_active_list; s; s = s->next) active[s - particle_slots] = 1;
    for (Clod &c : clods) {
      if (c.landed_at >= 0) continue;
      for (int k = 0; k < 3; k++) {
        c.p[k] += c.v[k] * DT;
        c.v[k] -= c.v[k] * (DT * rt->drag);
      }
      c.v[1] -= 32.0f * DT;
      int lands = c.v[1] < 0.0f && terrain_height(terrain, c.p[0], c.p[2]) > c.p[1];
      if (lands) c.landed_at = tick;
      ASSERT_EQ(active[c.slot - particle_slots], !lands) << "tick " << tick;
    }
  }
  EXPECT_EQ(roost_active_count(), 0);
}

// Ground raised under a falling clod by the editor, or replaced while its
// pool slot was free, is where it lands.
TEST_F(Roost, ClodLandsOnGroundChangedSinceItsCellWasLookedAt) {
  roost_erode = 0.0f;
  const RoostType *rt = &terrain->roost_types[0][0];
  float p[3] = {1025, 8.0f, 1025}, v[3] = {0, 0, 0};
  ASSERT_EQ(roost_spawn(p, v, 0.0f, rt), 1);
  ParticleSlot *slot = particle_active_list;
  for (int t = 0; t < 4; t++) roost_update();  // falling over flat ground at 0
  ASSERT_EQ(roost_active_count(), 1);
  ASSERT_GT(slot->pos[1], 7.0f);
  for (int k = 0; k < n * n; k++) terrain->heights[k] = 10.0f;
  terrain->height_generation++;  // an editor stroke
  roost_update();
  EXPECT_EQ(roost_active_count(), 0) << "lands on the raised ground at once";

  // A field loaded again keeps its generation: the slot's next clod must not
  // trust what its last one saw. Here the last one saw ground at 0.
  for (int k = 0; k < n * n; k++) terrain->heights[k] = 0.0f;
  float other[3] = {1045, 8.0f, 1045};  // a cell the slot has not looked at yet
  ASSERT_EQ(roost_spawn(other, v, 0.0f, rt), 1);
  ASSERT_EQ(particle_active_list, slot);
  for (int t = 0; t < 300 && roost_active_count() > 0; t++) roost_update();
  ASSERT_EQ(roost_active_count(), 0);
  for (int k = 0; k < n * n; k++) terrain->heights[k] = 10.0f;
  float high[3] = {1045, 12.0f, 1045};
  ASSERT_EQ(roost_spawn(high, v, 0.0f, rt), 1);
  ASSERT_EQ(particle_active_list, slot);
  for (int t = 0; t < 300 && roost_active_count() > 0; t++) roost_update();
  EXPECT_GT(slot->pos[1], 9.5f) << "came down on the new ground, not through it";
}

// Each colour channel changes by its own signed step a tick and stops at 0 or
// 255; a channel without a step keeps its colour.
TEST_F(Roost, ClodColoursFadeByTheirTypesSteps) {
  RoostType rt = dirt_type(1);
  rt.r = 250, rt.g = 10, rt.b = 128, rt.a = 255;
  rt.fade_r = 3, rt.fade_g = (uint8_t)-4, rt.fade_b = 0, rt.fade_a = (uint8_t)-2;
  float p[3] = {1024, 5, 1024}, v[3] = {0, 80, 0};
  ASSERT_EQ(roost_spawn(p, v, 0.0f, &rt), 1);
  const Billboard *b = &((const Billboard *)track_billboards.data)[particle_active_list->billboard];
  struct Want {
    int ticks;
    uint8_t r, g, b, a;
  } want[] = {{1, 253, 6, 128, 253}, {1, 255, 2, 128, 251}, {1, 255, 0, 128, 249}, {2, 255, 0, 128, 245}};
  for (const Want &w : want) {
    for (int t = 0; t < w.ticks; t++) roost_update();
    ASSERT_EQ(roost_active_count(), 1);
    EXPECT_EQ(b->rgba[0], w.r);
    EXPECT_EQ(b->rgba[1], w.g);
    EXPECT_EQ(b->rgba[2], w.b);
    EXPECT_EQ(b->rgba[3], w.a);
  }
}

// The walk fetches the slots it expects from the last walk, but follows the
// list itself: a pool set up afresh between ticks (a new race) moves its own
// clods, and the ones the last walk saw stay where the reset left them.
TEST_F(Roost, PoolSetUpAfreshBetweenTicksMovesOnlyItsOwnClods) {
  const RoostType *rt = &terrain->roost_types[0][0];
  float up[3] = {0, 50, 0};
  for (int i = 0; i < 40; i++) {
    float p[3] = {1000.0f + i, 3.0f, 1000.0f};
    ASSERT_EQ(roost_spawn(p, up, 0.0f, rt), 1);
  }
  roost_update();
  roost_update();
  ASSERT_EQ(roost_active_count(), 40);
  std::vector<ParticleSlot> before(particle_slots, particle_slots + PARTICLE_COUNT);

  // slots 100..119 in flight, newest (119) first; the other slots free
  particle_active_list = nullptr;
  particle_free_list = nullptr;
  for (int i = PARTICLE_COUNT - 1; i >= 0; i--) {
    ParticleSlot *s = &particle_slots[i];
    if (i >= 100 && i < 120) continue;
    s->next = particle_free_list;
    particle_free_list = s;
  }
  for (int i = 100; i < 120; i++) {
    ParticleSlot *s = &particle_slots[i];
    s->pos[0] = 1100.0f + i, s->pos[1] = 4.0f, s->pos[2] = 1100.0f;
    s->vel[0] = 1.0f, s->vel[1] = 40.0f, s->vel[2] = 0.0f;
    s->roost_type = rt;
    s->next = particle_active_list;
    particle_active_list = s;
    before[i] = *s;
  }
  roost_update();
  EXPECT_EQ(roost_active_count(), 20);
  const float DT = 1.0f / 128.0f;
  int k = 119;
  for (ParticleSlot *s = particle_active_list; s; s = s->next, k--) {
    ASSERT_EQ(s - particle_slots, k) << "the list keeps its order";
    const ParticleSlot &o = before[k];
    EXPECT_EQ(s->pos[0], o.pos[0] + o.vel[0] * DT);
    EXPECT_EQ(s->pos[1], o.pos[1] + o.vel[1] * DT);
    EXPECT_EQ(s->vel[1], o.vel[1] - o.vel[1] * (DT * rt->drag) - 32.0f * DT);
  }
  for (int i = 0; i < PARTICLE_COUNT; i++) {
    if (i >= 100 && i < 120) continue;
    ASSERT_EQ(memcmp(particle_slots[i].pos, before[i].pos, sizeof before[i].pos), 0) << "free slot " << i << " moved";
    ASSERT_EQ(memcmp(particle_slots[i].vel, before[i].vel, sizeof before[i].vel), 0) << "free slot " << i;
  }
  // and the pool goes on from there: new throws fly and everything comes down
  for (int i = 0; i < 30; i++) {
    float p[3] = {900.0f + i, 2.0f, 900.0f};
    ASSERT_EQ(roost_spawn(p, up, 0.0f, rt), 1);
  }
  for (int t = 0; t < 2000 && roost_active_count() > 0; t++) roost_update();
  EXPECT_EQ(roost_active_count(), 0);
}

}  // namespace
