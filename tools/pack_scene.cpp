// What the scene draws besides the terrain and the models, for every starter track:
// the "lighting" file (the same sun the ground shading was baked with), the five sky
// faces and the environment map painted from one function of the view direction (so
// the faces meet without seams), the lens-flare images, the crowd, sign and flag
// marshal billboard pictures, and "map.png", the top-down track picture of the HUD.
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tools/pack.h"
#include "tools/raster.h"
#include "tools/track_circuit.h"

namespace {

const int kSky = 256;  // sky face side, pixels

struct SkyLook {
  double zenith[3], horizon[3], haze[3], hills[3];
  double sun_glow[3];
  double cloud_cover;   // 0..1
  double cloud_tint[3];
};

// Integer-hash value noise on a lattice, smooth-stepped: the same in every run.
double lattice(int x, int y, int z, unsigned seed) {
  unsigned h = (unsigned)x * 73856093u ^ (unsigned)y * 19349663u ^ (unsigned)z * 83492791u ^ seed * 2654435761u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 0xffffff) / (double)0xffffff;
}

double smooth_noise(double x, double y, double z, unsigned seed) {
  int ix = (int)floor(x), iy = (int)floor(y), iz = (int)floor(z);
  double fx = x - ix, fy = y - iy, fz = z - iz;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  fz = fz * fz * (3 - 2 * fz);
  double v = 0;
  for (int c = 0; c < 8; c++) {
    int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
    double w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy) * (dz ? fz : 1 - fz);
    v += w * lattice(ix + dx, iy + dy, iz + dz, seed);
  }
  return v;
}

double fbm(double x, double y, double z, unsigned seed) {
  double v = 0, amp = 0.5, f = 1;
  for (int o = 0; o < 5; o++, amp *= 0.5, f *= 2.03) v += amp * smooth_noise(x * f, y * f, z * f, seed + (unsigned)o);
  return v;
}

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Colour of the sky seen along the unit direction d.
void sky_colour(const SkyLook &L, const float sun[3], const double d[3], double out[3]) {
  double el = d[1];
  double az = atan2(d[0], -d[2]);
  // distant hills: a ridge line in azimuth, just over the horizon
  double ridge = 0.035 + 0.05 * fbm(cos(az) * 2.2 + 5, sin(az) * 2.2 + 5, 0.5, 91);
  double cs = d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2];
  if (el < ridge) {
    double shade = 0.85 + 0.3 * fbm(cos(az) * 9, sin(az) * 9, el * 30, 17);
    double mist = clamp01((el + 0.05) / (ridge + 0.05));
    for (int c = 0; c < 3; c++) out[c] = (L.hills[c] * shade) * (1 - 0.6 * mist) + L.haze[c] * 0.6 * mist;
    return;
  }
  double t = clamp01(el);
  double up = pow(t, 0.55);
  for (int c = 0; c < 3; c++) out[c] = L.horizon[c] * (1 - up) + L.zenith[c] * up;
  // glow round the sun
  double glow = pow(clamp01(cs), 8.0) * 0.55 + pow(clamp01(cs), 64.0) * 0.6;
  for (int c = 0; c < 3; c++) out[c] += L.sun_glow[c] * glow;
  // clouds on a flat layer: project the direction onto a plane overhead
  if (el > 0.02) {
    double k = 1.0 / (el + 0.12);
    double px = d[0] * k * 1.3, pz = d[2] * k * 1.3;
    double n = fbm(px, pz, 0.3, 7) + 0.35 * fbm(px * 3.1, pz * 3.1, 1.7, 23);
    double cover = clamp01((n - (1.05 - L.cloud_cover * 0.55)) * 3.2);
    cover *= clamp01((el - 0.02) * 6);  // thin out towards the horizon
    double lit = 0.8 + 0.25 * clamp01(cs) + 0.15 * fbm(px * 5, pz * 5, 3.3, 5);
    for (int c = 0; c < 3; c++) out[c] = out[c] * (1 - cover) + L.cloud_tint[c] * lit * cover;
  }
  // the sun disc, white enough for the flare test
  if (cs > 0.9994) {
    double a = clamp01((cs - 0.9994) / 0.0003);
    for (int c = 0; c < 3; c++) out[c] = out[c] * (1 - a) + 1.0 * a;
  }
}

// Face corners in the order the game draws them: (0,0) top left, (0,1) bottom left,
// (1,1) bottom right, (1,0) top right of the image.
const float kFaces[5][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},  // north
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},      // east
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},      // south
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},  // west
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},      // up
};
const char *const kFaceNames[5] = {"sky-n.png", "sky-e.png", "sky-s.png", "sky-w.png", "sky-u.png"};

uint8_t to_byte(double v) { return (uint8_t)(clamp01(v) * 255.0 + 0.5); }

void write_sky(PackCtx *ctx, const std::string &folder, const SkyLook &L, const float sun[3]) {
  std::vector<uint8_t> img((size_t)kSky * kSky * 3);
  for (int f = 0; f < 5; f++) {
    const float(*v)[3] = kFaces[f];
    for (int y = 0; y < kSky; y++)
      for (int x = 0; x < kSky; x++) {
        // the game maps the texture inset by 1/128 on each side
        double s = ((x + 0.5) / kSky - 1.0 / 128) * (128.0 / 126);
        double t = ((y + 0.5) / kSky - 1.0 / 128) * (128.0 / 126);
        double d[3];
        for (int c = 0; c < 3; c++) d[c] = v[0][c] + s * (v[3][c] - v[0][c]) + t * (v[1][c] - v[0][c]);
        double l = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int c = 0; c < 3; c++) d[c] /= l;
        double col[3];
        sky_colour(L, sun, d, col);
        for (int c = 0; c < 3; c++) img[((size_t)y * kSky + x) * 3 + c] = to_byte(col[c]);
      }
    pack_write_png(ctx, (folder + "/" + kFaceNames[f]).c_str(), img.data(), kSky, kSky, 3, nullptr);
  }
  // environment map: the view of a shiny ball, sky above, hills and ground below
  const int E = 128;
  std::vector<uint8_t> env((size_t)E * E * 3);
  for (int y = 0; y < E; y++)
    for (int x = 0; x < E; x++) {
      double nx = (x + 0.5) / E * 2 - 1, ny = 1 - (y + 0.5) / E * 2;
      double r2 = nx * nx + ny * ny;
      double d[3];
      if (r2 >= 1) {
        d[0] = nx, d[1] = ny, d[2] = 0;
      } else {
        double nz = sqrt(1 - r2);
        // reflect the view (0, 0, -1) about the normal (nx, ny, nz)
        d[0] = 2 * nz * nx, d[1] = 2 * nz * ny, d[2] = 2 * nz * nz - 1;
      }
      double l = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      for (int c = 0; c < 3; c++) d[c] = l > 0 ? d[c] / l : 0;
      double col[3];
      sky_colour(L, sun, d, col);
      for (int c = 0; c < 3; c++) env[((size_t)y * E + x) * 3 + c] = to_byte(col[c] * 0.6);
    }
  pack_write_png(ctx, (folder + "/sky-env.png").c_str(), env.data(), E, E, 3, nullptr);
}

// ---- lens flare images (RGBA, additive: alpha carries the falloff) ----
void write_flares(PackCtx *ctx) {
  const int S = 64;
  std::vector<uint8_t> img((size_t)S * S * 4);
  for (int kind = 0; kind < 3; kind++) {
    for (int y = 0; y < S; y++)
      for (int x = 0; x < S; x++) {
        double dx = (x + 0.5) / S * 2 - 1, dy = (y + 0.5) / S * 2 - 1;
        double r = sqrt(dx * dx + dy * dy), a;
        if (kind == 0) {  // soft glow with faint rays
          double ang = atan2(dy, dx);
          a = pow(clamp01(1 - r), 2.2) + 0.25 * pow(clamp01(1 - r), 1.2) * pow(fabs(cos(ang * 3)), 24);
        } else if (kind == 1) {  // thin ring
          a = clamp01(1 - fabs(r - 0.8) / 0.12) * 0.7;
        } else {  // hexagonal aperture ghost with a soft edge
          double ang = atan2(dy, dx);
          double hex = cos(M_PI / 6) / cos(fmod(fabs(ang) + M_PI / 6, M_PI / 3) - M_PI / 6);
          a = clamp01((hex * 0.85 - r) / 0.08) * (0.35 + 0.25 * r);
        }
        uint8_t *p = &img[((size_t)y * S + x) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = to_byte(a);
      }
    static const char *const names[3] = {"flare-glow.png", "flare-ring.png", "flare-hex.png"};
    pack_write_png(ctx, names[kind], img.data(), S, S, 4, nullptr);
  }
}

std::string vec(const double *v) {
  char b[96];
  snprintf(b, sizeof b, "[ %.4f %.4f %.4f ]", v[0], v[1], v[2]);
  return b;
}
std::string vecf(const float *v) {
  const double d[3] = {v[0], v[1], v[2]};
  return vec(d);
}

std::string lighting_text(const CircuitDesign *d, const SkyLook &L, double fog) {
  std::string t;
  t += "sun_vector " + vecf(d->sun) + "\n";
  t += "sun_color " + vecf(d->sun_colour) + "\n";
  t += "ambient " + vecf(d->ambient) + "\n";
  t += "global_ambient [ 0.2 0.2 0.2 ]\n";
  std::string at = std::string("@") + d->folder + "/";
  static const char *const keys[5] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u"};
  for (int f = 0; f < 5; f++) t += std::string(keys[f]) + " " + at + kFaceNames[f] + "\n";
  t += "sky_env " + at + "sky-env.png\n";
  char b[160];
  snprintf(b, sizeof b, "fog [ %.3f %.3f %.3f ] %.5f\n", L.haze[0], L.haze[1], L.haze[2], fog);
  t += b;
  // the sun's flare: a glow on the sun, ghosts along the line through the centre
  t += "flare_element [ 0 1 ] [ 1 0.95 0.85 ] 0.2 @flare-glow.png\n";
  t += "flare_element [ 0 0.6 ] [ 0.35 0.3 0.2 ] 0.08 @flare-hex.png\n";
  t += "flare_element [ 0 0.2 ] [ 0.2 0.3 0.35 ] 0.05 @flare-hex.png\n";
  t += "flare_element [ 0 -0.35 ] [ 0.3 0.25 0.4 ] 0.12 @flare-ring.png\n";
  t += "flare_element [ 0 -0.8 ] [ 0.25 0.35 0.25 ] 0.07 @flare-hex.png\n";
  t += "flare_vector " + vecf(d->sun) + "\n";
  return t;
}

// ---- billboard pictures: a crowd of spectators and two track-side signs ----
struct Rect {
  float x0, y0, x1, y1;
};

void write_crowd(PackCtx *ctx) {
  const int W = 256, H = 128;
  Canvas c;
  canvas_init(&c, W, H, {0, 0, 0, 0});
  static const RColor shirts[] = {{0.8f, 0.15f, 0.1f, 1}, {0.1f, 0.3f, 0.75f, 1}, {0.95f, 0.85f, 0.2f, 1},
                                  {0.2f, 0.6f, 0.25f, 1}, {0.9f, 0.9f, 0.88f, 1}, {0.15f, 0.15f, 0.18f, 1},
                                  {0.95f, 0.5f, 0.1f, 1}};
  static const RColor skins[] = {{0.93f, 0.76f, 0.62f, 1}, {0.72f, 0.52f, 0.38f, 1}, {0.45f, 0.3f, 0.2f, 1}};
  unsigned h = 12345;
  auto rnd = [&h]() {
    h = h * 1103515245u + 12345u;
    return ((h >> 8) & 0xffff) / 65535.0f;
  };
  // two rows: the back row stands higher and smaller
  for (int row = 0; row < 2; row++) {
    float scale = row == 0 ? 0.8f : 1.0f, base = row == 0 ? 92.0f : 127.0f;
    for (float x = 8 + row * 9; x < W - 6; x += 17 * scale + rnd() * 6) {
      RColor shirt = shirts[(int)(rnd() * 7) % 7], skin = skins[(int)(rnd() * 3) % 3];
      RColor legs = {0.2f + rnd() * 0.2f, 0.22f, 0.3f + rnd() * 0.2f, 1};
      float hgt = (70 + rnd() * 14) * scale;
      float top = base - hgt;
      draw_round_rect(&c, x - 5 * scale, base - hgt * 0.45f, x + 5 * scale, base, 2, legs);
      draw_round_rect(&c, x - 7 * scale, top + 14 * scale, x + 7 * scale, base - hgt * 0.4f, 4 * scale, shirt);
      float arm = rnd();
      if (arm > 0.6f)  // cheering: an arm up
        draw_line(&c, x + 6 * scale, top + 18 * scale, x + 12 * scale, top - 2 * scale, 3.5f * scale, shirt);
      draw_disc(&c, x, top + 7 * scale, 6.5f * scale, skin);
      if (rnd() > 0.5f) draw_round_rect(&c, x - 7 * scale, top - 1, x + 7 * scale, top + 5 * scale, 3, shirt);
    }
  }
  // binary alpha: billboards are sorted and blended, but crisp edges read better from afar
  std::vector<uint8_t> px = canvas_bytes(&c, 4);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = px[i] >= 128 ? 255 : 0;
  pack_write_png(ctx, "crowd.png", px.data(), W, H, 4, nullptr);
}

void write_sign(PackCtx *ctx, const char *name, const char *text, RColor board, RColor ink) {
  const int W = 256, H = 64;
  Canvas c;
  canvas_init(&c, W, H, {0, 0, 0, 0});
  draw_round_rect(&c, 2, 2, W - 2, 48, 3, {0.95f, 0.95f, 0.95f, 1});
  draw_round_rect(&c, 6, 6, W - 6, 44, 2, board);
  draw_text_centred(&c, text, W / 2.0f, 13, 24, 4.5f, ink);
  // two posts
  draw_round_rect(&c, 30, 46, 38, 64, 1, {0.35f, 0.3f, 0.25f, 1});
  draw_round_rect(&c, W - 38, 46, W - 30, 64, 1, {0.35f, 0.3f, 0.25f, 1});
  std::vector<uint8_t> px = canvas_bytes(&c, 4);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = px[i] >= 128 ? 255 : 0;
  pack_write_png(ctx, name, px.data(), W, H, 4, nullptr);
}

// ---- the HUD's map: the track ribbon from above, the start marked ----
void write_map(PackCtx *ctx, const CircuitDesign *d) {
  const int S = 256;
  const float world = 1024.0f, k = S / world;
  int n = 0;
  const TrackLinePoint *line = circuit_centre_line(d, &n);
  Canvas c;
  canvas_init(&c, S, S, {0, 0, 0, 0});
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; i < n; i += 2) {
      const TrackLinePoint &a = line[i], &b = line[(i + 2) % n];
      float w = (a.half_width * 2 * k) + (pass == 0 ? 5.0f : 0.0f);
      RColor col = pass == 0 ? RColor{0.05f, 0.05f, 0.05f, 0.8f} : RColor{0.95f, 0.92f, 0.85f, 1};
      draw_line(&c, a.x * k, a.z * k, b.x * k, b.z * k, w < 2 ? 2 : w, col);
    }
  // the start line: a green bar across the ribbon
  const TrackLinePoint &s0 = line[0], &s1 = line[2 % n];
  float tx = s1.x - s0.x, tz = s1.z - s0.z, tl = sqrtf(tx * tx + tz * tz);
  if (tl > 0) {
    tx /= tl, tz /= tl;
    float hw = s0.half_width * k + 3;
    draw_line(&c, s0.x * k - tz * hw, s0.z * k + tx * hw, s0.x * k + tz * hw, s0.z * k - tx * hw, 3,
              {0.1f, 0.8f, 0.2f, 1});
  }
  std::vector<uint8_t> px = canvas_bytes(&c, 4);
  pack_write_png(ctx, (std::string(d->folder) + "/map.png").c_str(), px.data(), S, S, 4, nullptr);
}

// ---- the flag marshals: the starter, the finish figure and the gate marshals ----
// A standing figure in the picture's lower part; arm_l / arm_r give each hand's position.
struct Figure {
  RColor vest, trousers;
  float hand_l[2], hand_r[2];
  float stride;  // legs apart while walking
};

void draw_figure(Canvas *c, const Figure &f, float cx, float scale) {
  const RColor skin = {0.9f, 0.72f, 0.58f, 1}, boots = {0.12f, 0.1f, 0.1f, 1}, cap = {0.95f, 0.95f, 0.95f, 1};
  float H = (float)c->h, u = scale;
  float hip = H - 62 * u, shoulder = H - 108 * u;
  draw_line(c, cx - 5 * u, hip, cx - 6 * u - f.stride * u, H - 6 * u, 9 * u, f.trousers);
  draw_line(c, cx + 5 * u, hip, cx + 6 * u + f.stride * u, H - 6 * u, 9 * u, f.trousers);
  draw_round_rect(c, cx - 11 * u - f.stride * u, H - 8 * u, cx - 1 * u - f.stride * u, H - 1, 2, boots);
  draw_round_rect(c, cx + 1 * u + f.stride * u, H - 8 * u, cx + 11 * u + f.stride * u, H - 1, 2, boots);
  draw_round_rect(c, cx - 13 * u, shoulder, cx + 13 * u, hip + 4 * u, 5 * u, f.vest);
  draw_line(c, cx - 11 * u, shoulder + 5 * u, f.hand_l[0], f.hand_l[1], 6 * u, f.vest);
  draw_line(c, cx + 11 * u, shoulder + 5 * u, f.hand_r[0], f.hand_r[1], 6 * u, f.vest);
  draw_disc(c, f.hand_l[0], f.hand_l[1], 3.5f * u, skin);
  draw_disc(c, f.hand_r[0], f.hand_r[1], 3.5f * u, skin);
  draw_disc(c, cx, shoulder - 11 * u, 10 * u, skin);
  draw_round_rect(c, cx - 10 * u, shoulder - 23 * u, cx + 10 * u, shoulder - 14 * u, 4 * u, cap);
}

// A flag hanging from a stick held at (x, y), blowing to the side dir.
void draw_flag(Canvas *c, float x, float y, float dir, float w, float h, RColor col, int chequered) {
  draw_line(c, x, y + 8, x, y - h - 6, 2.5f, {0.3f, 0.25f, 0.2f, 1});
  float x0 = dir > 0 ? x : x - w, x1 = dir > 0 ? x + w : x;
  if (!chequered) {
    draw_round_rect(c, x0, y - h - 6, x1, y - 6, 1, col);
    return;
  }
  int n = 5;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < 4; j++) {
      RColor k = (i + j) % 2 ? RColor{0.05f, 0.05f, 0.05f, 1} : RColor{0.97f, 0.97f, 0.97f, 1};
      float a = x0 + (x1 - x0) * i / n, b = x0 + (x1 - x0) * (i + 1) / n;
      float t = y - h - 6 + h * j / 4, v = y - h - 6 + h * (j + 1) / 4;
      draw_round_rect(c, a, t, b, v, 0, k);
    }
}

int next_power_of_two(int n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// Bilinear resample to w x h; colours are weighted by alpha so the clear surround does not
// darken the figure's edge.
Canvas canvas_resampled(const Canvas *c, int w, int h) {
  Canvas out;
  canvas_init(&out, w, h, {0, 0, 0, 0});
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      float sx = (x + 0.5f) * c->w / w - 0.5f, sy = (y + 0.5f) * c->h / h - 0.5f;
      int x0 = (int)floorf(sx), y0 = (int)floorf(sy);
      float fx = sx - x0, fy = sy - y0, acc[4] = {0, 0, 0, 0};
      for (int j = 0; j < 2; j++)
        for (int i = 0; i < 2; i++) {
          int px = x0 + i < 0 ? 0 : (x0 + i >= c->w ? c->w - 1 : x0 + i);
          int py = y0 + j < 0 ? 0 : (y0 + j >= c->h ? c->h - 1 : y0 + j);
          float wgt = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
          const float *p = &c->px[((size_t)py * c->w + px) * 4];
          for (int k = 0; k < 3; k++) acc[k] += p[k] * p[3] * wgt;
          acc[3] += p[3] * wgt;
        }
      float *q = &out.px[((size_t)y * w + x) * 4];
      for (int k = 0; k < 3; k++) q[k] = acc[3] > 0 ? acc[k] / acc[3] : 0;
      q[3] = acc[3];
    }
  return out;
}

// Flag marshals are painted at their own aspect and stored stretched to power-of-two sides (the
// billboard's width and height give the aspect back), so the texture cache takes them as they are.
void write_rgba_binary(PackCtx *ctx, const char *name, Canvas *c) {
  Canvas r = canvas_resampled(c, next_power_of_two(c->w), next_power_of_two(c->h));
  std::vector<uint8_t> px = canvas_bytes(&r, 4);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = px[i] >= 128 ? 255 : 0;
  pack_write_png(ctx, name, px.data(), r.w, r.h, 4, nullptr);
}

void write_flaggers(PackCtx *ctx) {
  const RColor orange = {0.98f, 0.45f, 0.08f, 1}, navy = {0.12f, 0.15f, 0.3f, 1};
  const RColor black_vest = {0.15f, 0.15f, 0.17f, 1}, grey = {0.35f, 0.35f, 0.38f, 1};
  const float W = 96, cx = 48;
  // gate marshals: the flag furled at the side, or waving the yellow flag overhead
  for (int warn = 0; warn < 2; warn++) {
    Canvas c;
    canvas_init(&c, (int)W, 160, {0, 0, 0, 0});
    Figure f = {orange, navy, {cx - 20, 100}, {cx + 18, warn ? 38.0f : 100.0f}, 0};
    if (warn) f.hand_r[0] = cx + 24;
    draw_figure(&c, f, cx, 1.0f);
    if (warn)
      draw_flag(&c, f.hand_r[0], f.hand_r[1], -1, 34, 24, {1.0f, 0.86f, 0.05f, 1}, 0);
    else
      draw_line(&c, f.hand_r[0], f.hand_r[1] - 4, f.hand_r[0] + 3, f.hand_r[1] + 40, 4, {1.0f, 0.86f, 0.05f, 1});
    write_rgba_binary(ctx, warn ? "flagger_warn.png" : "flagger_calm.png", &c);
  }
  // the starter: board up, board turned, board down, walking off, standing aside
  for (int k = 0; k < 5; k++) {
    Canvas c;
    canvas_init(&c, (int)W, 160, {0, 0, 0, 0});
    Figure f = {black_vest, grey, {cx - 16, 62}, {cx + 16, 62}, 0};
    if (k == 2 || k == 4) f.hand_l[1] = f.hand_r[1] = 100;
    if (k == 3) f.stride = 7, f.hand_l[1] = 96, f.hand_r[1] = 104;
    draw_figure(&c, f, cx, 1.0f);
    if (k == 0) {  // the board held up over the head
      draw_round_rect(&c, cx - 26, 22, cx + 26, 58, 3, {0.98f, 0.98f, 0.98f, 1});
      draw_text_centred(&c, "30", cx, 30, 20, 4, {0.05f, 0.05f, 0.05f, 1});
    } else if (k == 1) {  // turned sideways
      draw_round_rect(&c, cx - 4, 22, cx + 4, 58, 2, {0.85f, 0.85f, 0.85f, 1});
    } else if (k == 2) {  // lowered
      draw_round_rect(&c, cx - 26, 92, cx + 26, 104, 2, {0.98f, 0.98f, 0.98f, 1});
    }
    char name[32];
    snprintf(name, sizeof name, "starter%d.png", k);
    write_rgba_binary(ctx, name, &c);
  }
  // the finish figure: standing, the halfway sign, the white flag, the chequered flag
  for (int k = 0; k < 4; k++) {
    Canvas c;
    canvas_init(&c, 128, 160, {0, 0, 0, 0});
    float x = 64;
    Figure f = {{0.95f, 0.95f, 0.95f, 1}, navy, {x - 18, 100}, {x + 18, 100}, 0};
    if (k > 0) f.hand_r[0] = x + 26, f.hand_r[1] = 40;
    draw_figure(&c, f, x, 1.0f);
    if (k == 1) {
      draw_round_rect(&c, x + 8, 8, x + 60, 40, 3, {0.1f, 0.5f, 0.2f, 1});
      draw_text_centred(&c, "1:2", x + 34, 14, 18, 3.5f, {1, 1, 1, 1});
    } else if (k == 2) {
      draw_flag(&c, f.hand_r[0], f.hand_r[1], 1, 36, 26, {0.98f, 0.98f, 0.98f, 1}, 0);
    } else if (k == 3) {
      draw_flag(&c, f.hand_r[0], f.hand_r[1], 1, 36, 26, {0, 0, 0, 1}, 1);
    }
    char name[32];
    snprintf(name, sizeof name, "finishflag%d.png", k);
    write_rgba_binary(ctx, name, &c);
  }
}

}  // namespace

void pack_scene(PackCtx *ctx) {
  write_flares(ctx);
  write_crowd(ctx);
  write_flaggers(ctx);
  write_sign(ctx, "sign-a.png", "VORLANE", {0.85f, 0.1f, 0.1f, 1}, {1, 1, 1, 1});
  write_sign(ctx, "sign-b.png", "MX 2011", {0.1f, 0.25f, 0.7f, 1}, {1, 0.9f, 0.2f, 1});

  // daylight with fair-weather clouds, a hazier noon, and an evening light
  const SkyLook day = {{0.18, 0.38, 0.78}, {0.66, 0.78, 0.92}, {0.72, 0.78, 0.84}, {0.30, 0.40, 0.30},
                       {0.9, 0.8, 0.6}, 0.6, {0.97, 0.97, 0.98}};
  const SkyLook noon = {{0.22, 0.45, 0.85}, {0.75, 0.84, 0.94}, {0.80, 0.84, 0.88}, {0.42, 0.44, 0.32},
                        {0.8, 0.8, 0.7}, 0.35, {1.0, 1.0, 1.0}};
  const SkyLook evening = {{0.16, 0.22, 0.48}, {0.98, 0.66, 0.40}, {0.85, 0.62, 0.48}, {0.22, 0.20, 0.24},
                           {1.0, 0.55, 0.2}, 0.5, {1.0, 0.72, 0.55}};
  struct Entry {
    const CircuitDesign *design;
    const SkyLook *look;
    double fog;
  };
  const Entry tracks[3] = {{&rabbithill_design, &day, 0.0006}, {&dunemeadow_design, &noon, 0.0005},
                           {&bramblecliff_design, &evening, 0.0008}};
  for (const Entry &e : tracks) {
    write_sky(ctx, e.design->folder, *e.look, e.design->sun);
    pack_write_text(ctx, (std::string(e.design->folder) + "/lighting").c_str(),
                    lighting_text(e.design, *e.look, e.fog).c_str());
    write_map(ctx, e.design);
  }
}
