// Robot riders: the per-tick auto pilot (flags, point advance, line picks and
// splicing, the start procedure, recovery) and the identity and personality tables.
#include <math.h>
#include <string.h>

#include "core/util/digest.h"
#include "platform/wexo.h"
#include "race/progress.h"
#include "race/race.h"
#include "race/robot/autopilot.h"
#include "race/robot/autopilot_local.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "world/track/gates.h"

// Steers robot riders one tick at a time. autopilot_step moves the target point along the bike's
// followed line, joins on another stored line when the end is near, and then lets the start
// procedure, the recovery or the line steering work the controls. The followed line, point_index
// and recovery_counter on the bike are shared by these steps, and splice shifts points and index
// together. Personality 0 means no auto pilot. The functions at the end find a point to aim at for
// the slow-speed assist, for humans as well as robots.
const AutoPilotPersonality autopilot_personalities[AUTOPILOT_PERSONALITIES] = {
    {"empty", 0, 0, 0.0f, 0.0f, 0.0f},
    {"bolmo", 0, 0, 1.0f, 0.2f, 0.4f},
    {"zerant", 2, 1, 10.0f, 0.2f, 0.4f},
    {"fesk", 1, 0, 10.0f, 0.0f, 0.1f},
    {"tester", 3, 3, 1.0f, 0.2f, 0.4f},
};

// Race set-up shuffles indices into this table and leaves the table alone. It looks rows up by
// their text: the first 20 bike names contain "125" and the others "250", and the numbers run from
// 20 to 99 without repeats, so a number finds exactly one row.
const RobotRiderIdentity robot_riders[ROBOT_RIDER_COUNT] = {
    {"20", "zerant", "kx125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"21", "zerant", "kx125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"22", "zerant", "kx125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"23", "zerant", "kx125", "@rider_body-alt1.png", nullptr, "@kx125-alt1.png", "@wheels-alt1.png"},
    {"24", "zerant", "kx125", "@rider_body-alt1.png", nullptr, nullptr, nullptr},
    {"25", "zerant", "yz125", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"26", "zerant", "yz125", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"27", "zerant", "yz125", "@rider_body-alt1.png", "@rider_head-alt2.png", "@yz125-alt1.png", "@wheels-alt1.png"},
    {"28", "zerant", "yz125", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"29", "zerant", "yz125", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"30", "zerant", "cr125", "@rider_body-alt3.png", nullptr, nullptr, nullptr},
    {"31", "zerant", "cr125", "@rider_body-alt1.png", "@rider_head-alt1.png", "@cr125-alt1.png", "@wheels-alt1.png"},
    {"32", "zerant", "cr125", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"33", "zerant", "cr125", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"34", "zerant", "cr125", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"35", "zerant", "rm125", "@rider_body-alt1.png", nullptr, "@rm125-alt1.png", "@wheels-alt1.png"},
    {"36", "zerant", "rm125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"37", "zerant", "rm125", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"38", "zerant", "rm125", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"39", "zerant", "rm125", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"40", "bolmo", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"41", "bolmo", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"42", "bolmo", "crf250", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"43", "bolmo", "crf250", nullptr, nullptr, nullptr, nullptr},
    {"44", "bolmo", "crf250", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"45", "bolmo", "kx250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"46", "bolmo", "kx250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"47", "bolmo", "kx250f", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"48", "bolmo", "kx250f", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"49", "bolmo", "kx250f", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"50", "bolmo", "rmz250", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"51", "bolmo", "rmz250", nullptr, nullptr, nullptr, nullptr},
    {"52", "bolmo", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"53", "bolmo", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"54", "bolmo", "yz250f", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"55", "bolmo", "yz250f", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"56", "bolmo", "yz250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"57", "bolmo", "yz250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"58", "bolmo", "yz250f", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"59", "bolmo", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"60", "zerant", "crf250", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"61", "zerant", "crf250", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"62", "zerant", "crf250", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"63", "zerant", "crf250", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"64", "zerant", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"65", "zerant", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"66", "zerant", "kx250f", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"67", "zerant", "kx250f", nullptr, nullptr, nullptr, nullptr},
    {"68", "zerant", "kx250f", "@rider_body-alt1.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"69", "zerant", "kx250f", "@rider_body-alt2.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"70", "zerant", "rmz250", "@rider_body-alt3.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"71", "zerant", "rmz250", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
    {"72", "zerant", "rmz250", "@rider_body-alt1.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"73", "zerant", "rmz250", "@rider_body-alt2.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"74", "zerant", "yz250f", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"75", "zerant", "yz250f", nullptr, nullptr, nullptr, nullptr},
    {"76", "zerant", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
    {"77", "zerant", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", nullptr, nullptr},
    {"78", "zerant", "yz250f", "@rider_body-alt3.png", "@rider_head-alt3.png", nullptr, nullptr},
    {"79", "zerant", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
    {"80", "fesk", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"81", "fesk", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@crf250-alt2.png", "@wheels-alt2.png"},
    {"82", "fesk", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"83", "fesk", "crf250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@crf250-alt2.png", "@wheels-alt2.png"},
    {"84", "fesk", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
    {"85", "fesk", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"86", "fesk", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"87", "fesk", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"88", "fesk", "kx250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@kx250f-alt1.png", "@wheels-alt1.png"},
    {"89", "fesk", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
    {"90", "fesk", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"91", "fesk", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@yz250f-alt2.png", "@wheels-alt2.png"},
    {"92", "fesk", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"93", "fesk", "yz250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@yz250f-alt2.png", "@wheels-alt2.png"},
    {"94", "fesk", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
    {"95", "fesk", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
    {"96", "fesk", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
    {"97", "fesk", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
    {"98", "fesk", "rmz250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@rmz250-alt1.png", "@wheels-alt1.png"},
    {"99", "fesk", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
};

const RobotRiderIdentity *robot_rider(int row) {
  return row >= 0 && row < ROBOT_RIDER_COUNT ? &robot_riders[row] : nullptr;
}

// The pointer can go stale when the line grows, so fetch it again after line_push.
LinePoint *ap_points(Bike *b) { return (LinePoint *)b->followed_line.data; }
int ap_count(Bike *b) { return b->followed_line.count; }

// Gives the point at a fractional index: u = 3.25 lies a quarter of the way from point 3 to point
// 4. An empty line gives the bike's own position.
void ap_line_at(Bike *b, float u, float out[3]) {
  int n = ap_count(b);
  if (n <= 0) {
    ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), out);
    return;
  }
  const LinePoint *p = ap_points(b);
  // Written as a negation so that NaN also lands on the first point.
  if (!(u > 0.0f)) u = 0.0f;
  // Ends here at the last point, so the p[i + 1] below stays in range.
  if (u >= (float)(n - 1)) {
    out[0] = p[n - 1].x, out[1] = p[n - 1].y, out[2] = p[n - 1].z;
    return;
  }
  int i = (int)u;
  float f = u - (float)i;
  out[0] = p[i].x + (p[i + 1].x - p[i].x) * f;
  out[1] = p[i].y + (p[i + 1].y - p[i].y) * f;
  out[2] = p[i].z + (p[i + 1].z - p[i].z) * f;
}

static int crashed(const Bike *b) { return b->crash_timer > 0; }

// A value in [0, 1) from the game's generator: its low 31 bits times 2^-31.
static float rng_unit(void) { return (float)((double)(rng_next() & 0x7FFFFFFFu) * (1.0 / 2147483648.0)); }

// Walks back from the target point to the first one that lies behind the bike along its forward
// axis. Point j gives j + 1, plus the share of the gap to the next point already covered: with
// point 6 lying 2 ft behind and point 7 lying 6 ft ahead the result is 7 + 2/8 = 7.25. The result
// is 0 when no point is behind.
float autopilot_line_progress(Bike *b) {
  int n = ap_count(b), pi = b->point_index;
  if (pi > n) pi = n;
  if (pi <= 0) return 0.0f;
  const LinePoint *p = ap_points(b);
  float c[3], f[3];
  ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), c);
  ap_forward(b->body[BIKE_FRAME], f);
  float d_next = 0.0f;
  int have_next = 0;
  for (int j = pi - 1; j >= 0; j--) {
    float d[3] = {p[j].x - c[0], p[j].y - c[1], p[j].z - c[2]};
    float dj = ap_dot(d, f);
    if (dj < 0.0f) {
      float r = (float)(j + 1);
      // When the very first point tested is already behind, there is no next point to measure
      // against, and no fraction is added.
      if (have_next && d_next > 0.0f) r += ap_clamp(-dj / (d_next - dj), 0.0f, 1.0f);
      return r;
    }
    d_next = dj;
    have_next = 1;
  }
  return 0.0f;
}

// Picks which kind of line a robot rides from its lead over second place. Only the leader has a
// gap; for the others it stays 0, which selects type_near. A leader further ahead than the
// personality's gap in seconds gets type_far.
int autopilot_skill_type(Bike *b) {
  int pers = b->personality;
  // A personality without a usable row falls back to row 1.
  if (pers <= 0 || pers >= AUTOPILOT_PERSONALITIES) pers = 1;
  const AutoPilotPersonality *ap = &autopilot_personalities[pers];
  int gap = 0;
  if (standings_count >= 2 && standings_live[0].slot == b->slot) {
    int s = standings_live[1].slot;
    Bike *runner = s >= 0 && s < RIDER_SLOTS ? rider_bike[s] : nullptr;
    if (runner) {
      int g = standings_live[1].gates - 1;
      // Both riders are timed at the last gate the runner-up passed, since the leader has a time
      // there too. Leader at tick 5000 and runner-up at 6408 make 1408 ticks, or 11 s.
      int theirs = bike_gate_tick(runner, g), mine = bike_gate_tick(b, g);
      if (theirs >= 1 && mine >= 1 && theirs > mine) gap = theirs - mine;
    }
  }
  return (float)gap * (1.0f / 128.0f) <= ap->gap ? ap->type_near : ap->type_far;
}

static void gear_for_start(Bike *b) {
  // Falls back to gear 0 when the model has no ratio for gear 1.
  bike_gear_set(b, b->model.gear_ratio[1] > 0.0f ? 1 : 0);
  // autopilot_step asks for auto shift on every tick, so the start has to switch it off again each
  // time.
  bike_auto_shift_set(b, 0);
}

// Lets the clutch in over a quarter of a second at full throttle; x is the time in seconds since
// the launch began. At x = 0.1, p is 0.4, which sets the clutch to 0.4 and sit/dab to 0.6. The
// start gear is held until p reaches 0.75, at 0.1875 s.
float autopilot_launch_control(Bike *b, float x) {
  float p = 4.0f * x;
  if (p < 0.0f) p = 0.0f;
  if (p < 0.75f) {
    gear_for_start(b);
  } else {
    bike_auto_shift_set(b, 1);
    if (p > 1.0f) p = 1.0f;
  }
  bike_throttle_set(b, crashed(b) ? 0.0f : 1.0f);
  bike_clutch_set(b, p);
  bike_sit_dab_set(b, 1.0f - p);
  bike_front_brake_set(b, 0.0f);
  bike_rear_brake_set(b, 0.0f);
  bike_steer_set(b, 0.0f);
  return p;
}

// Keeps the bike in place on both brakes with the clutch at 0, so the throttle can be blipped
// without moving off. A crashed rider gets neither throttle nor dab.
static void hold(Bike *b, float throttle) {
  bike_front_brake_set(b, 1.0f);
  bike_rear_brake_set(b, 1.0f);
  bike_clutch_set(b, 0.0f);
  bike_throttle_set(b, crashed(b) ? 0.0f : throttle);
  bike_steer_set(b, 0.0f);
  bike_sit_dab_set(b, crashed(b) ? 0.0f : 1.0f);
  gear_for_start(b);
}

// The launch keeps the following rule's distance from a rider straight ahead
// (a grid row behind another launches into it otherwise): within 12 ft the
// robot goes no faster than that rider. From rest the heading is the frame's
// own forward axis.
static void launch_give_way(Bike *b) {
  float c[3], f[3], vel[3];
  ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), c);
  ap_forward(b->body[BIKE_FRAME], f);
  // The heading is flattened to the ground and scaled to length 1, so the products below are feet
  // and feet per second. A bike pointing straight up has no heading and is left alone.
  float fl = sqrtf(f[0] * f[0] + f[2] * f[2]);
  if (!(fl > 0.0f)) return;
  f[0] /= fl, f[2] /= fl;
  ap_get3(dBodyGetLinearVel(b->body[BIKE_FRAME]), vel);
  // S holds the speed of the slowest rider in the way; the huge start value means the lane is
  // free.
  float v = vel[0] * f[0] + vel[2] * f[2], S = 1.0e6f;
  for (int s = 0; s < RIDER_SLOTS; s++) {
    Bike *o = rider_bike[s];
    if (!o || o == b) continue;
    const dReal *po = dBodyGetPosition(o->body[BIKE_FRAME]);
    float dx = (float)po[0] - c[0], dz = (float)po[2] - c[2];
    // Distance along the heading, and distance to the side of it; the lane reaches 2 ft to each
    // side.
    float ahead = dx * f[0] + dz * f[2], lat = dx * f[2] - dz * f[0];
    if (!(ahead > 0.0f && ahead < 12.0f && fabsf(lat) <= 2.0f)) continue;
    const dReal *vo = dBodyGetLinearVel(o->body[BIKE_FRAME]);
    // Only the other rider's speed along this heading counts, and one rolling backwards counts as
    // standing.
    S = fminf(S, fmaxf((float)vo[0] * f[0] + (float)vo[2] * f[2], 0.0f));
  }
  if (v >= S) {
    // At or above that speed the brakes grow with the excess: 0.4 ft/s too fast gives 0.4 brake,
    // and 1 ft/s or more gives full brake.
    float brake = ap_clamp(v - S, 0.0f, 1.0f);
    bike_throttle_set(b, 0.0f);
    bike_front_brake_set(b, brake);
    bike_rear_brake_set(b, brake);
  } else if (v >= S - 1.0f) {
    // In the last foot per second below S the throttle fades out: at S - 0.25 it is 0.25.
    bike_throttle_set(b, crashed(b) ? 0.0f : 1.0f - (v - S + 1.0f));
  }
}

// The start procedure; 1 while it drives the controls this tick.
static int start_procedure(Bike *b) {
  float t = (float)race_tick * (1.0f / 128.0f), D = (float)gate_drop_tick * (1.0f / 128.0f);
  float W = (float)robot_warmup_ticks * (1.0f / 128.0f);
  // From five seconds after the gate drop the start is over for everyone, whatever the timer
  // holds.
  if (!(t < D + 5.0f)) return 0;
  // The timer has several meanings in turn. 0 means not yet set. In the warm-up a positive value
  // is the time the next blip starts, and a negative one is the time the current blip ends, with
  // the sign flipped. After the warm-up it is the time the current waiting stage ends.
  float &T = b->start_timer;
  // The first blip comes somewhere within the first two seconds, so the robots don't rev in step.
  if (T == 0.0f) T = (float)((double)(rng_next() & 0x7FFFFFFFu) * (1.0 / 1073741824.0));
  if (t < W) {
    // warm-up: blip the throttle for 0.25-0.75 s every 2-2.5 s
    float throttle;
    if (T < 0.0f) {
      throttle = 1.0f;
      // The wait is cut off at the end of the warm-up, so no new blip is planned beyond it.
      if (t > -T) T = fminf(t + 2.0f + 0.5f * rng_unit(), W);
    } else {
      throttle = 0.0f;
      if (t > T) T = -(t + 0.25f + 0.5f * rng_unit());
    }
    hold(b, throttle);
    bike_sit_dab_set(b, crashed(b) ? 0.0f : 1.0f);
    return 1;
  }
  // Runs once after the warm-up, whatever the blips left in the timer: with a 5 s warm-up the new
  // time lies between 5.125 and 5.5 s. Until then the robot waits without throttle.
  if (!(T > W)) T = W + 0.125f + 0.375f * rng_unit();
  if (T < D) {
    if (t < T) {
      hold(b, 0.0f);
      return 1;
    }
    // The second stage ends at the gate drop plus a random reaction time: limits of 0.2 and 0.4
    // with a drop at 14 s give 14.2 to 14.4 s. The timer is then no longer below D, so the draw
    // isn't repeated. The table is indexed directly, relying on the range check in autopilot_step.
    T = D + autopilot_personalities[b->personality].reaction_min +
        (autopilot_personalities[b->personality].reaction_max - autopilot_personalities[b->personality].reaction_min) *
            rng_unit();
  }
  if (t < T) {
    // Full throttle against the brakes until the robot reacts.
    hold(b, 1.0f);
    return 1;
  }
  if (t < T + 2.0f) {
    autopilot_launch_control(b, t - T);
    // Must follow the launch control, because it overwrites the throttle and brakes set there.
    launch_give_way(b);
    return 1;
  }
  return 0;
}

// Squared distance on the ground, ignoring height; callers compare it with squared limits and save
// the root.
static float hdist2(float ax, float az, float bx, float bz) {
  float dx = ax - bx, dz = az - bz;
  return dx * dx + dz * dz;
}

// Moves the target on by at most one point per tick once the bike is near enough. The distance
// ignores height, so a bike in the air over its line still advances.
static void point_advance(Bike *b) {
  int n = ap_count(b);
  if (b->point_index >= n) return;
  const LinePoint *p = ap_points(b);
  const LinePoint *P = &p[b->point_index];
  float c[3];
  ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), c);
  // Right after going off its line a robot has to come closer before a point counts.
  float reach = b->recovery_counter == 3 ? 30.0f : 60.0f;
  float d2 = hdist2(P->x, P->z, c[0], c[2]);
  if (!(d2 < reach * reach)) return;
  // Within 4 ft the point counts as reached, whichever way the line runs there.
  if (d2 > 16.0f && b->point_index > 0) {
    const LinePoint *Q = &p[b->point_index - 1];
    float f[3];
    ap_forward(b->body[BIKE_FRAME], f);
    // A point the bike has not reached on a stretch that runs against it waits.
    if (hdist2(P->x, P->z, Q->x, Q->z) > 1.0f && (P->x - Q->x) * f[0] + (P->y - Q->y) * f[1] + (P->z - Q->z) * f[2] < 0.0f)
      return;
  }
  b->point_index++;
  // The recovery measures how long a robot has been stuck from this tick.
  b->last_point_advance_tick = race_tick;
  if (b->point_index >= n) {
    b->point_index = 0;
    // A used-up line is emptied, so the pick later in the same step starts with a fresh one.
    b->followed_line.count = 0;
  }
  // Recovery set to 3 ends after three more points are reached, unless it is raised again
  // meanwhile.
  if (b->recovery_counter > 0) b->recovery_counter--;
}

// Appends point copies to the followed line (dropped when it cannot grow).
static void line_push(Bike *b, const LinePoint *p) { growvec_append(&b->followed_line, p); }

// Joins a stored line to the end of the followed one and bends the last few old points into a
// smooth curve toward it. The stored line must have at least one point.
static void splice(Bike *b, const LineSlot *l, int section) {
  GrowVec *v = &b->followed_line;
  if (b->point_index > 30) {
    // Keeps at most 30 passed points so the line can't grow all race long. At point_index 45, the
    // first 15 points are dropped and the index becomes 30, still on the same point.
    int drop = b->point_index - 30;
    LinePoint *p = ap_points(b);
    memmove(p, p + drop, (size_t)(v->count - drop) * sizeof(LinePoint));
    v->count -= drop;
    b->point_index = 30;
  }
  if (v->count == 0)
    for (int k = 0; k < 5; k++) line_push(b, &l->points[0]);
  // Index where the new line begins.
  int J = v->count;
  for (int k = 0; k < l->count; k++) line_push(b, &l->points[k]);
  if (v->count < J + l->count) return;  // out of memory: keep what fitted unblended
  // Fetched again, because the pushes may have moved the points.
  LinePoint *p = ap_points(b);
  // Starts five points before the join, but never before the target, so the stretch already ridden
  // stays put.
  int b0 = J - 5 > b->point_index ? J - 5 : b->point_index;
  // Points with a negative speed are airborne; a join that starts or ends in a jump is left as it
  // is. At least one point must lie between the two ends.
  if (b0 < J && p[b0].speed >= 0.0f && p[J].speed >= 0.0f && J - b0 > 1) {
    float span = (float)(J - b0);
    float P0[3], T0[3], P1[3] = {p[J].x, p[J].y, p[J].z}, T1[3] = {0, 0, 0};
    // With no point before the start to take a direction from, the curve leaves from the bike
    // itself along its forward axis, reckoning 7.5 ft per point: 37.5 ft for five.
    if (b0 == 0) {
      float f[3];
      ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), P0);
      ap_forward(b->body[BIKE_FRAME], f);
      for (int k = 0; k < 3; k++) T0[k] = f[k] * 7.5f * (float)J;
    } else {
      P0[0] = p[b0].x, P0[1] = p[b0].y, P0[2] = p[b0].z;
      // A step between neighbouring points times the number of steps gives the tangent a curve
      // running from 0 to 1 needs.
      T0[0] = (p[b0].x - p[b0 - 1].x) * span;
      T0[1] = (p[b0].y - p[b0 - 1].y) * span;
      T0[2] = (p[b0].z - p[b0 - 1].z) * span;
    }
    if (J + 1 < v->count) {
      T1[0] = (p[J + 1].x - p[J].x) * span;
      T1[1] = (p[J + 1].y - p[J].y) * span;
      T1[2] = (p[J + 1].z - p[J].z) * span;
    }
    float s0 = p[b0].speed, s1 = p[J].speed, r0 = p[b0].roll, r1 = p[J].roll;
    for (int k = b0 + 1; k < J; k++) {
      // Cubic Hermite weights: at s = 0 only the start point counts and at s = 1 only the join, so
      // the curve meets both ends. With b0 = 25 and J = 30, point 27 has s = 0.4.
      float s = (float)(k - b0) / span, s2 = s * s, s3 = s2 * s;
      float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
      p[k].x = h00 * P0[0] + h10 * T0[0] + h01 * P1[0] + h11 * T1[0];
      p[k].y = h00 * P0[1] + h10 * T0[1] + h01 * P1[1] + h11 * T1[1];
      p[k].z = h00 * P0[2] + h10 * T0[2] + h01 * P1[2] + h11 * T1[2];
      // Takes the lower of the two speeds, so the blend never speeds up a slow point.
      p[k].speed = fminf(p[k].speed, s0 + (s1 - s0) * s);
      p[k].roll = r0 + (r1 - r0) * s;
    }
  }
  if (section == 0) {
    // The first pick of the race starts past the grid copies, with the stuck
    // timers held off until 30 s.
    int n = v->count, k = 0;
    for (; k < n; k++) {
      float dx = p[k].x - p[0].x, dy = p[k].y - p[0].y, dz = p[k].z - p[0].z;
      if (dx * dx + dy * dy + dz * dz > 100.0f) break;
    }
    // The target becomes the first point more than 10 ft from the start of the line, or the last
    // one if none is that far.
    b->point_index = k < n ? k : n - 1;
    // 30 s in ticks; until then the time since the last advance comes out negative, and no stuck
    // limit is reached.
    b->last_point_advance_tick = 3840;
  }
}

// Chooses the stored line for the next section. Each slot's score is a weight for how quick the
// chain of lines through it is, lowered if it was picked recently, plus a bonus for how well it
// continues the current line. The winner is stamped, remembered and spliced on.
static void line_pick(Bike *b) {
  int s = b->followed_section;
  int r = line_row_of_section(s);
  if (r < 0) return;
  LineSlot *row = line_slots[r];
  int any = 0;
  for (int i = 0; i < LINE_SLOTS && !any; i++) any = row[i].count > 0;
  if (!any) return;

  int type = autopilot_skill_type(b);
  // Static work tables: a second call overwrites them, so nothing may keep a pointer into them.
  static int32_t T[LINE_SLOTS][LINE_SLOTS];
  static uint8_t work[7 * LINE_SLOTS * LINE_SLOTS];
  line_chain_dp(work, T, s, 8, type);
  float w[LINE_SLOTS];
  int32_t m[LINE_SLOTS], M = LINE_CHAIN_NONE;
  for (int j = 0; j < LINE_SLOTS; j++) {
    m[j] = LINE_CHAIN_NONE;
    // The lowest cost of any chain through slot j; M is the lowest of all slots.
    for (int n = 0; n < LINE_SLOTS; n++)
      if (T[j][n] < m[j]) m[j] = T[j][n];
    if (m[j] < M) M = m[j];
  }
  // The quickest slot weighs 1 and the others less in proportion: 2400 against 3000 gives 0.8. A
  // cost of zero or less counts as 1, which avoids the division.
  for (int j = 0; j < LINE_SLOTS; j++) w[j] = m[j] > 0 ? (float)M / (float)m[j] : 1.0f;
  if (type >= 0 && type <= 2) {
    int32_t id = line_picks[type * lines_rows() + r];
    // The stored favourite gains weight slowly, from nothing at 40 s to full at 60 s of race time.
    // At 50 s f is 0.5 and lifts a weight of 0.8 to 0.9.
    float f = ap_clamp(((float)race_tick * (1.0f / 128.0f) - 40.0f) * 0.05f, 0.0f, 1.0f);
    for (int j = 0; j < LINE_SLOTS; j++)
      if (id != 0 && row[j].id == id) w[j] = w[j] + (1.0f - w[j]) * f;
  }
  // In the first row the weights are squeezed toward 1 (0.5 becomes 0.9), so closeness to the bike
  // decides more.
  if (r == 0)
    for (int j = 0; j < LINE_SLOTS; j++) w[j] = 0.8f + 0.2f * w[j];

  float h[LINE_SLOTS];
  int n = ap_count(b);
  const LinePoint *fp = ap_points(b);
  // With fewer than three points there is no curve to continue, so the lines are judged by how
  // near they begin to the bike.
  if (n < 3) {
    float c[3];
    ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), c);
    for (int j = 0; j < LINE_SLOTS; j++) {
      h[j] = 0.0f;
      if (row[j].count <= 0) continue;
      float d[3] = {row[j].points[0].x - c[0], row[j].points[0].y - c[1], row[j].points[0].z - c[2]};
      // 1 within 4 ft, falling to 0 at 100 ft. The cube favours near lines strongly: 52 ft gives
      // 0.5 and a bonus of 10 * 0.125 = 1.25.
      float q = ap_clamp((100.0f - ap_len(d)) / 96.0f, 0.0f, 1.0f);
      h[j] = 10.0f * q * q * q;
    }
  } else {
    LinePoint Z = line_circle_extrapolate(&fp[n - 3], &fp[n - 2], &fp[n - 1]);
    // Distance from Z to the end of the current line. A candidate fits when its first two points
    // lie about as far from Z, that is, when they carry on the same circle.
    float R0 = sqrtf(hdist2(Z.x, Z.z, fp[n - 1].x, fp[n - 1].z)), s0 = fabsf(fp[n - 1].speed);
    for (int j = 0; j < LINE_SLOTS; j++) {
      h[j] = 0.0f;
      if (row[j].count < 2) continue;
      const LinePoint *q = row[j].points;
      float d0 = sqrtf(hdist2(Z.x, Z.z, q[0].x, q[0].z)), d1 = sqrtf(hdist2(Z.x, Z.z, q[1].x, q[1].z));
      // Only arriving too fast is punished: up to 10 ft/s over the candidate's first speed gives
      // 1, 12 gives 0.6 and 15 gives 0.
      float a = ap_clamp((s0 - fabsf(q[0].speed) - 15.0f) * -0.2f, 0.0f, 1.0f);
      // 1 while the distances differ by up to 1.5 ft, 0 from 5 ft on.
      float bb = ap_clamp((fabsf(R0 - d0) - 5.0f) * -0.2857143f, 0.0f, 1.0f);
      // 1 while the two first points differ by up to 1 ft in distance, 0 from 3 ft on.
      float c = ap_clamp((fabsf(d1 - d0) - 3.0f) * -0.5f, 0.0f, 1.0f);
      float bc = bb * c;
      // Any factor at 0 cancels the bonus, and the cube makes the shape count for more than the
      // speed.
      h[j] = a * bc * bc * bc;
    }
  }

  int best = 0;
  float best_score = 0.0f;
  for (int j = 0; j < LINE_SLOTS; j++) {
    float since = (float)(race_tick - row[j].last_picked_tick) * (1.0f / 128.0f);
    // A line picked 1.5 s ago has half its weight, and one picked this tick none, which spreads
    // robots over the lines. The bonus for a good fit isn't lowered.
    float score = w[j] * ap_clamp(since / 3.0f, 0.0f, 1.0f) + h[j];
    if (score > best_score) {
      best_score = score;
      best = j;
    }
  }
  if (debug_level)
    wexo_log("auto pilot: picking %d score = %f match = %f last_picked = %f\n", best, (double)w[best], (double)h[best],
             (double)((float)(race_tick - row[best].last_picked_tick) * (1.0f / 128.0f)));
  LineSlot *chosen = &row[best];
  chosen->last_picked_tick = race_tick;
  if (chosen->count > 0) {
    const LinePoint *e = &chosen->points[chosen->count - 1];
    for (int j = 0; j < LINE_SLOTS; j++) {
      if (row[j].count <= 0 || j == best) continue;
      const LinePoint *q = &row[j].points[row[j].count - 1];
      float dx = q->x - e->x, dy = q->y - e->y, dz = q->z - e->z;
      // Lines that end within 3 ft of the chosen one lead to the same spot, so they are marked as
      // taken too.
      if (dx * dx + dy * dy + dz * dz < 9.0f) row[j].last_picked_tick = race_tick;
    }
  }
  // Slot 0 is the answer when nothing scores, and it may be empty. The section then stays the
  // same, and the pick is tried again on a later tick.
  if (chosen->count <= 0) return;
  // Keeps the ids of the last four sections; section 6 goes into entry 2.
  b->picked_lines[s & 3] = chosen->id;
  b->followed_section = s + 1;
  splice(b, chosen, s);
}

// First index in i .. min(i + 20, count) - 1 where two followed points in a row
// are airborne, or -1.
int ap_jump_ahead(Bike *b, int i) {
  int n = ap_count(b);
  const LinePoint *p = ap_points(b);
  int end = i + 20 < n ? i + 20 : n;
  for (int k = i < 0 ? 0 : i; k < end; k++)
    if (k + 1 < n && p[k].speed < 0.0f && p[k + 1].speed < 0.0f) return k;
  return -1;
}

// Brings a robot that left its line back in three stages by the time since it last reached a
// point: up to 19 s it rides, after that it is walked, and after 40 s it gets another target.
static void recovery(Bike *b) {
  int n = ap_count(b);
  if (n <= 0) return;
  if (race_tick - b->last_point_advance_tick > 40 * 128) {
    b->recovery_counter = 3;
    // The tick picks a point anywhere on the line: tick 9613 with 50 points gives point 13.
    // Resetting the time below sends the robot back to the riding stage.
    b->point_index = race_tick % n;
    if (b->point_index < 0) b->point_index += n;
    b->last_point_advance_tick = race_tick;
  }
  dBodyID frame = b->body[BIKE_FRAME];
  const LinePoint *P = &ap_points(b)[b->point_index < n ? b->point_index : n - 1];
  float vel[3];
  ap_get3(dBodyGetLinearVel(frame), vel);
  float v = ap_len(vel);
  if (race_tick - b->last_point_advance_tick <= 19 * 128) {
    int i = (int)autopilot_line_progress(b);
    int k = ap_jump_ahead(b, i);
    float theta = bike_roll_angle(frame);
    dVector3 wl;
    const dReal *av = dBodyGetAngularVel(frame);
    dBodyVectorFromWorld(frame, av[0], av[1], av[2], wl);
    // Spin about the bike's own long axis, the rate at which the lean changes.
    float omega = (float)wl[2];
    float A = 0.5f;
    bike_sit_dab_set(b, 0.0f);
    if (v < 10.0f) {
      bike_sit_dab_set(b, 1.0f);
      // The lean limit grows with speed without a jump: 1/6 up to 10 ft/s, 1/3 at 15 and 1/2 from
      // 20 on.
      A = 1.0f / 6.0f;
    } else if (v < 20.0f) {
      A = (1.0f / 3.0f + (v - 10.0f) / 15.0f) * 0.5f;
    }
    // A slow bike that is leaned over creeps at 5 ft/s until it is upright, since more speed would
    // widen its turn.
    float target = v < 10.0f && fabsf(theta) > 1.0f / 6.0f ? 5.0f : 15.0f;
    dVector3 rel;
    // The target in the bike's own frame, where -z is ahead and x is to the side.
    dBodyGetPosRelPoint(frame, P->x, P->y, P->z, rel);
    float x = (float)rel[0], z = (float)rel[2];
    float a;
    if (fabsf(x) <= -z)
      a = ap_clamp(0.5f * x / z, -A, A);
    else
      a = x < 0.0f ? A : -A;
    // Stays in recovery while the target is more than about 14 degrees off, or a jump lies within
    // the next 8 points, which needs the bike lined up first.
    if (-z < 4.0f * fabsf(x) || (k >= i && k <= i + 8)) b->recovery_counter = 3;
    // Steers by the gap between the wanted and the actual lean rate; the wanted rate is four times
    // the missing lean, held within 4 rad/s.
    bike_steer_set(b, ap_clamp(2.0f * (omega - ap_clamp(4.0f * (a - theta), -4.0f, 4.0f)), -1.0f, 1.0f));
    // The following rule holds here too: two robots finding their way back
    // to one line would otherwise ride into each other.
    Bike *o = autopilot_rider_in_the_way(b);
    if (o) {
      // Keeps the sign of the lean but never lets the tangent reach 0, as the turn radius below
      // divides by it.
      float tsafe = (theta >= 0.0f ? 1.0f : -1.0f) * fmaxf(fabsf(tanf(theta)), 0.000001f);
      float H[3][3];
      autopilot_heading_frame(b, H);
      // The radius comes from speed and lean with gravity at 32 ft/s²: 16 ft/s at a lean of 0.5
      // turns in about 15 ft.
      target = autopilot_speed_target(b, -v * v / (32.0f * tsafe), H, v, target, o);
    }
    autopilot_throttle_control(b, v, target);
    return;
  }
  // Walking the bike back to its line.
  float wpos[3];
  ap_get3(dBodyGetPosition(b->body[BIKE_FRONT_WHEEL]), wpos);
  float d[3] = {P->x - wpos[0], P->y - wpos[1], P->z - wpos[2]};
  float len = ap_len(d);
  float target[3] = {0, 0, 0};
  // A wheel already on the point has no direction to go in and keeps a target velocity of zero.
  if (len > 0.0f)
    for (int q = 0; q < 3; q++) target[q] = d[q] / len * 5.0f;
  bike_body_match_velocity(b->body[BIKE_FRONT_WHEEL], 2000.0f, target);
  // Carries half the bike's weight, taking gravity as 32 ft/s², so the pull on the front wheel can
  // move it.
  dBodyAddForce(frame, 0.0, 16.0 * b->total_mass, 0.0);
  float ang = (float)dJointGetHingeAngle(b->joint[BIKE_STEERING]);
  float rate = (float)dJointGetHingeAngleRate(b->joint[BIKE_STEERING]);
  // Turns the bars back to the middle; the rate term damps the swing.
  bike_steer_set(b, ap_clamp(-(ang + rate) * 0.25f, -1.0f, 1.0f));
  bike_sit_dab_set(b, crashed(b) ? 0.0f : 1.0f);
  bike_throttle_set(b, 0.0f);
  bike_clutch_set(b, 0.0f);
  bike_front_brake_set(b, 0.0f);
  bike_rear_brake_set(b, 0.0f);
}

// Called with a bike that is no robot, it does nothing. The range check also covers the table
// lookups in the start procedure.
void autopilot_step(Bike *b) {
  if (!b || b->personality <= 0 || b->personality >= AUTOPILOT_PERSONALITIES) return;
  b->flags |= BIKE_FLAG_STOP_WHEELIE_ENGINE | BIKE_FLAG_STOP_WHEELIE_BRAKE | BIKE_FLAG_FRONT_ABS |
              BIKE_FLAG_REAR_ABS | BIKE_FLAG_AUTO_SHIFT;
  point_advance(b);
  // Picks ahead with 10 points or fewer left, so the splice still has old points to bend. A
  // finished robot gets no new line and runs out of points.
  if (b->point_index >= ap_count(b) - 10 && line_slots && !b->finished) line_pick(b);
  // Without a line the bike is stopped, even during the start.
  if (b->point_index >= ap_count(b)) {
    bike_throttle_set(b, 0.0f);
    bike_clutch_set(b, 0.0f);
    bike_front_brake_set(b, 1.0f);
    bike_rear_brake_set(b, 1.0f);
    bike_steer_set(b, 0.0f);
    bike_sit_dab_set(b, 1.0f);
    return;
  }
  if (start_procedure(b)) return;
  if (b->recovery_counter == 0)
    autopilot_steer_control(b);
  else
    recovery(b);
}

// ---- the slow-speed assist's target ----

static int next_gate(Bike *b, float out[3]) {
  // Gives 0 when the rider's next position has no gate, and callers must then use another point.
  int g = gates_sequence_gate(b->gates_passed);
  if (g < 0 || g >= timing_gate_count || !gate_table) return 0;
  out[0] = gate_table[g].pos[0], out[1] = gate_table[g].pos[1], out[2] = gate_table[g].pos[2];
  return 1;
}

// The best stored line of a row: points and the lowest recorded section time.
static const LineSlot *best_line(int row) {
  if (row < 0 || row >= lines_rows()) return nullptr;
  const LineSlot *best = nullptr;
  for (int i = 0; i < LINE_SLOTS; i++) {
    const LineSlot *l = &line_slots[row][i];
    // On equal times the lower slot wins, because only a strictly lower time replaces it.
    if (l->count > 0 && (!best || l->section_time < best->section_time)) best = l;
  }
  return best;
}

static void human_target(Bike *b, float out[3], int k, int sections) {
  // k counts how many sections ahead the search is; after two of them, or without a usable line,
  // the next gate is the target.
  const LineSlot *l = k > 1 ? nullptr : best_line(line_row_of_section(sections + k));
  if (!l || l->count < 2) {
    if (!next_gate(b, out)) ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), out);
    return;
  }
  float c[3];
  ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), c);
  int near = 0;
  float nd = 0.0f;
  for (int i = 0; i < l->count; i++) {
    float dx = l->points[i].x - c[0], dy = l->points[i].y - c[1], dz = l->points[i].z - c[2];
    float d = dx * dx + dy * dy + dz * dz;
    if (i == 0 || d < nd) nd = d, near = i;
  }
  // Nearest to the last point means this line is used up, so the search goes on in the next
  // section.
  if (near == l->count - 1) {
    human_target(b, out, k + 1, sections);
    return;
  }
  const LinePoint *p = &l->points[near];
  int ahead = near + 4;
  if (ahead >= l->count) {
    // one second on runs into the next section's best line
    const LineSlot *n = best_line(line_row_of_section(sections + k + 1));
    if (n && n->count > 0) {
      // With 20 points and the nearest at 18, index 22 becomes point 2 of the next line, or its
      // last point if it is shorter. Without a next line the nearest point stays the target.
      int j = ahead - l->count;
      p = &n->points[j < n->count ? j : n->count - 1];
    }
  } else {
    p = &l->points[ahead];
  }
  out[0] = p->x, out[1] = p->y, out[2] = p->z;
}

// Robots aim at their current target point and humans at the best stored line. Both fall back to
// the next gate and then to the bike's own position, so out is filled in every case.
void autopilot_target_point(Bike *b, float out[3], int k) {
  if (b->personality > 0) {
    if (b->point_index >= 0 && b->point_index < ap_count(b)) {
      const LinePoint *p = &ap_points(b)[b->point_index];
      out[0] = p->x, out[1] = p->y, out[2] = p->z;
    } else if (!next_gate(b, out)) {
      ap_get3(dBodyGetPosition(b->body[BIKE_FRAME]), out);
    }
    return;
  }
  human_target(b, out, k, race_sections_passed(b->gates_passed));
}
