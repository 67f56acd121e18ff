// The starter tracks' objects: "statues" (hay bales on the outside of the turns,
// a tuff block by the start, banners along the start straight, trees well off the
// track), "billboards" (crowd and signs) and "flaggers" (the starter, the finish
// figure, marshals at some gates), and the statues' collision shapes (".shp",
// loose files in the data folder's root). Meshes and textures are found by name:
//   statues   @haybale.kq @haybale.png   @tuffblock.kq @tuffblock.png
//             @banner.kq @banner.png     @tree.kq @tree.png
//             @finishpole.kq @finishpole.png (the chequered flags beside the finish line)
//   billboards @crowd.png @sign-a.png @sign-b.png (some signs tinted "#rrggbb#")
//   flaggers  @starter0.png .. @starter4.png, @finishflag0.png .. @finishflag3.png,
//             @flagger_calm.png @flagger_warn.png
// A missing mesh or texture leaves the object unseen; its shape still collides.
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tools/pack.h"
#include "tools/track_circuit.h"

namespace {

std::string f3(double x, double y, double z) {
  char b[96];
  snprintf(b, sizeof b, "[%f %f %f]", (float)x, (float)y, (float)z);
  return b;
}

// A heading in [-pi, pi): yaws of 3.25 and more would turn a statue to the camera.
double heading(double a) { return a - 2.0 * M_PI * floor((a + M_PI) / (2.0 * M_PI)); }

std::string num(double v) {
  char b[32];
  snprintf(b, sizeof b, "%f", (float)v);
  return b;
}

// Sphere sets in the object's own frame (y up, x along its length).
std::string spheres(const std::vector<std::vector<double>> &s) {
  std::string out = std::to_string(s.size()) + "\n";
  char line[128];
  for (const auto &v : s) {
    snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f %.2f %.0f %.0f\n", v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    out += line;
  }
  return out;
}

void write_shapes(PackCtx *ctx) {
  std::vector<std::vector<double>> bale, block, banner, tree, pole;
  // a rectangular bale 4 ft x 2 ft x 1.6 ft, soft
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 2; k++) bale.push_back({-1.5 + i * 1.0, 0.8, -0.5 + k * 1.0, 0.8, 0.8, 12000, 1500});
  // a 4 ft tuff block, hard
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 3; k++) block.push_back({-1.4 + i * 1.4, 0.6 + j * 1.4, -1.4 + k * 1.4, 0.75, 0.9, 40000, 3000});
  // a banner 10 ft long on two posts, 3 ft high
  for (int i = 0; i < 11; i++) banner.push_back({-5.0 + i * 1.0, 1.5, 0.0, 0.5, 0.5, 8000, 1000});
  // a tree trunk
  for (int j = 0; j < 4; j++) tree.push_back({0.0, 0.7 + j * 1.4, 0.0, 0.7, 0.9, 40000, 3000});
  pack_write_text(ctx, "haybale.shp", spheres(bale).c_str());
  pack_write_text(ctx, "tuffblock.shp", spheres(block).c_str());
  pack_write_text(ctx, "banner.shp", spheres(banner).c_str());
  pack_write_text(ctx, "tree.shp", spheres(tree).c_str());
  // a flag pole, as high as a bike reaches
  for (int j = 0; j < 3; j++) pole.push_back({0.0, 0.3 + j * 0.6, 0.0, 0.15, 0.6, 30000, 2000});
  pack_write_text(ctx, "finishpole.shp", spheres(pole).c_str());
}

struct Line {
  const TrackLinePoint *p;
  int n;
  double length;
  const TrackLinePoint &at(int k) const { return p[((k % n) + n) % n]; }
  int index_of(double s) const { return (int)(fmod(fmod(s, length) + length, length) / (length / n) + 0.5) % n; }
  // unit tangent and left normal at k
  void frame(int k, double *tx, double *tz, double *nx, double *nz) const {
    const TrackLinePoint &a = at(k - 2), &b = at(k + 2);
    double dx = b.x - a.x, dz = b.z - a.z, l = hypot(dx, dz);
    *tx = dx / l;
    *tz = dz / l;
    *nx = -*tz;
    *nz = *tx;
  }
  // > 0 turning towards +normal
  double turn(int k) const {
    double ax, az, bx, bz, nx, nz;
    frame(k - 12, &ax, &az, &nx, &nz);
    frame(k + 12, &bx, &bz, &nx, &nz);
    return ax * bz - az * bx;
  }
};

// Keeps objects off the other parts of the loop: the point is at least `clear`
// feet from every centre-line point's ridden width.
bool clear_of_track(const Line &l, double x, double z, double clear) {
  for (int k = 0; k < l.n; k += 2) {
    const TrackLinePoint &p = l.at(k);
    if (hypot(p.x - x, p.z - z) < p.half_width + clear) return false;
  }
  return x > 20 && z > 20 && x < 1004 && z < 1004;
}

}  // namespace

void pack_track_objects(PackCtx *ctx, const CircuitDesign *d) {
  static bool shapes_done = false;
  if (!shapes_done) {
    write_shapes(ctx);
    shapes_done = true;
  }
  Line l;
  l.p = circuit_centre_line(d, &l.n);
  l.length = l.at(l.n - 1).s + 2.0;
  std::string folder = std::string(d->folder) + "/";
  std::string statues, billboards;
  double tx, tz, nx, nz;

  // hay bales on the outside of every clear turn, two end to end, far enough out that a
  // robot run wide recovers in front of them rather than walking its bike into them
  int last = -1000;
  for (int k = 0; k < l.n; k++) {
    double tr = l.turn(k);
    if (fabs(tr) < 0.35 || k - last < 60 || l.at(k).s < 120) continue;
    last = k;
    l.frame(k, &tx, &tz, &nx, &nz);
    double side = tr > 0 ? -1.0 : 1.0;  // away from the turn
    double off = l.at(k).half_width + 20.0;
    double yaw = atan2(-tx, -tz) + M_PI / 2;  // length along the track
    for (int b = -1; b <= 1; b += 2) {
      double x = l.at(k).x + side * nx * off + tx * b * 2.2, z = l.at(k).z + side * nz * off + tz * b * 2.2;
      if (!clear_of_track(l, x, z, 6.0)) continue;
      statues += f3(x, 0, z) + " " + num(heading(yaw)) + " @haybale.kq @haybale.png @haybale.shp\n";
    }
  }

  // start straight: a tuff block, banners with hay bales before them beside the pad, a crowd
  // behind them
  const TrackLinePoint &s0 = l.at(0);
  l.frame(0, &tx, &tz, &nx, &nz);
  double pad = s0.half_width;
  for (int side = -1; side <= 1; side += 2) {
    for (int b = 0; b < 3; b++) {
      int k = l.index_of(30.0 + b * 14.0);
      l.frame(k, &tx, &tz, &nx, &nz);
      double off = l.at(k).half_width + 22.0;
      double x = l.at(k).x + side * nx * off, z = l.at(k).z + side * nz * off;
      if (clear_of_track(l, x, z, 7.0))
        // a yaw below -2 pi keeps the posts plumb on a slope
        statues += f3(x, 0, z) + " " + num(heading(atan2(-tx, -tz) + M_PI / 2) - 4.0 * M_PI) +
                   " @banner.kq @banner.png @banner.shp\n";
      // a pair of hay bales end to end between the banner and the track
      for (int e = -1; e <= 1; e += 2) {
        double bx = l.at(k).x + side * nx * (off - 6.0) + tx * e * 2.2;
        double bz = l.at(k).z + side * nz * (off - 6.0) + tz * e * 2.2;
        if (clear_of_track(l, bx, bz, 6.0))
          statues += f3(bx, 0, bz) + " " + num(heading(atan2(-tx, -tz) + M_PI / 2)) +
                     " @haybale.kq @haybale.png @haybale.shp\n";
      }
      double cx = l.at(k).x + side * nx * (off + 14.0), cz = l.at(k).z + side * nz * (off + 14.0);
      if (clear_of_track(l, cx, cz, 14.0)) billboards += f3(cx, 0, cz) + " 7.000000 2.000000 @crowd.png\n";
    }
  }
  {
    double x = s0.x - tx * 30.0 + nx * (pad + 10.0), z = s0.z - tz * 30.0 + nz * (pad + 10.0);
    if (clear_of_track(l, x, z, 8.0)) statues += f3(x, 0, z) + " " + num(atan2(-tx, -tz)) + " @tuffblock.kq @tuffblock.png @tuffblock.shp\n";
  }

  // trees in a loose ring well away from the track, turned to the camera
  int trees = 0;
  for (int k = 0; k < l.n && trees < 24; k += 37) {
    l.frame(k, &tx, &tz, &nx, &nz);
    double side = (k / 37) % 2 ? 1.0 : -1.0;
    double off = l.at(k).half_width + 45.0 + (k % 5) * 6.0;
    double x = l.at(k).x + side * nx * off, z = l.at(k).z + side * nz * off;
    if (!clear_of_track(l, x, z, 35.0)) continue;
    statues += f3(x, 0, z) + " 4.000000 @tree.kq @tree.png @tree.shp\n";
    trees++;
  }

  // signs along the loop, some tinted
  static const char *const tints[4] = {"", "#ffcc00#", "#40a0ff#", "#ff5030#"};
  int signs = 0;
  for (int k = 90; k < l.n; k += 140) {
    l.frame(k, &tx, &tz, &nx, &nz);
    double side = signs % 2 ? 1.0 : -1.0;
    double off = l.at(k).half_width + 14.0;
    double x = l.at(k).x + side * nx * off, z = l.at(k).z + side * nz * off;
    if (!clear_of_track(l, x, z, 10.0)) continue;
    billboards += f3(x, 0, z) + " 4.000000 1.500000 " + tints[signs % 4] + (signs % 2 ? "@sign-b.png\n" : "@sign-a.png\n");
    signs++;
  }

  // the starter walks off the pad's side after the drop; the finish figure stands
  // by the line; a marshal before every third gate warns of a rider down ahead
  std::string flaggers;
  {
    l.frame(0, &tx, &tz, &nx, &nz);
    double ax = s0.x + tx * 6.0 + nx * (pad + 4.0), az = s0.z + tz * 6.0 + nz * (pad + 4.0);
    double bx = ax + nx * 10.0, bz = az + nz * 10.0;
    flaggers += f3(ax, 0, az) + " " + f3(bx, 0, bz) + " 6.000000 0.600000 2.000000\n";
    flaggers += "@starter0.png @starter1.png @starter2.png @starter3.png @starter4.png\n";
    int fin = l.index_of(l.length - 45.0);
    l.frame(fin, &tx, &tz, &nx, &nz);
    double off = l.at(fin).half_width + 6.0;
    flaggers += f3(l.at(fin).x - nx * off, 0, l.at(fin).z - nz * off) + " 6.000000 0.800000\n";
    flaggers += "@finishflag0.png @finishflag1.png @finishflag2.png @finishflag3.png\n";
    // a chequered flag on a pole each side of the finish line, flying away from the track
    for (int side = -1; side <= 1; side += 2) {
      double o = l.at(fin).half_width + 3.5;
      double x = l.at(fin).x + side * nx * o, z = l.at(fin).z + side * nz * o;
      double yaw = atan2(-side * nz, side * nx) - 4.0 * M_PI;  // upright
      statues += f3(x, 0, z) + " " + num(yaw) + " @finishpole.kq @finishpole.png @finishpole.shp\n";
    }
  }
  int gates = (int)(l.length / 130.0);
  double gap = l.length / gates;
  for (int g = 3; g < gates; g += 3) {
    int k = l.index_of(l.length - 45.0 + (g - 1) * gap + 20.0);  // warns riders heading for gate g
    l.frame(k, &tx, &tz, &nx, &nz);
    double off = l.at(k).half_width + 8.0;
    for (double side : {1.0, -1.0}) {
      double x = l.at(k).x + side * nx * off, z = l.at(k).z + side * nz * off;
      if (!clear_of_track(l, x, z, 6.0)) continue;
      flaggers += f3(x, 0, z) + " 6.000000 0.600000 " + std::to_string(g) +
                  " -1 -1 -1 @flagger_calm.png @flagger_warn.png\n";
      break;
    }
  }

  pack_write_text(ctx, (folder + "statues").c_str(), statues.c_str());
  pack_write_text(ctx, (folder + "billboards").c_str(), billboards.c_str());
  pack_write_text(ctx, (folder + "flaggers").c_str(), flaggers.c_str());
}
