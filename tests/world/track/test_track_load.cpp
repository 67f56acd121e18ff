// Track folder load and free: the starter track end to end, the track hash
// against an independent RIPEMD-160, unsafe folder names, and the starting
// gates' fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/files/files.h"
#include "race/race.h"
#include "shell/shell.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"
#include "world/track/track.h"

namespace {

std::string home_dir;

void use_game_folder(const char *test) {
  home_dir = std::string(VL_BINARY_DIR) + "/test_tmp/track/home_" + test;
  std::string cmd = "rm -rf '" + home_dir + "' && mkdir -p '" + home_dir + "/Vorlane'";
  ASSERT_EQ(system(cmd.c_str()), 0);
  setenv("XDG_DATA_HOME", home_dir.c_str(), 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
}

std::string hex(const uint8_t d[20]) {
  char s[41];
  for (int i = 0; i < 20; i++) snprintf(s + 2 * i, 3, "%02x", d[i]);
  return s;
}

// RIPEMD-160 of the files concatenated, by Python's hashlib (missing files count as empty).
std::string python_digest(const std::string &files) {
  std::string out = home_dir + "/digest.txt";
  std::string cmd = "python3 -c \"import hashlib,sys,os\nh=hashlib.new('ripemd160')\n"
                    "for p in sys.argv[1:]:\n  h.update(open(p,'rb').read() if os.path.exists(p) else b'')\n"
                    "print(h.hexdigest())\" " +
                    files + " > '" + out + "'";
  if (system(cmd.c_str()) != 0) return "python failed";
  FILE *f = fopen(out.c_str(), "r");
  char line[64] = "";
  if (f) {
    if (!fgets(line, sizeof line, f)) line[0] = 0;
    fclose(f);
  }
  line[strcspn(line, "\n")] = 0;
  return line;
}

class TrackLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    static char *names[2] = {(char *)"rabbithill", (char *)"hashcopy"};
    static char *display[2] = {(char *)"Rabbit Hill", (char *)"Hash Copy"};
    track_list.names = names;
    track_list.display = display;
    track_list.count = 1;
  }
  void TearDown() override {
    track_free();
    track_list.names = track_list.display = nullptr;
    track_list.count = 0;
  }
  int load(const char *folder) {
    snprintf(track_folder, sizeof track_folder, "%s", folder);
    return track_load();
  }
};

TEST_F(TrackLoad, StarterTrackLoadsWithGatesAndTheirStatues) {
  use_game_folder("starter");
  ASSERT_EQ(load("rabbithill"), 1);
  EXPECT_TRUE(track_loaded());
  EXPECT_STREQ(track_long_name, "Rabbit Hill");
  EXPECT_GT(timing_gate_count, 8);
  EXPECT_GT(first_lap_sections, 0);
  EXPECT_GT(normal_lap_sections, 0);
  EXPECT_EQ(starting_gate_count, 16);
  // particles' billboards first, then the starter, the finish figure and the
  // marshals, then the editable ones; the gate statues come first
  EXPECT_EQ(flagger_starter.billboard, PARTICLE_COUNT);
  EXPECT_EQ(flagger_finish.billboard, PARTICLE_COUNT + 1);
  EXPECT_GT(track_flaggers.count, 0);
  EXPECT_EQ(first_editable_billboard, PARTICLE_COUNT + 2 + track_flaggers.count);
  EXPECT_GT(track_billboards.count, first_editable_billboard) << "crowd and signs";
  EXPECT_EQ(first_editable_statue, 16);
  EXPECT_GT(track_statues.count, first_editable_statue) << "bales, banners, a tuff block, trees";
  // the meshes and textures may be missing: the shapes still load
  for (int i = first_editable_statue; i < track_statues.count; i++) {
    ASSERT_NE(track_statues.count, 0);
    EXPECT_NE(((const TrackObjectInstance *)track_statues.data)[i].shape, nullptr) << i;
  }
  const TrackObjectInstance *s = (const TrackObjectInstance *)track_statues.data;
  for (int g = 0; g < starting_gate_count; g++) {
    ASSERT_EQ(starting_gate_statue[g], g);
    ASSERT_NE(s[g].shape, nullptr) << "the gate shape is in the data pack";
    EXPECT_NEAR(s[g].y, terrain_height(terrain, s[g].x, s[g].z) + starting_gate_pos[g][1], 1e-4);
  }
  track_free();
  EXPECT_FALSE(track_loaded());
  EXPECT_EQ(track_statues.data, nullptr);
  EXPECT_EQ(gate_table, nullptr);
  EXPECT_EQ(terrain->heights, nullptr);
}

TEST_F(TrackLoad, HashIsRipemdOfThePhysicsFilesInOrder) {
  use_game_folder("hash");
  ASSERT_EQ(load("rabbithill"), 1);
  std::string hash = hex(track_hash);
  std::string d = std::string(VL_GAME_DIR) + "/rabbithill/";
  std::string files;
  for (const char *f : {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates", "statues"})
    files += "'" + d + f + "' ";
  // every starting gate names the same shape: hashed once; then each other
  // shape once, in the order the statues name them
  files += "'" + std::string(VL_GAME_DIR) + "/startgate.shp'";
  std::vector<std::string> seen;
  const TrackObjectInstance *st = (const TrackObjectInstance *)track_statues.data;
  for (int i = first_editable_statue; i < track_statues.count; i++) {
    std::string n = st[i].shape_name ? st[i].shape_name : "";
    if (n.empty() || std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
    seen.push_back(n);
    files += " '" + std::string(VL_GAME_DIR) + "/" + n.substr(1) + "'";
  }
  EXPECT_GE(seen.size(), 3u);
  EXPECT_EQ(hash, python_digest(files));
  track_free();
  EXPECT_EQ(hex(track_hash), hash) << "the hash outlives the track";

  // A copy in the home folder: the same files give the same hash, billboards
  // and lighting do not count, tile info does.
  // (the data folders are found once per run: the home folder is the first test's)
  std::string copy = std::string(fs_data_dir(0)) + "hashcopy";
  ASSERT_EQ(system(("mkdir -p '" + std::string(fs_data_dir(0)) + "' && rm -rf '" + copy + "'").c_str()), 0);
  ASSERT_EQ(system(("cp -r '" + d + "' '" + copy + "'").c_str()), 0);
  ASSERT_EQ(load("hashcopy"), 1);
  EXPECT_EQ(hex(track_hash), hash);
  EXPECT_STREQ(track_long_name, "hashcopy") << "a folder missing from the track list shows its name";
  track_free();
  ASSERT_EQ(system(("printf '[ 10 0 10 ] 4 1 x.png\\n' > '" + copy + "/billboards'; printf 'sun_vector 0 1 0\\n' > '" +
                    copy + "/lighting'")
                       .c_str()),
            0);
  ASSERT_EQ(load("hashcopy"), 1);
  EXPECT_EQ(hex(track_hash), hash);
  track_free();
  ASSERT_EQ(system(("printf '\\n' >> '" + copy + "/tileinfo'").c_str()), 0);
  ASSERT_EQ(load("hashcopy"), 1);
  EXPECT_NE(hex(track_hash), hash);
}

TEST_F(TrackLoad, UnsafeOrMissingFoldersLoadNothing) {
  use_game_folder("unsafe");
  struct Case {
    const char *name;
    int ok;
  } cases[] = {{"rabbithill", 1}, {"tracks/mine", 1}, {"..x", 1},     {"", 0},       {"..", 0},
               {"../rabbithill", 0}, {"a/../../b", 0}, {"/etc", 0}, {"a\\b", 0}, {"c:x", 0}};
  for (const Case &c : cases) EXPECT_EQ(track_name_ok(c.name), c.ok) << c.name;
  for (const char *bad : {"../game/rabbithill", "nosuchtrack"}) {
    EXPECT_EQ(load(bad), 0) << bad;
    EXPECT_FALSE(track_loaded());
    EXPECT_STREQ(track_folder, "");
    EXPECT_STREQ(track_long_name, "");
    EXPECT_EQ(track_statues.data, nullptr) << "nothing stays allocated after a failed load";
    EXPECT_EQ(track_billboards.data, nullptr);
  }
}

TEST_F(TrackLoad, StartingGatesFallAfterTheDropUnlessHeld) {
  use_game_folder("drop");
  ASSERT_EQ(load("rabbithill"), 1);
  TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
  gate_drop_tick = 100;
  for (int g = 0; g < starting_gate_count; g++) starting_gate_drop[g] = 1.0f;
  const float up = 3.0f * (float)M_PI / 16.0f;
  auto tilt = [&](int g) {
    // the ground rotation's up axis against the statue's: the tip about x
    float ground[9];
    terrain_object_matrix(ground, s[g].x, s[g].z, s[g].yaw);
    float dot = 0;
    for (int r = 0; r < 3; r++) dot += ground[r * 3 + 1] * s[g].rot[r * 3 + 1];
    return acosf(fminf(1.0f, dot));
  };
  for (race_tick = 0; race_tick <= 100; race_tick++) track_gates_tick();
  EXPECT_FLOAT_EQ(starting_gate_drop[0], 1.0f);
  EXPECT_NEAR(tilt(0), up, 1e-3);
  // After the drop gate 1 is held by a bike for 3 ticks; the others fall in 16.
  for (race_tick = 101; race_tick <= 116; race_tick++) {
    s[1].contact_tick = race_tick <= 103 ? race_tick : -1;
    track_gates_tick();
  }
  EXPECT_FLOAT_EQ(starting_gate_drop[0], 0.0f);
  EXPECT_NEAR(tilt(0), 0.0f, 1e-3);
  EXPECT_FLOAT_EQ(starting_gate_drop[1], 3.0f / 16.0f);
  for (; race_tick <= 119; race_tick++) track_gates_tick();
  EXPECT_FLOAT_EQ(starting_gate_drop[1], 0.0f);
}

}  // namespace
