// The texture cache with a real context: uploads, wrap modes, sizes, the sweep and ".seq"
// frames swapped in as time goes on.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <ctype.h>

#include <string>
#include <vector>

#include "core/gl/gl_test_util.h"
#include "core/texture/texture.h"
#include "core/texture/texture_test_util.h"
#include "shell/shell.h"

namespace {

using textest::con_count;

static int level_width(uint32_t tid, int level) {
  GLint v = 0;
  glBindTexture(GL_TEXTURE_2D, tid);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &v);
  return v;
}
static int level_height(uint32_t tid, int level) {
  GLint v = 0;
  glBindTexture(GL_TEXTURE_2D, tid);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &v);
  return v;
}
static int tex_param(uint32_t tid, GLenum p) {
  GLint v = 0;
  glBindTexture(GL_TEXTURE_2D, tid);
  glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
  return v;
}
static std::vector<uint8_t> texels(uint32_t tid, int level, int w, int h) {
  std::vector<uint8_t> out((size_t)w * h * 4);
  glBindTexture(GL_TEXTURE_2D, tid);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

struct TexGl : ::testing::Test {
  void SetUp() override {
    tex_cache_clear();  // ids of an earlier test's context mean nothing in this one
    texture_generation = 0;
    texture_bytes = 0;
    texture_detail_reduction = 0;
    debug_level = 0;
    con_clear();
  }
  void TearDown() override {
    texture_generation = 0;
    texture_detail_reduction = 0;
  }
};

TEST_F(TexGl, SameNameSameTextureAndCaseMismatchWarnsOnce) {
  GL_WINDOW_OR_SKIP(win);
  textest::TempDir d;
  std::string path = textest::write_k(d, "bale.k7", 16, 16, 4, 3);
  uint32_t a = tex_find(path.c_str());
  ASSERT_NE(a, 0u);
  EXPECT_EQ(tex_find(path.c_str()), a);
  std::string upper = path;
  for (size_t i = upper.rfind('/') + 1; i < upper.size(); i++) upper[i] = (char)toupper(upper[i]);
  EXPECT_EQ(tex_find(upper.c_str()), a);
  std::string warn = "Warning: case mismatch on '" + upper + "'";
  EXPECT_EQ(con_count(warn.c_str()), 1);
  EXPECT_EQ(tex_find(path.c_str()), a);
  EXPECT_EQ(con_count(warn.c_str()), 1);
  EXPECT_STREQ(tex_name_of(a), path.c_str());
  // A "!" name is cached without its "!".
  EXPECT_EQ(tex_find(("!" + path).c_str()), a);
  // Every level is there, 16 x 16 down to 1 x 1; the bytes are counted.
  EXPECT_EQ(level_width(a, 4), 1);
  EXPECT_EQ(texture_bytes, (int)img_chain_pixels(16, 16) * 4);

  // Failed loads are not cached and give 0, quietly unless debugging.
  std::string missing = d.file("missing.png");
  EXPECT_EQ(tex_find(missing.c_str()), 0u);
  EXPECT_EQ(con_count(("Can't open texture \"" + missing + "\"").c_str()), 0);
  debug_level = 1;
  EXPECT_EQ(tex_find(missing.c_str()), 0u);
  EXPECT_EQ(con_count(("Can't open texture \"" + missing + "\"").c_str()), 1);
  imgtest::write_all(d.file("junk.png"), "not an image at all");
  EXPECT_EQ(tex_find(d.file("junk.png").c_str()), 0u);
}

TEST_F(TexGl, DetailReductionStopsAt128AndBangKeepsAllLevels) {
  GL_WINDOW_OR_SKIP(win);
  textest::TempDir d;
  std::string a = textest::write_k(d, "a.k6", 256, 256, 3, 1);
  std::string b = textest::write_k(d, "b.k6", 256, 256, 3, 2);
  std::string c = textest::write_k(d, "c.k6", 512, 256, 3, 2);
  texture_detail_reduction = 3;
  uint32_t ta = tex_find(a.c_str()), tb = tex_find(("!" + b).c_str()), tc = tex_find(c.c_str());
  EXPECT_EQ(level_width(ta, 0), 128);
  EXPECT_EQ(level_height(ta, 0), 128);
  EXPECT_EQ(level_width(tb, 0), 256);
  EXPECT_EQ(level_width(tc, 0), 256);  // 512 x 256: one drop, then the height is 128
  EXPECT_EQ(level_height(tc, 0), 128);
}

TEST_F(TexGl, NonPowerOfTwoIsResampledWithAWarning) {
  GL_WINDOW_OR_SKIP(win);
  textest::TempDir d;
  std::vector<uint8_t> rgb = textest::pattern(100, 60, 3, 9);
  std::string p = textest::write_ppm(d, "odd.ppm", rgb, 100, 60);
  uint32_t t = tex_find(p.c_str());
  ASSERT_NE(t, 0u);
  EXPECT_EQ(level_width(t, 0), 128);
  EXPECT_EQ(level_height(t, 0), 64);
  EXPECT_EQ(con_count(("Warning: Non power of 2 texture '" + p + "'").c_str()), 1);
  std::vector<uint8_t> tx = texels(t, 0, 128, 64);
  EXPECT_EQ(tx[(10 * 128 + 127) * 4], 127 * 100 / 128);
  EXPECT_EQ(tx[(63 * 128) * 4 + 1], 63 * 60 / 64);
}

TEST_F(TexGl, WrapModesFromTheName) {
  GL_WINDOW_OR_SKIP(win);
  textest::TempDir d;
  struct Case {
    const char *name;
    int s, t;
  } cases[] = {
      {"plain.k7", GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
      {"fence-hrepeat.k7", GL_REPEAT, GL_CLAMP_TO_EDGE},
      {"pole-vrepeat.k7", GL_CLAMP_TO_EDGE, GL_REPEAT},
      {"dirt-repeat.k7", GL_REPEAT, GL_REPEAT},
      {"repeat.k7", GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},  // no "-" before it
  };
  for (const Case &c : cases) {
    uint32_t t = tex_find(textest::write_k(d, c.name, 8, 8, 4, 1).c_str());
    ASSERT_NE(t, 0u) << c.name;
    EXPECT_EQ(tex_param(t, GL_TEXTURE_WRAP_S), c.s) << c.name;
    EXPECT_EQ(tex_param(t, GL_TEXTURE_WRAP_T), c.t) << c.name;
    EXPECT_EQ(tex_param(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(tex_param(t, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  }
}

TEST_F(TexGl, RgbBorderIsTheCommonestEdgeColour) {
  GL_WINDOW_OR_SKIP(win);
  // 4 x 4: edges mostly (255, 0, 0), two edge texels (0, 0, 255), the centre green.
  std::vector<uint8_t> px(img_chain_pixels(4, 4) * 3, 0);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      uint8_t *p = &px[(y * 4 + x) * 3];
      bool edge = x == 0 || y == 0 || x == 3 || y == 3;
      p[0] = edge ? 255 : 0;
      p[1] = edge ? 0 : 255;
    }
  px[2] = 255;
  px[0] = 0;
  px[(1 * 4) * 3 + 2] = 255;
  px[(1 * 4) * 3] = 0;
  img_build_mips_rgb(px.data(), 4, 4);
  uint32_t t = tex_upload(px.data(), 4, 4, 3, 0, 0);
  ASSERT_NE(t, 0u);
  float c[4] = {-1, -1, -1, -1};
  glBindTexture(GL_TEXTURE_2D, t);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[1], 0.0f);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
  EXPECT_FLOAT_EQ(c[3], 0.0f);
  // RGBA textures get a transparent black border.
  std::vector<uint8_t> rgba(img_chain_pixels(2, 2) * 4, 200);
  uint32_t t4 = tex_upload(rgba.data(), 2, 2, 4, 1, 1);
  glBindTexture(GL_TEXTURE_2D, t4);
  glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, c);
  EXPECT_FLOAT_EQ(c[0] + c[1] + c[2] + c[3], 0.0f);
  // The repeat flags in bit 16 of the sizes.
  uint32_t tf = tex_upload_flags(rgba.data(), 2 | TEX_REPEAT_FLAG, 2, 4);
  EXPECT_EQ(tex_param(tf, GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(tex_param(tf, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(level_width(tf, 0), 2);
}

TEST_F(TexGl, SweepFreesWhatTheGenerationDidNotUse) {
  GL_WINDOW_OR_SKIP(win);
  textest::TempDir d;
  std::string perm = textest::write_k(d, "hud.k7", 8, 8, 4, 1);
  std::string old_track = textest::write_k(d, "old.k7", 8, 8, 4, 2);
  std::string both = textest::write_k(d, "both.k7", 16, 16, 4, 3);
  uint32_t tp = tex_find(perm.c_str());  // generation 0: permanent
  texture_generation = 1;
  uint32_t to = tex_find(old_track.c_str());
  uint32_t tb = tex_find(both.c_str());
  ASSERT_TRUE(tp && to && tb);

  // The next track: generation 2 asks for "both" again and counts its bytes again.
  texture_generation = 2;
  texture_bytes = 0;
  EXPECT_EQ(tex_find(both.c_str()), tb);
  EXPECT_EQ(texture_bytes, (int)img_chain_pixels(16, 16) * 4);
  EXPECT_EQ(tex_find(both.c_str()), tb);  // once per generation
  EXPECT_EQ(texture_bytes, (int)img_chain_pixels(16, 16) * 4);
  EXPECT_EQ(tex_find(perm.c_str()), tp);  // permanent: never restamped or recounted
  EXPECT_EQ(texture_bytes, (int)img_chain_pixels(16, 16) * 4);
  debug_level = 1;
  tex_sweep();
  EXPECT_EQ(tex_name_of(to), nullptr);
  EXPECT_FALSE(glIsTexture(to));
  EXPECT_EQ(con_count(("deleting tid " + std::to_string(to) + " (" + old_track + ")").c_str()), 1);
  EXPECT_STREQ(tex_name_of(tb), both.c_str());
  EXPECT_TRUE(glIsTexture(tb));
  EXPECT_STREQ(tex_name_of(tp), perm.c_str());
  // Many generations later the permanent one is still there.
  texture_generation = 9;
  tex_sweep();
  EXPECT_STREQ(tex_name_of(tp), perm.c_str());
  EXPECT_TRUE(glIsTexture(tp));
  EXPECT_EQ(tex_name_of(tb), nullptr);
  // A swept name loads afresh.
  EXPECT_NE(tex_find(old_track.c_str()), 0u);
}

TEST_F(TexGl, SeqTextureAdvancesWithTime) {
  GL_WINDOW_OR_SKIP(win);
  textest::TempDir d;
  using textest::k_file;
  using textest::pattern;
  // Steps of 4 ticks over frames 0, 1, 2; frame i has blue 50 * (i + 1).
  std::string text = "ANIM1\n3 3 4 1\n0 1 2\n";
  for (int i = 0; i < 3; i++) text += k_file(pattern(8, 8, 4, 50 * (i + 1)), 8, 8, 4);
  std::string seq = d.file("flag.seq");
  imgtest::write_all(seq, text);
  texture_generation = 1;
  uint32_t t = tex_find(seq.c_str());
  ASSERT_NE(t, 0u);
  const TextureAnim *a = tex_anim_of(t);
  ASSERT_NE(a, nullptr);
  auto blue = [&](int level, int w) { return texels(t, level, w, w)[2]; };
  EXPECT_EQ(blue(0, 8), 50);
  EXPECT_EQ(con_count(("Warning: Non power of 2 texture '" + seq + "'").c_str()), 0);

  tex_anim_tick(3);
  EXPECT_EQ(blue(0, 8), 50);
  tex_anim_tick(4);
  EXPECT_EQ(blue(0, 8), 100);
  EXPECT_EQ(blue(3, 1), 100);  // every level replaced
  tex_anim_tick(9);
  EXPECT_EQ(blue(0, 8), 150);
  tex_anim_tick(12);  // wraps
  EXPECT_EQ(blue(0, 8), 50);
  tex_anim_tick(-5);  // negative ticks do nothing
  EXPECT_EQ(a->current, 0);

  // Stopped: keeps its frame; restarted at tick 100: step 0 there.
  tex_anim_tick(4);
  tex_anim_stop(t);
  tex_anim_tick(8);
  EXPECT_EQ(blue(0, 8), 100);
  tex_anim_start(t, 100);
  tex_anim_tick(101);
  EXPECT_EQ(blue(0, 8), 50);
  tex_anim_tick(105);
  EXPECT_EQ(blue(0, 8), 100);

  // Sweeping the texture takes its animation with it.
  texture_generation = 2;
  tex_sweep();
  EXPECT_EQ(tex_anim_of(t), nullptr);
  tex_anim_tick(200);

  // A damaged ".seq" gives no texture (the PNG fall-back on it fails quietly).
  std::string bad = d.file("bad.seq");
  imgtest::write_all(bad, "ANIM1\n2 1 4 1\n0 5\n");
  EXPECT_EQ(tex_find(bad.c_str()), 0u);
  EXPECT_EQ(con_count("Error reading .seq frame index 1"), 1);
}

}  // namespace
