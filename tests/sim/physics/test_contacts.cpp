// Terrain walks, the tyre contact and the force model's helpers.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/collide.h"
#include "sim/physics/physics.h"
#include "sim/ride_harness.h"
#include "world/terrain/terrain.h"

namespace {

const float kPi = 3.14159265f;

struct Physics : ::testing::Test {
  void SetUp() override {
    ride_begin();
    ride_flat_field(1.0f);
  }
  void TearDown() override { ride_end(); }
  dBodyID body_at(float x, float y, float z) {
    dBodyID b = dBodyCreate(world);
    dMass m;
    dMassSetSphereTotal(&m, 1.0, 0.5);
    dBodySetMass(b, &m);
    dBodySetPosition(b, x, y, z);
    return b;
  }
  WheelContact wheel_at(float x, float y, float z) {
    WheelContact w = {};
    w.body = body_at(x, y, z);
    w.axle[0] = 1;
    w.R = 0.833333f;
    w.r = 0.333333f;
    return w;
  }
};

TEST(SoftParams, SinglePrecisionFormula) {
  double erp, cfm;
  physics_soft_params(2500.0f, 250.0f, &erp, &cfm);
  float c = 1.0f / (2500.0f / 128.0f + 250.0f);
  EXPECT_EQ(cfm, (double)c);
  EXPECT_EQ(erp, (double)((1.0f / 128.0f) * 2500.0f * c));
  physics_soft_params(0.0f, 0.0f, &erp, &cfm);  // nothing to divide by: finite, soft
  EXPECT_TRUE(isfinite(erp) && isfinite(cfm));
}

// Two bodies joined by a hinge and a slider along x, spinning and sliding
// apart, in a world without gravity.
struct JointPair {
  dBodyID a, b;
  dJointID j;
};

TEST_F(Physics, JointForceMovesAsTheMotorConvention) {
  dWorldSetGravity(world, 0, 0, 0);
  auto make = [&](int slider, float z) {
    JointPair p;
    p.a = body_at(0, 5, z);
    p.b = body_at(1, 5.2f, z);
    dBodySetAngularVel(p.a, 0.3, 0, 0);
    dBodySetLinearVel(p.b, 0.5, 0.1, 0);
    if (slider) {
      p.j = dJointCreateSlider(world, 0);
      dJointAttach(p.j, p.a, p.b);
      dJointSetSliderAxis(p.j, 1, 0, 0);
    } else {
      p.j = dJointCreateHinge(world, 0);
      dJointAttach(p.j, p.a, p.b);
      dJointSetHingeAnchor(p.j, 0.5, 5, z);
      dJointSetHingeAxis(p.j, 1, 0, 0);
    }
    return p;
  };
  // The motor as the convention sets it against the helper, for forces of
  // both signs, none, and one too large for a plain force.
  const float forces[] = {-250.0f, 0.0f, 40.0f, 20000.0f};
  for (int slider = 0; slider < 2; slider++) {
    for (float f : forces) {
      JointPair m = make(slider, 0), h = make(slider, 10);
      if (slider) {
        dJointSetSliderParam(m.j, dParamVel, f < 0 ? -1000.0 : 1000.0);
        dJointSetSliderParam(m.j, dParamFMax, fabsf(f));
        physics_slider_force(h.j, f);
      } else {
        dJointSetHingeParam(m.j, dParamVel, f < 0 ? -1000.0 : 1000.0);
        dJointSetHingeParam(m.j, dParamFMax, fabsf(f));
        physics_hinge_force(h.j, f);
      }
      double fmax = slider ? dJointGetSliderParam(h.j, dParamFMax) : dJointGetHingeParam(h.j, dParamFMax);
      EXPECT_EQ(fmax, fabsf(f) > 8192.0f ? (double)fabsf(f) : 0.0) << slider << " " << f;
      dWorldStep(world, 1.0 / 128.0);
      for (dBodyID q : {m.a, m.b}) {
        dBodyID r = q == m.a ? h.a : h.b;
        for (int k = 0; k < 3; k++) {
          EXPECT_NEAR(dBodyGetLinearVel(q)[k], dBodyGetLinearVel(r)[k], 1e-9) << slider << " " << f;
          EXPECT_NEAR(dBodyGetAngularVel(q)[k], dBodyGetAngularVel(r)[k], 1e-9) << slider << " " << f;
        }
      }
      double rate_m = slider ? dJointGetSliderPositionRate(m.j) : dJointGetHingeAngleRate(m.j);
      if (f != 0.0f) {
        EXPECT_NE(rate_m, slider ? 0.5 : 0.3) << "the force acted";
      }
      for (JointPair p : {m, h}) {
        dJointDestroy(p.j);
        dBodyDestroy(p.a);
        dBodyDestroy(p.b);
      }
    }
  }
}

// The deepest torus contact over every triangle of the full (R + r) square,
// first of equal depths winning, as the ground walk is defined.
static float reference_wheel_depth(const Terrain *t, const float c[3], const float a[3], float R, float r,
                                   float point[3]) {
  int n = t->verts_per_side;
  float s = t->spacing, e = R + r;
  auto vertex = [&](float out[3], int vi, int vj) {
    int ci = vi < 0 ? 0 : (vi > n - 1 ? n - 1 : vi), cj = vj < 0 ? 0 : (vj > n - 1 ? n - 1 : vj);
    out[0] = (float)vi * s;
    out[1] = t->heights[(size_t)cj * n + ci];
    out[2] = (float)vj * s;
  };
  float best = 0.0f;
  for (int j = (int)floorf((c[2] - e) / s); j <= (int)ceilf((c[2] + e) / s) - 1; j++)
    for (int i = (int)floorf((c[0] - e) / s); i <= (int)ceilf((c[0] + e) / s) - 1; i++) {
      float tri[2][3][3];
      int f = ((i + j) & 1) == 0 ? 1 : 0;
      vertex(tri[0][0], i, j);
      vertex(tri[0][1], i, j + 1);
      vertex(tri[0][2], i + 1, j + f);
      vertex(tri[1][0], i + 1, j + 1);
      vertex(tri[1][1], i + 1, j);
      vertex(tri[1][2], i, j + 1 - f);
      for (int k = 0; k < 2; k++) {
        float p[3], nn[3];
        float d = torus_triangle_depth(p, nn, c, a, R, r, tri[k]);
        if (d > best) {
          best = d;
          memcpy(point, p, sizeof p);
        }
      }
    }
  return best;
}

// Wheels in many poses on rough ground: the walk finds the same deepest
// contact as a test of every triangle within the wheel's full reach.
TEST_F(Physics, WheelWalkMatchesEveryTriangleOfItsReach) {
  Terrain *t = terrain;
  int n = t->verts_per_side;
  uint32_t rng = 12345;
  auto next = [&]() {
    rng = rng * 1664525u + 1013904223u;
    return (float)(rng >> 8) * (1.0f / 16777216.0f);
  };
  for (int k = 0; k < n * n; k++) t->heights[k] = 1.5f * next();  // bumps up to 1.5 ft in 8 ft cells
  WheelContact w = wheel_at(0, 0, 0);
  int touching = 0;
  for (int q = 0; q < 3000; q++) {
    float c[3] = {400.0f + 40.0f * next(), 0.3f + 1.9f * next(), 400.0f + 40.0f * next()};
    float yaw = 6.2831853f * next(), tilt = (next() - 0.5f) * 3.1415927f;  // upright to lying flat
    dMatrix3 Ry, Rz, Rm;
    dRFromAxisAndAngle(Ry, 0, 1, 0, yaw);
    dRFromAxisAndAngle(Rz, 0, 0, 1, tilt);
    dMultiply0(Rm, Ry, Rz, 3, 3, 3);
    dBodySetPosition(w.body, c[0], c[1], c[2]);
    dBodySetRotation(w.body, Rm);
    dVector3 ax;
    dBodyGetRelPointPos(w.body, 1, 0, 0, ax);
    const dReal *bp = dBodyGetPosition(w.body);
    float cf[3] = {(float)bp[0], (float)bp[1], (float)bp[2]};
    float a[3] = {(float)ax[0] - cf[0], (float)ax[1] - cf[1], (float)ax[2] - cf[2]};
    float ref_point[3] = {0, 0, 0};
    float ref = reference_wheel_depth(t, cf, a, w.R, w.r, ref_point);
    float p[3], nn[3], d = 0.0f;
    int hit = wheel_terrain_deepest(t, &w, p, nn, &d);
    ASSERT_EQ(hit, ref > 0.0f ? 1 : 0) << q;
    if (!hit) continue;
    touching++;
    ASSERT_EQ(d, ref) << q;
    for (int k = 0; k < 3; k++) ASSERT_EQ(p[k], ref_point[k]) << q;
  }
  EXPECT_GT(touching, 1000);
}

TEST_F(Physics, WheelOnFlatGroundContactAndDepth) {
  WheelContact w = wheel_at(500, 0.833333f - 0.1f, 500);
  float p[3], n[3], d;
  ASSERT_EQ(wheel_terrain_deepest(terrain, &w, p, n, &d), 1);
  EXPECT_NEAR(d, 0.433333f, 1e-4f);
  EXPECT_NEAR(n[1], 1.0f, 1e-6f);
  ASSERT_EQ(wheel_ground_contact(terrain, &w, 1.0f), 1);
  EXPECT_NEAR(w.depth, 0.433333f, 1e-4f);
  dBodySetPosition(w.body, 500, 3, 500);
  EXPECT_EQ(wheel_ground_contact(terrain, &w, 1.0f), 0);
  EXPECT_EQ(w.depth, 0.0f);
}

TEST_F(Physics, WalkOnACellCornerSeesBothSides) {
  // A ridge of vertices at x = 1024 ft (i = 128): a sphere centred on the
  // corner must find the raised vertex whichever cell owns it.
  int n = terrain->verts_per_side;
  for (int j = 0; j < n; j++) terrain->heights[j * n + 128] = 0.5f;
  float c[3] = {1024.0f, 1.0f, 1024.0f}, p[3], nn[3], d;
  ASSERT_EQ(sphere_terrain_deepest(terrain, c, 0.75f, p, nn, &d), 1);
  EXPECT_NEAR(d, 0.25f, 1e-4f);
  // Off the field the edge heights continue flat: a sphere far outside still lands.
  float out[3] = {-50.0f, 0.2f, -50.0f};
  ASSERT_EQ(sphere_terrain_deepest(terrain, out, 0.5f, p, nn, &d), 1);
  EXPECT_NEAR(d, 0.3f, 1e-5f);
}

TEST_F(Physics, NormalsNeverPointDownAndStayUnit) {
  // A 3 ft step over half a foot: wheels pressed against its edge and face.
  terrain->spacing = 0.5f;
  int n = terrain->verts_per_side;
  for (int j = 0; j < n; j++)
    for (int i = 101; i < n; i++) terrain->heights[j * n + i] = 3.0f;
  for (int k = 0; k < 60; k++) {
    WheelContact w = wheel_at(49.0f + 0.05f * k, 0.5f + 0.06f * k, 60.0f);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 1, 0, kPi / 2 * (k % 3) / 2);
    dBodySetRotation(w.body, R);
    float p[3], nn[3], d;
    if (!wheel_terrain_deepest(terrain, &w, p, nn, &d)) continue;
    EXPECT_GE(nn[1], 0.0f) << k;
    EXPECT_NEAR(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2], 1.0f, 1e-5f) << k;
    EXPECT_TRUE(isfinite(d) && isfinite(p[0]) && isfinite(p[1]) && isfinite(p[2])) << k;
  }
}

TEST_F(Physics, AbsurdSphereGivesNoContactAtOnce) {
  // A radius from a damaged shape file: the walk under it would cover 10^10 cells.
  float c[3] = {1024.0f, 0.0f, 1024.0f}, p[3], n[3], d;
  EXPECT_EQ(sphere_terrain_deepest(terrain, c, 1.0e5f, p, n, &d), 0);
  EXPECT_EQ(sphere_terrain_deepest(terrain, c, 1.0f, p, n, &d), 1);  // a sane one still lands
}

TEST_F(Physics, NonFiniteWheelGivesNoContact) {
  WheelContact w = wheel_at(500, 0.5f, 500);
  dBodySetPosition(w.body, NAN, 0.5, 500);
  float p[3], n[3], d;
  EXPECT_EQ(wheel_terrain_deepest(terrain, &w, p, n, &d), 0);
  dBodySetPosition(w.body, 1e30, 0.5, 500);
  EXPECT_EQ(wheel_terrain_deepest(terrain, &w, p, n, &d), 0);
}

TEST_F(Physics, RollingResistanceFadesBelowOneFootPerSecond) {
  float force[2];
  for (int k = 0; k < 2; k++) {
    WheelContact w = wheel_at(700, 0.833333f + 0.333333f - 0.1f, 700);
    dBodySetLinearVel(w.body, k == 0 ? 0.5 : 3.0, 0, 0);
    ASSERT_EQ(wheel_ground_contact(terrain, &w, 1.0f), 1);
    force[k] = (float)dBodyGetForce(w.body)[0];
  }
  // Default tile: A = 5 at the surface, B = 15 at full compression.
  float q = 0.1f / 0.333333f, coeff = 5.0f + (15.0f - 5.0f) * q;
  EXPECT_NEAR(force[0], -0.5f * coeff, 1e-3f);
  EXPECT_NEAR(force[1], -coeff, 1e-3f);
}

TEST_F(Physics, RollAngleSignsAndDegeneratePoses) {
  dBodyID b = body_at(0, 5, 0);
  struct { float ax, ay, az, angle, roll; } cases[] = {
      {0, 0, 1, 0.0f, 0.0f},
      {0, 0, 1, 0.3f, 0.3f},           // right side up: leaning left
      {0, 0, 1, -0.3f, -0.3f},
      {0, 0, 1, -kPi / 2, -kPi / 2},   // lying on its right side
      {0, 1, 0, 1.0f, 0.0f},           // heading alone changes nothing
      {0, 0, 1, kPi, 0.0f},            // upside down reads like upright
  };
  for (const auto &k : cases) {
    dMatrix3 R;
    dRFromAxisAndAngle(R, k.ax, k.ay, k.az, k.angle);
    dBodySetRotation(b, R);
    EXPECT_NEAR(bike_roll_angle(b), k.roll, 1e-4f) << k.angle;
  }
  dMatrix3 R;
  dRFromAxisAndAngle(R, 1, 0, 0, kPi / 2);  // nose straight up
  dBodySetRotation(b, R);
  EXPECT_TRUE(isfinite(bike_roll_angle(b)));
}

TEST_F(Physics, MatchVelocityPushesHorizontallyOnly) {
  dBodyID b = body_at(0, 5, 0);
  dBodySetLinearVel(b, 3, 2, 0);
  float target[3] = {0, 0, 0};
  bike_body_match_velocity(b, 1000.0f, target);
  float dv = sqrtf(13.0f), k = fminf((dv - 0.25f) * 0.8f, 1.0f);
  EXPECT_NEAR(dBodyGetForce(b)[0], -3.0f * k * 1000.0f / dv, 1e-3);
  EXPECT_EQ(dBodyGetForce(b)[1], 0.0);
  dBodySetForce(b, 0, 0, 0);
  dBodySetLinearVel(b, 0.2, 0, 0);  // within a quarter foot per second: nothing
  bike_body_match_velocity(b, 1000.0f, target);
  EXPECT_EQ(dBodyGetForce(b)[0], 0.0);
}

TEST_F(Physics, SteerControllerDeadBandsAndLimits) {
  Bike *bike = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  EXPECT_EQ(bike_steer_controller(bike, 0.02f), 0.0f);  // inside the 1/32 rad dead band
  EXPECT_FLOAT_EQ(bike_steer_controller(bike, 0.2f), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(bike_steer_controller(bike, -0.2f), -2.0f / 3.0f);
  float small = bike_steer_controller(bike, 0.05f);  // (8 * (0.05 - 1/32) - 1/2400) / 2
  EXPECT_NEAR(small, (8.0f * (0.05f - 1.0f / 32.0f) - 1.0f / 2400.0f) * 0.5f, 1e-5f);
  EXPECT_EQ(bike_front_slip_angle(bike), 0.0f);  // standing still
}

TEST_F(Physics, PassiveStepOnlyClearsAccumulators) {
  Bike *bike = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    dBodyAddForce(bike->body[i], 1, 2, 3);
    dBodyAddTorque(bike->body[i], 4, 5, 6);
  }
  bike->throttle = 1;
  bike_physics_step(bike, 0);
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    EXPECT_EQ(dBodyGetForce(bike->body[i])[1], 0.0);
    EXPECT_EQ(dBodyGetTorque(bike->body[i])[2], 0.0);
  }
  EXPECT_EQ(bike->engine_speed, 0.0f);  // the drivetrain did not run
}

TEST_F(Physics, FullyExtendedSuspensionGivesNoSpringForce) {
  Bike *bike = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  bike_translate(bike, 0, 10, 0);  // in the air, both ends at full extension
  bike->fork_preload = 0.08f;
  bike->shock_preload = 0.02f;
  bike_physics_step(bike, 1);
  EXPECT_EQ(dJointGetSliderParam(bike->joint[BIKE_FORK_SLIDER], dParamFMax), 0.0);
  EXPECT_EQ(dJointGetHingeParam(bike->joint[BIKE_SWINGARM_HINGE], dParamFMax), 0.0);
}

TEST_F(Physics, RiderVelocityRingTakesTheTickSlot) {
  Bike *bike = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  race_tick = 6;
  dBodySetLinearVel(bike->body[BIKE_RIDER], 1, 2, 3);
  bike_physics_step(bike, 1);
  EXPECT_EQ(bike->rider_vel_ring[2][0], 1.0f);
  EXPECT_EQ(bike->rider_vel_ring[2][2], 3.0f);
}

TEST_F(Physics, ContactTimerCountsTowardZero) {
  Bike *bike = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  struct { float before, after; } cases[] = {{256, 255}, {1.5f, 0.5f}, {0.75f, 0}, {-0.5f, 0}, {-3, -2}};
  for (const auto &k : cases) {
    bike->contact_timer = k.before;
    bike_physics_step(bike, 1);
    EXPECT_EQ(bike->contact_timer, k.after) << k.before;
  }
}

TEST_F(Physics, DeeplyNegativeContactTimerWidensTheDabWindow) {
  // Three bikes in the air at 50 ft/s, above the usual 30 ft/s dab limit. Only
  // the one whose timer is -512 or below is helped: its rider is seated lower
  // (sit/dab raised to 1 - 50/75 for this tick), which shows in the rider's
  // vertical velocity after the next world step.
  struct { float timer; float rel_vy; } cases[] = {{0.0f, 0}, {-100.0f, 0}, {-600.0f, 0}};
  Bike *bikes[3];
  for (int k = 0; k < 3; k++) {
    bikes[k] = ride_add_bike("crf250(2009)", 800.0f + 100.0f * k, 1024, 0);
    bike_translate(bikes[k], 0, 20, 0);
    bikes[k]->flags |= BIKE_FLAG_AUTO_DAB;
    bikes[k]->contact_timer = cases[k].timer;
    bikes[k]->throttle = 0.0f;
    for (int i = 0; i < BIKE_BODY_COUNT; i++) dBodySetLinearVel(bikes[k]->body[i], 0, 0, -50);
    // already moving for a while: the rider feels no sudden acceleration
    for (int t = 0; t < 4; t++) bikes[k]->rider_vel_ring[t][2] = -50.0f;
    bike_physics_step(bikes[k], 1);
  }
  dWorldStep(world, 1.0 / 128.0);
  dJointGroupEmpty(contact_group);
  for (int k = 0; k < 3; k++)
    cases[k].rel_vy = (float)(dBodyGetLinearVel(bikes[k]->body[BIKE_RIDER])[1] -
                              dBodyGetLinearVel(bikes[k]->body[BIKE_FRAME])[1]);
  EXPECT_NEAR(cases[1].rel_vy, cases[0].rel_vy, 1e-6f);  // -100 is not deep enough
  EXPECT_LT(cases[2].rel_vy, cases[0].rel_vy - 1e-3f);
}

// Torque about the steering axis that the step put on the front wheel.
float steer_axis_torque(Bike *bike) {
  const BikeModel *m = &bike->model;
  float s[3] = {m->fork_upper_pos[0] - m->fork_lower_pos[0], m->fork_upper_pos[1] - m->fork_lower_pos[1],
                m->fork_upper_pos[2] - m->fork_lower_pos[2]};
  float l = sqrtf(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  dVector3 axis;
  dBodyVectorToWorld(bike->body[BIKE_FRAME], s[0] / l, s[1] / l, s[2] / l, axis);
  const dReal *t = dBodyGetTorque(bike->body[BIKE_FRONT_WHEEL]);
  return (float)(t[0] * axis[0] + t[1] * axis[1] + t[2] * axis[2]);
}

TEST_F(Physics, AirborneSteerInputNeedsItsFlag) {
  // Still and in the air: the centring torque is 0 at the straight-ahead angle,
  // so what remains is the steer input, 75 * 1.5 with the flag and none without.
  for (int flag = 0; flag < 2; flag++) {
    Bike *bike = ride_add_bike("crf250(2009)", 900.0f + 50.0f * flag, 1024, 0);
    bike_translate(bike, 0, 10, 0);
    bike->flags = flag ? BIKE_FLAG_STEER_AIRBORNE : 0;
    bike->steer = 1.0f;
    bike_physics_step(bike, 1);
    EXPECT_NEAR(steer_axis_torque(bike), flag ? 112.5f : 0.0f, 1e-3f) << flag;
    EXPECT_EQ(bike->landing_damping_multiplier, bike->landing_damping_factor);
  }
}

TEST_F(Physics, ContactTimerTurnsTheLevelingTorqueAround) {
  // Front wheel on the ground and turning (contact depth set, wheel spinning
  // about its axle), frame leaning and still: the stabilising torque is the
  // leveling term alone, then scaled by the contact timer the step sees (one
  // less than set).
  struct { float timer; float factor; float limit; } cases[] = {
      {0, 1, 1e9f},   {97, 1, 100},        {192, 1, 200.0f / 192.0f}, {193, 1, 0},  // 192: held at 0
      {225, -0.5f, 1e9f}, {257, -1, 1e9f}, {400, -1, 1e9f},
  };
  int k = 0;
  for (const auto &c : cases) {
    Bike *bike = ride_add_bike("crf250(2009)", 600.0f + 40.0f * k++, 1024, 0);
    bike_translate(bike, 0, 10, 0);
    bike_rotate(bike, 0, 0, 1, 0.2f);
    bike->flags = 0;
    bike->front_contact.depth = 0.1f;
    bike->contact_timer = c.timer;
    dVector3 x;
    dBodyVectorToWorld(bike->body[BIKE_FRONT_WHEEL], 1, 0, 0, x);
    dBodySetAngularVel(bike->body[BIKE_FRONT_WHEEL], -10 * x[0], -10 * x[1], -10 * x[2]);
    float T = bike->leveling * bike_roll_angle(bike->body[BIKE_FRAME]);
    ASSERT_GT(T, 3.0f);
    float want = T * c.factor;
    want = want > c.limit ? c.limit : want;
    bike_physics_step(bike, 1);
    EXPECT_NEAR(steer_axis_torque(bike), 1.5f * want, 2e-2f) << c.timer;
  }
}

TEST_F(Physics, JointReactionsCancelledOnlyWhenEveryJointIsWhole) {
  Bike *bike = ride_add_bike("crf250(2009)", 1024, 1024, 0);
  dBodyID frame = bike->body[BIKE_FRAME];
  const dReal *c = dBodyGetPosition(frame);
  for (int i = 0; i < BIKE_JOINT_COUNT; i++) {
    dJointFeedback *f = &bike->feedback[i];
    memset(f, 0, sizeof *f);
    f->f1[1] = 1.0;   // one pound up on each joint's first body
    f->f2[0] = 0.5;   // half a pound along x on its second
    f->t2[2] = 0.25;
  }
  // Expected: minus the sums, torques taken about the frame's position.
  double want_t[3] = {0, 0, -6 * 0.25};
  for (int i = 0; i < BIKE_JOINT_COUNT; i++) {
    const dReal *x1 = dBodyGetPosition(dJointGetBody(bike->joint[i], 0));
    const dReal *x2 = dBodyGetPosition(dJointGetBody(bike->joint[i], 1));
    // (x1 - c) x (0, 1, 0) + (x2 - c) x (0.5, 0, 0)
    want_t[0] -= -(x1[2] - c[2]);
    want_t[2] -= (x1[0] - c[0]);
    want_t[1] -= 0.5 * (x2[2] - c[2]);
    want_t[2] -= -0.5 * (x2[1] - c[1]);
  }
  struct { int tick, crash, detach; bool acts; } cases[] = {
      {5, 0, 0, true}, {1, 0, 0, false}, {5, 1, 0, false}, {5, 0, 1, false}};
  for (const auto &k : cases) {
    race_tick = k.tick;
    bike->crash_timer = k.crash;
    if (k.detach) dJointAttach(bike->joint[BIKE_RIDER_JOINT], nullptr, nullptr);
    dBodySetForce(frame, 0, 0, 0);
    dBodySetTorque(frame, 0, 0, 0);
    bike_cancel_joint_reactions(bike);
    const dReal *f = dBodyGetForce(frame), *t = dBodyGetTorque(frame);
    if (k.acts) {
      EXPECT_NEAR(f[0], -3.0, 1e-4);
      EXPECT_NEAR(f[1], -6.0, 1e-4);
      for (int a = 0; a < 3; a++) EXPECT_NEAR(t[a], want_t[a], 1e-3) << a;
    } else {
      EXPECT_EQ(f[0], 0.0) << k.tick << k.crash << k.detach;
      EXPECT_EQ(t[2], 0.0) << k.tick << k.crash << k.detach;
    }
  }
}

}  // namespace
