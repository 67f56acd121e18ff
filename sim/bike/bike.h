// Bikes: the model table, one rider's bike and rider as seven ODE bodies, its
// control inputs and setup, race progress fields, and the drivetrain.
// The force model, contacts and crashes (sim/physics, sim/rider) read and write
// the Bike fields directly; everybody else goes through the functions below.
#pragma once

#include <stdint.h>
#include <ode/ode.h>

#include "core/util/util.h"

struct Shape;   // collision sphere set copy, sim/physics/shape.h
struct Model;   // mesh from the model cache, core/model/model.h

enum { BIKE_MODEL_COUNT = 22, BIKE_TORQUE_ENTRIES = 50, BIKE_GEARS = 6 };

// Asset name kinds of a model row, in row order.
enum BikeAsset {
  BIKE_ASSET_FRAME_MESH, BIKE_ASSET_FRAME_SHAPE, BIKE_ASSET_BIKE_TEXTURE,
  BIKE_ASSET_FORK_UPPER_MESH, BIKE_ASSET_FORK_UPPER_SHAPE,
  BIKE_ASSET_FORK_LOWER_MESH, BIKE_ASSET_FORK_LOWER_SHAPE,
  BIKE_ASSET_SWINGARM_MESH, BIKE_ASSET_SWINGARM_SHAPE,
  BIKE_ASSET_FRONT_WHEEL_MESH, BIKE_ASSET_FRONT_WHEEL_SHAPE,
  BIKE_ASSET_REAR_WHEEL_MESH, BIKE_ASSET_REAR_WHEEL_SHAPE,
  BIKE_ASSET_WHEEL_TEXTURE, BIKE_ASSET_HEAD_MESH, BIKE_ASSET_HEAD_TEXTURE,
  BIKE_ASSET_RIDER_BODY_MESH, BIKE_ASSET_FP_BODY_MESH, BIKE_ASSET_RIDER_SHAPE,
  BIKE_ASSET_RIDER_TEXTURE, BIKE_ASSET_SIDE_PLATES_MESH,
  BIKE_ASSET_FRONT_PLATE_MESH, BIKE_ASSET_RIDER_PLATE_MESH,
  BIKE_ASSET_COUNT
};

// One row of the read-only model table. Feet, slugs, radians; positions in the
// bike's build frame (x right, y up, z backward: the bike faces -z).
struct BikeModel {
  const char *name;
  const char *model_class;            // "250f", "125" or "50"
  float front_axle[3];
  float front_rim_radius, front_tube_radius, front_rim_mass, front_hub_radius, front_hub_mass;
  float rear_axle[3];
  float rear_rim_radius, rear_tube_radius, rear_rim_mass, rear_hub_radius, rear_hub_mass;
  float frame_pos[3];
  float frame_mass;                   // without the rider share
  float frame_box[3];                 // x is also the swingarm width
  float fork_upper_pos[3];            // also the steering hinge anchor
  float swingarm_pos[3];
  float swingarm_pivot[3];
  float fork_lower_pos[3];
  float fork_width, fork_length_factor, fork_mass;
  float fork_spring[2], fork_preload[2], fork_oil_level[2];   // setting 0, setting 1
  float fork_compression_base, fork_rebound_base, fork_travel;
  float swingarm_side_mass;
  float shock_spring[2], shock_preload[2];
  float shock_compression_base, shock_rebound_base;
  float swingarm_travel;
  float shock_leverage[2];            // full extension, full compression
  float primary_ratio, front_sprocket, rear_sprocket;
  float gear_ratio[BIKE_GEARS];       // <= 0: gear absent
  float engine_inertia, clutch_spring, clutch_damping;
  float torque_closed[BIKE_TORQUE_ENTRIES];   // entry k at k*500 rpm, ft*lbf
  float torque_open[BIKE_TORQUE_ENTRIES];
  float downshift_rpm, upshift_rpm, top_rpm;
  float rider_lean_axis[3];
  float rider_pos[3];
  float rider_lean_min, rider_lean_max;
  float rider_mass;
  const char *asset[BIKE_ASSET_COUNT];
  float neck[3];
  float shoulder[2][3];               // left, right; rider body
  float hip[2][3];                    // rider body
  float grip[2][3];                   // upper fork body
  float peg[2][3];                    // frame body
  float upper_arm_length, forearm_length, thigh_length, shin_length;
  const float (*skeleton_rest)[3];    // the shared nine rest joint points
};

// Skeleton rest points of the rider meshes: elbows L R, shoulders L R, knees L R,
// hips L R, pelvis.
extern const float bike_skeleton_rest[9][3];
extern const BikeModel bike_models[BIKE_MODEL_COUNT];

// Tyre contact record, one per wheel; filled by the contact code every tick.
struct WheelContact {
  dBodyID body;
  float axle[3];                      // wheel-local, (1, 0, 0)
  float R, r;                         // torus and tube radius
  float point[3];
  float point_vel[3];
  float normal[3];
  float depth;                        // > 0: touching the ground this tick
  dJointFeedback feedback;
};

// Body and joint order, fixed everywhere.
enum BikeBody {
  BIKE_FRAME, BIKE_FRONT_WHEEL, BIKE_REAR_WHEEL, BIKE_FORK_UPPER,
  BIKE_FORK_LOWER, BIKE_SWINGARM, BIKE_RIDER, BIKE_BODY_COUNT
};
enum BikeJoint {
  BIKE_FRONT_AXLE, BIKE_REAR_AXLE, BIKE_STEERING, BIKE_FORK_SLIDER,
  BIKE_SWINGARM_HINGE, BIKE_RIDER_JOINT, BIKE_JOINT_COUNT
};

// Flag bits.
enum {
  BIKE_FLAG_STEER_AIRBORNE = 1 << 0,
  BIKE_FLAG_STOP_WHEELIE_ENGINE = 1 << 1,
  BIKE_FLAG_STOP_WHEELIE_BRAKE = 1 << 2,
  BIKE_FLAG_FRONT_ABS = 1 << 3,
  BIKE_FLAG_REAR_ABS = 1 << 4,
  BIKE_FLAG_AUTO_SHIFT = 1 << 5,
  BIKE_FLAG_AUTO_DAB = 1 << 6,
  BIKE_FLAG_ARCADE = 1 << 7
};

#define BIKE_DT (1.0f / 128.0f)
#define BIKE_DAB_BLEND_SPEED 15.0f
#define BIKE_LINE_POINT_SIZE 20     // bytes of one riding-line point

struct Bike {
  BikeModel model;                    // copy of the row
  dBodyID body[BIKE_BODY_COUNT];
  dJointID joint[BIKE_JOINT_COUNT];
  dJointFeedback feedback[BIKE_JOINT_COUNT];
  WheelContact front_contact, rear_contact;
  // control inputs
  float throttle, clutch, front_brake, rear_brake, steer, sit_dab;
  float dab_amount;
  float back_up, lean;
  int32_t gear, last_shift_request;
  // engine
  float crank_angle, engine_speed, engine_inertia, final_drive;
  // suspension setup
  float fork_compression, fork_rebound;
  float fork_spring, fork_preload, fork_oil_level;
  float shock_compression, shock_rebound;
  float shock_spring, shock_preload;
  float rider_vertical_spring, rider_vertical_damping;
  float rider_forward_spring, rider_forward_damping;
  // race progress
  int32_t gates_passed;
  GrowVec gate_ticks;                 // int32_t, -1 = missed
  GrowVec sampled_paths[2];           // riding-line points, one per section parity
  int32_t path_invalid_bits;
  // robot
  GrowVec followed_line;
  int32_t followed_section, point_index;
  int32_t last_point_advance_tick;
  int32_t recovery_counter;
  int32_t personality;                // 0 = human
  float start_timer;
  float last_throttle_output;
  int32_t last_grip_limit_tick;
  int32_t picked_lines[4];
  float total_mass;
  // tuning
  float roll_damping, leveling, roll_limit_factor, roll_limit_angle;
  float steering_damping, steering_strength, max_steering_force, direct_steering;
  float slow_damping_speed, slow_damping_factor;
  float landing_damping_falloff, landing_damping_factor;
  float auto_clutch_rpm, front_brake_torque, rear_brake_torque, max_dab_speed;
  // assets: meshes belong to the model cache, textures to the texture cache;
  // the Shape copies and the plate texture belong to the bike
  Model *frame_mesh; Shape *frame_shape;
  uint32_t bike_texture, bike_normal_map, bike_specular_map;
  Model *fork_upper_mesh; Shape *fork_upper_shape;
  Model *fork_lower_mesh; Shape *fork_lower_shape;
  Model *swingarm_mesh; Shape *swingarm_shape;
  Model *front_wheel_mesh; Shape *front_wheel_shape;
  Model *rear_wheel_mesh; Shape *rear_wheel_shape;
  uint32_t wheel_texture, wheel_normal_map, wheel_specular_map;
  Model *head_mesh, *rider_body_mesh, *fp_body_mesh;
  Shape *rider_shape;
  uint32_t head_texture, head_normal_map, head_specular_map;
  uint32_t rider_texture, rider_normal_map, rider_specular_map;
  Model *side_plates_mesh, *front_plate_mesh, *rider_plate_mesh;
  uint32_t plate_texture;
  char plate_text[8];
  int32_t slot;
  int32_t last_bike_contact_tick;     // -1 none
  int32_t failure_state;              // 0 riding, 1 noticed, 2 handled
  float landing_damping_multiplier;
  int32_t crash_timer;                // ticks, 0 = riding
  float left_limb_pos[3], left_limb_vel[3];
  float right_limb_pos[3], right_limb_vel[3];
  float rider_vel_ring[4][3];         // slot = tick & 3
  int32_t finished;
  float contact_timer;
  float body_pos[BIKE_BODY_COUNT][3]; // at the last reset or applied packed state
  float saved_linear_vel[BIKE_BODY_COUNT][3];
  float saved_angular_vel[BIKE_BODY_COUNT][3];
  uint8_t flags;
  dWorldID world;                     // the world the bodies live in
};

// ---- model table ----
// Row whose name equals name exactly (byte comparison), or null.
const BikeModel *bike_model_find(const char *name);
// Row for name, or the fall-back row with a console line; never null.
const BikeModel *bike_model_find_fallback(const char *name);
// Old model names: the "(2008)" name for one of the four year-less names, else
// name itself (same pointer).
const char *bike_model_rename(const char *name);
// Setup-menu values in display units for a setting x (clamped to 0..1).
float bike_model_fork_spring_kgmm(const BikeModel *m, float x);
float bike_model_fork_preload_mm(const BikeModel *m, float x);
float bike_model_fork_oil_level_mm(const BikeModel *m, float x);
float bike_model_shock_spring_kgmm(const BikeModel *m, float x);
float bike_model_shock_preload_mm(const BikeModel *m, float x);
float bike_model_front_sprocket(const BikeModel *m);
float bike_model_rear_sprocket(const BikeModel *m);

// ---- assembly ----
// Builds a bike of the named model (fall-back row when unknown) in world, at its
// rest pose. Texture names may be null (row defaults). Never returns null; the
// caller frees it with bike_free.
Bike *bike_create(dWorldID world, const char *model_name, int slot, const char *plate_text,
                  const char *rider_texture, const char *head_texture,
                  const char *bike_texture, const char *wheel_texture);
// Destroys the bodies, joints, shape copies and plate texture and frees b (null ok).
void bike_free(Bike *b);
// Back to the rest pose at the build position with the race fields cleared.
void bike_reset_pose(Bike *b);
void bike_translate(Bike *b, float dx, float dy, float dz);
// Sets every body's rotation to the axis-angle rotation and rotates the body
// positions about the world origin; meant for a bike in its rest pose.
void bike_rotate(Bike *b, float ax, float ay, float az, float angle);
void bike_enable(Bike *b);
void bike_disable(Bike *b);
// Suspension, tuning and flag defaults of the bike's row.
void bike_setup_defaults(Bike *b);
// Hub plus rim mass of one wheel body (BIKE_FRONT_WHEEL or BIKE_REAR_WHEEL).
void bike_wheel_set_mass(Bike *b, int which);
// Mesh or texture name M with the skin's variant and extension E; a malloc'd
// string the caller frees, or null when there is no variant.
char *bike_variant_name(const char *mesh, const char *skin, const char *ext);
// Names of textures that came from peers or demo files: the name when it is a
// data name ("@...") without "..", "\\" or ":" in it, else null (use the row's
// default). Local settings and robot rows pass their names unchanged.
const char *bike_peer_texture_name(const char *name);
int bike_peer_name_ok(const char *name);
// Mesh of the model cache (not owned), or null.
Model *bike_mesh_load(const char *mesh, const char *skin, int warnings);
// Normal or specular map texture for skin S or variant V, or 0.
uint32_t bike_normal_map_find(const char *skin, const char *variant);
uint32_t bike_specular_map_find(const char *skin, const char *variant);

// Velocity snapshot of the seven bodies into the saved-velocity fields and back.
void bike_save_velocities(Bike *b);
void bike_restore_velocities(Bike *b);

// ---- controls (each stores the clamped value and returns it) ----
float bike_throttle_set(Bike *b, float x);
float bike_clutch_set(Bike *b, float x);
float bike_front_brake_set(Bike *b, float x);
float bike_rear_brake_set(Bike *b, float x);
float bike_steer_set(Bike *b, float x);
float bike_sit_dab_set(Bike *b, float x);
float bike_back_up_set(Bike *b, float x);
float bike_lean_set(Bike *b, float x);
// Edge-triggered shift by -1, 0 or +1; absent gears are skipped downward.
void bike_shift(Bike *b, int request);
// Absolute gear index 0..5 with the same clamp and skip; returns the gear.
int bike_gear_set(Bike *b, int index);

// ---- tuning (clamped; returns the stored value) ----
float bike_roll_damping_set(Bike *b, float x);
float bike_leveling_set(Bike *b, float x);
float bike_roll_limit_factor_set(Bike *b, float x);
float bike_roll_limit_angle_set(Bike *b, float x);
float bike_steering_damping_set(Bike *b, float x);
float bike_steering_strength_set(Bike *b, float x);
float bike_max_steering_force_set(Bike *b, float x);
float bike_direct_steering_set(Bike *b, float x);
float bike_slow_damping_speed_set(Bike *b, float x);
float bike_slow_damping_factor_set(Bike *b, float x);
float bike_landing_damping_falloff_set(Bike *b, float x);
float bike_landing_damping_factor_set(Bike *b, float x);
float bike_auto_clutch_rpm_set(Bike *b, float x);
float bike_front_brake_torque_set(Bike *b, float x);
float bike_rear_brake_torque_set(Bike *b, float x);
float bike_max_dab_speed_set(Bike *b, float x);

// ---- flags (store the lowest bit, stop wheelies the lowest two; return them) ----
int bike_flag0_set(Bike *b, int v);
int bike_stop_wheelies_set(Bike *b, int v);
int bike_front_abs_set(Bike *b, int v);
int bike_rear_abs_set(Bike *b, int v);
int bike_auto_shift_set(Bike *b, int v);
int bike_auto_dab_set(Bike *b, int v);
int bike_arcade_set(Bike *b, int v);
int bike_flag0_get(const Bike *b);
int bike_stop_wheelies_get(const Bike *b);
int bike_front_abs_get(const Bike *b);
int bike_rear_abs_get(const Bike *b);
int bike_auto_shift_get(const Bike *b);
int bike_auto_dab_get(const Bike *b);
int bike_arcade_get(const Bike *b);

// ---- setup ----
void bike_sprockets_set(Bike *b, float front_adjust, float rear_adjust);
void bike_fork_setup_set(Bike *b, float compression, float rebound, float spring,
                         float preload, float oil_level);
void bike_shock_setup_set(Bike *b, float compression, float rebound, float spring, float preload);
void bike_rider_springs_set(Bike *b, float vertical, float forward);
void bike_rider_dampers_set(Bike *b, float vertical, float forward);
// Share x of the rider mass on the rider body, the rest on the frame (x unclamped);
// a split that would leave either body without a positive mass is ignored.
void bike_rider_mass_split_set(Bike *b, float x);
// Robot personality by name; unknown names give 1 and a log line.
void bike_set_personality(Bike *b, const char *name);

// ---- race progress ----
int bike_gates_passed(const Bike *b);
// Tick stored for gate i, or -1 outside the vector.
int bike_gate_tick(const Bike *b, int i);
// Stores tick at gate i, filling missed gates with -1; indices outside
// 0..BIKE_MAX_GATE_TICKS-1 are ignored. Returns 1 when stored.
int bike_gate_tick_set(Bike *b, int i, int tick);
enum { BIKE_MAX_GATE_TICKS = 100000 };
void bike_progress_truncate(Bike *b, int n);
// Finish rule against the leader (first of the live standings, may be null):
// final_lap is the race's final lap (1000000 while unknown in a timed race),
// first_lap_gates F and lap_gates P the gate counts. Latches the finished flag.
int bike_is_finished(Bike *b, int final_lap, int first_lap_gates, int lap_gates, const Bike *leader);
int bike_failed_unfinished(const Bike *b);

// ---- accessors ----
dBodyID bike_frame_body(const Bike *b);
dBodyID bike_rider_body(const Bike *b);
int bike_gear_get(const Bike *b);
float bike_throttle_get(const Bike *b);
float bike_clutch_get(const Bike *b);
const char *bike_model_name(const Bike *b);
const char *bike_model_class(const Bike *b);
const char *bike_plate_text(const Bike *b);
// Texture cache names of the textures in use, or null when none.
const char *bike_rider_texture_name(const Bike *b);
const char *bike_head_texture_name(const Bike *b);
const char *bike_bike_texture_name(const Bike *b);
const char *bike_wheel_texture_name(const Bike *b);
float bike_speed_mph(const Bike *b);
float bike_roll_damping_get(const Bike *b);
float bike_roll_limit_angle_get(const Bike *b);
float bike_roll_limit_factor_get(const Bike *b);
float bike_steering_damping_get(const Bike *b);
float bike_steering_strength_get(const Bike *b);
float bike_leveling_get(const Bike *b);
float bike_max_steering_force_get(const Bike *b);
float bike_direct_steering_get(const Bike *b);
float bike_slow_damping_speed_get(const Bike *b);
float bike_slow_damping_factor_get(const Bike *b);
float bike_rpm_top_get(const Bike *b);

// ---- drivetrain ----
// One tick of shifting, engine, clutch and brakes; tick is the race tick
// (automatic shifts only on ticks that are multiples of 32). Call before the
// world step, after the tyre contacts.
void bike_drivetrain_step(Bike *b, int32_t tick);
float bike_engine_rpm(const Bike *b);
// Crankshaft torque (ft*lbf) for the current engine speed and throttle.
float bike_engine_torque(const Bike *b);
