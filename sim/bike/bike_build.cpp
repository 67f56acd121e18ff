// Bike assembly: the seven bodies, their masses, the six joints, the rest pose
// and the operations that place or free a whole bike.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "sim/bike/bike_local.h"


// ODE refuses a mass whose centre is not exactly at the body origin; the
// composite masses below are centred up to rounding, so move them there.
static void bike_body_set_mass(dBodyID body, dMass *m) {
  // The translation also adjusts the inertia tensor, so the body receives its inertia about the
  // centre of mass and not about the old origin.
  dMassTranslate(m, -m->c[0], -m->c[1], -m->c[2]);
  dBodySetMass(body, m);
}

// The frame is a solid box of the model's frame_box sides. The total includes the part of the
// rider's mass that the frame carries.
static void bike_set_frame_mass(Bike *b, double frame_total) {
  dMass m;
  dMassSetBoxTotal(&m, frame_total, b->model.frame_box[0], b->model.frame_box[1],
                   b->model.frame_box[2]);
  bike_body_set_mass(b->body[BIKE_FRAME], &m);
}

static void bike_set_rider_mass(Bike *b, double rider_total) {
  dMass m;
  dMassSetSphereTotal(&m, rider_total, 1.0);
  bike_body_set_mass(b->body[BIKE_RIDER], &m);
}

// Builds a wheel from a solid hub sphere and 16 small spheres spaced 22.5 degrees apart on the rim
// circle around X, the axle direction. Step k = 4, for example, sits at 90 degrees, at (0, 0,
// rim_radius). The even ring keeps the centre on the axle, up to rounding. Any value of which
// other than the front wheel uses the rear figures, but the mass still goes to body[which].
void bike_wheel_set_mass(Bike *b, int which) {
  const BikeModel *r = &b->model;
  int front = which == BIKE_FRONT_WHEEL;
  double rim_radius = front ? r->front_rim_radius : r->rear_rim_radius;
  double tube = front ? r->front_tube_radius : r->rear_tube_radius;
  double rim_mass = front ? r->front_rim_mass : r->rear_rim_mass;
  double hub_radius = front ? r->front_hub_radius : r->rear_hub_radius;
  double hub_mass = front ? r->front_hub_mass : r->rear_hub_mass;
  dMass m, s;
  dMassSetSphereTotal(&m, hub_mass, hub_radius);
  for (int k = 0; k < 16; k++) {
    double a = k * (M_PI / 8.0);
    // Set afresh on each pass, because the translate below moves s away from the origin.
    dMassSetSphereTotal(&s, rim_mass / 16.0, tube);
    dMassTranslate(&s, 0.0, rim_radius * cos(a), rim_radius * sin(a));
    dMassAdd(&m, &s);
  }
  bike_body_set_mass(b->body[which], &m);
}

// Models a fork body as two parallel cylinders, each with half of fork_mass, set half the fork
// width to either side. bike_create calls it for the upper and the lower body, so each of them
// weighs a full fork_mass.
static void bike_set_fork_mass(Bike *b, dBodyID body) {
  const BikeModel *r = &b->model;
  dMass m, c;
  double half = r->fork_width / 2.0;
  for (int side = 0; side < 2; side++) {
    dMass *t = side ? &c : &m;
    dMassSetCylinderTotal(t, r->fork_mass / 2.0, 2, r->fork_width / 8.0,
                          2.0 / 3.0 * r->fork_length_factor);
    dMassTranslate(t, side ? -half : half, 0.0, 0.0);
  }
  dMassAdd(&m, &c);
  double dy = (double)r->fork_lower_pos[1] - r->fork_upper_pos[1];
  double dz = (double)r->fork_lower_pos[2] - r->fork_upper_pos[2];
  dMatrix3 R;
  // The cylinders are built along Y (direction 2) and tilted about X onto the line between the two
  // fork bodies. With dy = -2 and dz = -1 the angle is atan(0.5), about 26.6 degrees, which turns
  // Y into (0, 0.89, 0.45), parallel to that line. The opposite sign would do as well, since a
  // cylinder is the same from both ends.
  dRFromAxisAndAngle(R, 1, 0, 0, atan(dz / dy));
  dMassRotate(&m, R);
  bike_body_set_mass(body, &m);
}

// Two long boxes, one on each side, reach from pivot to axle. Each has the full
// swingarm_side_mass, so the body weighs twice that, unlike the fork, which halves its figure.
static void bike_set_swingarm_mass(Bike *b) {
  const BikeModel *r = &b->model;
  double w = r->frame_box[0];
  double dy = (double)r->rear_axle[1] - r->swingarm_pivot[1];
  double dz = (double)r->rear_axle[2] - r->swingarm_pivot[2];
  double dx = (double)r->rear_axle[0] - r->swingarm_pivot[0];
  double len = sqrt(dx * dx + dy * dy + dz * dz);
  dMass m, c;
  for (int side = 0; side < 2; side++) {
    dMass *t = side ? &c : &m;
    dMassSetBoxTotal(t, r->swingarm_side_mass, w / 4.0, w / 4.0, len);
    dMassTranslate(t, side ? -w / 2.0 : w / 2.0, 0.0, 0.0);
  }
  dMassAdd(&m, &c);
  dMatrix3 R;
  // The boxes are long in Z, so the ratio is dy / dz and the sign is negative. With dy = -0.5 and
  // dz = 2 the angle is about +14 degrees, and Z turns into (0, -0.24, 0.97), the direction from
  // pivot to axle.
  dRFromAxisAndAngle(R, 1, 0, 0, -atan(dy / dz));
  dMassRotate(&m, R);
  bike_body_set_mass(b->body[BIKE_SWINGARM], &m);
}

// Gives the share x of the rider's mass to the rider body and the rest to the frame. With a rider
// of 180, a frame of 150 and x = 1/3 the bodies get 60 and 270. The sum does not depend on x, so
// total_mass stays valid. An x of 0 would leave the rider body without mass and is ignored, as is
// NaN.
void bike_rider_mass_split_set(Bike *b, float x) {
  double rider = b->model.rider_mass;
  double frame_total = (1.0 - x) * rider + b->model.frame_mass, rider_total = x * rider;
  // ODE aborts the program on a mass that is not positive: keep the old split
  if (!(frame_total > 0) || !(rider_total > 0)) return;
  bike_set_frame_mass(b, frame_total);
  bike_set_rider_mass(b, rider_total);
}

// The default case serves BIKE_RIDER, and would also catch any index that is not a body.
static const float *bike_rest_position(const Bike *b, int body) {
  const BikeModel *r = &b->model;
  switch (body) {
    case BIKE_FRAME: return r->frame_pos;
    case BIKE_FRONT_WHEEL: return r->front_axle;
    case BIKE_REAR_WHEEL: return r->rear_axle;
    case BIKE_FORK_UPPER: return r->fork_upper_pos;
    case BIKE_FORK_LOWER: return r->fork_lower_pos;
    case BIKE_SWINGARM: return r->swingarm_pos;
    default: return r->rider_pos;
  }
}

// Puts one body at its model position with no rotation and no motion. The force and torque
// accumulators are cleared too, or a push added before the reset would act in the next world step.
static void bike_body_rest(Bike *b, int body) {
  dBodyID id = b->body[body];
  const float *p = bike_rest_position(b, body);
  dMatrix3 R;
  dRFromAxisAndAngle(R, 0, 1, 0, 0);
  dBodySetPosition(id, p[0], p[1], p[2]);
  dBodySetRotation(id, R);
  dBodySetLinearVel(id, 0, 0, 0);
  dBodySetAngularVel(id, 0, 0, 0);
  dBodySetForce(id, 0, 0, 0);
  dBodySetTorque(id, 0, 0, 0);
}

// The order the bodies are put at rest, as creation does it.
static const int bike_rest_order[BIKE_BODY_COUNT] = {
  BIKE_FORK_UPPER, BIKE_FORK_LOWER, BIKE_SWINGARM, BIKE_FRAME,
  BIKE_FRONT_WHEEL, BIKE_REAR_WHEEL, BIKE_RIDER
};

static void bike_contact_init(WheelContact *c, dBodyID body, float R, float r) {
  memset(c, 0, sizeof *c);
  c->body = body;
  // Matches the X axis that the wheel hinges use in the rest pose.
  c->axle[0] = 1.0f;
  c->R = R;
  c->r = r;
}

// Extension stops a hair below the rest pose. Exactly at rest the limit row has
// zero error, and a rider pushed down on the first tick then makes the world
// step's solver fail every tick (the bike drops through the ground).
static const dReal BIKE_EXTENSION_STOP = -1e-9;

// Needs b->model filled and the bodies already in the rest pose: anchors and axes are given in
// world coordinates, and ODE takes the pose at that moment as zero angle and zero slide. Each
// joint is attached before its anchor and axis are set, because ODE stores those relative to the
// attached bodies.
static void bike_joints_create(Bike *b) {
  const BikeModel *r = &b->model;
  dWorldID w = b->world;
  dJointID j;
  // Points from the lower fork body to the upper one. Steering turns about this line and the
  // slider moves along it.
  float fx = r->fork_upper_pos[0] - r->fork_lower_pos[0];
  float fy = r->fork_upper_pos[1] - r->fork_lower_pos[1];
  float fz = r->fork_upper_pos[2] - r->fork_lower_pos[2];

  j = b->joint[BIKE_FRONT_AXLE] = dJointCreateHinge(w, 0);
  dJointAttach(j, b->body[BIKE_FORK_LOWER], b->body[BIKE_FRONT_WHEEL]);
  dJointSetHingeAnchor(j, r->front_axle[0], r->front_axle[1], r->front_axle[2]);
  dJointSetHingeAxis(j, 1, 0, 0);

  j = b->joint[BIKE_REAR_AXLE] = dJointCreateHinge(w, 0);
  dJointAttach(j, b->body[BIKE_SWINGARM], b->body[BIKE_REAR_WHEEL]);
  dJointSetHingeAnchor(j, r->rear_axle[0], r->rear_axle[1], r->rear_axle[2]);
  dJointSetHingeAxis(j, 1, 0, 0);

  j = b->joint[BIKE_STEERING] = dJointCreateHinge(w, 0);
  dJointAttach(j, b->body[BIKE_FORK_UPPER], b->body[BIKE_FRAME]);
  dJointSetHingeAnchor(j, r->fork_upper_pos[0], r->fork_upper_pos[1], r->fork_upper_pos[2]);
  dJointSetHingeAxis(j, fx, fy, fz);
  // The steering lock is 45 degrees to either side of straight ahead.
  dJointSetHingeParam(j, dParamLoStop, -M_PI / 4);
  dJointSetHingeParam(j, dParamHiStop, M_PI / 4);

  j = b->joint[BIKE_FORK_SLIDER] = dJointCreateSlider(w, 0);
  dJointAttach(j, b->body[BIKE_FORK_UPPER], b->body[BIKE_FORK_LOWER]);
  dJointSetSliderAxis(j, fx, fy, fz);
  dJointSetSliderParam(j, dParamBounce, 0);
  // Compression is negative: the upper body moving down towards the lower one goes against the
  // axis. With a fork_travel of 1 the slider runs from -1 to just under 0.
  dJointSetSliderParam(j, dParamLoStop, -r->fork_travel);
  dJointSetSliderParam(j, dParamHiStop, BIKE_EXTENSION_STOP);

  j = b->joint[BIKE_SWINGARM_HINGE] = dJointCreateHinge(w, 0);
  dJointAttach(j, b->body[BIKE_SWINGARM], b->body[BIKE_FRAME]);
  dJointSetHingeAnchor(j, r->swingarm_pivot[0], r->swingarm_pivot[1], r->swingarm_pivot[2]);
  dJointSetHingeAxis(j, 1, 0, 0);
  dJointSetHingeParam(j, dParamBounce, 0);
  // This is a hinge, so swingarm_travel is an angle in radians, while fork_travel above is a
  // length.
  dJointSetHingeParam(j, dParamLoStop, -r->swingarm_travel);
  dJointSetHingeParam(j, dParamHiStop, BIKE_EXTENSION_STOP);

  j = b->joint[BIKE_RIDER_JOINT] = dJointCreateHinge2(w, 0);
  dJointAttach(j, b->body[BIKE_RIDER], b->body[BIKE_FRAME]);
  // The anchor lies 50 units along -Z, the direction bike_speed_mph counts as forward. Turning
  // about X through so distant a point moves the rider almost straight up and down: one unit of
  // height takes only about 0.02 radians.
  dJointSetHinge2Anchor(j, 0, r->rider_pos[1], -50);
  const dReal axis1[3] = {0, 1, 1}, axis2[3] = {1, 0, 0};
  dJointSetHinge2Axes(j, axis1, axis2);
  // Equal stops lock the first axis, which leaves the turn about X as the rider's free rotation.
  dJointSetHinge2Param(j, dParamLoStop, 0);
  dJointSetHinge2Param(j, dParamHiStop, 0);

  // ODE writes into these records on each step, so the Bike must stay at the same address while
  // its joints exist.
  for (int i = 0; i < BIKE_JOINT_COUNT; i++) dJointSetFeedback(b->joint[i], &b->feedback[i]);
}

// Builds a complete bike at rest in the given world; release it with bike_free. The order matters.
// The model copy comes before everything that reads b->model, the bodies before their masses, and
// the rest pose before the joints that are measured from it.
Bike *bike_create(dWorldID world, const char *model_name, int slot, const char *plate_text,
                  const char *rider_texture, const char *head_texture,
                  const char *bike_texture, const char *wheel_texture) {
  const BikeModel *row = bike_model_find_fallback(model_name);
  Bike *b = (Bike *)xmalloc(sizeof(Bike));
  memset(b, 0, sizeof *b);
  b->world = world;
  bike_assets_load(b, row, plate_text, rider_texture, head_texture, bike_texture, wheel_texture);

  b->model = *row;
  b->engine_inertia = row->engine_inertia;

  for (int i = 0; i < BIKE_BODY_COUNT; i++) b->body[i] = dBodyCreate(world);
  // Wheels spin fast, and ODE's default rotation update loses accuracy at high angular speed.
  // Finite rotation mode handles this at a little more cost.
  dBodySetFiniteRotationMode(b->body[BIKE_FRONT_WHEEL], 1);
  dBodySetFiniteRotationMode(b->body[BIKE_REAR_WHEEL], 1);
  // bike_reset_pose repeats this at the end, but the joints need the bodies in place before that.
  for (int i = 0; i < BIKE_BODY_COUNT; i++) bike_body_rest(b, bike_rest_order[i]);

  double rider = row->rider_mass;
  // Two thirds of the rider ride on the frame and one third on the rider body, the same as
  // bike_rider_mass_split_set with x = 1/3.
  bike_set_frame_mass(b, row->frame_mass + rider * 2.0 / 3.0);
  bike_set_rider_mass(b, rider / 3.0);
  bike_wheel_set_mass(b, BIKE_FRONT_WHEEL);
  bike_wheel_set_mass(b, BIKE_REAR_WHEEL);
  bike_set_fork_mass(b, b->body[BIKE_FORK_UPPER]);
  bike_set_fork_mass(b, b->body[BIKE_FORK_LOWER]);
  bike_set_swingarm_mass(b);

  bike_contact_init(&b->front_contact, b->body[BIKE_FRONT_WHEEL], row->front_rim_radius,
                    row->front_tube_radius);
  bike_contact_init(&b->rear_contact, b->body[BIKE_REAR_WHEEL], row->rear_rim_radius,
                    row->rear_tube_radius);

  bike_joints_create(b);

  // Four bytes for each entry, to match the int32_t that bike_gate_tick reads.
  growvec_init(&b->gate_ticks, 4);
  growvec_init(&b->sampled_paths[0], BIKE_LINE_POINT_SIZE);
  growvec_init(&b->sampled_paths[1], BIKE_LINE_POINT_SIZE);
  growvec_init(&b->followed_line, BIKE_LINE_POINT_SIZE);

  bike_setup_defaults(b);

  // Reads the masses back from ODE, so the sum covers whatever the mass setters above really
  // stored.
  double total = 0;
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    dMass m;
    dBodyGetMass(b->body[i], &m);
    total += m.mass;
  }
  b->total_mass = (float)total;
  // Also sets the fields whose starting value is not zero, such as last_bike_contact_tick, which
  // the memset above cannot provide.
  bike_reset_pose(b);
  b->slot = slot;
  return b;
}

// Reads b->model, so the row must have been copied first. The values are written directly, without
// going through the clamping setters.
void bike_setup_defaults(Bike *b) {
  const BikeModel *r = &b->model;
  // The floor of 3 teeth keeps the divisor above zero. The result equals bike_sprockets_set with
  // both adjustments at 0.
  b->final_drive = fmaxf(r->rear_sprocket, 3.0f) / fmaxf(r->front_sprocket, 3.0f);
  b->fork_compression = r->fork_compression_base;
  b->fork_rebound = r->fork_rebound_base;
  // The middle of the range, which is what bike_fork_setup_set gives for a spring setting of 0.5.
  b->fork_spring = (r->fork_spring[0] + r->fork_spring[1]) * 0.5f;
  b->fork_preload = (r->fork_preload[0] + r->fork_preload[1]) * 0.5f;
  // Unlike spring and preload, the oil level starts at the first end of its range, a setting of 0.
  b->fork_oil_level = r->fork_oil_level[0];
  b->shock_compression = r->shock_compression_base;
  b->shock_rebound = r->shock_rebound_base;
  b->shock_spring = (r->shock_spring[0] + r->shock_spring[1]) * 0.5f;
  b->shock_preload = (r->shock_preload[0] + r->shock_preload[1]) * 0.5f;
  b->rider_vertical_spring = 0.5f;
  b->rider_vertical_damping = 0.5f;
  b->rider_forward_spring = 0.5f;
  b->rider_forward_damping = 0.5f;
  b->roll_damping = 60;
  b->leveling = 20;
  b->roll_limit_factor = 10;
  b->roll_limit_angle = (float)(M_PI / 4);
  b->steering_damping = 45;
  b->steering_strength = 75;
  b->max_steering_force = 400;
  b->direct_steering = 1;
  b->slow_damping_speed = 0;
  b->slow_damping_factor = 1;
  b->landing_damping_falloff = 0.25f;
  b->landing_damping_factor = 2;
  b->auto_clutch_rpm = 5000;
  b->front_brake_torque = 250;
  b->rear_brake_torque = 250;
  b->max_dab_speed = fminf(BIKE_DAB_BLEND_SPEED + 15.0f, 30.0f);
  // 0x0D is binary 00001101: flag0 is 1, the two-bit stop-wheelies field is 2 and front ABS is on.
  // Rear ABS, auto shift, auto dab and arcade are off.
  b->flags = 0x0D;
}

// Returns the bike to its rest pose and clears controls, race progress and crash state. Setup,
// tuning values, flags and assets are kept, so a tuned bike stays tuned.
void bike_reset_pose(Bike *b) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) bike_body_rest(b, bike_rest_order[i]);

  b->gates_passed = 0;
  b->gear = 0;
  b->last_shift_request = 0;
  // Only the counts drop to zero; the vectors keep their storage for the next run.
  b->gate_ticks.count = 0;
  b->sampled_paths[0].count = 0;
  b->sampled_paths[1].count = 0;
  b->followed_line.count = 0;
  b->followed_section = 0;
  b->last_point_advance_tick = 0;
  b->recovery_counter = 0;
  b->start_timer = 0;
  b->last_throttle_output = 0;
  // Row 0 is the human rider, so a robot needs bike_set_personality again after each reset.
  b->personality = 0;
  b->point_index = 0;
  b->throttle = b->clutch = b->front_brake = b->rear_brake = 0;
  b->steer = b->sit_dab = b->back_up = b->lean = 0;
  b->dab_amount = 0;
  b->crank_angle = 0;
  b->engine_speed = 0;
  memset(b->picked_lines, 0, sizeof b->picked_lines);
  b->contact_timer = 0;
  b->path_invalid_bits = 0;
  b->finished = 0;
  b->failure_state = 0;
  b->crash_timer = 0;
  memset(b->rider_vel_ring, 0, sizeof b->rider_vel_ring);
  b->last_bike_contact_tick = -1;
  b->landing_damping_multiplier = 1;
  // Far in the past, so that at tick 0 the last limit already lies 1000000 ticks back.
  b->last_grip_limit_tick = -1000000;

  // Seat the rider before attaching: attaching takes the anchors from the
  // bodies' current poses.
  dBodyID frame = b->body[BIKE_FRAME], rider = b->body[BIKE_RIDER];
  const BikeModel *r = &b->model;
  dVector3 p;
  // Takes the rider's rest offset from the frame and maps it through the frame's current pose, so
  // the seat follows the frame.
  dBodyGetRelPointPos(frame, (dReal)r->rider_pos[0] - r->frame_pos[0],
                      (dReal)r->rider_pos[1] - r->frame_pos[1],
                      (dReal)r->rider_pos[2] - r->frame_pos[2], p);
  dBodySetPosition(rider, p[0], p[1], p[2]);
  dBodySetRotation(rider, dBodyGetRotation(frame));
  dJointAttach(b->joint[BIKE_RIDER_JOINT], rider, frame);

  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *q = dBodyGetPosition(b->body[i]);
    for (int k = 0; k < 3; k++) b->body_pos[i][k] = (float)q[k];
  }
  for (int i = 0; i < BIKE_JOINT_COUNT; i++) {
    dJointFeedback *f = &b->feedback[i];
    // Clears the forces of the last step, which would otherwise be read as current until the world
    // steps again.
    memset(f->f1, 0, sizeof f->f1);
    memset(f->t1, 0, sizeof f->t1);
    memset(f->f2, 0, sizeof f->f2);
    memset(f->t2, 0, sizeof f->t2);
  }
}

// Every body moves by the same offset, so the joints see no error.
void bike_translate(Bike *b, float dx, float dy, float dz) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *p = dBodyGetPosition(b->body[i]);
    dBodySetPosition(b->body[i], p[0] + dx, p[1] + dy, p[2] + dz);
  }
}

// Turns the positions about the world origin and replaces each body's rotation with R instead of
// adding to it. The bodies fit together only if they had no rotation before, as after
// bike_reset_pose. To place a bike, rotate first and translate after; otherwise the turn swings
// the offset as well. A 90 degree turn about Y takes (0, 0, -2) to (-2, 0, 0).
void bike_rotate(Bike *b, float ax, float ay, float az, float angle) {
  dMatrix3 R;
  dRFromAxisAndAngle(R, ax, ay, az, angle);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *p = dBodyGetPosition(b->body[i]);
    dVector3 q;
    dMultiply0_331(q, R, p);
    dBodySetRotation(b->body[i], R);
    dBodySetPosition(b->body[i], q[0], q[1], q[2]);
  }
}

void bike_enable(Bike *b) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) dBodyEnable(b->body[i]);
}

// All the bodies go together, because ODE wakes a disabled body that is joined to an enabled one.
void bike_disable(Bike *b) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) dBodyDisable(b->body[i]);
}

// There is one set of saved values, so a second save replaces the first.
void bike_save_velocities(Bike *b) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *v = dBodyGetLinearVel(b->body[i]);
    const dReal *w = dBodyGetAngularVel(b->body[i]);
    for (int k = 0; k < 3; k++) {
      b->saved_linear_vel[i][k] = (float)v[k];
      b->saved_angular_vel[i][k] = (float)w[k];
    }
  }
}

// Without an earlier save this stops the bike, since bike_create zeroes the saved values.
// Positions are not touched.
void bike_restore_velocities(Bike *b) {
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const float *v = b->saved_linear_vel[i], *w = b->saved_angular_vel[i];
    dBodySetLinearVel(b->body[i], v[0], v[1], v[2]);
    dBodySetAngularVel(b->body[i], w[0], w[1], w[2]);
  }
}

// Accepts null. The joints go first, as they refer to the bodies and to feedback records inside b.
// Call it while the world still exists, because destroying an ODE world destroys its bodies and
// joints too.
void bike_free(Bike *b) {
  if (!b) return;
  for (int i = 0; i < BIKE_JOINT_COUNT; i++)
    if (b->joint[i]) dJointDestroy(b->joint[i]);
  for (int i = 0; i < BIKE_BODY_COUNT; i++)
    if (b->body[i]) dBodyDestroy(b->body[i]);
  growvec_free(&b->gate_ticks);
  growvec_free(&b->sampled_paths[0]);
  growvec_free(&b->sampled_paths[1]);
  growvec_free(&b->followed_line);
  bike_assets_free(b);
  free(b);
}
