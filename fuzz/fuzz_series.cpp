// ".series" files on arbitrary text: a series is either dropped whole or read with
// its counts, tracks, lengths and points inside their bounds.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "race/series.h"

// The parser looks up track folders through tracks(), which knows two names and gives -1 for the
// rest, so both found and unknown tracks are exercised. An accepted series is checked against its
// bounds, has its overall result computed and is then freed.
static int tracks(const char *folder) {
  if (strcmp(folder, "rabbithill") == 0) return 0;
  if (strcmp(folder, "sandpit") == 0) return 1;
  return -1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size > (1u << 20)) return 0;
  fs_open_memory(&s, data, (int32_t)size);
  Series S;
  if (!series_parse(&s, "series/fuzz.series", tracks, &S)) {
    // A refused series is not passed to series_free here, so the parser must leave both pointers
    // null.
    if (S.events || S.standings_file) abort();
    return 0;
  }
  if (S.robot_count < 0 || S.robot_count > SERIES_MAX_ROBOTS) abort();
  if (S.event_count < 1 || S.event_count > SERIES_MAX_EVENTS || !S.events) abort();
  if (S.skill < 0 || S.skill > 2 || !S.name || !S.standings_file) abort();
  for (int e = 0; e < S.event_count; e++) {
    const SeriesEvent &ev = S.events[e];
    if (ev.track < 0 || ev.track > 1 || ev.minutes < 0 || ev.laps < 0 || !ev.name) abort();
    // Points may be negative, so the bound is symmetric.
    for (int k = 0; k < SERIES_PLACES; k++)
      if (ev.points[k] < -SERIES_MAX_POINTS || ev.points[k] > SERIES_MAX_POINTS) abort();
  }
  series_overall_compute(&S);
  series_free(&S);
  return 0;
}
