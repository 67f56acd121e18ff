// UDP over non-blocking POSIX sockets, with the error names the client shows.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/util/udp.h"

const char *udp_error;
static int udp_started;

// Several errno values share one name, and null marks conditions that callers should treat as
// nothing to do rather than as a failure.
const char *udp_error_name(int err) {
  switch (err) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Compiled only where the two values differ, because duplicate case labels do not compile.
    case EWOULDBLOCK:
#endif
    case EINTR: return nullptr;
    case EFAULT: return "WSAEFAULT";
    case EINVAL: return "WSAEINVAL";
    case EINPROGRESS:
    case EALREADY: return "WSAEINPROGRESS";
    case ENOTSOCK:
    case EBADF: return "WSAENOTSOCK";
    case EMSGSIZE: return "WSAEMSGSIZE";
    case EOPNOTSUPP: return "WSAEOPNOTSUPP";
    case ENETDOWN: return "WSAENETDOWN";
    case ENETRESET: return "WSAENETRESET";
    case ECONNRESET:
    case ECONNREFUSED: return "WSAECONNRESET";
    case EISCONN: return "WSAEISCONN";
    case ESHUTDOWN:
    case EPIPE: return "WSAESHUTDOWN";
    case ETIMEDOUT: return "WSAETIMEDOUT";
    default: return "Programmer too lazy error";
  }
}

static void start(void) {
  udp_started = 1;  // nothing to start on POSIX; kept so that clean-up stays paired
  udp_error = nullptr;
}

int udp_split(const char *text, int default_port, char *host, int host_size, int *port) {
  if (!text || !host || host_size <= 0) return 0;
  size_t host_len = strlen(text);
  int p = default_port;
  const char *colon = strrchr(text, ':');
  int n;
  // Only a number after the last colon counts as a port. "host:99" gives host_len 4 and port 99;
  // "host:abc" keeps all 8 characters as the host and uses default_port.
  if (colon && fs_sscanf(colon + 1, "%d", &n) == 1) {
    p = n;
    host_len = (size_t)(colon - text);
  }
  // Out-of-range ports would be cut to another port by the conversion.
  if (p < 1 || p > 65535 || host_len >= (size_t)host_size) return 0;
  // host and port are written only once both checks have passed, so a refused text leaves them
  // untouched. An empty host, as in ":99", is accepted here and turned down by udp_resolve.
  memcpy(host, text, host_len);
  host[host_len] = 0;
  *port = p;
  return 1;
}

int udp_resolve(UdpAddress *addr, const char *text, int default_port) {
  start();
  // Clearing first means a failed lookup leaves family 0, which udp_address_equal never matches.
  memset(addr, 0, sizeof *addr);
  addr->len = 16;
  char host[1024];
  int port;
  if (!udp_split(text, default_port, host, sizeof host, &port) || !host[0]) return 0;
  struct addrinfo hints, *res = nullptr;
  memset(&hints, 0, sizeof hints);
  // Restricting the lookup to IPv4 is what makes the copy into a sockaddr_in below valid. Only the
  // first result is used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return 0;
  struct sockaddr_in sin;
  memcpy(&sin, res->ai_addr, sizeof sin);
  freeaddrinfo(res);
  addr->addr.in.sin_family = AF_INET;
  // The port is kept in network byte order, the same form recvfrom fills in, so addresses can be
  // compared without conversion.
  addr->addr.in.sin_port = htons((uint16_t)port);
  addr->addr.in.sin_addr = sin.sin_addr;
  return 1;
}

int udp_open(void) {
  start();
  int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sock < 0) {
    udp_error = udp_error_name(errno);
    return -1;
  }
  int flags = fcntl(sock, F_GETFL);
  if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0) {
    // The name is taken before close, which may change errno.
    udp_error = udp_error_name(errno);
    close(sock);
    return -1;
  }
  return sock;
}

int udp_send(int sock, const void *data, int length, const UdpAddress *to) {
  udp_error = nullptr;
  if (length < 0 || !to) {
    udp_error = "WSAEINVAL";
    return -1;
  }
  // A length outside 1..32 is passed as 0, so sendto is not told to read beyond the union.
  socklen_t alen = to->len > 0 && (size_t)to->len <= sizeof to->addr ? (socklen_t)to->len : 0;
  // MSG_NOSIGNAL turns a broken-pipe condition into an error return instead of a SIGPIPE that
  // could end the process.
  ssize_t n = sendto(sock, data, (size_t)length, MSG_NOSIGNAL, &to->addr.sa, alen);
  if (n < 0) {
    // A full send buffer also returns -1, but with udp_error null, so callers must look at both.
    udp_error = udp_error_name(errno);
    return -1;
  }
  return (int)n;
}

int udp_recv(int sock, void *buf, int size, UdpAddress *from) {
  udp_error = nullptr;
  if (size < 0) {
    udp_error = "WSAEINVAL";
    return -1;
  }
  UdpAddress local;
  // A caller that does not want the sender may pass null; the address then goes into a local one.
  // An empty datagram returns 0, distinct from the -1 for nothing waiting.
  UdpAddress *a = from ? from : &local;
  memset(a, 0, sizeof *a);
  socklen_t alen = sizeof(struct sockaddr_in);
  // MSG_TRUNC reports the real length, so an oversized datagram is an error as
  // elsewhere rather than silently cut.
  ssize_t n = recvfrom(sock, buf, (size_t)size, MSG_TRUNC, &a->addr.sa, &alen);
  if (n < 0) {
    udp_error = udp_error_name(errno);
    return -1;
  }
  a->len = (int32_t)alen;
  if (n > size) {
    udp_error = "WSAEMSGSIZE";
    return -1;
  }
  return (int)n;
}

int udp_address_equal(const UdpAddress *a, const UdpAddress *b) {
  if (!a || !b) return 0;
  return a->addr.in.sin_family == AF_INET && b->addr.in.sin_family == AF_INET &&
         a->addr.in.sin_port == b->addr.in.sin_port &&
         a->addr.in.sin_addr.s_addr == b->addr.in.sin_addr.s_addr;
}

void udp_close(int sock) {
  // Accepts the -1 of a failed udp_open.
  if (sock >= 0) close(sock);
}

void udp_cleanup(void) { udp_started = 0; }
