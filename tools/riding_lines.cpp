// Riding lines written from a track's designed centre line (see riding_lines.h).
#include "tools/riding_lines.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "race/robot/lines.h"
#include "world/terrain/terrain.h"

namespace {

const double kPi = 3.14159265358979323846;
const double kFrameHeight = 2.0;  // frame body above the ground, feet
const double kDt = 0.25;          // one point every 32 ticks
const float kLaneFraction[] = {0.0f, -0.3f, 0.3f, -0.6f, 0.6f};
// Recorded times are the modelled ones with a margin: robots ride a little
// slower than the model, and the times they really ride should improve on the
// seed statistics when the lines are learned, not worsen them.
const double kTimeMargin = 1.1;
const int kLanes = 5;

struct Skill {
  double top, lateral, crest, accel, brake;  // ft/s, ft/s^2, share of g over crests, ft/s^2
};
// novice, amateur, expert
const Skill kSkills[3] = {
    {44.0, 13.0, 0.60, 8.0, 10.0},
    {52.0, 17.0, 0.75, 10.0, 13.0},
    {60.0, 21.0, 0.90, 12.0, 16.0},
};

double smoothstep(double a, double b, double v) {
  if (v <= a) return 0.0;
  if (v >= b) return 1.0;
  double t = (v - a) / (b - a);
  return t * t * (3.0 - 2.0 * t);
}

// The loop with its arc lengths, tangents and sideways unit vectors.
struct Loop {
  int m = 0;
  double length = 0;
  std::vector<double> x, z, s, tx, tz, hw;
  double X(int k) const { return x[((k % m) + m) % m]; }
  double Z(int k) const { return z[((k % m) + m) % m]; }
  int wrap(int k) const { return ((k % m) + m) % m; }
  // Nearest point, and the signed sideways offset of (px, pz) from it.
  int nearest(double px, double pz, double *offset) const {
    int best = 0;
    double bd = 1e300;
    for (int k = 0; k < m; k++) {
      double d = (x[k] - px) * (x[k] - px) + (z[k] - pz) * (z[k] - pz);
      if (d < bd) bd = d, best = k;
    }
    if (offset) *offset = (px - x[best]) * -tz[best] + (pz - z[best]) * tx[best];
    return best;
  }
};

Loop make_loop(const RidingTrack &t) {
  Loop L;
  L.m = (int)t.cx.size();
  L.x.assign(t.cx.begin(), t.cx.end());
  L.z.assign(t.cz.begin(), t.cz.end());
  L.hw.assign(t.half_width.begin(), t.half_width.end());
  L.s.resize(L.m);
  L.tx.resize(L.m);
  L.tz.resize(L.m);
  double acc = 0;
  for (int k = 0; k < L.m; k++) {
    L.s[k] = acc;
    acc += hypot(L.X(k + 1) - L.x[k], L.Z(k + 1) - L.z[k]);
    double dx = L.X(k + 1) - L.X(k - 1), dz = L.Z(k + 1) - L.Z(k - 1), l = hypot(dx, dz);
    L.tx[k] = l > 0 ? dx / l : 1.0;
    L.tz[k] = l > 0 ? dz / l : 0.0;
  }
  L.length = acc;
  return L;
}

// A path along centre-line indices k0 .. k0 + n - 1 (unwrapped) at a sideways
// offset given per index.
struct Path {
  std::vector<double> x, z, d, kappa, speed;
};

Path make_path(const Loop &L, int k0, int n, const std::vector<double> &offset) {
  Path p;
  for (int q = 0; q < n; q++) {
    int k = L.wrap(k0 + q);
    p.x.push_back(L.x[k] - L.tz[k] * offset[q]);
    p.z.push_back(L.z[k] + L.tx[k] * offset[q]);
  }
  p.d.resize(n);
  p.kappa.assign(n, 0.0);
  double acc = 0;
  for (int q = 0; q < n; q++) {
    p.d[q] = acc;
    if (q + 1 < n) acc += hypot(p.x[q + 1] - p.x[q], p.z[q + 1] - p.z[q]);
  }
  // signed heading change per foot over +-3 points; negative turning right
  for (int q = 3; q + 3 < n; q++) {
    double ha = atan2(p.z[q] - p.z[q - 3], p.x[q] - p.x[q - 3]);
    double hb = atan2(p.z[q + 3] - p.z[q], p.x[q + 3] - p.x[q]);
    double dh = hb - ha;
    while (dh > kPi) dh -= 2 * kPi;
    while (dh < -kPi) dh += 2 * kPi;
    double ds = 0.5 * (p.d[q + 3] - p.d[q - 3]);
    // heading measured from +x towards +z turns the other way round from the bike's view
    p.kappa[q] = ds > 0 ? -dh / ds : 0.0;
  }
  for (int q = 0; q < n; q++) {
    if (q < 3 && n > 6) p.kappa[q] = p.kappa[3];
    if (q + 3 >= n && n > 6) p.kappa[q] = p.kappa[n - 4];
  }
  return p;
}

double ground(const Terrain *t, double x, double z) { return terrain_height(t, (float)x, (float)z); }

// Speed limits from the turn, the crests and the top speed, then acceleration
// and braking passes (closed: three times round).
void speed_profile(Path &p, const Terrain *t, const Skill &sk, int closed, double start_speed) {
  int n = (int)p.x.size();
  p.speed.assign(n, sk.top);
  for (int q = 0; q < n; q++) {
    double v = sk.top;
    double k = fabs(p.kappa[q]);
    if (k > 1e-6) v = fmin(v, sqrt(sk.lateral / k));
    if (q >= 4 && q + 4 < n) {
      double step = 0.5 * (p.d[q + 4] - p.d[q - 4]);
      double h0 = ground(t, p.x[q - 4], p.z[q - 4]), h1 = ground(t, p.x[q], p.z[q]), h2 = ground(t, p.x[q + 4], p.z[q + 4]);
      double kv = step > 0 ? -(h2 - 2 * h1 + h0) / (step * step) : 0.0;  // crest > 0
      if (kv > 1e-6) v = fmin(v, sqrt(sk.crest * 32.0 / kv));
    }
    p.speed[q] = fmax(v, 12.0);
  }
  int rounds = closed ? 3 : 1;
  for (int r = 0; r < rounds; r++) {
    if (!closed) p.speed[0] = fmin(p.speed[0], start_speed);
    for (int q = 1; q < n + (closed ? 1 : 0); q++) {
      int a = (q - 1) % n, b = q % n;
      double ds = closed && b == 0 ? 2.0 : p.d[b] - p.d[a];
      p.speed[b] = fmin(p.speed[b], sqrt(p.speed[a] * p.speed[a] + 2 * sk.accel * fabs(ds)));
    }
    for (int q = n - 2 + (closed ? 1 : 0); q >= 0; q--) {
      int a = q % n, b = (q + 1) % n;
      double ds = closed && b == 0 ? 2.0 : p.d[b] - p.d[a];
      p.speed[a] = fmin(p.speed[a], sqrt(p.speed[b] * p.speed[b] + 2 * sk.brake * fabs(ds)));
    }
  }
}

// Samples a path every 0.25 s from distance d0 until d1 (exclusive); returns
// the points and the seconds it takes.
std::vector<LinePoint> sample(const Path &p, const Terrain *t, double d0, double d1, double *seconds) {
  std::vector<LinePoint> out;
  int n = (int)p.x.size();
  double d = d0;
  int q = 0;
  double time = 0;
  while (d < d1 && n > 1) {
    while (q + 2 < n && p.d[q + 1] <= d) q++;
    double span = p.d[q + 1] - p.d[q];
    double f = span > 0 ? (d - p.d[q]) / span : 0.0;
    if (f < 0) f = 0;
    if (f > 1) f = 1;
    double x = p.x[q] + (p.x[q + 1] - p.x[q]) * f, z = p.z[q] + (p.z[q + 1] - p.z[q]) * f;
    double v = p.speed[q] + (p.speed[q + 1] - p.speed[q]) * f;
    double k = p.kappa[q] + (p.kappa[q + 1] - p.kappa[q]) * f;
    LinePoint pt;
    pt.x = (float)x;
    pt.z = (float)z;
    pt.y = (float)(ground(t, x, z) + kFrameHeight);
    pt.speed = (float)v;
    pt.roll = (float)atan(v * v * k / 32.0);
    out.push_back(pt);
    double step = v * kDt;
    if (d + step >= d1) {
      time += (d1 - d) / fmax(v, 1.0);
      break;
    }
    d += step;
    time += kDt;
  }
  *seconds = time;
  return out;
}

void store(int row, int slot, const std::vector<LinePoint> &pts, int section_ticks, int two_ticks) {
  if (row < 0 || row >= lines_rows() || slot < 0 || slot >= LINE_SLOTS || pts.empty()) return;
  LineSlot *l = &line_slots[row][slot];
  line_slot_empty(l);
  l->points = (LinePoint *)malloc(pts.size() * sizeof(LinePoint));
  memcpy(l->points, pts.data(), pts.size() * sizeof(LinePoint));
  l->count = (int)pts.size();
  const int tests = 5;
  l->section_time = section_ticks;
  l->two_section_time = two_ticks;
  l->tests = tests;
  l->best_section_time = section_ticks;
  l->best_two_section_time = two_ticks;
  l->sum_section_time = section_ticks * tests;
  l->sum_two_section_time = two_ticks * tests;
  l->failures = 0;
  l->id = ++line_serial;
}

}  // namespace

int riding_track_sections(const std::vector<int> &list) {
  int n = 0;
  for (int e : list)
    if (e < 100000) n++;
  return n;
}

int riding_track_gates(RidingTrack *t, const char *text) {
  const char *p = strstr(text, "startinggate:");
  const char *c = strstr(text, "checkpoints:");
  if (!c) return 0;
  if (p && p < c) {
    p += strlen("startinggate:");
    float x, y, z, a;
    int used;
    while (sscanf(p, " [ %f %f %f ] %f%n", &x, &y, &z, &a, &used) == 4) {
      t->grid_x.push_back(x);
      t->grid_z.push_back(z);
      p += used;
    }
  }
  p = c + strlen("checkpoints:");
  float r, x, y, z, dx, dy, dz;
  int used;
  while (sscanf(p, " %f [ %f %f %f ] [ %f %f %f ]%n", &r, &x, &y, &z, &dx, &dy, &dz, &used) == 7) {
    t->gate_x.push_back(x);
    t->gate_z.push_back(z);
    p += used;
  }
  const char *f = strstr(p, "firstlap:"), *nl = strstr(p, "normallap:");
  if (!f || !nl) return 0;
  f += strlen("firstlap:");
  int e;
  while (f < nl && sscanf(f, " %d%n", &e, &used) == 1) {
    t->first_lap.push_back(e);
    f += used;
  }
  nl += strlen("normallap:");
  while (sscanf(nl, " %d%n", &e, &used) == 1) {
    t->normal_lap.push_back(e);
    nl += used;
  }
  return !t->gate_x.empty() && riding_track_sections(t->first_lap) > 0 && riding_track_sections(t->normal_lap) > 0;
}

void riding_lines_build(const RidingTrack &t, const char *folder, int skill) {
  std::vector<int> first, normal;
  for (int e : t.first_lap)
    if (e < 100000) first.push_back(e);
  for (int e : t.normal_lap)
    if (e < 100000) normal.push_back(e);
  int Fs = (int)first.size(), Ns = (int)normal.size();
  lines_create(folder, Fs, Ns);
  if (!Fs || !Ns || t.cx.size() < 16) return;
  const Skill &sk = kSkills[skill < 0 ? 0 : (skill > 2 ? 2 : skill)];
  Loop L = make_loop(t);
  int m = L.m;
  auto gate_index = [&](int g) {
    if (g < 0 || g >= (int)t.gate_x.size()) g = 0;
    return L.nearest(t.gate_x[g], t.gate_z[g], nullptr);
  };

  // Sections as index ranges along the loop: [start, end) with end > start.
  struct Section {
    int start, end, row, next_row;
  };
  std::vector<Section> sections;
  int grid_index = t.grid_x.empty() ? 0 : L.nearest(t.grid_x[0], t.grid_z[0], nullptr);
  int prev = grid_index;
  for (int r = 0; r < Fs; r++) {
    int e = gate_index(first[r]);
    int end = e <= prev ? e + m : e;
    sections.push_back(Section{prev, end, r, r + 1 < Fs ? r + 1 : Fs});
    prev = e;
  }
  prev = gate_index(normal[Ns - 1]);
  for (int q = 0; q < Ns; q++) {
    int e = gate_index(normal[q]);
    int end = e <= prev ? e + m : e;
    sections.push_back(Section{prev, end, Fs + q, Fs + (q + 1) % Ns});
    prev = e;
  }

  // Lanes: closed paths round the whole loop at a share of the usable width.
  std::vector<Path> lanes;
  for (int ln = 0; ln < kLanes; ln++) {
    std::vector<double> off(m);
    for (int k = 0; k < m; k++) off[k] = kLaneFraction[ln] * fmax(L.hw[k] - 4.0, 0.0);
    Path p = make_path(L, 0, m, off);
    speed_profile(p, t.terrain, sk, 1, 0.0);
    lanes.push_back(p);
  }
  // Seconds of every section along every lane, for the two-section times.
  int rows = Fs + Ns;
  std::vector<std::vector<int>> ticks(kLanes, std::vector<int>(rows, 0));
  std::vector<std::vector<std::vector<LinePoint>>> pts(kLanes, std::vector<std::vector<LinePoint>>(rows));
  for (int ln = 0; ln < kLanes; ln++) {
    // the lane twice over, so that sections running over the loop's end are one stretch
    Path twice = lanes[ln];
    int n = (int)twice.x.size();
    for (int q = 0; q < n; q++) {
      twice.x.push_back(twice.x[q]);
      twice.z.push_back(twice.z[q]);
      twice.kappa.push_back(twice.kappa[q]);
      twice.speed.push_back(twice.speed[q]);
      twice.d.push_back(twice.d[q] + L.length);
    }
    for (const Section &sec : sections) {
      double secs = 0;
      pts[ln][sec.row] = sample(twice, t.terrain, twice.d[sec.start], twice.d[sec.end], &secs);
      ticks[ln][sec.row] = (int)lround(secs * 128.0 * kTimeMargin);
    }
  }
  for (const Section &sec : sections) {
    if (sec.row == 0) continue;  // the first section starts from the grid
    for (int ln = 0; ln < kLanes; ln++)
      store(sec.row, ln, pts[ln][sec.row], ticks[ln][sec.row], ticks[ln][sec.row] + ticks[ln][sec.next_row]);
  }

  // One first-section line from every starting gate into the lane nearest it.
  const Section &s0 = sections[0];
  int n0 = s0.end - s0.start + 1;
  for (size_t g = 0; g < t.grid_x.size() && (int)g < LINE_SLOTS; g++) {
    double off0;
    int k0 = L.nearest(t.grid_x[g], t.grid_z[g], &off0);
    int kstart = k0;
    int n = s0.end - kstart + 1;
    if (n < 4) n = n0;
    double usable = fmax(L.hw[kstart] - 4.0, 1.0);
    double f0 = off0 / usable;
    int lane = 0;
    for (int ln = 1; ln < kLanes; ln++)
      if (fabs(kLaneFraction[ln] - f0) < fabs(kLaneFraction[lane] - f0)) lane = ln;
    std::vector<double> off(n);
    double span = 0;
    for (int q = 0; q + 1 < n; q++) span += hypot(L.X(kstart + q + 1) - L.X(kstart + q), L.Z(kstart + q + 1) - L.Z(kstart + q));
    double acc = 0;
    for (int q = 0; q < n; q++) {
      int k = L.wrap(kstart + q);
      double target = kLaneFraction[lane] * fmax(L.hw[k] - 4.0, 0.0);
      double b = smoothstep(0.0, span * 0.9, acc);
      off[q] = off0 + (target - off0) * b;
      if (q + 1 < n) acc += hypot(L.X(kstart + q + 1) - L.X(kstart + q), L.Z(kstart + q + 1) - L.Z(kstart + q));
    }
    Path p = make_path(L, kstart, n, off);
    p.x[0] = t.grid_x[g];
    p.z[0] = t.grid_z[g];
    speed_profile(p, t.terrain, sk, 0, 20.0);
    // never faster than the lane it leads into
    for (int q = 0; q < n; q++) p.speed[q] = fmin(p.speed[q], lanes[lane].speed[L.wrap(kstart + q)]);
    double secs = 0;
    std::vector<LinePoint> line = sample(p, t.terrain, 0.0, p.d[n - 1], &secs);
    int st = (int)lround(secs * 128.0 * kTimeMargin);
    store(0, (int)g, line, st, st + ticks[lane][s0.next_row]);
  }
}
