// Painted atlases of the track statues: straw for the hay bale, foam with a stripe for
// the tuff block, the printed banner cloth and its posts, and the tree's bark, crown and
// leaf-cluster cards (cut out in alpha).
#include <math.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/pack.h"
#include "tools/raster.h"
#include "tools/statue_parts.h"

namespace {

struct Rgb {
  float r, g, b;
};
Rgb rgb(float r, float g, float b) { return Rgb{r, g, b}; }
Rgb mix(Rgb a, Rgb b, float t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

float hash2(int x, int y, int seed) {
  uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (float)(h & 0xFFFF) / 65535.0f;
}

// Value noise in 0..1; wraps every `period` lattice cells across x when period > 0.
float noise(float x, float y, int seed, int period = 0) {
  int xi = (int)floorf(x), yi = (int)floorf(y);
  float fx = x - xi, fy = y - yi;
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  auto h = [&](int i, int j) {
    if (period > 0) i = ((i % period) + period) % period;
    return hash2(i, j, seed);
  };
  float a = h(xi, yi), b = h(xi + 1, yi), c = h(xi, yi + 1), d = h(xi + 1, yi + 1);
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float fbm(float x, float y, int seed, int octaves, int period = 0) {
  float s = 0, w = 0.5f, t = 0;
  for (int o = 0; o < octaves; o++) {
    s += w * noise(x, y, seed + o * 17, period);
    t += w;
    x *= 2, y *= 2, period *= 2, w *= 0.5f;
  }
  return s / t;
}

float smoothstep(float e0, float e1, float x) {
  float t = (x - e0) / (e1 - e0);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return t * t * (3 - 2 * t);
}

struct Image {
  int w, h, ch;
  std::vector<uint8_t> px;
  void set(int x, int y, Rgb c, float a = 1) {
    auto q = [](float v) { return (uint8_t)(v <= 0 ? 0 : v >= 1 ? 255 : (int)(v * 255 + 0.5f)); };
    uint8_t *p = &px[((size_t)y * w + x) * ch];
    p[0] = q(c.r), p[1] = q(c.g), p[2] = q(c.b);
    if (ch == 4) p[3] = q(a);
  }
};
Image image(int w, int h, int ch) { return Image{w, h, ch, std::vector<uint8_t>((size_t)w * h * ch, 0)}; }

// Calls f(u, v, x, y) for every pixel of the rectangle (u, v: 0..1 across it, v down).
template <class F>
void fill_rect(int x0, int y0, int x1, int y1, F f) {
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) f((x - x0 + 0.5f) / (x1 - x0), (y - y0 + 0.5f) / (y1 - y0), x, y);
}

float band(float t, float centre, float half, float soft) {
  return 1 - smoothstep(half, half + soft, fabsf(t - centre));
}

// ---- hay bale ----

// Where the point at z on the top (or bottom) face of the bale's section lies along the
// prism's rim, as a fraction of the way round (the rim's u).
float bale_rim_u(float z, bool top) {
  std::vector<std::pair<float, float>> s = haybale_size::section();
  float per = 0;
  for (size_t i = 0; i < s.size(); i++) {
    auto a = s[i], b = s[(i + 1) % s.size()];
    per += hypotf(b.first - a.first, b.second - a.second);
  }
  float run = 0, yface = top ? -1e9f : 1e9f;
  for (auto &p : s) yface = top ? fmaxf(yface, p.first) : fminf(yface, p.first);
  for (size_t i = 0; i < s.size(); i++) {
    auto a = s[i], b = s[(i + 1) % s.size()];
    float l = hypotf(b.first - a.first, b.second - a.second);
    if (fabsf(a.first - yface) < 1e-4f && fabsf(b.first - yface) < 1e-4f &&
        (z - a.second) * (z - b.second) <= 0 && fabsf(b.second - a.second) > 1e-6f)
      return (run + l * (z - a.second) / (b.second - a.second)) / per;
    run += l;
  }
  return -1;
}

Rgb straw(float x, float y, int seed) {
  // fibres lying mostly along x: stretched noise, a few bright and dark strands
  float f = fbm(x * 0.05f, y * 0.6f, seed, 3);
  float strand = noise(x * 0.12f, y * 1.7f, seed + 5);
  Rgb c = mix(rgb(0.66f, 0.52f, 0.25f), rgb(0.9f, 0.79f, 0.47f), f);
  c = mix(c, rgb(0.97f, 0.9f, 0.62f), smoothstep(0.72f, 0.9f, strand) * 0.6f);
  c = mix(c, rgb(0.45f, 0.36f, 0.17f), smoothstep(0.3f, 0.12f, strand) * 0.5f);
  return scale(c, 0.92f + 0.16f * hash2((int)x, (int)y, seed + 9));
}

const Rgb kTwine = {0.86f, 0.42f, 0.12f};

void paint_haybale(PackCtx *ctx) {
  Image im = image(256, 256, 3);
  const float tw = haybale_size::twine;
  float twine_u[4] = {bale_rim_u(tw, true), bale_rim_u(-tw, true), bale_rim_u(tw, false), bale_rim_u(-tw, false)};
  // the rim: u round the section (256 px for 7.8 ft), v along the bale (128 px for 4.3 ft)
  fill_rect(0, 0, 256, 128, [&](float u, float v, int x, int y) {
    Rgb c = straw((float)y * 2.0f, (float)x * 0.5f, 3);  // fibres run along the bale
    // the flakes the baler pressed: faint seams across the bale
    float flake = v * 22 + 0.5f * noise(u * 9, v * 3, 4) + 0.25f * noise(u * 31, v * 5, 5);
    float seam = band(flake - floorf(flake), 0.5f, 0.03f, 0.05f);
    c = mix(c, rgb(0.55f, 0.44f, 0.21f), seam * 0.35f);
    for (float tu : twine_u) {
      if (tu < 0) continue;
      float d = fabsf(u - tu) * 256;
      c = mix(c, scale(kTwine, 0.55f), band(d, 0, 2.2f, 1.0f));
      c = mix(c, scale(kTwine, 0.9f + 0.2f * hash2(x, y, 6)), band(d, 0, 1.2f, 0.8f));
    }
    im.set(x, y, c);
  });
  // the cut ends: u across the bale (2.2 ft), v down its height (1.65 ft)
  const float zmin = -haybale_size::half_z, zspan = 2 * haybale_size::half_z;
  fill_rect(0, 128, 128, 256, [&](float u, float v, int x, int y) {
    float f = fbm(x * 0.35f, y * 0.35f, 11, 3);
    Rgb c = mix(rgb(0.55f, 0.43f, 0.2f), rgb(0.88f, 0.76f, 0.45f), f);
    float speck = hash2(x, y, 12);
    if (speck > 0.86f) c = rgb(0.95f, 0.87f, 0.58f);
    if (speck < 0.1f) c = rgb(0.38f, 0.3f, 0.14f);
    // the rounded edges darker, as straw folds round them
    float edge = fminf(fminf(u, 1 - u), fminf(v, 1 - v));
    c = scale(c, 0.8f + 0.2f * smoothstep(0, 0.12f, edge));
    for (int s = -1; s <= 1; s += 2) {
      float zu = (s * tw - zmin) / zspan;
      c = mix(c, kTwine, band(fabsf(u - zu) * 128, 0, 1.4f, 0.8f));
    }
    im.set(x, y, c);
  });
  fill_rect(128, 128, 256, 256, [&](float, float, int x, int y) { im.set(x, y, straw(x, y, 13)); });
  pack_write_png(ctx, "haybale.png", im.px.data(), 256, 256, 3, nullptr);
}

// ---- tuff block ----

void paint_tuffblock(PackCtx *ctx) {
  Image im = image(256, 256, 3);
  const Rgb foam = rgb(0.1f, 0.33f, 0.72f), white = rgb(0.93f, 0.94f, 0.95f), yellow = rgb(0.98f, 0.8f, 0.1f);
  const Rgb dirt = rgb(0.36f, 0.27f, 0.17f);
  auto pores = [&](Rgb c, int x, int y, int seed) {
    float n = fbm(x * 0.4f, y * 0.4f, seed, 2);
    float p = hash2(x, y, seed + 1);
    c = scale(c, 0.9f + 0.16f * n);
    if (p < 0.08f) c = scale(c, 0.75f);
    return c;
  };
  // the sides: u round the block (256 px for 16 ft), v down its height (128 px for 4.1 ft)
  fill_rect(0, 0, 256, 128, [&](float u, float v, int x, int y) {
    Rgb c = foam;
    c = mix(c, white, band(v, 0.36f, 0.1f, 0.008f));
    c = mix(c, yellow, band(v, 0.22f, 0.018f, 0.006f) + band(v, 0.5f, 0.018f, 0.006f));
    c = pores(c, x, y * 4, 21);
    // dirt splashed up from the ground and a few tyre scuffs
    float splash = smoothstep(0.72f, 1.0f, v + 0.18f * fbm(u * 30, v * 3, 22, 3));
    c = mix(c, dirt, splash * 0.8f);
    float scuff = fbm(u * 14, v * 5, 23, 2);
    c = mix(c, scale(dirt, 0.7f), smoothstep(0.76f, 0.84f, scuff) * 0.35f);
    im.set(x, y, c);
  });
  fill_rect(0, 128, 128, 256, [&](float u, float v, int x, int y) {
    Rgb c = pores(foam, x, y, 24);
    float edge = fminf(fminf(u, 1 - u), fminf(v, 1 - v));
    c = scale(c, 0.85f + 0.15f * smoothstep(0, 0.1f, edge));
    c = mix(c, dirt, smoothstep(0.68f, 0.8f, fbm(u * 6, v * 6, 25, 3)) * 0.7f);
    im.set(x, y, c);
  });
  fill_rect(128, 128, 256, 256, [&](float, float, int x, int y) { im.set(x, y, pores(foam, x, y, 26)); });
  pack_write_png(ctx, "tuffblock.png", im.px.data(), 256, 256, 3, nullptr);
}

// ---- banner ----

void paint_banner(PackCtx *ctx) {
  const int W = 512, H = 256;
  Canvas c;
  canvas_init(&c, W, H, {0.95f, 0.95f, 0.93f, 1});
  const RColor red = {0.82f, 0.09f, 0.1f, 1}, navy = {0.07f, 0.12f, 0.36f, 1}, black = {0.05f, 0.05f, 0.06f, 1};
  const RColor white = {0.97f, 0.97f, 0.95f, 1}, grommet = {0.62f, 0.62f, 0.6f, 1};
  // the print on the top half: a red hem, chequered ends and the name
  draw_round_rect(&c, 0, 0, W, 128, 0, red);
  draw_round_rect(&c, 0, 10, W, 118, 0, white);
  for (int end = 0; end < 2; end++) {
    float x0 = end ? W - 10 - 72 : 10;
    for (int i = 0; i < 6; i++)
      for (int j = 0; j < 9; j++) {
        float a = x0 + i * 12, b = 10 + j * 12;
        draw_round_rect(&c, a, b, a + 12, fminf(b + 12, 118), 0, (i + j) % 2 ? black : white);
      }
  }
  draw_round_rect(&c, 92, 22, W - 92, 106, 6, navy);
  draw_text_centred(&c, "VORLANE", W * 0.5f, 40, 48, 8, white);
  for (int end = 0; end < 2; end++)
    for (int row = 0; row < 2; row++) draw_disc(&c, end ? W - 6 : 6, row ? 122 : 6, 4, grommet);
  std::vector<uint8_t> px = canvas_bytes(&c, 3);
  Image im{W, H, 3, px};
  // woven cloth and the slack folds of a banner tied between posts
  fill_rect(0, 0, W, 128, [&](float u, float, int x, int y) {
    uint8_t *p = &im.px[((size_t)y * W + x) * 3];
    Rgb k = rgb(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    float weave = ((x + y) % 2 ? 0.97f : 1.02f) + 0.04f * (hash2(x, y, 31) - 0.5f);
    float fold = 0.94f + 0.06f * sinf(u * 3.14159f * 9 + 0.8f * noise(u * 6, 0.5f, 32));
    im.set(x, y, scale(k, weave * fold));
  });
  // the posts: galvanised steel, lit from one side
  fill_rect(0, 128, 256, 256, [&](float u, float v, int x, int y) {
    float shade = 0.7f + 0.3f * cosf((u - 0.3f) * 6.2831853f);
    Rgb k = scale(rgb(0.62f, 0.64f, 0.66f), shade * (0.92f + 0.1f * fbm(x * 0.3f, y * 0.05f, 33, 2)));
    k = mix(k, rgb(0.35f, 0.27f, 0.18f), smoothstep(0.75f, 0.95f, v) * 0.8f);  // dirt at the foot
    im.set(x, y, k);
  });
  fill_rect(256, 128, W, 256, [&](float, float, int x, int y) { im.set(x, y, rgb(0.6f, 0.62f, 0.64f)); });
  pack_write_png(ctx, "banner.png", im.px.data(), W, H, 3, nullptr);
}

// ---- tree ----

const Rgb kLeafDark = {0.09f, 0.2f, 0.06f}, kLeafMid = {0.2f, 0.36f, 0.1f}, kLeafLight = {0.42f, 0.56f, 0.2f};

// Leaf colour at pixel (x, y); light 0..1 (dark inside and underneath, bright on the sunny side).
Rgb leaf(int x, int y, float light, int seed) {
  float clump = fbm(x * 0.09f, y * 0.09f, seed, 3);
  float l = light * 0.55f + clump * 0.6f + 0.12f * hash2(x, y, seed + 3);
  Rgb c = l < 0.5f ? mix(kLeafDark, kLeafMid, l * 2) : mix(kLeafMid, kLeafLight, (l - 0.5f) * 2);
  return c;
}

// A card of one leaf cluster in the cell at (x0, y0), size S: a clump made of lobes with
// frayed, leafy edges and few holes inside; alpha is all or nothing.
void paint_card(Image &im, int x0, int y0, int S, int seed) {
  struct Lobe {
    float x, y, r;
  };
  std::vector<Lobe> lobes = {{0.5f, 0.52f, 0.26f}};
  for (int i = 0; i < 8; i++) {
    float a = i * 0.785398f + (hash2(i, 1, seed) - 0.5f) * 0.6f;
    float d = 0.15f + 0.06f * hash2(i, 2, seed);
    lobes.push_back({0.5f + d * cosf(a), 0.52f + d * sinf(a), 0.13f + 0.06f * hash2(i, 3, seed)});
  }
  const int M = 6;  // clear margin: no colour bleeds into the next cell at far mip levels
  for (int y = 0; y < S; y++)
    for (int x = 0; x < S; x++) {
      float u = (x + 0.5f) / S, v = (y + 0.5f) / S;
      float inside = -1;
      for (const Lobe &l : lobes) inside = fmaxf(inside, 1 - hypotf(u - l.x, v - l.y) / l.r);
      // leaves: small cells of noise; the fringe keeps only the strongest of them
      float leaves = fbm(u * 34, v * 34, seed + 8, 2);
      float fray = fbm(u * 12, v * 12, seed + 7, 2) - 0.5f;
      float cover = inside + fray * 0.35f;
      bool solid = cover > 0.28f ? leaves > 0.2f : cover > -0.05f && leaves > 0.58f - cover;
      if (x < M || y < M || x >= S - M || y >= S - M) solid = false;
      // a little darker underneath and deep inside the cluster
      float light = 0.62f + 0.3f * (0.5f - v) + 0.35f * (leaves - 0.5f) - 0.1f * fmaxf(inside, 0);
      Rgb c = leaf(x0 + x, y0 + y, light, seed + 11);
      // the hidden texels carry the mean leaf colour, so filtering at the outline stays green
      im.set(x0 + x, y0 + y, solid ? c : kLeafMid, solid ? 1.0f : 0.0f);
    }
}

void paint_tree(PackCtx *ctx) {
  const int S = 256;
  Image im = image(2 * S, 2 * S, 4);
  paint_card(im, 0, 0, S, 41);
  paint_card(im, S, 0, S, 57);
  // bark: grey-brown with furrows running up the trunk; u wraps round it
  fill_rect(0, S, S, 2 * S, [&](float u, float v, int x, int y) {
    float furrow = fbm(u * 12, v * 3, 61, 3, 12);
    float grain = noise(u * 48, v * 40, 62, 48);
    Rgb c = mix(rgb(0.2f, 0.16f, 0.12f), rgb(0.46f, 0.4f, 0.33f), smoothstep(0.3f, 0.7f, furrow));
    c = scale(c, 0.85f + 0.25f * grain);
    c = mix(c, rgb(0.3f, 0.36f, 0.18f), smoothstep(0.72f, 0.85f, fbm(u * 6, v * 6, 63, 2, 6)) * 0.5f);  // moss
    im.set(x, y, c);
  });
  // the crown's core, seen through the gaps between the cards: leaves in shade, a little
  // lighter towards the top; u wraps round it
  fill_rect(S, S, 2 * S, 2 * S, [&](float u, float v, int x, int y) {
    float clump = fbm(u * 24, v * 14, 71, 3, 24);
    float light = 0.45f - v * 0.3f + (clump - 0.5f) * 0.8f + (hash2(x, y, 72) - 0.5f) * 0.25f;
    Rgb c = mix(scale(kLeafDark, 0.6f), kLeafMid, light);
    im.set(x, y, c);
  });
  pack_write_png(ctx, "tree.png", im.px.data(), 2 * S, 2 * S, 4, nullptr);
}

// ---- finish-line flag ----

void paint_finishpole(PackCtx *ctx) {
  Image im = image(256, 256, 3);
  // the flag: 6 x 4 squares on 2.5 x 1.6 ft, a white hem at the pole, slack folds
  fill_rect(0, 0, 256, 128, [&](float u, float v, int x, int y) {
    Rgb c;
    if (u < 0.05f) {
      c = rgb(0.92f, 0.92f, 0.9f);
    } else {
      int i = (int)((u - 0.05f) / 0.95f * 6), j = (int)(v * 4);
      c = (i + j) % 2 ? rgb(0.05f, 0.05f, 0.06f) : rgb(0.96f, 0.96f, 0.94f);
    }
    float fold = 0.9f + 0.1f * sinf(u * 3.14159f * 5 + 1.0f);
    im.set(x, y, scale(c, fold * (0.97f + 0.05f * hash2(x, y, 81))));
  });
  // the pole: white paint, shaded round; the knob: gilt
  fill_rect(0, 128, 128, 256, [&](float u, float, int x, int y) {
    im.set(x, y, scale(rgb(0.92f, 0.92f, 0.9f), (0.75f + 0.25f * cosf((u - 0.3f) * 6.2831853f)) *
                                                    (0.97f + 0.04f * hash2(x, y, 82))));
  });
  fill_rect(128, 128, 256, 256, [&](float, float v, int x, int y) {
    im.set(x, y, scale(rgb(0.85f, 0.66f, 0.2f), 1.1f - 0.4f * v));
  });
  pack_write_png(ctx, "finishpole.png", im.px.data(), 256, 256, 3, nullptr);
}

}  // namespace

void pack_statue_textures(PackCtx *ctx) {
  paint_haybale(ctx);
  paint_tuffblock(ctx);
  paint_banner(ctx);
  paint_tree(ctx);
  paint_finishpole(ctx);
}
