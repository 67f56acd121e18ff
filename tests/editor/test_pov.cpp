// "track.pov": identifiers, names inside strings, the billboards and the ground.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/files/files.h"
#include "core/util/util.h"
#include "editor/editor_pov.h"
#include "world/terrain/terrain.h"
#include "world/track/objects.h"
#include "test_files.h"

namespace {

// Deletes what an earlier run left and creates the folder again. Tests pass different names so
// that they don't wipe each other's output. The name goes into a single-quoted shell command and
// so must not hold a single quote.
std::string fresh_dir(const char *name) {
  std::string d = std::string(VL_BINARY_DIR) + "/test_tmp/editor/" + name;
  std::string cmd = "rm -rf '" + d + "' && mkdir -p '" + d + "'";
  EXPECT_EQ(system(cmd.c_str()), 0);
  return d;
}

// The identifier is written to a stream, so it is caught in a file and read back after the close.
// Each call overwrites the same file.
std::string ident(const char *name, const std::string &dir) {
  std::string p = dir + "/ident";
  Stream *s = fs_open(p.c_str(), "wb");
  editor_pov_ident(s, name);
  fs_close(s);
  return test_file_bytes(p);
}

TEST(PovExport, IdentifiersFromFileNames) {
  std::string dir = fresh_dir("ident");
  // The folder and the last extension go, and other characters that can't stand in an identifier
  // become underscores: "x/y.z.png" gives "_y_z". The dot in "a.b/c" belongs to the folder and
  // must not be taken for an extension. An empty name gives an empty identifier.
  struct { const char *name, *want; } cases[] = {
      {"objects/tree.kq", "_tree"}, {"@objects/tree.kq", "_tree"}, {"3rock.kq", "_3rock"},
      {"flag-red.png", "flag_red"}, {"a.b/c", "_c"}, {"noext", "noext"}, {"x/y.z.png", "_y_z"},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(ident(c.name, dir), c.want) << c.name;
}

// Names end up between double quotes in the scene file. A quote would end the string early and let
// the rest be read as scene text, while a backslash would start an escape.
TEST(PovExport, NamesThatCannotBeQuoted) {
  EXPECT_TRUE(editor_pov_name_safe("objects/bark.png"));
  EXPECT_FALSE(editor_pov_name_safe("a\"} } #fopen"));
  EXPECT_FALSE(editor_pov_name_safe("a\\b"));
  EXPECT_FALSE(editor_pov_name_safe("a\nb"));
}

// A terrain with just its size and height range set; all else is zero. The range differs from the
// one the tests pass to the save, so the output shows which of the two was used.
struct PovGround : ::testing::Test {
  Terrain t = {};
  void SetUp() override {
    t.world_size = 512;
    t.min_height = -40;  // widened by edits after the save
    t.max_height = 90;
  }
};

TEST_F(PovGround, GroundAtTheSavedRangeAndBillboardUnion) {
  std::string dir = fresh_dir("ground");
  // The check for a missing statue union below holds only while the global statue table is empty.
  ASSERT_EQ(track_statues.count, 0);
  ASSERT_TRUE(editor_pov_save(dir.c_str(), &t, -2.5f, 17.5f));
  std::string pov = test_file_bytes(dir + "/track.pov");
  EXPECT_EQ(pov.find("statues"), std::string::npos);  // no statues: no union
  // Unlike the statue union, the billboard union is written even with nothing in it.
  EXPECT_NE(pov.find("#declare billboards = union {\n}\n"), std::string::npos);
  // The height scale is 17.5 - (-2.5) = 20 and the offset is the saved minimum. The terrain's own
  // range would give 130 and -40 instead.
  EXPECT_NE(pov.find("\tscale <512.000000,20.000000,512.000000>\n\ttranslate <0,-2.500000,0>\n}\n"),
            std::string::npos) << pov;
  EXPECT_NE(pov.find("png \"terrain.png\""), std::string::npos);
  FILE *f = fopen((dir + "/track.pov.tmp").c_str(), "rb");
  EXPECT_EQ(f, nullptr);  // the temporary is gone
  if (f) fclose(f);
}

TEST_F(PovGround, UnwritableFolderIsAFailure) {
  // a plain file where the folder should be
  std::string dir = fresh_dir("blocked") + "/track";
  FILE *f = fopen(dir.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // No file can be created beneath a plain file, whatever rights the user running the test has.
  EXPECT_FALSE(editor_pov_save(dir.c_str(), &t, 0, 1));
}

// Moves on by one character after a match, so overlapping matches count too.
size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// Two statues of one model: one declaration and two objects, each with its own picture kind
// and its rotation written column by column; a particle billboard (no picture) stays out.
TEST_F(PovGround, StatuesShareTheirModelAndKeepTheirOwnPlacing) {
  std::string dir = fresh_dir("statues");
  // The tables as a track load leaves them, empty.
  growvec_init(&track_billboards, (int32_t)sizeof(Billboard));
  growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
  const int statues = 0;
  ASSERT_GE(statue_add(10, 0, 20, 0.5f, "@haybale.kq", "a.ppm", nullptr), 0);
  ASSERT_GE(statue_add(30, 0, 40, 1.0f, "@haybale.kq", ".ppm", nullptr), 0);
  // The leading "@" must be gone from the picture name in the output, which is checked below as
  // "cloth.png".
  ASSERT_GE(statue_add(50, 0, 60, 0.0f, "@banner.kq", "@cloth.png", nullptr), 0);
  ASSERT_GE(billboard_add(1, 0, 2, 3, 1, nullptr), 0);
  ASSERT_GE(billboard_add(5, 0, 6, 3, 1, "@crowd.png"), 0);
  const TrackObjectInstance *st = (const TrackObjectInstance *)track_statues.data + statues;
  ASSERT_NE(st[0].model, nullptr) << "the pack's hay bale model";
  ASSERT_NE(st[2].model, nullptr) << "the pack's banner model";

  ASSERT_TRUE(editor_pov_save(dir.c_str(), &t, 0, 1));
  std::string pov = test_file_bytes(dir + "/track.pov");
  // Three statues use two models. The number in the declared name counts models and not statues,
  // so both hay bales refer to 0 and the banner to 1.
  EXPECT_EQ(count_of(pov, "#declare statue_model_"), 2u);
  EXPECT_EQ(count_of(pov, "\tobject {\n\t\tstatue_model_0_haybale\n"), 2u);
  EXPECT_EQ(count_of(pov, "\tobject {\n\t\tstatue_model_1_banner\n"), 1u);
  EXPECT_NE(pov.find("image_map { ppm \"a.ppm\"}"), std::string::npos);
  EXPECT_NE(pov.find("image_map { png \".ppm\"}"), std::string::npos);  // no name before ".ppm"
  EXPECT_NE(pov.find("image_map { png \"cloth.png\"}"), std::string::npos);
  // Statue 1 is used because its yaw of 1.0 gives a rotation that differs from its transpose; with
  // a symmetric one, a mix-up of rows and columns would go unnoticed.
  const float *r = st[1].rot;
  char matrix[256];
  snprintf(matrix, sizeof matrix, "\t\tmatrix <%f,%f,%f,%f,%f,%f,%f,%f,%f,0,0,0>\n\t\ttranslate <%f,%f,%f>\n", r[0], r[3],
           r[6], r[1], r[4], r[7], r[2], r[5], r[8], st[1].x, st[1].y, st[1].z);
  EXPECT_NE(r[2], r[6]) << "a turned statue: rows and columns differ";
  EXPECT_NE(pov.find(matrix), std::string::npos) << pov.substr(0, 2000);
  EXPECT_EQ(count_of(pov, "()\n\ttranslate"), 1u) << "the particle billboard stays out";
  EXPECT_NE(pov.find("object {\n\tcrowd()\n\ttranslate <5.000000,"), std::string::npos);

  // The tables are global and outlive the fixture, so the test releases them itself.
  growvec_free(&track_statues);
  growvec_free(&track_billboards);
}

}  // namespace
