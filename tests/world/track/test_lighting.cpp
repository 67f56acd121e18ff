// The "lighting" file: values, defaults, flares and the bounds that keep the light sane.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "core/util/console.h"
#include "world/track/lighting.h"

namespace {

// lighting_load takes a path, so the text has to go through a real file. The name is a writable
// array because mkstemp puts the unique letters into it in place.
std::string write_tmp(const std::string &text) {
  char name[] = "/tmp/vl_lighting_XXXXXX";
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  close(fd);
  return name;
}

// The results stay in the globals lighting, fog_colour, fog_density and lens_flares. The file is
// no longer needed once they are set.
void load(const std::string &text) {
  std::string p = write_tmp(text);
  lighting_load(p.c_str());
  remove(p.c_str());
}

// Leading spaces, a tab after the keyword and an empty line must all be accepted. The sun (0, 2,
// 0) has length 2 and becomes (0, 1, 0).
TEST(Lighting, ReadsTheValues) {
  load("sun_vector [ 0 2 0 ]\n"
       "  sun_color\t[ 1.2 1.1 1.0 ]\n"
       "\n"
       "ambient [ 0.4 0.45 0.5 ]\n"
       "global_ambient [ 0.1 0.1 0.1 ]\n"
       "fog [ 0.7 0.8 0.9 ] 0.001\n");
  EXPECT_FLOAT_EQ(lighting.sun[0], 0);
  EXPECT_FLOAT_EQ(lighting.sun[1], 1);  // normalised
  EXPECT_FLOAT_EQ(lighting.sun_colour[0], 1.2f);
  EXPECT_FLOAT_EQ(lighting.ambient[2], 0.5f);
  EXPECT_FLOAT_EQ(lighting.global_ambient[1], 0.1f);
  EXPECT_FLOAT_EQ(fog_colour[1], 0.8f);
  EXPECT_FLOAT_EQ(fog_density, 0.001f);
}

TEST(Lighting, DefaultsWithoutAFile) {
  // Sets a fog first, so the 0 expected below proves that a missing file resets the values and
  // does not leave the last track's light.
  load("fog [ 0.5 0.5 0.5 ] 0.01\n");
  lighting_load("/nonexistent/lighting");
  EXPECT_FLOAT_EQ(fog_density, 0);
  EXPECT_FLOAT_EQ(lighting.ambient[0], 0.5f);
  EXPECT_FLOAT_EQ(lighting.global_ambient[0], 0.2f);
  // the default sun (1, 1, 1) is made a unit vector for the ground shading
  EXPECT_NEAR(lighting.sun[0], 0.57735f, 1e-5f);
  for (int i = 0; i < SKY_FACES; i++) EXPECT_EQ(sky_textures[i], 0u);  // no sky: nothing drawn
  EXPECT_EQ(lens_flares.count, 0);
}

// Values that would make NaN or absurd light are kept finite and bounded.
TEST(Lighting, BoundsTable) {
  // Each case gives a text, the expected sun, the red part of the sun colour and the fog density.
  // What the text doesn't name, or names with unusable numbers, is expected at its default.
  struct Case {
    const char *text;
    float sun[3], colour0, fog;
  } cases[] = {
      {"sun_vector [ 0 0 0 ]\n", {0.57735f, 0.57735f, 0.57735f}, 1, 0},
      {"sun_vector [ nan 1 0 ]\n", {0.57735f, 0.57735f, 0.57735f}, 1, 0},
      {"sun_vector [ inf 0 0 ]\n", {0.57735f, 0.57735f, 0.57735f}, 1, 0},
      {"sun_color [ 1e30 -5 0 ]\n", {0.57735f, 0.57735f, 0.57735f}, 4, 0},
      {"fog [ 2 -1 0.5 ] 50\n", {0.57735f, 0.57735f, 0.57735f}, 1, 1},
      {"fog [ 1 1 1 ] -3\n", {0.57735f, 0.57735f, 0.57735f}, 1, 0},
  };
  for (const Case &c : cases) {
    load(c.text);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(lighting.sun[i], c.sun[i], 1e-5f) << c.text;
      // Sun colours are held to 0..4, so 1e30 becomes 4 and -5 becomes 0. Fog colours and density
      // are held to 0..1: density 50 becomes 1 and -3 becomes 0.
      EXPECT_TRUE(isfinite(lighting.sun_colour[i]) && lighting.sun_colour[i] >= 0 && lighting.sun_colour[i] <= 4)
          << c.text;
      EXPECT_TRUE(fog_colour[i] >= 0 && fog_colour[i] <= 1) << c.text;
    }
    EXPECT_FLOAT_EQ(lighting.sun_colour[0], c.colour0) << c.text;
    EXPECT_FLOAT_EQ(fog_density, c.fog) << c.text;
  }
}

// Elements are collected until a flare_vector or flare_point line gives them a place. That line
// takes all those waiting and the next flare starts with none, so the order of lines matters.
TEST(Lighting, FlaresAndTheirElements) {
  std::string text;
  for (int i = 0; i < 9; i++) text += "flare_element [ 0 1 ] [ 1 1 1 ] 0.5 none.png\n";  // the ninth is ignored
  text += "flare_element [ 0 1 ] [ 1 1 ] 0.5 short.png\n";  // six values: ignored
  text += "flare_vector [ 0 3 4 ]\n";
  text += "flare_element [ 0.5 -1 ] [ 0.2 0.3 0.4 ] 0.1 none.png\n";
  text += "flare_point [ 100 20 300 ]\n";
  text += "flare_element [ 0 1 ] [ 1 1 1 ] 0.5 dropped.png\n";  // no place: dropped
  load(text);
  ASSERT_EQ(lens_flares.count, 2);
  const LensFlare *f = (const LensFlare *)lens_flares.data;
  EXPECT_EQ(f[0].element_count, 8);
  // A flare_vector is a direction and is made a unit vector: (0, 3, 4) has length 5 and gives 0,
  // 0.6, 0.8. A flare_point is a position and keeps its numbers.
  EXPECT_EQ(f[0].is_direction, 1);
  EXPECT_FLOAT_EQ(f[0].point[1], 0.6f);
  EXPECT_FLOAT_EQ(f[0].point[2], 0.8f);
  EXPECT_EQ(f[0].element_texture[0], 0u);  // no such image (and no GL): drawn as nothing
  EXPECT_EQ(f[1].element_count, 1);
  EXPECT_EQ(f[1].is_direction, 0);
  EXPECT_FLOAT_EQ(f[1].point[0], 100);
  EXPECT_FLOAT_EQ(f[1].element_offset[0][0], 0.5f);
  EXPECT_FLOAT_EQ(f[1].element_colour[0][2], 0.4f);
  lighting_free();
  EXPECT_EQ(lens_flares.count, 0);
}

// The second ambient line would be valid by itself. The value staying at 0.3 shows that nothing
// after the unknown keyword is read.
TEST(Lighting, UnknownKeywordEndsTheReading) {
  load("ambient [ 0.3 0.3 0.3 ]\nsparkle on\nambient [ 0.9 0.9 0.9 ]\n");
  EXPECT_FLOAT_EQ(lighting.ambient[0], 0.3f);
  EXPECT_NE(std::string(con_line_back(1)).find("Unknown identifier 'sparkle'"), std::string::npos);
}

TEST(Lighting, FlareEdgeFade) {
  // k is the width of the fading band, 1/32 of the half height, and the same on both axes.
  // Brightness falls linearly across it to 0 at the border, so half a band inside gives 0.5 and a
  // quarter gives 0.25.
  float w = 1.3333f, h = 0.75f, k = 0.75f / 32;
  EXPECT_FLOAT_EQ(lens_flare_edge_fade(0, 0, w, h), 1.0f);
  EXPECT_NEAR(lens_flare_edge_fade(-w + k / 2, 0, w, h), 0.5f, 1e-4f);
  EXPECT_NEAR(lens_flare_edge_fade(0, h - k / 4, w, h), 0.25f, 1e-4f);
  EXPECT_FLOAT_EQ(lens_flare_edge_fade(w, 0, w, h), 0.0f);
}

}  // namespace
