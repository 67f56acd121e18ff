// Ground texture composition without GL: the software compositor's pixels
// (tile sampling, shading, decals, the placeholder for a missing tile), the
// packed loops against their plain form and the portable path, and the window
// bookkeeping (rotation, one composition per frame, dirty order).
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <vector>
#include "core/image/image.h"
#include "shell/shell.h"
#include "terrain_fixture.h"
#include "world/terrain/ground.h"
#include "world/terrain/ground_local.h"
#include "world/terrain/ground_mmx.h"
#include "world/terrain/terrain_local.h"
#include "world/terrain/terrain_lod_local.h"

namespace {

uint32_t mix(uint32_t a) {
  a ^= a >> 16; a *= 0x7feb352dU; a ^= a >> 15; a *= 0x846ca68bU; a ^= a >> 16;
  return a;
}

float flat(int, int) { return 0.0f; }

// An RGBA tile image with its chain, texels from f (the outer sixteenth red on request).
template <class F>
std::vector<uint8_t> tile_image(int w, F f, bool red_margin = false) {
  std::vector<uint8_t> px(img_chain_pixels(w, w) * 4);
  for (int y = 0; y < w; y++)
    for (int x = 0; x < w; x++) {
      uint8_t *p = &px[((size_t)y * w + x) * 4];
      bool margin = x < w / 16 || y < w / 16 || x >= w - w / 16 || y >= w - w / 16;
      uint32_t c = margin && red_margin ? 0xFF0000u : f(x, y);
      p[0] = (uint8_t)(c >> 16); p[1] = (uint8_t)(c >> 8); p[2] = (uint8_t)c; p[3] = 255;
    }
  img_build_mips_rgba(px.data(), w, w);
  return px;
}

struct Ground {
  Terrain *t;
  std::vector<std::vector<uint8_t>> images;
  std::vector<uint8_t> out;
  Ground(int dim, uint8_t shade) {
    t = field_make(7, 4.0f, flat);
    memset(t->shading, shade, (size_t)t->verts_per_side * t->verts_per_side * 3);
    t->texture_dim = dim;
    t->render_method = 1;
    out.resize((size_t)dim * dim * 3);
  }
  ~Ground() {
    terrain_decals_free(t);
    FieldDeleter()(t);
  }
  void add_tile(std::vector<uint8_t> img, int w) {
    int k = t->tile_count == 1 && !t->tile_pixels[0] ? 0 : t->tile_count;
    images.push_back(std::move(img));
    t->tile_pixels[k] = images.back().data();
    t->tile_widths[k] = t->tile_heights[k] = w;
    t->tile_count = k + 1;
  }
  const uint8_t *px(int x, int y) const { return &out[((size_t)y * t->texture_dim + x) * 3]; }
  void compose(int x, int z, int size) { ground_compose_pixels(t, x, z, size, out.data()); }
};

TEST(GroundCompose, TilesSkipTheirMarginAndShadingScalesByStoredOverHalf) {
  ground_mmx = 0;
  // the margin never shows while the mip level keeps it apart (one entry
  // over 32 or 16 pixels of a 64-texel tile)
  {
    Ground g(32, 128);
    g.add_tile(tile_image(64, [](int, int) { return 0x00C8C8u; }, true), 64);
    for (int size : {1, 2}) {
      g.compose(10, 20, size);
      for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) ASSERT_EQ(g.px(x, y)[0], 0) << "margin at " << x << "," << y << " size " << size;
    }
  }
  struct Case { uint8_t shade; uint8_t expect; };
  // stored 128 is full brightness, 64 halves, 255 nearly doubles (and clamps)
  for (Case c : {Case{128, 200}, Case{64, 100}, Case{255, 255}, Case{0, 0}}) {
    for (int mmx : {0, 1}) {
      ground_mmx = mmx;
      Ground g(32, c.shade);
      g.add_tile(tile_image(64, [](int, int) { return 0x00C8C8u; }), 64);  // (0, 200, 200)
      for (int size : {1, 2, 8, 64}) {
        g.compose(10, 20, size);
        for (int y = 0; y < 32; y++)
          for (int x = 0; x < 32; x++) ASSERT_EQ(g.px(x, y)[1], c.expect) << (int)c.shade << " size " << size << " mmx " << mmx;
      }
    }
  }
  ground_mmx = 0;
}

TEST(GroundCompose, EachEntryGetsItsOwnTileAndAMissingTileShowsThePlaceholder) {
  ground_mmx = 0;
  Ground g(64, 128);
  g.add_tile(tile_image(32, [](int, int) { return 0x20A020u; }), 32);  // grass-ish
  g.add_tile(tile_image(32, [](int, int) { return 0x806040u; }), 32);  // dirt-ish
  int r = 1 << g.t->levels;
  g.t->tile_map[5 * r + 4] = 1;   // entry (x 4, z 5)
  g.t->tile_map[5 * r + 5] = 2;   // a tile number with no tile (the loader clamps; the compositor must not trust it)
  g.t->tile_map[4 * r + 5] = 0;
  g.compose(4, 4, 2);  // 2 x 2 entries, 32 pixels each
  EXPECT_EQ(g.px(5, 5)[1], 0xA0);                  // (4,4): tile 0
  EXPECT_EQ(g.px(5, 40)[0], 0x80);                 // (4,5): tile 1, lower left in z
  // (5,5): no such tile: a black and white checker, not black and not a crash
  int white = 0, black = 0;
  for (int y = 32; y < 64; y++)
    for (int x = 32; x < 64; x++) (g.px(x, y)[0] == 255 ? white : black)++;
  EXPECT_GT(white, 300);
  EXPECT_GT(black, 300);
  // a tile whose image did not load likewise
  g.t->tile_pixels[1] = nullptr;
  g.compose(4, 4, 2);
  EXPECT_TRUE(g.px(2, 34)[0] == 255 || g.px(2, 34)[0] == 0);
  // entries beyond the field's edge repeat the edge entry
  g.compose(r - 1, r - 1, 4);
  EXPECT_EQ(g.px(63, 63)[1], g.px(0, 0)[1]);
}

// A decal over the whole square: alpha 0 keeps the ground, 255 copies the
// colour, other values follow (src a + dst (255 - a)) / 255.
TEST(GroundCompose, DecalAlphaBlendsIntoTheGround) {
  ground_mmx = 0;
  for (int alpha : {0, 255, 100, 1, 254}) {
    Ground g(32, 128);
    g.add_tile(tile_image(64, [](int, int) { return 0x3C6428u; }), 64);  // (60, 100, 40)
    std::vector<uint8_t> img(img_chain_pixels(16, 16) * 4);
    for (size_t k = 0; k < img.size(); k += 4) {
      img[k] = 240; img[k + 1] = 20; img[k + 2] = 128; img[k + 3] = (uint8_t)alpha;
    }
    Decal d;
    memset(&d, 0, sizeof d);
    d.image = img.data();
    d.image_width = d.image_height = 16;
    d.x = d.z = 100.0f;
    d.size = 40.0f;
    d.aspect = 1.0f;
    d.angle = 0.3f;
    d.sin_angle = sinf(d.angle);
    d.cos_angle = cosf(d.angle);
    growvec_init(&g.t->decals, (int32_t)sizeof(Decal));
    growvec_append(&g.t->decals, &d);
    decal_grid_rebuild(g.t);
    // entries 12 .. 13 cover world 96 .. 112: inside the decal
    g.t->decals_composed = 0;
    g.compose(12, 12, 2);
    EXPECT_EQ(g.t->decals_composed, 4 + 1);
    const uint8_t ground[3] = {60, 100, 40}, src[3] = {240, 20, 128};
    for (int c = 0; c < 3; c++) {
      int want = alpha == 255 ? src[c] : alpha == 0 ? ground[c] : (src[c] * alpha + ground[c] * (255 - alpha)) / 255;
      EXPECT_EQ(g.px(16, 16)[c], want) << "alpha " << alpha << " channel " << c;
    }
    // far from the decal the ground is untouched
    g.compose(40, 40, 2);
    EXPECT_EQ(g.px(16, 16)[0], 60);
  }
}

// A rotated, magnified decal: covered pixels lie inside its rectangle only.
TEST(GroundCompose, RotatedDecalCoversItsRectangle) {
  ground_mmx = 0;
  Ground g(64, 128);
  g.add_tile(tile_image(64, [](int, int) { return 0x000000u; }), 64);
  std::vector<uint8_t> img(img_chain_pixels(8, 4) * 4, 255);
  Decal d;
  memset(&d, 0, sizeof d);
  d.image = img.data();
  d.image_width = 8;
  d.image_height = 4;
  d.x = 40.0f; d.z = 40.0f; d.size = 10.0f; d.aspect = 2.5f; d.angle = 0.7f;
  d.sin_angle = sinf(d.angle); d.cos_angle = cosf(d.angle);
  growvec_init(&g.t->decals, (int32_t)sizeof(Decal));
  growvec_append(&g.t->decals, &d);
  decal_grid_rebuild(g.t);
  g.compose(0, 0, 8);  // 64 ft over 64 pixels: one foot per pixel
  int inside = 0;
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      float wx = x + 0.5f - d.x, wz = y + 0.5f - d.z;
      float u = wx * d.cos_angle - wz * d.sin_angle, v = wx * d.sin_angle + wz * d.cos_angle;  // along the image axes
      bool in = fabsf(u) < d.size * d.aspect / 2 - 0.8f && fabsf(v) < d.size / 2 - 0.8f;
      bool out = fabsf(u) > d.size * d.aspect / 2 + 0.8f || fabsf(v) > d.size / 2 + 0.8f;
      if (in) {
        EXPECT_EQ(g.px(x, y)[0], 255) << x << "," << y;
        inside++;
      }
      if (out) {
        EXPECT_EQ(g.px(x, y)[0], 0) << x << "," << y;
      }
    }
  EXPECT_GT(inside, 150);
}

// The starter-like ground: noisy tiles, random shading, many decals. The SSE2
// loops and their plain form give the same bytes; both stay within one of the
// portable compositor.
TEST(GroundCompose, PackedLoopsMatchTheirPlainFormAndThePortablePath) {
  if (!ground_detect_mmx()) GTEST_SKIP() << "no packed loops on this processor";
  bool sse2 = ground_sse2 != 0;
  Ground g(128, 128);
  for (int k = 0; k < 3; k++)
    g.add_tile(tile_image(64, [k](int x, int y) { return mix((uint32_t)(x * 131 + y * 7 + k)) & 0xFFFFFFu; }), 64);
  int n = g.t->verts_per_side, r = 1 << g.t->levels;
  for (int k = 0; k < n * n * 3; k++) g.t->shading[k] = (uint8_t)(40 + mix((uint32_t)k) % 200);
  for (int k = 0; k < r * r; k++) g.t->tile_map[k] = (uint8_t)(mix((uint32_t)k * 3u) % 3);
  std::vector<std::vector<uint8_t>> decal_images;
  growvec_init(&g.t->decals, (int32_t)sizeof(Decal));
  for (int k = 0; k < 40; k++) {
    int w = 8 << (k % 4);
    decal_images.emplace_back(img_chain_pixels(w, w) * 4);
    for (size_t q = 0; q < decal_images.back().size(); q++) decal_images.back()[q] = (uint8_t)mix((uint32_t)(q + 977 * k));
    Decal d;
    memset(&d, 0, sizeof d);
    d.image = decal_images.back().data();
    d.image_width = d.image_height = w;
    d.x = 20.0f + (float)(mix(k) % 200);
    d.z = 20.0f + (float)(mix(k + 100) % 200);
    d.size = 2.0f + (float)(mix(k + 200) % 40);
    d.aspect = 0.5f + (float)(mix(k + 300) % 4) * 0.5f;
    d.angle = (float)(mix(k + 400) % 628) * 0.01f;
    d.sin_angle = sinf(d.angle);
    d.cos_angle = cosf(d.angle);
    growvec_append(&g.t->decals, &d);
  }
  decal_grid_rebuild(g.t);
  std::vector<uint8_t> portable, plain, simd;
  auto run = [&](int size) {
    ground_mmx = 0;
    g.compose(0, 0, size);
    portable = g.out;
    ground_mmx = 1;
    ground_sse2 = 0;
    g.compose(0, 0, size);
    plain = g.out;
    ground_sse2 = sse2;
    g.compose(0, 0, size);
    simd = g.out;
    int worst = 0;
    for (size_t k = 0; k < simd.size(); k++) worst = std::max(worst, abs((int)simd[k] - (int)portable[k]));
    return worst;
  };
  // everything at once: the same bytes from both forms of the packed loops
  for (int size : {1, 4, 16, 64}) {
    run(size);
    EXPECT_EQ(memcmp(plain.data(), simd.data(), simd.size()), 0) << "size " << size;
  }
  // each stage alone stays within one of the portable arithmetic: shading
  // (no decals), then single decals on neutral shading
  GrowVec all = g.t->decals;
  memset(&g.t->decals, 0, sizeof g.t->decals);
  for (int size : {1, 4, 16, 64}) EXPECT_LE(run(size), 1) << "shading, size " << size;
  memset(g.t->shading, 128, (size_t)n * n * 3);
  growvec_init(&g.t->decals, (int32_t)sizeof(Decal));
  for (int k = 0; k < all.count; k += 3) {
    g.t->decals.count = 0;
    growvec_append(&g.t->decals, &((Decal *)all.data)[k]);
    decal_grid_rebuild(g.t);
    EXPECT_LE(run(16), 1) << "decal " << k;
    EXPECT_EQ(memcmp(plain.data(), simd.data(), simd.size()), 0) << "decal " << k;
  }
  growvec_free(&all);
  ground_mmx = 0;
  ground_sse2 = sse2;
}

TEST(GroundCompose, PackedBlendAndRowMatchPlainOnRandomSpans) {
  if (!ground_detect_mmx() || !ground_sse2) GTEST_SKIP() << "no SSE2";
  for (int trial = 0; trial < 200; trial++) {
    int n = 1 + (int)(mix(trial) % 37);
    std::vector<uint8_t> src(4 * n), a(3 * n), b;
    for (auto &v : src) v = (uint8_t)mix((uint32_t)(&v - src.data()) * 31 + trial);
    if (trial % 3 == 0) for (int k = 0; k < n; k++) src[4 * k + 3] = k % 2 ? 0 : 255;
    for (auto &v : a) v = (uint8_t)mix((uint32_t)(&v - a.data()) * 17 + trial * 5);
    b = a;
    ground_mmx_blend_span(a.data(), src.data(), n);
    ground_mmx_blend_span_plain(b.data(), src.data(), n);
    ASSERT_EQ(a, b) << trial;
    std::vector<uint16_t> vert(3 * 64);
    for (auto &v : vert) v = (uint16_t)(mix((uint32_t)(&v - vert.data()) + trial * 77) % 65281);
    int step = 1 + (int)(mix(trial + 9) % 600), limit = 50 * 256 - 1;
    std::vector<uint8_t> ra(3 * n), rb;
    for (auto &v : ra) v = (uint8_t)mix((uint32_t)(&v - ra.data()) + trial);
    rb = ra;
    ground_mmx_row_bilinear(ra.data(), n, vert.data(), (int)(mix(trial) % 256), step, limit);
    ground_mmx_row_bilinear_plain(rb.data(), n, vert.data(), (int)(mix(trial) % 256), step, limit);
    ASSERT_EQ(ra, rb) << trial;
  }
}

// ---- windows ----------------------------------------------------------------------

struct Windows : Ground {
  int saved;
  Windows() : Ground(32, 128) {
    saved = ground_texture_first_level;
    ground_texture_first_level = 0;
    int m = 1 << (t->levels - 6);
    t->shading_block_textures = (uint32_t *)calloc((size_t)m * m, 4);
    t->shading_block_dirty = (uint32_t *)calloc(1, 4);
    t->shading_block_dirty[0] = (1u << (m * m)) - 1;
    uint32_t id = 1;
    for (int tl = 0; tl < 6; tl++)
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) t->slot_textures[tl][i][j] = id++;
    add_tile(tile_image(16, [](int, int) { return 0x808080u; }), 16);
  }
  ~Windows() {
    ground_texture_first_level = saved;
    free(t->shading_block_textures);
    free(t->shading_block_dirty);
  }
  void camera(float x, float z) {
    t->camera_pos[0] = x;
    t->camera_pos[2] = z;
  }
  int unready() const {
    int k = 0;
    for (int tl = 0; tl < 6; tl++)
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) k += t->slot_state[tl][i][j] == 0;
    return k;
  }
};

TEST(GroundWindows, OneCompositionPerFrameCoarseLevelsFirst) {
  Windows w;
  w.camera(400, 400);
  ground_update_textures(w.t);
  EXPECT_EQ(w.t->shading_block_dirty[0], 0u) << "all shading blocks composed on the first frame";
  EXPECT_EQ(w.unready(), 95);
  EXPECT_EQ(w.t->slot_state[5][0][0], 1);
  for (int f = 1; f < 16; f++) ground_update_textures(w.t);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(w.t->slot_state[5][i][j], 1);
  EXPECT_EQ(w.t->slot_state[4][0][0], 0);
  for (int f = 16; f < 96; f++) ground_update_textures(w.t);
  EXPECT_EQ(w.unready(), 0);
}

TEST(GroundWindows, MovingOneSlotKeepsTwelveTexturesAndComposesFourMore) {
  Windows w;
  w.camera(400, 400);  // cell 100
  for (int f = 0; f < 96; f++) ground_update_textures(w.t);
  ASSERT_EQ(w.unready(), 0);
  uint32_t before[4][4];
  memcpy(before, w.t->slot_textures[0], sizeof before);
  w.camera(408, 400);  // two cells on: one level-0 slot
  ground_update_textures(w.t);
  int kept = 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      EXPECT_EQ(w.t->slot_textures[0][i][j], before[i][(j + 1) & 3]) << i << "," << j;
      kept += w.t->slot_state[0][i][j];
    }
  EXPECT_EQ(kept, 12) << "twelve kept; coarser levels that moved compose first";
  int frames = 0;
  while (w.unready() > 0 && frames < 20) {
    ground_update_textures(w.t);
    frames++;
  }
  EXPECT_EQ(w.unready(), 0);
  EXPECT_LE(frames, 8);
}

TEST(GroundWindows, LongestFlaggedSlotIsComposedFirstAndLevelSixComposesNone) {
  Windows w;
  w.camera(400, 400);
  for (int f = 0; f < 96; f++) ground_update_textures(w.t);
  w.t->draw_count = 50;
  ground_flag_cells(w.t, 102, 102, 102, 102);  // inside level-0 slot (1, 1) and its coarser slots
  w.t->draw_count = 40;
  ground_flag_cells(w.t, 0, 0, 0, 0);          // an older flag, on the level-5 window only
  EXPECT_EQ(w.t->slot_dirty[0][2][2], 50);
  EXPECT_EQ(w.t->slot_dirty[5][0][0], 40);
  ground_update_textures(w.t);
  EXPECT_EQ(w.t->slot_dirty[5][0][0], 0) << "the older flag goes first";
  EXPECT_EQ(w.t->slot_dirty[0][2][2], 50);
  ground_update_textures(w.t);
  EXPECT_EQ(w.t->slot_dirty[0][2][2], 0) << "ties: the finest level, then rows, then columns";
  EXPECT_EQ(w.t->slot_dirty[0][2][3], 50);

  Windows six;
  ground_texture_first_level = 6;
  six.camera(400, 400);
  for (int f = 0; f < 10; f++) ground_update_textures(six.t);
  EXPECT_EQ(six.unready(), 96) << "no window texture composed";
  EXPECT_EQ(six.t->shading_block_dirty[0], 0u);
}

TEST(GroundWindows, DecalAndShadingFlagsReachTheTexturesOverThem) {
  Windows w;
  w.camera(400, 400);
  for (int f = 0; f < 96; f++) ground_update_textures(w.t);
  w.t->draw_count = 7;
  Decal d;
  memset(&d, 0, sizeof d);
  d.x = 404; d.z = 404; d.size = 2; d.aspect = 1; d.cos_angle = 1;
  growvec_init(&w.t->decals, (int32_t)sizeof(Decal));
  growvec_append(&w.t->decals, &d);
  decal_mark_dirty(w.t, 0);
  // cells 100.75 .. 101.25 around cell 101: level-0 slot 50 = window column 2
  EXPECT_EQ(w.t->slot_dirty[0][2][2], 7);
  EXPECT_EQ(w.t->slot_dirty[0][0][0], 0);
  EXPECT_EQ(w.t->shading_block_dirty[0], 1u << 0) << "block (0, 0) covers cells 0..127";
  // method 2 sends changed shading to the low-detail textures first
  w.t->render_method = 2;
  w.t->low_detail_per_side = 1;
  uint32_t ld = 0;
  w.t->low_detail_dirty = &ld;
  ground_mark_dirty_rect(w.t, 10, 10, 20, 20);
  EXPECT_EQ(ld, 1u);
  EXPECT_EQ(w.t->slot_dirty[5][0][0], 0);
  ground_update_shading_textures(w.t, 1);
  EXPECT_EQ(ld, 0u);
  EXPECT_EQ(w.t->slot_dirty[5][0][0], 7) << "the rebuilt low-detail texture flags what it covers";
  w.t->low_detail_dirty = nullptr;
  w.t->render_method = 1;
}

}  // namespace
