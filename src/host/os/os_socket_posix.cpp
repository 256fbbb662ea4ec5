/*
 * Wraps the system's datagram socket calls so that callers handle plain descriptors and host-order
 * numbers. Outgoing addresses pass through v4, which swaps them into network order; incoming ones
 * are swapped back before they are stored or returned. Nothing is remembered between calls: a
 * descriptor from os_udp_socket belongs to the caller until os_udp_close, while os_udp_local_ip
 * opens and closes one of its own.
 */
#include "host/os/os_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in v4(uint32_t ip, uint16_t port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    return a;
}

} // namespace

int os_udp_socket()
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0)
        return -1;
    int on = 1;
    // Without this option the system refuses sends to a broadcast address.
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return s;
}

void os_udp_close(int s)
{
    if (s >= 0)
        close(s);
}

int os_udp_bind(int s, uint16_t port)
{
    sockaddr_in a = v4(0, port);
    return bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : -1;
}

int os_udp_port(int s)
{
    sockaddr_in a;
    socklen_t n = sizeof a;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0 || a.sin_family != AF_INET)
        return -1;
    return ntohs(a.sin_port);
}

int os_udp_sendto(int s, uint32_t ip, uint16_t port, const void* data, int len)
{
    sockaddr_in a = v4(ip, port);
    ssize_t n = sendto(s, data, size_t(len), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return n < 0 ? -1 : int(n);
}

int os_udp_wait(int s, int ms)
{
    pollfd p = {s, POLLIN, 0};
    // poll takes a negative timeout as no limit, so one is turned into an immediate check.
    int r = poll(&p, 1, ms < 0 ? 0 : ms);
    // A signal that interrupts the wait counts as no datagram, so 0 can come before ms has passed.
    if (r < 0)
        return errno == EINTR ? 0 : -1;
    return r > 0 ? 1 : 0;
}

int os_udp_recvfrom(int s, void* buf, int cap, uint32_t* ip, uint16_t* port)
{
    sockaddr_storage from;
    socklen_t n = sizeof from;
    // MSG_TRUNC answers the datagram's whole length even when it was cut.
    ssize_t got = recvfrom(s, buf, size_t(cap), MSG_TRUNC | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &n);
    // MSG_DONTWAIT makes an empty queue end here too, so -1 can simply mean that nothing had
    // arrived.
    if (got < 0)
        return -1;
    // The datagram is already off the queue here; ip and port stay unwritten.
    if (from.ss_family != AF_INET)
        return -2;
    const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(&from);
    *ip = ntohl(a->sin_addr.s_addr);
    *port = ntohs(a->sin_port);
    return int(got);
}

int os_resolve_ipv4(const char* host, uint32_t* ip)
{
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res)
        return -1;
    *ip = ntohl(reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(res);
    return 0;
}

int os_udp_local_ip(uint32_t ip, uint16_t port, uint32_t* out)
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0)
        return -1;
    sockaddr_in a = v4(ip, port);
    int rc = -1;
    // Connecting a UDP socket sends nothing: it makes the system choose a route, and with it the
    // local address that getsockname then reads.
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        sockaddr_in me;
        socklen_t n = sizeof me;
        if (getsockname(s, reinterpret_cast<sockaddr*>(&me), &n) == 0 && me.sin_addr.s_addr != 0) {
            *out = ntohl(me.sin_addr.s_addr);
            rc = 0;
        }
    }
    close(s);
    return rc;
}
