// Track objects: billboard tints, statue records, the object files read and
// written back, flagger gate numbers and the flaggers' animation.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "core/files/files.h"
#include "race/race.h"
#include "world/terrain/terrain_fixture.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"

namespace {

// Puts a sloping field into the global terrain and gives each test empty object tables. The
// readers append to these tables, and the statue, billboard and flagger globals refer to them by
// index.
class Objects : public ::testing::Test {
 protected:
  Terrain saved;
  Terrain *field = nullptr;
  void SetUp() override {
    // the data folders are found once per run: the game folder, as the track tests want it
    std::string home = test_dir("objects_home");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("VL_HOME", VL_GAME_DIR, 1);
    setenv("VL_NO_DIALOGS", "1", 1);
    // a gentle slope, so ground heights differ from place to place
    field = field_make(7, 4.0f, [](int i, int j) { return 0.05f * (float)i + 0.02f * (float)j; });
    // The struct's contents are swapped, not the pointer to it. The copy shares the field's inner
    // pointers, so TearDown must put the saved contents back before it deletes the field.
    memcpy(&saved, terrain, sizeof(Terrain));
    memcpy(terrain, field, sizeof(Terrain));
    growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
    growvec_init(&track_billboards, (int32_t)sizeof(Billboard));
    growvec_init(&billboard_order, (int32_t)sizeof(int32_t));
    growvec_init(&track_flaggers, (int32_t)sizeof(FlaggerInstance));
    // The writers start at these indices, so 0 makes them write everything.
    first_editable_statue = first_editable_billboard = 0;
  }
  void TearDown() override {
    growvec_free(&track_statues);
    growvec_free(&track_billboards);
    growvec_free(&billboard_order);
    growvec_free(&track_flaggers);
    memcpy(terrain, &saved, sizeof(Terrain));
    FieldDeleter()(field);
    timing_gate_count = 0;
    // Tests point this at their own static arrays, so it is just dropped and not freed.
    lap_gates = nullptr;
    first_lap_count = normal_lap_count = 0;
    race_tick = 0;
    standings_count = 0;
  }
  // Runs a writer on a temporary file and returns the bytes it wrote. The stream is closed before
  // the file is read again.
  std::string text_of(int (*writer)(Stream *)) {
    std::string path = test_dir("objects") + "/out";
    Stream *out = fs_open(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(writer(out), 1);
    fs_close(out);
    FILE *f = fopen(path.c_str(), "rb");
    std::string s;
    char buf[4096];
    size_t n;
    while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    if (f) fclose(f);
    return s;
  }
  void read_text(const std::string &text, void (*reader)(Stream *)) {
    Stream s;
    fs_open_memory(&s, text.data(), (int32_t)text.size());
    reader(&s);
  }
  const Billboard &bb(int i) { return ((const Billboard *)track_billboards.data)[i]; }
  const TrackObjectInstance &st(int i) { return ((const TrackObjectInstance *)track_statues.data)[i]; }
};

// A tint is '#', six hex digits of either case and '#'. rest then points behind those eight
// characters. Anything else is no error: the colour is white and rest is the whole name. Alpha is
// 255 in both cases.
TEST(BillboardTint, PrefixOfSixHexDigitsBetweenHashes) {
  struct Case {
    const char *name;
    int tinted;
    uint8_t r, g, b;
    const char *rest;
  } cases[] = {
      {"#00ff00#grass.png", 1, 0, 255, 0, "grass.png"},
      {"#A0b1C2#x", 1, 0xa0, 0xb1, 0xc2, "x"},
      {"#00fg00#grass.png", 0, 255, 255, 255, "#00fg00#grass.png"},
      {"#00ff00grass.png", 0, 255, 255, 255, "#00ff00grass.png"},
      {"#00ff", 0, 255, 255, 255, "#00ff"},
      {"plain.png", 0, 255, 255, 255, "plain.png"},
  };
  for (const Case &c : cases) {
    uint8_t rgba[4];
    const char *rest = nullptr;
    EXPECT_EQ(billboard_parse_tint(c.name, rgba, &rest), c.tinted) << c.name;
    EXPECT_EQ(rgba[0], c.r) << c.name;
    EXPECT_EQ(rgba[1], c.g) << c.name;
    EXPECT_EQ(rgba[2], c.b) << c.name;
    EXPECT_EQ(rgba[3], 255) << c.name;
    EXPECT_STREQ(rest, c.rest);
  }
}

TEST_F(Objects, StatueStandsOnTheGroundAndFacesTheCameraFromYaw325) {
  int a = statue_add(100, 1.5f, 200, 4.0f, nullptr, nullptr, nullptr);
  int b = statue_add(150, 0.0f, 120, 0.5f, "@no_such_model.kq", "@no_such.png", nullptr);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  // The yaw of 4.0 is not used as a rotation: this statue gets a face_radius and an identity
  // matrix. A yaw of 0.5 leaves face_radius at 0.
  EXPECT_FLOAT_EQ(st(a).face_radius, 16.0f);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int k = 0; k < 9; k++) EXPECT_FLOAT_EQ(st(a).rot[k], identity[k]);
  // The height given is an offset above the ground at that place, not an absolute height.
  EXPECT_NEAR(st(a).y, terrain_height(terrain, 100, 200) + 1.5f, 1e-4);
  EXPECT_EQ(st(b).face_radius, 0.0f);
  EXPECT_EQ(st(b).model, nullptr) << "a missing model is not an error";
  EXPECT_EQ(st(b).texture, 0u);
  EXPECT_EQ(st(a).contact_tick, -1);
}

// The last line of the text is well formed but follows a malformed one, so it must not become a
// third statue.
TEST_F(Objects, StatuesKeepTheirNamesThroughSaveWhenAssetsAreMissing) {
  read_text("[10 0 20] 0.25 @bale.kq @bale.png @bale_missing.shp\n[30 1 40] 4 null null null\n"
            "[1 2 3] bad line\n[5 5 5] 0 a b c\n",
            statues_read);
  ASSERT_EQ(track_statues.count, 2) << "reading stops at the malformed line";
  EXPECT_EQ(st(0).shape, nullptr);
  // The writer goes by the stored names, not by what was loaded. Saving a track with missing
  // assets therefore keeps its references, and statues without names are written as null.
  EXPECT_STREQ(st(0).model_name, "@bale.kq");
  std::string out = text_of(statues_write);
  EXPECT_EQ(out,
            "[10.000000 0.000000 20.000000] 0.250000 @bale.kq @bale.png @bale_missing.shp\n"
            "[30.000000 1.000000 40.000000] 4.000000 null null null\n");
  // editable statues only
  first_editable_statue = 1;
  // With the first editable index at 1, statue 0 is left out of the output.
  EXPECT_EQ(text_of(statues_write), "[30.000000 1.000000 40.000000] 4.000000 null null null\n");
}

TEST_F(Objects, BillboardsRoundTripWithTheirTints) {
  const std::string text =
      "[10.000000 0.500000 20.000000] 4.000000 1.500000 #00ff00#sign.png\n"
      "[11.000000 0.000000 21.000000] 7.000000 2.000000 crowd.png\n"
      "[12.000000 0.000000 22.000000] 3.000000 1.000000 #ffffff#white.png\n";
  read_text(text, billboards_read);
  ASSERT_EQ(track_billboards.count, 3);
  // Each billboard has two entries in the order table, so three billboards make 6.
  EXPECT_EQ(billboard_order.count, 6);
  EXPECT_EQ(bb(0).rgba[0], 0);
  EXPECT_EQ(bb(0).rgba[1], 255);
  // The stored name has lost its tint prefix. The writer builds the prefix again from rgba, which
  // is why #ffffff# can't be told from no tint.
  EXPECT_STREQ(bb(0).texture_name, "sign.png");
  EXPECT_EQ(bb(0).texture, 0u) << "no GL here: hidden, not an error";
  EXPECT_NEAR(bb(0).y, terrain_height(terrain, 10, 20) + 0.5f, 1e-4);
  // a white tint is written without its prefix
  std::string out = text_of(billboards_write);
  EXPECT_EQ(out,
            "[10.000000 0.500000 20.000000] 4.000000 1.500000 #00ff00#sign.png\n"
            "[11.000000 0.000000 21.000000] 7.000000 2.000000 crowd.png\n"
            "[12.000000 0.000000 22.000000] 3.000000 1.000000 white.png\n");
  // Both tables are emptied together, since the order entries belong to the billboards. Without
  // this the second read would append to the first.
  growvec_free(&track_billboards);
  growvec_free(&billboard_order);
  growvec_init(&track_billboards, (int32_t)sizeof(Billboard));
  growvec_init(&billboard_order, (int32_t)sizeof(int32_t));
  read_text(out, billboards_read);
  // Compared with the first output and not with the source, whose white prefix is gone for good
  // after one pass.
  EXPECT_EQ(text_of(billboards_write), out);
}

TEST_F(Objects, TablesAreBounded) {
  // A successful add returns the new entry's index. A full table returns -1 and leaves the count
  // as it was.
  for (int i = 0; i < OBJECTS_MAX_STATUES; i++) ASSERT_EQ(statue_add(1, 0, 1, 0, nullptr, nullptr, nullptr), i);
  EXPECT_EQ(statue_add(1, 0, 1, 0, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(track_statues.count, OBJECTS_MAX_STATUES);
  for (int i = 0; i < OBJECTS_MAX_BILLBOARDS; i++) ASSERT_EQ(billboard_add(1, 0, 1, 1, 1, nullptr), i);
  EXPECT_EQ(billboard_add(1, 0, 1, 1, 1, "x.png"), -1);
  // The refused billboard must add no order entries either.
  EXPECT_EQ(billboard_order.count, 2 * OBJECTS_MAX_BILLBOARDS);
}

// The starter comes first, with its start and end points, a walk time of 2 s and five textures.
// The finish figure has one place and four textures. Each flagger after them has four gate
// numbers, a calm and a warning texture. The last one lacks its warning texture on purpose.
const char kFlaggers[] =
    "[10 0 10] [20 1 10] 6 0.6 2\ns0.png s1.png s2.png s3.png s4.png\n"
    "[50 0 50] 6 0.8 f0.png f1.png f2.png f3.png\n"
    "[60 0 60] 6 0.6 99 -7 3 -1 calm.png warn.png\n"
    "[70 0 70] 6 0.6 0 1 2 -1 calm.png\n";

TEST_F(Objects, FlaggerGatesClampToTheTrack) {
  timing_gate_count = 10;
  flaggers_load(nullptr);
  read_text(kFlaggers, flaggers_read);
  // Each figure gets its own billboard in file order: starter 0, finish 1, first flagger 2.
  EXPECT_EQ(flagger_starter.billboard, 0);
  EXPECT_EQ(flagger_finish.billboard, 1);
  ASSERT_EQ(track_flaggers.count, 1) << "the flagger missing its warning texture ends the file";
  const FlaggerInstance &f = *(const FlaggerInstance *)track_flaggers.data;
  // With 10 gates the highest index is 9, so 99 becomes 9. Negative numbers all become -1, and 3
  // is kept.
  EXPECT_EQ(f.gates[0], 9);
  EXPECT_EQ(f.gates[1], -1);
  EXPECT_EQ(f.gates[2], 3);
  EXPECT_EQ(f.gates[3], -1);
  EXPECT_EQ(f.billboard, 2);
  EXPECT_FLOAT_EQ(flagger_starter.walk_time, 2.0f);
}

// The drop is at 5 s, as 640 ticks / 128. The starter changes textures while standing at x = 10,
// walks from 6 s to 8 s, his walk time of 2 s, and shows texture 4 once he arrives.
TEST_F(Objects, StarterWalksFromAToBAfterTheDrop) {
  timing_gate_count = 2;
  // Static, because lap_gates still points here after the test body ends, until TearDown clears
  // it.
  static int laps[2] = {0, 1};
  lap_gates = laps;
  first_lap_count = normal_lap_count = 1;
  read_text(kFlaggers, flaggers_read);
  robot_warmup_ticks = 640;  // t0 = 5 s
  struct Step {
    double t;
    float x;
    int texture;
  } steps[] = {{0.0, 10, 0}, {5.05, 10, 0}, {5.2, 10, 1}, {5.5, 10, 2}, {6.0, 10, 3}, {7.0, 15, 3},
               {8.0, 20, 4}, {9.0, 20, 4}};
  for (const Step &s : steps) {
    // There are 128 ticks a second. 5.05 s is 646.4 ticks and rounds to 646, six ticks after the
    // drop, where the first texture still shows.
    race_tick = (int)lround(s.t * 128.0);
    flaggers_update();
    const Billboard &b = bb(flagger_starter.billboard);
    EXPECT_NEAR(b.x, s.x, 1e-3) << s.t;
    EXPECT_EQ(flagger_starter.shown, s.texture) << s.t;
    // u is the part of the walk done. The offset above the ground goes from 0 at the start to 1 at
    // the end, so u is also the expected offset: 0.5 at x = 15.
    float u = (s.x - 10.0f) / 10.0f;
    EXPECT_NEAR(b.y, terrain_height(terrain, b.x, 10) + u, 1e-3) << "interpolated offset above the ground";
  }
}

// With four gates in each lap, laps are complete at 4, 8 and 12 gates. The texture changes one
// gate earlier, at 3, 7 and 11, and stays at the last one however far the leader goes on.
TEST_F(Objects, FinishFigureFollowsTheLeadersLaps) {
  timing_gate_count = 4;
  static int laps[8] = {1, 2, 3, 0, 1, 2, 3, 0};  // F = N = 4
  lap_gates = laps;
  first_lap_count = normal_lap_count = 4;
  read_text(kFlaggers, flaggers_read);
  half_way_lap = 1;
  final_lap = 3;
  // One row is enough, as the figure follows the leader in row 0.
  standings_count = 1;
  standings_live[0].slot = 0;
  struct Case {
    int gates, shown;
  } cases[] = {{0, 0}, {2, 0}, {3, 1}, {6, 1}, {7, 2}, {11, 3}, {30, 3}};
  for (const Case &c : cases) {
    standings_live[0].gates = c.gates;
    flaggers_update();
    EXPECT_EQ(flagger_finish.shown, c.shown) << c.gates;
  }
  // TearDown doesn't touch these two, so they are set far beyond any lap that a later test would
  // reach.
  half_way_lap = final_lap = 1000000;
}

}  // namespace
