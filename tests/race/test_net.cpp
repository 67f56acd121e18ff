// The multiplayer client: datagrams handed straight to its dispatcher, and whole
// online races against the project's test race server (tests/net/race_server.py)
// on 127.0.0.1, in each of its misbehaving modes.
#include <gtest/gtest.h>
#include <math.h>
#include <ode/ode.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "core/files/files.h"
#include "core/util/console.h"
#include "race/net/net.h"
#include "race/net/net_local.h"
#include "race/progress.h"
#include "race/race.h"
#include "race_home.h"
#include "race_world.h"
#include "shell/config.h"
#include "shell/shell.h"
#include "sim/bike/bike.h"
#include "world/track/gates.h"
#include "world/track/track.h"

namespace {

// Each byte becomes two lowercase digits, zero-padded, so 0x0a gives "0a". The three-byte buffer
// holds two digits and snprintf's terminator. The track hash is passed to the test server in this
// form.
std::string bytes_hex(const uint8_t *p, int n) {
  std::string s;
  char b[3];
  for (int i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

// Appends the value low byte first, the order the client reads from the wire: 0x12345678 is stored
// as 78 56 34 12.
void put32(std::vector<uint8_t> &d, uint32_t v) {
  for (int i = 0; i < 4; i++) d.push_back((uint8_t)(v >> (8 * i)));
}

// Lays out one kind byte, then the words from offset 1, then the tail with no terminator. Kind 10
// with three words is therefore 1 + 3 * 4 = 13 bytes long.
std::vector<uint8_t> dgram(int kind, std::vector<uint32_t> words, const std::string &tail = "") {
  std::vector<uint8_t> d{(uint8_t)kind};
  for (uint32_t w : words) put32(d, w);
  d.insert(d.end(), tail.begin(), tail.end());
  return d;
}

// The vector is taken by value so that a zero byte can be added behind the data. The length is
// read before the push, so the dispatcher is told the datagram's real size while text at its end
// is still followed by a terminator.
void dispatch(std::vector<uint8_t> d) {
  int n = (int)d.size();
  d.push_back(0);
  net_dispatch(d.data(), n);
}

// A reliable message is kind 17, a four-byte sequence number, a sub-kind byte and the payload from
// offset 6. Sub-kind 19 is chat text and 24 carries a server keyword in the tests below.
std::vector<uint8_t> reliable(uint32_t seq, int sub, const std::string &payload) {
  std::vector<uint8_t> d{17};
  put32(d, seq);
  d.push_back((uint8_t)sub);
  d.insert(d.end(), payload.begin(), payload.end());
  return d;
}

// The console's lines since `from` lines were written.
std::vector<std::string> console_since(int from) {
  std::vector<std::string> out;
  // The console is a ring, so the head may have wrapped past the mark. Adding CON_LINES before the
  // modulo keeps the count positive: a mark at CON_LINES - 1 and a head at 1 give 2 lines. A full
  // turn of the ring would count as none, so a mark must be fairly recent.
  int n = (con_head - from + CON_LINES) % CON_LINES;
  // con_line_back(1) is the newest line, so counting down from n returns the lines oldest first.
  for (int k = n; k >= 1; k--) {
    std::string l = con_line_back(k);
    while (!l.empty() && l.back() == '\n') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// This is a substring match on lines written since the mark, so it proves a message appeared but
// not its exact form. Tests that care about exact text compare con_line_back(1) instead.
bool console_has(int from, const std::string &text) {
  for (const std::string &l : console_since(from))
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// A client that has joined race 1 as slot 2 and runs it (no socket: the sends go nowhere).
void running_client(void) {
  // The reset has to come first, since it would wipe the fields set below it. Race id 1 is the
  // first word of the race datagrams the tests build, and a client in another race would not take
  // them.
  net_reset();
  net.local_slot = 2;
  net.connection_id = 77;
  net.race_id = 1;
  net.race_slot = 2;
  net_state_set(NET_RUNNING);
}

// The expected bytes come from Python: RIPEMD-160 over the password followed by the id as four
// little-endian bytes, of which the first four digest bytes are taken in reverse order.
TEST(NetProof, KnownPasswordsGiveTheBytesAnIndependentDigestGives) {
  struct Case {
    const char *password;
    uint32_t id;
  } cases[] = {{"secret", 0x12345678u}, {"hunter2", 0}, {"a much longer password than most", 0xFFFFFFFFu}};
  for (const Case &c : cases) {
    uint8_t proof[4];
    net_password_proof(c.password, c.id, proof);
    char cmd[512];
    // The password is placed between single quotes on a shell command line, so a new case must not
    // contain a quote. Error output is discarded; a Python without this digest then prints nothing
    // at all.
    snprintf(cmd, sizeof cmd,
             "python3 -c \"import hashlib,struct,sys; d=hashlib.new('ripemd160', sys.argv[1].encode()+"
             "struct.pack('<I', int(sys.argv[2]))).digest(); print(d[3::-1].hex())\" '%s' %u 2>/dev/null",
             c.password, c.id);
    FILE *p = popen(cmd, "r");
    ASSERT_TRUE(p);
    char line[64] = {0};
    bool got = fgets(line, sizeof line, p) != nullptr;
    pclose(p);
    // No output means the digest could not be computed, which says nothing about the client, so
    // the test is skipped rather than failed.
    if (!got) GTEST_SKIP() << "python3 with ripemd160 is not available";
    line[strcspn(line, "\n")] = 0;
    EXPECT_EQ(bytes_hex(proof, 4), std::string(line)) << c.password;
  }
  // A fixed value checks the result without depending on Python, for the same password and id as
  // the first case above.
  uint8_t fixed[4];
  net_password_proof("secret", 0x12345678u, fixed);
  EXPECT_EQ(bytes_hex(fixed, 4), "5c876fdc");
  net_password_proof("", 0x12345678u, fixed);
  EXPECT_EQ(bytes_hex(fixed, 4), "00000000");
}

// The first line is split at the bars into bike, gear, graphics, wheels and helmet, in that order.
// The second line is the number and the third the name.
TEST(NetRiderText, ParseSplitsTheDescriptionNumberAndName) {
  net_reset();
  net_rider_info_parse(3, "crf250|gear.png|gfx.png|wheel.png|helmet.png\n1234\nSam Rider");
  const NetRiderText &t = net.text[3];
  EXPECT_STREQ(t.bike, "crf250");
  EXPECT_STREQ(t.gear, "gear.png");
  EXPECT_STREQ(t.graphics, "gfx.png");
  EXPECT_STREQ(t.wheels, "wheel.png");
  EXPECT_STREQ(t.helmet, "helmet.png");
  // The sent number is "1234"; three characters are kept.
  EXPECT_STREQ(t.number, "123");
  EXPECT_STREQ(t.name, "Sam Rider");
  // With no bars and no further lines, the whole text is the bike and the other fields end up as
  // empty strings.
  net_rider_info_parse(4, "yz125");
  EXPECT_STREQ(net.text[4].bike, "yz125");
  EXPECT_STREQ(net.text[4].gear, "");
  EXPECT_STREQ(net.text[4].number, "");
  net_rider_info_parse(40, "ignored");  // no slot 40: nothing written
  RiderNames n;
  EXPECT_EQ(net_rider_texts(3, &n), 1);
  EXPECT_STREQ(n.helmet, "helmet.png");
  // Slot 5 has had no description since the reset, and -1 is out of range; both are reported as
  // having no texts.
  EXPECT_EQ(net_rider_texts(5, &n), 0);
  EXPECT_EQ(net_rider_texts(-1, &n), 0);
}

// A fourth line must not run into the name, and a description that ends after the number must
// leave the name empty. The first line here also has fewer bars than the full form.
TEST(NetRiderText, NameIsTheThirdLineOnly) {
  net_reset();
  net_rider_info_parse(6, "kx125|||\n7\nAl Moto\nsomething more\n");
  EXPECT_STREQ(net.text[6].name, "Al Moto");
  EXPECT_STREQ(net.text[6].number, "7");
  EXPECT_STREQ(net.text[6].bike, "kx125");
  net_rider_info_parse(7, "kx125\n7\n");
  EXPECT_STREQ(net.text[7].name, "");
  net_reset();
}

TEST(NetRiderText, BuildFallsBackToTheShortFormWhenSpaceIsShort) {
  char out[512];
  int n = net_rider_info_build(out, (int)sizeof out);
  // The return value is the text length without its terminator. Four bars separate the five parts
  // of the full description.
  EXPECT_EQ((int)strlen(out), n);
  EXPECT_EQ(std::count(out, out + n, '|'), 4);
  char small[8];
  // Eight bytes cannot hold the full form. The result must still fit with its terminator, so at
  // most 7 characters, and contains no bars because the parts after the bike are left out.
  n = net_rider_info_build(small, (int)sizeof small);
  EXPECT_LT(n, 8);
  EXPECT_EQ(std::count(small, small + n, '|'), 0);
}

// With 5 expected, message 7 arrives early and is held. When 6 arrives both are delivered, leaving
// 8 as the next number. The repeats of 6 and 7 and the old 3 are then below the expected number
// and produce no console line.
TEST(NetReliable, OutOfOrderMessagesAreDeliveredInOrderAndOnlyOnce) {
  running_client();
  net.expected_seq = 5;
  int mark = con_head;
  dispatch(reliable(5, 19, "chat five"));
  dispatch(reliable(7, 19, "chat seven"));
  dispatch(reliable(6, 19, "chat six"));
  dispatch(reliable(6, 19, "chat six"));   // a duplicate of a delivered one
  dispatch(reliable(7, 19, "chat seven"));
  dispatch(reliable(3, 19, "chat three"));  // older than expected
  std::vector<std::string> got = console_since(mark);
  std::vector<std::string> want = {"chat five", "chat six", "chat seven"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(net.expected_seq, 8u);
  // Nothing may stay in the held list once the gap is filled, or the repeats would still take up
  // room in it.
  EXPECT_EQ(net.in_count, 0);
}

TEST(NetReliable, HostileSequenceNumbersCannotGrowTheHeldList) {
  running_client();
  // Multiplying by a large odd constant wraps around 32 bits and scatters the numbers over the
  // whole range, so nearly all fall far outside the window of numbers the client will hold.
  for (uint32_t i = 0; i < 5000; i++) dispatch(reliable(i * 2654435761u + 1, 19, "x"));
  // This run starts at 1 while a freshly reset client waits for 0. Numbers close ahead of the
  // expected one are the ones worth holding, so this is what fills the list up to its limit.
  for (uint32_t i = 1; i < 5000; i++) dispatch(reliable(i, 19, "y"));
  EXPECT_LE(net.in_count, (int)NET_IN_WINDOW);
  // Walking the list checks that the counter and the links agree; a limit tested against a wrong
  // counter would not bound the memory used.
  int held = 0;
  for (ReliableMsg *m = net.in_head; m; m = m->next) held++;
  EXPECT_EQ(held, net.in_count);
  // No acknowledgements arrive here, so the outgoing queue can only grow until it reaches its own
  // limit.
  for (int i = 0; i < 1000; i++) net_chat_queue("hello");
  EXPECT_LE(net.out_count, (int)NET_OUT_QUEUE_MAX);
  net_reset();
  EXPECT_EQ(net.in_head, nullptr);
  EXPECT_EQ(net.out_head, nullptr);
}

// The two messages get numbers 0 and 1. An acknowledgement of 1 is ignored while 0 is still at the
// head, and one of 0 removes just that message, leaving "two" at the head.
TEST(NetReliable, AcknowledgementRemovesOnlyTheHeadWithThatNumber) {
  running_client();
  ASSERT_TRUE(net_chat_queue("one"));
  ASSERT_TRUE(net_chat_queue("two"));
  dispatch(dgram(18, {1}));
  EXPECT_EQ(net.out_count, 2);
  dispatch(dgram(18, {0}));
  EXPECT_EQ(net.out_count, 1);
  EXPECT_EQ(net.out_head->seq, 1u);
  // A queued message is stored as the finished datagram: the sub-kind sits at offset 13 and the
  // text starts at 14.
  EXPECT_EQ(net.out_head->data[13], 19);
  EXPECT_EQ(memcmp(net.out_head->data + 14, "two", 3), 0);
  net_reset();
}

// Every kind cut short at every length, and the fields that index tables out of
// range, leave the client where it was.
TEST(NetDispatch, ShortDatagramsAndOutOfRangeSlotsChangeNothing) {
  for (int kind = 1; kind <= 18; kind++) {
    if (kind == 15 || kind == 16) continue;  // accepted at any length by design
    // The shortest datagram of each kind that carries all its fields.
    static const int min_size[19] = {0, 1, 13, 0, 37, 0, 9, 0, 9, 0, 13, 17, 0, 5, 5, 0, 0, 6, 5};
    // Ten words make 41 bytes, longer than the largest entry of 37, so a cut can be taken at each
    // length tried.
    std::vector<uint8_t> full = dgram(kind, {1, 2, 0, 5, 7, 9, 11, 13, 15, 17});
    for (int state : {0, 3, 5, 7, 9, 11, 14}) {
      for (size_t n = 1; n < (size_t)min_size[kind]; n++) {
        // The client is rebuilt for each length, so that one datagram's effect cannot hide or
        // cause a change in the next check.
        running_client();
        net_state_set(state);
        // The race id matches the datagram's first word, so length is what decides. Kind 4
        // announces a race itself and is tried on a client that has none.
        net.race_id = kind == 4 ? 0 : 1;
        if (state == 0) net.local_slot = SLOT_NONE;
        std::vector<uint8_t> cut(full.begin(), full.begin() + (long)n);
        dispatch(cut);
        EXPECT_EQ(net.state, state) << "kind " << kind << " length " << n;
      }
    }
  }
  net_reset();
  // Kind 2 carries the slot, the connection id and the protocol version. Slots run from 0 to 39:
  // 40 and 0xFFFFFFFF leave the client connecting with no slot, while 39 is accepted.
  dispatch(dgram(2, {40, 5, 4}));
  EXPECT_EQ(net.state, NET_CONNECTING);
  EXPECT_EQ(net.local_slot, (uint32_t)SLOT_NONE);
  dispatch(dgram(2, {0xFFFFFFFFu, 5, 4}));
  EXPECT_EQ(net.local_slot, (uint32_t)SLOT_NONE);
  dispatch(dgram(2, {39, 5, 4}));
  EXPECT_EQ(net.state, NET_IDENTIFIED);
  EXPECT_EQ(net.local_slot, 39u);

  // The race id and state are made right for the rider datagrams, so that only the slot number can
  // be the reason they are turned down.
  net.race_id = 1;
  net_state_set(NET_TRACK_KNOWN);
  dispatch(dgram(6, {1, 40}, "x\n1\nx"));
  dispatch(dgram(6, {1, 0x7FFFFFFFu}, "x\n1\nx"));
  EXPECT_EQ(net.state, NET_TRACK_KNOWN);
  dispatch(dgram(8, {1, 41}, "x\n1\nx"));
  EXPECT_EQ(net.state, NET_TRACK_KNOWN);
  net_reset();
}

TEST(NetDispatch, WrongVersionAndUninstalledTrackDisconnect) {
  net_reset();
  int mark = con_head;
  // The third word is the version. 3 is refused here, while the same datagram with 4 is accepted
  // further down.
  dispatch(dgram(2, {1, 9, 3}));
  EXPECT_EQ(net.state, NET_DISCONNECTING);
  EXPECT_TRUE(console_has(mark, "Server version does not match client version"));
  net_reset();
  dispatch(dgram(2, {1, 9, 4}));
  // Kind 4 ends with the track's folder name. A name that matches no installed track makes the
  // client disconnect and show the name as it was sent.
  std::vector<uint8_t> d = dgram(4, {1, 0, 2, 256, 0, 0, 0, 0, 0}, "../../etc");
  dispatch(d);
  EXPECT_EQ(net.state, NET_DISCONNECTING);
  EXPECT_TRUE(console_has(mark, "Can't find track '../../etc'"));
  net_reset();
}

// Race lengths are in ticks at 128 a second, so 128 * 60 * 5 is 5 minutes. With no ticks only the
// laps are shown, with no laps only the minutes, and otherwise both.
TEST(NetDispatch, ServerTickIsFollowedAndTheRaceLengthShown) {
  struct Case {
    int ticks, laps;
    const char *text;
  } cases[] = {{0, 3, "3 laps"}, {128 * 60 * 5, 0, "5 minutes"}, {128 * 60 * 2, 1, "2 minutes + 1 laps"}};
  for (const Case &c : cases) {
    running_client();
    net_state_set(NET_RACE_SET_UP);
    net.race_ticks = c.ticks;
    net.laps = c.laps;
    int mark = con_head;
    race_tick = 0;
    // Kind 10 carries the race id, the server's tick and an echo of the client's own tick. The
    // first one moves the client from set-up to running and sets the world's tick to the server's.
    dispatch(dgram(10, {1, 5000, 0}));
    EXPECT_EQ(net.state, NET_RUNNING);
    EXPECT_EQ(race_tick, 5000);
    EXPECT_EQ(net.tick_estimate, 5000);
    EXPECT_TRUE(console_has(mark, c.text)) << c.text;
    // Tick 4000 is behind the estimate of 5000 and must not pull it back, yet its echo still gives
    // a ping: 4000 - 3990 = 10.
    dispatch(dgram(10, {1, 4000, 3990}));  // older: the estimate stays
    EXPECT_EQ(net.tick_estimate, 5000);
    EXPECT_EQ(net.local_ping, 10);
    dispatch(dgram(10, {1, 0xFFFFFFFFu, 0}));  // absurd ticks are clamped
    EXPECT_EQ(net.tick_estimate, (int)NET_TICK_MAX);
    // race_tick belongs to the world rather than to the client's state, so it is put back by hand.
    race_tick = 0;
  }
  net_reset();
}

TEST(NetDispatch, StatePacketShorterThanItsCountEndsTheList) {
  running_client();
  int mark = con_head;
  // The last word announces three riders but only two records follow, each 4 + 4 + 39 = 47 bytes.
  // The client must stop at the end of the data, say so, and keep racing.
  std::vector<uint8_t> d = dgram(11, {1, 100, 0, 3});
  for (int r = 0; r < 2; r++) {
    // The slot is in the low six bits and another value starts at bit 6: slot 5 gives 5 + 128 =
    // 133.
    put32(d, (uint32_t)(5 + r) | 2u << 6);
    put32(d, 90);
    d.insert(d.end(), 39, 0);
  }
  dispatch(d);
  EXPECT_TRUE(console_has(mark, "State packet too small"));
  EXPECT_EQ(net.state, NET_RUNNING);
  net_reset();
}

// The console lines the client writes itself read exactly as the game shows them:
// no line end where the game's text has none.
TEST(NetConsole, RaceLengthAndShortStatePacketLinesAreExact) {
  // The third case lasts 128 * 160 ticks, which is 2 minutes 40 seconds, and must read as 3
  // minutes.
  struct Case {
    int ticks, laps;
    const char *line;
  } cases[] = {{0, 3, "3 laps"}, {128 * 60 * 5, 0, "5 minutes"}, {128 * 60 * 2 + 128 * 40, 1, "3 minutes + 1 laps"}};
  for (const Case &c : cases) {
    running_client();
    net_state_set(NET_RACE_SET_UP);
    net.race_ticks = c.ticks;
    net.laps = c.laps;
    dispatch(dgram(10, {1, 50, 0}));
    // The raw line is compared because console_since strips line ends and would hide a stray one.
    EXPECT_STREQ(con_line_back(1), c.line);
  }
  running_client();
  dispatch(dgram(11, {1, 60, 0, 1}));
  EXPECT_STREQ(con_line_back(1), "State packet too small");
  race_tick = 0;
  net_reset();
}

// "no_arcade" as the server sends it, with or without a terminator; nothing else
// forbids arcade physics.
TEST(NetConsole, NoArcadeKeywordForbidsArcadePhysics) {
  // The setting is shared by the whole test program, so it is kept here and put back at the end.
  int saved = cfg_arcade.current;
  struct Case {
    // The payload is a std::string because its length matters: the second case is built with an
    // explicit length of 10, which keeps the zero byte after the nine characters.
    std::string payload;
    int forbidden;
  } cases[] = {{"no_arcade", 1}, {std::string("no_arcade\0", 10), 1}, {"no_arcadex", 0},
               {"no_arc", 0}, {"", 0}};
  for (const Case &c : cases) {
    running_client();
    cfg_arcade.current = 1;
    int mark = con_head;
    // Sequence number 0 is what a client expects right after a reset, so the message is delivered
    // at once instead of being held.
    dispatch(reliable(0, 24, c.payload));
    EXPECT_EQ(net_arcade_forbidden(), c.forbidden) << c.payload;
    if (c.forbidden) EXPECT_STREQ(con_line_back(1), "Arcade physics disabled");
    else EXPECT_EQ(con_head, mark);
  }
  cfg_arcade.current = saved;
  net_reset();
}

TEST(NetFakeLink, FullLossDropsEveryDatagramAndLagDelaysThem) {
  int rx = udp_open(), tx = udp_open();
  ASSERT_GE(rx, 0);
  ASSERT_GE(tx, 0);
  UdpAddress me;
  // The port is a placeholder. The call fills in the address structure, and the real address is
  // copied over it once the kernel has chosen a port.
  ASSERT_TRUE(udp_resolve(&me, "127.0.0.1:1", 1));
  struct sockaddr_in bound;
  memset(&bound, 0, sizeof bound);
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(rx, (struct sockaddr *)&bound, sizeof bound), 0);
  // bind was given port 0, which lets the kernel pick a free one; getsockname reads it back.
  socklen_t len = sizeof bound;
  getsockname(rx, (struct sockaddr *)&bound, &len);
  me.addr.in = bound;
  uint8_t buf[1100];
  UdpAddress from;

  net_fake_loss = 100;
  net_fake_lag = 0;
  for (int i = 0; i < 50; i++) udp_send(tx, "x", 1, &me);
  // Loopback delivery takes a moment. Without the wait, an empty receive could mean that a
  // datagram had not arrived yet rather than that it was dropped.
  usleep(20000);
  int got = 0;
  for (int i = 0; i < 100; i++) got += net_recv_sim(rx, buf, 1024, &from) > 0;
  EXPECT_EQ(got, 0);

  net_fake_loss = 0;
  // Lag is measured on game_clock, not on wall time. The datagram is sent and first looked for at
  // 10.0, so it is due at 10.5: nothing comes at 10.4, and its four bytes come at 10.6.
  net_fake_lag = 0.5;
  game_clock = 10.0;
  udp_send(tx, "late", 4, &me);
  usleep(20000);
  EXPECT_LT(net_recv_sim(rx, buf, 1024, &from), 0);
  game_clock = 10.4;
  EXPECT_LT(net_recv_sim(rx, buf, 1024, &from), 0);
  game_clock = 10.6;
  EXPECT_EQ(net_recv_sim(rx, buf, 1024, &from), 4);
  EXPECT_EQ(memcmp(buf, "late", 4), 0);
  // The fake link settings and the clock are globals; left as they are, they would delay the
  // traffic of later tests.
  net_fake_lag = 0;
  game_clock = 0;
  udp_close(rx);
  udp_close(tx);
}

// ---- whole online races against the test server --------------------------------


struct TestServer {
  pid_t pid = -1;
  int port = 0;
  std::string out_file;
  // Starts the server as a child process writing to a temporary file, then waits until that file
  // begins with "port" and a number. Returns false when no port shows up in about 3 seconds; the
  // destructor cleans up in that case too.
  bool start(const std::vector<std::string> &args) {
    char name[] = "/tmp/vl_net_server_XXXXXX";
    // mkstemp creates the file under a unique name. The descriptor is closed because both
    // processes open the file by name afterwards.
    int fd = mkstemp(name);
    if (fd < 0) return false;
    close(fd);
    out_file = name;
    pid = fork();
    if (pid == 0) {
      freopen(name, "w", stdout);
      std::vector<std::string> all = {"python3", VL_SOURCE_DIR "/tests/net/race_server.py"};
      all.insert(all.end(), args.begin(), args.end());
      all.push_back("--results");
      all.push_back(out_file + ".results");
      // argv holds pointers into the strings of `all`, so that vector must be complete before this
      // loop and stay untouched until execvp. The list ends with a null pointer, as execvp
      // requires.
      std::vector<char *> argv;
      for (std::string &s : all) argv.push_back(&s[0]);
      argv.push_back(nullptr);
      execvp("python3", argv.data());
      // Reached only when execvp fails. _exit ends the child without running the exit handlers and
      // buffer flushes it inherited from the test program.
      _exit(127);
    }
    for (int i = 0; i < 300 && port == 0; i++) {
      usleep(10000);
      std::ifstream f(out_file);
      std::string word;
      // If the word is there but the number is not yet, the extraction leaves port at 0 and the
      // loop tries again.
      if (f >> word && word == "port") f >> port;
    }
    return port > 0;
  }
  // The file is read afresh on each call, since the server goes on writing to it while the test
  // runs.
  std::string output() {
    std::ifstream f(out_file);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool said(const std::string &text) { return output().find(text) != std::string::npos; }
  ~TestServer() {
    // The test for a positive pid matters: kill with -1 would signal all processes the user may
    // signal. waitpid then reaps the child so that no zombie is left.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!out_file.empty()) {
      unlink(out_file.c_str());
      unlink((out_file + ".results").c_str());
    }
  }
};

class NetRace : public ::testing::Test {
 protected:
  // The track's hash is computed by the first test that needs it and shared by the rest, since
  // loading the track is only needed once. The server is started with it so that both sides name
  // the same track.
  static std::string hash;
  void SetUp() override {
    race_world_open();
    game_clock = 0;
    net_reset();
    if (hash.empty()) {
      snprintf(track_folder, sizeof track_folder, "%s", "rabbithill");
      ASSERT_TRUE(track_load());
      hash = bytes_hex(track_hash, 20);
    }
  }
  void TearDown() override {
    // The client is reset while the race world still exists, and the world is closed after it.
    net_reset();
    race_world_close();
    game_clock = 0;
  }
  // One main-loop step: the client, then the world when the server's tick is known.
  static void step(void) {
    // One step is 1/128 s of game time whatever the wall clock says, so 128 steps count as a
    // second for the client's timers.
    game_clock += 1.0 / 128.0;
    net_pump();
    // Until the server's tick is known there is nothing for the world to follow, so only the
    // client is pumped.
    if (net_online() && net_server_tick_estimate() > 0) world_tick();
  }
  // Steps (about one a millisecond of wall time) until cond or the wall-clock limit.
  template <class F>
  static bool run_until(F cond, double seconds) {
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    for (;;) {
      // The step comes before the condition and the time check, so cond is tested at least once.
      // On a time-out the false return lets the caller print the server's log.
      step();
      if (cond()) return true;
      clock_gettime(CLOCK_MONOTONIC, &b);
      if ((double)(b.tv_sec - a.tv_sec) + (double)(b.tv_nsec - a.tv_nsec) * 1e-9 > seconds) return false;
      usleep(1000);
    }
  }
  // The local rider passes the next gate of its race.
  static void pass_next_gate(void) {
    // With g gates passed, gate g gets the current tick and the progress is set to g + 1.
    // Successive calls therefore report gates 0, 1, 2 and so on.
    Bike *me = rider_bike[net_local_slot()];
    int g = bike_gates_passed(me);
    bike_gate_tick_set(me, g, race_tick);
    bike_progress_truncate(me, g + 1);
  }
  void leave(TestServer &server) {
    net_disconnect();
    EXPECT_FALSE(net_online());
    // A busy machine can keep the server (flooding in one mode) from reading for a while.
    for (int i = 0; i < 1000 && !server.said("left"); i++) usleep(5000);
    EXPECT_TRUE(server.said("left")) << server.output();
  }
};
std::string NetRace::hash;

// Takes the place of the race start hook, so that a test can count starts without setting up a
// race world from them.
int starts_seen;
void count_start(const int *, int, int, int, int, int) { starts_seen++; }

// What the Multiplayer screen's rider table and the overlay's ping line read: the
// slot kinds, texts and pings that the race set-up datagrams and the tick echo fill.
TEST_F(NetRace, RaceSetUpFillsTheSlotTablesTheScreensRead) {
  void (*saved)(const int *, int, int, int, int, int) = net_race_start;
  net_race_start = count_start;
  starts_seen = 0;
  net_reset();
  dispatch(dgram(2, {4, 99, 4}));
  ASSERT_EQ(net.state, NET_IDENTIFIED);
  dispatch(dgram(4, {1, 0, 2, 256, 0, 0, 0, 0, 0}, "rabbithill"));
  ASSERT_EQ(net.state, NET_TRACK_KNOWN);
  // Kind 6 describes another rider, kind 8 the local one. Kind 6 slots must come in rising order,
  // so slot 3 after slot 9 is dropped. Kind 8 is exempt: slot 4 is accepted after 9, completes the
  // list and starts the race once.
  dispatch(dgram(6, {1, 1}, "kx125|||| \n7\nAda Loam"));
  dispatch(dgram(6, {1, 9}, "rm125\n42\nBo Rut"));
  dispatch(dgram(6, {1, 3}, "late\n1\nout of order"));  // not above the last slot
  dispatch(dgram(8, {1, 4}, "yz250f\n999\nKip Dirtwell"));
  EXPECT_EQ(starts_seen, 1);
  struct Want {
    int slot, kind;
    const char *number, *bike, *name;
  } want[] = {{0, 0, "", "", ""},
              {1, 5, "7", "kx125", "Ada Loam"},
              {3, 0, "", "", ""},
              {4, 1, "999", "yz250f", "Kip Dirtwell"},
              {9, 5, "42", "rm125", "Bo Rut"},
              {40, 0, "", "", ""},
              {-1, 0, "", "", ""}};
  for (const Want &w : want) {
    const char *number, *bike, *name;
    EXPECT_EQ(net_slot_kind(w.slot), w.kind) << w.slot;
    // Empty slots and the out-of-range 40 and -1 return 0 but still hand back empty strings, so a
    // caller can print them without checking first.
    EXPECT_EQ(net_slot_names(w.slot, &number, &bike, &name), w.number[0] != 0) << w.slot;
    EXPECT_STREQ(number, w.number);
    EXPECT_STREQ(bike, w.bike);
    EXPECT_STREQ(name, w.name);
  }
  // The echo of the local rider's own tick is the local slot's ping.
  net_state_set(NET_RUNNING);
  // The ping is the server's tick less the echoed one: 5000 - 4987 = 13. The next datagram would
  // give -10, so the old 13 stays.
  dispatch(dgram(10, {1, 5000, 4987}));
  EXPECT_EQ(net_slot_ping(4), 13);
  EXPECT_EQ(net_client_state(), NET_RUNNING);
  dispatch(dgram(10, {1, 5010, 5020}));  // an echo from the future is no ping
  EXPECT_EQ(net_slot_ping(4), 13);
  // The tick is clamped to NET_TICK_MAX before the echo of 1 is taken off.
  dispatch(dgram(10, {1, 0xFFFFFFF0u, 1}));  // absurd ticks: the ping stays in the tick range
  EXPECT_EQ(net_slot_ping(4), (int)NET_TICK_MAX - 1);
  // A new race clears the tables.
  net_state_set(NET_RESTARTING);
  dispatch(dgram(4, {1, 0, 2, 256, 0, 0, 0, 0, 0}, "rabbithill"));
  EXPECT_EQ(net_slot_kind(1), 0);
  EXPECT_EQ(net_slot_ping(4), 0);
  net_reset();
  net_race_start = saved;
}

TEST_F(NetRace, JoinsRacesChatsPassesGatesAndLeaves) {
  TestServer server;
  ASSERT_TRUE(server.start({"--hash", hash, "--password", "tyre grip", "--finish-gates", "3", "--no-arcade",
                            "--lifetime", "20"}));
  int mark = con_head;
  char addr[64];
  snprintf(addr, sizeof addr, "127.0.0.1:%d", server.port);
  net_set_server(addr, "tyre grip");
  ASSERT_TRUE(run_until([] { return net.state == NET_RUNNING; }, 8.0)) << server.output();
  EXPECT_TRUE(server.said("identified")) << server.output();
  EXPECT_FALSE(server.said("bad proof"));
  int me = net_local_slot();
  ASSERT_LT(me, RIDER_SLOTS);
  ASSERT_TRUE(rider_bike[me]);
  EXPECT_EQ(rider_driver[me], DRIVER_LOCAL);
  ASSERT_TRUE(run_until([&] { return console_has(mark, "Welcome to the test server"); }, 5.0));
  ASSERT_TRUE(run_until([] { return net_arcade_forbidden() != 0; }, 5.0));
  EXPECT_EQ(bike_arcade_get(rider_bike[me]), 0);

  ASSERT_TRUE(net_chat_queue("see you at the finish"));
  // The line is looked for with ": " before it, which is the form a chat line has once a sender's
  // name is put in front.
  ASSERT_TRUE(run_until([&] { return console_has(mark, ": see you at the finish"); }, 5.0)) << server.output();
  for (int g = 0; g < 3; g++) {
    pass_next_gate();
    // The server logs the slot and gate number it received, so each pass is confirmed by the other
    // side before the next gate is tried.
    ASSERT_TRUE(run_until([&] { return server.said("gate " + std::to_string(me) + " " + std::to_string(g)); }, 5.0))
        << server.output();
  }
  EXPECT_TRUE(run_until([&] { return server.said("results written"); }, 5.0)) << server.output();
  EXPECT_TRUE(server.said("moving") || server.said("gate")) << server.output();
  std::string pw = "tyre grip";
  // This goes back through the whole ring, not just the lines since the mark, so a password
  // printed at any stage of joining would be found.
  for (int k = 1; k < CON_LINES; k++)
    ASSERT_EQ(std::string(con_line_back(k)).find(pw), std::string::npos) << "the password reached the console";
  leave(server);
}

// The Multiplayer screen's Request Restart: the server starts a new race, the client
// goes through restarting (kind 14 answered by kind 4) and sets the race up again.
TEST_F(NetRace, RequestedRestartSetsUpTheServersNewRace) {
  TestServer server;
  ASSERT_TRUE(server.start({"--hash", hash, "--lifetime", "15"}));
  char addr[64];
  snprintf(addr, sizeof addr, "127.0.0.1:%d", server.port);
  net_set_server(addr, "");
  int mark = con_head;
  net_send_restart();  // not running yet: nothing is sent
  EXPECT_FALSE(console_has(mark, "Requesting restart"));
  ASSERT_TRUE(run_until([] { return net.state == NET_RUNNING; }, 8.0)) << server.output();
  ASSERT_EQ(net.race_id, 1u);
  // Waiting until the first race is past tick 256, two seconds in, gives the check below its
  // meaning: a tick under 256 can then only belong to the new race's clock.
  ASSERT_TRUE(run_until([] { return race_tick > 256; }, 5.0));
  Bike *before = rider_bike[net_local_slot()];
  ASSERT_TRUE(before);
  net_send_restart();
  EXPECT_TRUE(console_has(mark, "Requesting restart"));
  ASSERT_TRUE(run_until([] { return net.state == NET_RESTARTING; }, 5.0)) << server.output();
  // The new race id is taken over on entering the restarting state, before the race itself is set
  // up again.
  EXPECT_EQ(net.race_id, 2u);
  ASSERT_TRUE(run_until([] { return net.state == NET_RUNNING; }, 8.0)) << server.output();
  EXPECT_TRUE(console_has(mark, "Sending restart"));
  EXPECT_TRUE(server.said("restart 2"));
  EXPECT_EQ(net.race_id, 2u);
  EXPECT_LT(race_tick, 256);  // the new race's clock
  EXPECT_TRUE(rider_bike[net_local_slot()]);
  EXPECT_EQ(rider_driver[net_local_slot()], DRIVER_LOCAL);
  leave(server);
}

TEST_F(NetRace, AWrongPasswordIsRefusedByTheServer) {
  TestServer server;
  ASSERT_TRUE(server.start({"--hash", hash, "--password", "right", "--lifetime", "10"}));
  int mark = con_head;
  char addr[64];
  snprintf(addr, sizeof addr, "127.0.0.1:%d", server.port);
  net_set_server(addr, "wrong");
  ASSERT_TRUE(run_until([&] { return console_has(mark, "Wrong password"); }, 5.0)) << server.output();
  EXPECT_EQ(net.state, NET_DISCONNECTING);
  // The refusal only starts the disconnecting; the client goes offline a little later and then
  // also forgets the server's address, so it does not try again.
  ASSERT_TRUE(run_until([] { return !net_online(); }, 5.0));
  EXPECT_FALSE(net_has_server());
}

// Under every misbehaving mode the client keeps racing, keeps its settings, takes
// nothing from other senders and leaves cleanly.
class NetMisbehaving : public NetRace, public ::testing::WithParamInterface<const char *> {};

TEST_P(NetMisbehaving, ServerLeavesTheClientRacing) {
  const char *mode = GetParam();
  {
    TestServer server;
    ASSERT_TRUE(server.start({"--hash", hash, "--mode", mode, "--lifetime", "15"}));
    int mark = con_head;
    char addr[64];
    snprintf(addr, sizeof addr, "127.0.0.1:%d", server.port);
    // Copies of the settings, compared after the misbehaviour. Text settings may be null, and
    // building a std::string from null is undefined, hence the fallback to an empty one.
    int arcade = cfg_arcade.current, record = cfg_record.current;
    std::string number = cfg_number.text ? cfg_number.text : "";
    net_set_server(addr, "");
    ASSERT_TRUE(run_until([] { return net.state == NET_RUNNING; }, 8.0)) << server.output();
    // A second of misbehaviour (the server acts every quarter second).
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    // The steps are paced by wall time because the server acts on its own clock: 1.2 seconds
    // covers about four of its quarter-second turns.
    do {
      step();
      usleep(1000);
      clock_gettime(CLOCK_MONOTONIC, &b);
    } while ((double)(b.tv_sec - a.tv_sec) + (double)(b.tv_nsec - a.tv_nsec) * 1e-9 < 1.2);
    EXPECT_TRUE(net_online());
    EXPECT_EQ(net.state, NET_RUNNING);
    EXPECT_LE(net.in_count, (int)NET_IN_WINDOW);
    EXPECT_FALSE(console_has(mark, "SPOOFED"));
    EXPECT_EQ(cfg_arcade.current, arcade);
    EXPECT_EQ(cfg_record.current, record);
    EXPECT_EQ(std::string(cfg_number.text ? cfg_number.text : ""), number);
    for (int i = 0; i < RIDER_SLOTS; i++) {
      if (!rider_bike[i]) continue;
      // A gate number sent by the server must not push a rider's progress to an absurd count.
      EXPECT_LE(bike_gates_passed(rider_bike[i]), 100000) << "slot " << i;
    }
    leave(server);
  }
}

// The test runs once per name, and the name goes to the server as its --mode argument, so each
// must be one that race_server.py knows.
INSTANTIATE_TEST_SUITE_P(Modes, NetMisbehaving,
                         ::testing::Values("short", "oversize", "badslot", "badgate", "flood", "spoof"));

// A server that goes quiet mid-race: there is no time-out, so the client races on with
// its settings untouched; the player's Disconnect says goodbye once a second while no
// answer comes, and pressed again leaves at once.
TEST_F(NetRace, ASilentServerLeavesTheRaceToTheRider) {
  TestServer server;
  ASSERT_TRUE(server.start({"--hash", hash, "--mode", "silent", "--silent-after", "0.3", "--lifetime", "10"}));
  char addr[64];
  snprintf(addr, sizeof addr, "127.0.0.1:%d", server.port);
  int arcade = cfg_arcade.current, record = cfg_record.current;
  std::string number = cfg_number.text ? cfg_number.text : "", name = cfg_name.text ? cfg_name.text : "";
  net_set_server(addr, "");
  ASSERT_TRUE(run_until([] { return net.state == NET_RUNNING; }, 8.0)) << server.output();
  ASSERT_TRUE(run_until([&] { return server.said("silent"); }, 5.0));
  // Datagrams sent just before the server fell silent may still be on their way on a
  // busy machine, and each sets the server's tick afresh: let them arrive first.
  run_until([] { return false; }, 0.3);
  int estimate = net_server_tick_estimate(), tick = race_tick;
  // These steps do not sleep, so two seconds of game time pass quickly. With nothing arriving, the
  // client must advance its estimate of the server's tick by itself, at least one per step.
  for (int i = 0; i < 256; i++) step();
  EXPECT_TRUE(net_online());
  EXPECT_EQ(net.state, NET_RUNNING);
  EXPECT_GE(net_server_tick_estimate(), estimate + 256);
  EXPECT_GE(race_tick, tick + 256);  // the world goes on ticking

  net_leave();
  EXPECT_EQ(net.state, NET_DISCONNECTING);
  int mark = con_head;
  // Three seconds of game time at one goodbye a second. Where the first one falls within the
  // second decides whether 3 or 4 are counted.
  for (int i = 0; i < 128 * 3; i++) step();
  EXPECT_TRUE(net_online());
  EXPECT_EQ(net.state, NET_DISCONNECTING);
  int goodbyes = 0;
  for (const std::string &l : console_since(mark)) goodbyes += l == "Disconnecting";
  EXPECT_GE(goodbyes, 3);
  EXPECT_LE(goodbyes, 4);
  EXPECT_TRUE(run_until([&] { return server.said("left"); }, 2.0)) << "the server heard no goodbye";

  // The second call does not wait for an answer: the client is offline on return, without a slot
  // or a server.
  net_leave();
  EXPECT_FALSE(net_online());
  EXPECT_FALSE(net_has_server());
  EXPECT_EQ(net_local_slot(), (int)SLOT_NONE);
  EXPECT_TRUE(console_has(mark, "Disconnected"));
  for (int i = 0; i < 16; i++) step();  // offline steps do nothing
  EXPECT_FALSE(net_online());
  EXPECT_EQ(cfg_arcade.current, arcade);
  EXPECT_EQ(cfg_record.current, record);
  EXPECT_EQ(std::string(cfg_number.text ? cfg_number.text : ""), number);
  EXPECT_EQ(std::string(cfg_name.text ? cfg_name.text : ""), name);
}

TEST_F(NetRace, AServerThatNeverAnswersIsContactedOnceASecond) {
  // A bare socket stands in for the server: it collects what the client sends and gives no reply.
  int sink = udp_open();
  ASSERT_GE(sink, 0);
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(sink, (struct sockaddr *)&a, sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(sink, (struct sockaddr *)&a, &len);
  char addr[64];
  snprintf(addr, sizeof addr, "127.0.0.1:%d", ntohs(a.sin_port));
  net_set_server(addr, "");
  for (int i = 0; i < 128 * 5; i++) step();  // five seconds of game clock
  int contacts = 0;
  uint8_t buf[1100];
  UdpAddress from;
  // Kind 0 is the client's first contact. 640 steps are five seconds, so one contact a second
  // gives 5, or 6 when one goes out at the very start. A negative result means nothing more is
  // waiting.
  while (udp_recv(sink, buf, (int)sizeof buf, &from) >= 0)
    if (buf[0] == 0) contacts++;
  EXPECT_GE(contacts, 5);
  EXPECT_LE(contacts, 6);
  EXPECT_EQ(net.state, NET_CONNECTING);
  net_disconnect();
  udp_close(sink);
}

}  // namespace

namespace {

// Online, the local rider who moves off 3 ft before the server's gate drop is held
// for 15 s past the drop.
TEST_F(NetRace, MovingOffBeforeTheServersDropIsAFalseStart) {
  TestServer server;
  ASSERT_TRUE(server.start({"--hash", hash, "--drop", "20000", "--lifetime", "10"}));
  char addr[64];
  snprintf(addr, sizeof addr, "127.0.0.1:%d", server.port);
  net_set_server(addr, "");
  ASSERT_TRUE(run_until([] { return net.state == NET_RUNNING && net_server_tick_estimate() > 0; }, 8.0))
      << server.output();
  EXPECT_EQ(gate_drop_tick, 20000);
  // The hold is a global, cleared here so that a value from an earlier test cannot pass for a
  // penalty, and cleared again at the end.
  false_start_hold = 0;
  int mark = con_head;
  // A step without movement must give no penalty; this shows that the shift of 4 ft below, past
  // the 3 ft limit, is what causes it.
  step();
  EXPECT_EQ(false_start_hold, 0);
  bike_translate(rider_bike[net_local_slot()], 4.0f, 0, 0);
  step();
  EXPECT_TRUE(console_has(mark, "15 second false start penalty"));
  // The hold covers the time left until the drop as well as the penalty. 15 seconds are 1920
  // ticks, and the drop is at most 20000 ticks away, so the hold lies above 1920 and is at most
  // 21920.
  EXPECT_GT(false_start_hold, 15 * 128);
  EXPECT_LE(false_start_hold, 15 * 128 + 20000);
  false_start_hold = 0;
  net_disconnect();
}

}  // namespace
