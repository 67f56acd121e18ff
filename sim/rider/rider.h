// The rider's drawn figure and the bike drawing. The simulation has one rigid rider
// body; arms, legs and head are posed here for drawing only (two-bone IK between the
// body, the grips and the pegs) and skinned onto nine-bone rider meshes. The loose
// limb points of a downed rider are stepped with the simulation.
//
// Pose functions need no GL; the drawing (bike_draw and the binding helpers) lives
// in rider_draw.cpp and draws nothing without a GL context.
#ifndef SIM_RIDER_H
#define SIM_RIDER_H

#include <stdint.h>
#include <ode/ode.h>

struct Bike;

// Bone order of the rider meshes, matching the skeleton rest points.
enum {
  RIDER_BONE_LEFT_FOREARM, RIDER_BONE_RIGHT_FOREARM, RIDER_BONE_LEFT_UPPER_ARM,
  RIDER_BONE_RIGHT_UPPER_ARM, RIDER_BONE_LEFT_SHIN, RIDER_BONE_RIGHT_SHIN,
  RIDER_BONE_LEFT_THIGH, RIDER_BONE_RIGHT_THIGH, RIDER_BONE_TORSO, RIDER_BONES
};

// World-space joint positions of one drawn pose.
struct RiderPose {
  float shoulder[2][3], elbow[2][3], hand[2][3];
  float hip[2][3], knee[2][3], foot[2][3];
  float foot_weight[2];
  float mid_hip[3], mid_shoulder[3];
};

// Bone transforms handed to the skinned drawing: translation = the pivot's world
// position, rotation = world images of the mesh axes (nine floats, column by column).
struct RiderBones {
  float translation[RIDER_BONES][3];
  float rotation[RIDER_BONES][9];
};

// Drawing inputs that the scene sets before bike_draw.
extern float bike_opacity;        // 1, or less for a fading ghost
extern uint32_t bike_env_texture; // the track's environment map (fixed-function reflections)
// The view that bike_draw skips meshes outside of (the scene's camera: eye, rotation
// row by row, overlay half extents); with on 0 every mesh is drawn.
struct BikeCullView {
  int on;
  float eye[3], rot[9], half_w, half_h;
};
extern BikeCullView bike_cull_view;

// ---- pose (rider_pose.cpp) ----
// Middle joint of a two-bone chain from root (first length a) toward target (second
// length b), bent toward hint. The reach is capped at 0.95 (a + b); degenerate input
// (target on the root, hint along the chain) still gives a finite joint.
void ik_two_bone(float out[3], const float root[3], float a, const float target[3], float b,
                 const float hint[3]);
// Keeps p within length of anchor; the velocity along the pull takes the body's
// velocity at the anchor.
void limb_distance_constraint(dBodyID body, const float anchor[3], float length, float p[3],
                              float v[3]);
// Keeps p on the side of the plane (point q, unit normal n) that n points to.
void limb_plane_constraint(dBodyID body, const float q[3], const float n[3], float p[3], float v[3]);
// One simulation step of the dab amount and a downed rider's loose limbs.
void rider_limbs_step(Bike *bike);
// Feet positions (world) and their ground weights (0 on the peg).
void rider_feet_pose(const Bike *bike, float left[3], float right[3], float *left_weight,
                     float *right_weight);
// Head position and rotation (columns: head mesh x, y, z in world axes).
void rider_head_pose(const Bike *bike, float pos[3], float rot[9]);
// Shoulders, elbows and hands into pose.
void rider_arms_pose(const Bike *bike, RiderPose *pose);
// Hips, knees and feet into pose.
void rider_legs_pose(const Bike *bike, RiderPose *pose);
// The nine bone transforms from a pose made by the two functions above (also fills
// the pose's mid-hip and mid-shoulder points).
void rider_bone_frames(const Bike *bike, RiderPose *pose, RiderBones *bones);
// Height of the loaded terrain at (x, z); 0 when no terrain is loaded.
float bike_terrain_height(float x, float z);
// New malloc'd text with suffix replaced, or null when text does not end in suffix.
char *string_replace_suffix(const char *text, const char *suffix, const char *replacement);

// ---- drawing (rider_draw.cpp) ----
// Draws the bike and rider with the current GL matrices. view: 0 outside, 1 rider
// view with the rider hidden, 2 rider view with the first-person body. eye is the
// viewer's world position (levels of detail and reflections).
void bike_draw(Bike *bike, int view, const float eye[3]);
// Pushes the GL matrix and applies the body's transform; returns its position and
// rotation (column by column) for the model drawing. Pop with glPopMatrix.
void bike_push_body_transform(dBodyID body, float pos[3], float rot[9]);
// Texture units and shader programs for a lit mesh and for its reflective pass.
void bike_bind_skin_textures(uint32_t base, uint32_t normal_map, uint32_t specular_map);
void bike_bind_second_texture(uint32_t normal_map);
// Texture units the GL offers (1 without a context or multitexturing), and whether the
// shader programs are in use: for the map lookups of the simulation side.
int bike_texture_units(void);
int bike_shaders_on(void);
// The number plate texture of a bike (128 x 128, the text in white on transparent), or 0;
// and its release (deletes the texture and takes its bytes off the texture count).
uint32_t bike_plate_texture_make(const char *text);
void bike_plate_texture_free(Bike *bike);
// Debug squares of a followed riding-line point.
void bike_draw_line_marker(const float point[3], const float colour[3], float height);

#endif
