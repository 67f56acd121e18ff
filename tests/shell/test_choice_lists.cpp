// The run-time choice lists (display modes, texture variants) and saved choices that
// must survive a start and a stop.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/files/files_local.h"
#include "platform/wexo.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/shell_local.h"
#include "shell_home.h"

namespace {

void touch(const std::string &path) {
  for (size_t i = 1; i < path.size(); i++)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  fclose(f);
}

std::vector<std::string> options(const UiChoice &c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.count; i++) out.push_back(c.choices[i]);
  return out;
}

class ChoiceLists : public ShellHomeTest {
 protected:
  void SetUp() override {
    make_home("choices", true);
    for (const char *f : {"rider_body-alt1.png", "rider_body-alt1_norm.png", "rider_body-x_spec.png",
                          "rider_body-alt1.txt", "textures/rider_body-red.png", "a/b/rider_body-blue.png",
                          "rider_head-alt1.png", "wheels-alt1.png", "wheels-alt1_norm.png", "crf250-green.png",
                          "kx125-alt1.png", "my_rider_body-no.png"})
      touch(data + f);
    fs_reset();
    config_defaults();
  }
  void TearDown() override {
    remove_home();
    config_defaults();
  }
  void build_all() {
    static const DisplayMode modes[] = {{1024, 768, 32}, {800, 600, 16}, {800, 600, 32}, {0, 0, 0}};
    video_modes_fill(modes);
    skin_list_build("rider_body-", 0);
    skin_list_build("rider_head-", 1);
    skin_list_build(cfg_bike_prefix(cfg_bike.current), 2);
    skin_list_build("wheels-", 3);
  }
  std::string written() {
    char *t = config_text();
    std::string s = t ? t : "";
    free(t);
    return s;
  }
};

// Only the modes at the desktop's colour depth are offered, after the two fixed entries.
TEST_F(ChoiceLists, VideoModesAtTheDesktopDepth) {
  const DisplayMode modes[] = {{1280, 1024, 32}, {1024, 768, 16}, {1024, 768, 32}, {640, 480, 16},
                               {640, 480, 32}, {0, 0, 0}};
  video_modes_fill(modes);
  std::vector<std::string> want = {"Default Fullscreen", "Windowed", "1280x1024", "1024x768", "640x480"};
  EXPECT_EQ(options(cfg_video_mode), want);
  int w = -1, h = -1;
  EXPECT_EQ(video_mode_size(0, &w, &h), 1);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(video_mode_size(3, &w, &h), 1);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(video_mode_size(5, &w, &h), 0);
  EXPECT_EQ(video_mode_size(-1, &w, &h), 0);
  // No display: the two fixed entries alone.
  const DisplayMode none[] = {{0, 0, 0}};
  video_modes_fill(none);
  EXPECT_EQ(options(cfg_video_mode), (std::vector<std::string>{"Default Fullscreen", "Windowed"}));
}

// PNG files whose base name starts with the prefix, without the normal and specular
// maps, in name order; the option is the base name without prefix and ".png".
TEST_F(ChoiceLists, TextureVariantsFromTheDataFiles) {
  build_all();
  EXPECT_EQ(options(cfg_rider_texture), (std::vector<std::string>{"default", "blue", "alt1", "red"}));
  EXPECT_EQ(skin_path(0, 0), nullptr);
  EXPECT_STREQ(skin_path(0, 1), "@a/b/rider_body-blue.png");
  EXPECT_STREQ(skin_path(0, 2), "@rider_body-alt1.png");
  EXPECT_STREQ(skin_path(0, 3), "@textures/rider_body-red.png");
  EXPECT_EQ(skin_path(0, 4), nullptr);
  EXPECT_EQ(options(cfg_wheel_texture), (std::vector<std::string>{"default", "alt1"}));
  EXPECT_STREQ(skin_path(3, 1), "@wheels-alt1.png");
  EXPECT_EQ(options(cfg_bike_texture), (std::vector<std::string>{"default", "green"}));
  // The "bike" line rebuilds Bike Graphics for the 125 and goes back to "default".
  ASSERT_EQ(config_apply("bike", "kx125"), 1);
  EXPECT_EQ(options(cfg_bike_texture), (std::vector<std::string>{"default", "alt1"}));
  EXPECT_STREQ(skin_path(2, 1), "@kx125-alt1.png");
  EXPECT_EQ(cfg_bike_texture.current, 0);
}

// A saved choice naming a real mode or variant survives a read and a write unchanged;
// one naming nothing known is written back as it was while the choice stays put.
TEST_F(ChoiceLists, SavedChoicesSurviveAStartAndAStop) {
  build_all();
  const char *known[] = {"video_mode=1024x768", "rider_texture=red", "head_texture=alt1",
                         "bike_texture=green", "wheel_texture=alt1"};
  for (const char *line : known) {
    std::string l = line;
    size_t eq = l.find('=');
    config_apply(l.substr(0, eq).c_str(), l.c_str() + eq + 1);
  }
  std::string text = written();
  for (const char *line : known) EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line;
  EXPECT_STREQ(skin_path(0, cfg_rider_texture.current), "@textures/rider_body-red.png");

  const char *unknown[] = {"video_mode=1600x1200", "rider_texture=purple", "bike_texture=gold"};
  for (const char *line : unknown) {
    std::string l = line;
    size_t eq = l.find('=');
    EXPECT_EQ(config_apply(l.substr(0, eq).c_str(), l.c_str() + eq + 1), 0) << line;
  }
  text = written();
  for (const char *line : unknown) EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line;
  EXPECT_STREQ(ui_choice_text(&cfg_video_mode), "1024x768");  // the choice itself is unchanged
  // A choice set on purpose afterwards is what gets written.
  cfg_rider_texture.current = 2;
  config_forget_kept(&cfg_video_mode);
  text = written();
  EXPECT_NE(text.find("\nrider_texture=alt1\n"), std::string::npos);
  EXPECT_NE(text.find("\nvideo_mode=1024x768\n"), std::string::npos);
  // A later "bike" line starts Bike Graphics over, kept text included.
  config_apply("bike", "crf250(2009)");
  EXPECT_NE(written().find("\nbike_texture=default\n"), std::string::npos);
}

}  // namespace
