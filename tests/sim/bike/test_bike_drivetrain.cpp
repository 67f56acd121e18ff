// Drivetrain and brakes: the torque curves, clutch, gears and brakes, checked
// in the bike's own ODE bodies.
#include <math.h>
#include <string.h>

#include "sim/bike/bike_fixture.h"

namespace {

const double kTwoPi = 6.283185307179586;

float rpm_to_speed(float rpm) { return (float)(rpm * kTwoPi / 60.0); }

// The table value the engine should give, interpolated by hand.
float table_torque(const BikeModel &m, float rpm, float throttle) {
  float x = rpm / 500.0f;
  if (x < 0) x = 0;
  if (x > 49) x = 49;
  int i = (int)x, j = i < 49 ? i + 1 : 49;
  float f = x - i;
  float c = m.torque_closed[i] + (m.torque_closed[j] - m.torque_closed[i]) * f;
  float o = m.torque_open[i] + (m.torque_open[j] - m.torque_open[i]) * f;
  return c + (o - c) * throttle;
}

float overall_ratio(const Bike *b) {
  return b->model.gear_ratio[b->gear] * b->model.primary_ratio * b->final_drive;
}

// Rear axle rate as the drivetrain reads it: positive rolling forward.
double rear_rate(const Bike *b) { return dJointGetHingeAngleRate(b->joint[BIKE_REAR_AXLE]); }

// The bike held in the air by its frame.
dJointID hold_frame(dWorldID w, Bike *b) {
  dJointID j = dJointCreateFixed(w, 0);
  dJointAttach(j, b->body[BIKE_FRAME], 0);
  dJointSetFixed(j);
  return j;
}

}  // namespace

using BikeDrive = BikeWorld;

TEST_F(BikeDrive, EngineTorqueFollowsTheTables) {
  struct Case { const char *model; float rpm, throttle, want; } cases[] = {
    {"crf250(2009)", 6000, 1, 16.3f},            // entry 12
    {"crf250(2009)", 6250, 1, (16.3f + 17.76f) / 2},
    {"crf250(2009)", 6000, 0, -5},
    {"crf250(2009)", 6000, 0.25f, -5 + 0.25f * 21.3f},
    {"crf250(2009)", 13750, 1, 13.97f / 2},
    {"crf250(2009)", 14000, 1, 0},
    {"crf250(2009)", 24500, 1, -11},             // entry 49 of both
    {"crf250(2009)", 40000, 0, -23},             // beyond the table: entry 49
    {"crf250(2009)", 0, 0, 2},
    {"crf250(2009)", 1500, 0, 0},                // idle: closed torque 0 at entry 3
    {"rm125", 13750, 1, (4.2795f - 1) / 2},
    {"rs50cr", 7000, 1, 2.10085f},
    {"rs50cr", 24500, 0, -11.5f},
    {"125sx", 3000, 0.5f, -1.4f + (5.7f + 1.4f) * 0.5f},
  };
  for (const Case &c : cases) {
    Bike *b = make(c.model);
    b->engine_speed = rpm_to_speed(c.rpm);
    b->throttle = c.throttle;
    EXPECT_NEAR(bike_engine_torque(b), c.want, 2e-3) << c.model << " " << c.rpm;
    EXPECT_NEAR(bike_engine_torque(b), table_torque(b->model, c.rpm, c.throttle), 2e-3);
    EXPECT_NEAR(bike_engine_rpm(b), c.rpm, 0.01f * (c.rpm > 100 ? c.rpm / 100 : 1));
    bike_free(b);
  }
  // a blown-up engine speed reads the table ends
  Bike *b = make("cr125");
  b->throttle = 1;
  b->engine_speed = NAN;
  EXPECT_EQ(bike_engine_torque(b), 5.0f);
  b->engine_speed = -1e30f;
  EXPECT_EQ(bike_engine_torque(b), 5.0f);
  b->engine_speed = INFINITY;
  EXPECT_EQ(bike_engine_torque(b), b->model.torque_open[49]);
  bike_free(b);
}

TEST_F(BikeDrive, StopWheeliesCutsDriveOnlyOnAWheelie) {
  Bike *b = make("crf250(2009)");
  b->engine_speed = rpm_to_speed(8000);
  b->throttle = 1;
  const float full = table_torque(b->model, 8000, 1);
  struct Case { int mode; float front, rear, pitch; float want; } cases[] = {
    {3, 0, 0.1f, 0, 0},          // front up, rear down, not pitching down: cut
    {1, 0, 0.1f, 0.5f, 0},
    {2, 0, 0.1f, 0, full},       // mode 2 leaves the engine alone
    {3, 0.1f, 0.1f, 0, full},    // both wheels down
    {3, 0, 0, 0, full},          // both in the air
    {3, 0, 0.1f, -0.5f, full},   // already pitching nose-down
    {0, 0, 0.1f, 0, full},
  };
  for (const Case &c : cases) {
    bike_stop_wheelies_set(b, c.mode);
    b->front_contact.depth = c.front;
    b->rear_contact.depth = c.rear;
    dBodySetAngularVel(b->body[BIKE_FRAME], c.pitch, 0, 0);
    EXPECT_NEAR(bike_engine_torque(b), c.want, 1e-4) << c.mode << " " << c.pitch;
  }
  // engine braking is never cut
  b->throttle = 0;
  bike_stop_wheelies_set(b, 3);
  b->front_contact.depth = 0;
  b->rear_contact.depth = 0.1f;
  dBodySetAngularVel(b->body[BIKE_FRAME], 0, 0, 0);
  EXPECT_NEAR(bike_engine_torque(b), -7, 1e-4);
  bike_free(b);
}

// Clutch engagement read back from the torque put on the rear wheel in one step.
TEST_F(BikeDrive, ClutchEngagementAndAutomaticClutch) {
  struct Case { float rpm, clutch, windup, auto_rpm; float kappa; } cases[] = {
    {4000, 1, 0.1f, 5000, 0},         // below the auto clutch: open
    {5000, 1, 0.1f, 5000, 0},
    {6000, 1, 0.1f, 5000, 0.5f},      // engaging linearly over 2000 rpm
    {6500, 0.4f, 0.1f, 5000, 0.4f},   // the input caps it
    {7000, 1, 0.1f, 5000, 1},
    {9000, 0.3f, 0.1f, 5000, 0.3f},
    {3000, 1, 0.1f, 0, 1},            // auto clutch at 0 rpm: off in practice
    {0, 0.6f, -0.1f, 5000, 0.6f},     // engine braking: the plain input
    {9000, 0, 0.1f, 5000, 0},         // disengaged: no drive at all
  };
  for (const Case &c : cases) {
    Bike *b = make("kx250f(2009)");
    bike_auto_clutch_rpm_set(b, c.auto_rpm);
    b->engine_speed = rpm_to_speed(c.rpm);
    b->clutch = c.clutch;
    b->crank_angle = c.windup;
    bike_drivetrain_step(b, 1);
    float s = fmaxf(-500.0f, fminf(500.0f, b->engine_speed * 0 + rpm_to_speed(c.rpm) *
                                               b->model.clutch_damping));
    float force = b->model.clutch_spring * c.windup + s;
    double want = c.kappa * c.kappa * force;
    const dReal *tw = dBodyGetTorque(b->body[BIKE_REAR_WHEEL]);
    const dReal *tf = dBodyGetTorque(b->body[BIKE_FRAME]);
    EXPECT_NEAR(-tw[0], want, 1e-3 * (fabs(want) + 1)) << c.rpm << " clutch " << c.clutch;
    EXPECT_NEAR(tf[0], want, 1e-3 * (fabs(want) + 1));
    EXPECT_EQ(tw[1], 0);
    // the wind-up never exceeds kappa * pi / 4
    EXPECT_LE(fabs(b->crank_angle - BIKE_DT * b->engine_speed / overall_ratio(b)),
              c.kappa * M_PI / 4 + 1e-4);
    bike_free(b);
  }
}

// Held in the air with the rear brake as the load: the engine settles where
// its open-throttle torque, through the gearing, equals the brake torque, and
// turns at the overall ratio times the wheel.
TEST_F(BikeDrive, SteadyTorqueThroughTheGearing) {
  struct Case { const char *model; int gear; float rpm; } cases[] = {
    {"crf250(2009)", 1, 12000}, {"yz125", 3, 11000}, {"rs50kx", 2, 12000}, {"rm125", 5, 12500},
  };
  for (const Case &c : cases) {
    Bike *b = make(c.model);
    dJointID hold = hold_frame(w, b);
    b->gear = c.gear;
    b->clutch = 1;
    b->throttle = 1;
    bike_front_abs_set(b, 0);
    const float R = overall_ratio(b);
    const float load = table_torque(b->model, c.rpm, 1) * R;
    ASSERT_GT(load, 0);
    ASSERT_LE(load, 500);
    bike_rear_brake_torque_set(b, load);
    b->rear_brake = 1;
    // start near the balance so it settles quickly
    b->engine_speed = rpm_to_speed(c.rpm * 0.9f);
    dBodySetAngularVel(b->body[BIKE_REAR_WHEEL], -b->engine_speed / R, 0, 0);
    for (int i = 0; i < 1280; i++) {
      bike_drivetrain_step(b, i);
      dWorldStep(w, 1.0 / 128);
      ASSERT_TRUE(std::isfinite(b->engine_speed));
    }
    float rpm = bike_engine_rpm(b);
    EXPECT_NEAR(rpm, c.rpm, 0.02 * c.rpm) << c.model;
    EXPECT_NEAR(b->engine_speed, R * rear_rate(b), 0.01 * b->engine_speed) << c.model;
    EXPECT_NEAR(bike_engine_torque(b) * R, load, 0.01 * load) << c.model;
    dJointDestroy(hold);
    bike_free(b);
  }
}

// Clutch out: the engine free-revs to where its open-throttle curve reaches
// zero, and the rear wheel gets nothing.
TEST_F(BikeDrive, DisengagedClutchGivesNoDrive) {
  struct Case { const char *model; float lo, hi; } cases[] = {
    {"crf250(2009)", 13500, 14000}, {"rm125", 13500, 14000}, {"crf250(2008)", 13000, 13500},
    {"rs50yz", 13000, 13500},       {"cr125", 12500, 13000},
  };
  for (const Case &c : cases) {
    Bike *b = make(c.model);
    dJointID hold = hold_frame(w, b);
    b->clutch = 0;
    b->throttle = 1;
    b->gear = 2;
    for (int i = 0; i < 512; i++) {
      bike_drivetrain_step(b, i);
      EXPECT_EQ(dBodyGetTorque(b->body[BIKE_REAR_WHEEL])[0], 0) << c.model;
      dWorldStep(w, 1.0 / 128);
    }
    EXPECT_GT(bike_engine_rpm(b), c.lo) << c.model;
    EXPECT_LE(bike_engine_rpm(b), c.hi + 1) << c.model;
    EXPECT_NEAR(rear_rate(b), 0, 1e-6) << c.model;
    // closing the throttle brings it down to idle
    b->throttle = 0;
    for (int i = 0; i < 3 * 128; i++) {
      bike_drivetrain_step(b, i);
      dWorldStep(w, 1.0 / 128);
    }
    EXPECT_NEAR(bike_engine_rpm(b), 1500, 20) << c.model;
    dJointDestroy(hold);
    bike_free(b);
  }
}

TEST_F(BikeDrive, AutomaticShifting) {
  Bike *b = make("crf250(2009)");
  dMatrix3 R;
  dRFromAxisAndAngle(R, 1, 0, 0, 0.1);
  dBodySetRotation(b->body[BIKE_SWINGARM], R);
  double loaded = dJointGetHingeAngle(b->joint[BIKE_SWINGARM_HINGE]);
  if (loaded > 0) {
    dRFromAxisAndAngle(R, 1, 0, 0, -0.1);
    dBodySetRotation(b->body[BIKE_SWINGARM], R);
    loaded = dJointGetHingeAngle(b->joint[BIKE_SWINGARM_HINGE]);
  }
  ASSERT_LT(loaded, -0.01);
  bike_auto_shift_set(b, 1);
  // wheel rpm = ratio * rate * 60 / 2pi; in 2nd gear
  auto spin_for = [&](float wheel_rpm) {
    b->engine_speed = 0;
    float rate = rpm_to_speed(wheel_rpm) / overall_ratio(b);
    dBodySetAngularVel(b->body[BIKE_REAR_WHEEL], -rate, 0, 0);
    dBodySetAngularVel(b->body[BIKE_SWINGARM], 0, 0, 0);
  };
  struct Case { int gear; float wheel_rpm; int tick; float depth, slide; int want; } cases[] = {
    {1, 13000, 64, 0, 0, 2},      // above the upshift point, wheel in the air
    {1, 13000, 65, 0, 0, 1},      // only every 32nd tick
    {1, 7000, 32, 0, 0, 0},       // below the downshift point
    {1, 10000, 0, 0, 0, 1},       // in between
    {1, 13000, 96, 0.1f, 1, 2},   // on the ground, not sliding
    {1, 13000, 96, 0.1f, 3, 1},   // spinning on the ground: no shift
    {4, 13000, 0, 0, 0, 4},       // no 6th gear
    {0, 5000, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    b->gear = c.gear;
    spin_for(c.wheel_rpm);
    b->rear_contact.depth = c.depth;
    b->rear_contact.point_vel[0] = c.slide;
    bike_drivetrain_step(b, c.tick);
    EXPECT_EQ(b->gear, c.want) << c.gear << " " << c.wheel_rpm << " tick " << c.tick;
  }
  // an extended swingarm (a wheelie) never shifts
  dRFromAxisAndAngle(R, 1, 0, 0, 0);
  dBodySetRotation(b->body[BIKE_SWINGARM], R);
  b->gear = 1;
  spin_for(13000);
  b->rear_contact.depth = 0;
  bike_drivetrain_step(b, 0);
  EXPECT_EQ(b->gear, 1);
  // nor with the option off
  dRFromAxisAndAngle(R, 1, 0, 0, loaded < 0 ? 0.1 : -0.1);
  bike_auto_shift_set(b, 0);
  bike_drivetrain_step(b, 0);
  EXPECT_EQ(b->gear, 1);
  bike_free(b);
}

TEST_F(BikeDrive, BrakeMotorsAntilockAndStoppies) {
  Bike *b = make("yz250f(2009)");
  struct Case { int abs_front, abs_rear, stop; float fd, fv, rd, rv; float front, rear; } cases[] = {
    {0, 0, 0, 0.1f, 5, 0.1f, 5, 250 * 0.8f, 250 * 0.5f},   // no assists
    {1, 1, 0, 0.1f, 3, 0.1f, 3, 0, 0},                     // both skidding on the ground
    {1, 1, 0, 0.1f, 1.9f, 0.1f, 2, 200, 125},              // rolling: no release
    {1, 1, 0, 0, 5, 0, 5, 200, 125},                       // in the air: no release
    {0, 0, 2, 0.1f, 0, 0, 0, 0, 125},                      // stoppie: front only down
    {0, 0, 2, 0.1f, 0, 0.1f, 0, 200, 125},
    {0, 0, 1, 0.1f, 0, 0, 0, 200, 125},                    // mode 1 leaves the brake
  };
  for (const Case &c : cases) {
    bike_front_abs_set(b, c.abs_front);
    bike_rear_abs_set(b, c.abs_rear);
    bike_stop_wheelies_set(b, c.stop);
    b->front_brake = 0.8f;
    b->rear_brake = 0.5f;
    b->front_contact.depth = c.fd;
    b->front_contact.point_vel[2] = c.fv;
    b->rear_contact.depth = c.rd;
    b->rear_contact.point_vel[1] = c.rv;
    bike_drivetrain_step(b, 5);
    EXPECT_NEAR(dJointGetHingeParam(b->joint[BIKE_FRONT_AXLE], dParamFMax), c.front, 1e-4);
    EXPECT_NEAR(dJointGetHingeParam(b->joint[BIKE_REAR_AXLE], dParamFMax), c.rear, 1e-4);
    EXPECT_EQ(dJointGetHingeParam(b->joint[BIKE_FRONT_AXLE], dParamVel), 0);
    EXPECT_EQ(dJointGetHingeParam(b->joint[BIKE_REAR_AXLE], dParamVel), 0);
  }
  bike_free(b);
}

// On a 10 degree slope with simple sphere tyres: held by the brakes, rolling
// away without them.
TEST_F(BikeDrive, BrakesHoldTheBikeOnASlope) {
  const double slope = 10 * M_PI / 180;
  for (int braked = 0; braked < 2; braked++) {
    Bike *b = make("crf250(2009)");
    bike_front_abs_set(b, 0);
    bike_stop_wheelies_set(b, 0);
    // the ground y = tan(slope) z falls toward the bike's front (-z)
    dGeomID plane = dCreatePlane(0, 0, cos(slope), -sin(slope), 0);
    dGeomID tyre[2];
    const int wheels[2] = {BIKE_FRONT_WHEEL, BIKE_REAR_WHEEL};
    for (int k = 0; k < 2; k++) {
      const WheelContact *c = k ? &b->rear_contact : &b->front_contact;
      tyre[k] = dCreateSphere(0, c->R + c->r);
      dGeomSetBody(tyre[k], b->body[wheels[k]]);
    }
    bike_rotate(b, 1, 0, 0, (float)-slope);
    bike_translate(b, 0, 0.1f, 0);
    // keep it from falling over sideways
    dJointID upright = dJointCreateAMotor(w, 0);
    dJointAttach(upright, b->body[BIKE_FRAME], 0);
    dJointSetAMotorNumAxes(upright, 1);
    dJointSetAMotorAxis(upright, 0, 0, 0, sin(slope), cos(slope));
    dJointSetAMotorParam(upright, dParamVel, 0);
    dJointSetAMotorParam(upright, dParamFMax, 1e5);
    // the force model's rider-on-bike contacts are not here: pin the rider
    dJointID seat = dJointCreateFixed(w, 0);
    dJointAttach(seat, b->body[BIKE_RIDER], b->body[BIKE_FRAME]);
    dJointSetFixed(seat);
    dJointGroupID contacts = dJointGroupCreate(0);
    b->front_brake = b->rear_brake = braked ? 1.0f : 0.0f;
    double start = 0;
    for (int i = 0; i < 3 * 128; i++) {
      if (i == 64) start = dBodyGetPosition(b->body[BIKE_FRAME])[2];
      for (int k = 0; k < 2; k++) {
        dContactGeom g;
        if (dCollide(tyre[k], plane, 1, &g, sizeof g) != 1) continue;
        dContact ct;
        memset(&ct, 0, sizeof ct);
        ct.surface.mode = dContactApprox1 | dContactSoftERP | dContactSoftCFM;
        ct.surface.mu = 1;
        float cfm = 1.0f / (BIKE_DT * 25000.0f + 2500.0f);
        ct.surface.soft_cfm = cfm;
        ct.surface.soft_erp = BIKE_DT * 25000.0f * cfm;
        ct.geom = g;
        dJointID j = dJointCreateContact(w, contacts, &ct);
        dJointAttach(j, b->body[wheels[k]], 0);
      }
      bike_drivetrain_step(b, i);
      dWorldStep(w, 1.0 / 128);
      dJointGroupEmpty(contacts);
      ASSERT_TRUE(bike_finite(b));
    }
    double moved = dBodyGetPosition(b->body[BIKE_FRAME])[2] - start;
    if (braked) EXPECT_LT(fabs(moved), 0.1) << "held by the brakes";
    else EXPECT_LT(moved, -5) << "rolls downhill";
    dJointGroupDestroy(contacts);
    dJointDestroy(upright);
    dJointDestroy(seat);
    dGeomDestroy(tyre[0]);
    dGeomDestroy(tyre[1]);
    dGeomDestroy(plane);
    bike_free(b);
  }
}

// A blown-up engine (after some other fault) must not hang the tick or read
// outside the tables.
TEST_F(BikeDrive, BlownUpEngineStateStaysBounded) {
  struct Case { float speed, crank; int gear; } cases[] = {
    {1e30f, 1e30f, 0}, {INFINITY, 0, 2}, {-INFINITY, 3, 1}, {NAN, NAN, 4}, {5e4f, -1e20f, 7},
    {100, 1e9f, -3},
  };
  for (const Case &c : cases) {
    Bike *b = make("crf250(2009)");
    b->engine_speed = c.speed;
    b->crank_angle = c.crank;
    b->gear = c.gear;
    b->clutch = 1;
    bike_drivetrain_step(b, 0);
    if (std::isfinite(b->crank_angle)) {
      EXPECT_LE(fabsf(b->crank_angle), (float)M_PI + 1e-4f) << c.speed << " " << c.crank;
    }
    bike_free(b);
  }
}
