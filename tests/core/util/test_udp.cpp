// The UDP layer on the loopback interface only: no name server is ever asked.
#include <arpa/inet.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/util/udp.h"

TEST(Udp, SplitHostAndPort) {
  struct { const char *text; int ok; const char *host; int port; } cases[] = {
      {"127.0.0.1:4000", 1, "127.0.0.1", 4000},
      {"127.0.0.1", 1, "127.0.0.1", 19800},
      {"server.example:abc", 1, "server.example:abc", 19800},  // not a number: all host
      {"a:b:7", 1, "a:b", 7},
      {"host: 99", 1, "host", 99},
      {"host:70000", 0, "", 0},  // would wrap to another port
      {"host:-1", 0, "", 0},
      {"host:0", 0, "", 0},
      {"host:65535", 1, "host", 65535},
  };
  for (auto &c : cases) {
    char host[64] = "";
    int port = 0;
    EXPECT_EQ(udp_split(c.text, 19800, host, sizeof host, &port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_STREQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    }
  }
  char tiny[4];
  int port;
  EXPECT_EQ(udp_split("longhost:5", 1, tiny, sizeof tiny, &port), 0);
}

TEST(Udp, ResolveNumericAndLocalhost) {
  UdpAddress a;
  ASSERT_EQ(udp_resolve(&a, "127.0.0.1:4321", 19800), 1);
  EXPECT_EQ(a.len, 16);
  EXPECT_EQ(a.addr.in.sin_family, AF_INET);
  EXPECT_EQ(ntohs(a.addr.in.sin_port), 4321);
  EXPECT_EQ(ntohl(a.addr.in.sin_addr.s_addr), 0x7f000001u);
  ASSERT_EQ(udp_resolve(&a, "localhost", 19800), 1);  // from the hosts file
  EXPECT_EQ(ntohs(a.addr.in.sin_port), 19800);
  EXPECT_EQ(udp_resolve(&a, "127.0.0.1:70000", 19800), 0);
  EXPECT_EQ(udp_resolve(&a, ":5", 19800), 0);
  EXPECT_EQ(udp_error, nullptr);
}

TEST(Udp, ErrorNames) {
  EXPECT_EQ(udp_error_name(EAGAIN), nullptr);
  EXPECT_EQ(udp_error_name(EWOULDBLOCK), nullptr);
  EXPECT_EQ(udp_error_name(EINTR), nullptr);
  // Every name the client can show, exactly as it shows it.
  struct { int err; const char *name; } table[] = {
      {EFAULT, "WSAEFAULT"},          {EINVAL, "WSAEINVAL"},       {EINPROGRESS, "WSAEINPROGRESS"},
      {EALREADY, "WSAEINPROGRESS"},   {ENOTSOCK, "WSAENOTSOCK"},   {EBADF, "WSAENOTSOCK"},
      {EMSGSIZE, "WSAEMSGSIZE"},      {EOPNOTSUPP, "WSAEOPNOTSUPP"}, {ENETDOWN, "WSAENETDOWN"},
      {ENETRESET, "WSAENETRESET"},    {ECONNRESET, "WSAECONNRESET"}, {ECONNREFUSED, "WSAECONNRESET"},
      {EISCONN, "WSAEISCONN"},        {ESHUTDOWN, "WSAESHUTDOWN"}, {EPIPE, "WSAESHUTDOWN"},
      {ETIMEDOUT, "WSAETIMEDOUT"},
  };
  for (auto &t : table) EXPECT_STREQ(udp_error_name(t.err), t.name) << t.err;
  EXPECT_STREQ(udp_error_name(ENOENT), "Programmer too lazy error");
  EXPECT_STREQ(udp_error_name(12345), "Programmer too lazy error");
}

// The port a socket of the layer was given by the system on its first send.
static int bound_port(int sock) {
  sockaddr_in sin;
  socklen_t len = sizeof sin;
  if (getsockname(sock, (sockaddr *)&sin, &len) != 0) return -1;
  return ntohs(sin.sin_port);
}

// Waits for a datagram without timing anything: poll a bounded number of times.
static int recv_wait(int sock, void *buf, int size, UdpAddress *from) {
  for (int i = 0; i < 2000; i++) {
    int n = udp_recv(sock, buf, size, from);
    if (n >= 0 || udp_error) return n;
    usleep(1000);
  }
  return -1;
}

TEST(Udp, LoopbackRoundTrip) {
  int a = udp_open(), b = udp_open();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  char buf[64];
  UdpAddress from;
  EXPECT_EQ(udp_recv(a, buf, sizeof buf, &from), -1);  // nothing yet: not an error
  EXPECT_EQ(udp_error, nullptr);

  // b gets its port from a first send (to a's address once a has one).
  UdpAddress to_a, to_b;
  ASSERT_EQ(udp_resolve(&to_b, "127.0.0.1:9", 0), 1);
  udp_send(b, "x", 1, &to_b);  // a port nobody listens on
  int pb = bound_port(b);
  ASSERT_GT(pb, 0);
  ASSERT_EQ(udp_resolve(&to_b, ("127.0.0.1:" + std::to_string(pb)).c_str(), 0), 1);

  EXPECT_EQ(udp_send(a, "hello", 5, &to_b), 5);
  int n = recv_wait(b, buf, sizeof buf, &from);
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(from.len, 16);
  EXPECT_EQ(ntohs(from.addr.in.sin_port), bound_port(a));
  ASSERT_EQ(udp_resolve(&to_a, ("127.0.0.1:" + std::to_string(bound_port(a))).c_str(), 0), 1);
  EXPECT_EQ(udp_address_equal(&from, &to_a), 1);
  EXPECT_EQ(udp_address_equal(&from, &to_b), 0);

  // Reply to the sender.
  EXPECT_EQ(udp_send(b, "world!", 6, &from), 6);
  UdpAddress back;
  ASSERT_EQ(recv_wait(a, buf, sizeof buf, &back), 6);
  EXPECT_EQ(std::string(buf, 6), "world!");
  EXPECT_EQ(udp_address_equal(&back, &to_b), 1);

  // Too large for the buffer: an error, and the datagram is gone.
  EXPECT_EQ(udp_send(a, "0123456789", 10, &to_b), 10);
  EXPECT_EQ(recv_wait(b, buf, 4, &from), -1);
  EXPECT_STREQ(udp_error, "WSAEMSGSIZE");
  EXPECT_EQ(udp_recv(b, buf, sizeof buf, &from), -1);
  EXPECT_EQ(udp_error, nullptr);

  udp_close(a);
  udp_close(b);
  EXPECT_EQ(udp_send(a, "x", 1, &to_b), -1);
  EXPECT_STREQ(udp_error, "WSAENOTSOCK");
  udp_cleanup();
}
