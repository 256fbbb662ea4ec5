/*
 * Passes UDP datagrams between a client and a server through two loopback sockets, and spoils some
 * of them on the way. One worker thread does all of it: it polls both sockets, pass_on decides
 * each datagram's fate from the seeded generator and queues the survivors by due time, and
 * send_now sends them from the socket facing the receiver. Once the thread runs, other threads
 * touch only the atomic counters and the stop flag, so the queue, generator and client address
 * need no lock.
 */
#include "kit/relay.h"

#include "host/net/net_wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <queue>
#include <random>
#include <thread>
#include <vector>

namespace kit {

namespace {

using steady = std::chrono::steady_clock;

int open_loopback()
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0)
        return -1;
    sockaddr_in a{};
    // The port stays 0, so the system picks a free one; port_of reads it back.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

int port_of(int s)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (s < 0 || getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

struct held {
    steady::time_point due;
    uint64_t order;
    bool to_server;
    std::vector<uint8_t> bytes;
    // std::greater turns the queue into one with the earliest due time on top. Equal times go by
    // order, so datagrams due together leave as they were queued.
    bool operator>(const held& o) const { return due != o.due ? due > o.due : order > o.order; }
};

} // namespace

struct udp_relay::impl {
    params p;
    int front = -1; // the client's side
    int back = -1;  // the server's side
    sockaddr_in server{}, client{};
    bool client_known = false;
    std::mt19937 rng;
    std::priority_queue<held, std::vector<held>, std::greater<held>> queue;
    uint64_t order = 0;
    int reliable_dropped[2] = {0, 0}; // to the client, to the server
    std::atomic<uint64_t> received{0}, sent{0}, dropped{0}, delayed{0}, corrupted{0}, truncated{0}, repeated{0};
    std::atomic<bool> stop{false};
    std::thread thread;

    void send_now(const held& h)
    {
        // An answer goes to the client address known at sending time, not at queueing. Before any
        // client has spoken it is discarded without being counted as sent.
        if (!h.to_server && !client_known)
            return;
        const sockaddr_in& to = h.to_server ? server : client;
        // Counted first: whoever receives it may ask at once.
        sent++;
        sendto(h.to_server ? back : front, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
    }

    // Every datagram draws the same number of values, so what happens to one
    // does not shift the fate of those after it.
    void pass_on(std::vector<uint8_t> bytes, bool to_server)
    {
        received++;
        uint32_t r[9];
        for (uint32_t& v : r)
            v = rng();
        if (int(r[0] % 100) < p.drop_pct) {
            dropped++;
            return;
        }
        nw_header h{};
        // Checked before the corruption below, while the header can still be read as the sender
        // wrote it. Datagrams already lost to drop_pct do not use up this allowance.
        if (reliable_dropped[to_server] < p.drop_first_reliable &&
            nw_hdr_read(bytes.data(), int(bytes.size()), &h) == 0 && h.type == NW_REL_DATA) {
            reliable_dropped[to_server]++;
            dropped++;
            return;
        }
        if (int(r[1] % 100) < p.corrupt_pct && !bytes.empty()) {
            // The mask is 1 to 255 and never 0, so the chosen byte really changes.
            bytes[r[2] % bytes.size()] ^= uint8_t(1 + r[3] % 255);
            corrupted++;
        }
        if (int(r[4] % 100) < p.truncate_pct && bytes.size() > 1) {
            // A datagram of 100 bytes is cut to 1 + (0..98), so 1 to 99 bytes.
            bytes.resize(1 + r[5] % (bytes.size() - 1));
            truncated++;
        }
        const int copies = int(r[6] % 100) < p.repeat_pct ? 2 : 1;
        repeated += uint64_t(copies - 1);
        steady::time_point due = steady::now();
        if (int(r[7] % 100) < p.delay_pct) {
            // Both ends are included: 10 to 30 gives a span of 21. A maximum not above the minimum
            // gives 1, a fixed delay of delay_min_ms.
            const int span = p.delay_max_ms > p.delay_min_ms ? p.delay_max_ms - p.delay_min_ms + 1 : 1;
            due += std::chrono::milliseconds(p.delay_min_ms + int(r[8] % uint32_t(span)));
            delayed++;
        }
        for (int i = 0; i < copies; i++)
            queue.push(held{due, order++, to_server, bytes});
    }

    void run()
    {
        uint8_t buf[65536];
        while (!stop.load()) {
            while (!queue.empty() && queue.top().due <= steady::now()) {
                send_now(queue.top());
                queue.pop();
            }
            // At most 20 ms, so that stop is noticed soon even without traffic; less when a held
            // datagram falls due earlier.
            int wait = 20;
            if (!queue.empty()) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(queue.top().due - steady::now());
                wait = std::max(0, std::min(wait, int(left.count())));
            }
            pollfd fds[2] = {{front, POLLIN, 0}, {back, POLLIN, 0}};
            if (poll(fds, 2, wait) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = recvfrom(front, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n >= 0) {
                    // The latest sender becomes the client, so one that returns from a new port
                    // still gets its answers.
                    client = from;
                    client_known = true;
                    pass_on(std::vector<uint8_t>(buf, buf + n), true);
                }
            }
            if (fds[1].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = recvfrom(back, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                // Only the server is answered for; anything else that finds
                // the relay's back port is not passed on.
                if (n >= 0 && from.sin_port == server.sin_port && from.sin_addr.s_addr == server.sin_addr.s_addr)
                    pass_on(std::vector<uint8_t>(buf, buf + n), false);
            }
        }
    }
};

udp_relay::udp_relay(int server_port, const params& params) : p(new impl)
{
    p->p = params;
    p->rng.seed(params.seed);
    p->server.sin_family = AF_INET;
    p->server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    p->server.sin_port = htons(uint16_t(server_port));
    p->front = open_loopback();
    p->back = open_loopback();
    // Started last, when all the fields the thread reads are set. Without both sockets no thread
    // runs, which is how port() knows to return 0.
    if (p->front >= 0 && p->back >= 0)
        p->thread = std::thread([this] { p->run(); });
}

udp_relay::~udp_relay()
{
    // The thread must be joined before the sockets are closed and p is deleted, as it uses both.
    // Datagrams still queued are not sent.
    p->stop = true;
    if (p->thread.joinable())
        p->thread.join();
    if (p->front >= 0)
        close(p->front);
    if (p->back >= 0)
        close(p->back);
    delete p;
}

int udp_relay::port() const
{
    return p->thread.joinable() ? port_of(p->front) : 0;
}

int udp_relay::server_side_port() const
{
    return p->thread.joinable() ? port_of(p->back) : 0;
}

udp_relay::counts udp_relay::seen() const
{
    // Each counter is read on its own, so during traffic the values may not add up.
    return counts{p->received.load(), p->sent.load(),      p->dropped.load(), p->delayed.load(),
                  p->corrupted.load(), p->truncated.load(), p->repeated.load()};
}

} // namespace kit
