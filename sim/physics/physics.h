// The bike force model and the tyre and terrain contacts.
//
// Every contact joint and one-step motor made here goes into the world's
// contact group (race/race.h `contact_group`), which the world tick empties
// right after each world step; forces added by bike_physics_step act in the
// next world step. Forward is the body's local -z, up +y, right +x.
#ifndef SIM_PHYSICS_H
#define SIM_PHYSICS_H

#include <stdint.h>
#include <ode/ode.h>

struct Bike;
struct Terrain;
struct WheelContact;

// ---- soft contacts and motor forces shared by the simulation ----
// Soft ERP and CFM of a contact with stiffness kp and damping kd at dt = 1/128,
// computed in single precision: cfm = 1/(dt*kp + kd), erp = dt*kp*cfm.
void physics_soft_params(float kp, float kd, double *erp, double *cfm);
// Contact joints made through physics_contact since the start (for reports).
extern int64_t physics_contact_count;
// When set, each contact joint made is also written to physics_contact_log at
// index (physics_contact_count - physics_contact_log_base) while that index is
// below physics_contact_log_max (the race benchmark's --pairs report).
struct PhysicsContactRecord {
  dBodyID b1, b2;
  float pos[3], normal[3], depth;
};
extern PhysicsContactRecord *physics_contact_log;
extern int64_t physics_contact_log_base;
extern int32_t physics_contact_log_max;
// When physics_marks_clock is set, times within a world tick (for the race
// benchmark's --pairs report; the caller zeroes the marks before each tick):
// the first bike's world collisions, the end of the latest bike-pair test and
// the first force-model step.
struct PhysicsMarks {
  double first_collide, pairs_end, first_force;
};
extern double (*physics_marks_clock)(void);
extern PhysicsMarks physics_marks;
// A friction-pyramid soft contact in the contact group between b1 (pushed along
// +normal) and b2 (null: the static environment); mu 0 makes it frictionless;
// fdir (may be null) sets the first friction direction. Returns the joint.
dJointID physics_contact(dBodyID b1, dBodyID b2, const float pos[3], const float normal[3],
                         float depth, float mu, float kp, float kd, const float *fdir);
// A spring/damper force on a hinge or slider, acting in the next world step
// as its motor would (target velocity -1000 for a negative force, +1000
// otherwise, maximum force |force|). Such a motor always runs at its maximum
// force, so up to |force| 8192 the force goes straight onto the two bodies
// along the joint axis (ODE's joint force helpers) and the motor is left off
// (FMax 0); larger forces are set as the motor.
void physics_hinge_force(dJointID hinge, float force);
void physics_slider_force(dJointID slider, float force);
// One-axis angular motor in the contact group between body and the static
// environment, axis in world coordinates.
dJointID physics_one_step_motor(dBodyID body, const float axis[3], float velocity, float fmax);

// ---- force model ----
// One tick after the world step. simulate 0 (bodies driven by received or
// recorded states) only clears the seven bodies' force and torque accumulators.
// Reads race_tick and gate_drop_tick.
void bike_physics_step(Bike *bike, int simulate);
// Adds torque along the steering axis to the front wheel and the opposite to the frame.
void bike_steer_torque(Bike *bike, float torque);
// Slip angle of the front wheel, radians (0 below about 1 ft/s).
float bike_front_slip_angle(Bike *bike);
// Steering command toward the target steering angle, in -2/3..2/3.
float bike_steer_controller(Bike *bike, float target);
// Sideways tilt of the body's up axis: 0 upright, negative leaning right,
// -pi/2 on its right side. Finite for every pose (0 when pointing straight up or down).
float bike_roll_angle(dBodyID body);
// A horizontal force pulling the body's velocity toward target (three floats).
void bike_body_match_velocity(dBodyID body, float strength, const float target[3]);
// Cancels on the frame the net force and torque of the six bike joints.
void bike_cancel_joint_reactions(Bike *bike);

// ---- tyre and terrain contacts ----
// Part bits (1 frame, 2 front wheel, 4 rear wheel, 8 fork upper, 0x10 fork
// lower, 0x20 swingarm, 0x40 rider) that touched the ground this tick: wheels
// and part shapes against the terrain (`terrain`), with the rider-upside-down
// crash and the failure state. 0 when nothing touched.
int bike_collide_terrain(Bike *bike);
// The wheel's deepest terrain contact, its joint (friction of the tile under
// it times grip) and rolling resistance; 1, or 0 with the depth set to 0.
int wheel_ground_contact(const Terrain *t, WheelContact *wheel, float grip);
// Deepest penetration of the wheel torus into the terrain triangles under it;
// 1 with a unit upward-leaning normal, or 0 when none.
int wheel_terrain_deepest(const Terrain *t, const WheelContact *wheel, float point[3],
                          float normal[3], float *depth);
// The same walk for a sphere. Both give 0 for a non-finite centre and for a
// reach spanning more than 2^20 cells (an absurd radius).
int sphere_terrain_deepest(const Terrain *t, const float centre[3], float radius, float point[3],
                           float normal[3], float *depth);
// 1 when the cube of half-side reach around c lies above every terrain vertex
// of the cells under it, so no sphere or wheel inside it can touch the ground;
// 0 when it may touch (or the square is too large to be worth scanning).
int terrain_clear_below(const Terrain *t, const float c[3], float reach);
// One sphere against the ground with a soft contact (kp 2500, kd 250) on body
// (none when null); 1 when it touched.
int sphere_terrain_contact_plain(const Terrain *t, const float centre[3], float radius, float mu,
                                 dBodyID body);
// As above with a first friction direction normal x direction and mu2.
int sphere_terrain_contact(const Terrain *t, const float centre[3], float radius, float mu, float mu2,
                           const float direction[3], dBodyID body);

#endif
