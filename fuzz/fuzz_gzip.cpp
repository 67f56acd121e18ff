// Gzip streams on arbitrary bytes: headers, members, trailers, damage.
#include <stdint.h>

#include "core/files/files.h"
#include "core/files/files_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  fs_gz_max_bytes = 4 << 20;  // keep bombs cheap
  if (size > (1u << 22)) return 0;
  if (!fs_open_memory_gz(&s, data, (int32_t)size)) return 0;
  // Mix the ways of reading; the choice comes from the data itself.
  uint8_t buf[3000];
  unsigned k = size ? data[size - 1] : 0;
  for (int steps = 0; steps < 100000; steps++) {
    int got;
    switch ((k + steps) % 4) {
      case 0: got = fs_getc(&s) >= 0; break;
      case 1: got = fs_peek(&s) >= 0 && fs_getc(&s) >= 0; break;
      case 2: got = fs_read(&s, buf, 1 + (int)((k * 7 + steps) % sizeof buf)); break;
      default: got = fs_gets(&s, (char *)buf, sizeof buf) != nullptr; break;
    }
    if (got <= 0) break;
  }
  fs_close_in(&s);
  return 0;
}
