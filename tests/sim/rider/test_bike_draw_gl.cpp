// With a real GL context: a bike of the starter pack with its rider drawn from the
// side, the front and above (screenshots in the build folder), the pieces each view
// draws, and the number plate. Skipped without a display.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/image/image.h"
#include "core/gl/gl.h"
#include "core/model/model.h"
#include "core/texture/texture.h"
#include "core/ui/text.h"
#include "platform/wexo.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/rider/rider.h"
#include "sim/ride_harness.h"

namespace {

struct Shot {
  const char *name;
  float eye[3], centre[3], up[3];
};

class BikeDrawGl : public ::testing::Test {
 protected:
  static WexoWindow *win;
  static int W, H;
  static void SetUpTestSuite() {
    ride_data_folders(VL_GAME_DIR);
    setenv("VL_NO_DIALOGS", "1", 1);
    win = wexo_gl_open("bike", 1024, 768, 24, 0, 16, 0, 0);
    if (win) gl_ext_init();
    // the fixed-function path unless a test builds the programs, as the shell does with
    // the shader setting off
    frag = gl_has_fragment_shader, vert = gl_has_vertex_shader;
    gl_has_fragment_shader = gl_has_vertex_shader = 0;
  }
  static int frag, vert;
  static void TearDownTestSuite() {
    if (win) wexo_gl_close(win);
    win = nullptr;
  }
  void SetUp() override {
    if (!win) GTEST_SKIP() << "no display for a GL window";
    FrameInfo *fi = nullptr;
    for (int i = 0; i < 100 && !fi; i++) {
      fi = wexo_gl_begin_frame(win);
      if (!fi) wexo_sleep(0, 10000);
    }
    ASSERT_NE(fi, nullptr);
    W = fi->width, H = fi->height;
    ride_begin();
    static int fonts;
    if (!fonts++) fonts_load();  // the plate digits
  }
  void TearDown() override {
    if (!win) return;
    ride_end();
    wexo_gl_end_frame(win);
  }

  // Camera, light and clear for one view.
  void camera(const Shot &s) {
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float a = (float)W / (float)H, n = 0.5f;
    glFrustum(-a * n * 0.5f, a * n * 0.5f, -n * 0.5f, n * 0.5f, n, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    float f[3], u[3], r[3];
    for (int k = 0; k < 3; k++) f[k] = s.centre[k] - s.eye[k];
    float fl = sqrtf(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float &v : f) v /= fl;
    r[0] = f[1] * s.up[2] - f[2] * s.up[1];
    r[1] = f[2] * s.up[0] - f[0] * s.up[2];
    r[2] = f[0] * s.up[1] - f[1] * s.up[0];
    float rl = sqrtf(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (float &v : r) v /= rl;
    u[0] = r[1] * f[2] - r[2] * f[1];
    u[1] = r[2] * f[0] - r[0] * f[2];
    u[2] = r[0] * f[1] - r[1] * f[0];
    GLfloat m[16] = {r[0], u[0], -f[0], 0, r[1], u[1], -f[1], 0, r[2], u[2], -f[2], 0, 0, 0, 0, 1};
    glMultMatrixf(m);
    glTranslatef(-s.eye[0], -s.eye[1], -s.eye[2]);
    const GLfloat dir[4] = {0.4f, 0.8f, -0.45f, 0}, amb[4] = {0.35f, 0.35f, 0.38f, 1},
                  dif[4] = {0.85f, 0.83f, 0.78f, 1}, spec[4] = {0.6f, 0.6f, 0.6f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, dir);
    glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
    glLightfv(GL_LIGHT0, GL_SPECULAR, spec);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glEnable(GL_NORMALIZE);
    glFogf(GL_FOG_DENSITY, 0);  // the shader programs always apply the fog
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0.55f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // a ground plane at y = 0 under the bike
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.45f, 0.36f, 0.25f);
    glBegin(GL_QUADS);
    const float gx = s.centre[0], gz = s.centre[2];
    glVertex3f(gx - 60, 0, gz - 60);
    glVertex3f(gx - 60, 0, gz + 60);
    glVertex3f(gx + 60, 0, gz + 60);
    glVertex3f(gx + 60, 0, gz - 60);
    glEnd();
    glColor3f(1, 1, 1);
  }

  std::vector<uint8_t> grab(const char *name) {
    std::vector<uint8_t> px((size_t)W * H * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    std::string path = std::string(VL_BINARY_DIR) + "/" + name;
    EXPECT_EQ(pngio_write_rgb(path.c_str(), px.data(), W, H), 1) << path;
    return px;
  }
};
WexoWindow *BikeDrawGl::win;
int BikeDrawGl::frag, BikeDrawGl::vert;
int BikeDrawGl::W, BikeDrawGl::H;

// Pixels that are neither sky nor ground.
int drawn_pixels(const std::vector<uint8_t> &px) {
  int n = 0;
  for (size_t i = 0; i + 2 < px.size(); i += 3) {
    int r = px[i], g = px[i + 1], b = px[i + 2];
    bool sky = abs(r - 140) < 6 && abs(g - 178) < 6 && abs(b - 229) < 6;
    bool ground = abs(r - 115) < 6 && abs(g - 92) < 6 && abs(b - 64) < 6;
    if (!sky && !ground) n++;
  }
  return n;
}

TEST_F(BikeDrawGl, SideFrontAndTopViews) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->frame_mesh, nullptr);
  ASSERT_NE(b->rider_body_mesh, nullptr);
  const dReal *c = dBodyGetPosition(b->body[BIKE_FRAME]);
  float cx = (float)c[0], cy = (float)c[1], cz = (float)c[2];
  const Shot shots[] = {
      {"bike_side.png", {cx + 11, cy + 1.5f, cz}, {cx, cy + 0.9f, cz}, {0, 1, 0}},
      {"bike_front.png", {cx - 2, cy + 2.0f, cz - 9}, {cx, cy + 0.9f, cz}, {0, 1, 0}},
      {"bike_top.png", {cx + 0.5f, cy + 12, cz + 0.5f}, {cx, cy, cz}, {0, 0, -1}},
      {"rider_side.png", {cx + 6, cy + 1.5f, cz + 0.5f}, {cx, cy + 1.2f, cz + 0.5f}, {0, 1, 0}},
      {"rider_left.png", {cx - 6, cy + 1.5f, cz + 0.5f}, {cx, cy + 1.2f, cz + 0.5f}, {0, 1, 0}},
      {"bike_back.png", {cx + 4, cy + 3.0f, cz + 10}, {cx, cy + 1.2f, cz}, {0, 1, 0}},
  };
  for (const Shot &s : shots) {
    camera(s);
    bike_draw(b, 0, s.eye);
    std::vector<uint8_t> px = grab(s.name);
    EXPECT_GT(drawn_pixels(px), W * H / 40) << s.name;
  }
  // thrown off: the feet go to the loose limb points behind the pegs, the rear drawn
  b->crash_timer = 300;
  const float lp[3] = {cx - 0.8f, 0.6f, cz + 2.2f}, rp[3] = {cx + 0.9f, 1.4f, cz + 2.6f};
  for (int k = 0; k < 3; k++) b->left_limb_pos[k] = lp[k], b->right_limb_pos[k] = rp[k];
  const Shot crash = {"bike_crashed.png", {cx + 9, cy + 2.5f, cz + 4}, {cx, cy + 0.9f, cz + 0.5f},
                      {0, 1, 0}};
  camera(crash);
  model_vertices_drawn = 0;
  bike_draw(b, 0, crash.eye);
  EXPECT_GT(drawn_pixels(grab(crash.name)), W * H / 40);
  b->crash_timer = 0;
}

int vertices(const Model *m) {
  int n = 0;
  for (; m; m = m->next_part) n += m->vertex_count;
  return n;
}

// Each view draws its meshes (both passes): the swingarm and rear wheel are hidden from
// the rider's own view while riding, the first-person body replaces the body in view 2.
TEST_F(BikeDrawGl, ViewsDrawTheirMeshes) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  ASSERT_NE(b, nullptr);
  const Shot s = {"", {1034, 5, 1024}, {1024, 2, 1024}, {0, 1, 0}};
  camera(s);
  int bike = vertices(b->frame_mesh) + vertices(b->fork_upper_mesh) + vertices(b->fork_lower_mesh) +
             vertices(b->front_wheel_mesh) + vertices(b->front_plate_mesh) +
             vertices(b->side_plates_mesh);
  int rear = vertices(b->swingarm_mesh) + vertices(b->rear_wheel_mesh);
  int rider = vertices(b->rider_body_mesh), fp = vertices(b->fp_body_mesh);
  int head = vertices(b->head_mesh), plate = vertices(b->rider_plate_mesh);
  ASSERT_TRUE(rear > 0 && rider > 0 && fp > 0 && head > 0 && plate > 0);
  struct Case {
    int view, crash, want;
  } cases[] = {
      {0, 0, bike + rear + rider + head + plate},
      {1, 0, bike},
      {2, 0, bike + fp},
      {1, 40, bike + rear},
      {2, 40, bike + rear + fp},
      {0, 40, bike + rear + rider + head + plate},
  };
  for (const Case &c : cases) {
    b->crash_timer = c.crash;
    model_vertices_drawn = 0;
    bike_draw(b, c.view, s.eye);
    EXPECT_EQ(model_vertices_drawn, c.want) << "view " << c.view << " crash " << c.crash;
  }
  b->crash_timer = 0;
  // no context: nothing drawn, nothing counted
}

// The view of camera() for bike_draw's culling: rotation row by row (columns right,
// up, back) and the half extents at depth 1 of its frustum.
BikeCullView cull_view(const Shot &s, int W, int H) {
  BikeCullView v = {};
  float f[3], u[3], r[3];
  for (int k = 0; k < 3; k++) f[k] = s.centre[k] - s.eye[k];
  float fl = sqrtf(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (float &x : f) x /= fl;
  r[0] = f[1] * s.up[2] - f[2] * s.up[1];
  r[1] = f[2] * s.up[0] - f[0] * s.up[2];
  r[2] = f[0] * s.up[1] - f[1] * s.up[0];
  float rl = sqrtf(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  for (float &x : r) x /= rl;
  u[0] = r[1] * f[2] - r[2] * f[1];
  u[1] = r[2] * f[0] - r[0] * f[2];
  u[2] = r[0] * f[1] - r[1] * f[0];
  for (int k = 0; k < 3; k++) {
    v.eye[k] = s.eye[k];
    v.rot[3 * k] = r[k], v.rot[3 * k + 1] = u[k], v.rot[3 * k + 2] = -f[k];
  }
  v.half_w = 0.5f * (float)W / (float)H;
  v.half_h = 0.5f;
  v.on = 1;
  return v;
}

// Skipping the meshes outside the view never changes the picture, for views that see
// the whole bike, a part of it (the rider thrown off, limbs loose) or none of it.
TEST_F(BikeDrawGl, CullingKeepsThePicture) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  ASSERT_NE(b, nullptr);
  const dReal *c = dBodyGetPosition(b->body[BIKE_FRAME]);
  float cx = (float)c[0], cy = (float)c[1], cz = (float)c[2];
  struct Case {
    Shot shot;
    int crash;
    const char *seen;  // "all", "part" (some meshes skipped), "some" (drawn) or "none"
  } cases[] = {
      {{"", {cx + 11, cy + 1.5f, cz}, {cx, cy + 0.9f, cz}, {0, 1, 0}}, 0, "all"},
      // close by the front wheel's left side: the rear of the bike is out of view
      {{"", {cx - 2.5f, cy - 0.5f, cz - 2.5f}, {cx, cy - 0.9f, cz - 2.5f}, {0, 1, 0}}, 0, "part"},
      // the front wheel at the left edge of a view from the right
      {{"", {cx + 4, cy, cz + 1}, {cx + 2, cy - 0.5f, cz - 4}, {0, 1, 0}}, 0, "part"},
      // thrown off, the feet out behind: looking down on the left foot
      {{"", {cx - 1.5f, 3.5f, cz + 3.2f}, {cx - 1.5f, 0, cz + 3.2f}, {0, 0, -1}}, 300, "some"},
      {{"", {cx, cy + 1, cz - 12}, {cx, cy + 1, cz - 30}, {0, 1, 0}}, 0, "none"},
  };
  for (const Case &k : cases) {
    b->crash_timer = k.crash;
    const float lp[3] = {cx - 1.5f, 0.3f, cz + 3.2f}, rp[3] = {cx + 1.4f, 0.5f, cz + 3};
    for (int i = 0; i < 3; i++) b->left_limb_pos[i] = lp[i], b->right_limb_pos[i] = rp[i];
    std::vector<uint8_t> px[2];
    int tris[2];
    for (int on = 0; on < 2; on++) {
      camera(k.shot);
      bike_cull_view = cull_view(k.shot, W, H);
      bike_cull_view.on = on;
      model_triangles_drawn = 0;
      bike_draw(b, 0, k.shot.eye);
      tris[on] = model_triangles_drawn;
      px[on].resize((size_t)W * H * 3);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, px[on].data());
    }
    bike_cull_view.on = 0;
    EXPECT_TRUE(px[0] == px[1]) << k.seen << " " << k.shot.eye[0] - cx;
    if (!strcmp(k.seen, "all")) {
      EXPECT_EQ(tris[1], tris[0]);
    } else if (!strcmp(k.seen, "part")) {
      EXPECT_TRUE(tris[1] > 0 && tris[1] < tris[0]) << tris[1] << " of " << tris[0];
    } else if (!strcmp(k.seen, "some")) {
      EXPECT_GT(drawn_pixels(px[1]), 1000);
    } else {
      EXPECT_EQ(tris[1], 0);
    }
  }
  b->crash_timer = 0;
}

// The coarser levels look like the full bike from the distances they are used at: few
// pixels differ much between the full meshes and the level drawn there.
TEST_F(BikeDrawGl, FarLevelsLookLikeTheFullBike) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->frame_mesh->next_lod, nullptr);
  const dReal *c = dBodyGetPosition(b->body[BIKE_FRAME]);
  float cx = (float)c[0], cy = (float)c[1], cz = (float)c[2];
  const float scale = model_lod_scale, bias = model_lod_bias;
  // distance, and the share of the bike's pixels allowed to differ (a small picture
  // changes more with every silhouette pixel)
  const struct {
    float d, share;
  } cases[] = {{40, 0.1f}, {80, 0.15f}, {150, 0.25f}};
  for (const auto &k : cases) {
    const float d = k.d;
    const Shot s = {"", {cx + d * 0.8f, cy + d * 0.25f, cz - d * 0.55f}, {cx, cy + 0.9f, cz}, {0, 1, 0}};
    std::vector<uint8_t> px[2];
    int tris[2];
    for (int full = 0; full < 2; full++) {
      model_lod_scale = full ? 1e-6f : 1.0f;
      model_lod_bias = 0;
      camera(s);
      model_triangles_drawn = 0;
      bike_draw(b, 0, s.eye);
      tris[full] = model_triangles_drawn;
      px[full] = grab((std::string(full ? "bike_far_full_" : "bike_far_level_") + std::to_string((int)d) + ".png").c_str());
    }
    int bike = drawn_pixels(px[1]), differ = 0;
    for (size_t i = 0; i + 2 < px[0].size(); i += 3) {
      int m = 0;
      for (int k = 0; k < 3; k++) m = std::max(m, abs(px[0][i + k] - px[1][i + k]));
      differ += m > 48;
    }
    EXPECT_LT(tris[0], tris[1] / 2) << d;
    EXPECT_GT(bike, 0);
    EXPECT_LT(differ, bike * k.share) << d << " ft";
  }
  model_lod_scale = scale, model_lod_bias = bias;
}

// The number shows on the front plate: white digits on the dark plate.
TEST_F(BikeDrawGl, FrontPlateShowsTheNumber) {
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->plate_texture, 0u);
  EXPECT_STREQ(b->plate_text, "1");
  // the plate's centre in the world, and where it lands on the screen
  const float *fu = b->model.fork_upper_pos, *fl = b->model.fork_lower_pos;
  float k[3] = {fl[0] - fu[0], fl[1] - fu[1], fl[2] - fu[2]};
  float kl = sqrtf(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
  const dReal *p = dBodyGetPosition(b->body[BIKE_FORK_UPPER]);
  float c[3] = {(float)p[0], (float)p[1] - k[1] / kl * 0.45f + 0.2f, (float)p[2] - 0.55f};
  const Shot s = {"plate_front.png", {c[0], c[1] + 0.3f, c[2] - 4}, {c[0], c[1], c[2]}, {0, 1, 0}};
  camera(s);
  bike_draw(b, 0, s.eye);
  std::vector<uint8_t> px = grab(s.name);
  int white = 0, dark = 0;
  for (int y = H / 2 - 60; y < H / 2 + 60; y++)
    for (int x = W / 2 - 60; x < W / 2 + 60; x++) {
      const uint8_t *q = &px[((size_t)y * W + x) * 3];
      if (q[0] > 200 && q[1] > 200 && q[2] > 200) white++;
      if (q[0] < 40 && q[1] < 40 && q[2] < 40) dark++;
    }
  EXPECT_GT(white, 300);
  EXPECT_GT(dark, 2000);
}

// The one bike skin with maps finds them; the others have none.
TEST_F(BikeDrawGl, NormalAndSpecularMapsOfASkin) {
  ride_flat_field(1.0f);
  Bike *a = ride_add_bike("crf250(2009)", 1000, 1000, 0);
  Bike *k = ride_add_bike("kx250f(2009)", 1010, 1000, 0);
  ASSERT_TRUE(a && k);
  EXPECT_NE(a->bike_normal_map, 0u);
  EXPECT_NE(a->bike_specular_map, 0u);
  EXPECT_EQ(k->bike_normal_map, 0u);
  EXPECT_EQ(k->bike_specular_map, 0u);
  EXPECT_STREQ(bike_bike_texture_name(a), "@crf250.png");
  EXPECT_STREQ(bike_wheel_texture_name(k), "@wheels.png");
}

// The starting gate stands tipped up (drop state 1: 3 pi / 16 about its hinge) before the
// drop and lies flat after it, beside a bike for scale.
TEST_F(BikeDrawGl, StartingGateUpAndDropped) {
  Model *gate = model_get("@startgate.kq");
  ASSERT_NE(gate, nullptr);
  uint32_t tex = tex_find("@startgate.ppm");
  EXPECT_NE(tex, 0u);
  ride_flat_field(1.0f);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  ASSERT_NE(b, nullptr);
  const Shot s = {"startgate.png", {1034, 5, 1012}, {1024, 1.5f, 1021}, {0, 1, 0}};
  camera(s);
  bike_draw(b, 0, s.eye);
  glEnable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex);
  const float a = 3 * 3.14159265f / 16;
  for (int up = 0; up < 2; up++) {
    // the gates stand 3 ft ahead of the start position
    const float pos[3] = {1024.0f + (up ? 0 : 3.2f), 0, 1024 - 3.0f + 1.11f};
    glPushMatrix();
    glTranslatef(pos[0], pos[1], pos[2]);
    if (up) glRotatef(-a * 180 / 3.14159265f, 1, 0, 0);
    model_draw_plain(gate, pos, s.eye);
    glPopMatrix();
  }
  std::vector<uint8_t> px = grab(s.name);
  EXPECT_GT(drawn_pixels(px), W * H / 40);
}

// With the shader programs: the program follows the maps a mesh has, and a specular map
// without a normal map is not used; the bike then draws without GL errors.
TEST_F(BikeDrawGl, ShaderProgramsFollowTheMaps) {
  if (!frag || !vert || gl_texture_units < 3)
    GTEST_SKIP() << "no shader programs or too few texture units";
  gl_has_fragment_shader = gl_has_vertex_shader = 1;
  ASSERT_EQ(shaders_init(), 1);
  struct Case {
    uint32_t nmap, smap;
    int program, unit1, unit2;
  } cases[] = {
      {0, 0, SHADER_LIT, 0, 0},
      {7, 0, SHADER_NORM_LIT, 1, 0},
      {7, 8, SHADER_NORM_SPEC_LIT, 1, 1},
      {0, 8, SHADER_LIT, 0, 0},
  };
  GLuint tex[3];
  glGenTextures(3, tex);
  for (const Case &c : cases) {
    bike_bind_skin_textures(tex[0], c.nmap ? tex[1] : 0, c.smap ? tex[2] : 0);
    EXPECT_EQ(shader_current, c.program) << c.nmap << " " << c.smap;
    gl_procs.ActiveTextureARB(GL_TEXTURE1_ARB);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), c.unit1 ? GL_TRUE : GL_FALSE);
    gl_procs.ActiveTextureARB(GL_TEXTURE2_ARB);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), c.unit2 ? GL_TRUE : GL_FALSE);
    gl_procs.ActiveTextureARB(GL_TEXTURE0_ARB);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, tex[0]);
  }
  bike_bind_second_texture(tex[1]);
  EXPECT_EQ(shader_current, SHADER_NORM_ENV);
  bike_bind_second_texture(0);
  EXPECT_EQ(shader_current, SHADER_ENV);
  shader_use(SHADER_FIXED);

  ride_flat_field(1.0f);
  Bike *b = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  ASSERT_NE(b, nullptr);
  const dReal *c = dBodyGetPosition(b->body[BIKE_FRAME]);
  const Shot s = {"bike_side_shaders.png", {(float)c[0] + 11, (float)c[1] + 1.5f, (float)c[2]},
                  {(float)c[0], (float)c[1] + 0.9f, (float)c[2]}, {0, 1, 0}};
  camera(s);
  while (glGetError() != GL_NO_ERROR) {
  }
  bike_draw(b, 0, s.eye);
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  EXPECT_EQ(shader_current, SHADER_FIXED);
  std::vector<uint8_t> px = grab(s.name);
  EXPECT_GT(drawn_pixels(px), W * H / 40);
  glDeleteTextures(3, tex);
  shader_free_all();
  gl_has_fragment_shader = gl_has_vertex_shader = 0;
}

}  // namespace
