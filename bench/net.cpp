// net_pump with 40 remote riders: each step the race server's two state packets
// (20 records each, the most a datagram holds is 21) arrive on a loopback
// socket and are read, checked, applied to the riders and pushed into their
// histories; the local rider's state goes out every fourth tick.
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>

#include "race/net/net.h"
#include "race/net/net_local.h"
#include "race/race.h"
#include "shell/shell.h"
#include "sim/bike/bike_state.h"

#include "race/race_harness.cpp"

namespace {

void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

void BM_NetPump40RemoteRiders(benchmark::State &st) {
  race_harness_begin(VL_GAME_DIR);
  if (race_harness_start("rabbithill", RIDER_SLOTS, 1, 0, 1) < 0) {
    st.SkipWithError("the starter track did not load");
    return;
  }
  // The server's socket, and a client joined to it as slot 0 that spectates, so
  // that every one of the 40 slots is a remote rider.
  int server = udp_open();
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(server, (struct sockaddr *)&a, sizeof a);
  socklen_t len = sizeof a;
  getsockname(server, (struct sockaddr *)&a, &len);
  char text[64];
  snprintf(text, sizeof text, "127.0.0.1:%d", ntohs(a.sin_port));
  net_set_server(text, "");
  game_clock = 1.0;
  net_pump();  // opens the socket and says hello
  UdpAddress client;
  uint8_t buf[1100];
  udp_recv(server, buf, (int)sizeof buf, &client);
  // Arg 0: spectating, all 40 slots remote (states into the histories). Arg 1:
  // racing in slot 0 against 39 remote riders (states also applied at once).
  int racing = (int)st.range(0);
  net.local_slot = 0;
  net.race_id = 1;
  net.race_slot = racing ? 0 : SLOT_NONE;
  net_state_set(NET_RUNNING);
  for (int i = 0; i < RIDER_SLOTS; i++) rider_driver[i] = DRIVER_STATES;
  if (racing) rider_driver[0] = DRIVER_LOCAL;

  uint8_t state[40][BIKE_STATE_SIZE];
  for (int i = 0; i < RIDER_SLOTS; i++) bike_state_pack(rider_bike[i], state[i]);
  race_tick = 1000;
  uint8_t d[2][1023];
  for (auto _ : st) {
    race_tick++;
    game_clock += 1.0 / 128.0;
    for (int p = 0; p < 2; p++) {
      d[p][0] = 11;
      put32(d[p] + 1, 1);
      put32(d[p] + 5, (uint32_t)race_tick);
      put32(d[p] + 9, 0);
      put32(d[p] + 13, 20);
      for (int r = 0; r < 20; r++) {
        int slot = p * 20 + r;
        uint8_t *rec = d[p] + 17 + 47 * r;
        put32(rec, (uint32_t)slot | 3u << 6);
        put32(rec + 4, (uint32_t)race_tick);
        memcpy(rec + 8, state[slot], BIKE_STATE_SIZE);
      }
      udp_send(server, d[p], 17 + 47 * 20, &client);
    }
    net_pump();
    while (udp_recv(server, buf, (int)sizeof buf, NULL) >= 0) {
    }
  }
  int applied = 0;
  for (int i = 0; i < RIDER_SLOTS; i++) applied += net_last_state_tick(i) == race_tick;
  st.counters["riders_fed"] = applied;
  net_disconnect();
  udp_close(server);
  race_harness_end();
}
BENCHMARK(BM_NetPump40RemoteRiders)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
