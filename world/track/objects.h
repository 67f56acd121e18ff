// Track objects: statues (placed models, some with collision shapes; the
// starting gates are statues too), billboards, flaggers and the roost particle
// pool. The tables are made by track_load and freed by track_free.
#ifndef WORLD_TRACK_OBJECTS_H
#define WORLD_TRACK_OBJECTS_H

#include <stdint.h>

#include "core/util/util.h"

struct Model;
struct Shape;
struct RoostType;

enum { PARTICLE_COUNT = 2000 };

struct TrackObjectInstance {
  Model *model;          // model cache, or null
  Shape *shape;          // private copy owned by the statue, or null
  uint32_t texture, normal_map, specular_map;
  float x, y, z;         // y = ground height + y_offset
  float y_offset;
  float yaw;
  float rot[9];          // terrain_object_matrix of x, z, yaw
  float face_radius;     // 2^yaw when yaw >= 3.25, else 0
  int32_t contact_tick;  // tick a bike last touched it
};

struct Billboard {
  float x, y, z;
  float size;
  float y_offset;
  float aspect;
  int32_t depth_key;
  uint32_t texture;      // 0 hides it
  uint8_t rgba[4];
};

struct FlaggerInstance {
  int32_t billboard;
  uint32_t calm_texture, warning_texture;
  int32_t gates[4];      // -1: none
};

struct ParticleSlot {
  float pos[3];
  float vel[3];
  int32_t billboard;
  uint8_t amount;
  const RoostType *roost_type;
  ParticleSlot *next;
};

// ---- tables (GrowVecs of the records above; billboard_order of ints) ----
extern GrowVec track_statues, track_billboards, track_flaggers, billboard_order;
extern int first_editable_statue, first_editable_billboard;
extern ParticleSlot particle_slots[PARTICLE_COUNT];
extern ParticleSlot *particle_free_list, *particle_active_list;

// Index of the new billboard (y from the ground; name may carry a "#rrggbb#" tint, or be null).
int billboard_add(float x, float y_offset, float z, float size, float aspect, const char *texture);
// Index of the new statue; names may be null. Its y and rotation come from the ground.
int statue_add(float x, float y_offset, float z, float yaw, const char *model, const char *texture,
               const char *shape);
// Recomputes y and the rotation after the statue moved.
void statue_replace(TrackObjectInstance *statue);
// The track files of the objects, each read whole ("rb"); a missing file adds nothing.
void flaggers_load(const char *path);
void billboards_load(const char *path);
void statues_load(const char *path);
// Writers of the editor; 1, or 0 when the file cannot be opened.
int statues_save(void);
int billboards_save(void);
// Per-frame flagger animation.
void flaggers_update(void);

#endif
