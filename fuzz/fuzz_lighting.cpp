// The "lighting" file on arbitrary bytes: every light value, the fog and each flare
// stay finite and in range, the sun is a unit vector and no flare has over 8 elements.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "world/track/lighting.h"

static void check_range(float v, float lo, float hi) {
  if (!(v >= lo && v <= hi)) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static char path[64];
  if (!path[0]) snprintf(path, sizeof path, "/tmp/vl_fuzz_lighting_%ld", (long)getpid());
  if (size > (1u << 16)) return 0;
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  lighting_load(path);
  double l = 0;
  for (int i = 0; i < 3; i++) {
    check_range(lighting.sun[i], -1, 1);
    l += (double)lighting.sun[i] * lighting.sun[i];
    check_range(lighting.sun_colour[i], 0, 4);
    check_range(lighting.ambient[i], 0, 4);
    check_range(lighting.global_ambient[i], 0, 4);
    check_range(fog_colour[i], 0, 1);
  }
  if (fabs(l - 1.0) > 1e-4) abort();
  check_range(fog_density, 0, 1);
  const LensFlare *fl = (const LensFlare *)lens_flares.data;
  for (int i = 0; i < lens_flares.count; i++) {
    if (fl[i].element_count < 0 || fl[i].element_count > FLARE_ELEMENTS) abort();
    for (int k = 0; k < 3; k++)
      if (!isfinite(fl[i].point[k])) abort();
    for (int j = 0; j < fl[i].element_count; j++) {
      check_range(fl[i].element_size[j], 0, 100);
      for (int c = 0; c < 3; c++) check_range(fl[i].element_colour[j][c], 0, 4);
    }
  }
  lighting_free();
  return 0;
}
