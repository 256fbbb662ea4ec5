// Addresses, UDP sockets, the millisecond clock and the random source of the
// network engine: everything above sends and receives through these.
#pragma once
#include <cstddef>
#include <cstdint>

// An IPv4 endpoint in host byte order: the dotted form's first octet is the
// top byte of ip. An ip of 0 means "not set".
struct net_addr {
    uint32_t ip;
    uint16_t port;
    uint16_t spare; // always 0
};
static_assert(sizeof(net_addr) == 8);

struct net_sock;

// 0 when sockets are available; decided on the first call.
int net_sock_init();
// A UDP socket bound at the first free port of first..first+count-1 (count
// below 1 tries one port; a first port of 0 lets the system pick); the bound
// port goes to *bound when given. Null when none could be bound.
net_sock* net_sock_open(int first, int count, int* bound);
void net_sock_close(net_sock* s);
// 0 when the whole datagram was handed to the system, else -1.
int net_sock_send(net_sock* s, const net_addr* to, const void* data, int len);
// Waits up to timeout_ms for one datagram: its length, 0 for none, -1 on a
// wait error, cap + 1 when it was longer than cap.
int net_sock_recv(net_sock* s, net_addr* from, void* buf, int cap, int timeout_ms);
// "host" or "host:port" (port 1..65535) to an address; 0 or -1.
int net_addr_resolve(const char* text, int default_port, net_addr* out);
// The local ip the system would send from toward an address (toward the
// default route when its ip is 0 or broadcast); 0 or -1.
int net_sock_local_ip(const net_addr* toward, uint32_t* out);
// The millisecond tick count; wraps at 32 bits.
uint32_t net_now_ms();
// Fills len bytes from the system's random source, one 32-bit draw per four
// bytes; -1 when the source failed, so no predictable ids are ever used.
int net_random(void* buf, int len);
int net_addr_eq(const net_addr* a, const net_addr* b);
int net_addr_is_loopback(const net_addr* a);
// "a.b.c.d:port" in buf; callers pass 32 bytes.
char* net_addr_str(const net_addr* a, char* buf, size_t size);

// Seams that only test programs set: a hook that takes every datagram sent
// (it may pass it on with net_sock_send_direct), the clock, and the random
// source. Null puts the real one back.
typedef int (*net_send_hook)(net_sock* s, const net_addr* to, const void* data, int len);
void net_sock_set_send_hook(net_send_hook hook);
int net_sock_send_direct(net_sock* s, const net_addr* to, const void* data, int len);
void net_set_clock(uint32_t (*clock)());
void net_set_random_source(int (*source)(void* buf, size_t len));
