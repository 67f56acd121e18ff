// ".vldemo" files on arbitrary bytes: the header is refused or read within its
// bounds, and the frames after it are read state by state without going past
// the data.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "race/demo.h"
#include "sim/bike/bike_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  static DemoHeader h;
  if (size > (1u << 20)) return 0;
  fs_open_memory(&s, data, (int32_t)size);
  if (!demo_header_read(&s, &h)) return 0;
  if (h.version != 4 && h.version != 5) abort();
  if (h.riders < 0 || h.riders > DEMO_MAX_RIDERS) abort();
  if (h.first_frame <= 0 || (size_t)h.first_frame > size || s.pos != h.first_frame) abort();
  if (strlen(h.track) >= DEMO_LINE_MAX) abort();
  for (int i = 0; i < h.riders; i++)
    if (strlen(h.rider[i].number) > 3) abort();
  int n = bike_state_size(h.version);
  uint8_t st[BIKE_STATE_SIZE], prev[BIKE_STATE_SIZE], out[BIKE_STATE_SIZE];
  memset(prev, 0, sizeof prev);
  for (;;) {
    int got = fs_read(&s, st, n);
    if (got < 0 || got > n) abort();
    if (got < n) break;
    if (n == BIKE_STATE_SIZE) {
      bike_state_lerp(out, prev, st, 0.5f);
      memcpy(prev, st, sizeof prev);
    }
  }
  if (s.pos != (int32_t)size) abort();
  return 0;
}
