// The starter tracks' common builder (see track_circuit.h): the centre line from
// the design's spline, widths, berms and off-camber turns from the curvature, the
// ride profile with its jumps and sand dips, then heights, tiles, shading, shadows,
// decals and timing gates.
#include "tools/track_circuit.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/util/util.h"
#include "race/robot/lines.h"
#include "tools/ground_tiles.h"
#include "tools/pack.h"
#include "tools/riding_lines.h"
#include "world/terrain/terrain.h"

namespace {

const int kLevels = 7;
const int kR = 1 << kLevels;  // tile map side
const int kN = 2 * kR + 1;    // vertices per side
const double kSpacing = 4.0;
const double kPi = 3.14159265358979323846;
const double kStep = 2.0;     // centre-line point spacing, feet
const double kHalfWidth = 13.0;
const double kPadHalfWidth = 36.0;
const double kShoulder = 24.0;

typedef CircuitPoint P2;

double smoothstep(double a, double b, double v) {
  if (v <= a) return 0.0;
  if (v >= b) return 1.0;
  double t = (v - a) / (b - a);
  return t * t * (3.0 - 2.0 * t);
}

P2 catmull(const P2 &a, const P2 &b, const P2 &c, const P2 &d, double t) {
  double t2 = t * t, t3 = t2 * t;
  P2 p;
  p.x = 0.5 * (2 * b.x + (-a.x + c.x) * t + (2 * a.x - 5 * b.x + 4 * c.x - d.x) * t2 + (-a.x + 3 * b.x - 3 * c.x + d.x) * t3);
  p.z = 0.5 * (2 * b.z + (-a.z + c.z) * t + (2 * a.z - 5 * b.z + 4 * c.z - d.z) * t2 + (-a.z + 3 * b.z - 3 * c.z + d.z) * t3);
  return p;
}

struct Track {
  const CircuitDesign *design;
  int count;
  double length;
  std::vector<double> x, z, s, tx, tz, kappa, hw, berm, profile, sand;
  std::vector<double> ctrl_s;  // arc length of each control point (from the gates)
  std::vector<TrackLinePoint> line;
};

double feature_height(CircuitFeatureKind kind, double u) {
  switch (kind) {
  case JUMP_DOUBLE:  // take-off, gap, landing
    if (u < 0 || u > 96) return 0;
    if (u < 22) return 5.0 * pow(u / 22.0, 1.6);
    if (u < 30) return 5.0 * (1.0 - smoothstep(22, 30, u));
    if (u < 58) return 0;
    if (u < 66) return 5.0 * smoothstep(58, 66, u);
    return 5.0 * (1.0 - smoothstep(66, 96, u));
  case JUMP_WHOOPS:  // eight bumps
    if (u < 0 || u > 128) return 0;
    return 0.8 * (1.0 - cos(2.0 * kPi * u / 16.0));
  case JUMP_TABLE:
    if (u < 0 || u > 102) return 0;
    if (u < 26) return 6.0 * smoothstep(0, 26, u);
    if (u < 70) return 6.0;
    return 6.0 * (1.0 - smoothstep(70, 102, u));
  case JUMP_SMALL_TABLE:
    if (u < 0 || u > 70) return 0;
    if (u < 18) return 3.5 * smoothstep(0, 18, u);
    if (u < 48) return 3.5;
    return 3.5 * (1.0 - smoothstep(48, 70, u));
  case JUMP_RHYTHM:  // five rollers
    if (u < 0 || u > 150) return 0;
    return 1.5 * (1.0 - cos(2.0 * kPi * u / 30.0));
  case JUMP_STEP_UP:  // short steep face, a gap, a shelf 6 ft up that runs out slowly
    if (u < 0 || u > 130) return 0;
    if (u < 16) return 4.0 * pow(u / 16.0, 1.5);
    if (u < 22) return 4.0 * (1.0 - smoothstep(16, 22, u));
    if (u < 34) return 0;
    if (u < 44) return 6.0 * smoothstep(34, 44, u);
    if (u < 70) return 6.0;
    return 6.0 * (1.0 - smoothstep(70, 130, u));
  case JUMP_TRIPLE:  // take-off, a gap, a hump, a gap, the landing
    if (u < 0 || u > 150) return 0;
    if (u < 22) return 5.0 * pow(u / 22.0, 1.6);
    if (u < 30) return 5.0 * (1.0 - smoothstep(22, 30, u));
    if (u < 50) return 0;
    if (u < 70) return 3.0 * sin(kPi * (u - 50) / 20.0);
    if (u < 92) return 0;
    if (u < 100) return 5.0 * smoothstep(92, 100, u);
    return 5.0 * (1.0 - smoothstep(100, 150, u));
  case JUMP_STEP_DOWN:  // a long ramp to a lip, a steep drop to the ground below
    if (u < 0 || u > 110) return 0;
    if (u < 70) return 5.0 * smoothstep(0, 70, u);
    if (u < 78) return 5.0;
    return 5.0 * (1.0 - smoothstep(78, 110, u));
  }
  return 0;
}

// Signed distance along the loop from b to a, in (-L/2, L/2].
double loop_delta(const Track &t, double a, double b) {
  double d = fmod(a - b, t.length);
  if (d > t.length * 0.5) d -= t.length;
  if (d <= -t.length * 0.5) d += t.length;
  return d;
}

void smooth_circular(std::vector<double> &v, int half) {
  int n = (int)v.size();
  std::vector<double> out(n);
  for (int k = 0; k < n; k++) {
    double sum = 0;
    for (int q = -half; q <= half; q++) sum += v[(k + q + n) % n];
    out[k] = sum / (2 * half + 1);
  }
  v = out;
}

// 0 outside a stretch, 1 inside, with 20 ft ramps at both ends.
double stretch_weight(const Track &t, const CircuitStretch &st, double s) {
  double a = t.ctrl_s[st.ctrl] + st.offset, u = fmod(s - a + 2 * t.length, t.length);
  return smoothstep(0, 20, u) * (1.0 - smoothstep(st.length - 20, st.length, u));
}

Track build_track(const CircuitDesign *design) {
  Track t;
  t.design = design;
  const P2 *ctrl = design->control;
  int nc = design->control_count;
  // dense closed spline
  std::vector<P2> dense;
  std::vector<int> ctrl_index;
  for (int k = 0; k < nc; k++) {
    const P2 &a = ctrl[(k - 1 + nc) % nc], &b = ctrl[k];
    const P2 &c = ctrl[(k + 1) % nc], &d = ctrl[(k + 2) % nc];
    ctrl_index.push_back((int)dense.size());
    for (int q = 0; q < 400; q++) dense.push_back(catmull(a, b, c, d, q / 400.0));
  }
  int nd = (int)dense.size();
  std::vector<double> cum(nd + 1, 0.0);
  for (int k = 0; k < nd; k++) {
    const P2 &a = dense[k], &b = dense[(k + 1) % nd];
    cum[k + 1] = cum[k] + hypot(b.x - a.x, b.z - a.z);
  }
  double total = cum[nd];
  // the starting gates: where the first straight passes gate_x
  int gk = 0;
  while (gk < nd && dense[gk].x < design->gate_x) gk++;
  double s_gate = cum[gk];
  int m = (int)floor(total / kStep + 0.5);
  double step = total / m;
  t.count = m;
  t.length = total;
  int seg = 0;
  for (int k = 0; k < m; k++) {
    double want = fmod(s_gate + k * step, total);
    if (k == 0 || want < cum[seg]) seg = 0;
    while (seg < nd - 1 && cum[seg + 1] < want) seg++;
    const P2 &a = dense[seg], &b = dense[(seg + 1) % nd];
    double f = (want - cum[seg]) / (cum[seg + 1] - cum[seg]);
    t.x.push_back(a.x + (b.x - a.x) * f);
    t.z.push_back(a.z + (b.z - a.z) * f);
    t.s.push_back(k * step);
  }
  for (int k = 0; k < nc; k++) {
    double s = fmod(cum[ctrl_index[k]] - s_gate + total, total);
    t.ctrl_s.push_back(s);
  }
  // tangents and signed curvature (heading change per foot)
  t.tx.resize(m); t.tz.resize(m); t.kappa.resize(m);
  for (int k = 0; k < m; k++) {
    int a = (k - 1 + m) % m, b = (k + 1) % m;
    double dx = t.x[b] - t.x[a], dz = t.z[b] - t.z[a], l = hypot(dx, dz);
    t.tx[k] = dx / l;
    t.tz[k] = dz / l;
  }
  for (int k = 0; k < m; k++) {
    int a = (k - 2 + m) % m, b = (k + 2) % m;
    double ha = atan2(t.tz[a], t.tx[a]), hb = atan2(t.tz[b], t.tx[b]);
    double dh = hb - ha;
    while (dh > kPi) dh -= 2 * kPi;
    while (dh < -kPi) dh += 2 * kPi;
    t.kappa[k] = dh / (4 * step);
  }
  smooth_circular(t.kappa, 6);
  // width: the pad is wide for the grid and funnels into the first turn
  t.hw.resize(m); t.berm.resize(m);
  for (int k = 0; k < m; k++) {
    double d = loop_delta(t, t.s[k], 0.0);
    double pad = 0.0;
    if (d >= -70 && d <= 25) pad = 1.0;
    else if (d > 25) pad = 1.0 - smoothstep(25, 160, d);
    else pad = smoothstep(-110, -70, d);
    t.hw[k] = kHalfWidth + (kPadHalfWidth - kHalfWidth) * pad;
    double r = 1.0 / (fabs(t.kappa[k]) + 1e-9);
    t.berm[k] = 4.5 * (1.0 - smoothstep(50, 150, r)) * (1.0 - pad);
    // off-camber: the outside of the turn falls away instead of rising
    for (int o = 0; o < design->off_camber_count; o++) {
      double w = stretch_weight(t, design->off_camber[o], t.s[k]);
      if (w > 0) t.berm[k] = t.berm[k] * (1.0 - w) - design->off_camber[o].depth * w;
    }
  }
  smooth_circular(t.berm, 8);
  t.sand.assign(m, 0.0);
  for (int k = 0; k < m; k++)
    for (int q = 0; q < design->sand_count; q++) t.sand[k] = std::max(t.sand[k], stretch_weight(t, design->sand[q], t.s[k]));
  // ride height: the hills under the line, smoothed, flat on the start pad
  t.profile.resize(m);
  for (int k = 0; k < m; k++) t.profile[k] = design->base_height(t.x[k], t.z[k]);
  smooth_circular(t.profile, 30);
  double pad_h = t.profile[0];
  for (int k = 0; k < m; k++) {
    double d = loop_delta(t, t.s[k], 0.0);
    double flat = smoothstep(-140, -90, d) * (1.0 - smoothstep(40, 110, d));
    t.profile[k] = t.profile[k] + (pad_h - t.profile[k]) * flat;
    for (int f = 0; f < design->feature_count; f++) {
      const CircuitFeature &ft = design->features[f];
      t.profile[k] += ft.scale * feature_height(ft.kind, t.s[k] - (t.ctrl_s[ft.ctrl] + ft.offset));
    }
    for (int q = 0; q < design->sand_count; q++)
      t.profile[k] -= design->sand[q].depth * stretch_weight(t, design->sand[q], t.s[k]);
  }
  for (int k = 0; k < m; k++)
    t.line.push_back(TrackLinePoint{(float)t.x[k], (float)t.z[k], (float)t.s[k], (float)t.hw[k]});
  return t;
}

const Track &the_track(const CircuitDesign *design) {
  static std::map<const CircuitDesign *, Track> built;
  auto it = built.find(design);
  if (it == built.end()) it = built.emplace(design, build_track(design)).first;
  return it->second;
}

// Nearest line position of a world point: index, signed lateral offset (positive
// on the +kappa side) and the interpolated line values.
struct Near {
  int k;
  double d, hw, berm, profile, kappa, sand;
};

Near nearest(const Track &t, double x, double z) {
  int best = 0;
  double bd = 1e300;
  for (int k = 0; k < t.count; k++) {
    double dx = x - t.x[k], dz = z - t.z[k], d2 = dx * dx + dz * dz;
    if (d2 < bd) { bd = d2; best = k; }
  }
  // refine on the segment to the nearer neighbour
  int m = t.count, k0 = best, k1 = (best + 1) % m, kp = (best - 1 + m) % m;
  double dxn = x - t.x[k1], dzn = z - t.z[k1], dxp = x - t.x[kp], dzp = z - t.z[kp];
  if (dxp * dxp + dzp * dzp < dxn * dxn + dzn * dzn) { k1 = k0; k0 = kp; }
  double sx = t.x[k1] - t.x[k0], sz = t.z[k1] - t.z[k0], sl = sx * sx + sz * sz;
  double f = sl > 0 ? ((x - t.x[k0]) * sx + (z - t.z[k0]) * sz) / sl : 0.0;
  f = f < 0 ? 0 : (f > 1 ? 1 : f);
  double cx = t.x[k0] + sx * f, cz = t.z[k0] + sz * f;
  double tx = t.tx[k0] + (t.tx[k1] - t.tx[k0]) * f, tz = t.tz[k0] + (t.tz[k1] - t.tz[k0]) * f;
  Near n;
  n.k = f < 0.5 ? k0 : k1;
  n.d = (x - cx) * (-tz) + (z - cz) * tx;
  n.hw = t.hw[k0] + (t.hw[k1] - t.hw[k0]) * f;
  n.berm = t.berm[k0] + (t.berm[k1] - t.berm[k0]) * f;
  n.profile = t.profile[k0] + (t.profile[k1] - t.profile[k0]) * f;
  n.kappa = t.kappa[k0] + (t.kappa[k1] - t.kappa[k0]) * f;
  n.sand = t.sand[k0] + (t.sand[k1] - t.sand[k0]) * f;
  return n;
}

double ground_height(const Track &t, double x, double z) {
  Near n = nearest(t, x, z);
  // outer side of the turn is away from the turn centre
  double q = n.kappa >= 0 ? -n.d : n.d;
  double qc = q > n.hw + 6.0 ? n.hw + 6.0 : q;
  double bank = n.berm * pow(std::min(1.3, std::max(0.0, (qc / n.hw + 0.5) / 1.5)), 1.5);
  double track_h = n.profile + bank;
  double e = fabs(n.d) - n.hw;
  double start = (q > 0 && n.berm > 0.5) ? 6.0 : 0.0;
  double w = smoothstep(start, start + kShoulder, e);
  return track_h * (1.0 - w) + t.design->base_height(x, z) * w;
}

// Ground material at a point: sand over the sand stretches, hard-pack on the racing
// line, dirt over the ridden width and the berms, a band of loam along the
// shoulders, the design's patches, grass elsewhere.
int ground_material_at(const Track &t, double x, double z) {
  Near n = nearest(t, x, z);
  double q = n.kappa >= 0 ? -n.d : n.d;
  double e = fabs(n.d) - n.hw;
  if (e <= 2.0 || (q > 0 && n.berm > 1.0 && e <= 7.0)) {
    if (n.sand > 0.3) return GM_SAND;
    int pad = n.hw > kHalfWidth + 1.0;
    if (!pad && fabs(n.d) < 0.35 * n.hw) return GM_HARDPACK;
    return GM_DIRT;
  }
  if (e <= 9.0) return n.sand > 0.3 ? GM_SAND : GM_LOAM;
  for (int k = 0; k < t.design->patch_count; k++) {
    const CircuitPatch &pt = t.design->patches[k];
    double sx = x - pt.x, sz = z - pt.z;
    double r = pt.radius + 9.0 * sin(3.0 * atan2(sz, sx) + 0.5) + 5.0 * sin(5.0 * atan2(sz, sx));
    if (sx * sx + sz * sz < r * r) return pt.material;
  }
  return GM_GRASS;
}

// Tile of a tile-map entry from the materials at its four corners: a base tile,
// or the transition tile that blends two of them.
int ground_tile(const Track &t, int i, int j) {
  int corner[4];
  for (int k = 0; k < 4; k++)
    corner[k] = ground_material_at(t, (2 * (i + (k & 1))) * kSpacing, (2 * (j + (k >> 1))) * kSpacing);
  return ground_entry_tile(corner);
}

uint32_t hash32(uint32_t a) {
  a ^= a >> 16; a *= 0x7feb352dU; a ^= a >> 15; a *= 0x846ca68bU; a ^= a >> 16;
  return a;
}

// Tileable value noise of period 64 (the tile images wrap at their margins).
double noise64(int x, int y, int cell, uint32_t seed) {
  int c = 64 / cell;
  double fx = (double)x / cell, fy = (double)y / cell;
  int ix = (int)floor(fx), iy = (int)floor(fy);
  double ux = fx - ix, uy = fy - iy;
  auto v = [&](int a, int b) {
    return (hash32((uint32_t)(((a % c + c) % c) * 73856093) ^ (uint32_t)(((b % c + c) % c) * 19349663) ^ seed) & 0xFFFF) / 65535.0;
  };
  double sx = ux * ux * (3 - 2 * ux), sy = uy * uy * (3 - 2 * uy);
  double a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
  double b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
  return a + (b - a) * sy;
}

std::string in_folder(const CircuitDesign *d, const char *file) { return std::string(d->folder) + "/" + file; }

void write_tiles(PackCtx *ctx, const CircuitDesign *d) {
  pack_ground_tiles(ctx, d->folder);

  // decal images: a white start line, a chequered finish line, berm ruts
  std::vector<uint8_t> rgba(64 * 16 * 4);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 64; x++) {
      uint8_t *p = &rgba[(y * 64 + x) * 4];
      double a = (1.0 - smoothstep(4, 8, fabs(y - 7.5))) * (0.8 + 0.2 * noise64(x, y, 4, 5));
      p[0] = p[1] = p[2] = 240;
      p[3] = (uint8_t)(a * 230);
    }
  pack_write_png(ctx, in_folder(d, "startline.png").c_str(), rgba.data(), 64, 16, 4, nullptr);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 64; x++) {
      uint8_t *p = &rgba[(y * 64 + x) * 4];
      int white = ((x / 4) + (y / 4)) & 1;
      p[0] = p[1] = p[2] = white ? 235 : 20;
      p[3] = 220;
    }
  pack_write_png(ctx, in_folder(d, "finish.png").c_str(), rgba.data(), 64, 16, 4, nullptr);
  std::vector<uint8_t> ruts(64 * 64 * 4);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      uint8_t *p = &ruts[(y * 64 + x) * 4];
      double lane = 0.5 + 0.5 * cos(2 * kPi * (x + 3 * noise64(x, y, 16, 9)) / 10.0);
      double edge = smoothstep(0, 10, x) * smoothstep(0, 10, 63 - x) * smoothstep(0, 12, y) * smoothstep(0, 12, 63 - y);
      p[0] = 70; p[1] = 50; p[2] = 34;
      p[3] = (uint8_t)(lane * edge * 150);
    }
  pack_write_png(ctx, in_folder(d, "ruts.png").c_str(), ruts.data(), 64, 64, 4, nullptr);
}

// Tile physics by material; a transition tile rides like the material it mostly is.
const char *const kMaterialInfo[GM_COUNT] = {
    ("friction 0.9 0\nfriction 0.75 60\nroll_resist 7 20 0\n"
     "roost count=4 dig=0.4 size=0.2 r=70 g=110 b=40 fade_a=-200\n"),
    "friction 1.1 0\nfriction 0.95 60\nroll_resist 4 14 0\nroost count=10 dig=1 size=0.25 r=120 g=90 b=60\n",
    "friction 1.2 0\nfriction 1.0 60\nroll_resist 3.5 12 0\nroost count=6 dig=0.6 r=100 g=75 b=50\n",
    "friction 1.05 0\nfriction 0.9 60\nroll_resist 5 16 0\nroost count=8 dig=0.9 size=0.22 r=80 g=60 b=40\n",
    "friction 0.8 0\nfriction 0.7 60\nroll_resist 9 26 0\nroost count=12 dig=1.2 size=0.15 r=215 g=190 b=140\n",
};

std::string tileinfo_text(const CircuitDesign *d) {
  std::string out;
  for (int tile = 0; tile < ground_tile_count(); tile++) {
    out += "texture @" + in_folder(d, ground_tile_name(tile)) + "\n";
    out += kMaterialInfo[ground_tile_material(tile)];
    out += "addtile\n";
  }
  return out;
}

void add_decal(Terrain *t, double x, double z, double angle, double size, double aspect, const std::string &name) {
  Decal d;
  memset(&d, 0, sizeof d);
  d.x = (float)x;
  d.z = (float)z;
  d.angle = (float)angle;
  d.size = (float)size;
  d.aspect = (float)aspect;
  d.sin_angle = sinf(d.angle);
  d.cos_angle = cosf(d.angle);
  d.name = string_intern(name.c_str());
  growvec_append(&t->decals, &d);
}

// The game keeps gates in floats and its editor writes them back with "%f": the
// values are rounded to floats first, so that loading and saving the file
// unchanged gives the same bytes.
std::string timing_gates_text(const Track &t) {
  std::string out = "startinggate:\n";
  char line[160];
  float a = (float)atan2(-t.tx[0], -t.tz[0]);
  for (int g = 0; g < 16; g++) {
    double off = (g - 7.5) * 4.0;
    float x = (float)(t.x[0] - t.tz[0] * off), z = (float)(t.z[0] + t.tx[0] * off);
    snprintf(line, sizeof line, "[%f %f %f] %f\n", x, 0.0f, z, a);
    out += line;
  }
  out += "checkpoints:\n";
  // gate 0, the finish line, stands behind the grid; the others follow the loop
  int count = (int)(t.length / 130.0);
  double gap = t.length / count;
  for (int g = 0; g < count; g++) {
    double s = fmod(t.length - 45.0 + g * gap, t.length);
    int k = (int)(s / (t.length / t.count) + 0.5) % t.count;
    float r = (float)(t.hw[k] + 12.0), y = (float)ground_height(t, t.x[k], t.z[k]);
    snprintf(line, sizeof line, "%f [%f %f %f] [%f %f %f]\n", r, (float)t.x[k], y, (float)t.z[k], (float)t.tx[k],
             0.0f, (float)t.tz[k]);
    out += line;
  }
  std::string lap;
  for (int g = 1; g <= count; g++) lap += std::to_string(g % count) + " ";
  out += "firstlap:\n" + lap + "\nnormallap:\n" + lap + "\n";
  return out;
}

// Distance between parts of the loop that are far apart along it: the
// shoulders must not meet, or the ground between them would step.
double closest_approach(const Track &t) {
  double best = 1e300;
  for (int a = 0; a < t.count; a += 2)
    for (int b = a + 1; b < t.count; b += 2) {
      if (fabs(loop_delta(t, t.s[a], t.s[b])) < 250.0) continue;
      double d = hypot(t.x[a] - t.x[b], t.z[a] - t.z[b]) - t.hw[a] - t.hw[b];
      if (d < best) best = d;
    }
  return best;
}

// Soft shadows: march from each vertex towards the sun; the deeper the ground
// rises above the ray, the darker the vertex (full shadow at 1 ft).
void cast_shadows(Terrain *t, const float sun[3]) {
  double horiz = sqrt((double)sun[0] * sun[0] + (double)sun[2] * sun[2]);
  double rise = sun[1] / horiz;  // feet up per foot along the ground
  double dx = sun[0] / horiz, dz = sun[2] / horiz;
  for (int j = 0; j < kN; j++)
    for (int i = 0; i < kN; i++) {
      double x = i * kSpacing, z = j * kSpacing, h = t->heights[j * kN + i] + 0.05;
      double depth = 0.0;
      for (double d = 2.0; d < 160.0; d += 2.0) {
        double px = x + dx * d, pz = z + dz * d;
        if (px < 0 || pz < 0 || px > t->world_size || pz > t->world_size) break;
        double over = terrain_height(t, (float)px, (float)pz) - (h + rise * d);
        if (over > depth) depth = over;
      }
      t->shadows[j * kN + i] = (uint8_t)(std::min(1.0, depth) * 180.0);
    }
}

}  // namespace

const TrackLinePoint *circuit_centre_line(const CircuitDesign *design, int *count) {
  const Track &t = the_track(design);
  *count = t.count;
  return t.line.data();
}

void circuit_write(PackCtx *ctx, const CircuitDesign *d) {
  const Track &tr = the_track(d);
  std::string what = std::string(d->folder) + ": ";
  if (tr.length < d->min_length || tr.length > d->max_length) pack_fail(ctx, (what + "loop length out of range").c_str());
  if (closest_approach(tr) < 2.0 * (kShoulder + 6.0)) pack_fail(ctx, (what + "track parts too close").c_str());

  pack_write_text(ctx, in_folder(d, "desc").c_str(), (std::string(d->title) + "\n").c_str());
  pack_write_text(ctx, in_folder(d, "tileinfo").c_str(), tileinfo_text(d).c_str());
  pack_write_text(ctx, in_folder(d, "timing_gates").c_str(), timing_gates_text(tr).c_str());
  write_tiles(ctx, d);

  // heights, shading, tile map and decals through the game's own terrain writer
  Terrain *t = (Terrain *)calloc(1, sizeof(Terrain));
  if (!t) {
    pack_fail(ctx, (what + "out of memory").c_str());
    return;
  }
  terrain_init(t);
  t->levels = kLevels;
  t->verts_per_side = kN;
  t->spacing = (float)kSpacing;
  t->double_spacing = (float)(2 * kSpacing);
  t->world_size = (float)(2 * kR * kSpacing);
  t->heights = (float *)calloc((size_t)kN * kN, sizeof(float));
  t->shading = (uint8_t *)calloc((size_t)kN * kN * 3, 1);
  t->shadows = (uint8_t *)calloc((size_t)kN * kN, 1);
  t->tile_map = (uint8_t *)calloc((size_t)kR * kR, 1);
  for (int j = 0; j < kN; j++)
    for (int i = 0; i < kN; i++) t->heights[j * kN + i] = (float)ground_height(tr, i * kSpacing, j * kSpacing);
  for (int j = 0; j < kR; j++)
    for (int i = 0; i < kR; i++)
      t->tile_map[j * kR + i] = (uint8_t)ground_tile(tr, i, j);
  cast_shadows(t, d->sun);
  std::vector<uint8_t> pgm((size_t)kN * kN);
  for (size_t k = 0; k < pgm.size(); k++) pgm[k] = (uint8_t)(255 - t->shadows[k]);  // white: no shadow
  pack_write_pnm(ctx, in_folder(d, "shadows.pgm").c_str(), pgm.data(), kN, kN, 1);
  terrain_set_light(d->sun, d->sun_colour, d->ambient);
  for (int j = 0; j < kN; j++)
    for (int i = 0; i < kN; i++) terrain_shade_vertex(t, i, j, &t->shading[(j * kN + i) * 3]);
  const float back_sun[3] = {0.57735026f, 0.57735026f, 0.57735026f}, white[3] = {1, 1, 1}, half[3] = {0.5f, 0.5f, 0.5f};
  terrain_set_light(back_sun, white, half);

  growvec_init(&t->decals, (int32_t)sizeof(Decal));
  double across = atan2(-tr.tx[0], -tr.tz[0]);
  std::string at = std::string("@") + d->folder + "/";
  add_decal(t, tr.x[0] + 2.0 * tr.tx[0], tr.z[0] + 2.0 * tr.tz[0], across, 1.5, 2 * 33.0 / 1.5, at + "startline.png");
  int fin = (int)((tr.length - 45.0) / (tr.length / tr.count)) % tr.count;
  add_decal(t, tr.x[fin], tr.z[fin], atan2(-tr.tx[fin], -tr.tz[fin]), 3.0, 2 * 40.0 / 3.0, at + "finish.png");
  // ruts through the apex of every bermed turn
  for (int k = 0; k < tr.count; k++) {
    int a = (k - 1 + tr.count) % tr.count, b = (k + 1) % tr.count;
    if (tr.berm[k] > 2.0 && tr.berm[k] >= tr.berm[a] && tr.berm[k] > tr.berm[b]) {
      double side = tr.kappa[k] >= 0 ? -1.0 : 1.0;  // towards the outside
      double off = side * tr.hw[k] * 0.45;
      add_decal(t, tr.x[k] - tr.tz[k] * off, tr.z[k] + tr.tx[k] * off, atan2(tr.tx[k], tr.tz[k]), 22.0, 0.6,
                at + "ruts.png");
    }
  }

  // riding lines for the robots, one file per skill
  RidingTrack rt;
  rt.terrain = t;
  for (const TrackLinePoint &p : tr.line) {
    rt.cx.push_back(p.x);
    rt.cz.push_back(p.z);
    rt.half_width.push_back(p.half_width);
  }
  if (!riding_track_gates(&rt, timing_gates_text(tr).c_str())) pack_fail(ctx, (what + "gates for the riding lines").c_str());
  for (int skill = 0; skill < 3; skill++) {
    riding_lines_build(rt, d->folder, skill);
    std::string name = in_folder(d, lines_file_name(skill));
    const char *path = pack_path(ctx, name.c_str());
    if (!path || !lines_save_path(path)) pack_fail(ctx, (what + "riding lines").c_str());
    lines_free();
  }

  const char *hf = pack_path(ctx, in_folder(d, "terrain.hf").c_str());
  if (hf) {
    std::string folder = hf;
    folder.resize(folder.size() - strlen("/terrain.hf"));
    if (!terrain_save(t, folder.c_str())) pack_fail(ctx, (what + "the terrain writer failed").c_str());
    // the centre line for developers, beside the game folder
    std::string game = folder.substr(0, folder.size() - strlen(d->folder) - 1);
    size_t cut = game.find_last_of('/');
    std::string dev = (cut == std::string::npos ? std::string(".") : game.substr(0, cut)) + "/track_" + d->folder +
                      "_line.txt";
    FILE *f = fopen(dev.c_str(), "w");
    if (f) {
      fprintf(f, "# %s centre line: x z s half_width (feet), travel order, from the starting gates\n", d->folder);
      for (const TrackLinePoint &p : tr.line) fprintf(f, "%.3f %.3f %.3f %.3f\n", p.x, p.z, p.s, p.half_width);
      fclose(f);
    }
  }
  terrain_free(t);
  free(t);
}
