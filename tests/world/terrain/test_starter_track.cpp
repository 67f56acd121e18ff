// The starter tracks load through the game's own loader from the data pack, and
// a picture of each one's height field and tile map goes to the build folder.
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

std::vector<LinePoint> read_centre_line(const char *folder = "rabbithill") {
  std::vector<LinePoint> out;
  std::string path = std::string(VL_BINARY_DIR) + "/track_" + folder + "_line.txt";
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

// What each starter track must be: its folder, tiles, loop length and turns.
struct StarterTrackCase {
  const char *folder;
  int tiles;
  double min_length, max_length;
};

class StarterTracks : public ::testing::TestWithParam<StarterTrackCase> {};

TEST_P(StarterTracks, LoadFromTheDataPackAsClosedCircuits) {
  const StarterTrackCase &tc = GetParam();
  use_game_folder(tc.folder);
  Terrain *t = terrain;
  ASSERT_EQ(terrain_load(t, (std::string("@") + tc.folder).c_str(), 1), 1);
  EXPECT_EQ(t->levels, 7);
  EXPECT_EQ(t->verts_per_side, 257);
  EXPECT_EQ(t->tile_count, tc.tiles);  // five materials and the transitions between them
  EXPECT_FLOAT_EQ(t->spacing, 4.0f);
  EXPECT_GT(t->max_height - t->min_height, 5.0f);
  EXPECT_GT(t->decals.count, 3);
  // tile 2 (hard-pack) is plain; the first transition blends grass (0) into dirt (1)
  EXPECT_EQ(t->tile_codes[2], (2 << 16) | (2 << 8));
  EXPECT_EQ(t->tile_codes[5], (0 << 16) | (1 << 8) | 1);

  std::vector<LinePoint> line = read_centre_line(tc.folder);
  ASSERT_GT(line.size(), 900u);
  double len = 0;
  for (size_t k = 0; k < line.size(); k++) {
    const LinePoint &a = line[k], &b = line[(k + 1) % line.size()];
    len += hypot(b.x - a.x, b.z - a.z);
  }
  EXPECT_GT(len, tc.min_length);
  EXPECT_LT(len, tc.max_length);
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
  std::string out = std::string(VL_BINARY_DIR) + "/" + tc.folder + "_map.png";
  EXPECT_EQ(pngio_write_rgb(out.c_str(), px.data(), n, n), 1);
  terrain_free(t);
  EXPECT_EQ(t->heights, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Pack, StarterTracks,
                         ::testing::Values(StarterTrackCase{"rabbithill", 75, 2000.0, 3000.0},
                                           StarterTrackCase{"dunemeadow", 75, 2400.0, 3300.0},
                                           StarterTrackCase{"bramblecliff", 75, 2400.0, 3400.0}),
                         [](const ::testing::TestParamInfo<StarterTrackCase> &i) { return std::string(i.param.folder); });


// The circuits' shape as a rider meets it: turns (runs of one direction tighter than
// 150 ft radius through more than 25 degrees), hairpins (130 degrees or more), a
// switchback (two hairpins of opposite hand in a row), off-camber turns (the outside
// lower than the inside), jumps (rises of 2 ft or more above the ground's own run),
// the sand and the height the line climbs.
struct CircuitCase {
  const char *folder;
  int min_turns, max_turns;
  int min_jumps;
  double min_sand_ft;  // ridden on sand
  double min_climb;    // highest less lowest point of the line
};

class StarterCircuits : public ::testing::TestWithParam<CircuitCase> {};

struct Turn {
  int sign;
  double angle, start, end;
};

std::vector<Turn> find_turns(const std::vector<LinePoint> &line) {
  int m = (int)line.size();
  std::vector<double> head(m), kappa(m), smooth(m);
  for (int k = 0; k < m; k++) {
    const LinePoint &a = line[(k - 1 + m) % m], &b = line[(k + 1) % m];
    head[k] = atan2(b.z - a.z, b.x - a.x);
  }
  for (int k = 0; k < m; k++) {
    double dh = head[(k + 2) % m] - head[(k - 2 + m) % m];
    while (dh > M_PI) dh -= 2 * M_PI;
    while (dh < -M_PI) dh += 2 * M_PI;
    kappa[k] = dh / 8.0;  // 2 ft between points
  }
  for (int k = 0; k < m; k++) {
    double sum = 0;
    for (int q = -6; q <= 6; q++) sum += kappa[(k + q + m) % m];
    smooth[k] = sum / 13.0;
  }
  std::vector<Turn> out;
  int k0 = 0;
  while (k0 < m && fabs(smooth[k0]) > 1.0 / 150) k0++;
  Turn run{0, 0, 0, 0};
  for (int q = 0; q < m; q++) {
    int k = (k0 + q) % m;
    bool on = fabs(smooth[k]) > 1.0 / 150;
    int sign = smooth[k] > 0 ? 1 : -1;
    if (on && run.sign == sign) {
      run.angle += smooth[k] * 2.0;
      run.end = line[k].s;
    } else {
      if (run.sign && fabs(run.angle) > 25 * M_PI / 180) out.push_back(run);
      run = on ? Turn{sign, smooth[k] * 2.0, line[k].s, line[k].s} : Turn{0, 0, 0, 0};
    }
  }
  if (run.sign && fabs(run.angle) > 25 * M_PI / 180) out.push_back(run);
  std::sort(out.begin(), out.end(), [](const Turn &a, const Turn &b) { return a.start < b.start; });
  return out;
}

TEST_P(StarterCircuits, RideLikeMotocrossCircuits) {
  const CircuitCase &cc = GetParam();
  use_game_folder((std::string("shape_") + cc.folder).c_str());
  Terrain *t = terrain;
  ASSERT_EQ(terrain_load(t, (std::string("@") + cc.folder).c_str(), 1), 1);
  std::vector<LinePoint> line = read_centre_line(cc.folder);
  ASSERT_GT(line.size(), 900u);
  int m = (int)line.size();

  std::vector<Turn> turns = find_turns(line);
  EXPECT_GE((int)turns.size(), cc.min_turns);
  EXPECT_LE((int)turns.size(), cc.max_turns);
  ASSERT_FALSE(turns.empty());
  EXPECT_GT(turns[0].start, 200.0) << "the start straight runs to the first turn";
  int hairpins = 0, switchbacks = 0;
  for (size_t k = 0; k < turns.size(); k++) {
    if (fabs(turns[k].angle) < 130 * M_PI / 180) continue;
    hairpins++;
    const Turn &n = turns[(k + 1) % turns.size()];
    if (fabs(n.angle) >= 130 * M_PI / 180 && n.sign != turns[k].sign && n.start - turns[k].end < 300) switchbacks++;
  }
  EXPECT_GE(hairpins, 2);
  EXPECT_GE(switchbacks, 1);

  // banking of every turn point: outside less inside at 80 % of the half width
  int off_camber = 0, bermed = 0;
  for (const Turn &tn : turns) {
    double least = 1e9, most = -1e9;
    for (int k = 0; k < m; k++) {
      if (line[k].s < tn.start || line[k].s > tn.end) continue;
      const LinePoint &p = line[(k - 3 + m) % m], &q = line[(k + 3) % m];
      float tx = q.x - p.x, tz = q.z - p.z, l = sqrtf(tx * tx + tz * tz);
      tx /= l;
      tz /= l;
      // a turn of positive sign turns towards +z from +x: its outside is to the right of travel
      float ox = tn.sign > 0 ? tz : -tz, oz = tn.sign > 0 ? -tx : tx;
      float w = line[k].hw * 0.8f;
      double bank = terrain_height(t, line[k].x + ox * w, line[k].z + oz * w) -
                    terrain_height(t, line[k].x - ox * w, line[k].z - oz * w);
      least = std::min(least, bank);
      most = std::max(most, bank);
    }
    off_camber += least < -1.0;
    bermed += most > 1.5;
  }
  EXPECT_GE(off_camber, 1);
  EXPECT_GE(bermed, 3);

  // jumps: the line's heights above their own 120 ft running mean
  std::vector<double> h(m), rel(m);
  for (int k = 0; k < m; k++) h[k] = terrain_height(t, line[k].x, line[k].z);
  for (int k = 0; k < m; k++) {
    double sum = 0;
    for (int q = -30; q <= 30; q++) sum += h[(k + q + m) % m];
    rel[k] = h[k] - sum / 61.0;
  }
  int jumps = 0;
  double last = -1e9;
  for (int k = 0; k < m; k++) {
    bool rise = rel[k] > 2.0 && rel[(k - 1 + m) % m] <= 2.0;
    if (rise && line[k].s - last > 40.0) jumps++;
    if (rel[k] > 2.0) last = line[k].s;
  }
  EXPECT_GE(jumps, cc.min_jumps);

  double sand = 0, lo = 1e9, hi = -1e9;
  for (int k = 0; k < m; k++) {
    if (terrain_tile_at(t, line[k].x, line[k].z) == 4) sand += 2.0;  // the sand tile
    lo = std::min(lo, h[k]);
    hi = std::max(hi, h[k]);
  }
  EXPECT_GE(sand, cc.min_sand_ft);
  EXPECT_GE(hi - lo, cc.min_climb);
  printf("%s: %d turns, %d hairpins, %d off-camber, %d jumps, %.0f ft of sand, %.1f ft climb\n", cc.folder,
         (int)turns.size(), hairpins, off_camber, jumps, sand, hi - lo);
  terrain_free(t);
}

INSTANTIATE_TEST_SUITE_P(Pack, StarterCircuits,
                         ::testing::Values(CircuitCase{"dunemeadow", 8, 14, 5, 120.0, 5.0},
                                           CircuitCase{"bramblecliff", 8, 14, 5, 0.0, 30.0}),
                         [](const ::testing::TestParamInfo<CircuitCase> &i) { return std::string(i.param.folder); });

// The grid and the lap: 40 riders stand on flat dirt behind the gates, and the
// checkpoints follow the loop in order along the travel direction.
class StarterTrackGates : public ::testing::TestWithParam<std::string> {};

TEST_P(StarterTrackGates, HoldAFullGridAndFollowTheLoop) {
  use_game_folder(("gates_" + GetParam()).c_str());
  Terrain *t = terrain;
  ASSERT_EQ(terrain_load(t, ("@" + GetParam()).c_str(), 1), 1);
  std::string path = std::string(VL_GAME_DIR) + "/" + GetParam() + "/timing_gates";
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

INSTANTIATE_TEST_SUITE_P(Pack, StarterTrackGates, ::testing::Values("rabbithill", "dunemeadow", "bramblecliff"),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });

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
