// Bike collisions with the track objects (through the 8x8 object grid) and
// with other bikes. The grid covers the central three quarters of the terrain;
// everything outside falls into the border cells.
#include <math.h>

#include <initializer_list>
#include <string.h>

#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/crash.h"
#include "sim/physics/objgrid.h"
#include "sim/physics/physics.h"
#include "sim/physics/shape.h"
#include "world/terrain/terrain.h"
#include "world/track/objects.h"

static GrowVec grid_cells[OBJGRID_CELLS * OBJGRID_CELLS];
static GrowVec scratch[2];
static int grid_ready;

static void grid_setup(void) {
  if (grid_ready) return;
  for (GrowVec &c : grid_cells) growvec_init(&c, (int32_t)sizeof(int32_t));
  for (GrowVec &s : scratch) growvec_init(&s, (int32_t)sizeof(int32_t));
  grid_ready = 1;
}

int objgrid_cell(float v) {
  float w = terrain->world_size;
  float f = floorf(((v / w) - 0.125f) * (4.0f / 3.0f) * (float)OBJGRID_CELLS);
  // NaN and the infinities (no terrain, a blown-up body) land in the border cells.
  if (!(f >= 0.0f)) return 0;
  if (f > (float)(OBJGRID_CELLS - 1)) return OBJGRID_CELLS - 1;
  return (int)f;
}

const GrowVec *objgrid_cell_list(int cx, int cz) {
  grid_setup();
  if (cx < 0 || cx >= OBJGRID_CELLS || cz < 0 || cz >= OBJGRID_CELLS) return NULL;
  return &grid_cells[cz * OBJGRID_CELLS + cx];
}

void objgrid_insert(int i) {
  grid_setup();
  if (i < 0 || i >= track_statues.count) return;
  const TrackObjectInstance *s = &((const TrackObjectInstance *)track_statues.data)[i];
  if (!s->shape) return;
  float b = shape_radius(s->shape);
  int x0 = objgrid_cell(s->x - b), x1 = objgrid_cell(s->x + b);
  int z0 = objgrid_cell(s->z - b), z1 = objgrid_cell(s->z + b);
  int32_t v = i;
  for (int cz = z0; cz <= z1; cz++)
    for (int cx = x0; cx <= x1; cx++) growvec_append(&grid_cells[cz * OBJGRID_CELLS + cx], &v);
}

int objgrid_rebuild(void) {
  grid_setup();
  for (GrowVec &c : grid_cells) c.count = 0;
  for (int i = 0; i < track_statues.count; i++) objgrid_insert(i);
  return 0;
}

// out = the ascending union of two ascending lists without duplicates.
static void merge(GrowVec *out, const GrowVec *a, const GrowVec *b) {
  out->count = 0;
  const int32_t *x = (const int32_t *)a->data, *y = (const int32_t *)b->data;
  int i = 0, j = 0;
  int32_t last = -1;
  while (i < a->count || j < b->count) {
    int32_t v;
    if (j >= b->count || (i < a->count && x[i] <= y[j]))
      v = x[i++];
    else
      v = y[j++];
    if (v == last && out->count > 0) continue;
    if (!growvec_append(out, &v)) return;
    last = v;
  }
}

const GrowVec *objgrid_query(float x, float z, float half) {
  grid_setup();
  int x0 = objgrid_cell(x - half), x1 = objgrid_cell(x + half);
  int z0 = objgrid_cell(z - half), z1 = objgrid_cell(z + half);
  if (x0 == x1 && z0 == z1) return &grid_cells[z0 * OBJGRID_CELLS + x0];
  int cur = 0;
  scratch[0].count = 0;
  for (int cz = z0; cz <= z1; cz++)
    for (int cx = x0; cx <= x1; cx++) {
      merge(&scratch[cur ^ 1], &scratch[cur], &grid_cells[cz * OBJGRID_CELLS + cx]);
      cur ^= 1;
    }
  return &scratch[cur];
}

static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

static float bike_reach_now(const Bike *b);

void objgrid_collide_rider(Bike *bike) {
  if (physics_marks_clock && physics_marks.first_collide == 0.0) physics_marks.first_collide = physics_marks_clock();
  bike_collide_terrain(bike);
  const dReal *p = dBodyGetPosition(bike->body[BIKE_FRAME]);
  const GrowVec *list = objgrid_query((float)p[0], (float)p[2], 6.0f);
  const int32_t *idx = (const int32_t *)list->data;
  float reach = -1.0f;
  for (int k = 0; k < list->count; k++) {
    int i = idx[k];
    if (i < 0 || i >= track_statues.count) continue;
    TrackObjectInstance *s = &((TrackObjectInstance *)track_statues.data)[i];
    if (!s->shape) continue;
    // An object beyond the reach of every part and wheel fails each of their
    // bounding tests anyway; the margin covers the rounding of those tests.
    if (reach < 0.0f) reach = bike_reach_now(bike);
    double dx = p[0] - s->x, dy = p[1] - s->y, dz = p[2] - s->z;
    double far = (double)reach + (double)shape_radius(s->shape) + 1.0 / 16.0;
    if (dx * dx + dy * dy + dz * dz >= far * far) continue;
    float pos[3] = {s->x, s->y, s->z};
    if (bike_collide_object(bike, s->shape, NULL, pos, s->face_radius != 0.0f ? identity : s->rot))
      s->contact_tick = race_tick;
  }
}

int bike_collide_object(Bike *bike, Shape *shape, dBodyID body, const float pos[3], const float rot[9]) {
  int bits = bike_collide_meshes(bike, shape, body, pos, rot, 0, 0);
  if ((bits & OBJGRID_PART_RIDER) && bike->crash_timer == 0) {
    const dReal *v = dBodyGetLinearVel(bike->body[BIKE_RIDER]);
    double d[3] = {v[0], v[1], v[2]};
    if (body) {
      const dReal *o = dBodyGetLinearVel(body);
      for (int c = 0; c < 3; c++) d[c] -= o[c];
    }
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 400.0) bike_crash_action(bike);
  }
  return bits;
}

// Poses of one bike's part bodies, each read once while it is tested against
// the parts of another bike (nothing moves during the pair tests).
struct PartPoses {
  int have[BIKE_BODY_COUNT];
  float pos[BIKE_BODY_COUNT][3], rot[BIKE_BODY_COUNT][9];
};

static int part_collide(Shape *part, dBodyID part_body, int k, PartPoses *poses, Shape *s, dBodyID body,
                        const float pos[3], const float rot[9], int penalty) {
  if (!part || !part_body) return 0;
  float pp[3], pr[9];
  float *p = pp, *r = pr;
  if (poses) {
    p = poses->pos[k], r = poses->rot[k];
    if (!poses->have[k]) shape_body_pose(part_body, p, r), poses->have[k] = 1;
  } else {
    shape_body_pose(part_body, pp, pr);
  }
  return shape_shape_collide(part, part_body, p, r, s, body, pos, rot, penalty);
}

static int collide_meshes(Bike *bike, PartPoses *poses, Shape *s, dBodyID body, const float pos[3], const float rot[9],
                          int penalty, int skip) {
  if (!s) return 0;
  int bits = 0;
  if (!skip && shape_wheel_collide(s, body, pos, rot, &bike->front_contact, penalty)) bits |= OBJGRID_PART_FRONT_WHEEL;
  if (shape_wheel_collide(s, body, pos, rot, &bike->rear_contact, penalty)) bits |= OBJGRID_PART_REAR_WHEEL;
  if (part_collide(bike->frame_shape, bike->body[BIKE_FRAME], BIKE_FRAME, poses, s, body, pos, rot, penalty))
    bits |= OBJGRID_PART_FRAME;
  if (!skip) {
    if (part_collide(bike->fork_upper_shape, bike->body[BIKE_FORK_UPPER], BIKE_FORK_UPPER, poses, s, body, pos, rot,
                     penalty))
      bits |= OBJGRID_PART_FORK_UPPER;
    if (part_collide(bike->fork_lower_shape, bike->body[BIKE_FORK_LOWER], BIKE_FORK_LOWER, poses, s, body, pos, rot,
                     penalty))
      bits |= OBJGRID_PART_FORK_LOWER;
  }
  if (part_collide(bike->swingarm_shape, bike->body[BIKE_SWINGARM], BIKE_SWINGARM, poses, s, body, pos, rot, penalty))
    bits |= OBJGRID_PART_SWINGARM;
  if (part_collide(bike->rider_shape, bike->body[BIKE_RIDER], BIKE_RIDER, poses, s, body, pos, rot, penalty))
    bits |= OBJGRID_PART_RIDER;
  return bits;
}

int bike_collide_meshes(Bike *bike, Shape *s, dBodyID body, const float pos[3], const float rot[9], int penalty,
                        int skip) {
  return collide_meshes(bike, nullptr, s, body, pos, rot, penalty, skip);
}

static float frame_speed2(const Bike *b) {
  const dReal *v = dBodyGetLinearVel(b->body[BIKE_FRAME]);
  return (float)(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Largest distance from the frame that any part or wheel of the bike can reach.
static float bike_reach_now(const Bike *b) {
  const dReal *f = dBodyGetPosition(b->body[BIKE_FRAME]);
  const Shape *shapes[BIKE_BODY_COUNT] = {b->frame_shape,      b->front_wheel_shape, b->rear_wheel_shape,
                                          b->fork_upper_shape, b->fork_lower_shape,  b->swingarm_shape,
                                          b->rider_shape};
  float reach = 0.0f;
  for (int k = 0; k < BIKE_BODY_COUNT; k++) {
    if (!b->body[k]) continue;
    const dReal *p = dBodyGetPosition(b->body[k]);
    float d = (float)sqrt((p[0] - f[0]) * (p[0] - f[0]) + (p[1] - f[1]) * (p[1] - f[1]) + (p[2] - f[2]) * (p[2] - f[2]));
    float r = shapes[k] ? shape_radius(shapes[k]) : 0.0f;
    if (k == BIKE_FRONT_WHEEL) r = fmaxf(r, b->front_contact.R + b->front_contact.r);
    if (k == BIKE_REAR_WHEEL) r = fmaxf(r, b->rear_contact.R + b->rear_contact.r);
    reach = fmaxf(reach, d + r);
  }
  return reach;
}

// The reach of each slot's bike, kept while its frame and rider have not moved
// (the pairs of one tick all see the same poses); f is its frame's position.
struct ReachCache {
  const Bike *bike;
  dReal frame[3], rider[3];
  float reach;
};
static ReachCache reach_cache[RIDER_SLOTS];

static float bike_reach(const Bike *b, const dReal *f) {
  if (b->slot < 0 || b->slot >= RIDER_SLOTS) return bike_reach_now(b);
  ReachCache &c = reach_cache[b->slot];
  const dReal *r = b->body[BIKE_RIDER] ? dBodyGetPosition(b->body[BIKE_RIDER]) : NULL;
  if (c.bike == b && r && f[0] == c.frame[0] && f[1] == c.frame[1] && f[2] == c.frame[2] && r[0] == c.rider[0] &&
      r[1] == c.rider[1] && r[2] == c.rider[2])
    return c.reach;
  c.bike = b;
  for (int q = 0; q < 3; q++) c.frame[q] = f[q], c.rider[q] = r ? r[q] : 0;
  c.reach = bike_reach_now(b);
  return c.reach;
}

// Two bikes whose parts have passed into each other (a fork leg inside a
// wheel, frame through frame) can be held together by their own contacts,
// which then push both ways at once. A pair of robots that has touched on every
// tick for a second is left uncollided until the two are clear of each other; a
// rider at the keyboard is always collided.
struct PairContact {
  const Bike *a, *b;
  int32_t seen;         // last tick the pair was tested
  int32_t since, last;  // first and last tick of the unbroken run of contacts
  int32_t tangled;
};
static PairContact pair_contacts[RIDER_SLOTS][RIDER_SLOTS];

static PairContact *pair_contact(const Bike *a, const Bike *b) {
  if (a->slot < 0 || a->slot >= RIDER_SLOTS || b->slot < 0 || b->slot >= RIDER_SLOTS || a->slot == b->slot) return NULL;
  if (rider_driver[a->slot] != DRIVER_ROBOT || rider_driver[b->slot] != DRIVER_ROBOT) return NULL;
  const Bike *lo = a->slot < b->slot ? a : b, *hi = a->slot < b->slot ? b : a;
  PairContact *p = &pair_contacts[lo->slot][hi->slot];
  // Another pair of bikes, or a gap in the ticks (a new race): start afresh.
  if (p->a != lo || p->b != hi || race_tick < p->seen || race_tick - p->seen > 1) *p = PairContact{lo, hi, 0, -2, -2, 0};
  p->seen = race_tick;
  return p;
}

static const int kStuckTicks = 128;

BikePairLog bike_pair_log;

static int collide_pair(Bike *a, Bike *b, int skip);

int bike_collide_bike(Bike *a, Bike *b, int skip) {
  int bits = collide_pair(a, b, skip);
  if (physics_marks_clock) physics_marks.pairs_end = physics_marks_clock();
  return bits;
}

static int collide_pair(Bike *a, Bike *b, int skip) {
  if (!a || !b || a == b) return 0;
  bike_pair_log.tested++;
  // Bikes too far apart for any part to touch are not worth the part tests.
  const dReal *pa = dBodyGetPosition(a->body[BIKE_FRAME]), *pb = dBodyGetPosition(b->body[BIKE_FRAME]);
  double dx = pa[0] - pb[0], dy = pa[1] - pb[1], dz = pa[2] - pb[2];
  double reach_b = (double)bike_reach(b, pb), reach = (double)bike_reach(a, pa) + reach_b;
  // A pair apart for a tick starts afresh when it meets again (a gap in its
  // ticks), so the record of a pair out of reach is left alone.
  if (!(dx * dx + dy * dy + dz * dz < reach * reach)) return 0;
  PairContact *pc = pair_contact(a, b);
  if (pc && pc->tangled) return 0;
  bike_pair_log.near++;
  int64_t joints_before = physics_contact_count;

  // A bike's second bike collision of a tick pushes with penalty forces.
  int penalty = a->last_bike_contact_tick == race_tick || b->last_bike_contact_tick == race_tick;
  struct Part {
    Shape *shape;
    int body, bit, skip;
  } parts[7] = {
      {a->front_wheel_shape, BIKE_FRONT_WHEEL, OBJGRID_PART_FRONT_WHEEL, 0},
      {a->rear_wheel_shape, BIKE_REAR_WHEEL, OBJGRID_PART_REAR_WHEEL, skip},
      {a->frame_shape, BIKE_FRAME, OBJGRID_PART_FRAME, skip},
      {a->fork_upper_shape, BIKE_FORK_UPPER, OBJGRID_PART_FORK_UPPER, 0},
      {a->fork_lower_shape, BIKE_FORK_LOWER, OBJGRID_PART_FORK_LOWER, 0},
      {a->swingarm_shape, BIKE_SWINGARM, OBJGRID_PART_SWINGARM, skip},
      {a->rider_shape, BIKE_RIDER, OBJGRID_PART_RIDER, skip},
  };
  PartPoses poses_b;
  memset(poses_b.have, 0, sizeof poses_b.have);
  int bits_a = 0, bits_b = 0;
  for (const Part &p : parts) {
    if (!p.shape || !a->body[p.body]) continue;
    // A part beyond the reach of every part and wheel of b fails each of their
    // bounding tests anyway; the margin covers the rounding of those tests.
    const dReal *q = dBodyGetPosition(a->body[p.body]);
    double ex = (double)(float)q[0] - pb[0], ey = (double)(float)q[1] - pb[1], ez = (double)(float)q[2] - pb[2];
    double far = reach_b + (double)shape_radius(p.shape) + 1.0 / 16.0;
    if (ex * ex + ey * ey + ez * ez >= far * far) continue;
    float pos[3], rot[9];
    shape_body_pose(a->body[p.body], pos, rot);
    int r = collide_meshes(b, &poses_b, p.shape, a->body[p.body], pos, rot, penalty, p.skip);
    bits_b |= r;
    if (r) bits_a |= p.bit;
  }
  if (bits_b) {
    if (bits_a & bits_b & OBJGRID_FRONT_END) {
      if (frame_speed2(a) >= 25.0f) a->contact_timer = fmaxf(a->contact_timer, 192.0f);
      if (frame_speed2(b) >= 25.0f) b->contact_timer = fmaxf(b->contact_timer, 192.0f);
    } else if (bits_a & OBJGRID_FRONT_END) {
      if (frame_speed2(a) >= 25.0f) a->contact_timer = fmaxf(a->contact_timer, 256.0f);
    } else if (bits_b & OBJGRID_FRONT_END) {
      if (frame_speed2(b) >= 25.0f) b->contact_timer = fmaxf(b->contact_timer, 256.0f);
    }
    a->last_bike_contact_tick = b->last_bike_contact_tick = race_tick;
    if (pc) {
      if (pc->last != race_tick - 1 && pc->last != race_tick) pc->since = race_tick;
      pc->last = race_tick;
      if (race_tick - pc->since + 1 >= kStuckTicks) pc->tangled = 1;
    }
    memset(a->picked_lines, 0, sizeof a->picked_lines);
    memset(b->picked_lines, 0, sizeof b->picked_lines);
    if (bike_pair_log.touching < BIKE_PAIR_LOG_MAX) {
      BikePairRecord &r = bike_pair_log.pair[bike_pair_log.touching];
      r.slot_a = (int16_t)a->slot, r.slot_b = (int16_t)b->slot;
      r.joints = (int16_t)(physics_contact_count - joints_before), r.penalty = (int16_t)penalty;
      r.first_joint = joints_before;
    }
    bike_pair_log.touching++;
  }
  return bits_b;
}

int rider_cmp_speed(const void *pa, const void *pb) {
  float a = sqrtf(frame_speed2(*(Bike *const *)pa)), b = sqrtf(frame_speed2(*(Bike *const *)pb));
  return a > b ? -1 : a < b ? 1 : 0;
}

int bike_noop(Bike *) { return 0; }
