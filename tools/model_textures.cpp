// Painted texture atlases for the bikes, wheels, rider kit, helmets and starting gates,
// with their colour variants, and one normal and specular map pair.
#include "tools/model_textures.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "tools/pack.h"

namespace {

// Channels are nominally 0..1, but shading may push them higher, as nothing clamps until
// Image::set. The second wheel set's rim red of 0.85 brightened by 1.25 and then 1.1 reaches about
// 1.17 and is stored as 255.
struct Rgb {
  float r, g, b;
};
Rgb rgb(float r, float g, float b) { return Rgb{r, g, b}; }
// t is not clamped: above 1 the result runs past b. Callers that add two stripe() values as t
// therefore keep the bands apart, so that the sum stays within 0..1.
Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// Deterministic value noise in 0..1.
float hash2(int x, int y, int seed) {
  // Unsigned arithmetic makes the overflow wrap in a defined way, and negative coordinates are
  // valid too. There is no stored state, so the same x, y and seed give the same value on every
  // run.
  uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Only the low 16 bits are kept, and dividing by 65535 lets the result reach both 0 and 1
  // exactly.
  return (float)(h & 0xFFFF) / 65535.0f;
}
// Blends the hash values of the four lattice points round (x, y). The caller's factor sets the
// grain: x * 0.1f puts lattice points ten pixels apart, while unequal factors for x and y stretch
// the grain into streaks.
float smooth_noise(float x, float y, int seed) {
  int xi = (int)floorf(x), yi = (int)floorf(y);
  float fx = x - xi, fy = y - yi;
  // The smoothstep curve has zero slope at 0 and 1, so neighbouring lattice squares join without a
  // visible crease.
  fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
  float a = hash2(xi, yi, seed), b = hash2(xi + 1, yi, seed);
  float c = hash2(xi, yi + 1, seed), d = hash2(xi + 1, yi + 1, seed);
  // Bilinear blend in expanded form: with fx and fy both 1 the terms cancel down to d, and with
  // both 0 only a is left.
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

// Rows run from the top, three bytes per pixel with no padding. set() does no bounds check, so x
// and y must lie inside w and h.
struct Image {
  int w, h;
  std::vector<uint8_t> px;  // RGB
  void set(int x, int y, Rgb c) {
    // Clamps, then rounds to the nearest byte: 0.5 becomes 128. The clamp comes before the cast,
    // so values outside 0..1 saturate instead of wrapping.
    auto q = [](float v) { return (uint8_t)(v <= 0 ? 0 : v >= 1 ? 255 : (int)(v * 255 + 0.5f)); };
    uint8_t *p = &px[((size_t)y * w + x) * 3];
    p[0] = q(c.r), p[1] = q(c.g), p[2] = q(c.b);
  }
};

// The buffer starts at zero, which paint_bike_maps relies on: cells it does not fill count as flat
// ground.
Image image(int w, int h) { return Image{w, h, std::vector<uint8_t>((size_t)w * h * 3, 0)}; }

// Fills cell (c, r) of an n x n grid (cw x ch cells) with f(u, v) where u, v run 0..1
// across the cell (v from the top).
template <class F>
void fill_cell(Image &im, int c, int r, int n, F f, int cw = 1, int ch = 1) {
  // Multiplying before dividing gives neighbouring cells the same edge, so no pixel is skipped or
  // painted twice. In a 256 pixel image with n = 4, cell 1 covers pixels 64 to 127. f is sampled
  // at pixel centres, so u there runs from about 0.008 to 0.992, and it also receives the absolute
  // pixel position for noise. cw and ch widen the block while u and v still span 0..1 over all of
  // it.
  int x0 = c * im.w / n, y0 = r * im.h / n, x1 = (c + cw) * im.w / n, y1 = (r + ch) * im.h / n;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      im.set(x, y, f((x - x0 + 0.5f) / (x1 - x0), (y - y0 + 0.5f) / (y1 - y0), x, y));
}

// Returns the coverage of a band reaching half to either side of centre, with a ramp 0.02 wide
// over each edge to soften it. With centre 0.12 and half 0.03, t = 0.12 gives 1, t = 0.15 gives
// 0.5 and t = 0.17 gives 0.
float stripe(float t, float centre, float half) {
  float d = fabsf(t - centre) - half;
  return d < -0.01f ? 1 : d > 0.01f ? 0 : (0.01f - d) / 0.02f;
}

// ---- bikes ----

struct BikeScheme {
  // Also the stem of the written file, so changing it renames the texture.
  const char *name;   // texture file, without ".png"
  Rgb main, second, accent;
  // Nonzero paints the frame cell bare metal grey; zero paints it a darkened main colour.
  int silver_frame;
};

// Paints a 4 x 4 atlas of 64 pixel cells, each filled once and independently, so the order of the
// fills does not matter. Their positions do: paint_bike_maps addresses the same grid, so moving a
// material here means moving its relief and its specular entry there.
void paint_bike(PackCtx *ctx, const BikeScheme &s) {
  Image im = image(256, 256);
  const Rgb white = rgb(0.95f, 0.95f, 0.95f), black = rgb(0.06f, 0.06f, 0.07f);
  fill_cell(im, 0, 0, 4, [&](float, float v, int x, int y) {
    float n = smooth_noise(x * 0.1f, y * 0.1f, 1) * 0.04f;
    return scale(s.main, 1.02f - 0.12f * v + n);
  });
  fill_cell(im, 1, 0, 4, [&](float u, float v, int, int) {
    // diagonal graphics: a wide band of the second colour edged with the accent
    float d = u * 0.8f + v;
    Rgb c = s.main;
    // Later mixes lie over earlier ones. The wide band covers d from 0.68 to 1.12 and the accents
    // 0.58 to 0.66 and 1.14 to 1.22, leaving a hairline of the main colour between them. The white
    // line comes last and crosses them all.
    c = mix(c, s.second, stripe(d, 0.9f, 0.22f));
    c = mix(c, s.accent, stripe(d, 0.62f, 0.04f));
    c = mix(c, s.accent, stripe(d, 1.18f, 0.04f));
    c = mix(c, white, stripe(v, 0.12f, 0.03f));
    return c;
  });
  fill_cell(im, 2, 0, 4, [&](float u, float v, int, int) {
    // number plate background with a thin border in the bike's colour
    float e = fminf(fminf(u, 1 - u), fminf(v, 1 - v));
    // The threshold of 0.06 in a 64 pixel cell makes the border four pixels wide.
    return e < 0.06f ? s.main : black;
  });
  fill_cell(im, 3, 0, 4, [&](float, float v, int x, int y) {
    // The factor 40 is repeated in the height map for this cell, which puts the bumps on the
    // painted ribs. Change both together; the same holds for the fins (60) and the cross-hatched
    // rubber (30).
    float rib = 0.5f + 0.5f * cosf(v * 40);
    float n = hash2(x, y, 3) * 0.05f;
    return scale(mix(rgb(0.1f, 0.1f, 0.11f), s.second, 0.15f), 0.8f + 0.4f * rib + n);
  });
  fill_cell(im, 0, 1, 4, [&](float, float v, int x, int y) {
    Rgb base = s.silver_frame ? rgb(0.72f, 0.73f, 0.75f) : scale(s.main, 0.8f);
    // Noise that is slow along x and fast along y gives streaks running along x. The swingarm cell
    // further down swaps the two for streaks along y.
    float brush = smooth_noise(x * 0.05f, y * 1.5f, 4) * 0.12f;
    return scale(base, 0.9f + brush - 0.08f * v);
  });
  fill_cell(im, 1, 1, 4, [&](float, float v, int x, int y) {
    float fin = 0.5f + 0.5f * cosf(v * 60);
    return scale(rgb(0.22f, 0.22f, 0.24f), 0.75f + 0.35f * fin + hash2(x, y, 5) * 0.06f);
  });
  fill_cell(im, 2, 1, 4, [&](float u, float v, int x, int y) {
    float ring = stripe(hypotf(u - 0.5f, v - 0.5f), 0.3f, 0.03f);
    Rgb c = scale(rgb(0.55f, 0.56f, 0.58f), 0.92f + smooth_noise(x * 0.2f, y * 0.2f, 6) * 0.1f);
    return mix(c, rgb(0.3f, 0.3f, 0.32f), ring);
  });
  fill_cell(im, 3, 1, 4, [&](float u, float v, int, int) {
    // At 16 lines over 64 pixels the pitch is four pixels, and the 0.25 limit selects one pixel of
    // each four.
    bool grid = fmodf(u * 16, 1) < 0.25f || fmodf(v * 24, 1) < 0.2f;
    return grid ? rgb(0.2f, 0.2f, 0.21f) : rgb(0.05f, 0.05f, 0.05f);
  });
  fill_cell(im, 0, 2, 4, [&](float u, float, int, int) {
    // Shading baked round the tube, brightest at u = 0.3 and darkest at u = 0.8. The cosine makes
    // one whole turn over the cell, so u = 0 and u = 1 match and no seam shows where they meet.
    float sh = 0.75f + 0.35f * cosf((u - 0.3f) * 6.283f);
    return scale(rgb(0.85f, 0.68f, 0.32f), sh);
  });
  fill_cell(im, 1, 2, 4, [&](float u, float, int, int) {
    float sh = 0.7f + 0.5f * cosf((u - 0.3f) * 6.283f);
    return scale(rgb(0.12f, 0.12f, 0.13f), sh);
  });
  fill_cell(im, 2, 2, 4, [&](float, float v, int x, int y) {
    float brush = smooth_noise(x * 1.2f, y * 0.05f, 7) * 0.1f;
    return scale(rgb(0.74f, 0.75f, 0.77f), 0.9f + brush + 0.05f * v);
  });
  fill_cell(im, 3, 2, 4, [&](float, float v, int, int) {
    // header pipe: steel turned bronze by the heat near the port
    return mix(rgb(0.55f, 0.45f, 0.35f), rgb(0.72f, 0.72f, 0.74f), v);
  });
  fill_cell(im, 0, 3, 4, [&](float u, float v, int, int) {
    float sh = 0.8f + 0.3f * cosf((u - 0.3f) * 6.283f);
    Rgb c = scale(rgb(0.68f, 0.69f, 0.7f), sh);
    // The two end bands cover v from 0.02 to 0.14 and from 0.86 to 0.98, so the sum never exceeds
    // 1.
    return mix(c, rgb(0.15f, 0.15f, 0.16f), stripe(v, 0.08f, 0.06f) + stripe(v, 0.92f, 0.06f));
  });
  fill_cell(im, 1, 3, 4, [&](float u, float, int, int) {
    return scale(rgb(0.7f, 0.7f, 0.72f), 0.8f + 0.3f * cosf((u - 0.3f) * 6.283f));
  });
  fill_cell(im, 2, 3, 4, [&](float, float v, int, int) {
    float coil = 0.5f + 0.5f * cosf(v * 50);
    return scale(s.accent, 0.55f + 0.5f * coil);
  });
  fill_cell(im, 3, 3, 4, [&](float u, float v, int x, int y) {
    float grip = 0.5f + 0.5f * cosf(u * 30) * cosf(v * 30);
    return scale(rgb(0.07f, 0.07f, 0.08f), 0.8f + 0.4f * grip + hash2(x, y, 9) * 0.1f);
  });
  pack_write_png(ctx, (std::string(s.name) + ".png").c_str(), im.px.data(), 256, 256, 3, nullptr);
}

// A normal map (seat ribs, fins and the graphics edges raised) and a specular map
// (plastic shiny, rubber dull, metal bright; alpha the exponent) for one bike atlas.
void paint_bike_maps(PackCtx *ctx, const char *stem) {
  // Heights are held as grey levels. Only the four cells filled below get relief; the other twelve
  // stay at zero.
  Image height = image(256, 256);
  fill_cell(height, 0, 0, 4, [](float, float, int x, int y) {
    float n = smooth_noise(x * 0.3f, y * 0.3f, 11) * 0.1f;
    return rgb(n, n, n);
  });
  fill_cell(height, 3, 0, 4, [](float, float v, int, int) {
    float h = 0.5f + 0.5f * cosf(v * 40);
    return rgb(h, h, h);
  });
  fill_cell(height, 1, 1, 4, [](float, float v, int, int) {
    float h = 0.5f + 0.5f * cosf(v * 60);
    return rgb(h, h, h);
  });
  fill_cell(height, 3, 3, 4, [](float u, float v, int, int) {
    float h = 0.5f + 0.5f * cosf(u * 30) * cosf(v * 30);
    return rgb(h, h, h);
  });
  std::vector<uint8_t> nm((size_t)256 * 256 * 3), sp((size_t)256 * 256 * 4);
  auto hgt = [&](int x, int y) {
    // Wraps at the atlas border, so the neighbours of pixel 0 and pixel 255 can be read without
    // leaving the buffer.
    x = (x + 256) % 256, y = (y + 256) % 256;
    return height.px[((size_t)y * 256 + x) * 3] / 255.0f;
  };
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) {
      // Central differences give the slope, and the factor 2 sets how strong the relief looks.
      float dx = (hgt(x + 1, y) - hgt(x - 1, y)) * 2, dy = (hgt(x, y + 1) - hgt(x, y - 1)) * 2;
      float l = sqrtf(dx * dx + dy * dy + 1);
      uint8_t *p = &nm[((size_t)y * 256 + x) * 3];
      // Packs the unit normal (-dx, dy, 1) / l from -1..1 into bytes. Image rows grow downward, so
      // the positive dy makes green point to the top of the picture. Flat ground gives 127, 127,
      // 255.
      p[0] = (uint8_t)(127.5f + 127.5f * (-dx / l));
      p[1] = (uint8_t)(127.5f + 127.5f * (dy / l));
      p[2] = (uint8_t)(127.5f + 127.5f * (1 / l));
      // Row-major cell number, matching the order of the table: pixel x = 200, y = 70 is in column
      // 3 of row 1, so cell 7, the radiator.
      int cell = (y / 64) * 4 + x / 64;
      // strength and exponent per material cell
      static const float spec[16][2] = {
          {0.6f, 0.3f}, {0.6f, 0.3f}, {0.3f, 0.2f},  {0.1f, 0.05f},  // plastics, plate, seat
          {0.8f, 0.4f}, {0.4f, 0.2f}, {0.7f, 0.35f}, {0.2f, 0.1f},   // frame, engine, covers, radiator
          {0.9f, 0.6f}, {0.5f, 0.3f}, {0.8f, 0.4f},  {0.7f, 0.3f},   // fork, legs, swingarm, header
          {0.9f, 0.5f}, {0.8f, 0.5f}, {0.5f, 0.3f},  {0.05f, 0.05f}, // silencer, bar, spring, rubber
      };
      uint8_t *q = &sp[((size_t)y * 256 + x) * 4];
      // Strength goes to all three colour channels for a neutral highlight. The casts truncate:
      // the radiator's 0.2 and 0.1 become 51 and 25.
      q[0] = q[1] = q[2] = (uint8_t)(spec[cell][0] * 255);
      q[3] = (uint8_t)(spec[cell][1] * 255);
    }
  pack_write_png(ctx, (std::string(stem) + "_norm.png").c_str(), nm.data(), 256, 256, 3, nullptr);
  pack_write_png(ctx, (std::string(stem) + "_spec.png").c_str(), sp.data(), 256, 256, 4, nullptr);
}

// ---- wheels ----

void paint_wheels(PackCtx *ctx, const char *name, Rgb rim, Rgb hub) {
  Image im = image(128, 128);
  fill_cell(im, 0, 0, 2, [&](float u, float v, int x, int y) {
    // rubber: tread blocks across the crown (v), sidewall ribs
    float block = (fmodf(u * 24, 1) < 0.55f && fabsf(v - 0.5f) < 0.3f) ? 1.0f : 0.0f;
    float n = hash2(x, y, 21) * 0.03f;
    return scale(rgb(0.08f, 0.08f, 0.085f), 0.85f + 0.35f * block + n * 4);
  });
  fill_cell(im, 1, 0, 2, [&](float u, float v, int, int) {
    float edge = stripe(v, 0.5f, 0.12f);
    // Six whole cosine cycles along u, so the highlights meet at the ends of the cell. The middle
    // of v, from 0.38 to 0.62, is lifted by a quarter.
    return scale(mix(rim, scale(rim, 1.25f), edge), 0.85f + 0.25f * cosf(u * 6.283f * 6));
  });
  fill_cell(im, 0, 1, 2, [&](float u, float, int, int) {
    return scale(hub, 0.8f + 0.3f * cosf((u - 0.3f) * 6.283f));
  });
  fill_cell(im, 1, 1, 2, [&](float u, float v, int, int) {
    // steel disc with drilled holes on a ring, black carrier in the middle
    float du = u - 0.5f, dv = v - 0.5f, r = hypotf(du, dv) * 2;
    float a = atan2f(dv, du);
    Rgb c = scale(rgb(0.62f, 0.62f, 0.64f), 0.9f + 0.1f * cosf(r * 40));
    if (r < 0.55f) c = rgb(0.12f, 0.12f, 0.13f);
    // Folds the angle into 18 sectors of 20 degrees and measures the distance to a hole centre at
    // radius 0.78 in the middle of each. fmodf keeps the sign of its input, so 7 pi is added to
    // make the angle positive; without it the half with negative angles would get no holes. As 7
    // pi is exactly 63 sectors, the pattern does not shift.
    float hole = hypotf(r - 0.78f, (fmodf(a + 7 * 3.14159f, 3.14159f / 9) - 3.14159f / 18) * r);
    if (hole < 0.05f) c = rgb(0.05f, 0.05f, 0.05f);
    return c;
  });
  pack_write_png(ctx, (std::string(name) + ".png").c_str(), im.px.data(), 128, 128, 3, nullptr);
}

// ---- rider kit ----

struct KitScheme {
  const char *name;
  Rgb jersey, second, pants, boots;
};

// Paints a 4 x 4 grid: eight single cells in the top two rows and two blocks of 2 x 2 cells below,
// which together fill the atlas.
void paint_kit(PackCtx *ctx, const KitScheme &k) {
  Image im = image(256, 256);
  const Rgb black = rgb(0.07f, 0.07f, 0.08f), white = rgb(0.93f, 0.93f, 0.93f);
  fill_cell(im, 0, 0, 4, [&](float u, float v, int x, int y) {
    Rgb c = mix(k.jersey, k.second, stripe(u, 0.5f, 0.12f));
    return scale(c, 0.95f + smooth_noise(x * 0.3f, y * 0.3f, 31) * 0.08f - 0.05f * v);
  });
  fill_cell(im, 1, 0, 4, [&](float u, float v, int, int) {
    // sleeves: stripes of the second colour down the arm, a dark cuff at the wrist
    Rgb c = mix(k.jersey, k.second, stripe(u, 0.25f, 0.06f) + stripe(u, 0.75f, 0.06f));
    // Mixed last so that the cuff covers the stripes as well.
    return mix(c, black, stripe(v, 0.03f, 0.03f));
  });
  fill_cell(im, 2, 0, 4, [&](float u, float v, int x, int y) {
    Rgb c = mix(k.pants, k.second, stripe(u, 0.25f, 0.05f) + stripe(u, 0.75f, 0.05f));
    return scale(c, 0.92f + smooth_noise(x * 0.4f, y * 0.4f, 32) * 0.1f - 0.04f * v);
  });
  fill_cell(im, 3, 0, 4, [&](float, float v, int, int) {
    return mix(scale(k.pants, 0.6f), black, stripe(v, 0.5f, 0.2f) * 0.6f);
  });
  fill_cell(im, 0, 1, 4, [&](float, float v, int, int) {
    // boots: buckles across the shin
    Rgb c = k.boots;
    // Four buckles, centred at v = 0.15, 0.35, 0.55 and 0.75.
    for (int i = 0; i < 4; i++) c = mix(c, rgb(0.3f, 0.3f, 0.32f), stripe(v, 0.15f + 0.2f * i, 0.03f));
    return c;
  });
  fill_cell(im, 1, 1, 4, [&](float u, float, int, int) {
    return mix(k.second, black, stripe(u, 0.5f, 0.2f));
  });
  fill_cell(im, 2, 1, 4, [&](float, float, int, int) { return black; });
  fill_cell(im, 3, 1, 4, [&](float, float, int x, int y) {
    return scale(rgb(0.15f, 0.15f, 0.16f), 0.8f + hash2(x, y, 33) * 0.3f);
  });
  fill_cell(im, 0, 2, 4, [&](float u, float v, int x, int y) {
    // the body panel: chest colour, a yoke of the second colour over the shoulders,
    // side panels, white piping
    Rgb c = k.jersey;
    // The order sets what covers what: the piping hides the hard edge of the yoke at v = 0.3, then
    // the side panels replace both. u and v span the whole 128 pixel block here, so 0.12 is about
    // 15 pixels.
    if (v < 0.3f) c = k.second;
    c = mix(c, white, stripe(v, 0.3f, 0.015f));
    float side = fminf(u, 1 - u);
    if (side < 0.12f) c = scale(k.second, 0.85f);
    return scale(c, 0.95f + smooth_noise(x * 0.25f, y * 0.25f, 34) * 0.08f);
  }, 2, 2);
  fill_cell(im, 2, 2, 4, [&](float, float, int, int) { return k.jersey; }, 2, 2);
  pack_write_png(ctx, (std::string(k.name) + ".png").c_str(), im.px.data(), 256, 256, 3, nullptr);
}

struct HelmetScheme {
  const char *name;
  Rgb shell, stripe_colour, accent;
};

void paint_helmet(PackCtx *ctx, const HelmetScheme &h) {
  Image im = image(128, 128);
  fill_cell(im, 0, 0, 2, [&](float u, float v, int x, int y) {
    // shell: a centre stripe front to back and side flashes
    Rgb c = h.shell;
    c = mix(c, h.stripe_colour, stripe(u, 0.5f, 0.07f));
    c = mix(c, h.accent, stripe(u, 0.39f, 0.015f) + stripe(u, 0.61f, 0.015f));
    // Adding a sine to v bends the band into a wave whose centre swings between v = 0.4 (at u =
    // 0.125) and v = 1.0 (at u = 0.375). 12.566 is two full turns, so the wave meets itself at u =
    // 0 and u = 1.
    c = mix(c, h.stripe_colour, stripe(v + 0.3f * sinf(u * 12.566f), 0.7f, 0.05f));
    return scale(c, 0.96f + hash2(x, y, 41) * 0.04f);
  });
  fill_cell(im, 1, 0, 2, [&](float u, float, int, int) {
    return mix(h.accent, h.stripe_colour, stripe(u, 0.5f, 0.15f));
  });
  fill_cell(im, 0, 1, 2, [&](float u, float, int, int) {
    // goggle strap with a repeating pattern
    return fmodf(u * 10, 1) < 0.5f ? h.stripe_colour : rgb(0.1f, 0.1f, 0.1f);
  });
  fill_cell(im, 1, 1, 2, [&](float u, float v, int, int) {
    // mirrored lens: orange to purple tint
    return mix(rgb(0.85f, 0.5f, 0.15f), rgb(0.35f, 0.2f, 0.5f), 0.5f * u + 0.5f * v);
  });
  pack_write_png(ctx, (std::string(h.name) + ".png").c_str(), im.px.data(), 128, 128, 3, nullptr);
}

void paint_gate(PackCtx *ctx) {
  Image im = image(128, 128);
  fill_cell(im, 0, 0, 2, [&](float u, float v, int x, int y) {
    // gate plate: painted steel with a grid of pressed holes
    float gx = fmodf(u * 8, 1) - 0.5f, gy = fmodf(v * 6, 1) - 0.5f;
    Rgb c = scale(rgb(0.78f, 0.78f, 0.8f), 0.9f + smooth_noise(x * 0.3f, y * 0.3f, 51) * 0.15f);
    if (hypotf(gx, gy) < 0.22f) c = rgb(0.25f, 0.25f, 0.27f);
    return c;
  });
  fill_cell(im, 1, 0, 2, [&](float u, float v, int, int) {
    // yellow and black chevrons along the top bar
    return fmodf(u * 6 + v, 1) < 0.5f ? rgb(0.95f, 0.8f, 0.1f) : rgb(0.08f, 0.08f, 0.08f);
  });
  fill_cell(im, 0, 1, 2, [&](float u, float, int, int) {
    return scale(rgb(0.5f, 0.52f, 0.55f), 0.8f + 0.3f * cosf((u - 0.3f) * 6.283f));
  });
  fill_cell(im, 1, 1, 2, [&](float, float, int, int) { return rgb(0.2f, 0.2f, 0.22f); });
  // Unlike the other atlases this one is written as a PPM, with the extension already in the name.
  pack_write_pnm(ctx, "startgate.ppm", im.px.data(), 128, 128, 3);
}

}  // namespace

void pack_model_textures(PackCtx *ctx) {
  const Rgb white = rgb(0.94f, 0.94f, 0.94f), black = rgb(0.08f, 0.08f, 0.09f);
  // Each row gives the file stem, main, second and accent colours, then the silver frame switch. A
  // new variant needs only a new row, as the loop below walks the whole table.
  const BikeScheme bikes[] = {
      {"crf250", rgb(0.05f, 0.55f, 0.55f), white, black, 1},
      {"crf250-alt1", rgb(0.9f, 0.9f, 0.9f), rgb(0.05f, 0.55f, 0.55f), black, 1},
      {"crf250-alt2", rgb(0.15f, 0.15f, 0.17f), rgb(0.05f, 0.7f, 0.7f), white, 0},
      {"kx250f", rgb(0.45f, 0.15f, 0.65f), white, black, 1},
      {"kx250f-alt1", rgb(0.45f, 0.15f, 0.65f), rgb(0.95f, 0.75f, 0.1f), black, 1},
      {"kx250f-alt2", rgb(0.15f, 0.15f, 0.17f), rgb(0.6f, 0.3f, 0.85f), white, 0},
      {"rmz250", rgb(0.75f, 0.08f, 0.12f), white, black, 1},
      {"rmz250-alt1", rgb(0.9f, 0.9f, 0.9f), rgb(0.75f, 0.08f, 0.12f), black, 1},
      {"rmz250-alt2", rgb(0.75f, 0.08f, 0.12f), black, white, 0},
      {"yz250f", rgb(0.45f, 0.75f, 0.1f), black, white, 1},
      {"yz250f-alt1", rgb(0.15f, 0.15f, 0.17f), rgb(0.45f, 0.75f, 0.1f), white, 0},
      {"yz250f-alt2", rgb(0.45f, 0.75f, 0.1f), white, rgb(0.1f, 0.3f, 0.1f), 1},
      {"yz250f_se", rgb(0.92f, 0.92f, 0.92f), rgb(0.55f, 0.55f, 0.58f), black, 1},
      {"cr125", rgb(0.2f, 0.55f, 0.9f), white, black, 1},
      {"cr125-alt1", rgb(0.2f, 0.55f, 0.9f), rgb(0.95f, 0.5f, 0.1f), black, 1},
      {"kx125", rgb(0.95f, 0.78f, 0.1f), black, white, 1},
      {"kx125-alt1", rgb(0.15f, 0.15f, 0.17f), rgb(0.95f, 0.78f, 0.1f), white, 0},
      {"rm125", rgb(0.1f, 0.4f, 0.15f), white, black, 1},
      {"rm125-alt1", rgb(0.1f, 0.4f, 0.15f), rgb(0.95f, 0.95f, 0.3f), black, 1},
      {"yz125", rgb(0.85f, 0.2f, 0.55f), white, black, 1},
      {"yz125-alt1", rgb(0.9f, 0.9f, 0.9f), rgb(0.85f, 0.2f, 0.55f), black, 1},
      {"125sx", rgb(0.35f, 0.42f, 0.5f), rgb(0.9f, 0.4f, 0.1f), black, 0},
  };
  for (const BikeScheme &s : bikes) paint_bike(ctx, s);
  // Called once, outside the loop: the maps depend on the cell layout and not on the colours.
  paint_bike_maps(ctx, "crf250");

  paint_wheels(ctx, "wheels", rgb(0.7f, 0.71f, 0.73f), rgb(0.75f, 0.75f, 0.77f));
  paint_wheels(ctx, "wheels-alt1", rgb(0.85f, 0.62f, 0.18f), rgb(0.2f, 0.2f, 0.22f));
  paint_wheels(ctx, "wheels-alt2", rgb(0.15f, 0.3f, 0.75f), rgb(0.7f, 0.7f, 0.72f));

  // Colours in each row are jersey, second, pants and boots, in that order.
  const KitScheme kits[] = {
      {"rider_body", rgb(0.1f, 0.2f, 0.6f), white, rgb(0.12f, 0.18f, 0.45f), white},
      {"rider_body-alt1", rgb(0.95f, 0.45f, 0.05f), black, black, rgb(0.95f, 0.45f, 0.05f)},
      {"rider_body-alt2", rgb(0.1f, 0.6f, 0.25f), white, white, black},
      {"rider_body-alt3", rgb(0.45f, 0.1f, 0.55f), rgb(0.95f, 0.85f, 0.1f), rgb(0.2f, 0.1f, 0.3f), white},
  };
  for (const KitScheme &k : kits) paint_kit(ctx, k);

  const HelmetScheme helmets[] = {
      {"rider_head", white, rgb(0.8f, 0.1f, 0.1f), rgb(0.1f, 0.2f, 0.6f)},
      {"rider_head-alt1", rgb(0.95f, 0.8f, 0.1f), black, white},
      {"rider_head-alt2", black, rgb(0.2f, 0.8f, 0.3f), white},
      {"rider_head-alt3", rgb(0.8f, 0.1f, 0.1f), white, black},
  };
  for (const HelmetScheme &h : helmets) paint_helmet(ctx, h);
  paint_gate(ctx);
}
