// The UDP layer of the multiplayer client: one non-blocking IPv4 socket, name
// resolution of "host[:port]" texts, and short error names the client shows.
#ifndef CORE_UDP_H
#define CORE_UDP_H

#include <netinet/in.h>
#include <stdint.h>

// A peer address: the length of the socket address (16 for IPv4) and the address.
struct UdpAddress {
  int32_t len;
  union {
    struct sockaddr sa;
    struct sockaddr_in in;
    unsigned char room[32];
  } addr;
};

// Name of the last socket error (a static text), or null when the last call
// succeeded or only found nothing to do.
extern const char *udp_error;

// Fills the address from "host", "host:port" (port 1..65535) or "a.b.c.d[:port]",
// using default_port when no port is given; 1, or 0 when it does not resolve (no
// error name). Blocks while a host name is looked up.
int udp_resolve(UdpAddress *addr, const char *text, int default_port);
// The host and port that udp_resolve would use (no lookup): the text after the last ":"
// is the port when it reads as a number, else the whole text is the host. 0 when the
// port is outside 1..65535 or the host does not fit host_size.
int udp_split(const char *text, int default_port, char *host, int host_size, int *port);
// A new non-blocking UDP socket, or -1 with udp_error set. The caller closes it.
int udp_open(void);
// Bytes sent, or -1 with udp_error set.
int udp_send(int sock, const void *data, int length, const UdpAddress *to);
// Length of the next datagram, its sender in from; -1 with udp_error null when
// nothing has arrived, set on an error ("WSAEMSGSIZE" for a datagram larger than size,
// which is then dropped).
int udp_recv(int sock, void *buf, int size, UdpAddress *from);
// 1 when both name the same IPv4 address and port (check senders with it).
int udp_address_equal(const UdpAddress *a, const UdpAddress *b);
void udp_close(int sock);
// Shut-down.
void udp_cleanup(void);
// The error name for an errno value ("Programmer too lazy error" when unknown; null for
// would-block and interrupted).
const char *udp_error_name(int err);

#endif
