// Headless ride harness: a track (the starter track or a flat in-memory field),
// bikes on it, and the world tick's order of work for them (terrain contacts,
// world step, emptying the contact group, force model) with scripted controls.
// Used by the simulation tests and by bench/.
#ifndef TESTS_SIM_RIDE_HARNESS_H
#define TESTS_SIM_RIDE_HARNESS_H

#include <ode/ode.h>

struct Bike;

// The nine control channels given to a bike before each tick.
struct RideControls {
  float throttle, clutch, front_brake, rear_brake, steer, sit_dab, back_up, lean;
  int shift;  // -1, 0, +1 (edge-triggered like the shift keys)
};

// Points the data folders at the game folder and the home folder at a fresh
// temporary one (call before anything reads data).
void ride_data_folders(const char *game_dir);
// Sets up ODE once and a fresh world (gravity 32 ft/s^2 down) and contact group
// in the race globals `world` and `contact_group`; race_tick = gate_drop_tick = 0.
void ride_begin(void);
// Frees every bike, the world, the group and any in-memory field.
void ride_end(void);
// A flat field of 256 x 256 cells at height 0 (2048 ft square), one tile with
// the given friction and the default rolling resistance.
void ride_flat_field(float friction);
// Loads a track folder ("@rabbithill") into the global terrain; 1 or 0. The
// data folders point at the build's game folder.
int ride_load_track(const char *folder);
// A new bike of that model at (x, z) facing heading (radians about +y; 0 faces
// -z), lifted until neither wheel touches the ground. Slot = bikes so far.
Bike *ride_add_bike(const char *model, float x, float z, float heading);
// Applies the controls through the bike's setters.
void ride_controls(Bike *b, const RideControls *c);
// One world tick for every bike.
void ride_tick(void);
// Frame speed (ft/s), forward speed (along the frame's -z), roll (radians).
float ride_speed(const Bike *b);
float ride_forward_speed(const Bike *b);
float ride_roll(const Bike *b);
// Heading of the frame's forward axis, radians: atan2(-forward.x, -forward.z)
// (0 faces -z, -pi/2 faces +x as bike_rotate's angle does).
float ride_heading(const Bike *b);
// 1 when every body's position, rotation and velocities are finite.
int ride_finite(const Bike *b);
// Number of bikes added since ride_begin.
int ride_bike_count(void);
Bike *ride_bike(int i);

#endif
