// The starter track loads through the game's own loader from the data pack, and
// a picture of its height field and tile map goes to the build folder.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <algorithm>
#include <vector>
#include "core/files/files.h"
#include "core/image/image.h"
#include "world/terrain/terrain.h"

namespace {

struct LinePoint { float x, z, s, hw; };

std::vector<LinePoint> read_centre_line() {
  std::vector<LinePoint> out;
  std::string path = std::string(VL_BINARY_DIR) + "/track_rabbithill_line.txt";
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return out;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    LinePoint p;
    if (line[0] != '#' && sscanf(line, "%f %f %f %f", &p.x, &p.z, &p.s, &p.hw) == 4) out.push_back(p);
  }
  fclose(f);
  return out;
}

// The game folder is the data folder; the home folder is a fresh one per test
// (tests may run side by side, and one of them saves into its home folder).
std::string use_game_folder(const char *test) {
  std::string home = std::string(VL_BINARY_DIR) + "/test_tmp/terrain/home_" + test;
  std::string cmd = "rm -rf '" + home + "' && mkdir -p '" + home + "'";
  if (system(cmd.c_str()) != 0) return home;
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  return home;
}

TEST(StarterTrack, LoadsFromTheDataPackAsAClosedCircuit) {
  use_game_folder("load");
  Terrain *t = terrain;
  ASSERT_EQ(terrain_load(t, "@rabbithill", 1), 1);
  EXPECT_EQ(t->levels, 7);
  EXPECT_EQ(t->verts_per_side, 257);
  EXPECT_EQ(t->tile_count, 75);  // five materials and the transitions between them
  EXPECT_FLOAT_EQ(t->spacing, 4.0f);
  EXPECT_GT(t->max_height - t->min_height, 5.0f);
  EXPECT_GT(t->decals.count, 3);
  // tile 2 (hard-pack) is plain; the first transition blends grass (0) into dirt (1)
  EXPECT_EQ(t->tile_codes[2], (2 << 16) | (2 << 8));
  EXPECT_EQ(t->tile_codes[5], (0 << 16) | (1 << 8) | 1);

  std::vector<LinePoint> line = read_centre_line();
  ASSERT_GT(line.size(), 900u);
  // a closed loop of 2000 to 3000 ft
  double len = 0;
  for (size_t k = 0; k < line.size(); k++) {
    const LinePoint &a = line[k], &b = line[(k + 1) % line.size()];
    len += hypot(b.x - a.x, b.z - a.z);
  }
  EXPECT_GT(len, 2000.0);
  EXPECT_LT(len, 3000.0);
  // the whole line rides on dirt, and the track is smooth enough to ride along
  int off_dirt = 0;
  float worst_step = 0;
  for (size_t k = 0; k < line.size(); k++) {
    int tile = terrain_tile_at(t, line[k].x, line[k].z);
    if (tile == 0) off_dirt++;
    float h0 = terrain_height(t, line[k].x, line[k].z);
    const LinePoint &b = line[(k + 1) % line.size()];
    float step = fabsf(terrain_height(t, b.x, b.z) - h0);
    if (step > worst_step) worst_step = step;
  }
  EXPECT_EQ(off_dirt, 0);
  EXPECT_LT(worst_step, 2.0f);  // 2 ft apart: no cliffs on the line
  // the start pad is flat across the 16 gates
  float h_mid = terrain_height(t, line[0].x, line[0].z);
  for (float off = -30; off <= 30; off += 6)
    EXPECT_NEAR(terrain_height(t, line[0].x, line[0].z + off), h_mid, 0.05f) << off;
  // berms: on left and on right turns the outside of the turn stands higher
  float best_bank[2] = {0, 0};  // left, right
  size_t m = line.size();
  for (size_t k = 0; k < m; k++) {
    const LinePoint &a = line[k], &p = line[(k + m - 10) % m], &q = line[(k + 10) % m];
    const LinePoint &p1 = line[(k + m - 9) % m], &q1 = line[(k + 11) % m];
    float ax = p1.x - p.x, az = p1.z - p.z, bx = q1.x - q.x, bz = q1.z - q.z;
    float turn = ax * bz - az * bx;  // > 0: turning right (x east, z south, y up)
    if (fabsf(turn) < 0.05f) continue;
    float tx = q.x - p.x, tz = q.z - p.z, l = sqrtf(tx * tx + tz * tz);
    tx /= l; tz /= l;
    float ox = turn > 0 ? tz : -tz, oz = turn > 0 ? -tx : tx;  // towards the outside
    float w = a.hw * 0.8f;
    float bank = terrain_height(t, a.x + ox * w, a.z + oz * w) - terrain_height(t, a.x - ox * w, a.z - oz * w);
    int side = turn > 0 ? 1 : 0;
    if (bank > best_bank[side]) best_bank[side] = bank;
  }
  EXPECT_GT(best_bank[0], 2.0f) << "left-hand berms";
  EXPECT_GT(best_bank[1], 1.5f) << "right-hand berms";

  // the picture, one pixel per vertex, z down: height as brightness, the baked
  // shading for relief, tiles as colours (grass green, dirt brown, hard-packed
  // dirt darker), every tenth centre-line point in red
  int n = t->verts_per_side;
  std::vector<uint8_t> px((size_t)n * n * 3);
  float range = t->max_height - t->min_height;
  static const float tint[5][3] = {{0.45f, 0.75f, 0.35f}, {0.80f, 0.62f, 0.42f}, {0.62f, 0.46f, 0.30f},
                                   {0.45f, 0.35f, 0.25f}, {0.95f, 0.85f, 0.60f}};
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      float g = 0.6f + 0.4f * (t->heights[j * n + i] - t->min_height) / range;
      float shade = t->shading[(j * n + i) * 3] / 128.0f;
      int ti = t->tile_map[(std::min(j, n - 2) / 2) * (1 << t->levels) + std::min(i, n - 2) / 2];
      ti = std::min(4, (t->tile_codes[ti] >> 8) & 0xFF);  // a transition shows its second material
      // memory rows are bottom-up for the writer: the picture's top row is z = 0
      uint8_t *p = &px[((size_t)(n - 1 - j) * n + i) * 3];
      for (int c = 0; c < 3; c++) p[c] = (uint8_t)std::min(255.0f, 255.0f * g * shade * tint[ti][c]);
    }
  for (size_t k = 0; k < line.size(); k += 10) {
    int i = (int)(line[k].x / t->spacing + 0.5f), j = (int)(line[k].z / t->spacing + 0.5f);
    if (i < 0 || j < 0 || i >= n || j >= n) continue;
    uint8_t *q = &px[((size_t)(n - 1 - j) * n + i) * 3];
    q[0] = 230; q[1] = 30; q[2] = 30;
  }
  std::string out = std::string(VL_BINARY_DIR) + "/rabbithill_map.png";
  EXPECT_EQ(pngio_write_rgb(out.c_str(), px.data(), n, n), 1);
  terrain_free(t);
  EXPECT_EQ(t->heights, nullptr);
}

// The grid and the lap: 40 riders stand on flat dirt behind the gates, and the
// checkpoints follow the loop in order along the travel direction.
TEST(StarterTrack, GatesHoldAFullGridAndFollowTheLoop) {
  use_game_folder("gates");
  Terrain *t = terrain;
  ASSERT_EQ(terrain_load(t, "@rabbithill", 1), 1);
  std::string path = std::string(VL_GAME_DIR) + "/rabbithill/timing_gates";
  FILE *f = fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char word[64];
  struct Gate { float x, y, z, a; };
  std::vector<Gate> starts;
  struct Check { float r, x, y, z, dx, dy, dz; };
  std::vector<Check> checks;
  std::vector<int> first, normal;
  ASSERT_EQ(fscanf(f, " %63s", word), 1);
  ASSERT_STREQ(word, "startinggate:");
  Gate g;
  while (fscanf(f, " [ %f %f %f ] %f", &g.x, &g.y, &g.z, &g.a) == 4) starts.push_back(g);
  ASSERT_EQ(fscanf(f, " %63s", word), 1);
  ASSERT_STREQ(word, "checkpoints:");
  Check c;
  while (fscanf(f, " %f [ %f %f %f ] [ %f %f %f ]", &c.r, &c.x, &c.y, &c.z, &c.dx, &c.dy, &c.dz) == 7) checks.push_back(c);
  ASSERT_EQ(fscanf(f, " %63s", word), 1);
  ASSERT_STREQ(word, "firstlap:");
  int e;
  while (fscanf(f, " %d", &e) == 1) first.push_back(e);
  ASSERT_EQ(fscanf(f, " %63s", word), 1);
  ASSERT_STREQ(word, "normallap:");
  while (fscanf(f, " %d", &e) == 1) normal.push_back(e);
  fclose(f);
  ASSERT_GE(starts.size(), 10u);
  ASSERT_LE(starts.size(), 40u);
  ASSERT_GE(checks.size(), 8u);
  EXPECT_EQ(first, normal);
  ASSERT_EQ(first.size(), checks.size());
  EXPECT_EQ(first.back(), 0);  // the lap ends at gate 0, the finish
  // 40 riders: gate = index mod g, row = index div g, 10 ft rows behind the gate
  float h0 = terrain_height(t, starts[0].x, starts[0].z);
  for (int rider = 0; rider < 40; rider++) {
    const Gate &sg = starts[rider % starts.size()];
    float d = (rider / (int)starts.size() + 1.0f / 16.0f) * 10.0f;
    float x = sg.x + d * sinf(sg.a), z = sg.z + d * cosf(sg.a);
    EXPECT_NE(terrain_tile_at(t, x, z), 0) << rider;
    EXPECT_NEAR(terrain_height(t, x, z), h0, 0.05f) << rider;
    // all of them stand past the finish line, facing along the track
    const Check &fin = checks[0];
    EXPECT_GT((x - fin.x) * fin.dx + (z - fin.z) * fin.dz, 0.0f) << rider;
    EXPECT_NEAR(-sinf(sg.a) * fin.dx + -cosf(sg.a) * fin.dz, 1.0f, 0.01f);
  }
  // the finish line reaches across the whole start pad: nobody rides round it
  const Check &fin = checks[0];
  for (float off = -32; off <= 32; off += 4) {
    float x = fin.x - fin.dz * off, z = fin.z + fin.dx * off;
    EXPECT_NE(terrain_tile_at(t, x, z), 0) << off;
    EXPECT_LT(off * off, fin.r * fin.r);
  }
  // consecutive checkpoints lie ahead of each other along the travel direction
  for (size_t k = 0; k < checks.size(); k++) {
    const Check &a = checks[k], &b = checks[(k + 1) % checks.size()];
    EXPECT_GT((b.x - a.x) * a.dx + (b.z - a.z) * a.dz, 0.0f) << k;
    EXPECT_GT(a.r, 20.0f);
    EXPECT_NE(terrain_tile_at(t, a.x, a.z), 0) << k;
  }
  terrain_free(t);
}

TEST(StarterTrack, EditorSaveGoesToTheHomeFolderAndReadsBack) {
  use_game_folder("save");
  // in one process the folders of the first test stay: save where the game would
  std::string home = fs_data_dir(0);
  ASSERT_NE(home, VL_GAME_DIR "/");
  std::string cmd = "rm -rf '" + home + "rabbithill'";
  Terrain *t = terrain;
  ASSERT_EQ(terrain_load(t, "@rabbithill", 1), 1);
  int n = t->verts_per_side;
  std::vector<float> before(t->heights, t->heights + n * n);
  t->heights[n * 10 + 10] += 2.5f;  // an edit
  ASSERT_EQ(terrain_save(t, "@rabbithill"), 1);
  FILE *f = fopen((home + "rabbithill/terrain.png").c_str(), "rb");
  EXPECT_NE(f, nullptr) << "the save did not go to the home folder";
  if (f) fclose(f);
  // the home folder's copy wins over the pack's
  ASSERT_EQ(terrain_load(t, "@rabbithill", 1), 1);
  EXPECT_NEAR(t->heights[n * 10 + 10], before[n * 10 + 10] + 2.5f, 1e-3f);
  EXPECT_NEAR(t->heights[n * 100 + 7], before[n * 100 + 7], 1e-3f);
  // names that climb out of the data folders are refused
  for (const char *bad : {"@../escape", "@rabbithill/../../escape", "@/tmp/escape", "@a\\b", "@c:x", "@"})
    EXPECT_EQ(terrain_save(t, bad), 0) << bad;
  terrain_free(t);
  ASSERT_EQ(system(cmd.c_str()), 0);
}

}  // namespace
