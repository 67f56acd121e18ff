// The CPU side of the caches: ".seq" reading, frame stepping, the image cache and the
// power-of-two reduction. No GL context is needed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "core/files/files.h"
#include "core/texture/texture.h"
#include "core/texture/texture_test_util.h"
#include "shell/shell.h"

namespace {

using textest::con_count;
using textest::k_file;
using textest::pattern;

// Reads one ".seq" text from memory. The constructor consumes the ANIM1 word itself, because
// tex_seq_read starts at the header numbers behind it; without that word ok stays 0 and anim null.
// The destructor frees the animation, so a test must not free it or keep its frames beyond the
// SeqRead's life.
struct SeqRead {
  imgtest::MemStream ms;
  TextureAnim *anim = nullptr;
  int ok = 0;
  explicit SeqRead(const std::string &text) : ms(text) {
    char tok[16] = "";
    if (fs_scanf(&ms.s, "%15s", tok) == 1 && strcmp(tok, "ANIM1") == 0) ok = tex_seq_read(&ms.s, &anim);
  }
  ~SeqRead() { tex_anim_free(anim); }
};

// The seed comes back as the blue byte of pixel (0, 0), which lets a test tell which frame it was
// given.
static std::string k7(int w, int h, int seed) { return k_file(pattern(w, h, 4, seed), w, h, 4); }

TEST(TextureSeq, ReadsKFramesAndStartsOnTheFirstStep) {
  // The header is steps, images, ticks per step and loop, so this is 4 steps over 3 images; the
  // next line lists the image for each step, and image 0 is used twice.
  SeqRead r("ANIM1\n4 3 8 1\n2 0 1 0\n" + k7(4, 2, 10) + k7(4, 2, 20) + k7(4, 2, 30));
  ASSERT_EQ(r.ok, 1);
  ASSERT_NE(r.anim, nullptr);
  EXPECT_EQ(r.anim->length, 4);
  EXPECT_EQ(r.anim->frame_count, 3);
  EXPECT_EQ(r.anim->step_ticks, 8);
  EXPECT_EQ(r.anim->loop, 1);
  // current is an image index, not a step number: the first step shows image 2.
  EXPECT_EQ(r.anim->current, 2);
  EXPECT_EQ(r.anim->sequence[3], 0);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(r.anim->frames[i].width, 4);
    EXPECT_EQ(r.anim->frames[i].channels, 4);
    EXPECT_EQ(r.anim->frames[i].pixels[2], 10 * (i + 1));  // blue of pixel (0, 0)
  }
}

TEST(TextureSeq, PngFramesByName) {
  textest::TempDir d;
  std::string a = textest::write_png_rgb(d, "a.png", 8, 4, 1);
  std::string b = textest::write_png_rgb(d, "b.png", 8, 4, 2);
  // The extra blanks before and after the first name must not become part of it, or the file would
  // not open.
  SeqRead r("ANIM1\n2 2 1 0\n0 1\nPNG   " + a + "  \nPNG " + b + "\n");
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.anim->frames[1].channels, 3);
  EXPECT_EQ(r.anim->frames[1].pixels[2], 2);
}

TEST(TextureSeq, DamagedFilesGiveTheirMessageAndNoAnimation) {
  textest::TempDir d;
  // The same 4 x 2 size as the K7 frame it is paired with below, so the size check passes and the
  // 3 against 4 channels is what gets reported.
  std::string png = textest::write_png_rgb(d, "rgb.png", 4, 2, 1);
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"ANIM1\n0 1 1 0\n", "Error reading .seq header"},                    // no steps
      {"ANIM1\n1 0 1 0\n0\n", "Error reading .seq header"},                 // no images
      {"ANIM1\n1 1 0 0\n0\n" + k7(2, 2, 1), "Error reading .seq header"},   // step 0 would divide by 0
      {"ANIM1\n1 1 -5 0\n0\n" + k7(2, 2, 1), "Error reading .seq header"},
      {"ANIM1\n99999999 1 1 0\n0\n", "Error reading .seq header"},          // absurd length
      {"ANIM1\n1 1000000 1 0\n0\n", "Error reading .seq header"},
      {"ANIM1\n1 1\n", "Error reading .seq header"},                        // short header
      {"ANIM1\n2 2 1 0\n0 2\n" + k7(2, 2, 1) + k7(2, 2, 2), "Error reading .seq frame index 1"},
      {"ANIM1\n2 2 1 0\n-1 0\n" + k7(2, 2, 1) + k7(2, 2, 2), "Error reading .seq frame index 0"},
      {"ANIM1\n2 2 1 0\n0\n", "Error reading .seq frame index 1"},          // indices run out
      {"ANIM1\n1 2 1 0\n0\n" + k7(2, 2, 1) + "PNG", "EOF while reading .seq"},
      {"ANIM1\n1 1 1 0\n0\nPNG " + d.file("missing.png") + "\n", "Can't read " + d.file("missing.png")},
      {"ANIM1\n1 2 1 0\n0\n" + k7(2, 2, 1) + "K6\n2 2\n", "Error reading .seq frame 1"},
      {"ANIM1\n1 2 1 0\n0\n" + k7(2, 2, 1) + "K7\n0 2\n", "Error reading .seq frame 1"},
      {"ANIM1\n1 1 1 0\n0\n", "Error reading .seq frame 0"},                // images run out
      {"ANIM1\n1 2 1 0\n0\n" + k7(2, 2, 1) + k7(4, 2, 2), "Width/height mismatch reading .seq"},
      {"ANIM1\n1 2 1 0\n0\n" + k7(4, 2, 1) + "PNG " + png + "\n", "Depth mismatch reading .seq"},
  };
  for (const Case &c : cases) {
    // Cleared for each case, since several cases share a message and the count below must be 1 for
    // this one alone.
    con_clear();
    SeqRead r(c.text);
    EXPECT_EQ(r.ok, 0) << c.message;
    EXPECT_EQ(r.anim, nullptr);
    EXPECT_EQ(con_count(c.message.c_str()), 1) << c.message << " / got: " << con_line_back(1);
  }
}

// The step is (tick - start) / 4, wrapped by the 3 steps or held at the last, then looked up in 0
// 2 1. Tick 117 gives 17 / 4 = 4, wrapped to step 1, which is frame 2.
TEST(TextureSeq, FrameForTheTick) {
  SeqRead r("ANIM1\n3 3 4 1\n0 2 1\n" + k7(2, 2, 1) + k7(2, 2, 2) + k7(2, 2, 3));
  ASSERT_EQ(r.ok, 1);
  TextureAnim *a = r.anim;
  a->start_tick = 100;
  struct Case {
    int loop, tick, frame;
  } cases[] = {
      {1, 0, 0},     // before the start: step 0
      {1, 103, 0}, {1, 104, 2}, {1, 108, 1},
      {1, 112, 0},   // wraps
      {1, 117, 2},
      {0, 112, 1},   // stays on the last step
      {0, 100000, 1},
      {1, 2147483647, 0},  // no overflow far from the start: step 536870886, a multiple of 3
  };
  for (const Case &c : cases) {
    // One animation serves both modes, as loop is consulted at lookup time.
    a->loop = c.loop;
    EXPECT_EQ(tex_anim_frame_at(a, c.tick), c.frame) << c.loop << " " << c.tick;
  }
}

// The elapsed time here is 4294967295 ticks, more than an int holds. Wrapped to 32 bits it would
// be -1, look like a time before the start and give frame 0 instead of the last step's frame 1.
TEST(TextureSeq, NegativeStartTickFarBack) {
  SeqRead r("ANIM1\n2 2 1 0\n0 1\n" + k7(2, 2, 1) + k7(2, 2, 2));
  ASSERT_EQ(r.ok, 1);
  r.anim->start_tick = -2147483647 - 1;
  EXPECT_EQ(tex_anim_frame_at(r.anim, 2147483647), 1);
}

TEST(ImageReduce, DropsLevelsDownTo128AndResamplesUp) {
  // 256 x 256 with three levels asked: one dropped (the next would take a side to 64).
  int w = 256, h = 256;
  // Room for the whole chain, not just the base: img_build_mips_rgba writes the smaller levels
  // behind the 256 x 256 one.
  uint8_t *px = (uint8_t *)malloc(img_chain_pixels(w, h) * 4);
  std::vector<uint8_t> base = pattern(256, 256, 4, 7);
  memcpy(px, base.data(), base.size());
  img_build_mips_rgba(px, w, h);
  // Copied before the call, because img_reduce_pow2 takes over px and it may not be read
  // afterwards.
  std::vector<uint8_t> level1(px + 256 * 256 * 4, px + 256 * 256 * 4 + 128 * 128 * 4);
  uint8_t *out = img_reduce_pow2(px, &w, &h, 4, 3);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 128);
  EXPECT_EQ(0, memcmp(out, level1.data(), level1.size()));
  free(out);

  // Nothing to do: the same buffer comes back.
  w = h = 64;
  px = (uint8_t *)malloc(img_chain_pixels(w, h) * 3);
  memset(px, 9, img_chain_pixels(w, h) * 3);
  // Two levels are asked for, but 64 is already under the 128 limit. As the pointer is the same,
  // it is freed once.
  EXPECT_EQ(img_reduce_pow2(px, &w, &h, 3, 2), px);
  free(px);

  // 100 x 60 becomes 128 x 64 by nearest neighbour: target (x, y) takes source
  // (x * 100 / 128, y * 60 / 64).
  w = 100;
  h = 60;
  px = (uint8_t *)malloc(img_chain_pixels(w, h) * 3);
  std::vector<uint8_t> src = pattern(100, 60, 3, 0);
  memcpy(px, src.data(), src.size());
  img_build_mips_rgb(px, w, h);
  out = img_reduce_pow2(px, &w, &h, 3, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 64);
  for (int y : {0, 31, 63})
    for (int x : {0, 64, 127}) {
      // The pattern stores x in red and y in green, so a texel names its source. Target (127, 63)
      // must hold 127 * 100 / 128 = 99 and 63 * 60 / 64 = 59.
      EXPECT_EQ(out[((size_t)y * 128 + x) * 3], x * 100 / 128);
      EXPECT_EQ(out[((size_t)y * 128 + x) * 3 + 1], y * 60 / 64);
    }
  free(out);

  // Out-of-bounds sizes are refused (and the buffer freed).
  w = 0;
  h = 4;
  EXPECT_EQ(img_reduce_pow2((uint8_t *)malloc(16), &w, &h, 4, 0), nullptr);
}

TEST(ImageCache, LoadsOnceWidensToRgbaAndSweepsByGeneration) {
  textest::TempDir d;
  std::vector<uint8_t> rgb = pattern(100, 60, 3, 5);
  std::string ppm = textest::write_ppm(d, "img-ground.ppm", rgb, 100, 60);
  std::string k6 = textest::write_k(d, "img-other.k6", 32, 32, 3, 6);
  // The cache, generation and reduction are globals shared with other tests, so they are set
  // before the first load; generation 0 is what makes the ground image permanent.
  tex_cache_clear();
  texture_generation = 0;
  texture_detail_reduction = 0;
  con_clear();

  uint8_t *px = nullptr;
  int w = 0, h = 0;
  ASSERT_EQ(img_find(ppm.c_str(), &px, &w, &h), 1);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 64);
  EXPECT_EQ(px[3], 255);                              // alpha added
  EXPECT_EQ(px[(img_chain_pixels(128, 64) - 1) * 4 + 3], 255);  // over the whole chain
  EXPECT_EQ(px[(10 * 128 + 127) * 4], 127 * 100 / 128);  // resampled red = source x
  EXPECT_STREQ(img_name_of(px), ppm.c_str());
  // The lookup matches the start of an image's buffer, not an address inside it.
  EXPECT_EQ(img_name_of(px + 4), nullptr);

  std::string upper = ppm;
  // Changes the file name and leaves the directory part alone.
  for (size_t i = upper.rfind('/') + 1; i < upper.size(); i++) upper[i] = (char)toupper(upper[i]);
  uint8_t *px2 = nullptr;
  ASSERT_EQ(img_find(upper.c_str(), &px2, &w, &h), 1);
  // The same pointer shows that the differently cased name hit the cached entry rather than
  // loading a second copy.
  EXPECT_EQ(px2, px);
  std::string warn = "Warning: case mismatch on '" + upper + "'";
  EXPECT_EQ(con_count(warn.c_str()), 1);
  ASSERT_EQ(img_find(ppm.c_str(), &px2, &w, &h), 1);
  EXPECT_EQ(con_count(warn.c_str()), 1);  // the exact name does not warn

  EXPECT_EQ(img_find(d.file("nothing.ppm").c_str(), &px2, &w, &h), 0);

  // Loaded in generation 0: permanent. One loaded in generation 1 and not asked for in
  // generation 2 is freed.
  texture_generation = 1;
  uint8_t *other = nullptr;
  ASSERT_EQ(img_find(k6.c_str(), &other, &w, &h), 1);
  EXPECT_EQ(other[3], 255);
  texture_generation = 2;
  // The sweep goes by the generation stamped at the last request: the second image still carries 1
  // while the current one is 2.
  tex_sweep();
  // The pixels are gone by now; other serves as an address to look up and must not be
  // dereferenced.
  EXPECT_EQ(img_name_of(other), nullptr);
  EXPECT_STREQ(img_name_of(px), ppm.c_str());
  // Loaded again in generation 2, asked again in 3: restamped, kept.
  ASSERT_EQ(img_find(k6.c_str(), &other, &w, &h), 1);
  texture_generation = 3;
  // This request moves the stamp from 2 to 3; without it the sweep below would free the image.
  ASSERT_EQ(img_find(k6.c_str(), &other, &w, &h), 1);
  tex_sweep();
  EXPECT_STREQ(img_name_of(other), k6.c_str());
  texture_generation = 0;
}

}  // namespace
