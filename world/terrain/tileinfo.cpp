// "tileinfo" and "texturelist": the ground tiles of a track and their physics.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "core/files/files.h"
#include "core/texture/texture.h"
#include "core/util/console.h"
#include "world/terrain/terrain.h"
#include "world/terrain/terrain_local.h"
#include "world/terrain/tileinfo.h"

// Reads the ground tiles of a track from either of two text formats into the parallel per-tile
// arrays of the Terrain record. Both loaders first reset the whole table, then gather one tile at
// a time in a TileBuild, which store_tile sorts, copies into the next slot and clears again. In
// "tileinfo" a tile is spread over several statements and ends at "addtile"; in "texturelist" each
// non-blank line is a tile. Names are kept only while loading: once all tiles are known,
// compute_codes turns them into codes saying which tiles a transition tile joins.
static const float MIN_SPEED = 9.536743e-07f;  // 2^-20: a given speed never reads as "end"

// The tile being built between "addtile" statements.
struct TileBuild {
  // Values and speeds of the friction points, then the same for rolling resistance, with fn and rn
  // counting the points given. store_tile copies the arrays whole, so their sizes must agree with
  // the rows in Terrain.
  float fv[8], fs[8];
  int fn;
  float rv[8][2], rs[8];
  int rn;
  RoostType roost[4];
  int roost_n;
  uint32_t texture;
  uint8_t *pixels;
  int width, height;
  char *name;  // texture name as given, or null
};

static void roost_default(RoostType *r) {
  memset(r, 0, sizeof(*r));
  r->kind = 0;
  r->texture = tex_find("@roost.png");
  r->count = 10.0f;
  r->dig = 1.0f;
  r->slip_threshold = 4.0f;
  r->slow_angle = 1.5707964f;
  r->fast_angle = 0.19634955f;
  r->slow_speed = 0.0f;
  r->fast_speed = 64.0f;
  r->size = 0.25f;
  r->grow = 4.0f;
  r->drag = 0.5f;
  r->vscale = 1.0f;
  r->randomize = 15.0f;
  r->r = r->g = r->b = r->a = 255;
  r->fade_r = r->fade_g = r->fade_b = 0;
  r->fade_a = 254;
}

// Frees the old name, so a new TileBuild must be zeroed before its first reset. A speed of 0 ends
// a point list; the single point at speed 1 set here makes the lookups return its value at every
// speed. With the counts at 0, the first point given replaces it.
static void build_reset(TileBuild *b) {
  for (int k = 0; k < 8; k++) {
    b->fv[k] = 1.0f;
    b->fs[k] = 0.0f;
    b->rv[k][0] = 5.0f;
    b->rv[k][1] = 15.0f;
    b->rs[k] = 0.0f;
  }
  b->fs[0] = 1.0f;
  b->rs[0] = 1.0f;
  b->fn = b->rn = 0;
  for (int k = 0; k < 4; k++) roost_default(&b->roost[k]);
  b->roost_n = 0;
  b->texture = 0;
  b->pixels = nullptr;
  b->width = b->height = 0;
  free(b->name);
  b->name = nullptr;
}

// Fills every slot, not just used ones, so a lookup on a tile that was never loaded finds the
// defaults. A tile's own code repeats its index: tile 3 gets 0x030300.
void tileinfo_reset(Terrain *t) {
  TileBuild b;
  memset(&b, 0, sizeof(b));
  build_reset(&b);
  for (int k = 0; k < TERRAIN_MAX_TILES; k++) {
    memcpy(t->friction_value[k], b.fv, sizeof(b.fv));
    memcpy(t->friction_speed[k], b.fs, sizeof(b.fs));
    memcpy(t->roll_value[k], b.rv, sizeof(b.rv));
    memcpy(t->roll_speed[k], b.rs, sizeof(b.rs));
    memcpy(t->roost_types[k], b.roost, sizeof(b.roost));
    t->tile_textures[k] = 0;
    t->tile_pixels[k] = nullptr;
    t->tile_widths[k] = t->tile_heights[k] = 0;
    t->tile_codes[k] = (k << 16) | (k << 8);
  }
  t->tile_count = 0;
}

// Render method 1 needs pixels in memory, the others a texture handle. The pixels belong to the
// image cache, so they are never freed here.
static void load_tile_texture(Terrain *t, const char *name, TileBuild *b) {
  b->texture = 0;
  b->pixels = nullptr;
  b->width = b->height = 0;
  if (t->render_method == 1) {
    uint8_t *px = nullptr;
    int w = 0, h = 0;
    if (img_find(name, &px, &w, &h)) {
      b->pixels = px;
      b->width = w;
      b->height = h;
    }
  } else {
    b->texture = tex_find(name);
  }
}

// The tile name a texture name gives: no leading "@", from after its last "/".
static const char *tile_name_of(const char *texture) {
  if (texture[0] == '@') texture++;
  const char *slash = strrchr(texture, '/');
  return slash ? slash + 1 : texture;
}

// Sorts points ascending by speed; equal speeds keep their order.
static void sort_points(float *speed, float (*value)[2], float *value1, int n) {
  // Insertion sort moving each value along with its speed; the strict comparison keeps equal
  // speeds in file order. The values come through exactly one of the two pointers, pairs in value
  // or singles in value1.
  for (int a = 1; a < n; a++)
    for (int k = a; k > 0 && speed[k - 1] > speed[k]; k--) {
      float s = speed[k]; speed[k] = speed[k - 1]; speed[k - 1] = s;
      if (value) {
        float v0 = value[k][0], v1 = value[k][1];
        value[k][0] = value[k - 1][0]; value[k][1] = value[k - 1][1];
        value[k - 1][0] = v0; value[k - 1][1] = v1;
      } else {
        float v = value1[k]; value1[k] = value1[k - 1]; value1[k - 1] = v;
      }
    }
}

// The caller must have checked that a slot is left. Only the points given are sorted: including
// the unused ones would bring their zero speeds to the front, and the lookups would take the list
// as empty.
static void store_tile(Terrain *t, TileBuild *b, char **names) {
  int n = t->tile_count;
  t->tile_textures[n] = b->texture;
  t->tile_pixels[n] = b->pixels;
  t->tile_widths[n] = b->width;
  t->tile_heights[n] = b->height;
  sort_points(b->fs, nullptr, b->fv, b->fn);
  sort_points(b->rs, b->rv, nullptr, b->rn);
  memcpy(t->friction_value[n], b->fv, sizeof(b->fv));
  memcpy(t->friction_speed[n], b->fs, sizeof(b->fs));
  memcpy(t->roll_value[n], b->rv, sizeof(b->rv));
  memcpy(t->roll_speed[n], b->rs, sizeof(b->rs));
  memcpy(t->roost_types[n], b->roost, sizeof(b->roost));
  names[n] = b->name ? strdup(tile_name_of(b->name)) : nullptr;
  t->tile_count = n + 1;
  build_reset(b);
}

// A tile's name matches prefix p (length n) when it is p, "." and an extension.
static int name_matches(const char *tile, const char *p, size_t n) {
  return tile && strncmp(tile, p, n) == 0 && tile[n] == '.' && tile[n + 1] != 0;
}

static int find_tile(const char *p, size_t n, const char *const *names, int count) {
  // With duplicate names the lowest index wins.
  for (int i = 0; i < count; i++)
    if (name_matches(names[i], p, n)) return i;
  return -1;
}

// Reads names of the form first-second-bits. With grass as tile 2 and dirt as tile 5,
// "grass-dirt-0110.png" gives 0x020506: first tile, second tile, then the four digits as a binary
// number. "grass-alt1.png" counts as plain grass, 0x020200. -1 means the name has no dash or its
// first part is no tile, as in "off-road.png" without an "off" tile.
int tile_name_relation(const char *name, const char *const *names, int count) {
  const char *dash = strchr(name, '-');
  if (!dash) return -1;
  int i = find_tile(name, (size_t)(dash - name), names, count);
  if (i < 0) return -1;
  const char *r = dash + 1;
  if (strncmp(r, "alt", 3) == 0 && r[3] >= '0' && r[3] <= '9') return (i << 16) | (i << 8);
  const char *dash2 = strchr(r, '-');
  size_t len = dash2 ? (size_t)(dash2 - r) : strlen(r);
  int j = find_tile(r, len, names, count);
  // The first tile is known but the second is not. This differs from -1, so compute_codes stores
  // it instead of the tile's own code.
  if (j < 0) return -256;
  if (dash2) {
    int bits = 0, k;
    for (k = 0; k < 4; k++) {
      char c = dash2[1 + k];
      if (c != '0' && c != '1') break;
      bits = (bits << 1) | (c - '0');
    }
    if (k == 4) return (i << 16) | (j << 8) | bits;
  }
  return (i << 16) | (j << 8);
}

// Must run after the last tile is stored, because a name may refer to a tile further down the
// list.
static void compute_codes(Terrain *t, char **names) {
  for (int k = 0; k < t->tile_count; k++) {
    int code = -1;
    if (names[k]) code = tile_name_relation(names[k], names, t->tile_count);
    t->tile_codes[k] = code == -1 ? ((k << 16) | (k << 8)) : code;
  }
}

static int is_blank(char c) { return c == ' ' || c == '\t'; }
static int is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Low byte of a value truncated toward zero (defined for every float).
static uint8_t low_byte(double v) {
  if (!(v == v)) return 0;
  double tr = trunc(v);
  double m = fmod(tr, 256.0);
  // fmod keeps the sign of its first argument, so negatives are wrapped here: -2.7 truncates to -2
  // and becomes 254.
  if (m < 0) m += 256.0;
  return (uint8_t)(int)m;
}

// Infinities and NaN ("1e999", "nan") are damaged numbers like any other text.
static int finite3(float a, float b, float c) { return isfinite(a) && isfinite(b) && isfinite(c); }

// A failed parse writes 0, so a roost key with a bad number ends up as zero and not at its
// default.
static int parse_number(const char *text, float *out) {
  float f = 0.0f;
  if (fs_sscanf(text, "%f", &f) == 1 && isfinite(f)) {
    *out = f;
    return 1;
  }
  *out = 0.0f;
  return 0;
}

// One key=value word of a "roost" line.
static void roost_word(RoostType *r, const char *word) {
  const char *eq = strchr(word, '=');
  size_t klen = eq ? (size_t)(eq - word) : strlen(word);
  const char *val = eq ? eq + 1 : "";
  struct FloatKey { const char *key; float *field; } floats[] = {
      {"count", &r->count},         {"dig", &r->dig},         {"slip_threshold", &r->slip_threshold},
      {"slow_angle", &r->slow_angle}, {"fast_angle", &r->fast_angle},
      {"slow_speed", &r->slow_speed}, {"fast_speed", &r->fast_speed}, {"size", &r->size},
      {"grow", &r->grow},           {"drag", &r->drag},       {"vscale", &r->vscale},
      {"randomize", &r->randomize}};
  // The flag marks fade rates, which are divided by 128 before the low byte is taken: fade_a=-256
  // becomes -2, stored as 254, the same as the default. Plain colours are only truncated.
  struct ByteKey { const char *key; uint8_t *field; int fade; } bytes[] = {
      {"r", &r->r, 0},           {"g", &r->g, 0},           {"b", &r->b, 0},           {"a", &r->a, 0},
      {"fade_r", &r->fade_r, 1}, {"fade_g", &r->fade_g, 1}, {"fade_b", &r->fade_b, 1}, {"fade_a", &r->fade_a, 1}};
  char msg[96];
  if (eq) {
    if (klen == 6 && strncmp(word, "splash", 6) == 0) {
      float v;
      // A zero or unreadable value leaves the kind as it was, without a warning.
      if (parse_number(val, &v) && v != 0.0f) r->kind = 2;
      return;
    }
    if (klen == 7 && strncmp(word, "texture", 7) == 0) {
      r->texture = tex_find(val);
      return;
    }
    for (auto &k : floats)
      if (strlen(k.key) == klen && strncmp(word, k.key, klen) == 0) {
        if (!parse_number(val, k.field)) {
          snprintf(msg, sizeof msg, "tileinfo warning: bad %s\n", k.key);
          con_print(msg);
        }
        return;
      }
    for (auto &k : bytes)
      if (strlen(k.key) == klen && strncmp(word, k.key, klen) == 0) {
        float v;
        if (!parse_number(val, &v)) {
          *k.field = 0;
          snprintf(msg, sizeof msg, "tileinfo warning: bad %s\n", k.key);
          con_print(msg);
        } else {
          *k.field = low_byte(k.fade ? (double)(v * 0.0078125f) : (double)v);
        }
        return;
      }
  }
  snprintf(msg, sizeof msg, "tileinfo warning: unknown roost parameter '%.40s'\n", word);
  con_print(msg);
}

// Splits a "roost" argument into words; double quotes inside a word keep blanks
// and are removed.
static void roost_line(RoostType *r, const char *arg) {
  size_t n = strlen(arg);
  // No word can be longer than the whole argument, so one buffer serves them all.
  char *word = (char *)malloc(n + 1);
  if (!word) return;
  const char *p = arg;
  while (*p) {
    while (is_blank(*p)) p++;
    if (!*p) break;
    size_t w = 0;
    int quoted = 0;
    while (*p && (quoted || !is_blank(*p))) {
      // texture="my dust.png" arrives as the single word texture=my dust.png. A quote left open
      // runs to the end of the line.
      if (*p == '"') quoted = !quoted;
      else word[w++] = *p;
      p++;
    }
    word[w] = 0;
    roost_word(r, word);
  }
  free(word);
}

static void free_names(char **names, int count) {
  for (int k = 0; k < count; k++) free(names[k]);
  free(names);
}

int tileinfo_load(Terrain *t, Stream *s) {
  tileinfo_reset(t);
  char **names = (char **)calloc(TERRAIN_MAX_TILES, sizeof(char *));
  if (!names) xmalloc_fail();
  TileBuild b;
  memset(&b, 0, sizeof(b));
  build_reset(&b);
  char line[1024];
  // The count is tested first, so a full table stops the loop before another line is taken from
  // the stream.
  while (t->tile_count < TERRAIN_MAX_TILES && fs_gets(s, line, sizeof line)) {
    char *p = line;
    while (is_space(*p)) p++;
    if (!*p) continue;
    char *key = p;
    while (*p && !is_space(*p)) p++;
    // The length is compared along with the text, so "textures" is not taken for "texture". The
    // argument runs to the line end and may contain blanks.
    size_t klen = (size_t)(p - key);
    while (is_blank(*p)) p++;
    char *arg = p;
    while (*p && *p != '\r' && *p != '\n') p++;
    *p = 0;
    char msg[1100];
    if (klen == 7 && strncmp(key, "texture", 7) == 0) {
      load_tile_texture(t, arg, &b);
      free(b.name);
      b.name = strdup(arg);
    } else if (klen == 8 && strncmp(key, "friction", 8) == 0) {
      float v, sp;
      if (fs_sscanf(arg, "%f %f", &v, &sp) != 2 || !finite3(v, sp, 0.0f)) {
        con_print("tileinfo warning: bad friction parameters\n");
      } else if (b.fn >= 8) {
        con_print("tileinfo warning: too many friction points\n");
      } else {
        b.fv[b.fn] = v <= 0.0f ? 0.0f : v;
        // "friction 0.8 0" is stored with the tiny minimum speed, since a stored 0 would end the
        // list and hide this point and those after it.
        b.fs[b.fn] = sp > MIN_SPEED ? sp : MIN_SPEED;
        b.fn++;
      }
    } else if (klen == 11 && strncmp(key, "roll_resist", 11) == 0) {
      float a, c, sp;
      if (fs_sscanf(arg, "%f %f %f", &a, &c, &sp) != 3 || !finite3(a, c, sp)) {
        con_print("tileinfo warning: bad roll_resist parameters\n");
      } else if (b.rn >= 8) {
        con_print("tileinfo warning: too many roll_resist points\n");
      } else {
        b.rv[b.rn][0] = a > 0.0f ? a : 0.0f;
        b.rv[b.rn][1] = c > 0.0f ? c : 0.0f;
        b.rs[b.rn] = sp > MIN_SPEED ? sp : MIN_SPEED;
        b.rn++;
      }
    } else if (klen == 5 && strncmp(key, "roost", 5) == 0) {
      if (b.roost_n >= 4) {
        con_print("tileinfo warning: too many roost types\n");
      } else {
        RoostType *r = &b.roost[b.roost_n++];
        roost_default(r);
        // Set before the words are read, so that a splash word can still change it to 2.
        r->kind = 1;
        roost_line(r, arg);
      }
    } else if (klen == 7 && strncmp(key, "addtile", 7) == 0) {
      store_tile(t, &b, names);
    } else {
      key[klen] = 0;
      snprintf(msg, sizeof msg, "tileinfo warning: Unknown identifier '%.950s'\n", key);
      con_print(msg);
    }
  }
  // Statements after the last "addtile" make no tile; only their name needs releasing.
  free(b.name);
  compute_codes(t, names);
  free_names(names, TERRAIN_MAX_TILES);
  return 1;
}

int texturelist_load(Terrain *t, Stream *s) {
  tileinfo_reset(t);
  char **names = (char **)calloc(TERRAIN_MAX_TILES, sizeof(char *));
  if (!names) xmalloc_fail();
  TileBuild b;
  memset(&b, 0, sizeof(b));
  build_reset(&b);
  char line[1024];
  while (t->tile_count < TERRAIN_MAX_TILES && fs_gets(s, line, sizeof line)) {
    char *p = line;
    while (is_space(*p)) p++;
    if (!*p) continue;
    float f = 1.0f, a = 5.0f, c = 15.0f;
    int used = 0;
    char *rest = p;
    // The %n count gives where the name starts: "0.8 4 12 dirt.png" sets the three numbers and
    // leaves rest at "dirt.png". With fewer than three numbers the whole line is the name, and the
    // defaults are set again because some may have been overwritten.
    if (fs_sscanf(p, "%f %f %f %n", &f, &a, &c, &used) >= 3) {
      rest = p + used;
      // A damaged number still names the texture after it; the tile keeps the defaults.
      if (!finite3(f, a, c)) {
        f = 1.0f; a = 5.0f; c = 15.0f;
      }
    } else {
      f = 1.0f; a = 5.0f; c = 15.0f;
    }
    // The name ends before the line end (only CR and LF are taken off, so a
    // last line without a line end keeps its last character).
    size_t len = strlen(rest);
    while (len > 0 && (rest[len - 1] == '\n' || rest[len - 1] == '\r')) len--;
    rest[len] = 0;
    // Room for the leading "@" and the terminating zero.
    size_t nlen = len + 2;
    char *tex = (char *)malloc(nlen);
    if (!tex) xmalloc_fail();
    tex[0] = '@';
    memcpy(tex + 1, rest, len + 1);
    build_reset(&b);
    // Only the first point gets a non-zero speed below, so the tile has the same friction and
    // rolling resistance at every speed. The point counts stay 0 and store_tile sorts nothing.
    for (int k = 0; k < 8; k++) {
      b.fv[k] = f;
      b.fs[k] = 0.0f;
      b.rv[k][0] = a;
      b.rv[k][1] = c;
      b.rs[k] = 0.0f;
    }
    b.fs[0] = 1.0f;
    b.rs[0] = 1.0f;
    b.roost[0].kind = 1;
    load_tile_texture(t, tex, &b);
    b.name = strdup(rest);
    store_tile(t, &b, names);
    free(tex);
  }
  free(b.name);
  compute_codes(t, names);
  free_names(names, TERRAIN_MAX_TILES);
  return 1;
}
