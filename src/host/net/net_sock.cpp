/*
 * Opens, reads, writes and closes UDP sockets, resolves and formats IPv4 addresses, and supplies
 * the clock and random bytes used with them. Opening, resolving and finding the local address
 * first go through the one-time init, whose result is remembered. Sends, time and randomness can
 * each be redirected by an installed function or by lockstep, with the operating system as the
 * last choice.
 */
#include "host/net/net_sock.h"

#include "host/net/net_lockstep.h"

#include "host/os/os.h"
#include "host/os/os_random.h"
#include "host/os/os_socket.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

struct net_sock {
    int fd;
};

namespace {

// Each of these pointers is loaded once into a local before use, so a concurrent reset to null
// cannot fall between the test and the call.
std::atomic<net_send_hook> send_hook{nullptr};
std::atomic<uint32_t (*)()> clock_fn{nullptr};
std::atomic<int (*)(void*, size_t)> random_fn{nullptr};
bool init_tried;
bool init_ok;

// Parses the whole text as a port 1..65535.
bool parse_port(const char* s, int* port)
{
    if (!*s)
        return false;
    long v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9')
            return false;
        v = v * 10 + (*s - '0');
        // Checking after each digit also keeps v from overflowing on long input: "70000" reaches
        // 7000, then 70000, and is refused.
        if (v > 65535)
            return false;
    }
    if (v < 1)
        return false;
    *port = int(v);
    return true;
}

} // namespace

int net_sock_init()
{
    if (!init_tried) {
        init_tried = true;
        init_ok = true; // POSIX sockets need no start-up
    }
    return init_ok ? 0 : -1;
}

// Low 16 bits of zero in first let the system pick the port. Otherwise ports are tried upward with
// a new socket each time: first 5000 and count 3 try 5000, 5001 and 5002. The bound port is
// written only on success, and the caller releases the handle with net_sock_close.
net_sock* net_sock_open(int first, int count, int* bound)
{
    if (net_sock_init() != 0)
        return nullptr;
    int fd = -1;
    if ((first & 0xffff) == 0) {
        fd = os_udp_socket();
        if (fd < 0)
            return nullptr;
        if (os_udp_bind(fd, 0) != 0) {
            os_udp_close(fd);
            return nullptr;
        }
    } else {
        if (count < 1)
            count = 1;
        for (int i = 0; i < count; i++) {
            int s = os_udp_socket();
            if (s < 0)
                return nullptr;
            if (os_udp_bind(s, uint16_t(first + i)) == 0) {
                fd = s;
                break;
            }
            os_udp_close(s);
        }
        if (fd < 0)
            return nullptr;
    }
    int port = os_udp_port(fd);
    net_sock* h = new (std::nothrow) net_sock{fd};
    if (!h) {
        os_udp_close(fd);
        return nullptr;
    }
    if (bound)
        *bound = port;
    return h;
}

void net_sock_close(net_sock* s)
{
    if (!s)
        return;
    os_udp_close(s->fd);
    delete s;
}

int net_sock_send_direct(net_sock* s, const net_addr* to, const void* data, int len)
{
    if (!s || !to || !data || len <= 0)
        return -1;
    return os_udp_sendto(s->fd, to->ip, to->port, data, len) == len ? 0 : -1;
}

int net_sock_send(net_sock* s, const net_addr* to, const void* data, int len)
{
    if (!s || !to || !data || len <= 0)
        return -1;
    // Lockstep gets the datagram first, and a nonzero answer means it took it. A hook that wants
    // to pass data on must call net_sock_send_direct, since calling this function would enter the
    // hook again.
    if (net_lockstep_send(s, to, data, len))
        return 0;
    if (net_send_hook hook = send_hook.load())
        return hook(s, to, data, len);
    return net_sock_send_direct(s, to, data, len);
}

int net_sock_recv(net_sock* s, net_addr* from, void* buf, int cap, int timeout_ms)
{
    if (!s)
        return -1;
    int ready = os_udp_wait(s->fd, timeout_ms);
    if (ready <= 0)
        return ready;
    if (cap < 0)
        cap = 0;
    // One byte more than the caller can take, so a longer datagram shows.
    uint8_t area[2048];
    int want = (cap < 2047 ? cap : 2047) + 1;
    uint32_t ip = 0;
    uint16_t port = 0;
    int n = os_udp_recvfrom(s->fd, area, want, &ip, &port);
    // A failed read after the wait reports 0, the same as a timeout, so a polling caller carries
    // on.
    if (n < 0)
        return 0;
    if (from)
        *from = net_addr{ip, port, 0};
    int copy = n < cap ? n : cap;
    if (copy > want)
        copy = want;
    if (copy > 0)
        memcpy(buf, area, size_t(copy));
    // With cap 512, up to 513 bytes are read; a 600-byte datagram gives 512 copied bytes and a
    // result of 513, which marks it as too long.
    return n > cap ? cap + 1 : n;
}

int net_addr_resolve(const char* text, int default_port, net_addr* out)
{
    if (!text || !*text || net_sock_init() != 0)
        return -1;
    char host[256];
    snprintf(host, sizeof host, "%s", text);
    int port = default_port;
    // A port in the text overrides default_port; a colon with nothing after it is an error.
    if (char* colon = strrchr(host, ':')) {
        if (!parse_port(colon + 1, &port))
            return -1;
        *colon = 0;
    }
    uint32_t ip = 0;
    if (os_resolve_ipv4(host, &ip) != 0)
        return -1;
    *out = net_addr{ip, uint16_t(port), 0};
    return 0;
}

int net_sock_local_ip(const net_addr* toward, uint32_t* out)
{
    if (net_sock_init() != 0)
        return -1;
    net_addr to = toward ? *toward : net_addr{};
    // A documentation address only picks the default route; nothing is sent.
    if (to.ip == 0 || to.ip == 0xffffffffu)
        to = net_addr{0xc0000201u, 9, 0};
    return os_udp_local_ip(to.ip, to.port, out);
}

uint32_t net_now_ms()
{
    // An installed clock wins over lockstep time. The 32-bit count wraps after about 49.7 days, so
    // compare times by unsigned difference.
    if (uint32_t (*fn)() = clock_fn.load())
        return fn();
    if (net_lockstep_known_on())
        return net_lockstep_ms();
    return uint32_t(os_clock_ms());
}

int net_random(void* buf, int len)
{
    int (*source)(void*, size_t) = random_fn.load();
    if (!source)
        source = net_lockstep_known_on() ? net_lockstep_random : os_random;
    uint8_t* p = static_cast<uint8_t*>(buf);
    // Draws are always four bytes, used low byte first; len 6 takes two draws and drops the last
    // two bytes. On failure buf may be partly filled.
    for (int at = 0; at < len; at += 4) {
        uint32_t v = 0;
        if (source(&v, sizeof v) != 0)
            return -1;
        for (int i = 0; i < 4 && at + i < len; i++)
            p[at + i] = uint8_t(v >> (8 * i));
    }
    return 0;
}

int net_addr_eq(const net_addr* a, const net_addr* b)
{
    // The third field of net_addr takes no part in the comparison.
    return a->ip == b->ip && a->port == b->port ? 1 : 0;
}

int net_addr_is_loopback(const net_addr* a)
{
    return (a->ip >> 24) == 127 ? 1 : 0;
}

// The longest result is 21 characters, so 22 bytes hold any address; shorter buffers get truncated
// text.
char* net_addr_str(const net_addr* a, char* buf, size_t size)
{
    snprintf(buf, size, "%u.%u.%u.%u:%u", a->ip >> 24, (a->ip >> 16) & 0xff, (a->ip >> 8) & 0xff, a->ip & 0xff,
             unsigned(a->port));
    return buf;
}

void net_sock_set_send_hook(net_send_hook hook)
{
    send_hook.store(hook);
}

void net_set_clock(uint32_t (*clock)())
{
    clock_fn.store(clock);
}

// Passing null brings back the default choice between lockstep and the system source.
void net_set_random_source(int (*source)(void* buf, size_t len))
{
    random_fn.store(source);
}
