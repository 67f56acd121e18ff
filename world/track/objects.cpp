// Track objects: the statue, billboard and flagger tables, their files and the
// flaggers' animation. Drawing lives with the scene.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/model/model.h"
#include "core/texture/texture.h"
#include "core/util/console.h"
#include "race/race.h"
#include "sim/bike/bike.h"
#include "sim/physics/shape.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/objects.h"
#include "world/track/track.h"

// GL capability flags (core/gl); declared here so this file stays free of GL headers.
extern int gl_has_fragment_shader;
extern int gl_texture_units;

// Flaggers and the two figures refer to billboards by index, so entries in track_billboards must
// keep their places once added. billboard_order holds two ints for each billboard.
GrowVec track_statues, track_billboards, track_flaggers, billboard_order;
// The writers start at these indices, so entries before them are not saved; a negative value
// counts as 0.
int first_editable_statue, first_editable_billboard;
ParticleSlot particle_slots[PARTICLE_COUNT];
ParticleSlot *particle_free_list, *particle_active_list;
// A billboard of -1 makes flaggers_update pass over the figure until flaggers_read has placed one.
FlaggerFigure flagger_starter = {-1, {0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, -1};
FlaggerFigure flagger_finish = {-1, {0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, -1};

// Turns the word "null" from a file into a null pointer; or_null does the reverse when saving.
// Interning matters because the readers reuse their buffers for the next line.
static const char *name_or_null(const char *name) {
  return name && strcmp(name, "null") != 0 ? string_intern(name) : NULL;
}

static int hex_digit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#ff8000#tree.png" gives 255, 128, 0 with alpha 255 and leaves rest at "tree.png". The colour is
// written only after the whole prefix has proved valid, so a malformed one stays white.
int billboard_parse_tint(const char *name, uint8_t rgba[4], const char **rest) {
  memset(rgba, 255, 4);
  *rest = name;
  if (!name || name[0] != '#') return 0;
  int v[6];
  for (int k = 0; k < 6; k++) {
    // Stopping at the terminator keeps a short name such as "#ff" from being read past its end.
    if (!name[1 + k]) return 0;
    v[k] = hex_digit((unsigned char)name[1 + k]);
    if (v[k] < 0) return 0;
  }
  if (name[7] != '#') return 0;
  for (int c = 0; c < 3; c++) rgba[c] = (uint8_t)(v[2 * c] * 16 + v[2 * c + 1]);
  *rest = name + 8;
  return 1;
}

// The texture name is split into tint and plain name, and the height is taken from the terrain, so
// the terrain must be loaded first.
int billboard_add(float x, float y_offset, float z, float size, float aspect, const char *texture) {
  if (track_billboards.count >= OBJECTS_MAX_BILLBOARDS) return -1;
  Billboard b;
  memset(&b, 0, sizeof b);
  const char *rest = texture;
  billboard_parse_tint(texture, b.rgba, &rest);
  b.texture_name = rest ? string_intern(rest) : NULL;
  b.texture = rest ? tex_find(rest) : 0;
  b.x = x;
  b.z = z;
  b.y_offset = y_offset;
  b.y = terrain_height(terrain, x, z) + y_offset;
  b.size = size;
  b.aspect = aspect;
  int32_t zero = 0;
  // Three appends have to succeed together; the old count is kept so that a failure halfway can be
  // undone.
  int before = billboard_order.count;
  if (!growvec_append(&billboard_order, &zero) || !growvec_append(&billboard_order, &zero) ||
      !growvec_append(&track_billboards, &b)) {
    billboard_order.count = before;  // the order list stays two entries per billboard
    return -1;
  }
  return track_billboards.count - 1;
}

// "rock.png" with tail ".png" and new tail "_norm.png" looks up "rock_norm.png". The temporary
// name is freed here, whatever the lookup returns.
uint32_t statue_load_map_variant(const char *name, const char *tail, const char *new_tail) {
  if (!name || !tail) return 0;
  size_t n = strlen(name), t = strlen(tail);
  // The length test comes first because n - t is unsigned and would wrap for a tail longer than
  // the name.
  if (t > n || strcmp(name + n - t, tail) != 0) return 0;
  size_t len = n - t + strlen(new_tail) + 1;
  char *s = (char *)xmalloc(len);
  memcpy(s, name, n - t);
  snprintf(s + (n - t), len - (n - t), "%s", new_tail);
  uint32_t id = tex_find(s);
  free(s);
  return id;
}

static int ends_with(const char *s, const char *tail) {
  size_t n = strlen(s), t = strlen(tail);
  return t <= n && strcmp(s + n - t, tail) == 0;
}

// Normal ("_norm") or specular ("_spec") map beside the texture, else beside the model.
static uint32_t map_variant(const char *texture, const char *model, const char *kind) {
  // For a repeating texture the kind goes before the suffix: "wall-repeat.png" becomes
  // "wall_norm-repeat.png", not "wall-repeat_norm.png".
  int repeat = ends_with(texture, "-repeat.png") || ends_with(texture, "-repeat.ppm") ||
               ends_with(texture, "-repeat.seq");
  // The last '-' is the one that starts "-repeat". A name without a dot gives null, and the search
  // moves on to the model name.
  const char *tail = strrchr(texture, repeat ? '-' : '.');
  static const char *const exts[3] = {".seq", ".png", ".ppm"};
  char nt[64];
  if (tail)
    for (const char *e : exts) {
      snprintf(nt, sizeof nt, "%s%s%s", kind, repeat ? "-repeat" : "", e);
      uint32_t id = statue_load_map_variant(texture, tail, nt);
      if (id) return id;
    }
  // The fallback replaces the model's extension and never adds "-repeat".
  const char *mtail = model ? strrchr(model, '.') : NULL;
  if (mtail)
    for (const char *e : exts) {
      snprintf(nt, sizeof nt, "%s%s", kind, e);
      uint32_t id = statue_load_map_variant(model, mtail, nt);
      if (id) return id;
    }
  return 0;
}

// Needs x, z, yaw and y_offset to be set already. It overwrites rot, including a turn towards the
// camera made while drawing.
void statue_replace(TrackObjectInstance *s) {
  s->y = terrain_height(terrain, s->x, s->z) + s->y_offset;
  terrain_object_matrix(s->rot, s->x, s->z, s->yaw);
}

// The record is built completely on the stack and then appended, so a failure leaves the table as
// it was. A missing model, texture or shape does not stop the statue from being added.
int statue_add(float x, float y_offset, float z, float yaw, const char *model, const char *texture,
               const char *shape) {
  if (track_statues.count >= OBJECTS_MAX_STATUES) return -1;
  TrackObjectInstance s;
  memset(&s, 0, sizeof s);
  s.x = x;
  s.z = z;
  s.y_offset = y_offset;
  s.yaw = yaw;
  // Ordinary angles up to pi stay below 3.25 and give 0. Larger values encode a distance instead:
  // a yaw of 5 gives a radius of 32.
  s.face_radius = yaw >= 3.25f ? powf(2.0f, yaw) : 0.0f;
  s.contact_tick = -1;
  s.model_name = model ? string_intern(model) : NULL;
  s.texture_name = texture ? string_intern(texture) : NULL;
  s.shape_name = shape ? string_intern(shape) : NULL;
  s.model = model ? model_get(model) : NULL;
  // Without both a model and a texture the ids stay 0, and statues_draw skips the statue.
  if (s.model && texture) {
    s.texture = tex_find(texture);
    // The normal map is bound to texture unit 1 and the specular map to unit 2, so shaders need
    // two and three units before the lookups are worth making.
    if (!(gl_has_fragment_shader && gl_texture_units < 2)) s.normal_map = map_variant(texture, model, "_norm");
    if (!(gl_has_fragment_shader && gl_texture_units < 3)) s.specular_map = map_variant(texture, model, "_spec");
  }
  if (shape) {
    // The statue gets its own copy of the shape, which passes to the table when the append
    // succeeds.
    s.shape = shape_copy_load(shape);
    if (!s.shape) {
      char msg[1024];
      snprintf(msg, sizeof msg, "Warning: missing shape file %.900s\n", shape);
      con_print(msg);
    }
  }
  statue_replace(&s);
  if (!growvec_append(&track_statues, &s)) {
    // No table entry owns the copy after a failed append, so it is released here.
    shape_free(s.shape);
    return -1;
  }
  return track_statues.count - 1;
}

// ---- files ---------------------------------------------------------------------

void statues_read(Stream *in) {
  static char model[1024], tex[1024], shape[1024];
  float x, y, z, yaw;
  // The second number is the offset above the ground, not a world height. The first line that does
  // not yield all seven fields ends the reading quietly, and so does a full table.
  while (fs_scanf(in, "[ %f %f %f ] %f %1023s %1023s %1023s ", &x, &y, &z, &yaw, model, tex, shape) == 7) {
    if (statue_add(x, y, z, yaw, name_or_null(model), name_or_null(tex), name_or_null(shape)) < 0) break;
  }
}

void billboards_read(Stream *in) {
  static char tex[1024];
  float x, y, z, size, aspect;
  // The name is passed on with its tint prefix, which billboard_add takes apart.
  while (fs_scanf(in, "[ %f %f %f ] %f %f %1023s ", &x, &y, &z, &size, &aspect, tex) == 6) {
    if (billboard_add(x, y, z, size, aspect, tex) < 0) break;
  }
}

// With 10 gates, 12 becomes 9 and -5 becomes -1; with no gates everything becomes -1. The timing
// gates therefore have to be loaded before the flaggers.
static int clamp_gate(int g) {
  if (g < -1) return -1;
  if (g > timing_gate_count - 1) return timing_gate_count - 1;
  return g;
}

// Stops at the first missing name and returns 0, with the ids before it already filled in.
static int read_names(Stream *in, int count, uint32_t *ids, const char **first) {
  static char name[1024];
  for (int k = 0; k < count; k++) {
    if (fs_scanf(in, " %1023s ", name) != 1) return 0;
    ids[k] = tex_find(name);
    if (k == 0) *first = string_intern(name);
  }
  return 1;
}

static void figures_reset(void) {
  FlaggerFigure none = {-1, {0, 0, 0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1.0f, -1};
  flagger_starter = none;
  flagger_finish = none;
}

// A billboard that shows texture id tex (the name is the figure's first texture).
static int figure_billboard(const float p[3], float size, float aspect, const char *name, uint32_t tex) {
  // Passing no name skips the tint and the lookup; the id and name already known are filled in
  // afterwards.
  int i = billboard_add(p[0], p[1], p[2], size, aspect, NULL);
  if (i >= 0) {
    Billboard *b = &((Billboard *)track_billboards.data)[i];
    b->texture = tex;
    b->texture_name = name;
  }
  return i;
}

// The order in the file is fixed: starter, finish figure, then flaggers. A failure at any stage
// keeps what was completed before it and leaves the rest absent.
void flaggers_read(Stream *in) {
  figures_reset();
  float a[3], b[3], size, aspect, walk;
  if (fs_scanf(in, " [ %f %f %f ] [ %f %f %f ] %f %f %f ", &a[0], &a[1], &a[2], &b[0], &b[1], &b[2], &size,
               &aspect, &walk) != 9)
    return;
  const char *first = NULL;
  // Returning here leaves billboard at -1, so a partly filled texture list is never shown.
  if (!read_names(in, 5, flagger_starter.textures, &first)) return;
  memcpy(flagger_starter.a, a, sizeof a);
  memcpy(flagger_starter.b, b, sizeof b);
  flagger_starter.walk_time = walk;
  flagger_starter.billboard = figure_billboard(a, size, aspect, first, flagger_starter.textures[0]);

  float p[3];
  if (fs_scanf(in, " [ %f %f %f ] %f %f ", &p[0], &p[1], &p[2], &size, &aspect) != 5) return;
  if (!read_names(in, 4, flagger_finish.textures, &first)) return;
  memcpy(flagger_finish.a, p, sizeof p);
  flagger_finish.billboard = figure_billboard(p, size, aspect, first, flagger_finish.textures[0]);

  int g[4];
  // The count is tested before the scan, so nothing more is read once the table is full.
  while (track_flaggers.count < OBJECTS_MAX_FLAGGERS &&
         fs_scanf(in, " [ %f %f %f ] %f %f %d %d %d %d", &p[0], &p[1], &p[2], &size, &aspect, &g[0], &g[1], &g[2],
                  &g[3]) == 9) {
    FlaggerInstance f;
    memset(&f, 0, sizeof f);
    uint32_t ids[2];
    const char *calm = NULL;
    if (!read_names(in, 2, ids, &calm)) break;
    f.calm_texture = ids[0];
    f.warning_texture = ids[1];
    for (int k = 0; k < 4; k++) f.gates[k] = clamp_gate(g[k]);
    f.billboard = figure_billboard(p, size, aspect, calm, f.calm_texture);
    if (f.billboard < 0 || !growvec_append(&track_flaggers, &f)) break;
  }
}

static void read_file(const char *path, void (*reader)(Stream *)) {
  Stream *in = path ? fs_open(path, "rb") : NULL;
  if (!in) return;
  reader(in);
  fs_close(in);
}

void flaggers_load(const char *path) {
  // Resetting before the open removes the previous track's figures even when this file does not
  // exist.
  figures_reset();
  read_file(path, flaggers_read);
}
void billboards_load(const char *path) { read_file(path, billboards_read); }
void statues_load(const char *path) { read_file(path, statues_read); }

static const char *or_null(const char *s) { return s ? s : "null"; }

int statues_write(Stream *out) {
  const TrackObjectInstance *s = (const TrackObjectInstance *)track_statues.data;
  int ok = 1;
  // Saves y_offset rather than y, so statues follow the ground when they are loaded again. After a
  // failed line the loop carries on, but the result stays 0.
  for (int i = first_editable_statue < 0 ? 0 : first_editable_statue; i < track_statues.count; i++)
    ok &= fs_printf(out, "[%f %f %f] %f %s %s %s\n", s[i].x, s[i].y_offset, s[i].z, s[i].yaw,
                    or_null(s[i].model_name), or_null(s[i].texture_name), or_null(s[i].shape_name)) > 0;
  return ok;
}

int billboards_write(Stream *out) {
  const Billboard *b = (const Billboard *)track_billboards.data;
  int ok = 1;
  for (int i = first_editable_billboard < 0 ? 0 : first_editable_billboard; i < track_billboards.count; i++) {
    // A line without a texture name could not be read back, so such billboards are left out.
    if (!b[i].texture_name || !b[i].texture_name[0]) continue;
    ok &= fs_printf(out, "[%f %f %f] %f %f ", b[i].x, b[i].y_offset, b[i].z, b[i].size, b[i].aspect) > 0;
    // White is what a name without a prefix means, so only other colours get one. Alpha is not
    // saved.
    if (b[i].rgba[0] != 255 || b[i].rgba[1] != 255 || b[i].rgba[2] != 255)
      ok &= fs_printf(out, "#%02x%02x%02x#%s\n", b[i].rgba[0], b[i].rgba[1], b[i].rgba[2], b[i].texture_name) > 0;
    else
      ok &= fs_printf(out, "%s\n", b[i].texture_name) > 0;
  }
  return ok;
}

// Written in the home folder: a temporary beside the file, renamed over it once whole.
static int save_file(const char *file, int (*writer)(Stream *)) {
  const char *home = fs_data_dir(0);
  if (!home) home = "";
  // The 16 spare bytes cover the slash, ".tmp" and the terminator.
  size_t n = strlen(home) + strlen(track_folder) + strlen(file) + 16;
  char *path = (char *)xmalloc(n), *tmp = (char *)xmalloc(n);
  snprintf(path, n, "%s%s/%s", home, track_folder, file);
  snprintf(tmp, n, "%s%s/%s.tmp", home, track_folder, file);
  // The folder name is checked before anything is opened, so a name that leaves the data folders
  // creates no file.
  Stream *out = track_name_ok(track_folder) ? fs_open(tmp, "wb") : NULL;
  int ok = 0;
  if (out) {
    ok = writer(out);
    // Buffered data may fail to reach the disk only at the flush, so its result counts before the
    // rename replaces the old file.
    ok &= fs_flush(out) == 0;
    fs_close(out);
    if (ok) ok = rename(tmp, path) == 0;
    if (!ok) remove(tmp);
  }
  if (!ok) {
    char msg[64];
    snprintf(msg, sizeof msg, "Can't open '%s'\n", file);
    con_print(msg);
  }
  free(path);
  free(tmp);
  return ok;
}

int statues_save(void) { return save_file("statues", statues_write); }
int billboards_save(void) { return save_file("billboards", billboards_write); }

// ---- flagger animation -----------------------------------------------------------

static Billboard *billboard_at(int i) {
  return i >= 0 && i < track_billboards.count ? &((Billboard *)track_billboards.data)[i] : NULL;
}

// The animation is switched only when the picture changes; starting it on each update would hold
// it at its first frame.
static void figure_show(FlaggerFigure *f, int k) {
  Billboard *b = billboard_at(f->billboard);
  if (!b) return;
  if (f->shown != k) {
    if (f->shown >= 0) tex_anim_stop(f->textures[f->shown]);
    tex_anim_start(f->textures[k], race_tick);
    f->shown = k;
  }
  b->texture = f->textures[k];
}

static float clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

void flaggers_update(void) {
  // The lap count is a divisor below, so it has to be positive.
  if (!lap_gates || normal_lap_count <= 0) return;
  float t = (float)race_tick * (1.0f / 128.0f);
  // Rounded down to whole seconds: 700 warm-up ticks are 5.47 s and give 5.
  float t0 = floorf((float)robot_warmup_ticks * (1.0f / 128.0f));

  // 1. The starter walks from A to B after the gate drop.
  FlaggerFigure *s = &flagger_starter;
  Billboard *sb = billboard_at(s->billboard);
  if (sb) {
    float walk = s->walk_time;
    // With t0 = 5 and a walk of 4 s, u is 0 until t = 6, 0.5 at t = 8 and 1 from t = 10. A walk
    // time of zero jumps straight to B at t = 6 instead of dividing by it.
    float u = walk > 0.0f ? clamp01((t - (t0 + 1.0f)) / walk) : (t >= t0 + 1.0f ? 1.0f : 0.0f);
    sb->x = s->a[0] + (s->b[0] - s->a[0]) * u;
    sb->z = s->a[2] + (s->b[2] - s->a[2]) * u;
    sb->y_offset = s->a[1] + (s->b[1] - s->a[1]) * u;
    // The ground height changes along the way, so y is worked out again at each new position.
    sb->y = terrain_height(terrain, sb->x, sb->z) + sb->y_offset;
    // Pictures 0, 1 and 2 change at 0.1 and 0.4 s after t0, picture 3 lasts for the walk, and 4
    // stays on afterwards.
    int k = t < t0 + 0.1f ? 0 : t < t0 + 0.4f ? 1 : t < t0 + 1.0f ? 2 : t < t0 + walk + 1.0f ? 3 : 4;
    figure_show(s, k);
  }

  // 2. The finish figure follows the leader's laps.
  if (billboard_at(flagger_finish.billboard)) {
    int laps = 0;
    if (standings_count > 0) {
      int g = standings_live[0].gates;
      // With a first lap of 10 gates and later laps of 8, g = 8 gives 0 laps, g = 9 gives 1 and g
      // = 17 gives 2.
      laps = g + 1 < first_lap_count ? 0 : (g + 1 - first_lap_count) / normal_lap_count + 1;
    }
    // The end of the race is tested first, so in a two-lap race with half way at 1 the last-lap
    // picture wins over the half-way one.
    int k = laps >= final_lap ? 3 : laps == final_lap - 1 ? 2 : laps == half_way_lap ? 1 : 0;
    figure_show(&flagger_finish, k);
  }

  // 4. A fallen rider warns the flaggers of the gate ahead of it.
  int gates = gate_table ? timing_gate_count : 0;
  // Hazards are rebuilt from nothing on each update, so a warning ends once no fallen rider is
  // left at the gate.
  for (int g = 0; g < gates; g++) gate_table[g].hazard = 0;
  for (int r = 0; r < standings_count; r++) {
    int slot = standings_live[r].slot;
    if (slot < 0 || slot >= RIDER_SLOTS || !rider_bike[slot] || !bike_failed_unfinished(rider_bike[slot])) continue;
    int g = gates_sequence_gate(standings_live[r].gates);
    if (g >= 0 && g < gates) gate_table[g].hazard = 1;
  }

  // 5. Each flagger waves its warning while one of its gates has a hazard.
  const FlaggerInstance *f = (const FlaggerInstance *)track_flaggers.data;
  for (int i = 0; i < track_flaggers.count; i++) {
    Billboard *b = billboard_at(f[i].billboard);
    if (!b) continue;
    // One hazard among the four gates is enough; entries of -1 are passed over.
    int warn = 0;
    for (int k = 0; k < 4; k++)
      if (f[i].gates[k] >= 0 && f[i].gates[k] < gates && gate_table[f[i].gates[k]].hazard) warn = 1;
    b->texture = warn ? f[i].warning_texture : f[i].calm_texture;
  }
}
