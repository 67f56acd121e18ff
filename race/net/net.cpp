// The multiplayer client: a state machine stepped once per simulation step that
// joins a race server, has race set-up build the server's race, streams the local
// rider's state and follows everyone else's. Every field of a datagram is checked
// before use, and only datagrams from the server's address are read.
#include "race/net/net.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "core/util/console.h"
#include "core/util/digest.h"
#include "core/util/util.h"
#include "platform/wexo.h"
#include "race/net/net_local.h"
#include "race/race.h"
#include "shell/capture.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "sim/bike/bike_state.h"
#include "world/terrain/terrain.h"
#include "world/track/gates.h"
#include "world/track/track.h"

// A zeroed struct would not read as offline, because 0 is a usable socket and a usable slot. The
// "nothing here" values are therefore set by hand, and reset_all must restore the same ones.
static NetClient offline_client(void) {
  NetClient c;
  memset(&c, 0, sizeof c);
  c.sock = -1;
  c.local_slot = c.race_slot = c.last_rider_slot = SLOT_NONE;
  return c;
}
NetClient net = offline_client();
double net_fake_lag;
int net_fake_loss;
void (*net_race_start)(const int *, int, int, int, int, int) = race_start;

// ---- little helpers -----------------------------------------------------------

static uint32_t get32(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Writes the low byte first whatever the host's byte order, so 0x01020304 goes out as 04 03 02 01.
// get32 is the exact inverse.
static void put32(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

// The comparison is unsigned on purpose: a wire value of 0x80000000 or more ends up at
// NET_TICK_MAX instead of turning into a negative tick.
static int clamp_tick(uint32_t v) { return v > (uint32_t)NET_TICK_MAX ? NET_TICK_MAX : (int)v; }

// A negative length means text is zero-terminated and gets measured. Otherwise text needs no
// terminator and exactly length bytes may be read. The result is cut to size - 1 bytes and
// terminated, so size must be at least 1.
static void copy_text(char *out, int size, const char *text, int length) {
  if (length < 0) length = (int)strlen(text);
  if (length > size - 1) length = size - 1;
  if (length < 0) length = 0;
  memcpy(out, text, (size_t)length);
  out[length] = 0;
}

static void con_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void con_printf(const char *format, ...) {
  char line[512];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  con_print(line);
}

// 0 when the send failed with an error text (shown on the console).
static int send_bytes(const uint8_t *data, int length) {
  // Having no socket counts as success, so callers need no check of their own.
  if (net.sock < 0) return 1;
  // A negative result without an error text also counts as sent. The datagram is then simply lost,
  // which the repeating senders make up for.
  if (udp_send(net.sock, data, length, &net.server_addr) < 0 && udp_error) {
    con_printf("sendto error (%.100s)", udp_error);
    return 0;
  }
  return 1;
}

// The kind byte, the local slot and the connection id: the 9 bytes every
// datagram after the first starts with.
static int head(uint8_t *d, int kind) {
  // Clears 16 bytes although 9 are used, so d must have room for 16, and the payload must be
  // written after this call or it is wiped.
  memset(d, 0, 16);
  d[0] = (uint8_t)kind;
  put32(d + 1, net.local_slot);
  put32(d + 5, net.connection_id);
  return 9;
}

static int send_short(int kind, uint32_t value) {
  uint8_t d[16];
  head(d, kind);
  put32(d + 9, value);
  return send_bytes(d, 13);
}

static void free_list(ReliableMsg **list, int *count) {
  while (*list) {
    ReliableMsg *m = *list;
    *list = m->next;
    free(m);
  }
  *count = 0;
}

// Moving last_send far into the past makes the next net_pump send the new state's message at once
// instead of waiting out the one-second interval. Setting the state it already has works too: each
// accepted rider datagram is acknowledged promptly that way.
void net_state_set(int state) {
  net.state = state;
  net.last_send = -1e9;
}

// Forgets what belonged to the previous race, slot by slot. It must run before the new race's
// rider texts arrive. The stored first states can stay, because a state_seen of 0 causes them to
// be overwritten.
static void clear_race_tables(void) {
  memset(net.text, 0, sizeof net.text);
  memset(net.slot_kinds, 0, sizeof net.slot_kinds);
  memset(net.packet_tick, 0, sizeof net.packet_tick);
  memset(net.ping, 0, sizeof net.ping);
  memset(net.state_seen, 0, sizeof net.state_seen);
}

// ---- public state ---------------------------------------------------------------

static void reset_all(void) {
  // The socket and both queues are released before the memset below, which would otherwise lose
  // the handle and the list pointers.
  if (net.sock >= 0) udp_close(net.sock);
  free_list(&net.out_head, &net.out_count);
  free_list(&net.in_head, &net.in_count);
  // The password goes too: it is asked for again on the next command line.
  memset(&net, 0, sizeof net);
  net.sock = -1;
  net.local_slot = SLOT_NONE;
  net.race_slot = SLOT_NONE;
  net.last_rider_slot = SLOT_NONE;
  net.state = NET_CONNECTING;
}

void net_reset(void) { reset_all(); }

// Stores the name and password only after the reset, which clears both. Nothing is resolved or
// opened here; the next net_pump does that when it finds a server name but no socket.
void net_set_server(const char *server, const char *password) {
  reset_all();
  copy_text(net.server, (int)sizeof net.server, server ? server : "", -1);
  copy_text(net.password, (int)sizeof net.password, password ? password : "", -1);
}

void net_disconnect(void) {
  if (net.sock >= 0) {
    uint8_t d[16];
    // head fills d while the arguments are being evaluated, so the bytes are ready when send_bytes
    // starts, and its result of 9 is the length.
    send_bytes(d, head(d, 15));
  }
  reset_all();
}

// Leaving takes two stages. The first call on an established connection only enters
// NET_DISCONNECTING, where periodic_send repeats the goodbye until the server's kind 15 resets the
// client. A second call meanwhile sends one last goodbye and closes at once.
void net_leave(void) {
  if (net.sock >= 0 && net.state != NET_CONNECTING && net.state != NET_DISCONNECTING) {
    net_state_set(NET_DISCONNECTING);
    return;
  }
  if (net.state == NET_DISCONNECTING)
    net_disconnect();
  else
    reset_all();
  con_print("Disconnected\n");
}

int net_online(void) { return net.sock >= 0; }
int net_has_server(void) { return net.server[0] != 0; }
int net_server_tick_estimate(void) { return net.sock >= 0 ? net.tick_estimate : 0; }
int net_local_slot(void) { return net.sock >= 0 ? (int)net.local_slot : SLOT_NONE; }
int net_race_slot(void) { return net.sock >= 0 ? (int)net.race_slot : SLOT_NONE; }
int net_arcade_forbidden(void) { return net.arcade_forbidden; }
int net_client_state(void) { return net.state; }

int net_slot_kind(int slot) {
  return slot >= 0 && slot < RIDER_SLOTS ? net.slot_kinds[slot] : NET_SLOT_EMPTY;
}

int net_slot_ping(int slot) { return slot >= 0 && slot < RIDER_SLOTS ? net.ping[slot] : 0; }

int net_slot_names(int slot, const char **number, const char **bike, const char **name) {
  int ok = slot >= 0 && slot < RIDER_SLOTS && net.text[slot].set;
  *number = ok ? net.text[slot].number : "";
  *bike = ok ? net.text[slot].bike : "";
  *name = ok ? net.text[slot].name : "";
  return ok;
}

// The tick of the newest state accepted for the slot. 0 means none has arrived in this race, or
// the slot is out of range.
int net_last_state_tick(int slot) {
  return slot >= 0 && slot < RIDER_SLOTS ? net.packet_tick[slot] : 0;
}

int net_race_track(char *out, int size) {
  if (size <= 0) return 0;
  copy_text(out, size, net.track, -1);
  return out[0] != 0;
}

int net_race_drop_tick(void) { return net.drop_tick; }

static const char *or_null(const char *s) { return s[0] ? string_intern(s) : NULL; }

// Number and bike are handed over even when empty, while the four optional parts become NULL when
// empty. Nothing is written to out when 0 is returned.
int net_rider_texts(int slot, RiderNames *out) {
  if (slot < 0 || slot >= RIDER_SLOTS || !net.text[slot].set) return 0;
  const NetRiderText *t = &net.text[slot];
  out->number = string_intern(t->number);
  out->bike = string_intern(t->bike);
  out->gear = or_null(t->gear);
  out->helmet = or_null(t->helmet);
  out->graphics = or_null(t->graphics);
  out->wheels = or_null(t->wheels);
  return 1;
}

void net_rider_info_changed(void) { net.rider_info_changed = 1; }

// ---- password proof and rider texts ------------------------------------------

void net_password_proof(const char *password, uint32_t connection_id, uint8_t out[4]) {
  memset(out, 0, 4);
  // Without a password the proof is four zero bytes.
  if (!password || !password[0]) return;
  uint8_t id[4];
  put32(id, connection_id);
  Ripemd160Context ctx;
  rmd160_init(&ctx);
  rmd160_update(&ctx, password, strlen(password));
  // The connection id is hashed after the password, so the same password gives a different proof
  // on another connection. The order of the two updates is part of the protocol.
  rmd160_update(&ctx, id, 4);
  rmd160_final(&ctx);
  // Sends the first four digest bytes in reverse: out[0] is digest[3] and out[3] is digest[0].
  for (int i = 0; i < 4; i++) out[i] = ctx.digest[3 - i];
  memset(&ctx, 0, sizeof ctx);
}

static const char *choice_text(const UiChoice *c) {
  return c->choices && c->current >= 0 && c->current < c->count ? c->choices[c->current] : "";
}

static const char *nz(const char *s) { return s ? s : ""; }

int net_rider_info_build(char *out, int size) {
  if (size <= 0) return 0;
  const char *bike = choice_text(&cfg_bike);
  const char *number = nz(cfg_number.text), *name = nz(cfg_name.text);
  // The skin indices run 0, 2, 3, 1 because the wire order is gear, graphics, wheels, helmet.
  // net_rider_info_parse reads the fields in this same order, so both must change together.
  int n = snprintf(out, (size_t)size, "%s|%s|%s|%s|%s\n%s\n%s", bike,
                   nz(skin_path(0, cfg_rider_texture.current)), nz(skin_path(2, cfg_bike_texture.current)),
                   nz(skin_path(3, cfg_wheel_texture.current)), nz(skin_path(1, cfg_head_texture.current)),
                   number, name);
  // snprintf returns the length it wanted, so n >= size means the text was cut. The skins are then
  // given up to keep bike, number and name whole; if even that is too long, its end is lost.
  if (n < 0 || n >= size) n = snprintf(out, (size_t)size, "%s\n%s\n%s", bike, number, name);
  if (n < 0) n = 0;
  if (n >= size) n = size - 1;
  out[n] = 0;
  return n;
}

// Takes the text apart again; it must be zero-terminated. "A|B||D\n7\nX" gives bike A, gear B,
// empty graphics, wheels D, number 7 and name X. The helmet is not mentioned and stays empty from
// the memset, as does whatever a shorter text leaves out.
void net_rider_info_parse(int slot, const char *text) {
  if (slot < 0 || slot >= RIDER_SLOTS) return;
  NetRiderText *t = &net.text[slot];
  memset(t, 0, sizeof *t);
  t->set = 1;
  const char *line2 = strchr(text, '\n');
  int desc_len = line2 ? (int)(line2 - text) : (int)strlen(text);
  if (line2) {
    const char *number = line2 + 1;
    const char *line3 = strchr(number, '\n');
    int len = line3 ? (int)(line3 - number) : (int)strlen(number);
    copy_text(t->number, (int)sizeof t->number, number, len);
    if (line3) {
      const char *end = strchr(line3 + 1, '\n');  // the name is the third line only
      copy_text(t->name, (int)sizeof t->name, line3 + 1, end ? (int)(end - line3 - 1) : -1);
    }
  }
  // bike|gear|graphics|wheels|helmet
  char *fields[5] = {t->bike, t->gear, t->graphics, t->wheels, t->helmet};
  int at = 0;
  // at may equal desc_len, which stands for an empty last field: in "A|" the gear starts at 2, the
  // end, and is copied as empty. Fields past the fifth are ignored.
  for (int f = 0; f < 5 && at <= desc_len; f++) {
    int end = at;
    while (end < desc_len && text[end] != '|') end++;
    copy_text(fields[f], NET_TEXT_MAX, text + at, end - at);
    at = end + 1;
  }
}

// ---- reliable channel ---------------------------------------------------------

int net_queue_reliable(int sub_kind, const void *payload, int length) {
  // The 14 bytes in front of the payload are the 9 of head, 4 of sequence number and 1 of
  // sub-kind.
  if (length < 0 || 14 + length > NET_RELIABLE_MAX) return 0;
  if (net.out_count >= NET_OUT_QUEUE_MAX) return 0;
  ReliableMsg *m = (ReliableMsg *)xmalloc(sizeof *m);
  memset(m, 0, sizeof *m);
  // The slot and connection id are fixed when the message is queued, not when it is sent. head
  // also clears 16 bytes, so it has to come before the sequence number and payload.
  head(m->data, 17);
  m->seq = net.next_seq++;
  put32(m->data + 9, m->seq);
  m->data[13] = (uint8_t)sub_kind;
  if (length) memcpy(m->data + 14, payload, (size_t)length);
  m->length = 14 + length;
  // Appending keeps the queue in sequence order. That matters because net_pump sends only the
  // first message, and only an acknowledgment of the first one removes it.
  ReliableMsg **tail = &net.out_head;
  while (*tail) tail = &(*tail)->next;
  *tail = m;
  net.out_count++;
  return 1;
}

int net_chat_queue(const char *text) {
  if (net.state != NET_RUNNING || !text) return 0;
  int n = (int)strlen(text);
  if (n > 466) n = 466;
  return net_queue_reliable(19, text, n);
}

void net_send_restart(void) {
  if (net.sock >= 0 && net.state == NET_RUNNING && send_short(13, 1)) con_print("Requesting restart\n");
}

void net_gate_records_apply(const uint8_t *p, int length) {
  // p[0] is the sub-kind; then race id, count, count records of 12 bytes.
  if (length < 9) return;
  // Records that belong to a race already left, or not yet joined, are dropped.
  if (get32(p + 1) != net.race_id) return;
  uint32_t count = get32(p + 5);
  // Dividing the room left avoids the overflow that count * 12 could have. A length of 33 leaves
  // 24 bytes, so a count up to 2 passes.
  if (count > (uint32_t)(length - 9) / 12) return;
  // A gate index past every lap of the race (and never past a hard cap) is refused:
  // it would size a rider's gate table.
  long bound = NET_GATE_CAP;
  if (net.laps > 0) {
    // With 10 gates in the first lap, 12 in a normal one and 3 laps, the bound is 10 + 12 * 5 =
    // 70, so indices 0 to 69 pass. A race without a lap count keeps the hard cap.
    long b = (long)first_lap_count + (long)normal_lap_count * ((long)net.laps + 2);
    if (b > 0 && b < bound) bound = b;
  }
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t *r = p + 9 + 12 * i;
    uint32_t slot = get32(r), gate = get32(r + 4), tick = get32(r + 8);
    // The local rider is skipped: those gate passes are reported by this client in running_step,
    // not taken from the server.
    if (slot >= RIDER_SLOTS || slot == net.local_slot || !rider_bike[slot]) continue;
    if (gate >= (uint32_t)bound || tick > (uint32_t)NET_TICK_MAX) continue;
    bike_gate_tick_set(rider_bike[slot], (int)gate, (int)tick);
    // gate is an index and progress is a count, hence the + 1.
    bike_progress_truncate(rider_bike[slot], (int)gate + 1);
  }
  race_results_update();
}

// Acts on one reliable message. receive_reliable calls it in sequence order and once per sequence
// number, so the cases need no protection against repeats. The zero behind the payload comes from
// net_receive, or from the cleared buffer of a held message.
static void deliver(const uint8_t *p, int length) {
  // p[0] is the sub-kind, the payload follows; p[length] is 0.
  switch (p[0]) {
    case 19: {
      char line[480];
      copy_text(line, (int)sizeof line, (const char *)p + 1, length - 1);
      int n = (int)strlen(line);
      con_printf("%s%s", line, n > 0 && line[n - 1] == '\n' ? "" : "\n");
      break;
    }
    case 21: net_gate_records_apply(p, length); break;
    case 24:
      // the keyword runs to the end of the payload or to a terminator sent with it
      if (strcmp((const char *)p + 1, "no_arcade") == 0) {
        net.arcade_forbidden = 1;
        if (cfg_arcade.current) con_print("Arcade physics disabled");
        for (int i = 0; i < RIDER_SLOTS; i++)
          if (rider_bike[i] && rider_driver[i] == DRIVER_LOCAL) bike_arcade_set(rider_bike[i], 0);
      }
      break;
    default: break;
  }
}

static void receive_reliable(const uint8_t *d, int length) {
  uint32_t seq = get32(d + 1);
  // The signed difference keeps the order right when the counter wraps: with 0xFFFFFFFF expected,
  // sequence 0 is 1 ahead and not far behind.
  int32_t ahead = (int32_t)(seq - net.expected_seq);
  // Beyond the window nothing is stored, so nothing is acknowledged: the server
  // sends it again once the gap has closed.
  if (ahead > NET_IN_WINDOW) return;
  if (ahead > 0) {
    ReliableMsg **at = &net.in_head;
    while (*at && (int32_t)((*at)->seq - seq) < 0) at = &(*at)->next;
    if (*at && (*at)->seq == seq) {  // already held
      send_short(18, seq);
      return;
    }
    // Room is checked before acknowledging, since an acknowledged message is not expected again.
    // The limit of NET_RELIABLE_MAX - 1 keeps the zero that deliver relies on.
    if (length - 5 > NET_RELIABLE_MAX - 1 || net.in_count >= NET_IN_WINDOW) return;
    send_short(18, seq);
    ReliableMsg *m = (ReliableMsg *)xmalloc(sizeof *m);
    memset(m, 0, sizeof *m);
    m->seq = seq;
    m->length = length - 5;
    memcpy(m->data, d + 5, (size_t)m->length);
    m->next = *at;
    *at = m;
    net.in_count++;
    return;
  }
  // Messages already delivered are acknowledged again as well, because the earlier acknowledgment
  // may have been lost and the server would keep repeating.
  send_short(18, seq);
  if (ahead < 0) return;
  net.expected_seq++;
  deliver(d + 5, length - 5);
  // Drains what was waiting behind the gap. If 5 was expected while 6, 7 and 9 were held, the
  // arrival of 5 delivers 5, 6 and 7, and 9 stays until 8 comes.
  while (net.in_head) {
    ReliableMsg *m = net.in_head;
    int32_t diff = (int32_t)(m->seq - net.expected_seq);
    if (diff > 0) break;
    net.in_head = m->next;
    net.in_count--;
    if (diff == 0) {
      net.expected_seq++;
      deliver(m->data, m->length);
    }
    free(m);
  }
}

// ---- received datagrams ---------------------------------------------------------

static void tick_follow_up(uint32_t server_tick_raw) {
  int server_tick = clamp_tick(server_tick_raw);
  // A last_server_tick of 0 marks the first tick since the track was announced; the local race
  // clock then jumps to the server's.
  if (net.last_server_tick == 0) race_tick = server_tick;
  // Datagrams can arrive out of order, and an older tick must not pull the estimate back. Between
  // datagrams net_pump advances the estimate by one per step.
  if (server_tick > net.last_server_tick) {
    net.last_server_tick = server_tick;
    net.tick_estimate = server_tick;
  }
  if (net.state != NET_RUNNING) {
    // There are 128 ticks in a second, so 76800 ticks print as 10 minutes; the 0.5 rounds to the
    // nearest minute.
    int minutes = (int)(net.race_ticks / 128.0 / 60.0 + 0.5);
    if (net.race_ticks == 0)
      con_printf("%d laps", net.laps);
    else if (net.laps == 0)
      con_printf("%d minutes", minutes);
    else
      con_printf("%d minutes + %d laps", minutes, net.laps);
    // The first tick received after set-up is what starts the running state and ends the kind 9
    // messages.
    net_state_set(NET_RUNNING);
  }
}

static int track_installed(const char *name) {
  for (int i = 0; i < track_list.count; i++)
    if (track_list.names[i] && strcmp(track_list.names[i], name) == 0) return 1;
  return 0;
}

// 1 when two packed states lie more than 10 ft apart along the ground (their 24-bit x
// and z fractions of the terrain's size): a rider settling on the grid does not count.
static int moved_away(const uint8_t *a, const uint8_t *b) {
  if (!terrain || terrain->world_size <= 0) return 0;
  for (int at = 0; at <= 6; at += 6) {
    long qa = a[at] | a[at + 1] << 8 | (long)a[at + 2] << 16, qb = b[at] | b[at + 1] << 8 | (long)b[at + 2] << 16;
    // The 24-bit value is a fraction of the world's size. In a world 1000 ft wide, a difference of
    // 200000 is about 11.9 ft and counts as moved. Each axis is tested by itself.
    if (labs(qa - qb) * (double)terrain->world_size / 16777215.0 > 10.0) return 1;
  }
  return 0;
}

static void receive_states(const uint8_t *d, int length) {
  uint32_t n = get32(d + 13);
  for (uint32_t i = 0; i < n; i++) {
    // The count comes from the datagram, so each record is checked against the length before it is
    // read. Records that fit completely are still used.
    if (17 + (long)NET_STATE_RECORD * (i + 1) > length) {
      con_print("State packet too small");
      break;
    }
    const uint8_t *r = d + 17 + NET_STATE_RECORD * i;
    uint32_t v = get32(r);
    // The low 6 bits hold the slot and the rest the ping: 3205 is 50 * 64 + 5, so slot 5 with a
    // ping of 50.
    uint32_t slot = v & 63;
    int tick = clamp_tick(get32(r + 4));
    if (slot >= RIDER_SLOTS || !rider_bike[slot] || rider_driver[slot] != DRIVER_STATES) continue;
    // Late and repeated states are skipped, which keeps the ticks pushed to the history strictly
    // rising within a race.
    if (tick <= net.packet_tick[slot]) continue;
    if (net.race_slot != SLOT_NONE) {
      // The state is applied over the ticks since the previous one, at most 128, or one second;
      // the first state uses 1. Without a race slot this step is skipped, but the state still goes
      // to the history.
      int over = net.packet_tick[slot] > 0 ? tick - net.packet_tick[slot] : 1;
      if (over > 128) over = 128;
      bike_state_unpack(rider_bike[slot], r + 8, NET_STATE_VERSION, over);
    }
    // state_seen goes from 0 (nothing yet) to 1 (first state kept for comparison) to 2 (has
    // moved). Here it decides just the two log lines, each written once per rider and race.
    if (net.state_seen[slot] == 0) {
      memcpy(net.first_state[slot], r + 8, 39);
      net.state_seen[slot] = 1;
      wexo_log("Rider %d: first state at tick %d\n", (int)slot, tick);
    } else if (net.state_seen[slot] == 1 && moved_away(net.first_state[slot], r + 8)) {
      net.state_seen[slot] = 2;
      wexo_log("Rider %d is moving (tick %d)\n", (int)slot, tick);
    }
    net.ping[slot] = (int)(v >> 6);
    net.packet_tick[slot] = tick;
    bike_state_history_push((int)slot, tick, r + 8);
  }
}

// Handles one datagram by its kind byte; d[length] must be 0 because several kinds end in text. A
// datagram that does not fit the current state is dropped without a word, which makes repeats and
// stragglers harmless to the join sequence: 2 gives the slot, 4 the track, 6 the riders, 8 starts
// set-up, 10 or 11 start running.
void net_dispatch(const uint8_t *d, int length) {
  if (length < 1 || length > NET_MAX_DATAGRAM + 1) return;
  int kind = d[0];
  int slot_set = net.local_slot < RIDER_SLOTS;
  switch (kind) {
    case 1: con_print("Server is full\n"); break;
    case 2:
      if (net.state != NET_CONNECTING || length < 13) break;
      if (get32(d + 1) >= RIDER_SLOTS) break;
      // Slot and id are stored before the version check, so that the goodbye sent after a mismatch
      // carries them in its head.
      net.local_slot = get32(d + 1);
      net.connection_id = get32(d + 5);
      if (get32(d + 9) != NET_PROTOCOL_VERSION) {
        con_print("Server version does not match client version\n");
        net_state_set(NET_DISCONNECTING);
      } else {
        net_state_set(NET_IDENTIFIED);
      }
      break;
    case 4: {
      if ((net.state != NET_IDENTIFIED && net.state != NET_RESTARTING) || !slot_set || length < 37) break;
      uint32_t id = get32(d + 1);
      // On the first join race_id is 0 and any race is accepted. After a restart it already holds
      // the announced id, and a late track message of the old race is dropped.
      if (net.race_id != 0 && net.race_id != id) break;
      char name[256];
      copy_text(name, (int)sizeof name, (const char *)d + 37, length - 37);
      // Checked before any race field is changed, so an unknown track leaves the old values in
      // place.
      if (!track_installed(name)) {
        con_printf("Can't find track '%.150s'\n", name);
        net_state_set(NET_DISCONNECTING);
        break;
      }
      net.race_id = id;
      net.race_ticks = clamp_tick(get32(d + 5));
      uint32_t laps = get32(d + 9);
      net.laps = laps > 1000 ? 1000 : (int)laps;
      net.drop_tick = clamp_tick(get32(d + 13));
      memcpy(net.track_hash, d + 17, 20);
      copy_text(net.track, (int)sizeof net.track, name, -1);
      clear_race_tables();
      net.race_slot = SLOT_NONE;
      net.last_rider_slot = SLOT_NONE;
      net.tick_estimate = 0;
      // Zero makes tick_follow_up treat the next tick as the first and set the race clock anew.
      net.last_server_tick = 0;
      net.gates_reported = 0;
      bike_state_history_clear();
      net_state_set(NET_TRACK_KNOWN);
      break;
    }
    case 6: {
      if ((net.state != NET_TRACK_KNOWN && net.state != NET_RECEIVING_RIDERS) || !slot_set || length < 9) break;
      if (get32(d + 1) != net.race_id) break;
      uint32_t slot = get32(d + 5);
      if (slot >= RIDER_SLOTS) break;
      // Riders must come in rising slot order, though gaps are fine: after slot 4, another 4 or a
      // 2 is ignored and 6 is accepted. The acknowledgment names the last accepted slot.
      if (net.last_rider_slot != SLOT_NONE && slot <= net.last_rider_slot) break;
      net_rider_info_parse((int)slot, (const char *)d + 9);
      net.slot_kinds[slot] = NET_SLOT_REMOTE;
      net.last_rider_slot = slot;
      net_state_set(NET_RECEIVING_RIDERS);
      break;
    }
    case 8: {
      if ((net.state != NET_TRACK_KNOWN && net.state != NET_RECEIVING_RIDERS) || !slot_set || length < 9) break;
      if (get32(d + 1) != net.race_id) break;
      uint32_t race_slot = get32(d + 5);
      // SLOT_NONE itself passes: it means the client follows the race without a race slot and
      // sends no states.
      if (race_slot > SLOT_NONE) break;
      net.slot_kinds[net.local_slot] = NET_SLOT_LOCAL;
      net_rider_info_parse((int)net.local_slot, (const char *)d + 9);
      net.race_slot = race_slot;
      int kinds[RIDER_SLOTS];
      // Set-up works from a copy, so it does not depend on net.slot_kinds, which a reset during
      // the call would clear.
      memcpy(kinds, net.slot_kinds, sizeof kinds);
      net_race_start(kinds, 0, cfg_record.current, net.race_ticks, net.laps, 0);
      net.gates_reported = 0;
      // Race start may have ended the connection. Setting a state after that would undo the reset.
      if (net.sock < 0) break;
      // The hash can be compared only now, because set-up is what loads the track.
      if (!track_loaded() || memcmp(track_hash, net.track_hash, 20) != 0) {
        con_printf("Client track modified - does not match server's track (%.100s)\n", net.track);
        net_state_set(NET_DISCONNECTING);
      } else {
        net_state_set(NET_RACE_SET_UP);
      }
      break;
    }
    case 10:
    case 11: {
      if ((net.state != NET_RACE_SET_UP && net.state != NET_RUNNING) || !slot_set) break;
      // Both kinds carry race id, tick and echo, 13 bytes with the kind byte; kind 11 adds a
      // record count, which makes 17.
      if (length < (kind == 10 ? 13 : 17) || get32(d + 1) != net.race_id) break;
      uint32_t server_tick = get32(d + 5), echo = get32(d + 9);
      if (kind == 11) receive_states(d, length);
      // The ping is the distance in ticks between the server's tick and the echoed one: 1000 and
      // 990 give 10. An echo of 0 carries no measurement, and one later than the server's tick
      // would come out negative, so both are skipped.
      if (echo != 0 && echo <= server_tick) {
        net.local_ping = clamp_tick(server_tick) - clamp_tick(echo);  // never past the tick range
        net.ping[net.local_slot] = net.local_ping;
      }
      tick_follow_up(server_tick);
      break;
    }
    case 13:
      if ((net.state != NET_RACE_SET_UP && net.state != NET_RUNNING) || !slot_set || length < 5) break;
      net.restart_value = get32(d + 1);
      break;
    case 14:
      if ((net.state != NET_RACE_SET_UP && net.state != NET_RUNNING) || !slot_set || length < 5) break;
      // Only a higher race id counts, so a repeated notice cannot restart the client twice. The
      // new id is stored at once, and the track message must then carry it.
      if (get32(d + 1) <= net.race_id) break;
      net.race_id = get32(d + 1);
      net_state_set(NET_RESTARTING);
      break;
    case 15:
      con_print("Disconnected\n");
      reset_all();
      break;
    case 16: {
      char text[NET_MAX_DATAGRAM + 2];
      copy_text(text, (int)sizeof text, (const char *)d + 1, length - 1);
      int n = (int)strlen(text);
      con_printf("%.400s%s", text, n > 0 && text[n - 1] == '\n' ? "" : "\n");
      net_state_set(NET_DISCONNECTING);
      break;
    }
    case 17:
      if (length < 6) break;
      receive_reliable(d, length);
      break;
    case 18:
      if (length < 5) break;
      // Only the first message is ever in flight, so a different number belongs to a repeat
      // already dealt with. Removing it here lets net_pump send the next message in the same step.
      if (net.out_head && net.out_head->seq == get32(d + 1)) {
        ReliableMsg *m = net.out_head;
        net.out_head = m->next;
        net.out_count--;
        free(m);
      }
      break;
    default: break;
  }
}

// ---- socket --------------------------------------------------------------------

struct FakeEntry {
  double stamp;
  int length;
  UdpAddress from;
  uint8_t data[NET_MAX_DATAGRAM + 1];
};
// A ring of received datagrams, allocated on first use and kept. fake_first is the oldest entry
// and new ones go in fake_count places behind it.
static FakeEntry *fake_queue;
static int fake_first, fake_count;
static uint32_t fake_rand_state = 1;

// The 15-bit generator the loss figure was made for (0..32767).
static int fake_rand(void) {
  fake_rand_state = fake_rand_state * 214013u + 2531011u;
  return (int)((fake_rand_state >> 16) & 0x7FFF);
}

// With both settings off this is a plain receive. Otherwise it moves what waits in the socket into
// the ring, stamped with the time, and hands out the oldest entry once its lag has passed. Order
// is kept.
int net_recv_sim(int sock, void *buf, int size, UdpAddress *from) {
  if (net_fake_lag <= 0 && net_fake_loss <= 0) return udp_recv(sock, buf, size, from);
  if (!fake_queue) fake_queue = (FakeEntry *)xmalloc(sizeof(FakeEntry) * NET_FAKE_QUEUE);
  for (int taken = 0; taken < 4 * NET_FAKE_QUEUE; taken++) {
    uint8_t data[NET_MAX_DATAGRAM + 1];
    UdpAddress addr;
    int n = udp_recv(sock, data, (int)sizeof data, &addr);
    if (n < 0) {
      if (udp_error) return -1;
      break;
    }
    // The loss setting is a percentage: 10 drops draws below 3270 out of 32768, close to one in
    // ten.
    if (fake_rand() < net_fake_loss * 327) continue;
    if (fake_count >= NET_FAKE_QUEUE) continue;
    FakeEntry *e = &fake_queue[(fake_first + fake_count) % NET_FAKE_QUEUE];
    e->stamp = game_clock;
    e->length = n;
    e->from = addr;
    memcpy(e->data, data, (size_t)n);
    fake_count++;
  }
  // Clears any leftover error text, because net_receive reads -1 with a text as a socket failure
  // and -1 without one as nothing to read.
  udp_error = NULL;
  if (fake_count == 0) return -1;
  FakeEntry *e = &fake_queue[fake_first];
  if (game_clock < e->stamp + net_fake_lag) return -1;
  int n = e->length < size ? e->length : size;
  memcpy(buf, e->data, (size_t)n);
  if (from) *from = e->from;
  fake_first = (fake_first + 1) % NET_FAKE_QUEUE;
  fake_count--;
  return n;
}

void net_receive(void) {
  // A flood waits in the socket for the next steps instead of holding up this one.
  for (int handled = 0; handled < 512 && net.sock >= 0; handled++) {
    uint8_t d[NET_MAX_DATAGRAM + 2];
    UdpAddress from;
    memset(&from, 0, sizeof from);
    // Reading one byte more than the limit lets an overlong datagram show up as too long below,
    // instead of passing as a cut one. The second spare byte leaves room for the terminator.
    int n = net_recv_sim(net.sock, d, NET_MAX_DATAGRAM + 1, &from);
    if (n < 0) {
      if (!udp_error) break;
      // An oversize datagram is dropped by the layer; anything else ends this step.
      if (strcmp(udp_error, "WSAEMSGSIZE") == 0) continue;
      con_printf("%.100s\n", udp_error);
      break;
    }
    if (!udp_address_equal(&from, &net.server_addr)) continue;
    if (n > NET_MAX_DATAGRAM) continue;
    d[n] = 0;
    net_dispatch(d, n);
  }
}

// ---- sent datagrams --------------------------------------------------------------

void net_send_client_info(void) {
  uint8_t d[NET_MAX_DATAGRAM + 1];
  head(d, 3);
  uint8_t proof[4];
  net_password_proof(net.password, net.connection_id, proof);
  memcpy(d + 9, proof, 4);
  memset(d + 13, 0, 28);
  // The size includes the terminator, so the text has at most NET_MAX_DATAGRAM - 41 characters and
  // the datagram stays within the limit.
  int n = net_rider_info_build((char *)d + 41, NET_MAX_DATAGRAM - 41 + 1);
  send_bytes(d, 41 + n);
}

// Sends 60 bytes: 21 of header and ticks, then the 39-byte packed state. The last server tick goes
// along with the local race tick. The local slot must have a bike, which running_step checks
// first.
void net_send_state(void) {
  if (net.local_slot >= RIDER_SLOTS) return;
  uint8_t d[64];
  head(d, 11);
  put32(d + 9, net.race_id);
  put32(d + 13, (uint32_t)net.last_server_tick);
  put32(d + 17, (uint32_t)race_tick);
  bike_state_pack(rider_bike[net.local_slot], d + 21);
  send_bytes(d, 60);
}

// Does not use head, since slot and connection id are unknown until the server answers. The
// password itself is not sent, just a flag saying whether there is one.
static void send_contact(void) {
  uint8_t d[16];
  memset(d, 0, sizeof d);
  d[0] = 0;
  put32(d + 1, net.password[0] ? 1 : 0);
  put32(d + 9, 10);
  send_bytes(d, 13);
  con_print("Contacting server\n");
}

// Repeats the message of the current state. Nothing counts attempts: an answer moves the state on,
// and until then net_pump calls this once a second.
static void periodic_send(void) {
  switch (net.state) {
    case NET_CONNECTING: send_contact(); break;
    case NET_IDENTIFIED:
      con_print("Sending client info\n");
      net_send_client_info();
      break;
    case NET_TRACK_KNOWN:
      con_print("Sending track acknowledgment\n");
      send_short(5, net.race_id);
      break;
    case NET_RECEIVING_RIDERS: {
      con_printf("Sending bike acknowledgment %d\n", (int)net.last_rider_slot);
      uint8_t d[20];
      head(d, 7);
      put32(d + 9, net.race_id);
      put32(d + 13, net.last_rider_slot);
      send_bytes(d, 17);
      break;
    }
    case NET_RACE_SET_UP: send_short(9, net.race_id); break;
    case NET_RESTARTING:
      con_print("Sending restart\n");
      send_short(14, net.race_id);
      break;
    case NET_DISCONNECTING: {
      con_print("Disconnecting\n");
      uint8_t d[16];
      send_bytes(d, head(d, 15));
      break;
    }
    default: break;
  }
}

static void running_step(void) {
  Bike *me = net.local_slot < RIDER_SLOTS ? rider_bike[net.local_slot] : NULL;
  if (me) {
    int gates = bike_gates_passed(me);
    // The comparison is for a change, not an increase, so a count that falls back is taken over
    // too. With a count of 5 the record names gate index 4.
    if (gates != net.gates_reported) {
      net.gates_reported = gates;
      if (gates >= 1) {
        uint8_t p[12];
        put32(p, net.race_id);
        put32(p + 4, (uint32_t)(gates - 1));
        int t = bike_gate_tick(me, gates - 1);
        put32(p + 8, (uint32_t)(t < 0 ? 0 : t));
        net_queue_reliable(21, p, 12);
      }
    }
  }
  // One state per four ticks makes 32 a second at 128 ticks per second.
  if (race_tick % 4 == 0 && net.race_slot != SLOT_NONE && me) net_send_state();
  // While either of these screens is open the flag stays set, so several changes made there go out
  // as one message afterwards.
  if (net.rider_info_changed && menu_screen != 2 && menu_screen != 7) {
    char text[NET_RELIABLE_MAX];
    // The smaller size leaves space for the 14 bytes in front, so the text fits the length limit
    // of net_queue_reliable.
    int n = net_rider_info_build(text, NET_RELIABLE_MAX - 14);
    net_queue_reliable(3, text, n);
    net.rider_info_changed = 0;
  }
}

// One step of the client, and the order matters: the local state is recorded before receiving, and
// receiving comes before sending, so that acknowledgments and state changes just read already
// decide what goes out.
void net_pump(void) {
  if (!net.server[0]) return;
  // 1.
  if (net.sock < 0) {
    if (!udp_resolve(&net.server_addr, net.server, NET_DEFAULT_PORT)) {
      con_print("Can't resolve address\n");
      // Forgetting the name stops the next step from trying, and reporting the failure, again.
      net.server[0] = 0;
      return;
    }
    net.sock = udp_open();
    if (net.sock < 0) {
      con_print("Can't create socket\n");
      net.server[0] = 0;
      return;
    }
    net_state_set(NET_CONNECTING);
    // net_state_set has just made a send due. Setting the time here keeps periodic_send from
    // sending a second contact message in this same step.
    net.last_send = game_clock;
    send_contact();
  }
  // 2.
  if (net.tick_estimate > 0) net.tick_estimate++;
  // 3.
  if (net.race_slot != SLOT_NONE && net.local_slot < RIDER_SLOTS && rider_bike[net.local_slot]) {
    uint8_t s[BIKE_STATE_SIZE];
    bike_state_pack(rider_bike[net.local_slot], s);
    bike_state_history_push((int)net.local_slot, race_tick, s);
  }
  // 4.
  net_receive();
  // A goodbye from the server may have reset everything, and the rest of the step needs a
  // connection.
  if (net.sock < 0) return;
  // 5.
  ReliableMsg *m = net.out_head;
  // next_send starts at 0, so a message is due as soon as it is first in the queue. It is then
  // repeated every half second until acknowledged.
  if (m && m->next_send <= game_clock) {
    send_bytes(m->data, m->length);
    m->next_send = game_clock + 0.5;
  }
  // 6.
  if (net.state != NET_RUNNING) {
    if (game_clock >= net.last_send + 1.0) {
      net.last_send = game_clock;
      periodic_send();
    }
  } else {
    // 7.
    running_step();
  }
}
