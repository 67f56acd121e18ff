// Datagrams of every kind handed to the network client's dispatcher, in every
// state of the client: byte 0 picks the starting state, then each datagram is a
// two-byte length and its bytes. The client's tables must stay in range and its
// reliable lists bounded.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "race/net/net.h"
#include "race/net/net_local.h"
#include "race/race.h"
#include "shell/shell.h"

static int set_ups;
static void race_start_counted(const int *, int, int, int, int, int) { set_ups++; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const int states[] = {0, 3, 5, 7, 9, 11, 14, 15};
  static char name[] = "rabbithill";
  static char *names[1] = {name};
  if (size < 1 || size > (1u << 16)) return 0;
  track_list.names = track_list.display = names;
  track_list.count = 1;
  net_race_start = race_start_counted;
  net_reset();
  int s = states[data[0] & 7];
  if (s != 0) {
    net.local_slot = data[0] >> 3 & 31;
    net.connection_id = 5;
    net.race_id = s == 3 ? 0 : 1;
  }
  net_state_set(s);
  size_t at = 1;
  while (at + 2 <= size) {
    size_t n = (size_t)data[at] | (size_t)data[at + 1] << 8;
    at += 2;
    if (n > size - at) n = size - at;
    if (n > NET_MAX_DATAGRAM) n = NET_MAX_DATAGRAM;
    uint8_t d[NET_MAX_DATAGRAM + 1];
    memcpy(d, data + at, n);
    d[n] = 0;
    net_dispatch(d, (int)n);
    at += n;
    if (net.local_slot > SLOT_NONE || net.race_slot > SLOT_NONE) abort();
    if (net.last_rider_slot > SLOT_NONE) abort();
    if (net.in_count < 0 || net.in_count > NET_IN_WINDOW) abort();
    if (net.out_count < 0 || net.out_count > NET_OUT_QUEUE_MAX) abort();
    if (net.race_ticks < 0 || net.race_ticks > NET_TICK_MAX || net.laps < 0 || net.laps > 1000) abort();
    for (int i = 0; i < RIDER_SLOTS; i++)
      if (strlen(net.text[i].number) > 3 || net.ping[i] < 0 || net.ping[i] > NET_TICK_MAX) abort();
  }
  net_reset();
  return 0;
}
