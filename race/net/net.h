// The multiplayer client.
#ifndef RACE_NET_H
#define RACE_NET_H

struct RiderNames;

// The race the server announced: its track folder (0 when none), its drop tick,
// and the rider texts of a slot (0 when none).
int net_race_track(char *out, int size);
int net_race_drop_tick(void);
int net_rider_texts(int slot, RiderNames *out);

// One network step per fixed step.
void net_pump(void);
// Nonzero while the client has a socket (online).
int net_online(void);
// Nonzero while the client has a server address (connecting or connected).
int net_has_server(void);
// The client's estimate of the server's tick (0 before the first tick).
int net_server_tick_estimate(void);
int net_local_slot(void);
int net_race_slot(void);
// The connection state (0 connecting ... 11 running, 15 disconnecting; 0 offline).
int net_client_state(void);
// Slot kind of the network race: 0 empty, 1 the local player, 5 a network rider.
int net_slot_kind(int slot);
// A slot's ping in ticks; the local slot's is the echo of its own states.
int net_slot_ping(int slot);
// A slot's received number, bike and name ("" each when none); 0 when the slot has none.
int net_slot_names(int slot, const char **number, const char **bike, const char **name);
// Tick of the last state received for a slot.
int net_last_state_tick(int slot);
// Nonzero once the race server has forbidden arcade physics ("no_arcade").
int net_arcade_forbidden(void);
// Sets the server address and password for connecting.
void net_set_server(const char *server, const char *password);
// Sends the disconnect datagram when a socket is open; closes the socket;
// resets to the offline state.
void net_disconnect(void);
void net_reset(void);
// The Multiplayer screen's Disconnect: a client the server knows says goodbye until the
// server answers; before that, or when pressed again while a silent server is not
// answering, it goes offline at once.
void net_leave(void);
// Queues a chat line for the server (cut to 466 bytes); 0 when not running a race.
int net_chat_queue(const char *text);
// Asks the server to restart the race (only while running).
void net_send_restart(void);
// The rider settings changed: the new rider text goes to the server.
void net_rider_info_changed(void);
extern double net_fake_lag;   // seconds
extern int net_fake_loss;     // percent

#endif
