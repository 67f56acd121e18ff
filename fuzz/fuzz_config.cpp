// The settings-file reader on arbitrary text, then the writer on what it took: the
// written text must read back to itself.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "shell/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  config_defaults();
  fs_open_memory(&s, data, (int32_t)size);
  config_read_stream(&s);
  char *first = config_text();
  if (!first) return 0;
  fs_open_memory(&s, first, (int32_t)strlen(first));
  config_read_stream(&s);
  char *second = config_text();
  if (second && strcmp(first, second) != 0) abort();
  free(first);
  free(second);
  return 0;
}
