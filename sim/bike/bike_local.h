// Shared state and helpers of the bike module's files.
#pragma once

#include "sim/bike/bike.h"

static inline float bike_clampf(float x, float lo, float hi) {
  // NaN becomes lo so no setter ever stores a NaN
  if (!(x >= lo)) return lo;
  if (x > hi) return hi;
  return x;
}

// Loads the collision shapes, textures, meshes and plate of a new bike
// (bike_create steps 3-8); the physics never depends on them.
void bike_assets_load(Bike *b, const BikeModel *row, const char *plate_text,
                      const char *rider_texture, const char *head_texture,
                      const char *bike_texture, const char *wheel_texture);
// Releases what bike_assets_load made (shape copies, plate texture).
void bike_assets_free(Bike *b);

// Console line of the bike module.
void bike_console(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
