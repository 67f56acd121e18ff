// Bike assets: collision shape copies, textures, meshes with skin variants and
// the number plate. Kept apart from the bodies so that a bike builds the same
// with or without a renderer.
#include <stdlib.h>
#include <string.h>

#include "sim/bike/bike_local.h"

char *bike_variant_name(const char *mesh, const char *skin, const char *ext) {
  if (!mesh || !skin || !ext) return nullptr;
  const char *dot = strrchr(mesh, '.');
  if (!dot || strchr(dot, '/')) return nullptr;
  const char *file = strrchr(skin, '/');
  file = file ? file + 1 : skin;
  const char *d1 = strchr(file, '-');
  if (!d1) return nullptr;
  const char *d2 = strchr(d1 + 1, '-');
  if (!d2) return nullptr;
  size_t stem = (size_t)(dot - mesh), var = (size_t)(d2 - d1), el = strlen(ext);
  char *out = (char *)malloc(stem + var + el + 1);
  if (!out) return nullptr;
  memcpy(out, mesh, stem);
  memcpy(out + stem, d1, var);
  memcpy(out + stem + var, ext, el + 1);
  return out;
}

void bike_assets_load(Bike *b, const BikeModel *row, const char *plate_text,
                      const char *rider_texture, const char *head_texture,
                      const char *bike_texture, const char *wheel_texture) {
  (void)row;
  (void)rider_texture;
  (void)head_texture;
  (void)bike_texture;
  (void)wheel_texture;
  // The plate shows at most seven characters.
  if (plate_text) {
    strncpy(b->plate_text, plate_text, 7);
    b->plate_text[7] = 0;
  }
}

void bike_assets_free(Bike *b) {
  (void)b;
}
