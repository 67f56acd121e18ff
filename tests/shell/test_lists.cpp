/*
 * Checks how the track and demo lists are built from plain arrays of file paths, without touching
 * the disk. Track descriptions come from a map through a callback, and each list is freed by the
 * test that had it built.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/shell.h"

namespace {

std::map<std::string, std::string> descs;

// Returning 0 means the folder has no description, which differs from having an empty one.
int fake_desc(const char *folder, char *out, int size) {
  auto it = descs.find(folder);
  if (it == descs.end()) return 0;
  snprintf(out, (size_t)size, "%s", it->second.c_str());
  return 1;
}

TEST(TrackList, SortedByLowerCaseDisplayNameOneEntryPerFolder) {
  descs = {{"b", "beta"}, {"a", "Alpha"}, {"c", ""}, {"z", "Zed"}};
  const char *files[] = {"a/terrain.hf", "a/tilemap", "b/terrain.hf.gz", "c/terrain.hf",
                         "c/terrain.hf.gz", "nodesc/terrain.hf", "z/terrain.hf", "zterrain.hf"};
  NameList l{};
  ASSERT_TRUE(shell_build_track_list(&l, files, 8, fake_desc));
  ASSERT_EQ(l.count, 5);
  // The empty description of "c" is kept and sorts first, while "nodesc" falls back to its folder
  // name.
  const char *want_display[] = {"", "Alpha", "beta", "nodesc", "Zed"};
  const char *want_folder[] = {"c", "a", "b", "nodesc", "z"};
  for (int i = 0; i < 5; i++) {
    EXPECT_STREQ(l.display[i], want_display[i]) << i;
    EXPECT_STREQ(l.names[i], want_folder[i]) << i;
  }
  shell_free_list(&l);
}

TEST(TrackList, NoTrackIsAFailure) {
  const char *files[] = {"zzzz.saf", "tach.png"};
  NameList l{};
  EXPECT_FALSE(shell_build_track_list(&l, files, 2, fake_desc));
  shell_free_list(&l);
}

TEST(DemoList, NamesFromTheDemosFolder) {
  // Only the last extension is cut, so "fast.lap" keeps its dot.
  const char *files[] = {"demos/default.vldemo", "demos/sub/fast.lap.vldemo", "other/x.vldemo", "demos/readme"};
  NameList l{};
  shell_build_demo_list(&l, files, 4);
  ASSERT_EQ(l.count, 2);
  EXPECT_STREQ(l.display[0], "default");
  EXPECT_STREQ(l.display[1], "fast.lap");
  EXPECT_STREQ(l.names[1], "demos/sub/fast.lap.vldemo");
  shell_free_list(&l);
}

}  // namespace
