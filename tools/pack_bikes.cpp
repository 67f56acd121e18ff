// Bike folders and assets of the starter pack, written as loose files beside the game.
//
// The collision sphere sets (".shp") of the seven bike and rider parts. All rows
// share one geometry, so the sets are sized from the first row: spheres in each
// body's own frame (origin at the body position, build-frame axes, feet).
#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "sim/bike/bike.h"
#include "tools/pack.h"

namespace {

struct Sphere {
  double x, y, z, radius;
};

// Contact values between shapes (the terrain uses its own stiffness).
struct Surface {
  double mu, kp, kd;
};

const Surface kMetal = {0.6, 20000, 2000};
const Surface kTyre = {1.0, 25000, 2500};
const Surface kRider = {0.8, 15000, 1500};

void add(std::vector<Sphere> &s, double x, double y, double z, double r) {
  s.push_back({x, y, z, r});
}

// A point of the build frame relative to a body position.
void add_rel(std::vector<Sphere> &s, const float at[3], const float body[3], double r) {
  add(s, at[0] - body[0], at[1] - body[1], at[2] - body[2], r);
}

int write_shape(PackCtx *ctx, const char *asset, const std::vector<Sphere> &s, const Surface &f) {
  std::string text = std::to_string(s.size()) + "\n";
  char line[160];
  for (const Sphere &p : s) {
    snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f %.2f %.0f %.0f\n", p.x, p.y, p.z, p.radius,
             f.mu, f.kp, f.kd);
    text += line;
  }
  // "@name" is a name in the data folder's root
  return pack_write_text(ctx, asset + 1, text.c_str());
}

std::vector<Sphere> frame_spheres(const BikeModel &m) {
  // the frame box is the engine, tank and seat: spread spheres through it,
  // wide enough to touch the ground when the bike lies on its side
  std::vector<Sphere> s;
  double w = m.frame_box[0], h = m.frame_box[1], d = m.frame_box[2];
  add(s, 0, -0.15 * h, -0.1 * d, 0.5 * w);          // engine
  add(s, 0, 0.3 * h, -0.35 * d, 0.45 * w);          // tank
  add(s, 0, 0.3 * h, 0.3 * d, 0.4 * w);             // seat
  add(s, 0, 0.35 * h, 0.9 * d, 0.3 * w);            // rear fender
  add_rel(s, m.fork_upper_pos, m.frame_pos, 0.3 * w);  // steering head
  // foot pegs (points of the frame body already)
  for (int side = 0; side < 2; side++)
    s.push_back({m.peg[side][0], m.peg[side][1], m.peg[side][2], 0.12});
  return s;
}

std::vector<Sphere> fork_upper_spheres(const BikeModel &m) {
  std::vector<Sphere> s;
  for (int side = 0; side < 2; side++)
    s.push_back({m.grip[side][0], m.grip[side][1], m.grip[side][2], 0.2});
  add(s, 0, 0.5 * (m.grip[0][1]), 0.5 * m.grip[0][2], 0.25);  // bar clamp
  // upper fork tubes, a third of the way down the fork
  double dy = m.fork_lower_pos[1] - m.fork_upper_pos[1], dz = m.fork_lower_pos[2] - m.fork_upper_pos[2];
  for (int side = 0; side < 2; side++)
    add(s, (side ? 0.5 : -0.5) * m.fork_width, dy / 3, dz / 3, m.fork_width / 5);
  return s;
}

std::vector<Sphere> fork_lower_spheres(const BikeModel &m) {
  std::vector<Sphere> s;
  double ay = m.front_axle[1] - m.fork_lower_pos[1], az = m.front_axle[2] - m.fork_lower_pos[2];
  for (int side = 0; side < 2; side++) {
    double x = (side ? 0.5 : -0.5) * m.fork_width;
    add(s, x, 0, 0, m.fork_width / 5);
    add(s, x, 0.6 * ay, 0.6 * az, m.fork_width / 5);
  }
  add(s, 0, 0.6 * ay + m.front_rim_radius + m.front_tube_radius, 0.6 * az, 0.2);  // fender
  return s;
}

std::vector<Sphere> swingarm_spheres(const BikeModel &m) {
  std::vector<Sphere> s;
  const float *p = m.swingarm_pivot, *a = m.rear_axle, *o = m.swingarm_pos;
  double w = m.frame_box[0];
  for (double t : {0.25, 0.75})
    for (int side = 0; side < 2; side++)
      add(s, (side ? 0.5 : -0.5) * w, p[1] + t * (a[1] - p[1]) - o[1], p[2] + t * (a[2] - p[2]) - o[2],
          w / 5);
  return s;
}

std::vector<Sphere> wheel_spheres(double rim, double tube) {
  // the tyre as a ring of tube-sized spheres around the rim circle
  std::vector<Sphere> s;
  for (int k = 0; k < 8; k++) {
    double a = k * M_PI / 4;
    add(s, 0, rim * cos(a), rim * sin(a), tube);
  }
  return s;
}

std::vector<Sphere> rider_spheres(const BikeModel &m) {
  std::vector<Sphere> s;
  add(s, m.neck[0], m.neck[1] + 0.55, m.neck[2] - 0.1, 0.45);   // head, above the neck
  add(s, 0, 0.25, -0.15, 0.55);                                 // torso
  for (int side = 0; side < 2; side++) {
    s.push_back({m.shoulder[side][0], m.shoulder[side][1], m.shoulder[side][2], 0.3});
    s.push_back({m.hip[side][0], m.hip[side][1], m.hip[side][2], 0.35});
  }
  return s;
}

}  // namespace

void pack_bikes(PackCtx *ctx) {
  const BikeModel &m = bike_models[0];
  const char *const *a = m.asset;
  write_shape(ctx, a[BIKE_ASSET_FRAME_SHAPE], frame_spheres(m), kMetal);
  write_shape(ctx, a[BIKE_ASSET_FORK_UPPER_SHAPE], fork_upper_spheres(m), kMetal);
  write_shape(ctx, a[BIKE_ASSET_FORK_LOWER_SHAPE], fork_lower_spheres(m), kMetal);
  write_shape(ctx, a[BIKE_ASSET_SWINGARM_SHAPE], swingarm_spheres(m), kMetal);
  write_shape(ctx, a[BIKE_ASSET_FRONT_WHEEL_SHAPE],
              wheel_spheres(m.front_rim_radius, m.front_tube_radius), kTyre);
  write_shape(ctx, a[BIKE_ASSET_REAR_WHEEL_SHAPE],
              wheel_spheres(m.rear_rim_radius, m.rear_tube_radius), kTyre);
  write_shape(ctx, a[BIKE_ASSET_RIDER_SHAPE], rider_spheres(m), kRider);
}
