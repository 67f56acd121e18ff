// The terrain files of a track folder: load, free and the editor's save.
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include "core/files/files.h"
#include "core/gl/gl.h"
#include "core/image/image.h"
#include "core/util/console.h"
#include "core/util/digest.h"
#include "platform/wexo.h"
#include "shell/shell.h"
#include "world/terrain/ground.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"
#include "world/terrain/tileinfo.h"

// Loads a track folder into a Terrain and writes an edited one back. Loading goes in a fixed order
// because later steps use earlier results: the header sets the grid size that the heights,
// shading, tile map and shadows are checked against or sized by, and the render method decides how
// images are held. A failure after the header frees the whole terrain through one helper. Saving
// writes a full set of temporaries first and renames them over the real files only once all are
// complete.
Stream *track_open_file(const char *folder, const char *name, const char *mode, int report) {
  char *path = path_join(folder, "/");
  char *full = path ? path_join(path, name) : nullptr;
  free(path);
  if (!full) xmalloc_fail();
  Stream *s = fs_open(full, mode);
  if (!s && report) {
    char msg[1000];
    snprintf(msg, sizeof msg, "Can't open '%.950s'", full);
    con_print(msg);
  }
  free(full);
  return s;
}

static void *alloc_zero(size_t n) {
  // A request for 0 bytes becomes 1, because calloc may answer 0 with null, which would be taken
  // for a failed allocation.
  void *p = calloc(n ? n : 1, 1);
  if (!p) xmalloc_fail();
  return p;
}

// The GL textures go first, while the arrays holding their names still exist. Pointers are nulled
// after the frees so that a second call frees nothing twice, and terrain_init() comes last to set
// up the emptied struct.
void terrain_free(Terrain *t) {
  ground_free_textures(t);
  free(t->heights);
  free(t->lod_error);
  free(t->lod_error_back);
  free(t->low_detail_textures);
  free(t->shading);
  free(t->shadows);
  free(t->tile_map);
  free(t->lod_active);
  free(t->low_detail_dirty);
  free(t->shading_block_dirty);
  free(t->shading_block_textures);
  t->heights = t->lod_error = t->lod_error_back = nullptr;
  t->low_detail_textures = nullptr;
  t->shading = t->shadows = t->tile_map = nullptr;
  t->lod_active = t->low_detail_dirty = t->shading_block_dirty = nullptr;
  t->shading_block_textures = nullptr;
  terrain_decals_free(t);
  memset(t->slot_textures, 0, sizeof t->slot_textures);
  memset(t->slot_state, 0, sizeof t->slot_state);
  memset(t->slot_dirty, 0, sizeof t->slot_dirty);
  memset(t->tile_textures, 0, sizeof t->tile_textures);
  memset(t->tile_pixels, 0, sizeof t->tile_pixels);
  t->tile_count = 0;
  t->framebuffer = 0;
  t->levels = 0;
  t->verts_per_side = 0;
  t->draw_count = 0;
  t->low_detail_per_side = 0;
  terrain_init(t);
}

static int bad_header(void) {
  con_print("Bad height field parameters");
  con_print("Error reading heights");
  return 0;
}

// Sound limits of a height-field header: the sizes computed from it must fit,
// and every later 1/spacing and (max - min) must be finite. The sample spacing is
// held to what a ground can be: a few millimetres give normals that underflow to
// zero, thousands of feet a world no bike crosses.
static const float MIN_SPACING = 1.0f / 64.0f, MAX_SPACING = 4096.0f;

static int header_ok(int levels, float spacing, float lo, float hi) {
  if (levels < TERRAIN_MIN_LEVELS || levels > TERRAIN_MAX_LEVELS) return 0;
  // The negated comparison also turns away NaN, which fails both tests inside it.
  if (!(spacing >= MIN_SPACING && spacing <= MAX_SPACING)) return 0;
  // Two finite limits can still have an infinite difference, for example -3e38 and 3e38, so the
  // range is tested on its own.
  if (!isfinite(lo) || !isfinite(hi) || !(lo <= hi) || !isfinite(hi - lo)) return 0;
  float world = (float)(2 << levels) * spacing;
  return isfinite(world);
}

// Shared exit for load errors once memory is held. Pass null when the reader has already reported
// the problem.
static int fail(Terrain *t, const char *msg) {
  if (msg) con_print(msg);
  terrain_free(t);
  return 0;
}

// Heights from the ":" samples that follow the header; 0 when they run short.
static int read_raw_heights(Terrain *t, Stream *s, Ripemd160Context *md) {
  size_t n = (size_t)t->verts_per_side * t->verts_per_side;
  float lo = t->min_height, range = t->max_height - t->min_height;
  uint8_t buf[4096];
  size_t done = 0;
  while (done < n) {
    // Two bytes per sample, read in blocks of up to 4096 bytes or 2048 samples. The digest takes
    // the bytes as stored, before scaling.
    size_t want = (n - done) * 2;
    if (want > sizeof buf) want = sizeof buf;
    int got = fs_read(s, buf, (int)want);
    if (got != (int)want) return 0;
    rmd160_update(md, buf, want);
    for (size_t k = 0; k < want / 2; k++) {
      unsigned v = (unsigned)buf[2 * k] | ((unsigned)buf[2 * k + 1] << 8);
      // Samples are low byte first, and the factor is 1/65535, so 0 gives the minimum and 65535
      // the maximum height. Bytes 00 80 make 32768, which with heights from 0 to 100 becomes about
      // 50.0008.
      t->heights[done + k] = lo + range * (float)v * 1.5259022e-05f;
    }
    done += want / 2;
  }
  return 1;
}

static void read_png_heights(Terrain *t, const char *folder, Ripemd160Context *md) {
  int n = t->verts_per_side;
  char *slash = path_join(folder, "/terrain.png");
  if (!slash) xmalloc_fail();
  uint16_t *px = nullptr;
  int w = 0, h = 0;
  int ok = pngio_read_grey16(slash, &px, &w, &h) && w > 0 && h > 0;
  free(slash);
  float lo = t->min_height, range = t->max_height - t->min_height;
  for (int j = 0; j < n; j++) {
    for (int i = 0; i < n; i++) {
      // A missing or unreadable image does not stop the load: every sample is then 0 and the
      // ground is flat at the minimum height. A smaller image has its last row and column
      // repeated, a larger one is cropped.
      unsigned v = ok ? px[(size_t)(j < h ? j : h - 1) * w + (i < w ? i : w - 1)] : 0;
      // Fed low byte first as in the raw format, so equal samples give equal digests whichever way
      // they were stored.
      uint8_t b[2] = {(uint8_t)(v & 0xFF), (uint8_t)(v >> 8)};
      rmd160_update(md, b, 2);
      t->heights[(size_t)j * n + i] = lo + range * (float)v * 1.5259022e-05f;
    }
  }
  free(px);
}

static const char *method_text(int m) {
  switch (m) {
  case 1: return "Terrain texture rendering with TexSubImage";
  case 2: return "Terrain texture rendering with CopyTexSubImage";
  case 3: return "Terrain texture rendering with framebuffer objects";
  default: return "Something went wrong setting up terrain texture rendering!";
  }
}

// Shading is held in the scale of shadingx2.ppm. The fallback shading.ppm is on a doubled scale
// and is halved on reading, so 200 there becomes 100 in memory. Either image must match the vertex
// grid exactly.
static int read_shading(Terrain *t, const char *folder) {
  int n = t->verts_per_side;
  int halve = 0;
  Stream *s = track_open_file(folder, "shadingx2.ppm", "rb", 0);
  if (!s) {
    s = track_open_file(folder, "shading.ppm", "rb", 1);
    if (!s) return 0;
    halve = 1;
  }
  uint8_t *px = nullptr;
  int w = 0, h = 0;
  int ok = img_read_rgb_file(s, &px, &w, &h);
  fs_close(s);
  if (!ok) {
    con_print("Error reading shading");
    return 0;
  }
  if (w != n || h != n) {
    char msg[96];
    snprintf(msg, sizeof msg, "Bad shading dimensions (%dx%d)", w, h);
    con_print(msg);
    free(px);
    return 0;
  }
  size_t bytes = (size_t)n * n * 3;
  t->shading = (uint8_t *)alloc_zero(bytes);
  for (size_t k = 0; k < bytes; k++) t->shading[k] = halve ? (uint8_t)(px[k] >> 1) : px[k];
  free(px);
  return 1;
}

static int read_tiles(Terrain *t, const char *folder) {
  Stream *s = track_open_file(folder, "tileinfo", "rb", 0);
  if (s) {
    tileinfo_load(t, s);
  } else {
    s = track_open_file(folder, "texturelist", "rb", 1);
    if (!s) return 0;
    texturelist_load(t, s);
  }
  fs_close(s);
  if (t->tile_count <= 0) {
    // an empty table would leave every tile-map entry without physics or image
    con_print("No tiles");
    return 0;
  }
  return 1;
}

static int read_tile_map(Terrain *t, const char *folder) {
  Stream *s = track_open_file(folder, "tilemap", "rb", 1);
  if (!s) return 0;
  // One byte for each tile, with 2^levels tiles on a side. The height grid has twice as many cells
  // on a side, so a tile covers 2 x 2 cells; levels = 8 means 65536 bytes.
  size_t r = (size_t)1 << t->levels;
  t->tile_map = (uint8_t *)alloc_zero(r * r);
  int got = fs_read(s, t->tile_map, (int)(r * r));
  fs_close(s);
  if (got != (int)(r * r)) {
    con_print("Error reading tilemap");
    return 0;
  }
  // Needs the tile table loaded, with at least one entry. Indices past its end are pulled back to
  // the last tile so that lookups stay inside the table: with 10 tiles, a stored 12 becomes 9.
  int last = t->tile_count - 1;
  for (size_t k = 0; k < r * r; k++)
    if (t->tile_map[k] > last) t->tile_map[k] = (uint8_t)last;
  return 1;
}

static int read_shadows(Terrain *t, const char *folder) {
  int n = t->verts_per_side;
  size_t bytes = (size_t)n * n;
  Stream *s = track_open_file(folder, "shadows.pgm", "rb", 0);
  if (!s) {
    // The shadow file is optional. Zeros equal what a fully white image gives after the inversion
    // below, so no file means the same as 255 everywhere.
    t->shadows = (uint8_t *)alloc_zero(bytes);
    return 1;
  }
  uint8_t *px = nullptr;
  int w = 0, h = 0;
  int ok = img_read_pgm(s, &px, &w, &h);
  fs_close(s);
  if (!ok) {
    con_print("Error reading shadows");
    return 0;
  }
  if (w != n || h != n) {
    wexo_log("Bad shadow dimensions (%dx%d)\n", w, h);
    free(px);
    return 0;
  }
  t->shadows = (uint8_t *)alloc_zero(bytes);
  for (size_t k = 0; k < bytes; k++) t->shadows[k] = (uint8_t)(255 - px[k]);
  free(px);
  return 1;
}

// Can lower the accepted level count at run time; raising it above TERRAIN_MAX_LEVELS has no
// effect, as header_ok() checks that limit separately.
int terrain_max_levels = TERRAIN_MAX_LEVELS;

int terrain_read_heightfield(Terrain *t, Stream *s, const char *folder) {
  int levels = 0;
  float spacing = 0.0f, lo = 0.0f, hi = 0.0f;
  if (fs_scanf(s, "%d %f %f %f ", &levels, &spacing, &lo, &hi) != 4) return bad_header();
  if (!header_ok(levels, spacing, lo, hi) || levels > terrain_max_levels) return bad_header();
  // With levels = 8, r is 256 and n is 513: 512 cells on a side and one more vertex to close the
  // last cell.
  int r = 1 << levels, n = 2 * r + 1;
  t->levels = levels;
  t->spacing = spacing;
  t->double_spacing = 2.0f * spacing;
  t->world_size = (float)(2 * r) * spacing;
  t->verts_per_side = n;
  t->lod_tolerance = terrain_detail_tolerance;
  t->max_height = hi;
  t->min_height = lo;
  t->height_generation = 1;
  t->pass_max = 0.0f;
  t->pass_generation = 0;
  t->pass_budget = 0;
  t->pass_level = levels;
  t->pass_x = t->pass_z = t->pass_half = t->pass_row = 0;
  int64_t nodes = terrain_node_count(levels);
  // One bit per node, rounded up to whole 32-bit words: 33 nodes take 2 words.
  t->lod_active = (uint32_t *)alloc_zero((size_t)((nodes + 31) / 32) * 4);
  t->heights = (float *)alloc_zero((size_t)n * n * sizeof(float));

  Ripemd160Context md;
  rmd160_init(&md);
  // The trailing space in the header format skips white space, so a ':' marking inline samples is
  // the very next character. Anything else, including the end of the file, sends the load to
  // terrain.png.
  if (fs_peek(s) == ':') {
    fs_getc(s);
    if (!read_raw_heights(t, s, &md)) return fail(t, "Error reading heights");
  } else {
    read_png_heights(t, folder, &md);
  }
  rmd160_final(&md);
  if (debug_level == 2) {
    char hex[41];
    for (int k = 0; k < 20; k++) snprintf(hex + 2 * k, 3, "%02x", md.digest[k]);
    wexo_log("%s\n", hex);
  }
  // The errors are computed from the heights, so this has to follow the sample reading.
  t->lod_error = (float *)alloc_zero((size_t)nodes * sizeof(float));
  t->lod_error_back = (float *)alloc_zero((size_t)nodes * sizeof(float));
  terrain_update_errors(t, INT_MAX);
  return 1;
}

// Returns 1 when the track is loaded. The struct must hold valid or null pointers on entry, since
// a non-null heights pointer makes this free the previous track. Decals and the preferred shading
// file are optional; shading itself, the tiles and the tile map are required.
int terrain_load(Terrain *t, const char *folder, int method) {
  if (t->heights) terrain_free(t);
  t->heights = t->lod_error = t->lod_error_back = nullptr;
  t->low_detail_textures = nullptr;
  t->shading = t->shadows = t->tile_map = nullptr;
  t->lod_active = t->low_detail_dirty = t->shading_block_dirty = nullptr;
  t->shading_block_textures = nullptr;
  memset(t->tile_textures, 0, sizeof t->tile_textures);
  memset(&t->decals, 0, sizeof t->decals);
  t->render_method = 0;
  t->framebuffer = 0;
  t->draw_count = 0;
  t->heights_modified = 0;
  t->edit_lock = 0;
  t->texture_dim = 128;
  t->camera_cell_x = t->camera_cell_z = -1000000;

  // 2.-4. header, heights, level-of-detail errors
  Stream *s = track_open_file(folder, "terrain.hf", "rb", 1);
  if (!s) return 0;
  int ok = terrain_read_heightfield(t, s, folder);
  fs_close(s);
  if (!ok) return 0;
  int levels = t->levels, r = 1 << levels, n = t->verts_per_side;

  // 5. render method
  int chosen = 1;
  if (method == 3 && wexo_gl_ready() && gl_has_fbo) {
    t->framebuffer = ground_framebuffer_create(t);
    if (t->framebuffer) chosen = 3;
  }
  // A request for method 3 that cannot be met falls back to 1, not to 2. Only method 3 uses the
  // full ground_texture_size; the others are held to 256.
  if (chosen != 3 && method == 2) chosen = 2;
  t->render_method = chosen;
  if (chosen == 3) t->texture_dim = ground_texture_size;
  else t->texture_dim = ground_texture_size < 256 ? ground_texture_size : 256;
  con_print(method_text(chosen));

  // 6.-8. shading, tiles, tile map
  if (!read_shading(t, folder)) return fail(t, nullptr);
  if (!read_tiles(t, folder)) return fail(t, nullptr);
  if (!read_tile_map(t, folder)) return fail(t, nullptr);

  // 9. low-detail shading textures
  int ld = ((2 * r / 64) + 6) / 7;
  t->low_detail_per_side = ld;
  t->low_detail_dirty = (uint32_t *)alloc_zero((size_t)((ld * ld + 31) / 32) * 4);
  t->low_detail_next = 0;
  if (chosen != 1) {
    t->low_detail_textures = (uint32_t *)alloc_zero((size_t)ld * ld * sizeof(uint32_t));
    if (debug_level >= 1) wexo_log("%dx%d low detail textures needed for %dx%d field\n", ld, ld, n, n);
    ground_build_low_detail(t);
  }

  // 10. shadows
  if (!read_shadows(t, folder)) return fail(t, nullptr);

  // 11. window and shading-block textures, all blocks flagged
  int m = 1 << (levels - 6);
  t->shading_block_textures = (uint32_t *)alloc_zero((size_t)m * m * sizeof(uint32_t));
  t->shading_block_dirty = (uint32_t *)alloc_zero((size_t)((m * m + 31) / 32) * 4);
  for (int k = 0; k < m * m; k++) t->shading_block_dirty[k >> 5] |= 1u << (k & 31);
  ground_create_textures(t);

  // 12. decals
  s = track_open_file(folder, "decals", "rb", 0);
  if (s) {
    terrain_decals_read(t, s);
    fs_close(s);
  }
  return 1;
}

// ---- save --------------------------------------------------------------------

// Where the save writes: the real folder of the track under the first data
// folder that accepts a file (as "@" writes go), or the path itself.
struct SaveTarget {
  char dir[FS_PATH_MAX];
  // Not set by save_target(); the caller fills it in before temp_name() is used. The string is
  // borrowed, not copied.
  const char *suffix;  // of the temporaries
};

// A track folder name may come from a demo header or the command line: it must
// name a folder inside the data folders, never climb out of them.
static int folder_name_safe(const char *name) {
  if (!*name || name[0] == '/' || strchr(name, '\\') || strchr(name, ':')) return 0;
  for (const char *p = name; *p;) {
    const char *e = strchr(p, '/');
    size_t n = e ? (size_t)(e - p) : strlen(p);
    // Only a component that is exactly two dots is refused, so "a/../b" fails while "a..b" passes.
    if (n == 2 && p[0] == '.' && p[1] == '.') return 0;
    p += n;
    if (*p == '/') p++;
  }
  return 1;
}

static int save_target(SaveTarget *st, const char *folder) {
  if (folder[0] == '@' && !folder_name_safe(folder + 1)) return 0;
  if (folder[0] != '@') {
    snprintf(st->dir, sizeof st->dir, "%s/", folder);
    return 1;
  }
  for (int k = 0; fs_data_dir(k); k++) {
    char *d = path_join(fs_data_dir(k), folder + 1);
    if (!d) return 0;
    int fit = snprintf(st->dir, sizeof st->dir, "%s/", d) < (int)sizeof st->dir;
    free(d);
    if (!fit) return 0;
    // Data folders are tried in order, and actually creating a file shows whether one can be
    // written to. The probe is removed again at once.
    char probe[FS_PATH_MAX + 32];
    snprintf(probe, sizeof probe, "%s.terrain-save-probe", st->dir);
    Stream *s = fs_open(probe, "wb");
    if (s) {
      fs_close(s);
      remove(probe);
      return 1;
    }
  }
  return 0;
}

// The order is part of the logic: terrain_save_files() picks the writer by index, and decals come
// last so that a terrain without them can simply stop at five.
static const char *const save_files[TERRAIN_SAVE_FILES] = {"terrain.png", "terrain.hf", "shading.ppm",
                                                         "shadingx2.ppm", "tilemap", "decals"};

// Temporaries sit beside their targets, so the later rename stays within one directory.
static void temp_name(const SaveTarget *st, const char *name, char *out, size_t n) {
  snprintf(out, n, "%s%s%s", st->dir, name, st->suffix);
}

static void final_name(const SaveTarget *st, const char *name, char *out, size_t n) {
  snprintf(out, n, "%s%s", st->dir, name);
}

// The Stream is allocated here and freed by close_temp(), which must be called for each one
// opened.
static Stream *open_temp(const SaveTarget *st, const char *name) {
  char path[FS_PATH_MAX + 64];
  temp_name(st, name, path, sizeof path);
  Stream *s = (Stream *)malloc(sizeof(Stream));
  if (!s) xmalloc_fail();
  if (!fs_open_in(s, path, "wb")) {
    free(s);
    return nullptr;
  }
  return s;
}

// Flushes and closes; 1 when everything reached the file.
static int close_temp(Stream *s, int ok) {
  // Buffered data may fail to reach the disk only at the flush or the close, so each step can
  // clear ok. An error passed in is kept, and the Stream is freed either way.
  if (fs_flush(s) != 0) ok = 0;
  if (s->file && ferror(s->file)) ok = 0;
  if (fs_close_in(s) != 0) ok = 0;
  free(s);
  return ok;
}

static int save_shading(const Terrain *t, const SaveTarget *st, const char *name, int doubled) {
  Stream *s = open_temp(st, name);
  if (!s) return 0;
  int n = t->verts_per_side;
  int ok = fs_printf(s, "P6\n%d %d\n255\n", n, n) > 0;
  size_t bytes = (size_t)n * n * 3;
  uint8_t buf[4096];
  for (size_t k = 0; k < bytes && ok;) {
    size_t c = bytes - k < sizeof buf ? bytes - k : sizeof buf;
    for (size_t q = 0; q < c; q++) {
      unsigned v = t->shading[k + q];
      // Undoes the halving in read_shading(): 100 is written as 200, while 200 is capped at 255
      // and would read back as 127. The undoubled shadingx2.ppm keeps the full range.
      buf[q] = doubled ? (uint8_t)(v * 2 > 255 ? 255 : v * 2) : (uint8_t)v;
    }
    if (fs_write(s, buf, (int)c) != (int)c) ok = 0;
    k += c;
  }
  return close_temp(s, ok);
}

// Writes temporaries only and returns how many, with their base names in names; renaming is left
// to the caller. On failure it returns 0 after unlinking what it wrote. The terrain's min_height
// and max_height are set to the actual range of the heights, even if a later write fails.
int terrain_save_files(Terrain *t, const char *dir, const char *suffix, const char *names[TERRAIN_SAVE_FILES]) {
  if (!t->heights || !t->shading || !t->tile_map) return 0;
  const char *const *files = save_files;
  int count = t->decals.data ? 6 : 5;
  SaveTarget st;
  char msg[64];
  if (snprintf(st.dir, sizeof st.dir, "%s", dir) >= (int)sizeof st.dir) {
    con_print("Can't open 'terrain.hf'");
    return 0;
  }
  st.suffix = suffix;
  int n = t->verts_per_side;
  size_t nn = (size_t)n * n;
  float lo = t->heights[0], hi = t->heights[0];
  for (size_t k = 1; k < nn; k++) {
    if (t->heights[k] < lo) lo = t->heights[k];
    if (t->heights[k] > hi) hi = t->heights[k];
  }
  if (!isfinite(lo) || !isfinite(hi) || !isfinite(hi - lo)) {
    // such a header could never be read back: keep the old files
    con_print("Can't open 'terrain.hf'");
    return 0;
  }
  t->min_height = lo;
  t->max_height = hi;
  int written = 0, ok = 1;
  char path[FS_PATH_MAX + 64];

  // the samples first, so that a header never describes samples that are not there
  {
    uint16_t *samples = (uint16_t *)malloc(nn * sizeof(uint16_t));
    if (!samples) xmalloc_fail();
    float range = hi - lo;
    for (size_t k = 0; k < nn; k++) {
      // a flat field stores 0 everywhere: min = max already describes it
      float v = range > 0.0f ? (t->heights[k] - lo) / range * 65535.0f + 0.5f : 0.0f;
      // Adding 0.5 rounds to the nearest step: 15 in a range of 10 to 20 is stored as 32768. The
      // negated test sends NaN to 0 before any cast.
      samples[k] = (uint16_t)(!(v > 0.0f) ? 0 : (v >= 65535.0f ? 65535 : (int)v));
    }
    temp_name(&st, files[0], path, sizeof path);
    ok = pngio_write_grey16(path, samples, n, n);
    free(samples);
    if (ok) written = 1;
  }
  for (int f = 1; ok && f < count; f++) {
    Stream *s = nullptr;
    if (f == 1) {
      s = open_temp(&st, files[f]);
      // No ':' follows this line, so the loader will take the heights from terrain.png.
      if (s) ok = close_temp(s, fs_printf(s, "%d %f %f %f\n", t->levels, t->spacing, lo, hi) > 0);
    } else if (f == 2 || f == 3) {
      ok = save_shading(t, &st, files[f], f == 2);
    } else if (f == 4) {
      s = open_temp(&st, files[f]);
      int bytes = (1 << t->levels) * (1 << t->levels);
      if (s) ok = close_temp(s, fs_write(s, t->tile_map, bytes) == bytes);
    } else {
      s = open_temp(&st, files[f]);
      if (s) ok = close_temp(s, terrain_decals_write(t, s));
    }
    // The shading files open their own stream inside save_shading(), so a null s means failure
    // only for the others.
    if (f != 2 && f != 3 && !s) ok = 0;
    if (ok) written = f + 1;
  }
  if (!ok) {
    // written counts the finished files, which makes it the index of the one that failed. The loop
    // below includes that index because the file may be half written.
    snprintf(msg, sizeof msg, "Can't open '%s'", files[written]);
    con_print(msg);
    for (int f = 0; f <= written && f < count; f++) {
      temp_name(&st, files[f], path, sizeof path);
      unlink(path);  // never a folder of that name
    }
    return 0;
  }
  for (int f = 0; f < count; f++) names[f] = files[f];
  return count;
}

int terrain_save(Terrain *t, const char *folder) {
  SaveTarget st;
  if (!save_target(&st, folder)) {
    con_print("Can't open 'terrain.hf'");
    return 0;
  }
  const char *names[TERRAIN_SAVE_FILES];
  int count = terrain_save_files(t, st.dir, ".new~", names);
  if (!count) return 0;
  // Must equal the suffix passed to terrain_save_files(), or the renames would look for files that
  // were never written.
  st.suffix = ".new~";
  char path[FS_PATH_MAX + 64], msg[64];
  // Reached only when the whole set is written, so a failed write leaves the track's existing
  // files as they were.
  for (int f = 0; f < count; f++) {
    char dest[FS_PATH_MAX + 64];
    temp_name(&st, names[f], path, sizeof path);
    final_name(&st, names[f], dest, sizeof dest);
    if (rename(path, dest) != 0) {
      snprintf(msg, sizeof msg, "Can't open '%s'", names[f]);
      con_print(msg);
      return 0;
    }
  }
  return 1;
}
