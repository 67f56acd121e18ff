// Track folder load and free, and the track hash: a RIPEMD-160 over the files
// that decide the physics, in a fixed order, which a race server compares.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "core/texture/texture.h"
#include "core/util/console.h"
#include "core/util/digest.h"
#include "core/util/util.h"
#include "editor/editor.h"
#include "platform/wexo.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/physics/objgrid.h"
#include "sim/physics/shape.h"
#include "world/scene/scene.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/lighting.h"
#include "world/track/objects.h"
#include "world/track/track.h"

// Loads one track folder into shared tables and takes a digest of some of its files on the way.
// The caller sets track_folder and then calls track_load, which checks the name, frees earlier
// tables, reads terrain, gates, flaggers, billboards, statues and lighting in that order, and
// returns 1 with track_hash filled. A refused name or a failed terrain load returns 0 and empties
// both names. track_free undoes a load, with loaded and tables_made telling it what there is to
// undo.
char track_folder[TRACK_NAME_MAX];
char track_long_name[TRACK_NAME_MAX];
uint8_t track_hash[20];
unsigned map_texture;

static int loaded;
// Set once the vectors are initialised, well before loaded, so a load that stops at the terrain
// can still be cleaned up.
static int tables_made;

int track_loaded(void) { return loaded; }

// Accepts relative names with forward slashes only. Each component between slashes is compared
// with "..", so "a/../b" is refused while "a..b" passes. The length limit leaves 32 bytes of room
// below TRACK_NAME_MAX.
int track_name_ok(const char *name) {
  if (!name || !name[0] || name[0] == '/') return 0;
  if (strchr(name, '\\') || strchr(name, ':')) return 0;
  const char *p = name;
  while (*p) {
    const char *end = strchr(p, '/');
    size_t n = end ? (size_t)(end - p) : strlen(p);
    if (n == 2 && p[0] == '.' && p[1] == '.') return 0;
    if (!end) break;
    p = end + 1;
  }
  return strlen(name) < TRACK_NAME_MAX - 32;
}

// "@" + folder + "/" + file, allocate-or-die.
static char *track_path(const char *file) {
  // The 3 covers the "@", the "/" and the terminator: folder "abc" with "map.png" needs 3 + 7 + 3
  // = 13 bytes. The caller frees the result.
  size_t n = strlen(track_folder) + strlen(file) + 3;
  char *p = (char *)xmalloc(n);
  snprintf(p, n, "@%s/%s", track_folder, file);
  return p;
}

static void hash_stream_file(Ripemd160Context *ctx, const char *name) {
  Stream *in = fs_open(name, "rb");
  if (!in) return;  // a missing file contributes nothing
  // Reads may come back short, so only the got bytes just read go into the digest, not the whole
  // block.
  uint8_t block[1024];
  int got;
  while ((got = fs_read(in, block, (int)sizeof block)) > 0) rmd160_update(ctx, block, (size_t)got);
  fs_close(in);
}

static void hash_track_file(Ripemd160Context *ctx, const char *file) {
  char *p = track_path(file);
  hash_stream_file(ctx, p);
  free(p);
}

static void loading_frame(const char *message) {
  WexoWindow *w = wexo_current_window();
  // With no window or no frame to draw into, the message is skipped and loading carries on.
  FrameInfo *f = w ? wexo_gl_begin_frame(w) : NULL;
  if (!f) return;
  scene_projection(f->width, f->height);
  scene_loading_screen(message);
  wexo_gl_end_frame(w);
  wexo_gl_present(w);  // it stays up while the loading goes on
}

static void tables_free(void) {
  if (!tables_made) return;
  gates_free();
  starting_gate_count = 0;
  TrackObjectInstance *s = (TrackObjectInstance *)track_statues.data;
  // Shapes are released while the statue vector still holds the pointers to them; the vector
  // itself goes further down.
  for (int i = 0; i < track_statues.count; i++) shape_free(s[i].shape);
  lighting_free();
  growvec_free(&track_statues);
  growvec_free(&track_billboards);
  growvec_free(&billboard_order);
  growvec_free(&track_flaggers);
  first_editable_statue = first_editable_billboard = 0;
  particle_free_list = particle_active_list = NULL;
  // The grid outlives the track; with no statues left this empties it.
  objgrid_rebuild();
  tables_made = 0;
}

static void log_texture_bytes(const char *after) {
  if (debug_level >= 1) wexo_log("%lu bytes texture memory used after %s creation\n", (unsigned long)texture_bytes, after);
}

int track_load(void) {
  // 1. The name as the track list shows it.
  snprintf(track_long_name, sizeof track_long_name, "%s", track_folder);
  for (int i = 0; i < track_list.count; i++)
    if (strcmp(track_list.names[i], track_folder) == 0) {
      snprintf(track_long_name, sizeof track_long_name, "%s", track_list.display[i]);
      break;
    }
  // A folder named by the command line, a demo or a server stays inside the data folders.
  if (!track_name_ok(track_folder)) {
    wexo_log("Refusing the track folder '%.200s'\n", track_folder);
    track_folder[0] = track_long_name[0] = 0;
    return 0;
  }

  // 2. Digest and object tables.
  Ripemd160Context ctx;
  rmd160_init(&ctx);
  // Does nothing on a first load. On a reload it must come before the vectors are initialised
  // again, while they still refer to the old track.
  tables_free();
  growvec_init(&billboard_order, (int32_t)sizeof(int32_t));
  growvec_init(&track_billboards, (int32_t)sizeof(Billboard));
  growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
  growvec_init(&track_flaggers, (int32_t)sizeof(FlaggerInstance));
  tables_made = 1;

  // 3-4.
  loading_frame("Loading track...");
  // Only file contents enter the digest, so this order is part of the result: swapping two entries
  // would give a different hash for the same track.
  static const char *const early[] = {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo"};
  for (const char *f : early) hash_track_file(&ctx, f);

  // 5. Terrain.
  char *folder = (char *)xmalloc(strlen(track_folder) + 2);
  snprintf(folder, strlen(track_folder) + 2, "@%s", track_folder);
  if (debug_level >= 1) wexo_log("Loading '%s'\n", folder);
  // Settings 0 to 2 become methods 1 to 3; a setting of 7 gives 8, which falls back to 1.
  int method = cfg_render_texture.current + 1;
  if (method < 1 || method > 3) method = 1;
  int ok = terrain_load(terrain, folder, method);
  free(folder);
  if (!ok) {
    tables_free();  // nothing of the folder stays allocated
    track_folder[0] = track_long_name[0] = 0;
    return 0;
  }
  log_texture_bytes("hf");

  // 6. Gates (their statues stand on the terrain).
  char *p = track_path("timing_gates");
  hash_stream_file(&ctx, p);
  gates_load(p);
  free(p);

  // 7. The particle pool's billboards.
  for (int i = 0; i < PARTICLE_COUNT; i++) particle_slots[i].billboard = billboard_add(0, 0, 0, 1.0f, 1.0f, NULL);

  // 8-9.
  p = track_path("flaggers");
  // Flaggers, billboards, lighting and the map image are loaded without being added to the digest.
  flaggers_load(p);
  free(p);
  log_texture_bytes("flagger");
  // Entries added so far, such as the particle pool's billboards, lie below these two indices;
  // what the folder's own billboards and statues files add starts at them.
  first_editable_billboard = track_billboards.count;
  first_editable_statue = track_statues.count;
  p = track_path("billboards");
  billboards_load(p);
  free(p);
  log_texture_bytes("billboard");

  // 10. Statues: hashed whole, then read.
  p = track_path("statues");
  hash_stream_file(&ctx, p);
  statues_load(p);
  free(p);
  log_texture_bytes("statue");

  // 11-12.
  p = track_path("lighting");
  lighting_load(p);
  free(p);
  p = track_path("map.png");
  map_texture = tex_find(p);
  free(p);

  // 13-14.
  objgrid_rebuild();
  loaded = 1;
  // The editor starts only after the tables and the grid are filled.
  if (shell_opts.editor) editor_init(wexo_current_window(), terrain);

  // 15. Each distinct statue shape file once, in statue order.
  const TrackObjectInstance *s = (const TrackObjectInstance *)track_statues.data;
  // The extra slot keeps the size above zero when there are no statues. The array borrows the name
  // pointers, so only the array is freed.
  const char **seen = (const char **)xmalloc(sizeof(char *) * (size_t)(track_statues.count + 1));
  int nseen = 0;
  for (int i = 0; i < track_statues.count; i++) {
    if (!s[i].shape) continue;
    const char *name = shape_name(s[i].shape);
    if (!name) continue;
    int dup = 0;
    // Statues with shapes A, B, A hash A and then B; the third finds its name in seen and is
    // skipped.
    for (int k = 0; k < nseen && !dup; k++) dup = strcmp(seen[k], name) == 0;
    if (dup) continue;
    seen[nseen++] = name;
    hash_stream_file(&ctx, name);
  }
  free(seen);

  // 16.
  rmd160_final(&ctx);
  // Reached only by a load that succeeds, so a failed one leaves track_hash as it was.
  memcpy(track_hash, ctx.digest, 20);
  return 1;
}

void track_free(void) {
  // Either flag is enough to go on, and both are zero afterwards, so a second call returns here.
  if (!loaded && !tables_made) return;
  wexo_log("Deallocating track\n");
  if (loaded && shell_opts.editor) editor_free();
  tables_free();
  map_texture = 0;
  terrain_free(terrain);
  loaded = 0;
  wexo_log("Finished deallocating track\n");
}
