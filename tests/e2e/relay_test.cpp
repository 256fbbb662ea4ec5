// The fixture kit's relay between two programs: what it passes on, from which
// port, and what it does to datagrams with its seed.
#include "kit/net.h"
#include "kit/relay.h"

#include "host/net/net_wire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace relay_test {
namespace {

using steady = std::chrono::steady_clock;

net_addr relay_addr(const kit::udp_relay& r)
{
    return net_addr{0x7f000001u, uint16_t(r.port()), 0};
}

// The index goes into the first two bytes, low byte first (300 becomes 0x2c, 0x01), so number_of
// can read it back up to 65535. Both bytes are written unchecked, so size must be at least 2.
std::vector<uint8_t> numbered(int i, size_t size = 40)
{
    std::vector<uint8_t> d(size, uint8_t(0xa0 + i % 7));
    d[0] = uint8_t(i);
    d[1] = uint8_t(i >> 8);
    return d;
}

// A datagram too short to hold an index gives -1, which numbered's callers never send, so a lost
// or cut one can't pass for a real index.
int number_of(const std::vector<uint8_t>& d)
{
    return d.size() >= 2 ? d[0] | d[1] << 8 : -1;
}

// Every datagram that reaches the peer until ms pass without one.
std::vector<std::vector<uint8_t>> drain(const kit::udp_peer& peer, int ms = 300)
{
    std::vector<std::vector<uint8_t>> got;
    // The wait starts afresh after each datagram, so ms bounds the silence, not the whole call. An
    // empty result ends the loop.
    for (;;) {
        std::vector<uint8_t> d = peer.recv(ms);
        if (d.empty())
            return got;
        got.push_back(d);
    }
}

TEST(Relay, PassesBothWaysEachFromItsOwnPort)
{
    kit::udp_peer client, server;
    // The server peer must exist first, since the relay is given its port to forward to.
    kit::udp_relay relay(server.port, {});
    ASSERT_NE(relay.port(), 0);
    client.send(relay_addr(relay), {1, 2, 3, 4});
    net_addr from{};
    EXPECT_EQ(server.recv(2000, &from), (std::vector<uint8_t>{1, 2, 3, 4}));
    // The server sees the relay's second port rather than the client's, so its answer has to go
    // back through the relay.
    EXPECT_NE(from.port, client.port);
    EXPECT_EQ(from.port, relay.server_side_port());
    // The server answers whoever spoke: the relay's back port.
    server.send(from, {9, 8, 7});
    net_addr back{};
    EXPECT_EQ(client.recv(2000, &back), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(back.port, relay.port());
    // The counters cover both directions: one datagram each way makes 2.
    EXPECT_EQ(relay.seen().received, 2u);
    EXPECT_EQ(relay.seen().sent, 2u);
}

// Which of 200 datagrams get through at 30% loss.
std::set<int> survivors(uint32_t seed, uint64_t* dropped)
{
    // Fresh peers and a fresh relay on each call leave the seed as the only difference between
    // runs.
    kit::udp_peer client, server;
    kit::udp_relay::params p;
    p.seed = seed;
    p.drop_pct = 30;
    kit::udp_relay relay(server.port, p);
    for (int i = 0; i < 200; i++)
        client.send(relay_addr(relay), numbered(i));
    // Draining until the line falls quiet comes before the drop counter is read, so that the relay
    // has dealt with the whole burst by then.
    std::set<int> got;
    for (const auto& d : drain(server))
        got.insert(number_of(d));
    *dropped = relay.seen().dropped;
    return got;
}

TEST(Relay, TheSameSeedDropsTheSameDatagrams)
{
    uint64_t dropped[3];
    const std::set<int> a = survivors(7, &dropped[0]), b = survivors(7, &dropped[1]), c = survivors(8, &dropped[2]);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Survivors and counted drops must add up to what was sent, so a loss outside the relay's own
    // dropping fails here.
    EXPECT_EQ(a.size() + dropped[0], 200u);
    // 30% of 200 is 60 on average; the bounds accept 36 to 84.
    EXPECT_GT(dropped[0], 35u);
    EXPECT_LT(dropped[0], 85u);
}

// A session datagram of the given type, its sequence number as its mark.
std::vector<uint8_t> session_datagram(uint8_t type, uint16_t seq)
{
    std::vector<uint8_t> d(NW_HEADER + 4, 0x5a);
    const nw_header h = {type, 1, 2, 0x1234, seq, 0, 0};
    nw_hdr_write(d.data(), &h);
    return d;
}

// However the seeded drops fall, the first datagram of reliable data each way
// is lost; unreliable data before it and reliable data after it pass.
TEST(Relay, TheFirstReliableDatagramEachWayIsDropped)
{
    kit::udp_peer client, server;
    kit::udp_relay::params p;
    p.drop_first_reliable = 1;
    kit::udp_relay relay(server.port, p);
    const auto seqs = [](const std::vector<std::vector<uint8_t>>& got) {
        std::vector<int> out;
        for (const auto& d : got) {
            nw_header h{};
            // An unreadable header becomes -1, so a damaged datagram still shows in the list
            // instead of vanishing.
            out.push_back(nw_hdr_read(d.data(), int(d.size()), &h) == 0 ? h.seq : -1);
        }
        return out;
    };
    client.send(relay_addr(relay), session_datagram(NW_UNREL_DATA, 1));
    client.send(relay_addr(relay), session_datagram(NW_REL_DATA, 2));
    client.send(relay_addr(relay), session_datagram(NW_REL_DATA, 3));
    net_addr from{};
    // The first receive is separate because drain doesn't report the sender, and the server needs
    // that address to answer.
    std::vector<std::vector<uint8_t>> got = {server.recv(2000, &from)};
    for (const auto& d : drain(server))
        got.push_back(d);
    EXPECT_EQ(seqs(got), (std::vector<int>{1, 3}));
    server.send(from, session_datagram(NW_REL_DATA, 4));
    server.send(from, session_datagram(NW_REL_DATA, 5));
    // Sequence 4 is lost although 2 was already dropped the other way: each direction has its own
    // first reliable datagram.
    EXPECT_EQ(seqs(drain(client, 1000)), (std::vector<int>{5}));
    EXPECT_EQ(relay.seen().dropped, 2u);
}

TEST(Relay, DelayedDatagramsComeLateAndOutOfOrder)
{
    kit::udp_peer client, server;
    kit::udp_relay::params p;
    p.delay_pct = 100;
    p.delay_min_ms = 30;
    p.delay_max_ms = 90;
    kit::udp_relay relay(server.port, p);
    // Taken before the first send, so even the earliest arrival must show the full 30 ms minimum.
    const steady::time_point start = steady::now();
    for (int i = 0; i < 40; i++)
        client.send(relay_addr(relay), numbered(i));
    const std::vector<uint8_t> first = server.recv(2000);
    EXPECT_GE(steady::now() - start, std::chrono::milliseconds(30));
    std::vector<int> order = {number_of(first)};
    for (const auto& d : drain(server))
        order.push_back(number_of(d));
    ASSERT_EQ(order.size(), 40u);
    EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
    // With 40 arrivals, 40 distinct numbers mean that none was lost or doubled.
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 40u);
}

// Bad input: every datagram changed one way, both directions.
TEST(Relay, CorruptsTruncatesAndRepeats)
{
    struct bad_case {
        const char* name;
        int corrupt, truncate, repeat;
    };
    // Percentages of 0 or 100 make each outcome certain, whatever the seed.
    const bad_case cases[] = {{"corrupt", 100, 0, 0}, {"truncate", 0, 100, 0}, {"repeat", 0, 0, 100}};
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::udp_peer client, server;
        kit::udp_relay::params p;
        p.corrupt_pct = c.corrupt;
        p.truncate_pct = c.truncate;
        p.repeat_pct = c.repeat;
        kit::udp_relay relay(server.port, p);
        const std::vector<uint8_t> sent = numbered(3, 64);
        client.send(relay_addr(relay), sent);
        net_addr from{};
        std::vector<std::vector<uint8_t>> at_server = {server.recv(2000, &from)};
        for (const auto& d : drain(server, 200))
            at_server.push_back(d);
        server.send(from, sent);
        std::vector<std::vector<uint8_t>> at_client = drain(client, 1000);
        for (const std::vector<std::vector<uint8_t>>* got : {&at_server, &at_client}) {
            ASSERT_EQ(got->size(), c.repeat ? 2u : 1u);
            for (const std::vector<uint8_t>& d : *got) {
                if (c.truncate) {
                    EXPECT_LT(d.size(), sent.size());
                    EXPECT_TRUE(std::equal(d.begin(), d.end(), sent.begin()));
                } else {
                    // This must stop the test on a mismatch, because the loop below indexes sent
                    // by d's size.
                    ASSERT_EQ(d.size(), sent.size());
                    int differ = 0;
                    for (size_t i = 0; i < d.size(); i++)
                        differ += d[i] != sent[i];
                    // Corruption changes exactly one byte; in the repeat case both copies must
                    // match the original.
                    EXPECT_EQ(differ, c.corrupt ? 1 : 0);
                }
            }
        }
    }
}

} // namespace
} // namespace relay_test
