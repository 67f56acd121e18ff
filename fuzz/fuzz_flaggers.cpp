// "flaggers" on arbitrary text: the flagger table stays within its bound, every
// gate number is clamped into -1 .. last gate, and each figure's billboard is
// either absent or a valid index.
#include <stdint.h>
#include <stdlib.h>

#include <initializer_list>

#include "core/files/files.h"
#include "world/track/gates.h"
#include "world/track/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  growvec_init(&track_billboards, (int32_t)sizeof(Billboard));
  growvec_init(&billboard_order, (int32_t)sizeof(int32_t));
  growvec_init(&track_flaggers, (int32_t)sizeof(FlaggerInstance));
  timing_gate_count = size > 0 ? data[0] % 20 : 0;  // gate numbers clamp to the track's gates
  fs_open_memory(&s, data, (int32_t)size);
  flaggers_read(&s);
  if (track_flaggers.count < 0 || track_flaggers.count > OBJECTS_MAX_FLAGGERS) abort();
  for (const FlaggerFigure *f : {&flagger_starter, &flagger_finish})
    if (f->billboard < -1 || f->billboard >= track_billboards.count) abort();
  const FlaggerInstance *fl = (const FlaggerInstance *)track_flaggers.data;
  for (int i = 0; i < track_flaggers.count; i++) {
    if (fl[i].billboard < 0 || fl[i].billboard >= track_billboards.count) abort();
    for (int g : fl[i].gates)
      if (g < -1 || g > timing_gate_count - 1) abort();
  }
  timing_gate_count = 0;
  growvec_free(&track_billboards);
  growvec_free(&billboard_order);
  growvec_free(&track_flaggers);
  return 0;
}
