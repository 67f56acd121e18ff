// Bike meshes with skin variants, and the normal and specular maps of a skin.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "core/model/model.h"
#include "core/texture/texture.h"
#include "core/util/console.h"
#include "sim/bike/bike.h"
#include "sim/rider/rider.h"

// Loads a mesh in the variant that belongs to a skin, and finds the normal and specular textures
// that go with that skin. Without a skin or a variant name the plain mesh is loaded; a variant
// that fails is retried in the skin's folder and then yields null, not the plain mesh. Map
// searches swap the texture's extension for fixed tails and return 0 when nothing matches.
Model *bike_mesh_load(const char *mesh, const char *skin, int warnings) {
  char msg[1024];
  char *v = skin ? bike_variant_name(mesh, skin, ".kq") : nullptr;
  if (!v) {
    Model *m = model_get(mesh);
    if (!m && warnings && mesh) {
      snprintf(msg, sizeof msg, "Warning: Can't load %.900s", mesh);
      con_print(msg);
    }
    return m;
  }
  Model *m = model_get(v);
  if (!m) {
    const char *slash = strrchr(skin, '/');
    if (slash) {
      // the variant mesh may sit in the skin's own folder
      const char *file = strrchr(v, '/');
      // Keeps the bare file name, dropping any folder or leading '@'. With skin "skins/x.png", a
      // variant "@a.kq" is retried as "skins/a.kq".
      file = file ? file + 1 : (v[0] == '@' ? v + 1 : v);
      size_t folder = (size_t)(slash - skin) + 1, fl = strlen(file);
      char *there = (char *)malloc(folder + fl + 1);
      if (there) {
        memcpy(there, skin, folder);
        memcpy(there + folder, file, fl + 1);
        m = model_get(there);
        if (!m && warnings) {
          snprintf(msg, sizeof msg, "Warning: Can't load %.450s or %.450s", v, there);
          con_print(msg);
        }
        free(there);
      }
    } else if (warnings) {
      snprintf(msg, sizeof msg, "Warning: Can't load %.900s", v);
      con_print(msg);
    }
  }
  free(v);
  return m;
}

// First texture of name with its extension replaced by each tail in turn, or 0.
static uint32_t map_find(const char *name, const char *const tails[3]) {
  if (!name) return 0;
  const char *dot = strrchr(name, '.');
  if (!dot) return 0;
  // The stem excludes the dot: "@crf250.png" keeps 7 characters and is tried as "@crf250_norm.seq"
  // first, then with the png and ppm tails.
  size_t stem = (size_t)(dot - name);
  for (int i = 0; i < 3; i++) {
    size_t tl = strlen(tails[i]);
    char *n = (char *)malloc(stem + tl + 1);
    if (!n) return 0;
    memcpy(n, name, stem);
    memcpy(n + stem, tails[i], tl + 1);
    uint32_t t = tex_find(n);
    free(n);
    if (t) return t;
  }
  return 0;
}

// All three tails are tried on the skin before the variant, so a skin's .ppm beats a variant's
// .seq. Either name may be null.
static uint32_t maps_find(const char *skin, const char *variant, const char *const tails[3]) {
  uint32_t t = map_find(skin, tails);
  return t ? t : map_find(variant, tails);
}

uint32_t bike_normal_map_find(const char *skin, const char *variant) {
  static const char *const tails[3] = {"_norm.seq", "_norm.png", "_norm.ppm"};
  if (bike_shaders_on() && bike_texture_units() <= 1) return 0;
  return maps_find(skin, variant, tails);
}

uint32_t bike_specular_map_find(const char *skin, const char *variant) {
  static const char *const tails[3] = {"_spec.seq", "_spec.png", "_spec.ppm"};
  // With shaders on, this needs at least three texture units, one more than the normal map does.
  if (bike_shaders_on() && bike_texture_units() <= 2) return 0;
  return maps_find(skin, variant, tails);
}

const char *bike_rider_texture_name(const Bike *b) { return tex_name_of(b->rider_texture); }
const char *bike_head_texture_name(const Bike *b) { return tex_name_of(b->head_texture); }
const char *bike_bike_texture_name(const Bike *b) { return tex_name_of(b->bike_texture); }
const char *bike_wheel_texture_name(const Bike *b) { return tex_name_of(b->wheel_texture); }
