// "_standings" files on arbitrary text, for a series of 0 .. 39 robots and 1 .. 8
// events taken from the first byte: only whole lines count, every place names a
// participant, and the overall places of every leg are a ranking.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "core/files/files.h"
#include "race/series.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Stream s;
  if (size < 1 || size > (1u << 20)) return 0;
  static SeriesEvent events[8];
  Series S;
  memset(&S, 0, sizeof S);
  memset(events, 0, sizeof events);
  S.robot_count = data[0] % 40;
  S.event_count = 1 + (data[0] >> 5) % 8;
  S.events = events;
  for (int e = 0; e < S.event_count; e++)
    for (int k = 0; k < SERIES_PLACES; k++) {
      events[e].points[k] = SERIES_MAX_POINTS - k * (e + 1);
      events[e].leg_points[k] = (e & 1) ? 1 : 0;
      events[e].places[k] = S.robot_count;
    }
  fs_open_memory(&s, data + 1, (int32_t)(size - 1));
  series_standings_read(&S, &s);
  if (S.completed < 0 || S.completed > S.event_count) abort();
  for (int e = 0; e < S.completed; e++)
    for (int k = 0; k <= S.robot_count; k++)
      if (events[e].places[k] < 0 || events[e].places[k] > S.robot_count) abort();
  series_overall_compute(&S);
  for (int e = 0; e < S.completed; e++) {
    if (!events[e].leg_points[0]) continue;
    int seen[SERIES_PLACES] = {0};
    for (int k = 0; k <= S.robot_count; k++) {
      int o = events[e].overall[k];
      if (o < 0 || o > S.robot_count || seen[o]++) abort();
    }
  }
  char *text = series_standings_text(&S);
  free(text);
  return 0;
}
