// Stand-in: track objects. Statues keep their place, ground rotation and
// collision shape (no model or texture), so the starting gates stand, fall and
// are hashed; billboards are counted but never shown; the object files are not read.
#include <math.h>
#include <string.h>

#include "sim/physics/shape.h"
#include "world/terrain/terrain.h"
#include "world/track/objects.h"

GrowVec track_statues, track_billboards, track_flaggers, billboard_order;
int first_editable_statue, first_editable_billboard;
ParticleSlot particle_slots[PARTICLE_COUNT];
ParticleSlot *particle_free_list, *particle_active_list;

int billboard_add(float x, float y_offset, float z, float size, float aspect, const char *) {
  Billboard b;
  memset(&b, 0, sizeof b);
  b.x = x;
  b.z = z;
  b.y_offset = y_offset;
  b.y = terrain_height(terrain, x, z) + y_offset;
  b.size = size;
  b.aspect = aspect;
  memset(b.rgba, 255, 4);
  int32_t zero = 0;
  growvec_append(&billboard_order, &zero);
  growvec_append(&billboard_order, &zero);
  if (!growvec_append(&track_billboards, &b)) return -1;
  return track_billboards.count - 1;
}

void statue_replace(TrackObjectInstance *s) {
  s->y = terrain_height(terrain, s->x, s->z) + s->y_offset;
  terrain_object_matrix(s->rot, s->x, s->z, s->yaw);
}

int statue_add(float x, float y_offset, float z, float yaw, const char *, const char *, const char *shape) {
  TrackObjectInstance s;
  memset(&s, 0, sizeof s);
  s.x = x;
  s.z = z;
  s.y_offset = y_offset;
  s.yaw = yaw;
  s.face_radius = yaw >= 3.25f ? powf(2.0f, yaw) : 0.0f;
  s.contact_tick = -1;
  s.shape = shape ? shape_copy_load(shape) : NULL;
  statue_replace(&s);
  if (!growvec_append(&track_statues, &s)) {
    shape_free(s.shape);
    return -1;
  }
  return track_statues.count - 1;
}

void flaggers_load(const char *) {}
void billboards_load(const char *) {}
void statues_load(const char *) {}
int statues_save(void) { return 0; }
int billboards_save(void) { return 0; }
void flaggers_update(void) {}
