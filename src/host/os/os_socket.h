// UDP sockets over IPv4, name resolution and the local address toward a
// peer: what the network engine needs of the system's sockets. Addresses and
// ports are numbers in host byte order.
#pragma once
#include <cstdint>

// A UDP socket with broadcast allowed; -1 when none can be made.
int os_udp_socket();
void os_udp_close(int s);
// Binds to every interface at port (0: the system picks); 0 or -1.
int os_udp_bind(int s, uint16_t port);
// The port the socket is bound to, or -1.
int os_udp_port(int s);
// Bytes handed to the system, or -1.
int os_udp_sendto(int s, uint32_t ip, uint16_t port, const void* data, int len);
// Waits up to ms for a datagram: 1 ready, 0 none, -1 a wait error.
int os_udp_wait(int s, int ms);
// Takes one datagram into at most cap bytes: its whole length (above cap
// when it was longer), -1 on an error, -2 when the sender is not IPv4.
int os_udp_recvfrom(int s, void* buf, int cap, uint32_t* ip, uint16_t* port);
// The first IPv4 address of a host name or dotted address; 0 or -1.
int os_resolve_ipv4(const char* host, uint32_t* ip);
// The address the system would send from toward ip:port; 0 or -1.
int os_udp_local_ip(uint32_t ip, uint16_t port, uint32_t* out);
