// "edinfo": exact bytes back through read and write; damaged lines skipped
// with a warning, never half-applied, and kept for the next save.
#include <stdlib.h>

#include <string>
#include <vector>
#include "core/files/files.h"
#include "core/util/console.h"
#include "editor_fixture.h"

namespace {

class Edinfo : public EditorField {
 protected:
  std::string format() {
    int32_t len = 0;
    char *t = editor_edinfo_format(&len);
    std::string s(t, (size_t)len);
    free(t);
    return s;
  }
  void parse(const std::string &s) { editor_edinfo_parse(s.data(), (int32_t)s.size()); }
  EditGradient *grad(int i) { return (EditGradient *)ed.gradients.data + i; }
};

const char kFile[] =
    "add_gradient 256.000000 256.000000 306.000000 256.000000\n"
    "add_point 0 0.000000 0.000000\n"
    "add_point 0 50.000000 0.000000\n"
    "add_gradient -12.500000 1024.000000 40.250000 -3.125000\n"
    "add_point 0 0.000000 1.500000\n"
    "add_point 1 17.750000 -6.000000\n"
    "add_point 1 53.000000 2.000000\n"
    "add_gradient 1.000000 2.000000 3.000000 4.000000\n";

TEST_F(Edinfo, RoundTripsByteForByte) {
  make([](int, int) { return 0.0f; });
  parse(kFile);
  ASSERT_EQ(ed.gradients.count, 3);
  EXPECT_EQ(ed.selected_gradient, 2) << "the last one read stays selected";
  EXPECT_EQ(grad(2)->points.count, 0);
  EXPECT_EQ(((uint8_t *)grad(1)->types.data)[1], 1);
  EXPECT_EQ(format(), kFile);
  // and an empty set of gradients is an empty file
  editor_free();
  make([](int, int) { return 0.0f; });
  EXPECT_EQ(format(), "");
}

TEST_F(Edinfo, DamagedLinesAreSkippedWholeAndKept) {
  struct Case {
    const char *text;
    int gradients;        // after parsing
    int points_of_last;   // of the last good gradient
    int kept;             // lines kept for the next save
  } cases[] = {
      {"add_point 0 1 2\nadd_gradient 0 0 1 0\n", 1, 0, 1},                    // point before any gradient
      {"add_gradient 0 0 1\nadd_point 0 1 2\n", 0, 0, 2},                      // too few numbers
      {"add_gradient 0 0 10 0\nadd_gradient nan 0 1 0\nadd_point 0 1 2\n", 1, 0, 2},  // its points do not join the one before
      {"add_gradient 0 0 10 0\nadd_point 0 1\n", 1, 0, 1},                     // point with two numbers
      {"add_gradient 0 0 10 0\nadd_point 0 5 1\nadd_point 0 5 2\nadd_point 0 4 2\n", 1, 1, 2},  // dist must rise
      {"add_gradient 0 0 10 0\nadd_point 2 1 2\n", 1, 1, 0},                   // type 2 reads as Line
      {"  \tadd_gradient 0 0 10 0\r\nadd_point 1 1 2\r\n", 1, 1, 0},            // blanks and CRLF
      {"add_gradient5 0 0 1 0\nadd_gradientx\nadd_points 0 1 2\nhello\n", 0, 0, 4},
      {"add_gradient 1e99 0 1 0\n", 0, 0, 1},                                  // not a finite float
      {"\n\n   \n", 0, 0, 0},                                                     // blank lines carry nothing
  };
  for (const Case &c : cases) {
    make([](int, int) { return 0.0f; });
    con_clear();
    parse(c.text);
    EXPECT_EQ(ed.gradients.count, c.gradients) << c.text;
    if (c.gradients > 0) {
      EXPECT_EQ(grad(c.gradients - 1)->points.count, c.points_of_last) << c.text;
    }
    EXPECT_EQ(ed.edinfo_kept.count, c.kept) << c.text;
    if (c.kept > 0) {
      ASSERT_NE(con_line_back(1), nullptr);
      EXPECT_NE(strstr(con_line_back(1), "'edinfo'"), nullptr) << c.text;
    }
    for (int g = 0; g < ed.gradients.count; g++) {
      EXPECT_EQ(grad(g)->points.count, grad(g)->types.count);
      if (c.gradients == 1 && c.points_of_last == 1 && strstr(c.text, "add_point 2")) {
        EXPECT_EQ(((uint8_t *)grad(g)->types.data)[0], 0);
      }
    }
    // The next save writes back what it could not use, ahead of the gradients,
    // where reading it again changes nothing.
    std::string once = format();
    editor_free();
    make([](int, int) { return 0.0f; });
    parse(once);
    EXPECT_EQ(ed.gradients.count, c.gradients) << c.text;
    EXPECT_EQ(format(), once) << c.text;
    editor_free();
  }
}

TEST_F(Edinfo, LongLinesContinueAsNewLines) {
  make([](int, int) { return 0.0f; });
  std::string s = "add_gradient 0 0 1 0 " + std::string(1200, 'x') + "\nadd_point 0 1 1\n";
  parse(s);
  EXPECT_EQ(ed.gradients.count, 1);
  EXPECT_EQ(grad(0)->points.count, 1) << "the overflow line is skipped, the next line read";
  EXPECT_EQ(ed.edinfo_kept.count, 1);
}

TEST_F(Edinfo, SaveThatCannotWriteSaysSo) {
  setenv("XDG_DATA_HOME", test_dir("edinfo_home").c_str(), 1);  // writes stay in the build tree
  setenv("VL_NO_DIALOGS", "1", 1);
  make([](int, int) { return 0.0f; });
  // a track folder below a plain file can be neither made nor written
  std::vector<std::string> blockers;
  for (int i = 0; fs_data_dir(i); i++) {
    ASSERT_EQ(system(("mkdir -p '" + std::string(fs_data_dir(i)) + "'").c_str()), 0);
    blockers.push_back(std::string(fs_data_dir(i)) + "edinfo-blocker");
    FILE *f = fopen(blockers.back().c_str(), "w");
    if (f) fclose(f);
  }
  snprintf(track_folder, sizeof track_folder, "%s", "edinfo-blocker/track");
  int mark = con_head;
  EXPECT_EQ(editor_edinfo_save(), 0);
  EXPECT_STREQ(con_ring[mark], "Can't open 'edinfo'\n");
  for (const std::string &b : blockers) remove(b.c_str());
}

}  // namespace
