// The sky box and the lens flares with a real GL context: a face whose image is missing
// leaves the clear colour there, a named face is drawn, and flares whose images are
// missing draw nothing (and crash nothing). Skipped without a display.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "core/gl/gl_test_util.h"
#include "core/texture/texture.h"
#include "world/scene/scene.h"
#include "world/track/lighting.h"

namespace {

std::string write_tmp(const std::string &text) {
  char name[] = "/tmp/vl_sky_XXXXXX";
  int fd = mkstemp(name);
  EXPECT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  close(fd);
  return name;
}

// Centre pixel after drawing the sky looking along -z (north) or +y (up).
void draw_sky(gltest::Window &win, const float rot[9]) {
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  scene_projection(win.W, win.H);
  float m[16] = {0};
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) m[c * 4 + r] = rot[c * 3 + r];
  m[15] = 1;
  glLoadMatrixf(m);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  sky_draw();
  glLoadIdentity();
  lens_flares_draw(camera_position, rot);
  glFinish();
}

TEST(SkyGl, MissingFacesDrawNothingNamedFacesDraw) {
  gltest::Window win;
  if (!win.open(160, 120)) GTEST_SKIP() << "no display";
  // a 2x2 red image for the north face; the up face names a file that does not exist
  std::string red = "/tmp/vl_sky_red_" + std::to_string((long)getpid()) + ".ppm";
  FILE *f = fopen(red.c_str(), "wb");
  ASSERT_TRUE(f);
  fprintf(f, "P6\n2 2\n255\n");
  for (int i = 0; i < 4; i++) fputc(255, f), fputc(0, f), fputc(0, f);
  fclose(f);
  std::string p = write_tmp("sky_n " + red + "\nsky_u /nonexistent/up.ppm\n" +
                            "flare_element [ 0 1 ] [ 1 1 1 ] 0.5 /nonexistent/flare.png\n"
                            "flare_vector [ 0 0 -1 ]\n");
  lighting_load(p.c_str());
  remove(p.c_str());
  remove(red.c_str());
  ASSERT_NE(sky_textures[SKY_NORTH], 0u);
  EXPECT_EQ(sky_textures[SKY_UP], 0u);
  ASSERT_EQ(lens_flares.count, 1);

  const float north[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  draw_sky(win, north);
  std::vector<unsigned char> px = win.read();
  const unsigned char *c = &px[((size_t)(win.H / 2) * win.W + win.W / 2) * 4];
  EXPECT_GT(c[0], 200);
  EXPECT_LT(c[1], 40);
  EXPECT_LT(c[2], 40);

  const float up[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};  // looking along +y
  draw_sky(win, up);
  px = win.read();
  c = &px[((size_t)(win.H / 2) * win.W + win.W / 2) * 4];
  EXPECT_GT(c[0], 200);  // the clear colour, magenta
  EXPECT_LT(c[1], 40);
  EXPECT_GT(c[2], 200);
  lighting_free();
}

}  // namespace
