// Model table lookups, old-name mapping and the setup-menu unit conversions.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/util/console.h"
#include "sim/bike/bike_local.h"

// Looks up bikes by name in the compiled model table and converts a row's suspension ranges to
// setup-menu units. An exact search backs a fallback search that settles for a similar row and
// reports the swap on the console, while old names are mapped separately.
void bike_console(const char *fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  con_print(line);
}

const BikeModel *bike_model_find(const char *name) {
  if (!name) return nullptr;
  for (int i = 0; i < BIKE_MODEL_COUNT; i++)
    if (strcmp(bike_models[i].name, name) == 0) return &bike_models[i];
  return nullptr;
}

const BikeModel *bike_model_find_fallback(const char *name) {
  const BikeModel *m = bike_model_find(name);
  if (m) return m;
  const char *want = name ? name : "";
  // Takes the first row whose name contains the pattern: "125" gives cr125, while "250f" gives
  // kx250f(2009), because "crf250(2009)" does not contain "250f". Table order therefore decides
  // the substitute.
  const char *pattern = strstr(want, "125") ? "125" : "250f";
  m = &bike_models[0];
  for (int i = 0; i < BIKE_MODEL_COUNT; i++)
    if (strstr(bike_models[i].name, pattern)) {
      m = &bike_models[i];
      break;
    }
  bike_console("bike info for '%.20s' not found using '%.20s' instead", want, m->name);
  return m;
}

static const char *const bike_renames[4][2] = {
  {"crf250", "crf250(2008)"},
  {"kx250f", "kx250f(2008)"},
  {"rmz250", "rmz250(2008)"},
  {"yz250f", "yz250f(2008)"},
};

// Matches whole names, so "crf250" becomes "crf250(2008)" but "crf250(2009)" comes back unchanged,
// as the caller's own pointer.
const char *bike_model_rename(const char *name) {
  if (!name) return name;
  for (const auto &r : bike_renames)
    if (strcmp(r[0], name) == 0) return r[1];
  return name;
}

// r[1] may be below r[0]: oil level {0.416667, 0.25} at x = 0.5 gives 0.333333, shown as 101.6 mm.
static float bike_range(const float r[2], float x) {
  x = bike_clampf(x, 0.0f, 1.0f);
  return r[0] + x * (r[1] - r[0]);
}

float bike_model_fork_spring_kgmm(const BikeModel *m, float x) {
  return bike_range(m->fork_spring, x) * 0.0007440819724087572f;
}
float bike_model_fork_preload_mm(const BikeModel *m, float x) {
  return bike_range(m->fork_preload, x) * 304.8f;
}
float bike_model_fork_oil_level_mm(const BikeModel *m, float x) {
  return bike_range(m->fork_oil_level, x) * 304.8f;
}
float bike_model_shock_spring_kgmm(const BikeModel *m, float x) {
  return bike_range(m->shock_spring, x) * 0.0014881639448175144f;
}
float bike_model_shock_preload_mm(const BikeModel *m, float x) {
  return bike_range(m->shock_preload, x) * 304.8f;
}
float bike_model_front_sprocket(const BikeModel *m) { return m->front_sprocket; }
float bike_model_rear_sprocket(const BikeModel *m) { return m->rear_sprocket; }
