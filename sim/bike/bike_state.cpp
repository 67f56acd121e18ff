// Packed bike state: the whole visible and audible state of a bike at one tick
// in 39 bytes (26 in the older, read-only layout), the per-slot history of
// received states, interpolation between states and dead reckoning.
//
// Fields are assembled byte by byte, little-endian; a k-byte field q stands for
// the fraction q / (256^k - 1). Quantisation is done in double: with 24-bit
// fields a float product can land one quantum off.
#include "sim/bike/bike_state.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/rider/rider.h"
#include "world/terrain/terrain.h"

namespace {

const double kPi = 3.14159265358979323846;

struct HistoryEntry {
  int32_t tick;  // negative: empty
  uint8_t state[BIKE_STATE_SIZE];
};
struct BikeStateHistory {
  HistoryEntry entry[BIKE_HISTORY_SIZE];
  int32_t newest;
};
// Static storage starts out zeroed, and a tick of 0 would count as a filled entry. Each public
// function that touches the history therefore calls history_init first, or is itself the clear
// that writes -1 into the ticks.
BikeStateHistory history[RIDER_SLOTS];
int history_ready;

void history_init(void) {
  if (history_ready) return;
  bike_state_history_clear();
}

// NaN fails both comparisons and comes back unchanged, so callers that can meet one must test for
// it themselves, as put_frac does.
double clampd(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }

// Rounds down, so only a fraction of 1 reaches the top code: 0.5 in one byte is floor(127.5) = 127
// and reads back as 0.498. Out-of-range input saturates, and NaN becomes 0 before the integer
// cast, which has no defined result for it.
void put_frac(uint8_t *p, int k, double f) {
  double top = k == 1 ? 255.0 : k == 2 ? 65535.0 : 16777215.0;
  f = clampd(f, 0.0, 1.0);
  if (f != f) f = 0.0;
  uint32_t q = (uint32_t)floor(f * top);
  for (int i = 0; i < k; i++) p[i] = (uint8_t)(q >> (8 * i));
}

double get_frac(const uint8_t *p, int k) {
  double top = k == 1 ? 255.0 : k == 2 ? 65535.0 : 16777215.0;
  uint32_t q = 0;
  for (int i = 0; i < k; i++) q |= (uint32_t)p[i] << (8 * i);
  return q / top;
}

// Positions travel as fractions of this size, so packing and unpacking agree only while the same
// terrain is loaded. Without a terrain the size is 0: coordinates pack as 0 and unpack to the
// origin.
double terrain_size(void) { return terrain && terrain->world_size > 0.0f ? terrain->world_size : 0.0; }
double terrain_base(void) { return terrain ? terrain->min_height : 0.0; }

// The size test keeps a missing terrain from dividing by zero. For a 1024-unit world one quantum
// is 1024 / 16777215, about 0.00006 units.
void put_coord(uint8_t *p, double v, double lo, double size) {
  put_frac(p, 3, size > 0.0 ? (clampd(v, lo, lo + size) - lo) / size : 0.0);
}

// Maps each component from -1..1 onto 0..65535, a step of about 0.00003. The rounding leaves the
// stored value slightly off unit length, which get_quat repairs by normalising.
void put_quat(uint8_t *p, const dReal *q) {
  for (int i = 0; i < 4; i++) put_frac(p + 2 * i, 2, (clampd(q[i], -1.0, 1.0) + 1.0) / 2.0);
}

// A decoded quaternion, made unit; a damaged one (near zero) becomes the identity.
void get_quat(const uint8_t *p, dQuaternion q) {
  // Near zero means all four fields sit close to mid-range. Zeroed bytes are a different case:
  // they decode to four times -1, n = 4, and give (-0.5, -0.5, -0.5, -0.5) rather than the
  // identity.
  double n = 0.0;
  for (int i = 0; i < 4; i++) {
    q[i] = get_frac(p + 2 * i, 2) * 2.0 - 1.0;
    n += q[i] * q[i];
  }
  if (n < 1e-6) {
    q[0] = 1.0;
    q[1] = q[2] = q[3] = 0.0;
    return;
  }
  n = sqrt(n);
  for (int i = 0; i < 4; i++) q[i] /= n;
}

// Both points are in the model's own coordinates, with b the place of the body's origin there. The
// difference is a body-local offset, which ODE turns and moves by the body's current pose, so the
// body must be posed first.
void rel_point(dBodyID body, const float a[3], const float b[3], dVector3 out) {
  dBodyGetRelPointPos(body, (dReal)a[0] - b[0], (dReal)a[1] - b[1], (dReal)a[2] - b[2], out);
}

// Body rotation = parent rotation x the rotation by angle about axis (body axes).
void set_child_rotation(dBodyID body, dBodyID parent, double ax, double ay, double az, double angle) {
  dQuaternion local, q;
  dQFromAxisAndAngle(local, ax, ay, az, angle);
  dQMultiply0(q, dBodyGetQuaternion(parent), local);
  dBodySetQuaternion(body, q);
}

}  // namespace

int bike_state_size(int version) { return version == 4 ? 26 : version == 5 ? 39 : 0; }

// Byte offsets: 0 frame position, 9 frame rotation, 17 steering, 18 swingarm, 19 fork, 20 rider
// offset, 26 rider rotation, 34 front wheel, 35 rear wheel, 36 state byte, 37 engine speed.
// bike_state_unpack and bike_state_lerp use the same offsets as literals, so a change here has to
// be made in all three.
void bike_state_pack(const Bike *b, uint8_t *out) {
  memset(out, 0, BIKE_STATE_SIZE);
  if (!b) return;
  double S = terrain_size(), B = terrain_base();
  dBodyID frame = b->body[BIKE_FRAME], rider = b->body[BIKE_RIDER];
  const dReal *p = dBodyGetPosition(frame);
  put_coord(out + 0, p[0], 0.0, S);
  put_coord(out + 3, p[1], B, S);
  put_coord(out + 6, p[2], 0.0, S);
  put_quat(out + 9, dBodyGetQuaternion(frame));
  double a = dJointGetHingeAngle(b->joint[BIKE_STEERING]);
  put_frac(out + 17, 1, (clampd(a, -kPi / 4, kPi / 4) + kPi / 4) * 2.0 / kPi);
  double T = b->model.swingarm_travel, F = b->model.fork_travel;
  a = dJointGetHingeAngle(b->joint[BIKE_SWINGARM_HINGE]);
  put_frac(out + 18, 1, T > 0.0 ? (clampd(a, -T, 0.0) + T) / T : 0.0);
  a = dJointGetSliderPosition(b->joint[BIKE_FORK_SLIDER]);
  put_frac(out + 19, 1, F > 0.0 ? (clampd(a, -F, 0.0) + F) / F : 0.0);
  const dReal *r = dBodyGetPosition(rider);
  // The rider is stored relative to the frame but along world axes, which lets two bytes resolve
  // 32 / 65535, about 0.0005 units. Offsets beyond 16 units per axis saturate.
  for (int k = 0; k < 3; k++) put_frac(out + 20 + 2 * k, 2, (clampd(r[k] - p[k], -16.0, 16.0) + 16.0) / 32.0);
  put_quat(out + 26, dBodyGetQuaternion(rider));
  a = dJointGetHingeAngle(b->joint[BIKE_FRONT_AXLE]);
  put_frac(out + 34, 1, (clampd(a, -kPi, kPi) + kPi) / (2.0 * kPi));
  a = dJointGetHingeAngle(b->joint[BIKE_REAR_AXLE]);
  put_frac(out + 35, 1, (clampd(a, -kPi, kPi) + kPi) / (2.0 * kPi));
  uint8_t s;
  // The low three bits hold the gear, bit 3 the dab flag and the high nibble the throttle. Gears
  // stop at 6 because 7 marks a crash. Gear 3 with a dab and throttle 0.5 gives 3 + 8 + (7 << 4) =
  // 123.
  if (b->crash_timer <= 0) {
    int gear = b->gear < 0 ? 0 : b->gear > 6 ? 6 : b->gear;
    double t = clampd(b->throttle * 15.0, 0.0, 15.0);
    s = (uint8_t)(gear | (b->dab_amount > 0.0f ? 8 : 0) | ((int)t << 4));
  } else {
    // Scales timer values 1..128 onto 0..15 and saturates above, with 64-bit arithmetic so a large
    // timer cannot overflow. A timer of 64 gives 945 / 127 = 7, which unpacks as 7 * 127 / 15 + 1
    // = 60. The added 1 keeps a crashed bike's timer from unpacking as 0, the value that means not
    // crashed.
    int64_t v = ((int64_t)b->crash_timer * 15 - 15) / 127;
    if (v > 15) v = 15;
    s = (uint8_t)(7 | (v << 4));
  }
  out[36] = s;
  // Radians per second become revolutions per minute in steps of about half a revolution: 3000 is
  // stored as 5999 and reads back as roughly 2999.5. Negative speeds are stored as 0.
  double rpm = b->engine_speed * 60.0 / (2.0 * kPi);
  put_frac(out + 37, 2, clampd(rpm, 0.0, 32768.0) / 32768.0);
}

// Bodies are posed parent first, because each child reads the pose just given to its parent:
// frame, upper fork, lower fork, front wheel on one chain, frame, swingarm, rear wheel on the
// other. The first 20 bytes are the same in both layouts. Velocities come after all poses, and
// body_pos is refreshed last.
void bike_state_unpack(Bike *b, const uint8_t *s, int version, int n) {
  if (!b || !s) return;
  int v4 = version == 4;
  const BikeModel *m = &b->model;
  dBodyID *body = b->body;
  dBodyID frame = body[BIKE_FRAME], upper = body[BIKE_FORK_UPPER], lower = body[BIKE_FORK_LOWER];
  dBodyID arm = body[BIKE_SWINGARM], rider = body[BIKE_RIDER];

  // 1.
  dQuaternion before[BIKE_BODY_COUNT];
  // Rotations are saved here because the steps below overwrite them. Positions need no copy, since
  // body_pos still holds those of the last applied state. The array stays unset when not ticking,
  // which is why the velocity step tests the same flag.
  int ticking = race_tick > 0;
  if (ticking)
    for (int i = 0; i < BIKE_BODY_COUNT; i++) memcpy(before[i], dBodyGetQuaternion(body[i]), sizeof(dQuaternion));

  // 2. Frame.
  double S = terrain_size(), B = terrain_base();
  dQuaternion q;
  dBodySetPosition(frame, get_frac(s + 0, 3) * S, get_frac(s + 3, 3) * S + B, get_frac(s + 6, 3) * S);
  get_quat(s + 9, q);
  dBodySetQuaternion(frame, q);

  // 3. Upper fork, turned by the steering angle about the steering axis.
  dVector3 p;
  rel_point(frame, m->fork_upper_pos, m->frame_pos, p);
  dBodySetPosition(upper, p[0], p[1], p[2]);
  double steer = get_frac(s + 17, 1) * kPi / 2.0 - kPi / 4.0;
  set_child_rotation(upper, frame, (double)m->fork_upper_pos[0] - m->fork_lower_pos[0],
                     (double)m->fork_upper_pos[1] - m->fork_lower_pos[1],
                     (double)m->fork_upper_pos[2] - m->fork_lower_pos[2], steer);

  // 4. Swingarm about its pivot.
  double T = m->swingarm_travel;
  // Fraction 1 is the model's rest angle 0 and fraction 0 is the far end of travel, -T.
  double a = T * get_frac(s + 18, 1) - T;
  double oy = (double)m->swingarm_pos[1] - m->swingarm_pivot[1];
  double oz = (double)m->swingarm_pos[2] - m->swingarm_pivot[2];
  // Turns the pivot-to-swingarm offset about the x axis. With oy = 0, oz = -0.5 and a = -0.1 it
  // becomes ty = -0.05, tz = -0.4975. The x part does not change under this turn, so the next call
  // takes it straight from swingarm_pos.
  double ty = oy * cos(a) - oz * sin(a), tz = oy * sin(a) + oz * cos(a);
  dBodyGetRelPointPos(frame, (dReal)m->swingarm_pos[0] - m->frame_pos[0],
                      m->swingarm_pivot[1] + ty - m->frame_pos[1], m->swingarm_pivot[2] + tz - m->frame_pos[2], p);
  dBodySetPosition(arm, p[0], p[1], p[2]);
  set_child_rotation(arm, frame, 1.0, 0.0, 0.0, a);

  // 5. Lower fork along the slider.
  double F = m->fork_travel;
  // Runs from -F to 0 along the direction from upper to lower fork, so negative values pull the
  // lower fork towards the upper one. With the parts 0.5 apart and F = 0.2, byte 0 places them 0.3
  // apart.
  double sl = F * get_frac(s + 19, 1) - F;
  double d[3], len = 0.0;
  for (int k = 0; k < 3; k++) {
    d[k] = (double)m->fork_lower_pos[k] - m->fork_upper_pos[k];
    len += d[k] * d[k];
  }
  len = sqrt(len);
  double u[3];
  for (int k = 0; k < 3; k++) u[k] = len > 0.0 ? d[k] / len : 0.0;
  dBodyGetRelPointPos(upper, d[0] + sl * u[0], d[1] + sl * u[1], d[2] + sl * u[2], p);
  dBodySetPosition(lower, p[0], p[1], p[2]);
  dBodySetQuaternion(lower, dBodyGetQuaternion(upper));

  // 6. Rider.
  if (!v4) {
    const dReal *fp = dBodyGetPosition(frame);
    dBodySetPosition(rider, fp[0] + 32.0 * get_frac(s + 20, 2) - 16.0, fp[1] + 32.0 * get_frac(s + 22, 2) - 16.0,
                     fp[2] + 32.0 * get_frac(s + 24, 2) - 16.0);
    get_quat(s + 26, q);
    dBodySetQuaternion(rider, q);
  } else {
    // The older layout has no rider pose, only one lean byte. The rider is slid from its seat
    // along the unit lean axis by a distance between rider_lean_min and rider_lean_max, and shares
    // the frame's rotation. A zero axis leaves it seated.
    double ax[3] = {m->rider_lean_axis[0], m->rider_lean_axis[1], m->rider_lean_axis[2]};
    double al = sqrt(ax[0] * ax[0] + ax[1] * ax[1] + ax[2] * ax[2]);
    double lean = m->rider_lean_min + get_frac(s + 20, 1) * ((double)m->rider_lean_max - m->rider_lean_min);
    double off[3];
    for (int k = 0; k < 3; k++)
      off[k] = (double)m->rider_pos[k] + (al > 0.0 ? ax[k] / al : 0.0) * lean - m->frame_pos[k];
    dBodyGetRelPointPos(frame, off[0], off[1], off[2], p);
    dBodySetPosition(rider, p[0], p[1], p[2]);
    dBodySetQuaternion(rider, dBodyGetQuaternion(frame));
  }

  // 7-8. Wheels.
  const uint8_t *wheel = s + (v4 ? 21 : 34);
  rel_point(lower, m->front_axle, m->fork_lower_pos, p);
  dBodySetPosition(body[BIKE_FRONT_WHEEL], p[0], p[1], p[2]);
  set_child_rotation(body[BIKE_FRONT_WHEEL], lower, -1.0, 0.0, 0.0, 2.0 * kPi * get_frac(wheel, 1) - kPi);
  rel_point(arm, m->rear_axle, m->swingarm_pos, p);
  dBodySetPosition(body[BIKE_REAR_WHEEL], p[0], p[1], p[2]);
  set_child_rotation(body[BIKE_REAR_WHEEL], arm, -1.0, 0.0, 0.0, 2.0 * kPi * get_frac(wheel + 1, 1) - kPi);

  // 9. State byte: crash and recovery transitions.
  int state = s[v4 ? 23 : 36];
  int crashed = (state & 7) == 7;
  if (crashed) {
    // Runs only on the change from riding to crashed; later crashed states leave the limbs to
    // their own motion. The limbs start with the rider body's velocity at their positions, and
    // that is still the earlier velocity because new ones are set further down.
    if (b->crash_timer == 0) {
      float lw, rw;
      rider_feet_pose(b, b->left_limb_pos, b->right_limb_pos, &lw, &rw);
      dVector3 v;
      dBodyGetPointVel(rider, b->left_limb_pos[0], b->left_limb_pos[1], b->left_limb_pos[2], v);
      for (int k = 0; k < 3; k++) b->left_limb_vel[k] = (float)v[k];
      dBodyGetPointVel(rider, b->right_limb_pos[0], b->right_limb_pos[1], b->right_limb_pos[2], v);
      for (int k = 0; k < 3; k++) b->right_limb_vel[k] = (float)v[k];
    }
    dJointAttach(b->joint[BIKE_RIDER_JOINT], nullptr, nullptr);
    b->throttle = 0.0f;
    b->crash_timer = (state >> 4) * 127 / 15 + 1;
  } else {
    if (b->crash_timer != 0) {
      // Re-seat the rider so the joint takes its anchors from the seated pose,
      // then put the decoded pose back.
      dVector3 keep_p;
      dQuaternion keep_q;
      memcpy(keep_p, dBodyGetPosition(rider), sizeof keep_p);
      memcpy(keep_q, dBodyGetQuaternion(rider), sizeof keep_q);
      rel_point(frame, m->rider_pos, m->frame_pos, p);
      dBodySetPosition(rider, p[0], p[1], p[2]);
      dBodySetQuaternion(rider, dBodyGetQuaternion(frame));
      dJointAttach(b->joint[BIKE_RIDER_JOINT], rider, frame);
      dBodySetPosition(rider, keep_p[0], keep_p[1], keep_p[2]);
      dBodySetQuaternion(rider, keep_q);
    }
    b->crash_timer = 0;
    // A gear without a positive ratio falls to the next lower one that has it; 0 is accepted
    // without a ratio.
    int gear = state & 7;
    if (gear > 5) gear = 5;
    while (gear > 0 && !(m->gear_ratio[gear] > 0.0f)) gear--;
    b->gear = gear;
    b->throttle = (float)clampd((state >> 4) / 15.0, 0.0, 1.0);
  }

  // 10.
  rider_limbs_step(b);
  // Adds 0.0625 per applied state, whatever n is, up to 1. A packed crash carries no dab bit, so
  // crashed is tested separately.
  if ((state & 8) || crashed) {
    float dab = b->dab_amount + 8.0f * (1.0f / 128.0f);
    b->dab_amount = dab < 1.0f ? dab : 1.0f;
  }

  // 11.
  b->engine_speed = (float)(get_frac(s + (v4 ? 24 : 37), 2) * 32768.0 * 2.0 * kPi / 60.0);

  // 12. Velocities from the change over n ticks.
  if (n > 0 && ticking) {
    for (int i = 0; i < BIKE_BODY_COUNT; i++) {
      const dReal *np = dBodyGetPosition(body[i]);
      double k = 128.0 / n;
      dBodySetLinearVel(body[i], (np[0] - b->body_pos[i][0]) * k, (np[1] - b->body_pos[i][1]) * k,
                        (np[2] - b->body_pos[i][2]) * k);
      double w[3];
      // The result assumes the turn took a single tick, hence the division by n on the next line.
      quat_delta_omega(before[i], dBodyGetQuaternion(body[i]), w);
      dBodySetAngularVel(body[i], w[0] / n, w[1] / n, w[2] / n);
    }
  }

  // 13.
  for (int i = 0; i < BIKE_BODY_COUNT; i++) {
    // Must follow the velocity step, which needs the old values. These positions are also the base
    // from which bike_extrapolate starts.
    const dReal *np = dBodyGetPosition(body[i]);
    for (int k = 0; k < 3; k++) b->body_pos[i][k] = (float)np[k];
  }
}

void quat_to_mat3(const double q[4], double m[3][3]) {
  double w = q[0], x = q[1], y = q[2], z = q[3];
  m[0][0] = 1 - 2 * (y * y + z * z);
  m[0][1] = 2 * (x * y - w * z);
  m[0][2] = 2 * (x * z + w * y);
  m[1][0] = 2 * (x * y + w * z);
  m[1][1] = 1 - 2 * (x * x + z * z);
  m[1][2] = 2 * (y * z - w * x);
  m[2][0] = 2 * (x * z - w * y);
  m[2][1] = 2 * (y * z + w * x);
  m[2][2] = 1 - 2 * (x * x + y * y);
}

static void cross3(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

static double dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Both vectors are flattened onto the plane across the axis and the angle is measured there, from
// 0 to pi. For axis +z, before (1, 0, 0) and after (0, -1, 0), the cross product points along -z,
// so the axis flips and the result is (0, 0, -1.571). A zero axis, or a vector parallel to it,
// gives zero.
void rot_axis_angle(const double axis_in[3], const double before[3], const double after[3], double out[3]) {
  double len = sqrt(dot3(axis_in, axis_in));
  out[0] = out[1] = out[2] = 0.0;
  if (!(len > 0.0)) return;
  double axis[3] = {axis_in[0] / len, axis_in[1] / len, axis_in[2] / len};
  double pa[3], pb[3];
  double da = dot3(before, axis), db = dot3(after, axis);
  for (int k = 0; k < 3; k++) {
    pa[k] = before[k] - da * axis[k];
    pb[k] = after[k] - db * axis[k];
  }
  double la = sqrt(dot3(pa, pa)), lb = sqrt(dot3(pb, pb));
  if (!(la > 0.0) || !(lb > 0.0)) return;
  double c[3];
  cross3(pa, pb, c);
  if (dot3(c, axis) < 0.0)
    for (int k = 0; k < 3; k++) axis[k] = -axis[k];
  // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN.
  double cosv = clampd(dot3(pa, pb) / (la * lb), -1.0, 1.0);
  double angle = acos(cosv);
  for (int k = 0; k < 3; k++) out[k] = axis[k] * angle;
}

// The matrix columns are the body's axes in world space. Each moves at right angles to the
// rotation axis, so the cross product of two such changes lies along it; the longest of the three
// products is the most reliable. Working on matrices makes q and -q equivalent. A turn of 0.01 rad
// gives 1.28 rad/s, in world axes.
void quat_delta_omega(const dReal *q0, const dReal *q1, double out[3]) {
  double a[4] = {q0[0], q0[1], q0[2], q0[3]}, b[4] = {q1[0], q1[1], q1[2], q1[3]};
  double m0[3][3], m1[3][3];
  quat_to_mat3(a, m0);
  quat_to_mat3(b, m1);
  double col0[3][3], col1[3][3], diff[3][3];
  for (int j = 0; j < 3; j++)
    for (int k = 0; k < 3; k++) {
      col0[j][k] = m0[k][j];
      col1[j][k] = m1[k][j];
      diff[j][k] = col1[j][k] - col0[j][k];
    }
  double c[3][3], len[3];
  for (int j = 0; j < 3; j++) {
    cross3(diff[j], diff[(j + 1) % 3], c[j]);
    len[j] = dot3(c[j], c[j]);
  }
  out[0] = out[1] = out[2] = 0.0;
  // No change in orientation yields no axis, and returning here avoids dividing by a zero length
  // below.
  if (len[0] == 0.0 && len[1] == 0.0 && len[2] == 0.0) return;
  int best = 0;
  for (int j = 1; j < 3; j++)
    if (len[j] > len[best]) best = j;
  // Of the pair's two axes, the one further from the rotation axis measures the angle best.
  int i0 = best, i1 = (best + 1) % 3;
  double ax[3];
  double l = sqrt(len[best]);
  for (int k = 0; k < 3; k++) ax[k] = c[best][k] / l;
  double p0 = fabs(dot3(col0[i0], ax)), p1 = fabs(dot3(col0[i1], ax));
  int use = p0 <= p1 ? i0 : i1;
  rot_axis_angle(c[best], col0[use], col1[use], out);
  for (int k = 0; k < 3; k++) out[k] *= 128.0;
}

// Blends the stored fractions directly, so neither terrain nor bike model is needed. The result is
// built in a local buffer, so out may be the same memory as a or b.
void bike_state_lerp(uint8_t *out, const uint8_t *a, const uint8_t *b, float tf) {
  double t = tf;
  uint8_t r[BIKE_STATE_SIZE];
  // Offset and byte count of the plain multi-byte fields: frame position, rider offset and engine
  // speed.
  static const int wide[][2] = {{0, 3}, {3, 3}, {6, 3}, {20, 2}, {22, 2}, {24, 2}, {37, 2}};
  for (const auto &w : wide) {
    double fa = get_frac(a + w[0], w[1]), fb = get_frac(b + w[0], w[1]);
    put_frac(r + w[0], w[1], fa + t * (fb - fa));
  }
  for (int i = 17; i <= 19; i++) {
    double fa = a[i] / 255.0, fb = b[i] / 255.0;
    put_frac(r + i, 1, fa + t * (fb - fa));
  }
  for (int at : {9, 26}) {
    dQuaternion qa, qb;
    get_quat(a + at, qa);
    get_quat(b + at, qb);
    double dotq = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
    // q and -q are the same rotation; flipping one when they point apart makes the blend take the
    // shorter way round.
    if (dotq < 0.0)
      for (int k = 0; k < 4; k++) qa[k] = -qa[k];
    dReal q[4];
    double n = 0.0;
    for (int k = 0; k < 4; k++) {
      q[k] = qa[k] + t * (qb[k] - qa[k]);
      n += q[k] * q[k];
    }
    n = sqrt(n);
    if (n > 0.0)
      for (int k = 0; k < 4; k++) q[k] /= n;
    else
      q[0] = 1.0, q[1] = q[2] = q[3] = 0.0;
    put_quat(r + at, q);
  }
  for (int i = 34; i <= 35; i++) {
    double fa = a[i] / 255.0, fb = b[i] / 255.0;
    // Fractions 0 and 1 are the same wheel angle, so a change is read as lying between 1/8 turn
    // back and 7/8 turn forward. From 0.9 to 0.1 the start becomes -0.1 and the wheel rolls on
    // through 0; a quarter of the way is -0.05, stored as 0.95. From 0.05 to 0.95 it rolls back by
    // 0.1.
    if (fb < fa - 0.125)
      fa -= 1.0;
    else if (fb > fa + 0.875)
      fb -= 1.0;
    double v = fa + t * (fb - fa);
    if (v < 0.0) v += 1.0;
    put_frac(r + i, 1, v);
  }
  int la = a[36] & 15, lb = b[36] & 15;
  int low = (int)(la + t * (lb - la));
  low = low < 0 ? 0 : low > 15 ? 15 : low;
  r[36] = (uint8_t)((a[36] & 0xF0) | low);
  memcpy(out, r, sizeof r);
}

void bike_state_history_clear(void) {
  for (int s = 0; s < RIDER_SLOTS; s++) {
    for (int i = 0; i < BIKE_HISTORY_SIZE; i++) {
      history[s].entry[i].tick = -1;
      memset(history[s].entry[i].state, 0, BIKE_STATE_SIZE);
    }
    history[s].newest = 0;
  }
  history_ready = 1;
}

// The ring overwrites its oldest entry once full. Only the newest entry is checked for a repeated
// tick, and bike_state_at_tick expects ticks to fall as it walks back, so states should be pushed
// in rising tick order.
void bike_state_history_push(int slot, int tick, const uint8_t *state) {
  if (slot < 0 || slot >= RIDER_SLOTS || !state) return;
  history_init();
  BikeStateHistory *h = &history[slot];
  if (h->entry[h->newest].tick == tick) return;
  h->newest = (h->newest + 1) % BIKE_HISTORY_SIZE;
  h->entry[h->newest].tick = tick;
  memcpy(h->entry[h->newest].state, state, BIKE_STATE_SIZE);
}

static int pack_live(int slot, uint8_t *out) {
  Bike *b = rider_bike[slot];
  bike_state_pack(b, out);
  return b != nullptr;
}

int bike_state_at_tick(int slot, uint8_t *out, int T) {
  if (slot < 0 || slot >= RIDER_SLOTS) {
    memset(out, 0, BIKE_STATE_SIZE);
    return 0;
  }
  history_init();
  const BikeStateHistory *h = &history[slot];
  int c = h->newest, i = 0;
  // Walks back from the newest entry to the first one older than T. Afterwards c is that entry and
  // d the one just after it; for T of 0 or more an empty entry also stops the walk, its tick being
  // -1.
  while (i < BIKE_HISTORY_SIZE && h->entry[c].tick >= T) {
    c = (c + BIKE_HISTORY_SIZE - 1) % BIKE_HISTORY_SIZE;
    i++;
  }
  int d = (c + 1) % BIKE_HISTORY_SIZE;
  const HistoryEntry *ec = &h->entry[c], *ed = &h->entry[d];
  // The newest entry is already older than T, so it is returned as it stands, with no prediction
  // forward.
  if (i == 0) {
    if (ec->tick < 0) return pack_live(slot, out);
    memcpy(out, ec->state, BIKE_STATE_SIZE);
    return 1;
  }
  if (i == BIKE_HISTORY_SIZE || (ec->tick < 0 && ed->tick < 0)) return pack_live(slot, out);
  // Covers an exact hit on d, and a T before the oldest stored state, where the ring is not yet
  // full and that oldest state is used.
  if (ec->tick < 0 || T >= ed->tick) {
    memcpy(out, ed->state, BIKE_STATE_SIZE);
  } else if (ec->tick < ed->tick && ec->tick < T) {
    // With entries at ticks 10 and 14, T = 11 blends at 0.25.
    bike_state_lerp(out, ec->state, ed->state, (float)(T - ec->tick) / (float)(ed->tick - ec->tick));
  } else {
    memcpy(out, ec->state, BIKE_STATE_SIZE);
  }
  return 1;
}

// Starts from body_pos rather than the bodies' current positions, so repeated calls with a growing
// n do not add up. The whole bike shifts by the frame's velocity times n / 128 seconds and keeps
// its rotations.
void bike_extrapolate(Bike *b, int n) {
  if (!b) return;
  const dReal *v = dBodyGetLinearVel(b->body[BIKE_FRAME]);
  double d[3] = {v[0] * n / 128.0, v[1] * n / 128.0, v[2] * n / 128.0};
  dVector3 down;
  // A rim radius along the frame's own downward direction, used to find the lowest point of the
  // rear wheel at the predicted place.
  dBodyVectorToWorld(b->body[BIKE_FRAME], 0, -b->model.rear_rim_radius, 0, down);
  const float *rw = b->body_pos[BIKE_REAR_WHEEL];
  double probe[3] = {rw[0] + d[0] + down[0], rw[1] + d[1] + down[1], rw[2] + d[2] + down[2]};
  double ground = bike_terrain_height((float)probe[0], (float)probe[2]);
  // Lifts the whole bike by the depth of that point below the ground: ground 5.0 and probe 4.8
  // raise it by 0.2. A bike above the ground is not pulled down.
  if (ground > probe[1]) d[1] += ground - probe[1];
  for (int i = 0; i < BIKE_BODY_COUNT; i++)
    dBodySetPosition(b->body[i], b->body_pos[i][0] + d[0], b->body_pos[i][1] + d[1], b->body_pos[i][2] + d[2]);
}
