// The "lighting" file: sun, ambient light, sky faces, environment map, fog and
// lens flares. Values that would poison the lighting (not finite, out of range)
// are clamped so the scene and the baked ground shading stay sane.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "core/files/files.h"
#include "core/texture/texture.h"
#include "core/util/console.h"
#include "world/terrain/terrain.h"
#include "world/track/lighting.h"

// Reads a track's lighting text, one keyword and its arguments per line, into the global sun,
// ambient, sky, fog and flare settings. lighting_load resets nearly all of them first, so a
// keyword the file leaves out keeps its default. Flare elements pile up in one working LensFlare
// until a flare_point or flare_vector line gives it a place and appends it to lens_flares. After
// the last line the sun is normalised, colours are clamped and unnamed sky textures filled in, and
// only then do the fog and the terrain receive the values.
LightingParams lighting = {{0.57735026f, 0.57735026f, 0.57735026f}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}};
uint32_t sky_textures[SKY_FACES];
uint32_t env_map;
float fog_colour[4] = {1, 1, 1, 1};
float fog_density;
GrowVec lens_flares;

static const char *const sky_keys[SKY_FACES] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u"};
static const char *const sky_defaults[SKY_FACES] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm",
                                                     "@sky-u.ppm"};

// A NaN would fail both range comparisons and come back unchanged, hence the separate test;
// infinities end up at the nearer bound.
static float clampf(float v, float lo, float hi) {
  if (!(v == v)) return lo;  // NaN
  return v < lo ? lo : v > hi ? hi : v;
}

// Light colours beyond 4 only saturate; negative light makes no sense.
static void clamp_colour(float c[3]) {
  for (int i = 0; i < 3; i++) c[i] = clampf(c[i], 0.0f, 4.0f);
}

// The sun here is (1, 1, 1), not yet unit length; both ways out of lighting_load normalise it
// before the terrain gets it.
static void set_defaults(void) {
  static const LightingParams d = {{1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}};
  lighting = d;
}

// Unit length; a zero or non-finite vector keeps the default direction.
static void normalise_sun(float s[3]) {
  // Squaring in double keeps large float components from overflowing. The negated comparison below
  // also catches a NaN length.
  double l = sqrt((double)s[0] * s[0] + (double)s[1] * s[1] + (double)s[2] * s[2]);
  if (!(l > 1e-12) || !isfinite(l)) {
    s[0] = s[1] = s[2] = 0.57735026f;
    return;
  }
  for (int i = 0; i < 3; i++) s[i] = (float)(s[i] / l);
}

// Parses into a temporary, so a line with fewer than three numbers leaves v as it was.
static int read_vec3(const char *arg, float v[3]) {
  float t[3];
  if (fs_sscanf(arg, " [ %f %f %f ] ", &t[0], &t[1], &t[2]) != 3) return 0;
  for (int i = 0; i < 3; i++) v[i] = t[i];
  return 1;
}

static void flare_reset(LensFlare *f) {
  memset(f, 0, sizeof *f);
  for (int j = 0; j < FLARE_ELEMENTS; j++) {
    f->element_colour[j][0] = f->element_colour[j][1] = f->element_colour[j][2] = 1.0f;
    f->element_size[j] = 1.0f;
  }
}

// The fade band is k wide. For w = 320 and h = 240, k is 7.5, so x = 316.25 gives 3.75 / 7.5 =
// 0.5. The smaller of the two axis fades wins, and points beyond an edge get 0.
float lens_flare_edge_fade(float x, float y, float w, float h) {
  float k = (w < h ? w : h) / 32.0f;
  // Zero, negative or NaN extents end here, before k is used as a divisor.
  if (!(k > 0)) return 0;
  float fx = fabsf(x) <= w - k ? 1.0f : clampf((w - fabsf(x)) / k, 0, 1);
  float fy = fabsf(y) <= h - k ? 1.0f : clampf((h - fabsf(y)) / k, 0, 1);
  return fx < fy ? fx : fy;
}

void lighting_free(void) { growvec_free(&lens_flares); }

void lighting_load(const char *path) {
  set_defaults();
  memset(sky_textures, 0, sizeof sky_textures);
  env_map = 0;
  fog_density = 0;
  growvec_free(&lens_flares);
  growvec_init(&lens_flares, (int32_t)sizeof(LensFlare));

  Stream *in = path ? fs_open(path, "rb") : NULL;
  if (!in) {
    // Without a file the sky faces and environment map stay 0; the default textures are looked up
    // only after a file has been read.
    normalise_sun(lighting.sun);
    terrain_set_light(lighting.sun, lighting.sun_colour, lighting.ambient);
    return;
  }
  // These record that the file named a texture, whatever tex_find returned for it, so a default
  // never replaces a named one.
  int named_sky[SKY_FACES] = {0, 0, 0, 0, 0}, named_env = 0;
  LensFlare building;
  flare_reset(&building);
  char line[1024];
  while (fs_gets(in, line, (int)sizeof line)) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    char *p = line;
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) continue;
    char *key = p;
    while (*p && *p != ' ' && *p != '\t') p++;
    // Ends the keyword in place, leaving p on the argument text within the same buffer.
    if (*p) *p++ = 0;
    while (*p == ' ' || *p == '\t') p++;
    const char *arg = p;

    int sky = -1;
    for (int i = 0; i < SKY_FACES; i++)
      if (strcmp(key, sky_keys[i]) == 0) sky = i;
    if (strcmp(key, "sun_vector") == 0) {
      // The result is ignored on purpose of the reset above: a malformed vector simply leaves the
      // earlier value standing.
      read_vec3(arg, lighting.sun);
    } else if (strcmp(key, "sun_color") == 0) {
      read_vec3(arg, lighting.sun_colour);
    } else if (strcmp(key, "ambient") == 0) {
      read_vec3(arg, lighting.ambient);
    } else if (strcmp(key, "global_ambient") == 0) {
      read_vec3(arg, lighting.global_ambient);
    } else if (sky >= 0) {
      sky_textures[sky] = tex_find(arg);
      named_sky[sky] = 1;
    } else if (strcmp(key, "sky_env") == 0) {
      env_map = tex_find(arg);
      named_env = 1;
    } else if (strcmp(key, "flare_element") == 0) {
      float a, b, r, g, bl, size;
      char name[1024];
      // The count is tested first, so elements past the eighth are dropped before a slot is
      // touched. All seven fields must parse, otherwise no slot is used up.
      if (building.element_count < FLARE_ELEMENTS &&
          fs_sscanf(arg, " [ %f %f ] [ %f %f %f ] %f %1023s", &a, &b, &r, &g, &bl, &size, name) == 7) {
        int j = building.element_count++;
        building.element_offset[j][0] = clampf(a, -100, 100);
        building.element_offset[j][1] = clampf(b, -100, 100);
        building.element_colour[j][0] = clampf(r, 0, 4);
        building.element_colour[j][1] = clampf(g, 0, 4);
        building.element_colour[j][2] = clampf(bl, 0, 4);
        building.element_size[j] = clampf(size, 0, 100);
        building.element_texture[j] = tex_find(name);
      }
    } else if (strcmp(key, "flare_point") == 0 || strcmp(key, "flare_vector") == 0) {
      float v[3];
      if (read_vec3(arg, v) && isfinite(v[0]) && isfinite(v[1]) && isfinite(v[2])) {
        memcpy(building.point, v, sizeof v);
        // "flare_" is six characters long, so key[6] is the 'v' of flare_vector or the 'p' of
        // flare_point.
        building.is_direction = key[6] == 'v';
        if (building.is_direction) normalise_sun(building.point);
        growvec_append(&lens_flares, &building);
      }
      // Runs even when the vector was rejected, so its elements don't carry over into the next
      // flare. Elements with no point or vector line after them are never appended.
      flare_reset(&building);
    } else if (strcmp(key, "fog") == 0) {
      float r, g, b, d;
      if (fs_sscanf(arg, " [ %f %f %f ] %f ", &r, &g, &b, &d) == 4) {
        fog_colour[0] = clampf(r, 0, 1);
        fog_colour[1] = clampf(g, 0, 1);
        fog_colour[2] = clampf(b, 0, 1);
        fog_density = clampf(d, 0, 1);
      }
    } else {
      char msg[1024];
      snprintf(msg, sizeof msg, "Error reading lighting: Unknown identifier '%.950s'\n", key);
      con_print(msg);
      // An unknown keyword ends the reading, but what was read before it is kept and the finishing
      // steps below still run.
      break;
    }
  }
  fs_close(in);

  // The loop stores sun and light colours as read, so they are brought into range here, ahead of
  // terrain_set_light.
  normalise_sun(lighting.sun);
  clamp_colour(lighting.sun_colour);
  clamp_colour(lighting.ambient);
  clamp_colour(lighting.global_ambient);
  for (int i = 0; i < SKY_FACES; i++)
    if (!named_sky[i]) sky_textures[i] = tex_find(sky_defaults[i]);
  if (!named_env) env_map = tex_find("@sky-env.ppm");
  lighting_apply_fog();
  terrain_set_light(lighting.sun, lighting.sun_colour, lighting.ambient);
}
