// ".shp" sphere sets: the name-keyed cache, private copies and the shape tests.
#include "sim/physics/shape.h"

#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/util/util.h"
#include "sim/bike/bike.h"
#include "sim/physics/collide.h"
#include "sim/physics/physics.h"
#include "sim/physics/vec3f.h"

static GrowVec shape_cache;  // of const ShapeFile *
static int shape_cache_ready;

// Bytes of one block: header, spheres, name and its terminator.
static size_t shape_block_size(int32_t count, const char *name) {
  return sizeof(Shape) + (size_t)count * sizeof(ShapeSphere) + strlen(name) + 1;
}

static void shape_fix_pointers(Shape *s, int32_t count, size_t name_offset) {
  char *base = (char *)s;
  s->count = count;
  s->spheres = (ShapeSphere *)(base + sizeof(Shape));
  s->name = base + name_offset;
  s->posed_spheres = nullptr;
  s->posed_source = nullptr;
  s->posed_count = 0;
}

// Shortest text one sphere record can take: seven one-digit numbers, each after
// a separator.
enum { SHAPE_MIN_RECORD_BYTES = 14 };

Shape *shape_read_stream(Stream *in, const char *name) {
  int32_t count = 0;
  if (fs_scanf(in, "%d", &count) != 1 || count < 0 || count > SHAPE_MAX_SPHERES) return nullptr;
  // A plain file's size bounds how many records it can hold; refuse a count it
  // cannot back before allocating for it (gzip data is bounded by the cap).
  if (!in->gzip && in->size != 2147483647) {
    int64_t left = (int64_t)in->size - in->pos;
    if ((int64_t)count * SHAPE_MIN_RECORD_BYTES > left + 1) return nullptr;
  }
  size_t name_offset = sizeof(Shape) + (size_t)count * sizeof(ShapeSphere);
  Shape *s = (Shape *)xmalloc(shape_block_size(count, name));
  memset(s, 0, sizeof(Shape));
  shape_fix_pointers(s, count, name_offset);
  memcpy((char *)s + name_offset, name, strlen(name) + 1);
  s->source = nullptr;
  float bound = 0.0f;
  for (int32_t i = 0; i < count; i++) {
    ShapeSphere *p = &s->spheres[i];
    int ok = fs_scanf(in, "%f", &p->x) == 1 && fs_scanf(in, "%f", &p->y) == 1 &&
             fs_scanf(in, "%f", &p->z) == 1 &&
             fs_scanf(in, "%f %f %f %f", &p->radius, &p->mu, &p->kp, &p->kd) == 4;
    if (ok) {
      const float v[7] = {p->x, p->y, p->z, p->radius, p->mu, p->kp, p->kd};
      for (float f : v) ok = ok && isfinite(f);
    }
    if (!ok) {
      free(s);
      return nullptr;
    }
    float c[3] = {p->x, p->y, p->z};
    float b = v3_len(c) + p->radius;
    if (b > bound) bound = b;
  }
  s->radius = bound;
  return s;
}

static const ShapeFile *shapefile_read(const char *name) {
  Stream *in = fs_open(name, "rb");
  if (!in) return nullptr;
  const ShapeFile *f = shape_read_stream(in, name);
  fs_close(in);
  return f;
}

const ShapeFile *shapefile_load(const char *name) {
  if (!name) return nullptr;
  if (!shape_cache_ready) {
    growvec_init(&shape_cache, (int32_t)sizeof(const ShapeFile *));
    shape_cache_ready = 1;
  }
  const ShapeFile *const *list = (const ShapeFile *const *)shape_cache.data;
  for (int32_t i = 0; i < shape_cache.count; i++)
    if (strcmp(list[i]->name, name) == 0) return list[i];
  const ShapeFile *f = shapefile_read(name);
  if (f) growvec_append(&shape_cache, &f);  // a failed enlargement still returns the record
  return f;
}

Shape *shape_copy_load(const char *name) {
  const ShapeFile *f = shapefile_load(name);
  if (!f) return nullptr;
  size_t size = shape_block_size(f->count, f->name);
  Shape *s = (Shape *)xmalloc(size);
  memcpy(s, f, size);
  shape_fix_pointers(s, f->count, sizeof(Shape) + (size_t)f->count * sizeof(ShapeSphere));
  s->source = f;
  return s;
}

void shape_free(Shape *shape) { free(shape); }

const char *shape_name(const Shape *shape) { return shape->name; }

float shape_radius(const Shape *shape) { return shape->radius; }

void shape_body_pose(dBodyID body, float pos[3], float rot[9]) {
  const dReal *p = dBodyGetPosition(body);
  const dReal *r = dBodyGetRotation(body);
  for (int k = 0; k < 3; k++) pos[k] = (float)p[k];
  for (int row = 0; row < 3; row++)
    for (int col = 0; col < 3; col++) rot[row * 3 + col] = (float)r[row * 4 + col];
}

// World centres of the copy from the source's local centres. A bike part is
// tested against every part of another bike and a statue against every part of
// a bike at one pose, so a copy already at this very pose (the same bits) is
// left as it is. A file transformed in place is never kept.
static void shape_transform(Shape *s, const float pos[3], const float rot[9]) {
  const Shape *src = s->source ? s->source : s;
  if (s->source) {
    if (s->posed_spheres == s->spheres && s->posed_source == s->source && s->posed_count == s->count &&
        memcmp(s->posed, pos, 3 * sizeof(float)) == 0 && memcmp(s->posed + 3, rot, 9 * sizeof(float)) == 0)
      return;
    s->posed_spheres = s->spheres;
    s->posed_source = s->source;
    s->posed_count = s->count;
    memcpy(s->posed, pos, 3 * sizeof(float));
    memcpy(s->posed + 3, rot, 9 * sizeof(float));
  }
  for (int32_t i = 0; i < s->count; i++) {
    const ShapeSphere *l = &src->spheres[i];
    float x = l->x, y = l->y, z = l->z;
    ShapeSphere *w = &s->spheres[i];
    w->x = rot[0] * x + rot[1] * y + rot[2] * z + pos[0];
    w->y = rot[3] * x + rot[4] * y + rot[5] * z + pos[1];
    w->z = rot[6] * x + rot[7] * y + rot[8] * z + pos[2];
  }
}

static void point_velocity(float out[3], dBodyID body, const float p[3]) {
  if (!body) {
    v3_set(out, 0.0f, 0.0f, 0.0f);
    return;
  }
  dVector3 v;
  dBodyGetPointVel(body, p[0], p[1], p[2], v);
  v3_set(out, (float)v[0], (float)v[1], (float)v[2]);
}

int sphere_sphere_collide(const ShapeSphere *a, dBodyID body_a, const ShapeSphere *b, dBodyID body_b,
                          int penalty, ShapeContactInfo *info) {
  float d[3] = {b->x - a->x, b->y - a->y, b->z - a->z};
  float rs = a->radius + b->radius;
  float dl2 = v3_len2(d);
  if (rs * rs <= dl2) return 0;
  if (!body_a && !body_b) return 1;
  float dl = sqrtf(dl2);
  float n[3];
  // Coincident centres have no direction of their own: push straight up.
  if (dl > 1e-6f) v3_scale(n, d, 1.0f / dl);
  else v3_set(n, 0.0f, 1.0f, 0.0f);
  float depth = rs - dl;
  float ca[3] = {a->x, a->y, a->z}, point[3];
  v3_mad(point, ca, n, a->radius - depth * 0.5f);
  float va[3];
  point_velocity(va, body_a, point);
  if (info) {
    v3_copy(info->point, point);
    v3_copy(info->point_vel, va);
    v3_copy(info->normal, n);
    info->depth = depth;
  }
  float mu = fminf(a->mu, b->mu), kp = fminf(a->kp, b->kp), kd = fminf(a->kd, b->kd);
  if (!penalty) {
    physics_contact(body_b, body_a, point, n, depth, mu, kp, kd, nullptr);
    return 1;
  }
  float vb[3];
  point_velocity(vb, body_b, point);
  float f = clampf((v3_dot(va, n) - v3_dot(vb, n)) * kd + depth * kp, -1000.0f, 1000.0f);
  if (body_b && dBodyIsEnabled(body_b))
    dBodyAddForceAtPos(body_b, n[0] * f, n[1] * f, n[2] * f, point[0], point[1], point[2]);
  if (body_a && dBodyIsEnabled(body_a))
    dBodyAddForceAtPos(body_a, -n[0] * f, -n[1] * f, -n[2] * f, point[0], point[1], point[2]);
  return 1;
}

// Far above the rounding of world centres (about 1e-3 ft at 2048 ft): a sphere
// must clear a bound by this much before its tests are skipped.
static const float kClear = 1.0f / 64.0f;

int shape_shape_collide(Shape *a, dBodyID body_a, const float pos_a[3], const float rot_a[9], Shape *b,
                        dBodyID body_b, const float pos_b[3], const float rot_b[9], int penalty) {
  if (!a || !b) return 0;
  float d[3];
  v3_sub(d, pos_b, pos_a);
  float rs = a->radius + b->radius;
  if (!(v3_len2(d) < rs * rs)) return 0;
  shape_transform(a, pos_a, rot_a);
  shape_transform(b, pos_b, rot_b);
  int hit = 0;
  for (int32_t i = 0; i < a->count; i++) {
    // a sphere clear of b's bounding sphere meets none of b's spheres
    const ShapeSphere *s = &a->spheres[i];
    float e[3] = {s->x - pos_b[0], s->y - pos_b[1], s->z - pos_b[2]}, clear = s->radius + b->radius + kClear;
    if (v3_len2(e) >= clear * clear) continue;
    for (int32_t j = 0; j < b->count; j++)
      hit |= sphere_sphere_collide(s, body_a, &b->spheres[j], body_b, penalty, nullptr);
  }
  return hit;
}

int shape_wheel_collide(Shape *shape, dBodyID body, const float pos[3], const float rot[9],
                        WheelContact *wheel, int penalty) {
  if (!shape || !wheel || !wheel->body) return 0;
  const dReal *wp = dBodyGetPosition(wheel->body);
  float w[3] = {(float)wp[0], (float)wp[1], (float)wp[2]};
  float d[3];
  v3_sub(d, w, pos);
  float reach = wheel->r + wheel->R + shape->radius;
  if (!(v3_len2(d) < reach * reach)) return 0;
  dVector3 aw;
  dBodyVectorToWorld(wheel->body, wheel->axle[0], wheel->axle[1], wheel->axle[2], aw);
  float a[3] = {(float)aw[0], (float)aw[1], (float)aw[2]};
  shape_transform(shape, pos, rot);
  int hit = 0;
  float best_depth = 0.0f;
  ShapeContactInfo best = {}, info = {};
  float clear_r = wheel->R + wheel->r + kClear;
  for (int32_t i = 0; i < shape->count; i++) {
    const ShapeSphere *s = &shape->spheres[i];
    float sc[3] = {s->x, s->y, s->z}, m[3];
    // the tube sphere sits on the centre circle, R from the wheel's centre
    float e[3] = {s->x - w[0], s->y - w[1], s->z - w[2]}, clear = clear_r + s->radius;
    if (v3_len2(e) >= clear * clear) continue;
    circle_closest_point(m, w, a, wheel->R, sc);
    ShapeSphere tube = {m[0], m[1], m[2], wheel->r, 1.0f, 25000.0f, 2500.0f};
    if (sphere_sphere_collide(&tube, wheel->body, s, body, penalty, &info)) {
      hit = 1;
      if (info.depth > best_depth) {
        best_depth = info.depth;
        best = info;
      }
    }
  }
  if (best_depth > 0.0f && !(wheel->depth > 0.0f)) {
    v3_copy(wheel->point, best.point);
    v3_copy(wheel->point_vel, best.point_vel);
    v3_copy(wheel->normal, best.normal);
    wheel->depth = best.depth;
    memset(&wheel->feedback, 0, sizeof wheel->feedback);
  }
  return hit;
}

int shape_terrain_collide(Shape *shape, dBodyID body, const float pos[3], const float rot[9],
                          const Terrain *terrain) {
  if (!shape || !terrain) return 0;
  shape_transform(shape, pos, rot);
  // Every sphere lies inside the bounding sphere around pos; the margin covers
  // the rounding of the rotated centres. Clear of the ground: no walk can hit.
  if (shape->count == 0 || terrain_clear_below(terrain, pos, shape->radius + 1.0f / 64.0f)) return 0;
  int hit = 0;
  for (int32_t i = 0; i < shape->count; i++) {
    const ShapeSphere *s = &shape->spheres[i];
    float c[3] = {s->x, s->y, s->z}, point[3], normal[3], depth;
    if (!sphere_terrain_deepest(terrain, c, s->radius, point, normal, &depth)) continue;
    hit = 1;
    if (body) physics_contact(body, nullptr, point, normal, depth, s->mu, 2500.0f, 250.0f, nullptr);
  }
  return hit;
}
