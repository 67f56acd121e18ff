// Screenshot numbering, the screenshot file and the video frame stream.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/files/files_local.h"
#include "core/image/image.h"
#include "shell/capture_local.h"
#include "shell_home.h"

namespace {

// The name list stays the same over the three calls, so the steps after the first come from the
// counter, which starts at 0. With 12 and 3 present the calls give 13, 14 and 15.
TEST(ScreenshotNumber, HighestExistingThenCounter) {
  struct Case {
    std::vector<const char *> names;
    int first;
  } cases[] = {
      {{}, 1},
      {{"screenshot012.png", "screenshot3.ppm", "track/a.png"}, 13},
      {{"screenshot7.ppm", "screenshotx.png", "screenshot002.png.tmp"}, 8},
      {{"screenshot99999999999.png", "screenshot4.png"}, 5},  // absurd numbers are ignored
  };
  for (auto &c : cases) {
    // No length is passed with the names; the null pointer marks the end of the list.
    c.names.push_back(nullptr);
    int counter = 0;
    EXPECT_EQ(screenshot_number(c.names.data(), &counter), c.first);
    EXPECT_EQ(screenshot_number(c.names.data(), &counter), c.first + 1);
    EXPECT_EQ(screenshot_number(c.names.data(), &counter), c.first + 2);
  }
}

class ScreenshotFile : public ShellHomeTest {
 protected:
  void SetUp() override { make_home("capture", false); }
  bool exists(const std::string &name) {
    struct stat st;
    return stat((home + name).c_str(), &st) == 0;
  }
};

TEST_F(ScreenshotFile, WrittenTopRowFirstAndNoTemporaryLeft) {
  // 2 x 2, bottom-up: bottom row red, green; top row blue, white.
  const uint8_t px[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  // The "@" name lands in the home folder, which is why the picture is read back through `home`
  // below.
  ASSERT_EQ(screenshot_write("@screenshot001.png", px, 2, 2), 1);
  EXPECT_FALSE(exists("screenshot001.png.tmp"));
  uint8_t *img = nullptr;
  int w = 0, h = 0, ch = 0;
  ASSERT_EQ(pngio_read_texture((home + "screenshot001.png").c_str(), &img, &w, &h, &ch), 1);
  ASSERT_EQ(w, 2);
  ASSERT_EQ(h, 2);
  // Offsets use the channel count the reader reports. The picture is 2 wide, so its second row
  // starts at 2 * step, byte 6 if there are three channels.
  int step = ch;
  EXPECT_EQ(img[0], 0);  // top-left blue
  EXPECT_EQ(img[2], 255);
  EXPECT_EQ(img[2 * step * 1 + 0], 255);  // bottom-left red
  EXPECT_EQ(img[2 * step + 1], 0);
  free(img);
}

TEST_F(ScreenshotFile, FailedWriteLeavesNoFile) {
  const uint8_t px[3] = {1, 2, 3};
  // An existing final name is never replaced, and the temporary goes away.
  FILE *f = fopen((home + "screenshot002.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  // The empty file made above already holds the final name, so the write must report 0 even though
  // its pixels are good.
  EXPECT_EQ(screenshot_write("@screenshot002.png", px, 1, 1), 0);
  EXPECT_FALSE(exists("screenshot002.png.tmp"));
  // A folder in the way of the temporary name: nothing is written.
  ASSERT_EQ(mkdir((home + "screenshot003.png.tmp").c_str(), 0755), 0);
  EXPECT_EQ(screenshot_write("@screenshot003.png", px, 1, 1), 0);
  EXPECT_FALSE(exists("screenshot003.png"));
  // Without pixels.
  EXPECT_EQ(screenshot_write("@screenshot004.png", px, 0, 0), 0);
  EXPECT_FALSE(exists("screenshot004.png"));
}

TEST(PpmFrame, HeaderAndRowsTopDown) {
  const uint8_t px[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  char *buf = nullptr;
  size_t len = 0;
  FILE *f = open_memstream(&buf, &len);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ppm_frame_write(f, px, 3, 2), 1);
  // Closing the stream flushes it and brings buf and len up to date; before that they can't be
  // relied on. The buffer then belongs to the test, which frees it.
  fclose(f);
  std::string got(buf, len);
  free(buf);
  std::string want = "P6\n3 2\n255\n";
  // A row is 3 pixels of 3 bytes, 9 in all. The pixels come bottom row first, so bytes 10 to 18
  // lead in the stream and 1 to 9 follow.
  want.append((const char *)px + 9, 9);
  want.append((const char *)px, 9);
  EXPECT_EQ(got, want);
}

}  // namespace
