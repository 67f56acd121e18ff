// "timing_gates": the reader's blocks, entry normalisation, surplus and damaged
// files, and the writer's round trip.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/files/files.h"
#include "core/util/console.h"
#include "sim/physics/shape.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_fixture.h"
#include "world/track/gates.h"
#include "world/track/objects.h"

namespace {

// Runs the gate reader and writer on a flat field put in place of the global terrain. Gates, laps
// and statues are globals too, so SetUp and TearDown must leave nothing behind for the next test.
class Gates : public ::testing::Test {
 protected:
  void SetUp() override {
    // the data folders are found once per run: point them at the game folder
    // before anything here opens a file
    std::string home = std::string(VL_BINARY_DIR) + "/test_tmp/track/home_gates";
    ASSERT_EQ(system(("mkdir -p '" + home + "'").c_str()), 0);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("VL_HOME", VL_GAME_DIR, 1);
    setenv("VL_NO_DIALOGS", "1", 1);
    // Level ground at height 3 makes the expected statue heights easy: 3 plus the gate's own
    // offset.
    field = field_make(6, 2.0f, [](int, int) { return 3.0f; });
    saved = terrain;
    terrain = field;
    // Reading starting gates adds statues to this list, so it has to be ready before the first
    // read().
    growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
    con_clear();
  }
  static void free_statues() {
    TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
    // The shapes hang off the instances, so they are released before the array that holds their
    // pointers.
    for (int i = 0; i < track_statues.count; i++) shape_free(s[i].shape);
    growvec_free(&track_statues);
  }
  void TearDown() override {
    gates_free();
    starting_gate_count = 0;
    free_statues();
    // The global pointer goes back to the old terrain before the field is deleted, so it never
    // points at freed memory.
    terrain = saved;
    FieldDeleter()(field);
  }
  void read(const std::string &text) {
    Stream s;
    fs_open_memory(&s, text.data(), (int32_t)text.size());
    gates_read(&s);
  }
  std::string write() {
    std::string path = test_dir("gates_write") + "/out";
    Stream *out = fs_open(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (!out) return "";
    EXPECT_TRUE(gates_write(out));
    // Closed before the file is opened again with fopen, so that the written bytes are complete
    // when they are read.
    fs_close(out);
    FILE *f = fopen(path.c_str(), "rb");
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
    return text;
  }
  Terrain *field = nullptr, *saved = nullptr;
};

// Builds n gates of radius 30 in a row along x, with gate i at x = 10 * i. The lap lists are left
// to the caller.
std::string checkpoints(int n) {
  std::string t = "checkpoints:\n";
  for (int i = 0; i < n; i++) t += "30 [ " + std::to_string(10 * i) + " 0 5 ] [ 1 0 0 ]\n";
  return t;
}

TEST_F(Gates, ReadsEveryBlockAndPlacesTheGateStatues) {
  read("startinggate:\n[ 100 0.5 50 ] -1.5707963\n[ 100 0 54 ] 4.0\n" + checkpoints(3) +
       "firstlap:\n1 100002 0\nnormallap:\n2 0\n");
  ASSERT_EQ(timing_gate_count, 3);
  EXPECT_FLOAT_EQ(gate_table[1].pos[0], 10.0f);
  EXPECT_FLOAT_EQ(gate_table[2].radius, 30.0f);
  EXPECT_EQ(first_lap_count, 3);
  EXPECT_EQ(normal_lap_count, 2);
  // An entry of 100000 or more is gate number plus 100000, so 100002 is gate 2. It counts as an
  // entry but not as a section, hence 3 entries and 2 sections.
  EXPECT_EQ(first_lap_sections, 2);  // 100002 does not end a section
  EXPECT_EQ(normal_lap_sections, 2);
  ASSERT_EQ(starting_gate_count, 2);
  // Angles are brought into the range -pi to pi: 4.0 becomes 4.0 - 6.283185 = -2.283185.
  EXPECT_NEAR(starting_gate_angle[1], 4.0 - 2 * M_PI, 1e-5);
  // The statue stands 3 ft ahead of the gate (riders face -sin a, -cos a), on the ground.
  ASSERT_EQ(track_statues.count, 2);
  const TrackObjectInstance *s = (const TrackObjectInstance *)track_statues.data;
  EXPECT_EQ(starting_gate_statue[0], 0);
  // At -pi/2, -sin a is 1 and -cos a is 0, so the whole 3 ft goes to x and z stays 50.
  EXPECT_NEAR(s[0].x, 100.0f + 3.0f, 1e-4);
  EXPECT_NEAR(s[0].z, 50.0f, 1e-4);
  EXPECT_NEAR(s[0].y, 3.5f, 1e-5);
  EXPECT_FLOAT_EQ(starting_gate_drop[0], 1.0f);
}

struct EntryCase {
  const char *lists;
  int first[3], normal[2];
};

// Two gates exist, so plain entries are held to 0..1: -5 becomes 0 and 7 becomes 1. The 100000
// mark survives the clamp, turning 100003 into 100001. It is taken off just once: 200001 leaves
// 100001, which clamps to 1 and gives 100001 again.
TEST_F(Gates, EntriesAreClampedToTheGatesThatExist) {
  const EntryCase cases[] = {
      {"firstlap:\n100003 -5 7\nnormallap:\n1 100000\n", {100001, 0, 1}, {1, 100000}},
      {"firstlap:\n0 1 1\nnormallap:\n200001 5\n", {0, 1, 1}, {100001, 1}},
  };
  for (const EntryCase &c : cases) {
    read(checkpoints(2) + c.lists);
    ASSERT_EQ(first_lap_count, 3) << c.lists;
    for (int k = 0; k < 3; k++) EXPECT_EQ(lap_gates[k], c.first[k]) << c.lists << " entry " << k;
    // Both laps share one array, with the normal lap directly after the three first-lap entries.
    for (int k = 0; k < 2; k++) EXPECT_EQ(lap_gates[3 + k], c.normal[k]) << c.lists << " entry " << k;
  }
}

TEST_F(Gates, FilesThatGiveNoTrackOfGates) {
  const char *cases[] = {
      "",                                                           // empty
      "startinggate:\n[ 1 0 1 ] 0\nfirstlap:\n0\nnormallap:\n0\n",   // no checkpoints keyword
      "checkpoints:\n30 [ 0 0 0 ] [ 1 0 0 ]\nnormallap:\n0\n",      // no first lap
      "checkpoints:\n30 [ 0 0 0 ] [ 1 0 0 ]\nfirstlap:\n0\n",       // no normal lap
      "checkpoints:\nfirstlap:\n0\nnormallap:\n0\n",                 // no checkpoints
      "checkpoints:\n30 [ 0 0 0 ] [ 1 0 0 ]\nfirstlap:\n100000\nnormallap:\n0\n",  // nothing counted
      "checkpoints:\n30 [ 0 0 0 ] [ 1 0 0 ]\n30 [ 5 0 0 ] [ 1 0",    // cut off in a gate
  };
  for (const char *c : cases) {
    read(std::string(checkpoints(2)) + "firstlap:\n0\nnormallap:\n1\n");  // a previous track's gates
    ASSERT_EQ(timing_gate_count, 2);
    // The bad file is read over a good one. A reader that merely gave up early would leave the two
    // old gates in place and fail the checks below.
    read(c);
    EXPECT_EQ(timing_gate_count, 0) << c;
    EXPECT_EQ(gate_table, nullptr) << c;
    EXPECT_EQ(lap_gates, nullptr) << c;
    EXPECT_EQ(first_lap_count + normal_lap_count + first_lap_sections + normal_lap_sections, 0) << c;
    EXPECT_EQ(gates_sequence_gate(0), -1) << c;
  }
}

// One gate, one checkpoint and 44 lap entries too many. The reader has to read past the surplus,
// or it would not find the next keyword.
TEST_F(Gates, SurplusEntriesAreSkippedAndTheRestKept) {
  std::string t = "startinggate:\n";
  for (int i = 0; i < 41; i++) t += "[ " + std::to_string(i) + " 0 10 ] 0\n";
  t += checkpoints(257) + "firstlap:\n";
  // i % 7 stays below the number of gates, so clamping plays no part here.
  for (int i = 0; i < 300; i++) t += std::to_string(i % 7) + " ";
  t += "\nnormallap:\n3 4\n";
  read(t);
  EXPECT_EQ(starting_gate_count, 40);
  EXPECT_EQ(track_statues.count, 40);
  EXPECT_EQ(timing_gate_count, 256);
  EXPECT_EQ(first_lap_count, 256);
  EXPECT_EQ(normal_lap_count, 2);
  // Slot 256 follows the 256 kept first-lap entries. Finding 3 there shows that the normal lap was
  // read and placed right behind them.
  EXPECT_EQ(lap_gates[256], 3);
  EXPECT_NE(std::string(con_line_back(1)).find("Warning"), std::string::npos);
}

TEST_F(Gates, SequenceWalksTheFirstLapOnceThenTheNormalLap) {
  read(checkpoints(5) + "firstlap:\n4 100001 2\nnormallap:\n3 100000 1\n");
  // Steps 0 to 2 are the first lap with the 100000 mark removed. From step 3 on the normal lap 3,
  // 0, 1 repeats, so step 9 is 3 again.
  const int expect[] = {4, 1, 2, 3, 0, 1, 3, 0, 1, 3};
  for (int k = 0; k < 10; k++) EXPECT_EQ(gates_sequence_gate(k), expect[k]) << k;
}

TEST_F(Gates, WrittenFileReadsBackToTheSameBytes) {
  read("startinggate:\n[ 100 0 50 ] 4.0\n[ 104 0.25 50 ] -1.5\n" + checkpoints(3) +
       "firstlap:\n1 100002 0\nnormallap:\n2 0\n");
  // The first output is the reference, not the source text, because writing changes the form: six
  // decimals, and 4.0 comes out as -2.283185.
  std::string first = write();
  EXPECT_NE(first.find("[100.000000 0.000000 50.000000] -2.283185\n"), std::string::npos) << first;
  EXPECT_NE(first.find("firstlap:\n1 100002 0 \nnormallap:\n2 0 \n"), std::string::npos) << first;
  // The second read would otherwise add its statues to those of the first. free_statues releases
  // the list, so it must be initialised again.
  free_statues();
  growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
  read(first);
  EXPECT_EQ(write(), first);
}

}  // namespace
