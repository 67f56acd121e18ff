// "track.pov": identifiers, names inside strings, the billboards and the ground.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "core/files/files.h"
#include "editor/editor_pov.h"
#include "world/terrain/terrain.h"
#include "world/track/objects.h"

namespace {

std::string read_all(const std::string &path) {
  std::string out;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

std::string fresh_dir(const char *name) {
  std::string d = std::string(VL_BINARY_DIR) + "/test_tmp/editor/" + name;
  std::string cmd = "rm -rf '" + d + "' && mkdir -p '" + d + "'";
  EXPECT_EQ(system(cmd.c_str()), 0);
  return d;
}

std::string ident(const char *name, const std::string &dir) {
  std::string p = dir + "/ident";
  Stream *s = fs_open(p.c_str(), "wb");
  editor_pov_ident(s, name);
  fs_close(s);
  return read_all(p);
}

TEST(PovExport, IdentifiersFromFileNames) {
  std::string dir = fresh_dir("ident");
  struct { const char *name, *want; } cases[] = {
      {"objects/tree.kq", "_tree"}, {"@objects/tree.kq", "_tree"}, {"3rock.kq", "_3rock"},
      {"flag-red.png", "flag_red"}, {"a.b/c", "_c"}, {"noext", "noext"}, {"x/y.z.png", "_y_z"},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(ident(c.name, dir), c.want) << c.name;
}

TEST(PovExport, NamesThatCannotBeQuoted) {
  EXPECT_TRUE(editor_pov_name_safe("objects/bark.png"));
  EXPECT_FALSE(editor_pov_name_safe("a\"} } #fopen"));
  EXPECT_FALSE(editor_pov_name_safe("a\\b"));
  EXPECT_FALSE(editor_pov_name_safe("a\nb"));
}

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
  ASSERT_EQ(track_statues.count, 0);
  ASSERT_TRUE(editor_pov_save(dir.c_str(), &t, -2.5f, 17.5f));
  std::string pov = read_all(dir + "/track.pov");
  EXPECT_EQ(pov.find("statues"), std::string::npos);  // no statues: no union
  EXPECT_NE(pov.find("#declare billboards = union {\n}\n"), std::string::npos);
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
  EXPECT_FALSE(editor_pov_save(dir.c_str(), &t, 0, 1));
}

}  // namespace
