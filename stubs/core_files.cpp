// Stand-ins for the UDP layer until it is built.
#include "core/util/udp.h"

// Every call fails at once without opening a socket: open, send and receive return -1, and
// resolving returns 0 with the address left unwritten.
const char *udp_error = nullptr;
int udp_resolve(UdpAddress *, const char *, int) { return 0; }
int udp_open(void) { return -1; }
int udp_send(int, const void *, int, const UdpAddress *) { return -1; }
int udp_recv(int, void *, int, UdpAddress *) { return -1; }
int udp_address_equal(const UdpAddress *, const UdpAddress *) { return 0; }
void udp_close(int) {}
void udp_cleanup(void) {}
const char *udp_error_name(int) { return "Programmer too lazy error"; }
