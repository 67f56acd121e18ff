// The pack's riding lines of every starter track: each file reads back to its
// own bytes through the game's reader and writer, every row has lines and
// every pick table names a line, and faster skills have faster lines.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "race/race.h"
#include "race/robot/lines.h"
#include "test_files.h"

namespace {

// Track folders of the game folder that hold riding lines.
std::vector<std::string> starter_tracks(void) {
  std::vector<std::string> out;
  DIR *d = opendir(VL_GAME_DIR);
  while (struct dirent *e = d ? readdir(d) : nullptr) {
    std::string name = e->d_name;
    if (name[0] != '.' && access((std::string(VL_GAME_DIR) + "/" + name + "/lines_expert").c_str(), R_OK) == 0)
      out.push_back(name);
  }
  if (d) closedir(d);
  return out;
}

// Section counts of a "timing_gates" text: lap-list entries below 100000.
void lap_sections(const std::string &text, int *first, int *normal) {
  *first = *normal = 0;
  size_t f = text.find("firstlap:"), n = text.find("normallap:");
  ASSERT_NE(f, std::string::npos);
  ASSERT_NE(n, std::string::npos);
  int used = 0, e = 0;
  for (const char *p = text.c_str() + f + 9; p < text.c_str() + n && sscanf(p, " %d%n", &e, &used) == 1; p += used)
    *first += e < 100000;
  for (const char *p = text.c_str() + n + 10; sscanf(p, " %d%n", &e, &used) == 1; p += used) *normal += e < 100000;
}

// The sum over the normal lap of each row's fastest recorded section.
int normal_lap_ticks(void) {
  int sum = 0;
  for (int r = lines_first_lap_sections(); r < lines_rows(); r++) {
    int best = 0;
    for (int i = 0; i < LINE_SLOTS; i++)
      if (line_slots[r][i].count > 0 && (!best || line_slots[r][i].section_time < best))
        best = line_slots[r][i].section_time;
    sum += best;
  }
  return sum;
}

TEST(PackLines, EveryTrackAndSkillReadsBackToItsOwnBytesWithPicksEverywhere) {
  setenv("VL_HOME", VL_GAME_DIR, 1);
  std::vector<std::string> tracks = starter_tracks();
  ASSERT_FALSE(tracks.empty());
  for (const std::string &track : tracks) {
    int first = 0, normal = 0, lap[3];
    lap_sections(test_file_bytes(std::string(VL_GAME_DIR) + "/" + track + "/timing_gates"), &first, &normal);
    for (int skill = 0; skill < 3; skill++) {
      lines_create(track.c_str(), first, normal);
      ASSERT_GT(lines_rows(), 0) << track;
      std::string path = std::string(VL_GAME_DIR) + "/" + track + "/" + lines_file_name(skill);
      std::string text = test_file_bytes(path);
      ASSERT_EQ(lines_load(skill), 1) << path;
      std::string again = std::string("/tmp/vl_packlines_") + std::to_string(getpid());
      ASSERT_EQ(lines_save_path(again.c_str()), 1);
      EXPECT_TRUE(test_file_bytes(again) == text) << path;
      unlink(again.c_str());
      int rows = lines_rows();
      for (int r = 0; r < rows; r++) {
        EXPECT_GT(line_slots[r][0].count, 1) << path << " row " << r;
        for (int t = 0; t < 3; t++) EXPECT_NE(line_picks[t * rows + r], 0) << path << " row " << r << " type " << t;
      }
      lap[skill] = normal_lap_ticks();
      lines_free();
    }
    EXPECT_GT(lap[0], lap[1]) << track;
    EXPECT_GT(lap[1], lap[2]) << track;
  }
}

}  // namespace
