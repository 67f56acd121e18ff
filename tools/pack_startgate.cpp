// The starting-gate statue's collision shape, "startgate.shp", a loose file in
// the data folder's root. The gate is a panel hinged on the ground along x and
// reaching back toward the riders (+z); the drop animation tips it up by 3pi/16
// before the drop and lays it flat after, so the riders roll over it.
#include <stdio.h>

#include <string>

#include "tools/pack.h"

void pack_startgate(PackCtx *ctx) {
  const double length = 2.4, half_width = 1.6, radius = 0.2;
  std::string text;
  int n = 0;
  char line[128];
  for (int i = 0; i < 6; i++)
    for (int k = 0; k < 5; k++) {
      double z = 0.2 + i * (length - 0.4) / 5.0, x = -half_width + k * (2.0 * half_width / 4.0);
      snprintf(line, sizeof line, "%.4f %.4f %.4f %.4f 0.60 20000 2000\n", x, radius, z, radius);
      text += line;
      n++;
    }
  pack_write_text(ctx, "startgate.shp", (std::to_string(n) + "\n" + text).c_str());
}
