// Stand-ins: collision shapes, contacts and the force model.
#include "sim/physics/physics.h"
#include "sim/physics/shape.h"

// Nothing loads and nothing touches: shapes come back null, the collision tests return 0 without
// filling their contact outputs, and the physics step leaves the bike unchanged.
const ShapeFile *shapefile_load(const char *) { return nullptr; }
Shape *shape_copy_load(const char *) { return nullptr; }
void shape_free(Shape *) {}
// An empty string rather than null, so callers can print or compare it directly.
const char *shape_name(const Shape *) { return ""; }
float shape_radius(const Shape *) { return 0.0f; }
int shape_shape_collide(Shape *, dBodyID, const float *, const float *, Shape *, dBodyID, const float *,
                        const float *, int) { return 0; }
int shape_wheel_collide(Shape *, dBodyID, const float *, const float *, WheelContact *, int) { return 0; }
int shape_terrain_collide(Shape *, dBodyID, const float *, const float *, const Terrain *) { return 0; }
int sphere_sphere_collide(const ShapeSphere *, dBodyID, const ShapeSphere *, dBodyID, int, ShapeContactInfo *) {
  return 0;
}
// Both output arrays keep whatever the caller had in them.
void shape_body_pose(dBodyID, float *, float *) {}
void bike_physics_step(Bike *, int) {}
float bike_roll_angle(dBodyID) { return 0.0f; }
// objgrid_collide_rider forwards here, so with this version linked that pass creates no ground
// contacts either.
int bike_collide_terrain(Bike *) { return 0; }
int sphere_terrain_deepest(const Terrain *, const float *, float, float *, float *, float *) { return 0; }
int wheel_terrain_deepest(const Terrain *, const WheelContact *, float *, float *, float *) { return 0; }
