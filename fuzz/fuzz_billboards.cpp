// "billboards" on arbitrary text: the table stays within its bound, the depth
// sort's working list keeps two entries per billboard, and every tint came from
// a well-formed "#rrggbb#" prefix.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "world/track/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  growvec_init(&track_billboards, (int32_t)sizeof(Billboard));
  growvec_init(&billboard_order, (int32_t)sizeof(int32_t));
  first_editable_billboard = 0;
  fs_open_memory(&s, data, (int32_t)size);
  billboards_read(&s);
  if (track_billboards.count < 0 || track_billboards.count > OBJECTS_MAX_BILLBOARDS) abort();
  if (billboard_order.count != 2 * track_billboards.count) abort();
  const Billboard *b = (const Billboard *)track_billboards.data;
  for (int i = 0; i < track_billboards.count; i++) {
    if (b[i].rgba[3] != 255) abort();
    if (!b[i].texture_name) abort();
    if (b[i].texture_name[0] == '#') {
      uint8_t rgba[4];
      const char *rest;
      // a name that still starts with a tint would have been split
      if (billboard_parse_tint(b[i].texture_name, rgba, &rest) && strlen(b[i].texture_name) < 8) abort();
    }
  }
  growvec_free(&track_billboards);
  growvec_free(&billboard_order);
  return 0;
}
