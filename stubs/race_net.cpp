// Stand-in: the multiplayer client (always offline).
#include "race/net/net.h"
double net_fake_lag;
int net_fake_loss;
void net_pump(void) {}
int net_online(void) { return 0; }
int net_has_server(void) { return 0; }
int net_server_tick_estimate(void) { return 0; }
int net_local_slot(void) { return 40; }
int net_race_slot(void) { return 40; }
int net_last_state_tick(int) { return 0; }
// Tests set this to act as a server that sent "no_arcade".
int net_stub_no_arcade;
int net_arcade_forbidden(void) { return net_stub_no_arcade; }
void net_set_server(const char *, const char *) {}
void net_disconnect(void) {}
void net_reset(void) {}
int net_race_track(char *out, int size) {
  if (size > 0) out[0] = 0;
  return 0;
}
int net_race_drop_tick(void) { return 0; }
int net_rider_texts(int, RiderNames *) { return 0; }
