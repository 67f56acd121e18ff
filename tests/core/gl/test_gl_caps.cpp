// Capability probing and the shader programs, on Mesa under the virtual display.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/gl/gl.h"
#include "core/image/image.h"
#include "core/texture/texture.h"
#include "core/gl/gl_test_util.h"

namespace {

TEST(GlExtensionToken, WholeTokensOnly) {
  struct Case {
    const char *list, *name;
    int want;
  } cases[] = {
      {"GL_ARB_multitexture GL_EXT_x", "GL_ARB_multitexture", 1},     // start
      {"GL_A GL_ARB_multitexture GL_B", "GL_ARB_multitexture", 1},    // middle
      {"GL_A GL_ARB_multitexture", "GL_ARB_multitexture", 1},         // end
      {"GL_ARB_multitexture_plus GL_B", "GL_ARB_multitexture", 0},    // prefix of a longer name
      {"GL_XGL_ARB_multitexture", "GL_ARB_multitexture", 0},          // suffix of a longer name
      {"GL_ARB_multitexture_plus GL_ARB_multitexture", "GL_ARB_multitexture", 1},  // later match
      {"GL_A GL_B", "GL_A GL_B", 0},                                  // a blank in the name
      {"GL_A", "", 0},
      {"", "GL_A", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(gl_extension_in(c.list, c.name), c.want) << c.list << " / " << c.name;
}

TEST(GlHeadless, NothingWithoutAContext) {
  ASSERT_FALSE(wexo_gl_ready());
  gl_ext_init();
  EXPECT_STREQ(gl_vendor, "NULL");
  EXPECT_STREQ(gl_extensions, "NULL");
  EXPECT_EQ(gl_has_fbo + gl_has_fragment_shader + gl_has_vertex_shader + gl_has_multitexture +
                gl_has_generate_mipmap,
            0);
  EXPECT_EQ(gl_texture_units, 1);
  EXPECT_EQ(gl_procs.ActiveTextureARB, nullptr);
  EXPECT_EQ(shaders_init(), 0);
  int before = shader_switches;
  shader_use(SHADER_LIT);
  EXPECT_EQ(shader_switches, before);
  EXPECT_EQ(shader_handle(SHADER_LIT), 0u);
  EXPECT_EQ(tex_find("@font.png"), 0u);
  uint8_t px[4 * 2] = {};
  EXPECT_EQ(tex_upload(px, 1, 1, 4, 0, 0), 0u);
  EXPECT_EQ(tex_make_text_plate("12", 16, 16), 0u);
}

TEST(GlCaps, ProbedAndLoggedAndProgramsBuild) {
  GL_WINDOW_OR_SKIP(win);
  GL_LOG_OR_SKIP();
  gl_ext_init();
  EXPECT_STRNE(gl_renderer, "NULL");
  EXPECT_STRNE(gl_version, "NULL");
  EXPECT_TRUE(strstr(gl_extensions, "GL_ARB_multitexture") != nullptr);
  // Mesa's software renderer offers all five.
  EXPECT_EQ(gl_has_multitexture, 1);
  EXPECT_EQ(gl_has_fbo, 1);
  EXPECT_EQ(gl_has_fragment_shader, 1);
  EXPECT_EQ(gl_has_vertex_shader, 1);
  EXPECT_EQ(gl_has_generate_mipmap, 1);
  EXPECT_GT(gl_texture_units, 2);
  EXPECT_NE(gl_procs.ActiveTextureARB, nullptr);
  EXPECT_NE(gl_procs.GenFramebuffersEXT, nullptr);
  EXPECT_NE(gl_procs.UniformMatrix3fvARB, nullptr);
  EXPECT_NE(gl_procs.VertexAttrib4NuivARB, nullptr);
  std::string log = gltest::log_text();
  EXPECT_NE(log.find(std::to_string(gl_texture_units) + " texture units\n"), std::string::npos)
      << log;

  ASSERT_EQ(shaders_init(), 1) << gltest::log_text();
  for (int s = 1; s < SHADER_SLOTS; s++) EXPECT_NE(shader_handle(s), 0u) << s;
  EXPECT_EQ(shader_handle(0), 0u);
  EXPECT_EQ(shader_handle(6), 0u);
  EXPECT_EQ(shader_current, 0);
  EXPECT_EQ(gltest::log_text().find("link status"), std::string::npos);

  // Samplers: nmap on unit 1, smap on unit 2; tex stays on 0.
  GLint v = -1;
  GLhandleARB nsl = shader_handle(SHADER_NORM_SPEC_LIT);
  gl_procs.GetUniformivARB(nsl, gl_procs.GetUniformLocationARB(nsl, "nmap"), &v);
  EXPECT_EQ(v, 1);
  gl_procs.GetUniformivARB(nsl, gl_procs.GetUniformLocationARB(nsl, "smap"), &v);
  EXPECT_EQ(v, 2);
  GLhandleARB ne = shader_handle(SHADER_NORM_ENV);
  gl_procs.GetUniformivARB(ne, gl_procs.GetUniformLocationARB(ne, "nmap"), &v);
  EXPECT_EQ(v, 1);

  // Redundant switches are skipped and not counted; out-of-range slots are ignored.
  int n0 = shader_switches;
  shader_use(SHADER_LIT);
  shader_use(SHADER_LIT);
  shader_use(7);
  shader_use(-1);
  EXPECT_EQ(shader_switches, n0 + 1);
  EXPECT_EQ(shader_current, SHADER_LIT);
  GLint cur = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &cur);
  EXPECT_EQ((GLhandleARB)cur, shader_handle(SHADER_LIT));

  // envmat holds the rotation itself (the array transposed, loaded column by column).
  const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  shader_set_envmat(m);
  EXPECT_EQ(shader_current, 0);
  for (int s : {SHADER_ENV, SHADER_NORM_ENV}) {
    GLhandleARB p = shader_handle(s);
    float got[9] = {};
    gl_procs.GetUniformfvARB(p, gl_procs.GetUniformLocationARB(p, "envmat"), got);
    // GL returns column-major: got[c * 3 + r] is row r, column c, which must equal m[r][c].
    for (int r = 0; r < 3; r++)
      for (int c = 0; c < 3; c++) EXPECT_EQ(got[c * 3 + r], m[r * 3 + c]) << s << " " << r << c;
  }
  shader_free_all();
  EXPECT_EQ(shader_handle(SHADER_LIT), 0u);
}

TEST(GlCaps, BrokenProgramLogsAndDeletesEverything) {
  GL_WINDOW_OR_SKIP(win);
  GL_LOG_OR_SKIP();
  gl_ext_init();
  ASSERT_EQ(shaders_init(), 1);
  GLhandleARB p = 0, vs = 0, fs = 0;
  // Both compile; the vertex shader has no main, so the link fails.
  EXPECT_EQ(shader_build(&p, &vs, &fs, "void helper() {}\n",
                         "void main() { gl_FragColor = vec4(1.0); }\n", "broken"),
            0);
  std::string log = gltest::log_text();
  EXPECT_NE(log.find("link status for broken:\n"), std::string::npos) << log;
  EXPECT_EQ(p, 0u);
  EXPECT_EQ(shader_handle(SHADER_LIT), 0u);  // earlier slots deleted too

  EXPECT_EQ(shader_build(&p, &vs, &fs, "void main() { gl_Position = ftransform(); }\n",
                         "void main() { gl_FragColor = vec4(1.0) }\n", "typo"),
            0);
  EXPECT_NE(gltest::log_text().find("fragment shader status for typo:\n"), std::string::npos);
}

// Draws a red-textured quad into the middle of the window and counts red pixels there.
static int textured_quad_red_pixels(gltest::Window &win) {
  uint8_t px[4 * 4 * 3 + 2 * 2 * 3 + 3];
  for (size_t i = 0; i < sizeof px; i += 3) {
    px[i] = 255;
    px[i + 1] = 0;
    px[i + 2] = 0;
  }
  uint32_t tid = tex_upload(px, 4, 4, 3, 0, 0);
  if (!tid) return -1;
  gltest::ortho_pixels(win.W, win.H);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  shader_use(SHADER_FIXED);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tid);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(100, 80);
  glTexCoord2f(0, 1);
  glVertex2f(100, 160);
  glTexCoord2f(1, 1);
  glVertex2f(220, 160);
  glTexCoord2f(1, 0);
  glVertex2f(220, 80);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  std::vector<unsigned char> got = win.read();
  int red = 0;
  for (int y = 80; y < 160; y++)
    for (int x = 100; x < 220; x++) {
      const unsigned char *q = &got[((size_t)y * win.W + x) * 4];
      red += q[0] > 200 && q[1] < 50 && q[2] < 50;
    }
  return red;
}

// The child half of the fall-back test: run with the shader extensions
// hidden by the driver (Mesa reads the override once per process, hence a process of its own,
// started by GlFallback.ExtensionsHidden).
TEST(GlFallbackChild, DISABLED_FixedFunctionPath) {
  GL_WINDOW_OR_SKIP(win);
  gl_ext_init();
  EXPECT_EQ(gl_has_fragment_shader, 0);
  EXPECT_EQ(gl_has_vertex_shader, 0);
  EXPECT_EQ(gl_has_multitexture, 1);
  EXPECT_EQ(shaders_init(), 0);
  EXPECT_EQ(shader_handle(SHADER_LIT), 0u);
  shader_use(SHADER_LIT);  // with nothing built, slot switching still only names program 0
  EXPECT_EQ(textured_quad_red_pixels(win), 120 * 80);
}

TEST(GlFallback, ExtensionsHidden) {
  {
    gltest::Window probe;
    if (!probe.open()) GTEST_SKIP() << "no display for a GL window";
  }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  pid_t pid = fork();
  if (pid == 0) {
    // Without the shader extensions Mesa offers no compatibility context above 2.1.
    setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_fragment_shader -GL_ARB_vertex_shader", 1);
    setenv("MESA_GL_VERSION_OVERRIDE", "2.1", 1);
    execl(self, self, "--gtest_also_run_disabled_tests",
          "--gtest_filter=GlFallbackChild.DISABLED_FixedFunctionPath", (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(GlCaps, ProgramsOnDrawTheTexturedQuad) {
  GL_WINDOW_OR_SKIP(win);
  gl_ext_init();
  ASSERT_EQ(shaders_init(), 1);
  EXPECT_EQ(textured_quad_red_pixels(win), 120 * 80);
}

}  // namespace

namespace {

static uint32_t solid_texture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::vector<uint8_t> px(img_chain_pixels(8, 8) * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = r;
    px[i + 1] = g;
    px[i + 2] = b;
    px[i + 3] = a;
  }
  return tex_upload(px.data(), 8, 8, 4, 0, 0);
}

// What each program draws for a quad facing the viewer under a light straight ahead: the
// lit ones the texture's colour (normal maps flat, no specular), the environment ones the
// angular map's colour for a reflection straight back, which lies a quarter of the map's
// height below its centre (there the map is green, above its centre red).
TEST(GlCaps, ProgramsComputeTheirColours) {
  GL_WINDOW_OR_SKIP(win, 64, 64);
  gl_ext_init();
  ASSERT_EQ(shaders_init(), 1);
  uint32_t base = solid_texture(200, 100, 50, 255);
  uint32_t flat = solid_texture(128, 128, 255, 255);
  uint32_t no_spec = solid_texture(0, 0, 0, 0);
  std::vector<uint8_t> env(img_chain_pixels(16, 16) * 4, 0);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) {
      uint8_t *p = &env[((size_t)y * 16 + x) * 4];
      p[y < 8 ? 0 : 1] = 255;
      p[3] = 255;
    }
  img_build_mips_rgba(env.data(), 16, 16);
  uint32_t envmap = tex_upload(env.data(), 16, 16, 4, 0, 0);
  ASSERT_TRUE(base && flat && no_spec && envmap);

  glViewport(0, 0, win.W, win.H);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, 1, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  const float light_pos[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light_pos);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_AMBIENT, black);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glFogf(GL_FOG_DENSITY, 0);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  shader_set_envmat(identity);

  struct Case {
    int slot;
    int r, g, b;
  } cases[] = {
      {SHADER_LIT, 200, 100, 50},     {SHADER_NORM_LIT, 200, 100, 50},
      {SHADER_NORM_SPEC_LIT, 200, 100, 50}, {SHADER_ENV, 0, 255, 0},
      {SHADER_NORM_ENV, 0, 255, 0},
  };
  for (const Case &c : cases) {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    bool env_slot = c.slot == SHADER_ENV || c.slot == SHADER_NORM_ENV;
    gl_procs.ActiveTextureARB(GL_TEXTURE2_ARB);
    glBindTexture(GL_TEXTURE_2D, no_spec);
    gl_procs.ActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, flat);
    gl_procs.ActiveTextureARB(GL_TEXTURE0_ARB);
    glBindTexture(GL_TEXTURE_2D, env_slot ? envmap : base);
    shader_use(c.slot);
    glColor4f(1, 1, 1, 1);
    glNormal3f(0, 0, 1);
    gl_procs.MultiTexCoord3fARB(GL_TEXTURE1_ARB, 1, 0, 0);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(-0.1f, -0.1f, -5);
    glTexCoord2f(1, 0);
    glVertex3f(0.1f, -0.1f, -5);
    glTexCoord2f(1, 1);
    glVertex3f(0.1f, 0.1f, -5);
    glTexCoord2f(0, 1);
    glVertex3f(-0.1f, 0.1f, -5);
    glEnd();
    shader_use(SHADER_FIXED);
    unsigned char p[4] = {};
    glReadPixels(win.W / 2, win.H / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_NEAR(p[0], c.r, 3) << c.slot;
    EXPECT_NEAR(p[1], c.g, 3) << c.slot;
    EXPECT_NEAR(p[2], c.b, 3) << c.slot;
  }
  EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
