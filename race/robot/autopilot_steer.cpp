// Robot steering and speed control: the followed line turned into a wanted lean
// and speed, the lean into steering, the speed into throttle, brakes and clutch.
// Steering works by lean: the steer input follows the roll-rate error at walking
// pace, and the force model's steering controller holds the front wheel at speed.
#include <math.h>
#include <string.h>

#include "race/race.h"
#include "race/robot/autopilot.h"
#include "race/robot/autopilot_local.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "world/terrain/terrain.h"

static const float kPi = 3.14159265358979f;

static int crashed(const Bike *b) { return b->crash_timer > 0; }

void autopilot_heading_frame(Bike *b, float H[3][3]) {
  float v[3];
  ap_get3(dBodyGetLinearVel(b->body[BIKE_FRAME]), v);
  float len = ap_len(v);
  float z[3] = {0.0f, 0.0f, 1.0f};
  if (len > 0.0f)
    for (int k = 0; k < 3; k++) z[k] = -v[k] / len;
  H[0][0] = z[2], H[0][1] = 0.0f, H[0][2] = -z[0];
  H[1][0] = 0.0f, H[1][1] = 1.0f, H[1][2] = 0.0f;
  H[2][0] = z[0], H[2][1] = z[1], H[2][2] = z[2];
}

void autopilot_rect_corners(float out[4][3], const float centre[3], const float H[3][3], float a, float b, float c,
                            float d) {
  const float lat[4] = {a, a, c, c}, lon[4] = {b, d, d, b};
  for (int i = 0; i < 4; i++)
    for (int k = 0; k < 3; k++) out[i][k] = centre[k] + lat[i] * H[0][k] + lon[i] * H[2][k];
}

float autopilot_curvature_to(Bike *b, const float target[3], float R, const float H[3][3]) {
  float c[3];
  ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), c);
  float d[3] = {target[0] - c[0], target[1] - c[1], target[2] - c[2]};
  double x = ap_dot(d, H[0]), y = -ap_dot(d, H[2]);
  if (y <= 0.0) return x >= 0.0 ? 10.0f : -10.0f;
  double r = R, ar = fabs(r);
  double D = sqrt((x - r) * (x - r) + y * y);
  double nx = x, ny = y;
  if (D > 0.0) {
    nx = r + ar * (x - r) / D;
    ny = ar * y / D;
  }
  // Aim three times as far from the present circle as the target is.
  double tx = x + 2.0 * (x - nx), ty = y + 2.0 * (y - ny);
  if (fabs(tx) < 0.000001) tx = tx < 0.0 ? -0.000001 : 0.000001;
  return (float)((tx * tx + ty * ty) / (2.0 * tx));
}

float autopilot_speed_target(Bike *b, float R, const float H[3][3], float v, float S, Bike *other) {
  float t = (float)(race_tick - gate_drop_tick) * (1.0f / 128.0f);
  if (t > 100.0f) t = 100.0f;
  float e = ap_clamp((t - 3.0f) / 2.0f, 0.0f, 1.0f) * ap_clamp((120.0f - t) / 100.0f, 0.0f, 1.0f);
  float pm[3], po[3], vo[3];
  ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), pm);
  ap_get3(dBodyGetPosition(other->body[BIKE_FRAME]), po);
  ap_get3(dBodyGetLinearVel(other->body[BIKE_FRAME]), vo);
  float dd[3] = {po[0] - pm[0], po[1] - pm[1], po[2] - pm[2]};
  float d = ap_len(dd);
  float w[3];
  for (int k = 0; k < 3; k++) w[k] = po[k] - (pm[k] + R * H[0][k]);
  float rem[3] = {vo[0], vo[1], vo[2]};
  float w2 = ap_dot(w, w);
  if (w2 > 0.0f) {
    float along = ap_dot(vo, w) / w2;
    for (int k = 0; k < 3; k++) rem[k] -= along * w[k];
  }
  float c = ap_dot(rem, H[2]) < 0.0f ? ap_len(rem) : 0.0f;
  float gap = 8.0f * e + 12.0f;
  if (d >= gap && c < S) {
    float a = (v - c) / 5.0f;  // seconds to match its speed braking at 5 ft/s^2
    float x = v * a - 2.5f * a * a - (a * c + d);
    if (x > -gap) {
      S = S + (c - S) * ap_clamp((x + gap) / 3.0f, 0.0f, 1.0f);
      for (int k = 0; k < 4; k++) b->picked_lines[k] = 0;  // this stretch does not test lines
    }
  }
  if (d < gap) S = fminf(S, (1.0f - 0.25f * e) * c);
  return S;
}

void autopilot_throttle_control(Bike *b, float v, float S) {
  if (!(b->rear_contact.depth > 0.0f)) {
    bike_front_brake_set(b, 0.0f);
    bike_rear_brake_set(b, 0.0f);
    bike_clutch_set(b, 1.0f);
    dBodyID frame = b->body[BIKE_FRAME];
    const dReal *av = dBodyGetAngularVel(frame);
    dVector3 wl;
    dBodyVectorFromWorld(frame, av[0], av[1], av[2], wl);
    float omega = (float)wl[0];
    float fy = (float)dBodyGetPosition(b->body[BIKE_FRONT_WHEEL])[1];
    float ry = (float)dBodyGetPosition(b->body[BIKE_REAR_WHEEL])[1];
    if ((ry <= fy || omega >= 0.0f) && omega >= -kPi / 4.0f) {
      bike_throttle_set(b, 0.0f);
      if (fy - ry > 1.0f && omega >= -kPi / 8.0f) {
        bike_clutch_set(b, 0.0f);
        bike_rear_brake_set(b, 1.0f);
      } else {
        bike_clutch_set(b, 0.125f);
      }
    } else {
      // nose dropping fast: the spinning rear wheel lifts it
      bike_throttle_set(b, crashed(b) ? 0.0f : 1.0f);
      bike_clutch_set(b, 0.125f);
    }
    return;
  }
  if (v < S - 1.0f) {
    bike_throttle_set(b, crashed(b) ? 0.0f : 1.0f);
    bike_front_brake_set(b, 0.0f);
    bike_rear_brake_set(b, 0.0f);
  } else if (v < S) {
    bike_throttle_set(b, 1.0f - (v - S + 1.0f));
    bike_front_brake_set(b, 0.0f);
    bike_rear_brake_set(b, 0.0f);
  } else {
    float brake = ap_clamp(v - S, 0.0f, 1.0f);
    bike_throttle_set(b, 0.0f);
    bike_front_brake_set(b, brake);
    bike_rear_brake_set(b, brake);
  }
  if (b->gear > 0) {
    bike_clutch_set(b, 1.0f);
  } else {
    float rpm = b->engine_speed * 9.549296f;
    bike_clutch_set(b, ap_clamp((rpm - (b->model.downshift_rpm - 1000.0f)) / 1000.0f, 0.0f, 1.0f));
  }
}

// 1 when segments a0-a1 and b0-b1 cross in the x-z plane.
static int straddles(const float P[3], const float Q[3], const float R[3], const float S[3]) {
  float nx = P[2] - Q[2], nz = Q[0] - P[0];
  int a = nx * (S[0] - Q[0]) + nz * (S[2] - Q[2]) >= 0.0f;
  int b = nx * (R[0] - P[0]) + nz * (R[2] - P[2]) >= 0.0f;
  return a != b;
}

// What the corridor test needs of one rider: its frame position and velocity,
// speed, heading frame, corridor and the half diagonal of the corridor.
struct RiderView {
  const Bike *bike;
  float pos[3], vel[3], speed, reach;
  float H[3][3], corners[4][3];
};

static void rider_view(Bike *b, RiderView *r) {
  r->bike = b;
  ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), r->pos);
  ap_get3(dBodyGetLinearVel(b->body[BIKE_FRAME]), r->vel);
  r->speed = ap_len(r->vel);
  float l = 4.0f + r->speed;
  r->reach = sqrtf(4.0f + l * l);
  autopilot_heading_frame(b, r->H);
  float c[3] = {r->pos[0], 0.0f, r->pos[2]};
  autopilot_rect_corners(r->corners, c, r->H, -2.0f, -(4.0f + r->speed), 2.0f, 4.0f);
}

// During the robots' pass of a world tick no frame moves (the force model only
// adds forces), so every robot can share one view of each rider.
static RiderView view_cache[RIDER_SLOTS];
static int view_cache_on, view_cache_tick;
static unsigned char view_cache_valid[RIDER_SLOTS];

void autopilot_views_begin(void) {
  view_cache_on = 1;
  view_cache_tick = race_tick;
  memset(view_cache_valid, 0, sizeof view_cache_valid);
}

void autopilot_views_end(void) { view_cache_on = 0; }

static const RiderView *view_of(int slot, Bike *b, RiderView *scratch) {
  if (!view_cache_on || view_cache_tick != race_tick) {
    rider_view(b, scratch);
    return scratch;
  }
  RiderView *v = &view_cache[slot];
  if (!view_cache_valid[slot] || v->bike != b) {
    rider_view(b, v);
    view_cache_valid[slot] = 1;
  }
  return v;
}

// The nearest rider ahead whose corridor crosses this robot's, or null.
Bike *autopilot_rider_in_the_way(Bike *b) {
  RiderView mine_scratch, theirs_scratch;
  const RiderView *me = nullptr;
  for (int s = 0; s < RIDER_SLOTS && !me; s++)
    if (rider_bike[s] == b) me = view_of(s, b, &mine_scratch);
  if (!me) {
    rider_view(b, &mine_scratch);
    me = &mine_scratch;
  }
  const float *pm = me->pos;
  Bike *best = nullptr;
  float best_d2 = 1000000.0f;
  for (int s = 0; s < RIDER_SLOTS; s++) {
    Bike *o = rider_bike[s];
    if (!o || o == b) continue;
    const RiderView *them = view_of(s, o, &theirs_scratch);
    const float *po = them->pos;
    float dx = po[0] - pm[0], dz = po[2] - pm[2];
    float d2 = dx * dx + dz * dz;
    if (!(d2 < best_d2)) continue;  // no nearer than the one already found
    // Corridors whose bounding circles do not meet cannot cross.
    float reach = me->reach + them->reach;
    if (d2 > reach * reach) continue;
    int counted = 0;
    for (int k = 0; k < 4 && !counted; k++) {
      const float *a0 = me->corners[k], *a1 = me->corners[(k + 1) & 3], *b0 = them->corners[k],
                  *b1 = them->corners[(k + 1) & 3];
      counted = straddles(a0, a1, b0, b1) && straddles(b0, b1, a0, a1);
    }
    // A rider on the same heading right in front has parallel edges that never
    // cross: one whose frame lies inside this corridor is in the way too.
    if (!counted) {
      float lat = dx * me->H[0][0] + dz * me->H[0][2], lon = dx * me->H[2][0] + dz * me->H[2][2];
      counted = fabsf(lat) <= 2.0f && lon >= -(4.0f + me->speed) && lon <= 4.0f;
    }
    if (!counted) continue;
    float ahead_mine = -(dx * me->H[2][0] + dz * me->H[2][2]);
    float ahead_theirs = -(-dx * them->H[2][0] - dz * them->H[2][2]);
    if (!(ahead_mine > ahead_theirs)) continue;
    best = o;
    best_d2 = d2;
  }
  return best;
}

static void followed_point(Bike *b, int i, float out[3]) {
  int n = ap_count(b);
  if (i >= n) i = n - 1;
  if (i < 0) i = 0;
  const LinePoint *p = &ap_points(b)[i];
  out[0] = p->x, out[1] = p->y, out[2] = p->z;
}

// Clamps the wanted lean to what the ground's bank and grip allow at (x, z).
static float grip_limit(Bike *b, float x, float z, float theta, float want) {
  const Terrain *t = terrain;
  if (!t || !t->heights || t->levels <= 0) return want;
  float n[3];
  terrain_normal_at(t, x, z, n);
  dVector3 nl;
  dBodyVectorFromWorld(b->body[BIKE_FRAME], n[0], n[1], n[2], nl);
  float beta = atan2f((float)nl[0], (float)nl[1]);
  int side = 1 << t->levels;
  float inv = 0.5f / t->spacing;
  int col = (int)ap_clamp(x * inv, 0.0f, (float)(side - 1)), row = (int)ap_clamp(z * inv, 0.0f, (float)(side - 1));
  int tile = t->tile_map ? t->tile_map[row * side + col] : 0;
  float mu = fminf(atanf(t->friction_value[tile][0]), 1.1780972f);
  float base = theta - beta;
  return ap_clamp(want, base - mu, base + mu);
}

void autopilot_steer_control(Bike *b) {
  if (race_tick - b->last_point_advance_tick > 3 * 128) {
    b->recovery_counter = 3;
    return;
  }
  bike_sit_dab_set(b, 0.0f);
  dBodyID frame = b->body[BIKE_FRAME];
  int n = ap_count(b);
  const LinePoint *p = ap_points(b);
  if (n <= 0) return;

  // 2. progress and the recorded speed there
  float u = autopilot_line_progress(b);
  int i = (int)u;
  if (i > n - 1) i = n - 1;
  int i1 = i + 1 < n ? i + 1 : n - 1;
  float c[3], vel[3];
  ap_get3(dBodyGetPosition(frame), c);
  ap_get3(dBodyGetLinearVel(frame), vel);
  float v = ap_len(vel);
  float si = fabsf(p[i].speed);
  float S = si + (fabsf(p[i1].speed) - si) * (u - (float)i);

  // 3. the next jump
  int k = ap_jump_ahead(b, i);
  float Tj = 1000000.0f;
  if (k >= 0) {
    float d[3] = {p[i].x - c[0], p[i].y - c[1], p[i].z - c[2]};
    Tj = 0.25f * (float)(k - i) + (v > 0.0f ? ap_len(d) / v : 1000000.0f);
  }

  // 4. load factor and the radius the present lean turns on
  float Ff = b->front_contact.depth > 0.0f ? (float)b->front_contact.feedback.f1[1] : 0.0f;
  float Fr = b->rear_contact.depth > 0.0f ? (float)b->rear_contact.feedback.f1[1] : 0.0f;
  float load = (Ff + Fr) / (32.0f * b->total_mass);
  float f = fmaxf(load - 1.0f, 1.0f);
  if (!isfinite(f)) f = 1.0f;
  float L = kPi / f;
  float theta = bike_roll_angle(frame);
  float tn = tanf(theta);
  // Upright the radius is huge rather than infinite, so that nothing downstream divides by zero.
  float tsafe = (theta >= 0.0f ? 1.0f : -1.0f) * fmaxf(fabsf(tn), 0.000001f);
  float R = -v * v / (32.0f * f * tsafe);
  float H[3][3];
  autopilot_heading_frame(b, H);

  // 5. a rider in the way
  Bike *other = autopilot_rider_in_the_way(b);
  if (other) S = autopilot_speed_target(b, R, H, v, S, other);

  // 6. aim point, steering gain and lean rate limit
  float aim[3], G;
  if (b->gates_passed == 0) {
    ap_line_at(b, u + 4.0f, aim);
    G = 4.0f;
  } else {
    int ns = 0;
    for (int m = 1; m <= 6 && i + m < n; m++) {
      float d[3] = {p[i + m].x - c[0], p[i + m].y - c[1], p[i + m].z - c[2]};
      float fwd = -ap_dot(d, H[2]), lat = ap_dot(d, H[0]);
      if (!(fwd > 0.0f && fabsf(lat) <= fwd * 0.125f)) break;
      ns++;
    }
    float g = ap_clamp((20.0f - (float)ns) / 17.0f, 0.0f, 1.0f);
    G = 4.0f * g;
    L = g * kPi / f;
    if (Tj >= 2.0f) {
      ap_line_at(b, u + (ns > 4 && fabsf(theta) < kPi / 8.0f ? 3.0f : 2.0f), aim);
    } else {
      float q = ap_clamp((2.0f - Tj) * 2.0f, 0.0f, 1.0f), a[3], pk[3], pk3[3];
      followed_point(b, i + 3, a);
      followed_point(b, k, pk);
      followed_point(b, k + 3, pk3);
      for (int m = 0; m < 3; m++) aim[m] = a[m] + (c[m] + (pk3[m] - pk[m]) - a[m]) * q;
    }
  }

  // 7. wanted lean, limited by bank and grip along the next points and under the front wheel
  float K = autopilot_curvature_to(b, aim, R, H);
  float want = atan2f(-v * v / K, 32.0f * f);
  float first = want;
  for (int m = 4; m >= 0; m--) {
    float q[3];
    followed_point(b, i + m, q);
    want = grip_limit(b, q[0], q[2], theta, want);
  }
  float wp[3], wv[3];
  ap_get3(dBodyGetPosition(b->body[BIKE_FRONT_WHEEL]), wp);
  ap_get3(dBodyGetLinearVel(b->body[BIKE_FRONT_WHEEL]), wv);
  want = grip_limit(b, wp[0] + 0.25f * wv[0], wp[2] + 0.25f * wv[2], theta, want);
  if (want != first) {
    S = fminf(S, sqrtf(tanf(fabsf(want)) * f * fabsf(K) * 32.0f));
    b->last_grip_limit_tick = race_tick;
  }

  // 8. throttle scale and lean target at low speed and before jumps
  float V = ap_len(b->front_contact.point_vel);
  float w = ap_clamp((16.0f - V) / 16.0f, 0.0f, 1.0f);
  float target = want;
  if (v < 7.5f) {
    target = 0.0f;
    w = 1.0f;
  } else if (v < 10.0f) {
    float bl = ap_clamp((v - 7.5f) * 0.4f, 0.0f, 1.0f);
    target *= bl;
    w = 1.0f - (1.0f - w) * bl;
  }
  if (Tj < 3.0f) {
    float q = ap_clamp((3.0f - Tj) / 2.0f, 0.0f, 1.0f);
    w += (1.0f - w) * q;
    S += (fmaxf(v, si + 2.0f) - S) * q;
    float lim = kPi / 2.0f - 1.3744469f * q;
    target = ap_clamp(target, -lim, lim);
    L += (kPi / 8.0f - L) * ap_clamp((3.0f - Tj) / 3.0f, 0.0f, 1.0f);
  }

  // 9. steering toward the wanted roll rate
  float r = (target - theta) * G;
  if ((theta >= 0.0f && r < 0.0f) || (theta < 0.0f && r >= 0.0f)) L *= 2.0f;
  r = ap_clamp(r, -L, L);
  const dReal *av = dBodyGetAngularVel(frame);
  dVector3 wl;
  dBodyVectorFromWorld(frame, av[0], av[1], av[2], wl);
  float omega = (float)wl[2];
  float e = ap_clamp(r - omega, -0.125f, 0.125f);
  float ctl = bike_steer_controller(b, bike_front_slip_angle(b));
  float steer = ctl;
  if (b->front_contact.depth > 0.0f) {
    float kk = ap_clamp((4.0f - V) / 4.0f, 0.0f, 1.0f);
    steer = ctl + (4.0f * (omega - r + e) - ctl) * kk;
  }
  if (!isfinite(steer)) steer = 0.0f;
  bike_steer_set(b, ap_clamp(steer, -1.0f, 1.0f));

  // 10. throttle, brakes and clutch, the throttle scaled and slew-limited
  if (!isfinite(S)) S = 0.0f;
  autopilot_throttle_control(b, v, S);
  float value = b->throttle * w;
  float last = b->last_throttle_output;
  if (race_tick - b->last_grip_limit_tick <= 16)
    value = ap_clamp(value, 0.0f, last + 0.03125f);
  else
    value = ap_clamp(value, last - 0.03125f, 1.0f);
  if (!isfinite(value)) value = 0.0f;
  b->last_throttle_output = value;
  bike_throttle_set(b, crashed(b) ? 0.0f : ap_clamp(value, 0.0f, 1.0f));
}
