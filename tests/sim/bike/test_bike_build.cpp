// Bike assembly: bodies, masses and joints of every model, placing on the
// ground, the rest pose and the whole-bike moves.
#include <math.h>
#include <string.h>

#include "sim/bike/bike_fixture.h"
#include "sim/physics/shape.h"
#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace {

double body_mass(const Bike *b, int body) {
  dMass m;
  dBodyGetMass(b->body[body], &m);
  return m.mass;
}

// Compares x, y and z only; the fourth element of an ODE vector is padding.
void expect_vec(const dReal *got, const float want[3], double tol, const char *what) {
  for (int k = 0; k < 3; k++) EXPECT_NEAR(got[k], want[k], tol) << what << " axis " << k;
}

// The wanted direction may have any length but zero, as it is normalised here: (0, 1, 1) is
// compared as (0, 0.7071, 0.7071). The sign counts, so an axis pointing the other way fails.
void expect_dir(const dReal *got, double x, double y, double z, const char *what) {
  double n = sqrt(x * x + y * y + z * z);
  EXPECT_NEAR(got[0], x / n, 1e-6) << what;
  EXPECT_NEAR(got[1], y / n, 1e-6) << what;
  EXPECT_NEAR(got[2], z / n, 1e-6) << what;
}

}  // namespace

using BikeBuild = BikeWorld;

TEST_F(BikeBuild, MassesOfEveryModel) {
  for (const BikeModel &row : bike_models) {
    Bike *b = make(row.name);
    std::string c = row.model_class;
    // The expected total depends on the model class alone, so rows of one class must add up to the
    // same mass however they divide it among the parts.
    double total = c == "250f" ? 12.68625 : c == "125" ? 12.248126 : 11.935626;
    EXPECT_NEAR(b->total_mass, total, 1e-5) << row.name;
    double sum = 0;
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      sum += body_mass(b, i);
      dMass m;
      dBodyGetMass(b->body[i], &m);
      // ODE takes a body's position to be its centre of mass, so a mass with an offset centre
      // would not be valid for the body.
      for (int k = 0; k < 3; k++) EXPECT_EQ(m.c[k], 0.0) << row.name << " body " << i;
    }
    EXPECT_NEAR(sum, total, 1e-5) << row.name;
    // One third of the rider's mass goes to the rider body and two thirds ride with the frame. For
    // a 4.24 frame and a 4.6875 rider that is 7.365 on the frame and 1.5625 on the rider.
    EXPECT_NEAR(body_mass(b, BIKE_FRAME), row.frame_mass + row.rider_mass * 2 / 3.0, 1e-6);
    EXPECT_NEAR(body_mass(b, BIKE_RIDER), row.rider_mass / 3.0, 1e-6);
    EXPECT_NEAR(body_mass(b, BIKE_FRONT_WHEEL), row.front_rim_mass + row.front_hub_mass, 1e-6);
    EXPECT_NEAR(body_mass(b, BIKE_REAR_WHEEL), row.rear_rim_mass + row.rear_hub_mass, 1e-6);
    EXPECT_NEAR(body_mass(b, BIKE_FORK_UPPER), row.fork_mass, 1e-6);
    EXPECT_NEAR(body_mass(b, BIKE_FORK_LOWER), row.fork_mass, 1e-6);
    // The row gives the mass of one side of the swingarm, and the body carries both.
    EXPECT_NEAR(body_mass(b, BIKE_SWINGARM), 2.0 * row.swingarm_side_mass, 1e-6);
    bike_free(b);
  }
}

TEST_F(BikeBuild, WheelInertiaIsARing) {
  Bike *b = make("crf250(2009)");
  dMass m;
  dBodyGetMass(b->body[BIKE_FRONT_WHEEL], &m);
  const BikeModel &r = b->model;
  // hub sphere 2/5 m a^2, rim spheres 2/5 m r^2 + their offsets: about the axle
  // every rim sphere is R away, about the other axes half of that on average
  double hub = 0.4 * r.front_hub_mass * r.front_hub_radius * r.front_hub_radius;
  // The row holds the mass of the whole rim, so the spheres' own inertias add up to this whatever
  // their number.
  double sph = 0.4 * r.front_rim_mass * r.front_tube_radius * r.front_tube_radius;
  double ring = r.front_rim_mass * r.front_rim_radius * r.front_rim_radius;
  // Elements 0, 5 and 10 are the diagonal of ODE's 3x4 row-major matrix, whose fourth column is
  // padding.
  EXPECT_NEAR(m.I[0], hub + sph + ring, 1e-5);          // about x, the axle
  EXPECT_NEAR(m.I[5], hub + sph + ring / 2, 1e-5);      // about y
  EXPECT_NEAR(m.I[10], hub + sph + ring / 2, 1e-5);     // about z
  bike_free(b);
}

// The fork and swingarm inertias lie along the parts: in the y-z plane the
// axis of least inertia is the fork line and the pivot-to-axle line.
TEST_F(BikeBuild, ForkAndSwingarmInertiaLieAlongTheParts) {
  for (const BikeModel &row : bike_models) {
    Bike *b = make(row.name);
    // Both fork bodies are measured against the same line, from the upper fork point to the lower
    // one.
    struct Part { int body; const float *from, *to; } parts[] = {
      {BIKE_FORK_UPPER, row.fork_upper_pos, row.fork_lower_pos},
      {BIKE_FORK_LOWER, row.fork_upper_pos, row.fork_lower_pos},
      {BIKE_SWINGARM, row.swingarm_pivot, row.rear_axle},
    };
    for (const Part &p : parts) {
      dMass m;
      dBodyGetMass(b->body[p.body], &m);
      // u is the unit vector along the part within the y-z plane; any x offset between the two
      // points is left out.
      double uy = p.to[1] - p.from[1], uz = p.to[2] - p.from[2], n = sqrt(uy * uy + uz * uz);
      uy /= n;
      uz /= n;
      // I u within the y-z block (ODE's I is 3x4, row-major)
      double iy = m.I[5] * uy + m.I[6] * uz, iz = m.I[9] * uy + m.I[10] * uz;
      // along is u.I.u and across is v.I.v for v = (-uz, uy), the direction at right angles to u.
      // For an upright part u is (1, 0), which leaves along = I[5] and across = I[10].
      double along = iy * uy + iz * uz, across = -uz * (-m.I[5] * uz + m.I[6] * uy) +
                                                 uy * (-m.I[9] * uz + m.I[10] * uy);
      EXPECT_NEAR(iy, along * uy, 1e-9) << row.name << " body " << p.body;
      EXPECT_NEAR(iz, along * uz, 1e-9) << row.name << " body " << p.body;
      EXPECT_LT(along, across) << row.name << " body " << p.body;
    }
    bike_free(b);
  }
}

TEST_F(BikeBuild, BodiesJointsAndAnchorsOfEveryModel) {
  for (const BikeModel &row : bike_models) {
    Bike *b = make(row.name);
    const dReal *fw = dBodyGetPosition(b->body[BIKE_FRONT_WHEEL]);
    const dReal *rw = dBodyGetPosition(b->body[BIKE_REAR_WHEEL]);
    // The rear axle has the larger z, so the bike faces -z in its rest pose. Placing and heading
    // further down build on this.
    EXPECT_NEAR(rw[2] - fw[2], 4.89, 1e-5) << row.name << " wheel base";
    expect_vec(dBodyGetPosition(b->body[BIKE_FRAME]), row.frame_pos, 1e-6, "frame");
    expect_vec(fw, row.front_axle, 1e-6, "front wheel");
    expect_vec(rw, row.rear_axle, 1e-6, "rear wheel");
    expect_vec(dBodyGetPosition(b->body[BIKE_FORK_UPPER]), row.fork_upper_pos, 1e-6, "fork upper");
    expect_vec(dBodyGetPosition(b->body[BIKE_FORK_LOWER]), row.fork_lower_pos, 1e-6, "fork lower");
    expect_vec(dBodyGetPosition(b->body[BIKE_SWINGARM]), row.swingarm_pos, 1e-6, "swingarm");
    expect_vec(dBodyGetPosition(b->body[BIKE_RIDER]), row.rider_pos, 1e-6, "rider");
    // The wheels spin fast, and ODE's finite rotation update keeps the orientation of such bodies
    // accurate where the default small-angle step would drift. The frame stays on the default
    // mode.
    EXPECT_EQ(dBodyGetFiniteRotationMode(b->body[BIKE_FRONT_WHEEL]), 1);
    EXPECT_EQ(dBodyGetFiniteRotationMode(b->body[BIKE_REAR_WHEEL]), 1);
    EXPECT_EQ(dBodyGetFiniteRotationMode(b->body[BIKE_FRAME]), 0);

    // The order of the two bodies matters: swapping them flips the sign of a joint's angle or
    // position, and the one-sided stops checked below would then act the wrong way.
    struct J { int joint, type, b0, b1; } joints[] = {
      {BIKE_FRONT_AXLE, dJointTypeHinge, BIKE_FORK_LOWER, BIKE_FRONT_WHEEL},
      {BIKE_REAR_AXLE, dJointTypeHinge, BIKE_SWINGARM, BIKE_REAR_WHEEL},
      {BIKE_STEERING, dJointTypeHinge, BIKE_FORK_UPPER, BIKE_FRAME},
      {BIKE_FORK_SLIDER, dJointTypeSlider, BIKE_FORK_UPPER, BIKE_FORK_LOWER},
      {BIKE_SWINGARM_HINGE, dJointTypeHinge, BIKE_SWINGARM, BIKE_FRAME},
      {BIKE_RIDER_JOINT, dJointTypeHinge2, BIKE_RIDER, BIKE_FRAME},
    };
    for (const J &j : joints) {
      dJointID id = b->joint[j.joint];
      EXPECT_EQ(dJointGetType(id), j.type) << row.name << " joint " << j.joint;
      EXPECT_EQ(dJointGetBody(id, 0), b->body[j.b0]) << row.name << " joint " << j.joint;
      EXPECT_EQ(dJointGetBody(id, 1), b->body[j.b1]) << row.name << " joint " << j.joint;
      // ODE keeps only the pointer and writes the joint forces through it on each step, so the
      // storage lies in the bike and has to live as long as the joint.
      EXPECT_EQ(dJointGetFeedback(id), &b->feedback[j.joint]);
    }
    dVector3 a;
    dJointGetHingeAnchor(b->joint[BIKE_FRONT_AXLE], a);
    expect_vec(a, row.front_axle, 1e-6, "front axle anchor");
    dJointGetHingeAxis(b->joint[BIKE_FRONT_AXLE], a);
    expect_dir(a, 1, 0, 0, "front axle axis");
    dJointGetHingeAnchor(b->joint[BIKE_REAR_AXLE], a);
    expect_vec(a, row.rear_axle, 1e-6, "rear axle anchor");
    dJointGetHingeAnchor(b->joint[BIKE_STEERING], a);
    expect_vec(a, row.fork_upper_pos, 1e-6, "steering anchor");
    // Direction from the lower fork point up to the upper one. Steering and slider share it, so
    // the fork turns about the same line it slides along.
    double fy = row.fork_upper_pos[1] - row.fork_lower_pos[1];
    double fz = row.fork_upper_pos[2] - row.fork_lower_pos[2];
    dJointGetHingeAxis(b->joint[BIKE_STEERING], a);
    expect_dir(a, 0, fy, fz, "steering axis");
    // The steering may turn 45 degrees to either side.
    EXPECT_NEAR(dJointGetHingeParam(b->joint[BIKE_STEERING], dParamLoStop), -M_PI / 4, 1e-9);
    EXPECT_NEAR(dJointGetHingeParam(b->joint[BIKE_STEERING], dParamHiStop), M_PI / 4, 1e-9);
    dJointGetSliderAxis(b->joint[BIKE_FORK_SLIDER], a);
    expect_dir(a, 0, fy, fz, "slider axis");
    // The slider reads 0 at rest and goes negative as the fork is compressed, so the full travel
    // is the low stop.
    EXPECT_NEAR(dJointGetSliderParam(b->joint[BIKE_FORK_SLIDER], dParamLoStop), -row.fork_travel, 1e-9);
    // extension stops a hair below the rest pose, so the limit holds with a
    // non-zero error from the first step
    double fork_hi = dJointGetSliderParam(b->joint[BIKE_FORK_SLIDER], dParamHiStop);
    EXPECT_LT(fork_hi, 0);
    EXPECT_GT(fork_hi, -1e-6);
    EXPECT_EQ(dJointGetSliderParam(b->joint[BIKE_FORK_SLIDER], dParamBounce), 0);
    EXPECT_NEAR(dJointGetSliderPosition(b->joint[BIKE_FORK_SLIDER]), 0, 1e-9);
    dJointGetHingeAnchor(b->joint[BIKE_SWINGARM_HINGE], a);
    expect_vec(a, row.swingarm_pivot, 1e-6, "swingarm pivot");
    // Same scheme as the fork, but on a hinge: the travel is an angle in radians, 0 at rest and
    // negative towards the low stop.
    EXPECT_NEAR(dJointGetHingeParam(b->joint[BIKE_SWINGARM_HINGE], dParamLoStop),
                -row.swingarm_travel, 1e-7);
    double arm_hi = dJointGetHingeParam(b->joint[BIKE_SWINGARM_HINGE], dParamHiStop);
    EXPECT_LT(arm_hi, 0);
    EXPECT_GT(arm_hi, -1e-6);
    EXPECT_NEAR(dJointGetHingeAngle(b->joint[BIKE_SWINGARM_HINGE]), 0, 1e-9);
    EXPECT_EQ(dJointGetHingeParam(b->joint[BIKE_SWINGARM_HINGE], dParamBounce), 0);
    dJointGetHingeAxis(b->joint[BIKE_SWINGARM_HINGE], a);
    expect_dir(a, 1, 0, 0, "swingarm axis");
    dJointGetHingeAxis(b->joint[BIKE_REAR_AXLE], a);
    expect_dir(a, 1, 0, 0, "rear axle axis");
    dJointGetHinge2Anchor(b->joint[BIKE_RIDER_JOINT], a);
    // The anchor sits at the rider's height but far out in front. Turning about the x axis there
    // carries the rider along a very wide arc, which near the bike is almost a straight
    // up-and-down move.
    const float rider_anchor[3] = {0, row.rider_pos[1], -50};
    expect_vec(a, rider_anchor, 1e-6, "rider joint anchor");
    dJointGetHinge2Axis1(b->joint[BIKE_RIDER_JOINT], a);
    expect_dir(a, 0, 1, 1, "rider axis 1");
    dJointGetHinge2Axis2(b->joint[BIKE_RIDER_JOINT], a);
    expect_dir(a, 1, 0, 0, "rider axis 2");
    // Equal stops at 0 lock the turn about axis 1, leaving the joint its movement about axis 2.
    EXPECT_EQ(dJointGetHinge2Param(b->joint[BIKE_RIDER_JOINT], dParamLoStop), 0);
    EXPECT_EQ(dJointGetHinge2Param(b->joint[BIKE_RIDER_JOINT], dParamHiStop), 0);
    EXPECT_LT(bike_anchor_gap(b), 1e-9) << row.name;

    EXPECT_EQ(b->front_contact.body, b->body[BIKE_FRONT_WHEEL]);
    EXPECT_EQ(b->rear_contact.body, b->body[BIKE_REAR_WHEEL]);
    // The contact data must repeat the radii of the model row, since wheel_bottom_clearance reads
    // R + r from here and not from the row.
    EXPECT_EQ(b->front_contact.R, row.front_rim_radius);
    EXPECT_EQ(b->rear_contact.r, row.rear_tube_radius);
    EXPECT_EQ(b->front_contact.axle[0], 1.0f);
    EXPECT_EQ(b->front_contact.depth, 0.0f);
    bike_free(b);
  }
}

TEST_F(BikeBuild, CreationCopiesTheRowAndSetsDefaults) {
  Bike *b = bike_create(w, "kx125", 7, "123456789", nullptr, nullptr, nullptr, nullptr);
  // The bike holds the row by value, so a byte comparison with the table entry shows that every
  // field came over.
  EXPECT_EQ(memcmp(&b->model, bike_model_find("kx125"), sizeof(BikeModel)), 0);
  // Nine characters go in and the first seven are kept, followed by the terminator.
  EXPECT_STREQ(b->plate_text, "1234567");
  EXPECT_EQ(b->slot, 7);
  EXPECT_EQ(b->engine_inertia, b->model.engine_inertia);
  EXPECT_FLOAT_EQ(b->final_drive, 51.0f / 13.0f);
  // The spring starts midway between the two rates: (510.696 + 698.848) / 2 = 604.772.
  EXPECT_FLOAT_EQ(b->fork_spring, (510.696f + 698.848f) / 2);
  EXPECT_FLOAT_EQ(b->fork_oil_level, 0.416667f);
  EXPECT_FLOAT_EQ(b->shock_preload, 0.01375f);
  EXPECT_EQ(b->max_dab_speed, 30.0f);
  EXPECT_EQ(b->flags, 0x0D);
  EXPECT_EQ(b->auto_clutch_rpm, 5000.0f);
  EXPECT_EQ(b->gate_ticks.capacity, 16);
  EXPECT_EQ(b->gate_ticks.elem_size, 4);
  EXPECT_EQ(b->followed_line.elem_size, BIKE_LINE_POINT_SIZE);
  EXPECT_EQ(b->last_grip_limit_tick, -1000000);
  EXPECT_EQ(b->last_bike_contact_tick, -1);
  EXPECT_EQ(b->landing_damping_multiplier, 1.0f);
  // the seven private shape copies of the pack's sphere sets
  struct Part { Shape *shape; int asset; } parts[] = {
    {b->frame_shape, BIKE_ASSET_FRAME_SHAPE}, {b->fork_upper_shape, BIKE_ASSET_FORK_UPPER_SHAPE},
    {b->fork_lower_shape, BIKE_ASSET_FORK_LOWER_SHAPE}, {b->swingarm_shape, BIKE_ASSET_SWINGARM_SHAPE},
    {b->rider_shape, BIKE_ASSET_RIDER_SHAPE}, {b->front_wheel_shape, BIKE_ASSET_FRONT_WHEEL_SHAPE},
    {b->rear_wheel_shape, BIKE_ASSET_REAR_WHEEL_SHAPE},
  };
  for (const Part &p : parts) {
    ASSERT_NE(p.shape, nullptr) << b->model.asset[p.asset];
    EXPECT_STREQ(shape_name(p.shape), b->model.asset[p.asset]);
    EXPECT_NE(p.shape->source, nullptr);    // a copy, not the cached file
  }
  Bike *other = make("kx125");
  // Two bikes of one model each own their shape, while both copies point back to the same cached
  // source.
  EXPECT_NE(other->frame_shape, b->frame_shape);
  EXPECT_EQ(other->frame_shape->source, b->frame_shape->source);
  bike_free(other);
  bike_free(b);
  // an unknown name still builds a bike of the fall-back row
  b = bike_create(w, "nonesuch", 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(bike_model_name(b), "kx250f(2009)");
  // A null plate text is accepted and gives an empty plate.
  EXPECT_STREQ(b->plate_text, "");
  bike_free(b);
}

TEST_F(BikeBuild, ResetClearsTheRaceStateAndReseatsTheRider) {
  Bike *b = make("rmz250(2008)");
  // a crashed, dirty bike somewhere else
  bike_translate(b, 30, 4, -12);
  dBodySetLinearVel(b->body[BIKE_RIDER], 3, 4, 5);
  dBodySetPosition(b->body[BIKE_RIDER], 0, 0, 0);
  // Detaches the rider from the frame, so the reset has to attach the joint again as well as move
  // the bodies back.
  dJointAttach(b->joint[BIKE_RIDER_JOINT], 0, 0);
  b->crash_timer = 300;
  b->gear = 3;
  b->throttle = b->clutch = b->front_brake = b->rear_brake = 1;
  b->steer = b->sit_dab = b->back_up = b->lean = 1;
  b->dab_amount = 1;
  b->engine_speed = 900;
  b->crank_angle = 2;
  b->gates_passed = 9;
  b->gate_ticks.count = 3;
  b->finished = 1;
  b->failure_state = 2;
  b->personality = 2;
  b->picked_lines[2] = 5;
  b->contact_timer = 1;
  b->rider_vel_ring[1][2] = 3;
  b->landing_damping_multiplier = 2;
  b->last_bike_contact_tick = 77;
  b->feedback[2].f1[0] = 9;
  bike_reset_pose(b);

  // The order of rider and frame must be the same as at creation.
  EXPECT_EQ(dJointGetBody(b->joint[BIKE_RIDER_JOINT], 0), b->body[BIKE_RIDER]);
  EXPECT_EQ(dJointGetBody(b->joint[BIKE_RIDER_JOINT], 1), b->body[BIKE_FRAME]);
  // Bodies and joint have to agree again after the reset. Anchors taken while the rider still
  // stood elsewhere would show up as a gap here.
  EXPECT_LT(bike_anchor_gap(b), 1e-9);
  expect_vec(dBodyGetPosition(b->body[BIKE_RIDER]), b->model.rider_pos, 1e-6, "rider");
  const dReal *v = dBodyGetLinearVel(b->body[BIKE_RIDER]);
  // A sum of squares is 0 only when all three components are.
  EXPECT_EQ(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 0);
  EXPECT_EQ(b->crash_timer, 0);
  EXPECT_EQ(b->gear, 0);
  // Each of these was set to 1 above, so one left over cannot be cancelled by another and the sum
  // would show it.
  float inputs = b->throttle + b->clutch + b->front_brake + b->rear_brake + b->steer +
                 b->sit_dab + b->back_up + b->lean + b->dab_amount;
  EXPECT_EQ(inputs, 0);
  EXPECT_EQ(b->engine_speed, 0);
  EXPECT_EQ(b->crank_angle, 0);
  EXPECT_EQ(b->gates_passed, 0);
  EXPECT_EQ(b->gate_ticks.count, 0);
  // The list is emptied but keeps its room of 16 entries.
  EXPECT_EQ(b->gate_ticks.capacity, 16);
  EXPECT_EQ(b->finished, 0);
  EXPECT_EQ(b->failure_state, 0);
  EXPECT_EQ(b->personality, 0);
  EXPECT_EQ(b->picked_lines[2], 0);
  EXPECT_EQ(b->contact_timer, 0);
  EXPECT_EQ(b->rider_vel_ring[1][2], 0);
  EXPECT_EQ(b->landing_damping_multiplier, 1);
  EXPECT_EQ(b->last_bike_contact_tick, -1);
  EXPECT_EQ(b->feedback[2].f1[0], 0);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    const dReal *p = dBodyGetPosition(b->body[i]);
    // body_pos mirrors the ODE positions in single precision, so the comparison is exact once the
    // double is cast.
    for (int k = 0; k < 3; k++) EXPECT_EQ(b->body_pos[i][k], (float)p[k]);
  }
  bike_free(b);
}

TEST_F(BikeBuild, RotateThenTranslatePlacesEveryBody) {
  Bike *b = make("yz125");
  // A float on purpose for both sides: 0.7f differs from 0.7 by about 1e-8, and a matrix built
  // from the double would miss the 1e-12 tolerance below.
  const float a = 0.7f;
  bike_rotate(b, 0, 1, 0, a);
  bike_translate(b, 100, 5, -40);
  dMatrix3 R;
  dRFromAxisAndAngle(R, 0, 1, 0, a);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    // Rotating and translating are expected to leave body_pos alone, so it still holds the rest
    // position from which the target is worked out.
    const float *rest = b->body_pos[i];
    // Turn about y, then shift. A rest point at (0, 0, -1) lands at x = 100 - sin 0.7 = 99.356 and
    // z = -40 - cos 0.7 = -40.765.
    double want[3] = {cos(a) * rest[0] + sin(a) * rest[2] + 100, rest[1] + 5.0,
                      -sin(a) * rest[0] + cos(a) * rest[2] - 40};
    const dReal *p = dBodyGetPosition(b->body[i]);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(p[k], want[k], 1e-5) << "body " << i;
    const dReal *r = dBodyGetRotation(b->body[i]);
    for (int k = 0; k < 12; k++) EXPECT_NEAR(r[k], R[k], 1e-12);
  }
  EXPECT_LT(bike_anchor_gap(b), 1e-5);
  // rotating again discards the earlier rotation
  bike_reset_pose(b);
  // This first turn about x must leave no mark: the next call starts from the rest orientation
  // again, and the frame ends with the turn about y alone.
  bike_rotate(b, 1, 0, 0, 0.3f);
  bike_rotate(b, 0, 1, 0, a);
  for (int k = 0; k < 12; k++) EXPECT_NEAR(dBodyGetRotation(b->body[BIKE_FRAME])[k], R[k], 1e-12);
  bike_free(b);
}

TEST_F(BikeBuild, EnableDisableAndVelocitySnapshot) {
  Bike *b = make("cr125");
  bike_disable(b);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) EXPECT_FALSE(dBodyIsEnabled(b->body[i]));
  bike_enable(b);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) EXPECT_TRUE(dBodyIsEnabled(b->body[i]));
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    // Each body gets values of its own, so that a snapshot mixing up bodies is noticed. Body 3 has
    // linear (3, 6, -3) and angular (1.5, 0, 1).
    dBodySetLinearVel(b->body[i], i, 2 * i, -i);
    dBodySetAngularVel(b->body[i], 0.5 * i, 0, 1);
  }
  bike_save_velocities(b);
  // Wiped in between, so that the values read back can only come from the snapshot.
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    dBodySetLinearVel(b->body[i], 0, 0, 0);
    dBodySetAngularVel(b->body[i], 0, 0, 0);
  }
  bike_restore_velocities(b);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    EXPECT_EQ(dBodyGetLinearVel(b->body[i])[1], 2.0 * i);
    EXPECT_EQ(dBodyGetAngularVel(b->body[i])[0], 0.5 * i);
  }
  bike_free(b);
}

TEST_F(BikeBuild, MassSplitKeepsTheTotal) {
  Bike *b = make("crf250(2009)");
  bike_rider_mass_split_set(b, 0.8f);
  // The split is the share of the rider's mass on the rider body; the rest goes to the frame. At
  // 0.8 that is 3.75 on the rider and 4.24 + 0.9375 = 5.1775 on the frame.
  EXPECT_NEAR(body_mass(b, BIKE_RIDER), 0.8 * 4.6875, 1e-6);
  EXPECT_NEAR(body_mass(b, BIKE_FRAME), 4.24 + 0.2 * 4.6875, 1e-5);
  double sum = 0;
  for (int i = 0; i < BIKE_BODY_COUNT; i++) sum += body_mass(b, i);
  EXPECT_NEAR(sum, b->total_mass, 1e-5);
  // beyond 1 is allowed while the frame keeps a mass
  bike_rider_mass_split_set(b, 1.5f);
  // Above 1 the frame gives up mass of its own: 4.24 - 0.5 * 4.6875 = 1.89625 is left, still
  // positive.
  EXPECT_NEAR(body_mass(b, BIKE_RIDER), 1.5 * 4.6875, 1e-5);
  // splits that would give a body no mass (ODE would abort) change nothing
  for (float bad : {0.0f, -0.5f, 3.0f, NAN}) {
    // 0 and -0.5 would leave the rider body without mass, and 3 would take the frame to 4.24 -
    // 9.375 = -5.135. NaN fails every ordered comparison, so it has to be refused as well. The
    // split of 1.5 stays in force each time.
    bike_rider_mass_split_set(b, bad);
    EXPECT_NEAR(body_mass(b, BIKE_RIDER), 1.5 * 4.6875, 1e-5) << bad;
  }
  bike_free(b);
}

// The starter track's grid: its centre line starts at the starting gates.
struct GridSlot {
  // Heading is an angle in radians about y, 0 facing -z. The height is left out because bike_place
  // finds it from the terrain.
  float x, z, heading;
};

// Spreads one slot per model across the track at the first point of its centre line. Returns false
// when the file is missing, holds fewer than two points, or the row of slots would be wider than
// the track.
static bool starter_grid(GridSlot slots[BIKE_MODEL_COUNT]) {
  std::string path = std::string(VL_BINARY_DIR) + "/track_rabbithill_line.txt";
  FILE *f = fopen(path.c_str(), "r");
  if (!f) return false;
  float p[2][4];
  int n = 0;
  char line[256];
  while (n < 2 && fgets(line, sizeof line, f))
    if (line[0] != '#' && sscanf(line, "%f %f %f %f", &p[n][0], &p[n][1], &p[n][2], &p[n][3]) == 4)
      n++;
  fclose(f);
  if (n < 2) return false;
  // Columns 0 and 1 are x and z, and column 3 is the half width. The first two points give the
  // direction of travel, so they must not coincide.
  float dx = p[1][0] - p[0][0], dz = p[1][1] - p[0][1], len = hypotf(dx, dz);
  dx /= len;
  dz /= len;
  // A bike at heading h faces (-sin h, -cos h), hence both signs. Travel towards -z gives 0 and
  // travel towards +x gives -pi / 2.
  float heading = atan2f(-dx, -dz);
  // the gates stand across the track, 3 ft apart, within its half width
  for (int m = 0; m < BIKE_MODEL_COUNT; m++) {
    // Centres the row on the line. With eight models the offsets would run from -10.5 to 10.5 in
    // steps of 3.
    float side = 3.0f * (m - (BIKE_MODEL_COUNT - 1) / 2.0f);
    if (fabsf(side) > p[0][3]) return false;
    // (-dz, dx) is the travel direction turned a quarter, so the slots lie square to the track.
    slots[m] = {p[0][0] - dz * side, p[0][1] + dx * side, heading};
  }
  return true;
}

// Loaded by its path in the game folder, so that it does not matter which
// data folders an earlier test of this program settled on.
static Terrain *starter_terrain() {
  // The caller owns the result and has to release it in two steps, terrain_free for the contents
  // and then free for the struct itself.
  Terrain *t = (Terrain *)calloc(1, sizeof(Terrain));
  terrain_init(t);
  if (terrain_load(t, VL_GAME_DIR "/rabbithill", 1) != 1) {
    free(t);
    return nullptr;
  }
  return t;
}

// Every model placed at a starting gate of the starter track, then dropped:
// the joints hold their anchors together while the bike falls and spins for
// 2 s, and freeing leaves nothing behind in the world.
TEST_F(BikeBuild, EveryModelPlacesFallsAndFreesCleanly) {
  Terrain *t = starter_terrain();
  ASSERT_NE(t, nullptr);
  GridSlot grid[BIKE_MODEL_COUNT];
  ASSERT_TRUE(starter_grid(grid));
  Bike *all[BIKE_MODEL_COUNT];
  // First all models share the world, which shows that freeing one leaves nothing of it among the
  // others. The drop is then done one bike at a time, so each falls in an otherwise empty world.
  for (int m = 0; m < BIKE_MODEL_COUNT; m++) {
    all[m] = make(bike_models[m].name);
    bike_place(t, all[m], grid[m].x, grid[m].z, grid[m].heading);
  }
  EXPECT_EQ(world_object_count(w), BIKE_MODEL_COUNT * (BIKE_BODY_COUNT + BIKE_JOINT_COUNT));
  for (int m = 0; m < BIKE_MODEL_COUNT; m++) bike_free(all[m]);
  EXPECT_EQ(world_object_count(w), 0);
  for (int m = 0; m < BIKE_MODEL_COUNT; m++) {
    Bike *b = make(bike_models[m].name);
    bike_place(t, b, grid[m].x, grid[m].z, grid[m].heading);
    EXPECT_GT(wheel_bottom_clearance(t, b, BIKE_FRONT_WHEEL), 0);
    // bike_place lifts in steps of 0.25 and stops at the first height that clears both wheels, so
    // neither should hang far above the ground.
    EXPECT_LT(wheel_bottom_clearance(t, b, BIKE_FRONT_WHEEL), 1.0);
    EXPECT_GT(wheel_bottom_clearance(t, b, BIKE_REAR_WHEEL), 0);
    EXPECT_LT(wheel_bottom_clearance(t, b, BIKE_REAR_WHEEL), 1.0);
    EXPECT_LT(bike_anchor_gap(b), 1e-5);
    // facing along the track: the frame's forward (-z) is the travel direction
    const dReal *R = dBodyGetRotation(b->body[BIKE_FRAME]);
    // The third column of the rotation is the body's z axis in the world. Its negative is the way
    // the bike faces.
    EXPECT_NEAR(-R[2], -sinf(grid[m].heading), 1e-5);
    EXPECT_NEAR(-R[10], -cosf(grid[m].heading), 1e-5);
    // tumble it: the frame spins and the wheels turn on their axles
    dBodySetAngularVel(b->body[BIKE_FRAME], 1.5, -0.5, 2.0);
    dBodySetAngularVel(b->body[BIKE_REAR_WHEEL], 30, 0, 0);
    double y0 = dBodyGetPosition(b->body[BIKE_FRAME])[1];
    for (int i = 0; i < 256; i++) {
      // 256 steps of 1/128 s make the 2 s. No contact joints are created here, so the ground does
      // not stop the bike and only gravity and the joints act on it.
      dWorldStep(w, 1.0 / 128);
      ASSERT_TRUE(bike_finite(b)) << bike_models[m].name << " step " << i;
    }
    // Far looser than the gap after placing, because ODE corrects joint errors over the following
    // steps and a tumbling bike opens the anchors a little.
    EXPECT_LT(bike_anchor_gap(b), 0.02) << bike_models[m].name;
    // the slider keeps the two fork bodies turned together
    const dReal *ru = dBodyGetRotation(b->body[BIKE_FORK_UPPER]);
    const dReal *rl = dBodyGetRotation(b->body[BIKE_FORK_LOWER]);
    for (int k = 0; k < 12; k++) {
      // Every fourth element is padding and says nothing about the rotation.
      if (k % 4 == 3) continue;
      EXPECT_NEAR(ru[k], rl[k], 2e-3) << bike_models[m].name;
    }
    // about g t^2 / 2 = 64 ft down (the spin moves the frame about the centre)
    double fallen = y0 - dBodyGetPosition(b->body[BIKE_FRAME])[1];
    // ODE updates velocity before position, so the steps sum to 64.25 instead of 64. The margin of
    // 6 is for the spin.
    EXPECT_NEAR(fallen, 64.0, 6.0) << bike_models[m].name;
    bike_free(b);
    EXPECT_EQ(world_object_count(w), 0);
  }
  terrain_free(t);
  free(t);
}

TEST(BikeNames, VariantNames) {
  // want is the mesh name without its extension, then the part of the skin's file name from the
  // first dash up to the second, then ext. "@crf250_frame" + "-red" + ".kq" is the first row. A
  // null want means that no name can be formed.
  struct Case { const char *mesh, *skin, *ext, *want; } cases[] = {
    {"@crf250_frame.kq", "@crf250-red-1.png", ".kq", "@crf250_frame-red.kq"},
    {"@crf250_frame.kq", "skins/x/crf250-blue-2.png", ".kq", "@crf250_frame-blue.kq"},
    {"@crf250.png", "@crf250-red-1.png", ".foo", "@crf250-red.foo"},
    {"@crf250_frame.kq", "@crf250-red.png", ".kq", nullptr},        // one '-' only
    {"@crf250_frame.kq", "a-b-c/crf250.png", ".kq", nullptr},       // dashes in the folder only
    {"@crf250_frame", "@crf250-red-1.png", ".kq", nullptr},         // no extension
    {"@bikes.d/frame", "@crf250-red-1.png", ".kq", nullptr},        // '/' after the last '.'
    {"@a.kq", "--", ".kq", "@a-.kq"},
  };
  for (const Case &c : cases) {
    char *v = bike_variant_name(c.mesh, c.skin, c.ext);
    if (c.want) {
      ASSERT_NE(v, nullptr) << c.mesh << " " << c.skin;
      EXPECT_STREQ(v, c.want);
    } else {
      EXPECT_EQ(v, nullptr) << c.mesh << " " << c.skin;
    }
    // The name is allocated for the caller. For the rows without a result this frees null, which
    // does nothing.
    free(v);
  }
}

TEST(BikeNames, PeerTextureNames) {
  // Accepted names start with '@', hold no backslash and have no ".." as a whole path part. Two
  // dots inside a longer part, as in "@a..b.png", are allowed.
  struct Case { const char *name; int ok; } cases[] = {
    {"@crf250-red-1.png", 1}, {"@skins/rider-x-y.png", 1}, {"@a..b.png", 1},
    {"/etc/passwd", 0}, {"crf250.png", 0}, {"@../../x.png", 0}, {"@skins/../../x", 0},
    {"@skins/..", 0}, {"@c:\\x.png", 0}, {"@skins\\x.png", 0}, {"", 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(bike_peer_name_ok(c.name), c.ok) << c.name;
    // Compares addresses and not text: an accepted name comes back as the very same pointer, so
    // there is nothing for the caller to free.
    EXPECT_EQ(bike_peer_texture_name(c.name), c.ok ? c.name : nullptr) << c.name;
  }
  EXPECT_EQ(bike_peer_texture_name(nullptr), nullptr);
}
