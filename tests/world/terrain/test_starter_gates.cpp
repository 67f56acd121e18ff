// The starter track's "timing_gates" read the way the game reads it: each
// keyword as one word with " %80s ", the blocks with the game's formatted
// input, then written back in the editor's form; and the 40-rider grid that
// race set-up builds from the starting gates fits on the start straight.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "core/files/files.h"
#include "world/terrain/terrain.h"

namespace {

struct StartGate { float x, y, z, angle; };
struct Checkpoint { float radius, pos[3], dir[3]; };
struct Gates {
  std::vector<StartGate> starts;
  std::vector<Checkpoint> checks;
  std::vector<int> first, normal;
  std::string after_starts;  // the word that follows the starting gates
  int at_end = 0;            // nothing but the lists was in the file
};

// Reads a list of up to 256 "%d" entries.
void read_entries(Stream *s, std::vector<int> *out) {
  int e;
  while (out->size() < 256 && fs_scanf(s, "%d", &e) == 1) out->push_back(e);
}

// The blocks in the order and with the patterns of the game's gate loader.
Gates read_gates(Stream *s) {
  Gates g;
  char word[81] = "";
  if (fs_scanf(s, " %80s ", word) != 1) return g;
  if (strcmp(word, "startinggate:") == 0) {
    StartGate sg;
    while (g.starts.size() < 40 && fs_scanf(s, " [ %f %f %f ] %f ", &sg.x, &sg.y, &sg.z, &sg.angle) == 4)
      g.starts.push_back(sg);
    if (fs_scanf(s, " %80s ", word) != 1) return g;
  }
  g.after_starts = word;
  if (strcmp(word, "checkpoints:") != 0) return g;
  Checkpoint c;
  while (g.checks.size() < 256 &&
         fs_scanf(s, "%f [ %f %f %f ] [ %f %f %f ] ", &c.radius, &c.pos[0], &c.pos[1], &c.pos[2], &c.dir[0],
                  &c.dir[1], &c.dir[2]) == 7)
    g.checks.push_back(c);
  int got = fs_scanf(s, " %80s ", word);
  if (got == 1 && strcmp(word, "firstlap:") == 0) {
    read_entries(s, &g.first);
    got = fs_scanf(s, " %80s ", word);
  }
  if (got == 1 && strcmp(word, "normallap:") == 0) {
    read_entries(s, &g.normal);
    got = fs_scanf(s, " %80s ", word);
  }
  g.at_end = got == -1;
  return g;
}

// The editor's writer form of the same tables.
std::string write_gates(const Gates &g) {
  std::string out;
  char buf[256];
  if (!g.starts.empty()) out += "startinggate:\n";
  for (const StartGate &s : g.starts) {
    snprintf(buf, sizeof buf, "[%f %f %f] %f\n", s.x, s.y, s.z, s.angle);
    out += buf;
  }
  if (!g.checks.empty()) out += "checkpoints:\n";
  for (const Checkpoint &c : g.checks) {
    snprintf(buf, sizeof buf, "%f [%f %f %f] [%f %f %f]\n", c.radius, c.pos[0], c.pos[1], c.pos[2], c.dir[0],
             c.dir[1], c.dir[2]);
    out += buf;
  }
  const std::vector<int> *lists[2] = {&g.first, &g.normal};
  const char *names[2] = {"firstlap:\n", "normallap:\n"};
  for (int l = 0; l < 2; l++) {
    if (lists[l]->empty()) continue;
    out += names[l];
    for (int e : *lists[l]) out += std::to_string(e) + " ";
    out += "\n";
  }
  return out;
}

std::string use_game_folder(const char *test) {
  std::string home = std::string(VL_BINARY_DIR) + "/test_tmp/terrain/home_" + test;
  std::string cmd = "rm -rf '" + home + "' && mkdir -p '" + home + "'";
  if (system(cmd.c_str()) != 0) return home;
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  return home;
}

std::string pack_text(const std::string &folder, const char *name) {
  std::string path = std::string(VL_GAME_DIR) + "/" + folder + "/" + name;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return std::string();
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

Gates load_pack_gates(const std::string &folder) {
  Stream *s = fs_open(("@" + folder + "/timing_gates").c_str(), "rb");
  EXPECT_NE(s, nullptr);
  if (!s) return Gates();
  Gates g = read_gates(s);
  fs_close(s);
  return g;
}

// Every starter track by its folder.
class StarterGates : public ::testing::TestWithParam<std::string> {};

TEST_P(StarterGates, FileFollowsTheGateGrammar) {
  use_game_folder(("gates_grammar_" + GetParam()).c_str());
  Gates g = load_pack_gates(GetParam());
  std::string text = pack_text(GetParam(), "timing_gates");
  ASSERT_FALSE(text.empty());
  // every block is read to its end: a line the loader skipped would change
  // the word that follows and lose the track its gates
  EXPECT_EQ(g.after_starts, "checkpoints:");
  EXPECT_TRUE(g.at_end);
  size_t lines = 0, brackets = 0;
  for (size_t k = 0; k < text.size(); k++) {
    if (text[k] == '\n') lines++;
    if (text[k] == '[') brackets++;
  }
  ASSERT_GE(g.starts.size(), 1u);
  ASSERT_LE(g.starts.size(), 40u);
  ASSERT_GE(g.checks.size(), 1u);
  ASSERT_LE(g.checks.size(), 256u);
  EXPECT_EQ(brackets, g.starts.size() + 2 * g.checks.size());
  EXPECT_EQ(lines, 1 + g.starts.size() + 1 + g.checks.size() + 4);
  // the lists name existing checkpoints and each ends a section, so the
  // loader's normalisation keeps them as they are and both lists count
  for (const std::vector<int> *list : {&g.first, &g.normal}) {
    ASSERT_FALSE(list->empty());
    ASSERT_LE(list->size(), 256u);
    for (int e : *list) {
      EXPECT_GE(e, 0);
      EXPECT_LT(e, (int)g.checks.size());
    }
  }
  // every checkpoint is on the lap
  std::vector<int> seen(g.checks.size(), 0);
  for (int e : g.normal) seen[e]++;
  for (size_t k = 0; k < seen.size(); k++) EXPECT_EQ(seen[k], 1) << k;
  // units: feet on a 1024 ft field, radians already in [-pi, pi] (stored as read),
  // starting gates at no height offset, directions along the ground
  for (const StartGate &s : g.starts) {
    EXPECT_GE(s.angle, -3.14159265f);
    EXPECT_LE(s.angle, 3.14159265f);
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_GT(s.x, 0.0f);
    EXPECT_LT(s.x, 1024.0f);
    EXPECT_GT(s.z, 0.0f);
    EXPECT_LT(s.z, 1024.0f);
  }
  for (const Checkpoint &c : g.checks) {
    EXPECT_GT(c.radius, 0.0f);
    EXPECT_EQ(c.dir[1], 0.0f);
    EXPECT_NEAR(hypotf(c.dir[0], c.dir[2]), 1.0f, 1e-3f);
  }
  // written back in the editor's form, the file comes out byte for byte
  EXPECT_EQ(write_gates(g), text);
}

// Race set-up: gate = index mod g, row = index div g, heading a = the gate's
// angle, the rider d = (row + 1/16) * 10 ft behind it at (x + d sin a, z + d cos a),
// facing (-sin a, -cos a).
TEST_P(StarterGates, FortyRiderGridFitsOnTheStartStraight) {
  use_game_folder(("gates_grid_" + GetParam()).c_str());
  Gates g = load_pack_gates(GetParam());
  ASSERT_FALSE(g.starts.empty());
  Terrain *t = terrain;
  ASSERT_EQ(terrain_load(t, ("@" + GetParam()).c_str(), 1), 1);
  const int riders = 40;
  int gates = (int)g.starts.size();
  struct Spot { float x, z, fx, fz; int row; };
  std::vector<Spot> spots;
  for (int k = 0; k < riders; k++) {
    const StartGate &sg = g.starts[k % gates];
    int row = k / gates;
    float d = ((float)row + 1.0f / 16.0f) * 10.0f;
    spots.push_back(Spot{sg.x + d * sinf(sg.angle), sg.z + d * cosf(sg.angle), -sinf(sg.angle), -cosf(sg.angle), row});
  }
  float pad = terrain_height(t, spots[0].x, spots[0].z);
  // each bike's footprint (8 ft long, 3 ft wide) stands on flat track, not grass
  for (int k = 0; k < riders; k++) {
    const Spot &s = spots[k];
    for (float along = -4.0f; along <= 4.0f; along += 1.0f)
      for (float side = -1.5f; side <= 1.5f; side += 0.75f) {
        float x = s.x + s.fx * along - s.fz * side, z = s.z + s.fz * along + s.fx * side;
        ASSERT_NE(terrain_tile_at(t, x, z), 0) << "rider " << k << " at " << along << "," << side;
        ASSERT_NEAR(terrain_height(t, x, z), pad, 0.05f) << "rider " << k << " at " << along << "," << side;
      }
  }
  // no two footprints overlap: side by side at least 3 ft apart, rows at least 8 ft
  for (int a = 0; a < riders; a++)
    for (int b = a + 1; b < riders; b++) {
      float dx = spots[b].x - spots[a].x, dz = spots[b].z - spots[a].z;
      float along = fabsf(dx * spots[a].fx + dz * spots[a].fz), side = fabsf(dx * spots[a].fz - dz * spots[a].fx);
      EXPECT_TRUE(along >= 8.0f || side >= 3.0f) << a << " and " << b;
    }
  // ahead of the gates the straight runs on for 200 ft before the first turn
  // (the dirt is 26 ft wide there; tile-map entries are 8 ft)
  float fx = spots[0].fx, fz = spots[0].fz, gx = 0, gz = 0;
  for (const StartGate &s : g.starts) {
    gx += s.x / (float)gates;
    gz += s.z / (float)gates;
  }
  for (float ahead = 0; ahead <= 200.0f; ahead += 10.0f)
    for (float side = -8.0f; side <= 8.0f; side += 4.0f) {
      float x = gx + fx * ahead - fz * side, z = gz + fz * ahead + fx * side;
      EXPECT_NE(terrain_tile_at(t, x, z), 0) << ahead << "," << side;
    }
  // every rider, tail included, stands past the finish line (the lap ends at
  // the last entry), so the first lap is a whole lap
  const Checkpoint &fin = g.checks[g.normal.back()];
  for (const Spot &s : spots) {
    float dx = s.x - fin.pos[0], dz = s.z - fin.pos[2];
    EXPECT_GT(dx * fin.dir[0] + dz * fin.dir[2], 4.0f);
  }
  terrain_free(t);
}

INSTANTIATE_TEST_SUITE_P(Pack, StarterGates, ::testing::Values("rabbithill", "dunemeadow", "bramblecliff"),
                         [](const ::testing::TestParamInfo<std::string> &i) { return i.param; });

}  // namespace
