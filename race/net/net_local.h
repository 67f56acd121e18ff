// The client's module state and its internal steps, for the client's own files,
// its tests, its fuzz target and its benchmark.
#ifndef RACE_NET_LOCAL_H
#define RACE_NET_LOCAL_H

#include <stdint.h>
#include "core/util/udp.h"
#include "race/race.h"

enum {
  NET_DEFAULT_PORT = 19800,
  NET_MAX_DATAGRAM = 1023,
  NET_RELIABLE_MAX = 484,       // bytes of one queued reliable datagram
  NET_OUT_QUEUE_MAX = 256,      // queued outgoing reliable messages
  NET_IN_WINDOW = 128,          // reliable numbers kept ahead of the expected one
  NET_TEXT_MAX = 64,            // one field of a rider text
  NET_STATE_RECORD = 47,
  NET_FAKE_QUEUE = 1024,
  NET_PROTOCOL_VERSION = 4,
  NET_STATE_VERSION = 5,
  NET_TICK_MAX = 1 << 28,
  NET_GATE_CAP = 1 << 20,
};

enum NetClientState {
  NET_CONNECTING = 0,
  NET_IDENTIFIED = 3,
  NET_TRACK_KNOWN = 5,
  NET_RECEIVING_RIDERS = 7,
  NET_RACE_SET_UP = 9,
  NET_RUNNING = 11,
  NET_RESTARTING = 14,
  NET_DISCONNECTING = 15,
};

// Slot kinds of the network race.
enum { NET_SLOT_EMPTY = 0, NET_SLOT_LOCAL = 1, NET_SLOT_REMOTE = 5 };

struct ReliableMsg {
  double next_send;             // game clock seconds; 0 = now
  ReliableMsg *next;
  uint32_t seq;
  int length;
  uint8_t data[NET_RELIABLE_MAX];
};

struct NetRiderText {
  int set;
  char bike[NET_TEXT_MAX], number[4], name[NET_TEXT_MAX];
  char gear[NET_TEXT_MAX], helmet[NET_TEXT_MAX], graphics[NET_TEXT_MAX], wheels[NET_TEXT_MAX];
};

struct NetClient {
  char server[128];             // "" = offline
  char password[128];           // "" = none; never logged or sent
  int sock;
  UdpAddress server_addr;
  int state;
  uint32_t local_slot, connection_id, race_slot, race_id, last_rider_slot;
  int race_ticks, laps, drop_tick;
  char track[256];
  uint8_t track_hash[20];
  int last_server_tick, tick_estimate;
  int gates_reported;
  uint32_t expected_seq, next_seq;
  double last_send;
  int rider_info_changed, arcade_forbidden;
  uint32_t restart_value;
  int local_ping;
  NetRiderText text[RIDER_SLOTS];
  int slot_kinds[RIDER_SLOTS];
  int packet_tick[RIDER_SLOTS];
  int ping[RIDER_SLOTS];
  uint8_t first_state[RIDER_SLOTS][39];  // for the log's "moving" line
  int state_seen[RIDER_SLOTS];           // 1 first state kept, 2 moving logged
  ReliableMsg *out_head;
  int out_count;
  ReliableMsg *in_head;
  int in_count;
};

extern NetClient net;

// Race set-up as the client calls it (tests replace it).
extern void (*net_race_start)(const int *kinds, int play, int record, int ticks, int laps, int skill);

// Handles one received datagram from the server (length bytes, data[length] = 0).
void net_dispatch(const uint8_t *data, int length);
void net_receive(void);
void net_send_client_info(void);
void net_send_state(void);
// The local rider's text into out; its length.
int net_rider_info_build(char *out, int size);
void net_rider_info_parse(int slot, const char *text);
// A reliable gate-records payload (from the sub-kind byte on), length bytes.
void net_gate_records_apply(const uint8_t *payload, int length);
int net_recv_sim(int sock, void *buf, int size, UdpAddress *from);
// The 4 proof bytes for a password and connection id.
void net_password_proof(const char *password, uint32_t connection_id, uint8_t out[4]);
// Queues a reliable message (sub-kind, payload); 0 when the queue is full.
int net_queue_reliable(int sub_kind, const void *payload, int length);
// Sets the state (and the periodic send time so the state's datagram goes next step).
void net_state_set(int state);

#endif
