// Roost: clods and spray thrown by wheels sliding on loose ground. Each clod is
// a slot of the particle pool with its own billboard; it carries material dug
// from where it was thrown and puts it back where it lands (erosion factor).
#include <math.h>
#include <stddef.h>
#include <string.h>

#include "core/util/digest.h"
#include "race/race.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/physics/physics.h"
#include "sim/roost/roost.h"
#include "world/terrain/terrain.h"
#include "world/track/objects.h"

static const float DT = 1.0f / 128.0f;

// The landing test's shortcut: the highest corner of the cell a clod is over
// bounds the ground anywhere in that cell, so a clod above it cannot have
// landed. Kept per pool slot (the cell and that height with the rounding
// margin) from the clod's spawn on, and only while the heights stay as they
// were: no editor edit, no erosion.
struct CellTop {
  int32_t cell;  // j * n + i + 1 of the cell; 0 = none
  float limit;
};
static CellTop top[PARTICLE_COUNT];
static int32_t top_generation;

// The walk of the active list chases one pointer per clod, and with the slots
// and billboards out of cache every step waits for memory. The last walk left
// the clods still flying in list order, and the throws since are pushed in
// front of them, so the next walk knows which slots come next and fetches them
// a few places ahead. Only a hint: the walk follows the list itself, and a list
// rebuilt elsewhere just loses the fetches.
enum { FETCH_AHEAD = 16 };  // slots fetched ahead of the walk
struct WalkHint {
  int32_t slot, board;  // pool slot and its billboard
};
// Per side: the throws go downwards from PARTICLE_COUNT - 1 (newest lowest),
// the walk's survivors upwards from PARTICLE_COUNT, so the next walk reads one
// run. Each walk reads one side and writes the other.
static WalkHint hint_runs[2][2 * PARTICLE_COUNT];
static int kept_count[2], kept_side, thrown_count;

static float u24(void) { return (float)(rng_next() & 0xFFFFFFu) * (1.0f / 16777216.0f); }
static float u31(void) { return (float)((double)(rng_next() & 0x7FFFFFFFu) * (1.0 / 2147483648.0)); }

static int finite3(const float v[3]) { return isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2]); }

static Billboard *slot_billboard(const ParticleSlot *s) {
  return s->billboard >= 0 && s->billboard < track_billboards.count ? &((Billboard *)track_billboards.data)[s->billboard]
                                                                     : NULL;
}

static void deform(float x, float z, float amount) {
  terrain_shade_tick = race_tick;
  terrain_deform(terrain, x, z, amount);
}

int roost_spawn(const float p[3], const float v[3], float amount, const RoostType *type) {
  ParticleSlot *s = particle_free_list;
  if (!s || !type) return 0;
  // A clod from a blown-up wheel would never land and would hold its slot.
  if (!finite3(p) || !finite3(v)) return 0;
  particle_free_list = s->next;
  int k = (int)(s - particle_slots);
  if (k >= 0 && k < PARTICLE_COUNT) top[k].cell = 0;  // the ground may have changed since the slot last flew
  memcpy(s->pos, p, sizeof s->pos);
  memcpy(s->vel, v, sizeof s->vel);
  s->roost_type = type;
  float a = amount < 0.0f ? 0.0f : amount > 0.25f ? 0.25f : amount;
  if (!(a >= 0.0f)) a = 0.0f;
  int byte = (int)(a * 1020.0f);
  s->amount = (uint8_t)(byte < 0 ? 0 : byte > 255 ? 255 : byte);
  deform(p[0], p[2], -(float)s->amount * roost_erode / 1020.0f);
  Billboard *b = slot_billboard(s);
  if (b) {
    b->x = p[0];
    b->y = p[1];
    b->z = p[2];
    b->size = type->size;
    b->texture = type->texture;
    b->rgba[0] = type->r;
    b->rgba[1] = type->g;
    b->rgba[2] = type->b;
    b->rgba[3] = type->a;
  }
  s->next = particle_active_list;
  particle_active_list = s;
  if (k >= 0 && k < PARTICLE_COUNT && thrown_count < PARTICLE_COUNT)
    hint_runs[kept_side][PARTICLE_COUNT - 1 - thrown_count++] = WalkHint{k, s->billboard};
  return 1;
}

// p rotated by -theta about the unit axis a through c.
static void rotate_about(float out[3], const float p[3], const float c[3], const float a[3], float theta) {
  float v[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  float cs = cosf(-theta), sn = sinf(-theta);
  float cr[3] = {a[1] * v[2] - a[2] * v[1], a[2] * v[0] - a[0] * v[2], a[0] * v[1] - a[1] * v[0]};
  float d = a[0] * v[0] + a[1] * v[1] + a[2] * v[2];
  for (int k = 0; k < 3; k++) out[k] = c[k] + v[k] * cs + cr[k] * sn + a[k] * d * (1.0f - cs);
}

void roost_emit_wheel(WheelContact *w, int simulated, int n, float limit) {
  if (!w || !w->body || !terrain->heights) return;
  if (!simulated) {
    float point[3], normal[3], depth = 0.0f;
    if (wheel_terrain_deepest(terrain, w, point, normal, &depth)) {
      memcpy(w->point, point, sizeof point);
      memcpy(w->normal, normal, sizeof normal);
      w->depth = depth;
    } else {
      w->depth = 0.0f;
    }
    dVector3 pv;
    dBodyGetPointVel(w->body, w->point[0], w->point[1], w->point[2], pv);
    for (int k = 0; k < 3; k++) w->point_vel[k] = (float)pv[k];
  }
  if (!(w->depth > 0.0f) || !finite3(w->point)) return;
  int tile = terrain_tile_at(terrain, w->point[0], w->point[2]);
  if (tile < 0 || tile >= TERRAIN_MAX_TILES) return;
  const RoostType *slots = terrain->roost_types[tile];
  if (slots[0].kind == 0) return;

  const dReal *lv = dBodyGetLinearVel(w->body);
  const dReal *av = dBodyGetAngularVel(w->body);
  float vel[3] = {(float)lv[0], (float)lv[1], (float)lv[2]};
  for (int k = 0; k < TERRAIN_ROOST_SLOTS && slots[k].kind != 0; k++) {
    const RoostType *rt = &slots[k];
    float whole = floorf(rt->count);
    int c = (int)whole + (u31() < rt->count - whole ? 1 : 0);
    if (c > n) c = n;
    if (c <= 0) continue;
    float amount = (w->depth < 0.1f ? w->depth : 0.1f) * rt->dig;

    if (rt->kind == 2) {
      const float *m = w->normal;
      float dn = vel[0] * m[0] + vel[1] * m[1] + vel[2] * m[2];
      float t[3] = {vel[0] - dn * m[0], vel[1] - dn * m[1], vel[2] - dn * m[2]};
      float s2 = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
      if (s2 < 1.0f / 1024.0f) continue;  // a wheel standing in water throws nothing
      float s = sqrtf(s2);
      float tn[3] = {t[0] / s, t[1] / s, t[2] / s};
      float b[3] = {m[1] * tn[2] - m[2] * tn[1], m[2] * tn[0] - m[0] * tn[2], m[0] * tn[1] - m[1] * tn[0]};
      const float h = s * 0.70710678f;
      float d[2][3];
      for (int q = 0; q < 3; q++) {
        d[0][q] = (b[q] + m[q]) * h;
        d[1][q] = (-b[q] + m[q]) * h;
      }
      for (int i = 0; i < c; i++) {
        const float *D = d[(race_tick ^ i) & 1];
        float f = (float)i * DT / (float)c;
        float p[3], v[3];
        float r[3] = {u24() - 0.5f, u24() - 0.5f, u24() - 0.5f};
        float wgt = u31();
        for (int q = 0; q < 3; q++) {
          p[q] = w->point[q] + D[q] * f;
          v[q] = (D[q] + rt->randomize * r[q]) * rt->vscale * wgt;
        }
        roost_spawn(p, v, amount, rt);
      }
      continue;
    }

    // Dirt: only a contact point sliding over the ground throws it.
    const float *pv = w->point_vel;
    float pv2 = pv[0] * pv[0] + pv[1] * pv[1] + pv[2] * pv[2];
    if (!(rt->slip_threshold * rt->slip_threshold <= pv2)) continue;
    float alpha;
    if (vel[0] * pv[0] + vel[1] * pv[1] + vel[2] * pv[2] >= 0.0f) {
      alpha = (float)M_PI / 64.0f;  // a skid: the wheel slides the way it travels
    } else {
      float w2 = (float)(av[0] * av[0] + av[1] * av[1] + av[2] * av[2]);
      float lo = rt->slow_speed * rt->slow_speed, hi = rt->fast_speed * rt->fast_speed;
      float f = hi != lo ? (w2 - lo) / (hi - lo) : 1.0f;
      f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
      if (!(f >= 0.0f)) f = 1.0f;
      alpha = rt->slow_angle + (rt->fast_angle - rt->slow_angle) * f;
      if (alpha > limit) alpha = limit;
    }
    const dReal *wc = dBodyGetPosition(w->body);
    float centre[3] = {(float)wc[0], (float)wc[1], (float)wc[2]};
    dVector3 ax;
    dBodyVectorToWorld(w->body, w->axle[0], w->axle[1], w->axle[2], ax);
    float axis[3] = {(float)ax[0], (float)ax[1], (float)ax[2]};
    float al = sqrtf(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(al > 0.0f)) continue;
    for (int q = 0; q < 3; q++) axis[q] /= al;
    for (int i = 0; i < c; i++) {
      float theta = alpha * u24();
      float qp[3];
      rotate_about(qp, w->point, centre, axis, theta);
      dVector3 qv;
      dBodyGetPointVel(w->body, qp[0], qp[1], qp[2], qv);
      float f = (float)i * DT / (float)c;
      float r[3] = {u24() - 0.5f, u24() - 0.5f, u24() - 0.5f};
      float p[3], v[3];
      for (int q = 0; q < 3; q++) {
        p[q] = qp[q] + (float)qv[q] * f;
        v[q] = ((float)qv[q] + rt->randomize * r[q]) * rt->vscale;
      }
      roost_spawn(p, v, amount, rt);
    }
  }
}

void roost_emit_step(Bike *bike, int simulated) {
  if (!bike) return;
  int freq = roost_frequency < 0 ? 0 : roost_frequency > 1000 ? 1000 : roost_frequency;
  int n = freq / 100 + ((rng_next() % 100u) < (uint32_t)(freq % 100) ? 1 : 0);
  if (n <= 0) return;
  roost_emit_wheel(&bike->front_contact, simulated, n, (float)M_PI / 8.0f);
  roost_emit_wheel(&bike->rear_contact, simulated, n, 2.0f * (float)M_PI);
}

static uint8_t fade(uint8_t c, uint8_t f) {
  int v = (int)c + (int)(int8_t)f;
  return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}


// A plain prefetch whose value nothing reads is dropped by the optimiser here.
static inline void touch(const void *p) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("prefetcht0 %0" : : "m"(*(const char *)p));
#else
  __builtin_prefetch(p);
#endif
}

static inline void fetch(const WalkHint &h, const Billboard *boards, int board_count) {
  const ParticleSlot *s = &particle_slots[h.slot];
  touch(s);
  touch((const char *)s + sizeof(ParticleSlot) - 1);
  if (h.board >= 0 && h.board < board_count) {
    touch(&boards[h.board]);
    touch((const char *)&boards[h.board] + offsetof(Billboard, rgba) + 3);
  }
  touch(&top[h.slot]);
}

void roost_update(void) {
  if (top_generation != terrain->height_generation) {
    memset(top, 0, sizeof top);
    top_generation = terrain->height_generation;
  }
  int shortcut = roost_erode == 0.0f;  // landings and throws reshape the ground
  // The field's extent: a clod that leaves it comes down at its edge, and every
  // landing stays two cells inside so the whole deformation kernel is in the field.
  const Terrain *t = terrain;
  const int n = t->verts_per_side;
  const float inv = 1.0f / t->spacing;  // as the height query
  float edge = t->heights ? (float)(n - 1) * t->spacing : 0.0f;
  float lo = 2.0f * t->spacing, hi = edge - lo;
  if (hi < lo) hi = lo = edge * 0.5f;

  // the billboards stay where they are during the walk
  const Billboard *boards = (const Billboard *)track_billboards.data;
  const int board_count = track_billboards.count;
  const WalkHint *hint = &hint_runs[kept_side][PARTICLE_COUNT - thrown_count];
  const int hints = thrown_count + kept_count[kept_side];
  WalkHint *keep = &hint_runs[kept_side ^ 1][PARTICLE_COUNT];
  int kept = 0, at = 0;
  for (int i = 0; i < FETCH_AHEAD && i < hints; i++) fetch(hint[i], boards, board_count);

  ParticleSlot **link = &particle_active_list;
  while (*link) {
    ParticleSlot *s = *link;
    const int k = (int)(s - particle_slots);
    if (at < hints && hint[at].slot == k) {
      if (at + FETCH_AHEAD < hints) fetch(hint[at + FETCH_AHEAD], boards, board_count);
      at++;
    }
    const RoostType *rt = s->roost_type;
    float drag = rt ? rt->drag : 0.0f;
    float px = s->pos[0] + s->vel[0] * DT, py = s->pos[1] + s->vel[1] * DT, pz = s->pos[2] + s->vel[2] * DT;
    float vx = s->vel[0], vy = s->vel[1], vz = s->vel[2];
    vx -= vx * (DT * drag);
    vy -= vy * (DT * drag);
    vz -= vz * (DT * drag);
    vy -= 32.0f * DT;
    s->pos[0] = px, s->pos[1] = py, s->pos[2] = pz;
    s->vel[0] = vx, s->vel[1] = vy, s->vel[2] = vz;
    Billboard *b = slot_billboard(s);
    if (b) {
      b->x = px;
      b->y = py;
      b->z = pz;
      if (rt) {
        b->size += DT * rt->grow;
        // a zero change leaves the channel as it is
        if (rt->fade_r) b->rgba[0] = fade(b->rgba[0], rt->fade_r);
        if (rt->fade_g) b->rgba[1] = fade(b->rgba[1], rt->fade_g);
        if (rt->fade_b) b->rgba[2] = fade(b->rgba[2], rt->fade_b);
        if (rt->fade_a) b->rgba[3] = fade(b->rgba[3], rt->fade_a);
      }
    }
    int landed = 0;
    float lx = px, lz = pz;
    if (!(isfinite(px) && isfinite(py) && isfinite(pz) && isfinite(vx) && isfinite(vy) && isfinite(vz))) {
      landed = 2;  // lost: nothing to put back anywhere sensible
    } else if (vy < 0.0f) {
      int outside = !(lx >= 0.0f && lx <= edge && lz >= 0.0f && lz <= edge);
      lx = lx < lo ? lo : lx > hi ? hi : lx;
      lz = lz < lo ? lo : lz > hi ? hi : lz;
      if (outside) {
        landed = 1;
      } else {
        // above its cell's highest corner it cannot have landed
        int above = 0;
        float fx = px * inv, fz = pz * inv;
        if (shortcut && fx >= 0.0f && fz >= 0.0f && fx < (float)n && fz < (float)n && k >= 0 && k < PARTICLE_COUNT) {
          int i = (int)fx, j = (int)fz;
          int cell = j * n + i + 1;
          CellTop &c = top[k];
          if (c.cell != cell) {
            int i1 = i + 1 < n ? i + 1 : n - 1, j1 = j + 1 < n ? j + 1 : n - 1;
            const float *r0 = t->heights + (size_t)j * n, *r1 = t->heights + (size_t)j1 * n;
            float h = r0[i];
            if (r0[i1] > h) h = r0[i1];
            if (r1[i] > h) h = r1[i];
            if (r1[i1] > h) h = r1[i1];
            c.cell = cell;
            // the margin covers the rounding of the interpolated height
            c.limit = h + (1.0f / 1024.0f) * (1.0f + fabsf(h));
          }
          above = py > c.limit;
        }
        if (!above && terrain_height(t, px, pz) > py) landed = 1;
      }
    }
    if (!landed) {
      if (k >= 0 && k < PARTICLE_COUNT && kept < PARTICLE_COUNT) keep[kept++] = WalkHint{k, s->billboard};
      link = &s->next;
      continue;
    }
    if (b) b->texture = 0;
    if (landed == 1) deform(lx, lz, (float)s->amount * roost_erode / 1020.0f);
    *link = s->next;
    s->next = particle_free_list;
    particle_free_list = s;
  }
  kept_side ^= 1;
  kept_count[kept_side] = kept;
  thrown_count = 0;
}

int roost_active_count(void) {
  int n = 0;
  for (const ParticleSlot *s = particle_active_list; s && n <= PARTICLE_COUNT; s = s->next) n++;
  return n;
}
