// HUD textures and the title picture, drawn procedurally.
//
// The HUD draws "!@tach.png" as a square dial (needle from 0 rpm at -135 degrees to
// 16000 rpm at +135, the gear digit in a square of 1/3 of the dial's width at its centre),
// "!@shifter.png" as a 3 x 3 atlas of gear digits (cell column gear % 3, row gear / 3;
// gear 0 shows "1") and "!@pitboard.png" from its rows 0.1875 to 0.875, with black text from
// x = 0.37 (0.23 for the lap-time lines). The title "!@title.ppm" fills a centred square.
// The title lives in "zzzz.saf", so it is drawn with exact arithmetic only (no libm
// transcendentals) to stay byte-identical wherever it is built.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "tools/pack_local.h"
#include "tools/raster.h"

static const RColor kWhite = {1, 1, 1, 1};
static const RColor kBlack = {0, 0, 0, 1};

static RColor rgb(float r, float g, float b, float a = 1) { return RColor{r, g, b, a}; }

static float mixf(float a, float b, float t) { return a + (b - a) * t; }
static RColor mixc(RColor a, RColor b, float t) {
  return RColor{mixf(a.r, b.r, t), mixf(a.g, b.g, t), mixf(a.b, b.b, t), mixf(a.a, b.a, t)};
}

// ---- tachometer -----------------------------------------------------------------

static const float kPi = 3.14159265358979f;

static float rpm_angle(float rpm) { return (rpm * 0.000046875f - 0.375f) * 2.0f * kPi; }

struct Radial {
  float cx, cy, r;
  RColor inner, outer;
};
static RColor radial_paint(const void *p, float x, float y) {
  const Radial *g = (const Radial *)p;
  float d = sqrtf((x - g->cx) * (x - g->cx) + (y - g->cy) * (y - g->cy)) / g->r;
  return mixc(g->inner, g->outer, d > 1 ? 1 : d);
}

struct Vertical {
  float y0, y1;
  RColor top, bottom;
};
static RColor vertical_paint(const void *p, float, float y) {
  const Vertical *g = (const Vertical *)p;
  float t = (y - g->y0) / (g->y1 - g->y0);
  return mixc(g->top, g->bottom, t < 0 ? 0 : t > 1 ? 1 : t);
}

static void make_tach(PackCtx *ctx) {
  const int S = 256;
  const float c = 128.0f;
  Canvas cv;
  canvas_init(&cv, S, S, rgb(0, 0, 0, 0));
  // Bezel: brushed metal, lighter at the top.
  Vertical bezel = {0, (float)S, rgb(0.82f, 0.84f, 0.87f), rgb(0.30f, 0.32f, 0.35f)};
  draw_disc(&cv, c, c, 126.5f, kWhite, vertical_paint, &bezel);
  draw_disc(&cv, c, c, 119.0f, rgb(0.05f, 0.05f, 0.06f));
  Radial face = {c, c - 30, 150, rgb(0.17f, 0.19f, 0.23f), rgb(0.04f, 0.045f, 0.055f)};
  draw_disc(&cv, c, c, 117.0f, kWhite, radial_paint, &face);
  // Red line from 13000 rpm.
  draw_arc(&cv, c, c, 92, 113, rpm_angle(13000), rpm_angle(16000), rgb(0.80f, 0.10f, 0.08f));
  draw_arc(&cv, c, c, 109, 113, rpm_angle(0), rpm_angle(13000), rgb(0.55f, 0.58f, 0.62f));
  for (int k = 0; k <= 32; k++) {
    float a = rpm_angle(500.0f * k);
    float s = sinf(a), co = -cosf(a);
    int major = k % 2 == 0;
    float r0 = major ? 94 : 102, r1 = 113;
    RColor col = k >= 26 ? rgb(1, 0.92f, 0.85f) : kWhite;
    draw_line(&cv, c + r0 * s, c + r0 * co, c + r1 * s, c + r1 * co, major ? 4.0f : 1.8f, col);
  }
  for (int k = 0; k <= 16; k += 2) {
    char num[4];
    snprintf(num, sizeof num, "%d", k);
    float a = rpm_angle(1000.0f * k);
    float r = 76;
    float h = 15;
    draw_text_centred(&cv, num, c + r * sinf(a), c + r * -cosf(a) - h / 2, h, 2.6f,
                      k >= 14 ? rgb(1, 0.35f, 0.3f) : kWhite);
  }
  // Window for the gear digit the HUD draws over the centre.
  draw_round_rect(&cv, c - 43, c - 43, c + 43, c + 43, 10, rgb(0.55f, 0.58f, 0.62f));
  draw_round_rect(&cv, c - 40, c - 40, c + 40, c + 40, 8, rgb(0.02f, 0.02f, 0.03f));
  draw_text_centred(&cv, "x1000", c, 188, 11, 1.8f, rgb(0.75f, 0.78f, 0.82f));
  draw_text_centred(&cv, "RPM", c, 204, 13, 2.2f, rgb(0.75f, 0.78f, 0.82f));
  std::vector<uint8_t> px = canvas_bytes(&cv, 4);
  pack_write_png(ctx, "tach.png", px.data(), S, S, 4, nullptr);
}

// ---- gear digits ------------------------------------------------------------------

static void make_shifter(PackCtx *ctx) {
  const int S = 256;
  const float cell = S / 3.0f;
  Canvas cv;
  canvas_init(&cv, S, S, rgb(0, 0, 0, 0));
  for (int g = 0; g < 9; g++) {
    char num[2] = {(char)('1' + g), 0};
    float cx = (g % 3 + 0.5f) * cell, cy = (g / 3 + 0.5f) * cell;
    float h = 54;
    draw_text_centred(&cv, num, cx + 2, cy - h / 2 + 2, h, 13, rgb(0, 0, 0, 0.6f));
    draw_text_centred(&cv, num, cx, cy - h / 2, h, 12, rgb(0.05f, 0.03f, 0.0f, 0.9f));
    draw_text_centred(&cv, num, cx, cy - h / 2, h, 7, rgb(1.0f, 0.78f, 0.18f));
  }
  std::vector<uint8_t> px = canvas_bytes(&cv, 4);
  pack_write_png(ctx, "shifter.png", px.data(), S, S, 4, nullptr);
}

// ---- pit board -------------------------------------------------------------------

static void make_pitboard(PackCtx *ctx) {
  const int S = 256;
  Canvas cv;
  canvas_init(&cv, S, S, rgb(0, 0, 0, 0));
  // The HUD shows rows 48..224; the board fills them.
  const float x0 = 6, y0 = 50, x1 = 250, y1 = 222;
  draw_round_rect(&cv, x0 + 3, y0 + 4, x1 + 3, y1 + 4, 10, rgb(0, 0, 0, 0.35f));
  draw_round_rect(&cv, x0, y0, x1, y1, 10, rgb(0.08f, 0.08f, 0.09f));
  Vertical face = {y0, y1, rgb(0.98f, 0.97f, 0.92f), rgb(0.86f, 0.85f, 0.80f)};
  draw_round_rect(&cv, x0 + 6, y0 + 6, x1 - 6, y1 - 6, 6, kWhite, vertical_paint, &face);
  // Team stripe with "PIT" down the left edge, clear of the text from x = 59.
  draw_round_rect(&cv, x0 + 10, y0 + 10, 50, y1 - 10, 4, rgb(0.93f, 0.42f, 0.08f));
  const char *pit[3] = {"P", "I", "T"};
  for (int i = 0; i < 3; i++)
    draw_text_centred(&cv, pit[i], 32, y0 + 40 + i * 36.0f, 24, 5, kWhite);
  // Slots the numbers hang in.
  for (int i = 0; i < 4; i++) {
    float y = 100 + i * 30.0f;
    draw_line(&cv, 60, y, x1 - 14, y, 1.5f, rgb(0.45f, 0.45f, 0.42f, 0.35f));
  }
  // Bolts in the corners of the frame.
  const float bx[2] = {x0 + 3.5f, x1 - 3.5f}, by[2] = {y0 + 3.5f, y1 - 3.5f};
  for (float x : bx)
    for (float y : by) draw_disc(&cv, x, y, 2.2f, rgb(0.6f, 0.6f, 0.62f));
  std::vector<uint8_t> px = canvas_bytes(&cv, 4);
  pack_write_png(ctx, "pitboard.png", px.data(), S, S, 4, nullptr);
}

// ---- title picture ------------------------------------------------------------------

// Sine from basic arithmetic only, so the archive's bytes never depend on a maths library.
static float tsin(float x) {
  const float two_pi = 6.28318530717959f;
  x = x - two_pi * floorf(x / two_pi + 0.5f);  // -pi..pi
  if (x > 1.57079632679490f) x = 3.14159265358979f - x;
  if (x < -1.57079632679490f) x = -3.14159265358979f - x;
  float x2 = x * x;
  return x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72))));
}

static float hash01(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ 0x6c8e9cf5u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (float)(h & 0xffffff) / 16777216.0f;
}

struct Profile {
  float base, a1, f1, a2, f2, a3, f3, phase;
};
static float profile_y(const Profile *p, float x) {
  return p->base + p->a1 * tsin(x * p->f1 + p->phase) + p->a2 * tsin(x * p->f2 + 2 * p->phase) +
         p->a3 * tsin(x * p->f3 + 3 * p->phase);
}
static float below_sdf(const void *s, float x, float y) {
  return profile_y((const Profile *)s, x) - y;
}

struct Dirt {
  RColor a, b;
  float grain;
};
static RColor dirt_paint(const void *p, float x, float y) {
  const Dirt *d = (const Dirt *)p;
  float n = hash01((uint32_t)x, (uint32_t)y) * 0.6f +
            hash01((uint32_t)x / 4, (uint32_t)y / 3) * 0.4f;
  return mixc(d->a, d->b, n * d->grain);
}

// The track: a band winding from the bottom edge towards the horizon, widening nearer.
static float track_centre(float y) { return 250 + 70 * tsin((y - 330) / 55.0f) * (y - 330) / 180; }
static float track_half(float y) { return 6 + (y - 330) * 0.62f; }
static float track_sdf(const void *, float x, float y) {
  if (y < 332) return 1e3f;
  return fabsf(x - track_centre(y)) - track_half(y);
}
struct Rut {
  float k;
};
static float rut_sdf(const void *s, float x, float y) {
  if (y < 336) return 1e3f;
  const Rut *r = (const Rut *)s;
  float cx = track_centre(y) + r->k * track_half(y);
  return fabsf(x - cx) - (0.6f + (y - 336) * 0.012f);
}

static void make_title(PackCtx *ctx) {
  const int S = 512;
  Canvas cv;
  canvas_init(&cv, S, S, kBlack);
  Vertical sky = {0, 330, rgb(0.07f, 0.12f, 0.33f), rgb(0.98f, 0.58f, 0.30f)};
  draw_round_rect(&cv, -4, -4, S + 4, 340, 0, kWhite, vertical_paint, &sky);
  Radial glow = {360, 300, 150, rgb(1, 0.85f, 0.55f, 0.65f), rgb(1, 0.6f, 0.3f, 0)};
  draw_disc(&cv, 360, 300, 150, kWhite, radial_paint, &glow);
  draw_disc(&cv, 360, 300, 38, rgb(1, 0.93f, 0.70f));

  Profile far = {300, 14, 0.011f, 7, 0.031f, 3, 0.077f, 0.7f};
  canvas_fill(&cv, below_sdf, &far, 0, 250, S, S, rgb(0.36f, 0.25f, 0.40f));
  Profile mid = {322, 9, 0.017f, 5, 0.043f, 2, 0.11f, 2.1f};
  canvas_fill(&cv, below_sdf, &mid, 0, 280, S, S, rgb(0.24f, 0.20f, 0.26f));
  Profile ground = {334, 3, 0.02f, 1.5f, 0.07f, 0.5f, 0.2f, 4.0f};
  Dirt soil = {rgb(0.40f, 0.27f, 0.15f), rgb(0.24f, 0.15f, 0.08f), 1.0f};
  canvas_fill(&cv, below_sdf, &ground, 0, 320, S, S, kWhite, dirt_paint, &soil);
  Dirt packed = {rgb(0.68f, 0.50f, 0.32f), rgb(0.52f, 0.37f, 0.22f), 0.8f};
  canvas_fill(&cv, track_sdf, nullptr, 0, 330, S, S, kWhite, dirt_paint, &packed);
  for (float k : {-0.45f, -0.15f, 0.2f, 0.5f}) {
    Rut r = {k};
    canvas_fill(&cv, rut_sdf, &r, 0, 336, S, S, rgb(0.36f, 0.24f, 0.13f, 0.7f));
  }
  // Marker posts along both edges.
  for (int i = 0; i < 9; i++) {
    float y = 345 + i * i * 2.2f;
    float hw = track_half(y) + 8 + (y - 330) * 0.05f;
    float ph = 3 + (y - 330) * 0.12f;
    for (float side : {-1.0f, 1.0f}) {
      float x = track_centre(y) + side * hw;
      draw_line(&cv, x, y - ph, x, y, 1 + (y - 330) * 0.02f, kWhite);
      draw_line(&cv, x, y - ph, x, y - ph * 0.6f, 1 + (y - 330) * 0.02f, rgb(0.9f, 0.15f, 0.1f));
    }
  }

  const float th = 72, ty = 70, ts = 12;
  draw_text_centred(&cv, "VORLANE", 256 + 6, ty + 7, th, ts + 6, rgb(0, 0, 0, 0.45f));
  draw_text_centred(&cv, "VORLANE", 256, ty, th, ts + 9, rgb(0.12f, 0.05f, 0.02f));
  draw_text_centred(&cv, "VORLANE", 256, ty, th, ts, rgb(1, 0.86f, 0.45f));
  draw_text_centred(&cv, "VORLANE", 256, ty - 1.5f, th, ts * 0.35f, rgb(1, 0.98f, 0.88f, 0.8f));
  draw_text_centred(&cv, "MOTOCROSS", 256 + 2, 178 + 2, 24, 4.5f, rgb(0, 0, 0, 0.4f));
  draw_text_centred(&cv, "MOTOCROSS", 256, 178, 24, 4, rgb(1, 1, 1, 0.92f));

  std::vector<uint8_t> px = canvas_bytes(&cv, 3);
  // Raw PPM inside the archive: no compressor output there, so its bytes never change.
  std::string data = "P6\n512 512\n255\n";
  data.append((const char *)px.data(), px.size());
  pack_saf_add(ctx, "title.ppm", data.data(), data.size());
}

void pack_hud(PackCtx *ctx) {
  make_tach(ctx);
  make_shifter(ctx);
  make_pitboard(ctx);
  make_title(ctx);
}
