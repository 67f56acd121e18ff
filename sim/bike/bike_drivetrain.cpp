// Drivetrain and brakes: engine torque from the model's curves, a slipping
// clutch as a torsional spring and damper to the rear wheel, gears, and the
// brakes as axle motors holding the wheels still.
#include <math.h>

#include "sim/bike/bike_local.h"

static const float bike_two_pi = 6.28318530717958647692f;

static float bike_overall_ratio(const Bike *b) {
  // the gear may come from a packed state: never index outside the table
  int gear = b->gear < 0 ? 0 : b->gear > BIKE_GEARS - 1 ? BIKE_GEARS - 1 : b->gear;
  return b->model.gear_ratio[gear] * b->model.primary_ratio * b->final_drive;
}

float bike_engine_rpm(const Bike *b) { return b->engine_speed * 60.0f / bike_two_pi; }

float bike_engine_torque(const Bike *b) {
  // A blown-up engine speed must not index outside the tables: clamp in float
  // (NaN to 0) before converting.
  float x = (float)(b->engine_speed * 60.0f / bike_two_pi) * 0.002f;
  x = bike_clampf(x, 0.0f, (float)(BIKE_TORQUE_ENTRIES - 1));
  int i = (int)floorf(x);
  float f = x - (float)i;
  int j = i + 1 < BIKE_TORQUE_ENTRIES ? i + 1 : BIKE_TORQUE_ENTRIES - 1;
  const float *tc = b->model.torque_closed, *to = b->model.torque_open;
  float closed = tc[i] + (tc[j] - tc[i]) * f;
  float open = to[i] + (to[j] - to[i]) * f;
  float torque = (open - closed) * b->throttle + closed;
  if (b->flags & BIKE_FLAG_STOP_WHEELIE_ENGINE) {
    if (b->front_contact.depth <= 0 && b->rear_contact.depth > 0) {
      dBodyID frame = b->body[BIKE_FRAME];
      const dReal *w = dBodyGetAngularVel(frame);
      dVector3 local;
      dBodyVectorFromWorld(frame, w[0], w[1], w[2], local);
      if (local[0] > -1.0 / 32.0 && torque > 0) torque = 0;
    }
  }
  return torque;
}

static float bike_wrap_once(float a) {
  if (a > (float)M_PI) return a - bike_two_pi;
  if (a < -(float)M_PI) return a + bike_two_pi;
  return a;
}

static float bike_speed_sq(const float v[3]) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

void bike_drivetrain_step(Bike *b, int32_t tick) {
  const BikeModel *m = &b->model;
  dJointID rear_axle = b->joint[BIKE_REAR_AXLE];
  float rear_rate = (float)dJointGetHingeAngleRate(rear_axle);
  float rear_angle = (float)dJointGetHingeAngle(rear_axle);

  // 1. automatic shifting, on a loaded rear end that is not spinning
  if ((b->flags & BIKE_FLAG_AUTO_SHIFT) &&
      dJointGetHingeAngle(b->joint[BIKE_SWINGARM_HINGE]) < -0.01 && (tick & 31) == 0 &&
      (b->rear_contact.depth <= 0 || bike_speed_sq(b->rear_contact.point_vel) <= 4.0f)) {
    float wheel_rpm = bike_overall_ratio(b) * rear_rate * 60.0f / bike_two_pi;
    int gear = b->gear;
    if (wheel_rpm < m->downshift_rpm) gear--;
    else if (wheel_rpm > m->upshift_rpm) gear++;
    if (gear < 0) gear = 0;
    if (gear > BIKE_GEARS - 1) gear = BIKE_GEARS - 1;
    while (gear > 0 && !(m->gear_ratio[gear] > 0)) gear--;
    b->gear = gear;
  }
  float R = bike_overall_ratio(b);

  // 2. engine torque
  float tq = bike_engine_torque(b);

  // 3. clutch wind-up
  float delta = bike_wrap_once(b->crank_angle - rear_angle);

  // 4. effective clutch, with the automatic clutch at low revs
  float rpm = bike_engine_rpm(b);
  float a = b->auto_clutch_rpm;
  float kappa = b->clutch;
  if (rpm <= a + 2000.0f) {
    float ramp = bike_clampf((rpm - a) / ((a + 2000.0f) - a), 0.0f, 1.0f);
    kappa = fminf(ramp, b->clutch);
  }

  // 5. spring and damper; engine braking always uses the plain input
  float s = bike_clampf((b->engine_speed - R * rear_rate) * m->clutch_damping, -500.0f, 500.0f);
  float force = m->clutch_spring * delta + s;
  if (force < 0) kappa = b->clutch;
  force = bike_clampf(force, -1000000.0f, 1000000.0f);

  // 6. the clutch slips past a wind-up of kappa * pi/4
  float slip = kappa * (float)M_PI / 4.0f;
  if (delta > slip) b->crank_angle = rear_angle + slip;
  else if (delta < -slip) b->crank_angle = rear_angle - slip;

  // 7. torque to the rear wheel, reaction on the frame
  float t = kappa * kappa * force;
  dBodyAddRelTorque(b->body[BIKE_REAR_WHEEL], -t, 0, 0);
  dBodyAddRelTorque(b->body[BIKE_FRAME], t, 0, 0);

  // 8. engine
  b->engine_speed += BIKE_DT * (tq - t / R) / b->engine_inertia;
  float crank = b->crank_angle + BIKE_DT * b->engine_speed / R;
  // Wrapping by steps never ends for an infinite angle and takes for ever for a
  // huge one, which a blown-up engine speed gives: reduce those first.
  if (!isfinite(crank)) crank = 0;
  else if (fabsf(crank) > 64.0f * (float)M_PI) crank = fmodf(crank, bike_two_pi);
  while (crank > (float)M_PI) crank -= bike_two_pi;
  while (crank < -(float)M_PI) crank += bike_two_pi;
  b->crank_angle = crank;

  // 9. front brake, with antilock and stoppie prevention
  float front = b->front_brake_torque * b->front_brake;
  if ((b->flags & BIKE_FLAG_FRONT_ABS) && b->front_contact.depth > 0 &&
      bike_speed_sq(b->front_contact.point_vel) > 4.0f)
    front = 0;
  if ((b->flags & BIKE_FLAG_STOP_WHEELIE_BRAKE) && b->front_contact.depth > 0 &&
      !(b->rear_contact.depth > 0))
    front = 0;
  dJointSetHingeParam(b->joint[BIKE_FRONT_AXLE], dParamVel, 0);
  dJointSetHingeParam(b->joint[BIKE_FRONT_AXLE], dParamFMax, front);

  // 10. rear brake
  float rear = b->rear_brake_torque * b->rear_brake;
  if ((b->flags & BIKE_FLAG_REAR_ABS) && b->rear_contact.depth > 0 &&
      bike_speed_sq(b->rear_contact.point_vel) > 4.0f)
    rear = 0;
  dJointSetHingeParam(rear_axle, dParamVel, 0);
  dJointSetHingeParam(rear_axle, dParamFMax, rear);
}
