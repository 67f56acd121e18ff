// The statue pass with a real GL context and the pack's statues on a flat field: each
// is drawn textured and lit by the sun, the tree turns to face the eye from afar and
// keeps its turn up close, and a statue whose texture is missing is not drawn. The
// pictures go to <build>/statue_shots/. Skipped without a display.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "core/gl/gl.h"
#include "core/gl/gl_test_util.h"
#include "core/image/image.h"
#include "core/model/model.h"
#include "core/texture/texture.h"
#include "sim/physics/shape.h"
#include "world/scene/scene.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_fixture.h"
#include "world/track/objects.h"

namespace {

struct Rgb {
  int r, g, b;
};

class StatuesGl : public ::testing::Test {
 protected:
  Terrain saved;
  Terrain *field = nullptr;
  int frag = 0, vert = 0;
  void SetUp() override {
    std::string home = test_dir("statues_gl_home");
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("VL_HOME", VL_GAME_DIR, 1);
    setenv("VL_NO_DIALOGS", "1", 1);
    field = field_make(7, 4.0f, [](int, int) { return 0.0f; });
    memcpy(&saved, terrain, sizeof(Terrain));
    memcpy(terrain, field, sizeof(Terrain));
    growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
  }
  void TearDown() override {
    TrackObjectInstance *st = (TrackObjectInstance *)track_statues.data;
    for (int i = 0; i < track_statues.count; i++) shape_free(st[i].shape);
    growvec_free(&track_statues);
    memcpy(terrain, &saved, sizeof(Terrain));
    FieldDeleter()(field);
    tex_cache_clear();
  }
  TrackObjectInstance &st(int i) { return ((TrackObjectInstance *)track_statues.data)[i]; }
  // The culling view the scene sets round statues_draw, from the camera of the last look().
  void cull_from_camera(int on) {
    statue_cull_view = {on, {eye[0], eye[1], eye[2]}, {0}, overlay_half_width, overlay_half_height};
    memcpy(statue_cull_view.rot, rot, sizeof rot);
  }

  // Camera at eye looking at centre; rot's columns are the camera's x, y and z (back) axes.
  float rot[9], eye[3];
  void look(gltest::Window &win, const float e[3], const float centre[3], const float sun[3]) {
    float z[3], x[3], y[3];
    for (int k = 0; k < 3; k++) eye[k] = e[k], z[k] = e[k] - centre[k];
    float l = sqrtf(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (float &v : z) v /= l;
    x[0] = z[2], x[1] = 0, x[2] = -z[0];
    l = sqrtf(x[0] * x[0] + x[2] * x[2]);
    x[0] /= l, x[2] /= l;
    y[0] = z[1] * x[2] - z[2] * x[1], y[1] = z[2] * x[0] - z[0] * x[2], y[2] = z[0] * x[1] - z[1] * x[0];
    for (int r = 0; r < 3; r++) rot[r * 3 + 0] = x[r], rot[r * 3 + 1] = y[r], rot[r * 3 + 2] = z[r];
    glClearColor(0.55f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene_projection(win.W, win.H);
    float m[16] = {rot[0], rot[1], rot[2], 0, rot[3], rot[4], rot[5], 0, rot[6], rot[7], rot[8], 0, 0, 0, 0, 1};
    glLoadMatrixf(m);  // the transpose of rot: world to camera
    glTranslatef(-eye[0], -eye[1], -eye[2]);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glDisable(GL_FOG);
    // the ground, untextured
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3ub(110, 90, 60);
    glBegin(GL_QUADS);
    glVertex3f(eye[0] - 400, 0, eye[2] - 400);
    glVertex3f(eye[0] - 400, 0, eye[2] + 400);
    glVertex3f(eye[0] + 400, 0, eye[2] + 400);
    glVertex3f(eye[0] + 400, 0, eye[2] - 400);
    glEnd();
    // the sun as the scene sets it
    const float pos[4] = {sun[0], sun[1], sun[2], 0}, amb[4] = {0.3f, 0.3f, 0.32f, 1},
                col[4] = {0.9f, 0.88f, 0.82f, 1}, global[4] = {0.1f, 0.1f, 0.1f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, col);
    glLightfv(GL_LIGHT0, GL_SPECULAR, col);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.75f);
  }
  // Window pixel (from the top) of a world point, as the camera sees it.
  void project(gltest::Window &win, const float p[3], int *px, int *py) {
    float d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]}, c[3];
    for (int k = 0; k < 3; k++) c[k] = d[0] * rot[0 * 3 + k] + d[1] * rot[1 * 3 + k] + d[2] * rot[2 * 3 + k];
    *px = (int)(win.W * 0.5f * (1 + c[0] / -c[2] / overlay_half_width));
    *py = (int)(win.H * 0.5f * (1 - c[1] / -c[2] / overlay_half_height));
  }
  // Mean colour of a 5 x 5 patch around a world point.
  Rgb at(gltest::Window &win, const std::vector<unsigned char> &px, float x, float y, float z) {
    float p[3] = {x, y, z};
    int cx, cy;
    project(win, p, &cx, &cy);
    int n = 0, r = 0, g = 0, b = 0;
    for (int j = cy - 2; j <= cy + 2; j++)
      for (int i = cx - 2; i <= cx + 2; i++) {
        if (i < 0 || j < 0 || i >= win.W || j >= win.H) continue;
        const unsigned char *q = &px[((size_t)j * win.W + i) * 4];
        r += q[0], g += q[1], b += q[2], n++;
      }
    if (!n) return {-1, -1, -1};
    return {r / n, g / n, b / n};
  }
  void save(gltest::Window &win, const std::vector<unsigned char> &px, const char *name) {
    std::string dir = std::string(VL_BINARY_DIR) + "/statue_shots";
    std::string cmd = "mkdir -p '" + dir + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::vector<uint8_t> rgb((size_t)win.W * win.H * 3);
    // pngio writes rows bottom-up as GL reads them
    for (int y = 0; y < win.H; y++)
      for (int x = 0; x < win.W; x++)
        for (int k = 0; k < 3; k++)
          rgb[((size_t)(win.H - 1 - y) * win.W + x) * 3 + k] = px[((size_t)y * win.W + x) * 4 + k];
    EXPECT_EQ(pngio_write_rgb((dir + "/" + name).c_str(), rgb.data(), win.W, win.H), 1);
  }
};

// Frees the models (their display lists belong to this test's context) before the
// window closes: declared after the window, it goes first.
struct ModelsOfThisWindow {
  ModelsOfThisWindow() { model_generation++; }
  ~ModelsOfThisWindow() {
    model_generation++;
    model_purge();
  }
};

const float kEye[3] = {500, 5.5f, 522}, kCentre[3] = {501, 3.0f, 500};

void place_statues() {
  ASSERT_EQ(statue_add(493, 0, 506, 0.3f, "@haybale.kq", "@haybale.png", "@haybale.shp"), 0);
  ASSERT_EQ(statue_add(504, 0, 505, -0.2f, "@tuffblock.kq", "@tuffblock.png", "@tuffblock.shp"), 1);
  ASSERT_EQ(statue_add(499, 0, 494, -4 * 3.14159265f, "@banner.kq", "@banner.png", "@banner.shp"), 2);
  ASSERT_EQ(statue_add(515, 0, 462, 4.0f, "@tree.kq", "@tree.png", "@tree.shp"), 3);
  // a model whose texture is missing, and a model that is missing
  ASSERT_EQ(statue_add(497, 0, 510, 0, "@haybale.kq", "@no_such_texture.png", nullptr), 4);
  ASSERT_EQ(statue_add(506, 0, 511, 0, "@no_such_model.kq", "@haybale.png", nullptr), 5);
}

// In a test's window: the GL entry points, fixed function as with shaders off, and the
// statues placed. Returns the fragment-shader flag the test puts back at its end.
int fixed_function_statues() {
  gl_ext_init();
  int frag = gl_has_fragment_shader;
  gl_has_fragment_shader = gl_has_vertex_shader = 0;
  place_statues();
  return frag;
}

}  // namespace

TEST_F(StatuesGl, DrawnTexturedAndLitMissingOnesLeftOut) {
  GL_WINDOW_OR_SKIP(win, 640, 480);
  ModelsOfThisWindow models;
  frag = fixed_function_statues();
  ASSERT_NE(st(0).texture, 0u);
  EXPECT_EQ(st(4).texture, 0u);
  EXPECT_EQ(st(5).model, nullptr);

  const float front_sun[3] = {0.3f, 0.6f, 0.74f}, back_sun[3] = {-0.3f, 0.6f, -0.74f};
  look(win, kEye, kCentre, front_sun);
  statues_draw(eye);
  std::vector<unsigned char> lit = win.read();
  save(win, lit, "statues_front_lit.png");
  look(win, kEye, kCentre, back_sun);
  statues_draw(eye);
  std::vector<unsigned char> back = win.read();
  save(win, back, "statues_back_lit.png");

  Rgb bale = at(win, lit, 493, 0.9f, 507.1f), block = at(win, lit, 504, 1.2f, 507.0f);
  Rgb tree = at(win, lit, 515, 17, 462), missing = at(win, lit, 497, 0.8f, 511.1f);
  EXPECT_TRUE(bale.r > bale.b + 50 && bale.g > bale.b + 25) << "straw: " << bale.r << " " << bale.g << " " << bale.b;
  EXPECT_TRUE(block.b > block.r + 60) << "blue foam: " << block.r << " " << block.g << " " << block.b;
  EXPECT_TRUE(tree.g > tree.r && tree.g > tree.b) << "leaves: " << tree.r << " " << tree.g << " " << tree.b;
  EXPECT_TRUE(abs(missing.r - 110) < 8 && abs(missing.g - 90) < 8 && abs(missing.b - 60) < 8)
      << "a statue without its texture is not drawn: " << missing.r << " " << missing.g << " " << missing.b;
  // the faces towards the eye are sunlit in the first picture, in shade in the second
  Rgb bale_back = at(win, back, 493, 0.9f, 507.1f), block_back = at(win, back, 504, 1.2f, 507.0f);
  EXPECT_GT(bale.r + bale.g, bale_back.r + bale_back.g + 120);
  EXPECT_GT(block.b, block_back.b + 60);

  // closer views for a person to look at; the banner's cloth reads from behind as well
  struct View {
    const char *name;
    float eye[3], centre[3];
  } views[] = {
      {"tree.png", {515, 9, 494}, {515, 14, 462}},
      {"tree_crown.png", {515, 17, 481}, {515, 17, 462}},
      {"bale_block.png", {500, 3.5f, 515}, {498.5f, 1, 505}},
      {"banner_behind.png", {501, 3.5f, 482}, {499, 2, 494}},
  };
  std::vector<unsigned char> behind;
  for (const View &v : views) {
    look(win, v.eye, v.centre, front_sun);
    statues_draw(eye);
    std::vector<unsigned char> px = win.read();
    save(win, px, v.name);
    if (strcmp(v.name, "banner_behind.png") == 0) behind = px;  // the last view: at() uses its camera
  }
  Rgb print = at(win, behind, 499, 2.65f, 494);  // above the lettering
  EXPECT_TRUE(print.b > print.r + 20 && print.b > print.g + 15) << "navy print: " << print.r << " " << print.g << " " << print.b;
  gl_has_fragment_shader = frag;
}

TEST_F(StatuesGl, TreeFacesTheEyeFromAfarAndKeepsItsTurnUpClose) {
  GL_WINDOW_OR_SKIP(win, 320, 240);
  ModelsOfThisWindow models;
  frag = fixed_function_statues();
  const float sun[3] = {0.3f, 0.8f, 0.5f};
  TrackObjectInstance &tree = st(3);
  struct Case {
    float eye[3];
    bool turns;
  } cases[] = {
      {{515, 6, 520}, true},    // 58 ft south
      {{560, 6, 462}, true},    // 45 ft east
      {{515 - 8, 6, 462 + 8}, false},  // 11 ft: inside the face radius of 16 ft
  };
  for (const Case &c : cases) {
    float before[9];
    memcpy(before, tree.rot, sizeof before);
    const float centre[3] = {515, 10, 462};
    look(win, c.eye, centre, sun);
    statues_draw(eye);
    float dx = c.eye[0] - 515, dz = c.eye[2] - 462, l = hypotf(dx, dz);
    if (c.turns) {
      // the model's z axis (third column) points at the eye, its y axis stays up
      EXPECT_NEAR(tree.rot[2], dx / l, 1e-4);
      EXPECT_NEAR(tree.rot[8], dz / l, 1e-4);
      EXPECT_NEAR(tree.rot[4], 1.0f, 1e-6);
      std::vector<unsigned char> px = win.read();
      save(win, px, c.eye[0] > 550 ? "tree_east.png" : "tree_south.png");
      Rgb crown = at(win, px, 515, 17, 462);
      EXPECT_TRUE(crown.g > crown.r && crown.g > crown.b) << crown.r << " " << crown.g << " " << crown.b;
    } else {
      for (int k = 0; k < 9; k++) EXPECT_EQ(tree.rot[k], before[k]) << k;
    }
  }
  std::vector<unsigned char> px = win.read();
  save(win, px, "tree_close.png");
  gl_has_fragment_shader = frag;
}

// While the scene culls, a statue wholly behind the eye is not sent to GL, and every
// statue in view still is: the picture stays the same.
TEST_F(StatuesGl, OutsideTheCullingViewNotSentSamePicture) {
  GL_WINDOW_OR_SKIP(win, 320, 240);
  ModelsOfThisWindow models;
  frag = fixed_function_statues();
  // behind the eye, which looks north (towards -z)
  ASSERT_EQ(statue_add(500, 0, 540, 0, "@haybale.kq", "@haybale.png", nullptr), 6);
  const float sun[3] = {0.3f, 0.6f, 0.74f};
  auto draw = [&](int cull, int32_t *triangles) {
    look(win, kEye, kCentre, sun);
    cull_from_camera(cull);
    model_triangles_drawn = 0;
    statues_draw(eye);
    statue_cull_view.on = 0;
    *triangles = model_triangles_drawn;
    return win.read();
  };
  int32_t all = 0, culled = 0, without = 0;
  std::vector<unsigned char> every = draw(0, &all), seen = draw(1, &culled);
  EXPECT_EQ(seen, every);
  EXPECT_LT(culled, all);
  st(6).texture = 0;  // the one behind left out by hand: the same triangles as culling
  draw(0, &without);
  EXPECT_EQ(culled, without);
  gl_has_fragment_shader = frag;
}

// A face-the-eye statue behind the eye is culled but still turns as it would when
// drawn, so when the camera turns round up close it shows the turn it had from afar.
TEST_F(StatuesGl, CulledTreeStillTurnsToTheEye) {
  GL_WINDOW_OR_SKIP(win, 320, 240);
  ModelsOfThisWindow models;
  frag = fixed_function_statues();
  TrackObjectInstance &tree = st(3);  // at (515, 462), face radius 16
  const float sun[3] = {0.3f, 0.8f, 0.5f};
  float turned[2][9];
  for (int cull = 0; cull < 2; cull++) {
    for (int k = 0; k < 9; k++) tree.rot[k] = (k % 4 == 0) ? 1.0f : 0.0f;
    // 40 ft east of the tree, looking further east: the tree is behind the eye
    const float from[3] = {555, 6, 470}, ahead[3] = {600, 6, 470};
    look(win, from, ahead, sun);
    cull_from_camera(cull);
    model_triangles_drawn = 0;
    statues_draw(eye);
    statue_cull_view.on = 0;
    memcpy(turned[cull], tree.rot, sizeof turned[cull]);
  }
  for (int k = 0; k < 9; k++) EXPECT_FLOAT_EQ(turned[1][k], turned[0][k]) << k;
  EXPECT_NEAR(turned[1][2], 40 / hypotf(40, 8), 1e-4) << "faces east, towards the eye";
  gl_has_fragment_shader = frag;
}
