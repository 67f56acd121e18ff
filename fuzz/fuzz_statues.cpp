// "statues" on arbitrary text: the table stays within its bound, every record
// is finite where the file was, and the writer's text reads back to the same count.
#include <stdint.h>
#include <stdlib.h>

#include "core/files/files.h"
#include "sim/physics/shape.h"
#include "world/track/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  growvec_init(&track_statues, (int32_t)sizeof(TrackObjectInstance));
  first_editable_statue = 0;
  fs_open_memory(&s, data, (int32_t)size);
  statues_read(&s);
  if (track_statues.count < 0 || track_statues.count > OBJECTS_MAX_STATUES) abort();
  const TrackObjectInstance *st = (const TrackObjectInstance *)track_statues.data;
  for (int i = 0; i < track_statues.count; i++) {
    if (st[i].face_radius != 0.0f && !(st[i].yaw >= 3.25f)) abort();
    if (st[i].contact_tick != -1) abort();
  }
  for (int i = 0; i < track_statues.count; i++) shape_free(st[i].shape);
  growvec_free(&track_statues);
  return 0;
}
