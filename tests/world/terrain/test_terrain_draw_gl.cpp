// The starter track drawn with a real GL context under each ground-texture
// render method, from the start straight, along the back straight (the double
// and the whoops) and from above. Screenshots go to the build folder as
// terrain_<view>_method<m>.png. Skipped without a display.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>
#include "core/gl/gl.h"
#include "core/image/image.h"
#include "platform/wexo.h"
#include "shell/shell.h"
#include "world/terrain/ground.h"
#include "world/terrain/terrain.h"

namespace {

// The eye height is relative: draw_view adds the terrain height under x and z, so a view keeps its
// clearance if the track changes. The direction need not have unit length, as draw_view normalizes
// it.
struct View {
  const char *name;
  float eye[3];   // y above the ground under the eye
  float dir[3];
  float up[3];
};

// The order matters, since shots are compared between methods by index. The view from above looks
// along -y, so its up vector is -z: with y up, the cross product in look would be zero and
// normalize would divide by zero.
const View kViews[] = {
    {"start", {235, 7, 900}, {1, -0.13f, 0.02f}, {0, 1, 0}},
    {"double", {748, 12, 640}, {1, -0.2f, 0.05f}, {0, 1, 0}},
    {"whoops", {752, 10, 462}, {1, -0.22f, 0.0f}, {0, 1, 0}},
    {"berm", {655, 10, 925}, {1, -0.22f, -0.5f}, {0, 1, 0}},
    {"above", {512, 1000, 512}, {0, -1, 0}, {0, 0, -1}},
};

void normalize(float v[3]) {
  float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int k = 0; k < 3; k++) v[k] /= l;
}

// Builds the view matrix by hand: s = f x up points right and u = s x f is the true up, so up_in
// only has to be roughly upright. It must not be parallel to dir.
void look(const float eye[3], const float dir[3], const float up_in[3]) {
  float f[3] = {dir[0], dir[1], dir[2]}, up[3] = {up_in[0], up_in[1], up_in[2]};
  normalize(f);
  float s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
  normalize(s);
  float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  // OpenGL takes the matrix column by column, so s, u and -f end up as rows. The forward axis is
  // negated because GL looks down -z.
  float m[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
  // The last column is the rotated eye position negated, which moves the eye to the origin. The z
  // entry is positive because -f is already negated.
  m[12] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
  m[13] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
  m[14] = f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2];
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(m);
}

// Counts texture windows still in state 0, over the 4 x 4 slots of each level from
// ground_texture_first_level up. Levels below that are left out, so they cannot keep draw_view
// waiting.
int slots_unready(const Terrain *t) {
  int k = 0;
  for (int tl = ground_texture_first_level; tl < TERRAIN_TEX_LEVELS; tl++)
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) k += t->slot_state[tl][i][j] == 0;
  return k;
}

// Empty px means that no frame could be begun; the test asserts on that before it uses the
// picture.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
};

// One frame of a view: compose until every window is ready, then draw.
Shot draw_view(WexoWindow *win, Terrain *t, const View &v) {
  Shot shot;
  FrameInfo *fi = nullptr;
  // A frame may not be available at once, so a null result is retried up to 100 times with a sleep
  // between tries.
  for (int i = 0; i < 100 && !fi; i++) {
    fi = wexo_gl_begin_frame(win);
    if (!fi) wexo_sleep(0, 10000);
  }
  if (!fi) return shot;
  int W = fi->width, H = fi->height;
  window_width = W;
  window_height = H;
  float eye[3] = {v.eye[0], v.eye[1] + terrain_height(t, v.eye[0], v.eye[2]), v.eye[2]};
  float f[3] = {v.dir[0], v.dir[1], v.dir[2]};
  normalize(f);
  // The camera must be in place before the update loop, because the ground windows are composed
  // for the position and direction stored in the terrain.
  memcpy(t->camera_pos, eye, sizeof eye);
  memcpy(t->view_dir, f, sizeof f);
  // The earliest exit is at k = 3, so at least four updates run even if the slots look ready
  // sooner. After 200 rounds the frame is drawn with whatever is there, and the pixel checks
  // decide.
  for (int k = 0; k < 200; k++) {
    ground_update_textures(t);
    if (k > 2 && slots_unready(t) == 0) break;
  }
  glViewport(0, 0, W, H);
  glClearColor(0.55f, 0.7f, 0.9f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The half angle is 30 degrees, a vertical field of view of 60. At 800 x 450, half_h is about
  // 0.289 and half_w about 0.513.
  float near_ = 0.5f, half_h = near_ * tanf(30.0f * 3.14159265f / 180.0f), half_w = half_h * W / H;
  glFrustum(-half_w, half_w, -half_h, half_h, near_, 5000.0);
  look(eye, f, v.up);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  terrain_draw(t);
  glFinish();
  shot.w = W;
  shot.h = H;
  shot.px.resize((size_t)W * H * 3);
  // Rows are packed tightly to match the size of px. With the default alignment of 4, a row of 801
  // pixels (2403 bytes) would take 2404 and the read would run past the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The pixels are read before the frame is ended. Row 0 of the result is the bottom of the
  // window.
  glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, shot.px.data());
  wexo_gl_end_frame(win);
  return shot;
}

// Empties a private home folder and points the environment at it and at the game data, so a test
// doesn't touch the user's own files. Both tests call it before opening a window. If the shell
// command fails, the environment stays as it was.
std::string use_game_folder() {
  std::string home = std::string(VL_BINARY_DIR) + "/test_tmp/terrain/home_draw_gl";
  std::string cmd = "rm -rf '" + home + "' && mkdir -p '" + home + "'";
  if (system(cmd.c_str()) != 0) return home;
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  setenv("VL_HOME", VL_GAME_DIR, 1);
  setenv("VL_NO_DIALOGS", "1", 1);
  return home;
}

double mean_difference(const Shot &a, const Shot &b) {
  // Shots that cannot be compared give a huge value, so the callers' upper limits fail instead of
  // passing on an empty sum.
  if (a.px.size() != b.px.size() || a.px.empty()) return 1e9;
  double sum = 0;
  for (size_t k = 0; k < a.px.size(); k++) sum += abs((int)a.px[k] - (int)b.px[k]);
  return sum / (double)a.px.size();
}

TEST(TerrainDrawGl, StarterTrackUnderEachRenderMethod) {
  use_game_folder();
  WexoWindow *win = wexo_gl_open("terrain", 800, 450, 24, 0, 24, 0, 0);
  if (!win) GTEST_SKIP() << "no display for a GL window";
  ASSERT_TRUE(wexo_gl_ready());
  gl_ext_init();
  // These settings are globals shared with other tests in the process, so they are put back at the
  // end.
  int saved_first = ground_texture_first_level, saved_size = ground_texture_size;
  ground_texture_first_level = 0;
  ground_texture_size = 128;
  Terrain *t = terrain;
  // Indexed by method number, so entry 0 stays empty.
  std::vector<Shot> shots[4];
  for (int method = 1; method <= 3; method++) {
    ASSERT_EQ(terrain_load(t, "@rabbithill", method), 1) << method;
    EXPECT_EQ(t->render_method, method) << "llvmpipe offers every method";
    EXPECT_EQ(t->texture_dim, 128);
    for (const View &v : kViews) {
      Shot s = draw_view(win, t, v);
      ASSERT_FALSE(s.px.empty());
      std::string out = std::string(VL_BINARY_DIR) + "/terrain_" + v.name + "_method" + std::to_string(method) + ".png";
      EXPECT_EQ(pngio_write_rgb(out.c_str(), s.px.data(), s.w, s.h), 1);
      // the lower half is ground: textured (not the sky, not one flat colour)
      int sky = 0, dark = 0;
      long sum = 0, sum2 = 0;
      int count = 0;
      for (int y = 0; y < s.h / 2; y++)
        for (int x = 0; x < s.w; x++) {
          const uint8_t *p = &s.px[((size_t)y * s.w + x) * 3];
          // This is the clear colour of draw_view in bytes: 0.55, 0.7 and 0.9 times 255 give 140,
          // 178 and 229. Change both together, or the sky count stays at zero.
          if (p[0] == 140 && p[1] == 178 && p[2] == 229) sky++;
          if (p[0] + p[1] + p[2] < 15) dark++;
          sum += p[1];
          // Squares are summed in long: 180000 pixels of up to 65025 each can reach about 1.17e10,
          // more than 32 bits hold.
          sum2 += (long)p[1] * p[1];
          count++;
        }
      // Variance of green as the mean of squares minus the square of the mean; one flat colour
      // gives 0.
      double mean = (double)sum / count, var = (double)sum2 / count - mean * mean;
      // For 180000 pixels in the lower half, fewer than 3600 may be sky and fewer than 9000 nearly
      // black.
      EXPECT_LT(sky, count / 50) << v.name << " method " << method;
      EXPECT_LT(dark, count / 20) << v.name << " method " << method << ": placeholder or black ground";
      EXPECT_GT(var, 20.0) << v.name << " method " << method << ": the ground shows no detail";
      EXPECT_GT(t->ground_polygons, 500);
      shots[method].push_back(s);
    }
    if (method == 1) {
      // immediate mode ("--novertexarrays") draws the same fans one by one that the
      // arrays gather by texture, in every view
      int saved_arrays = no_vertex_arrays;
      no_vertex_arrays = 1;
      // Runs before terrain_free, so both ways of drawing use the same loaded terrain.
      for (size_t k = 0; k < shots[1].size(); k++) {
        Shot s = draw_view(win, t, kViews[k]);
        EXPECT_LT(mean_difference(s, shots[1][k]), 0.01) << kViews[k].name;
      }
      no_vertex_arrays = saved_arrays;
    }
    terrain_free(t);
  }
  // the three methods compose the same ground (filtering differs a little)
  for (size_t k = 0; k < shots[1].size() && k < shots[2].size() && k < shots[3].size(); k++) {
    // The limit is 12 steps out of 255, averaged over all channels, far looser than the 0.01 above
    // because the textures are made in different ways.
    EXPECT_LT(mean_difference(shots[1][k], shots[2][k]), 12.0) << kViews[k].name;
    EXPECT_LT(mean_difference(shots[1][k], shots[3][k]), 12.0) << kViews[k].name;
  }
  ground_texture_first_level = saved_first;
  ground_texture_size = saved_size;
  wexo_gl_close(win);
}

// Methods 2 and 3 with tile textures gone: the composed texture shows the
// placeholder checker instead of garbage or black.
TEST(TerrainDrawGl, MissingTileTextureComposesThePlaceholder) {
  use_game_folder();
  WexoWindow *win = wexo_gl_open("terrain", 640, 360, 24, 0, 24, 0, 0);
  if (!win) GTEST_SKIP() << "no display for a GL window";
  gl_ext_init();
  int saved_size = ground_texture_size;
  ground_texture_size = 64;
  Terrain *t = terrain;
  for (int method = 2; method <= 3; method++) {
    FrameInfo *fi = nullptr;
    for (int i = 0; i < 100 && !fi; i++) {
      fi = wexo_gl_begin_frame(win);
      if (!fi) wexo_sleep(0, 10000);
    }
    ASSERT_NE(fi, nullptr);
    window_width = fi->width;
    window_height = fi->height;
    ASSERT_EQ(terrain_load(t, "@rabbithill", method), 1);
    // Texture name 0 stands for no texture, so the tiles count as missing when the slot is
    // composed.
    memset(t->tile_textures, 0, sizeof t->tile_textures);
    GLuint target = t->slot_textures[0][0][0];
    if (method == 2) {
      // a drawable smaller than the texture cannot hold the composition: the slot waits
      window_width = 48;
      EXPECT_EQ(ground_compose_texture(t, target, 20, 20, 1), 0);
      window_width = fi->width;
    }
    ASSERT_EQ(ground_compose_texture(t, target, 20, 20, 1), 1);
    // Sized for the ground_texture_size of 64 set above; glGetTexImage writes the whole level and
    // takes no buffer size.
    std::vector<uint8_t> px(64 * 64 * 3);
    glBindTexture(GL_TEXTURE_2D, target);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    int black = 0, bright = 0;
    for (size_t k = 0; k < px.size(); k += 3) {
      if (px[k] < 8) black++;
      if (px[k] > 120) bright++;
    }
    // At least 820 of the 4096 texels must be dark and as many bright, judged by red alone. A
    // black or evenly grey texture fails one of the two counts.
    EXPECT_GT(black, 64 * 64 / 5) << method;
    EXPECT_GT(bright, 64 * 64 / 5) << method;
    wexo_gl_end_frame(win);
    terrain_free(t);
  }
  ground_texture_size = saved_size;
  wexo_gl_close(win);
}

}  // namespace
