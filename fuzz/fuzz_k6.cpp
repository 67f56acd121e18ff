// The predictive "K6"/"K7" reader on arbitrary bytes; the first byte picks the channel
// count wanted (3 or 4), the rest is the file as the texture cache reads it.
#include <stdint.h>
#include <stdlib.h>

#include "core/files/files.h"
#include "core/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  static int once = (img_set_pixel_limit(1 << 20), 1);
  (void)once;
  if (size < 1 || size > (1u << 24)) return 0;
  int channels = (data[0] & 1) ? 4 : 3;
  fs_open_memory(&s, data + 1, (int32_t)(size - 1));
  char tok[16];
  if (fs_scanf(&s, "%15s", tok) != 1) return 0;
  uint8_t *px;
  int w, h;
  if (img_read_delta(tok, &s, channels, &px, &w, &h)) free(px);
  return 0;
}
