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
struct Stream;

enum {
  PARTICLE_COUNT = 2000,
  // Table bounds: a track file cannot make the tables grow without end.
  OBJECTS_MAX_STATUES = 16384,
  OBJECTS_MAX_BILLBOARDS = PARTICLE_COUNT + 2 + 32768,
  OBJECTS_MAX_FLAGGERS = 1024
};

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
  // Names as the "statues" file gave them (interned, null for "null"); kept
  // whether or not the asset loaded, so saving never drops what is missing here.
  const char *model_name, *texture_name, *shape_name;
};

struct Billboard {
  float x, y, z;
  float size;
  float y_offset;
  float aspect;
  int32_t depth_key;
  uint32_t texture;      // 0 hides it
  uint8_t rgba[4];
  const char *texture_name;  // the name without its tint (interned), null for none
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

// The starter and the finish-line figure, read from the head of "flaggers".
struct FlaggerFigure {
  int32_t billboard;     // -1 when absent
  uint32_t textures[5];  // the finish figure uses 0..3
  float a[3], b[3];      // starter: walk from A to B (y as offsets above the ground)
  float walk_time;       // seconds [1]
  int32_t shown;         // texture index on show, -1 before the first update
};
extern FlaggerFigure flagger_starter, flagger_finish;

// Index of the new billboard (y from the ground; name may carry a "#rrggbb#" tint,
// or be null); -1 when the table is full or cannot grow (nothing added).
int billboard_add(float x, float y_offset, float z, float size, float aspect, const char *texture);
// Index of the new statue; names may be null. Its y and rotation come from the
// ground. -1 when the table is full or cannot grow (nothing added).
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
// The tint of a billboard texture name: 1 with rgba and *rest (the name after
// the second "#") for "#rrggbb#name", else 0 (white, the whole text is the name).
int billboard_parse_tint(const char *name, uint8_t rgba[4], const char **rest);
// Texture of name with its tail (ending the name) replaced by new_tail; 0 when
// the tail does not end it or nothing loads.
uint32_t statue_load_map_variant(const char *name, const char *tail, const char *new_tail);
// The readers and writers over open streams (the file functions use them).
void statues_read(Stream *in);
void billboards_read(Stream *in);
void flaggers_read(Stream *in);
int statues_write(Stream *out);
int billboards_write(Stream *out);

#endif
