// PNG readers (texture and 16-bit grey) on arbitrary bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "core/image/image.h"

// These readers take a path, so each input is written to a temporary file named by process id,
// which keeps parallel runs apart; a buffer is freed only when its reader reports success.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static char path[64];
  if (!path[0]) {
    snprintf(path, sizeof path, "/tmp/vl_fuzz_png_%d.png", (int)getpid());
    img_set_pixel_limit(1 << 20);
  }
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  uint8_t *px;
  int w, h, ch;
  if (pngio_read_texture(path, &px, &w, &h, &ch)) free(px);
  uint16_t *g;
  if (pngio_read_grey16(path, &g, &w, &h)) free(g);
  if (img_read_rgba_file(path, &px, &w, &h)) free(px);
  return 0;
}
