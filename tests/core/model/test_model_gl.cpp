// Model drawing with a real GL context: display lists for static parts only, the two
// passes and their statistics, a textured quad's pixels. Skipped without a display.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/files/files_fixture.h"
#include "core/gl/gl.h"
#include "core/model/model.h"
#include "platform/wexo.h"
#include "shell/shell.h"

namespace {

class ModelGl : public FilesTest {
 protected:
  WexoWindow *w = nullptr;
  FrameInfo *fi = nullptr;
  void SetUp() override {
    FilesTest::SetUp();
    w = wexo_gl_open("models", 320, 240, 24, 0, 16, 0, 0);
    if (!w) GTEST_SKIP() << "no display for a GL window";
    for (int i = 0; i < 100 && !fi; i++) {
      fi = wexo_gl_begin_frame(w);
      if (!fi) wexo_sleep(0, 10000);
    }
    ASSERT_NE(fi, nullptr);
    gl_ext_init();
    model_lod_scale = 1;
    model_lod_bias = 0;
    no_vertex_arrays = 0;
  }
  void TearDown() override {
    if (w) {
      if (fi) wexo_gl_end_frame(w);
      wexo_gl_close(w);
    }
    FilesTest::TearDown();
  }
  Model *load(const std::string &text) {
    write_file(root + "/m.kq", text);
    return model_load_file((root + "/m.kq").c_str());
  }
};

// A unit quad in the plane z = 0 facing +z.
const char kQuad[] =
    "4 2\n"
    "-1 -1 0 0 0 1 0 0\n"
    "1 -1 0 0 0 1 1 0\n"
    "1 1 0 0 0 1 1 1\n"
    "-1 1 0 0 0 1 0 1\n"
    "0 1 2 0 2 3\n";

// Draws m by one of the three drawing paths: 0 the display lists, 1 vertex arrays,
// 2 immediate mode.
void draw_by_path(Model *m, int path, const float pos[3], const float eye[3]) {
  if (path == 0) {
    model_draw_plain(m, pos, eye);
  } else if (path == 1) {
    model_draw_arrays(m);
  } else {
    model_draw_immediate(m);
  }
}

TEST_F(ModelGl, ListsPassesAndStatistics) {
  const int saved = gl_has_fragment_shader;
  gl_has_fragment_shader = 0;
  Model *m = load(std::string("KQ1 8 0 1 1 1 ") + kQuad + "-1 0.5 1 1 1 " + kQuad);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m->display_list, 0u);               // static part: compiled at load
  EXPECT_EQ(m->next_part->display_list, 0u);    // reflective without shaders: per frame
  Model *skinned = load(
      "KQ2 1 x 1 0 1 1 1 3 1\n0 0 0 0 0 1 0 0 1\n1 0 0 0 0 1 1 0 1\n0 1 0 0 0 1 0 1 1\n0 1 2\n");
  ASSERT_NE(skinned, nullptr);
  EXPECT_EQ(skinned->display_list, 0u);
  Model *first_reflective = load(std::string("KQ1 -1 0.5 1 1 1 ") + kQuad + "8 0 1 1 1 " + kQuad);
  ASSERT_NE(first_reflective, nullptr);

  const float pos[3] = {0, 0, 0}, eye[3] = {0, 0, 5}, R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  model_vertices_drawn = model_triangles_drawn = 0;
  model_draw_plain(m, pos, eye);
  EXPECT_EQ(model_vertices_drawn, 4);  // stops at the reflective part
  EXPECT_EQ(model_triangles_drawn, 2);
  model_draw_reflective_plain(m, pos, eye, R);
  EXPECT_EQ(model_vertices_drawn, 8);  // only the reflective part
  model_vertices_drawn = 0;
  model_draw_plain(first_reflective, pos, eye);
  EXPECT_EQ(model_vertices_drawn, 0);
  model_draw_reflective_plain(first_reflective, pos, eye, R);
  EXPECT_EQ(model_vertices_drawn, 4);  // later opaque parts are skipped, not a stop
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  model_free_lods(m);
  model_free_lods(skinned);
  model_free_lods(first_reflective);
  gl_has_fragment_shader = saved;
}

// The quad drawn by each path (list, arrays, immediate) covers the middle of the view
// in the material's lit colour.
TEST_F(ModelGl, EveryPathDrawsTheQuad) {
  Model *m = load(std::string("KQ1 8 0 0 0 0 ") + kQuad);
  ASSERT_NE(m, nullptr);
  glViewport(0, 0, fi->width, fi->height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-2, 2, -2, 2, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  const float pos[3] = {0, 0, 0}, eye[3] = {0, 0, 5};
  for (int path = 0; path < 3; path++) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 0.5f, 0);
    draw_by_path(m, path, pos, eye);
    unsigned char px[4] = {0, 0, 0, 0};
    glReadPixels(fi->width / 2, fi->height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255) << path;
    EXPECT_NEAR(px[1], 128, 1) << path;
    unsigned char corner[4] = {9, 9, 9, 9};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
    EXPECT_EQ(corner[0], 0) << path;  // the quad spans half the view only
  }
  model_free_lods(m);
}

// Asked to, every drawing path culls the back faces of a closed box: seen from inside
// it shows nothing. An open box, or a closed one without the request, shows its far
// wall; the caller's culling is left as it was.
TEST_F(ModelGl, ClosedShellsCullTheirBackFaces) {
  // a box round the eye, faces turned outward; the open one lacks its x = -2 face
  auto box = [](bool open) {
    const int corner[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::string v, t;
    for (int c = 0; c < 8; c++)
      v += std::to_string((c & 1) * 4 - 2) + " " + std::to_string(((c >> 1) & 1) * 4 - 2) + " " +
           std::to_string(((c >> 2) & 1) * 4 - 2) + " 0 0 1 0 0\n";
    int faces = 0;
    for (int f = 0; f < 6; f++) {
      if (open && f == 4) continue;  // the face at x = -2
      const int *q = corner[f];
      t += std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(q[2]) + " " +
           std::to_string(q[0]) + " " + std::to_string(q[2]) + " " + std::to_string(q[3]) + "\n";
      faces++;
    }
    return "KQ1 8 0 0 0 0 8 " + std::to_string(2 * faces) + "\n" + v + t;
  };
  glViewport(0, 0, fi->width, fi->height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-0.1, 0.1, -0.1, 0.1, 0.1, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  const float pos[3] = {0, 0, 0}, eye[3] = {0, 0, 0};
  for (int open = 0; open < 2; open++) {
    Model *m = load(box(open));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->closed_triangles, open ? 0 : 12);
    for (int cull = 0; cull < 2; cull++) {
      for (int path = 0; path < 3; path++) {
        model_cull_closed = cull;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 0.5f, 0);
        draw_by_path(m, path, pos, eye);
        model_cull_closed = 0;
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE) << open << " " << path;
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(fi->width / 2, fi->height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[0], open || !cull ? 255 : 0) << "open " << open << " cull " << cull << " path " << path;
      }
    }
    model_free_lods(m);
  }
}

}  // namespace
