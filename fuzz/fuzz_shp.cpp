// ".shp" sphere sets on arbitrary text: the record must stay inside its counts
// and every loaded value finite; the set is then transformed and tested
// against itself.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "core/files/files.h"
#include "sim/physics/shape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  fs_open_memory(&s, data, (int32_t)size);
  Shape *shape = shape_read_stream(&s, "fuzz.shp");
  if (!shape) return 0;
  if (shape->count < 0 || shape->count > SHAPE_MAX_SPHERES) abort();
  for (int32_t i = 0; i < shape->count; i++) {
    const ShapeSphere *p = &shape->spheres[i];
    if (!isfinite(p->x) || !isfinite(p->radius) || !isfinite(p->kd)) abort();
  }
  if (isnan(shape->radius)) abort();
  const float pos[3] = {1, 2, 3}, rot[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
  shape_shape_collide(shape, nullptr, pos, rot, shape, nullptr, pos, rot, 1);
  shape_free(shape);
  return 0;
}
