// Collision shapes: ".shp" sphere sets, cached by name for the whole run, and
// the private copies that bikes and track objects test against each other, the
// wheels and the terrain.
//
// ".shp" text: a count n, then n records "x y z radius mu kp kd" in the owning
// body's local frame (feet). Any conversion failure rejects the whole file.
#ifndef SIM_PHYSICS_SHAPE_H
#define SIM_PHYSICS_SHAPE_H

#include <stdint.h>
#include <ode/ode.h>

struct Stream;
struct Terrain;
struct WheelContact;

// Largest sphere count a ".shp" file may declare.
enum { SHAPE_MAX_SPHERES = 4096 };

// One sphere: centre (local in a ShapeFile, world in a Shape after a test),
// radius, friction and the contact stiffness and damping used between shapes.
struct ShapeSphere {
  float x, y, z;
  float radius, mu, kp, kd;
};

// A loaded file (source null) or a private copy of one (source = the file).
// One allocation each: the header, the spheres, then the name text.
struct Shape {
  const char *name;
  int32_t count;
  ShapeSphere *spheres;
  const Shape *source;
  float radius;  // largest |centre| + radius, 0 for an empty set
  // A copy's centres stay in world coordinates until the next test: the pose
  // and arrays they were made for, so a test at the same pose keeps them.
  const ShapeSphere *posed_spheres;  // null: not posed
  const Shape *posed_source;
  int32_t posed_count;
  float posed[12];  // position, then rotation
};
typedef Shape ShapeFile;

// The cached file of that name (exact, case-sensitive match), loading it on the
// first call; null when it cannot be opened or read (nothing is cached then).
// The record lives for the run; never free it.
const ShapeFile *shapefile_load(const char *name);
// Reads one ".shp" text from the stream into a new record named name (source
// null, not cached); null when the count or a sphere is bad. The caller frees
// it with shape_free.
Shape *shape_read_stream(Stream *in, const char *name);
// A new private copy of the named file, or null when it cannot be loaded. The
// caller owns it and frees it with shape_free.
Shape *shape_copy_load(const char *name);
// Frees a copy made by shape_copy_load; null is ignored.
void shape_free(Shape *shape);
const char *shape_name(const Shape *shape);
float shape_radius(const Shape *shape);

// Rotations are 3x3 row-major floats, positions 3 floats; a null body is the
// static environment. Each test rewrites the copy's sphere centres in world
// coordinates (valid until the next test of that copy).

// Every sphere of a against every sphere of b: contact joints, or with penalty
// set, clamped spring forces. 1 when any pair overlapped.
int shape_shape_collide(Shape *a, dBodyID body_a, const float pos_a[3], const float rot_a[9],
                        Shape *b, dBodyID body_b, const float pos_b[3], const float rot_b[9],
                        int penalty);
// The spheres against the wheel's tube. The deepest hit fills the wheel contact
// only when the terrain gave it none this tick. 1 when any sphere touched.
int shape_wheel_collide(Shape *shape, dBodyID body, const float pos[3], const float rot[9],
                        WheelContact *wheel, int penalty);
// The spheres against the terrain: a contact joint per touching sphere (kp 2500,
// kd 250) when there is a body. 1 when any sphere touched the ground.
int shape_terrain_collide(Shape *shape, dBodyID body, const float pos[3], const float rot[9],
                          const Terrain *terrain);

// Contact fields of a sphere-sphere hit (the wheel contact's layout).
struct ShapeContactInfo {
  float point[3];
  float point_vel[3];  // body a's velocity at the point
  float normal[3];     // from a toward b
  float depth;
};
// Two world spheres; info (may be null) receives the contact. 1 when they
// overlap (exactly touching is no overlap).
int sphere_sphere_collide(const ShapeSphere *a, dBodyID body_a, const ShapeSphere *b, dBodyID body_b,
                          int penalty, ShapeContactInfo *info);

// Body pose as the shape tests want it: position and row-major rotation.
void shape_body_pose(dBodyID body, float pos[3], float rot[9]);

#endif
