// PPM and PGM readers on arbitrary bytes.
#include <stdint.h>
#include <stdlib.h>

#include "core/files/files.h"
#include "core/image/image.h"

// Both readers get the same bytes: the stream is reopened in between so the second starts at byte
// 0, and pixels are freed only after a successful read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  static int once = (img_set_pixel_limit(1 << 20), 1);
  (void)once;
  if (size > (1u << 24)) return 0;
  uint8_t *px;
  int w, h;
  fs_open_memory(&s, data, (int32_t)size);
  if (img_read_rgb_file(&s, &px, &w, &h)) free(px);
  fs_open_memory(&s, data, (int32_t)size);
  if (img_read_pgm(&s, &px, &w, &h)) free(px);
  return 0;
}
