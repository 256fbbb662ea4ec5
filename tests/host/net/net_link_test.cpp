/*
 * Joins two links in memory and passes the time in as a plain number, so loss, delay and
 * reordering are whatever a test does to the queues. What a link sends lands in its end's wire.
 * Handing that to the other end's nl_on_packet delivers messages and leaves an acknowledgement
 * owed, which goes out at the next nl_tick. A sender therefore turns idle after a full loop:
 * carry, tick the receiver, carry back. The last test runs the same link code over loopback UDP,
 * with a thread for each end and a shim that loses datagrams.
 */
#include "host/net/net_link.h"

#include "kit/net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace net_link_test {
namespace {

using bytes = std::vector<uint8_t>;
constexpr uint64_t SESSION = 0x5150ull;

// One side of a link with what it sent kept in order and what it was given.
struct end {
    nl_link link{};
    std::deque<bytes> wire;
    std::vector<bytes> got;
    std::vector<int> got_reliable;
    // Holds a pointer to this very object, so an end must stay where it was built: a copy would
    // still send into the old one's wire.
    nl_out out{send, this};

    static void send(void* user, const uint8_t* dg, int len)
    {
        static_cast<end*>(user)->wire.emplace_back(dg, dg + len);
    }
    static void deliver(void* user, int reliable, const uint8_t* msg, int len)
    {
        end* e = static_cast<end*>(user);
        e->got.emplace_back(msg, msg + len);
        e->got_reliable.push_back(reliable);
    }
    ~end() { nl_free(&link); }
    // Hands a datagram to this end's link.
    int take(const bytes& dg, uint32_t now)
    {
        nw_header h;
        EXPECT_EQ(nw_hdr_read(dg.data(), int(dg.size()), &h), 0);
        // The result is passed through: 0 for a datagram taken, -1 for one refused, 1 for the
        // peer's goodbye.
        return nl_on_packet(&link, &h, dg.data() + NW_HEADER, int(dg.size()) - NW_HEADER, now, &out, nullptr,
                            deliver, this);
    }
    // Needs at least one datagram on the wire, since back() of an empty deque is undefined.
    nw_header last_header() const
    {
        nw_header h{};
        EXPECT_EQ(nw_hdr_read(wire.back().data(), int(wire.back().size()), &h), 0);
        return h;
    }
};

struct link_pair : kit::net_test {
    end a, b;
    link_pair()
    {
        // Own number first, then the peer's; the two calls must mirror each other or every
        // datagram is refused. 10000 is the silence in ms that a link bears before nl_tick reports
        // it dead.
        nl_init(&a.link, 1, 2, SESSION, 10000, 0);
        nl_init(&b.link, 2, 1, SESSION, 10000, 0);
        // No PINGs unless a test asks: they would mix into what it counts.
        a.link.last_ping = b.link.last_ping = 0x7fffffffu;
    }
    // Moves every datagram from one end to the other.
    static void carry(end& from, end& to, uint32_t now)
    {
        // Replies go to the receiver's own wire, so this loop ends and they need a carry the other
        // way. The datagram is copied out because pop_front destroys the front element.
        while (!from.wire.empty()) {
            bytes dg = from.wire.front();
            from.wire.pop_front();
            to.take(dg, now);
        }
    }
    // A REL_DATA of sequence seq from b to a, payload one byte.
    static bytes rel(uint16_t seq, uint8_t v, uint16_t ack = 0)
    {
        bytes dg(NW_HEADER + 1);
        // The fields are type, sender, receiver, session, sequence, acknowledgement and selective
        // bits. An acknowledgement names the next sequence expected, so the default 0 acknowledges
        // nothing on a fresh link.
        nw_header h = {NW_REL_DATA, 2, 1, SESSION, seq, ack, 0};
        nw_hdr_write(dg.data(), &h);
        dg[NW_HEADER] = v;
        return dg;
    }
};

const uint8_t ONE[1] = {1};

TEST_F(link_pair, thirty_three_messages_send_thirty_two_then_the_last_on_acknowledgement)
{
    for (int i = 0; i < 33; i++)
        ASSERT_EQ(nl_send_rel(&a.link, ONE, 1, 0, &a.out), 0);
    // Sequences 0 to 31 fill the window of 32 unacknowledged messages; the 33rd waits in the
    // queue.
    EXPECT_EQ(a.wire.size(), 32u);
    EXPECT_EQ(a.link.queue_len, 1);
    bytes first = a.wire.front();
    a.wire.clear();
    b.take(first, 10);
    nl_tick(&b.link, 10, &b.out); // the acknowledgement owed
    carry(b, a, 20);
    // Taking the acknowledgement is enough to send the queued message, without a tick of a. With 0
    // acknowledged the window covers 1 to 32, so sequence 32 fits, while 1 to 31 are still
    // outstanding and keep the link from being idle.
    ASSERT_EQ(a.wire.size(), 1u);
    EXPECT_EQ(a.last_header().seq, 32);
    EXPECT_EQ(nl_idle(&a.link), 0);
}

TEST_F(link_pair, only_a_first_send_gives_a_round_trip_sample)
{
    nl_send_rel(&a.link, ONE, 1, 1000, &a.out);
    carry(a, b, 1000);
    nl_tick(&b.link, 1000, &b.out);
    carry(b, a, 1040); // acknowledged after 40 ms, sent once
    // A first sample is taken whole: smoothed 40, deviation half of it, time-out 40 + 4 * 20 =
    // 120.
    EXPECT_EQ(a.link.srtt, 40u);
    EXPECT_EQ(a.link.rttvar, 20u);
    EXPECT_EQ(a.link.rto, 120u);

    nl_send_rel(&a.link, ONE, 1, 2000, &a.out);
    a.wire.clear(); // lost
    b.wire.clear();
    nl_tick(&a.link, 2000 + 120, &a.out); // one time-out later: sent again
    EXPECT_EQ(a.link.count.retransmits, 1u);
    carry(a, b, 2130);
    nl_tick(&b.link, 2130, &b.out);
    // This acknowledgement could answer the send at 2000 or the one at 2120, that is 900 or 780
    // ms, so neither may be used as a sample.
    carry(b, a, 2900);
    EXPECT_EQ(a.link.srtt, 40u); // the late acknowledgement taught nothing
    EXPECT_TRUE(nl_idle(&a.link));
}

TEST_F(link_pair, round_trip_estimate_from_pongs)
{
    // The rows run on one link, each starting from the estimate the row before left. The deviation
    // is worked out against the old smoothed value, and the time-out is smoothed + 4 * deviation,
    // at least 100. In the last row smoothed is (7 * 101 + 5) / 8 = 89, deviation (3 * 200 + 96) /
    // 4 = 174 and time-out 89 + 696 = 785.
    struct {
        uint32_t sample;
        uint32_t srtt, rttvar, rto;
    } steps[] = {
        {0, 1, 0, 100},      // a first sample of 0: smoothed 1, time-out raised to 100
        {10001, 1, 0, 100},  // ignored
        {801, 101, 200, 901}, // (7 + 801) / 8, (0 + 800) / 4
        {5, 89, 174, 785},   // below: (303 + 5) / 8, (600 + 96) / 4
    };
    for (const auto& s : steps) {
        uint8_t v[4];
        uint32_t now = 50000, sent = now - s.sample;
        memcpy(v, &sent, 4);
        bytes dg(NW_HEADER + 4);
        nw_header h = {NW_PONG, 2, 1, SESSION, 0, 0, 0};
        nw_hdr_write(dg.data(), &h);
        memcpy(&dg[NW_HEADER], v, 4);
        // A sample that is too long is ignored, but its datagram is still accepted.
        ASSERT_EQ(a.take(dg, now), 0);
        EXPECT_EQ(a.link.srtt, s.srtt) << s.sample;
        EXPECT_EQ(a.link.rttvar, s.rttvar) << s.sample;
        EXPECT_EQ(a.link.rto, s.rto) << s.sample;
    }
}

// A pong's send time is all four of its bytes: a clock past 2^24 ms still
// gives the true 40 ms.
TEST_F(link_pair, a_pong_reads_all_four_bytes_of_its_send_time)
{
    // Without the top byte 0x7e the sample would come out far above 10000 ms and be ignored, and
    // srtt would not become 40.
    const uint32_t now = 0x7e345678u, sent = now - 40;
    bytes dg(NW_HEADER + 4);
    nw_header h = {NW_PONG, 2, 1, SESSION, 0, 0, 0};
    nw_hdr_write(dg.data(), &h);
    memcpy(&dg[NW_HEADER], &sent, 4);
    ASSERT_EQ(a.take(dg, now), 0);
    EXPECT_EQ(a.link.srtt, 40u);
}

TEST_F(link_pair, early_packets_are_held_acknowledged_selectively_and_delivered_in_order)
{
    ASSERT_EQ(a.take(rel(3, 3), 5), 0);
    EXPECT_TRUE(a.got.empty());
    nl_tick(&a.link, 5, &a.out);
    nw_header h = a.last_header();
    EXPECT_EQ(h.type, NW_ACK);
    EXPECT_EQ(h.ack, 0);
    // Bit i stands for sequence ack + 1 + i, so the held 3 is bit 2 when 0 is expected.
    EXPECT_EQ(h.sack, 1u << 2);
    a.take(rel(1, 1), 6);
    a.take(rel(1, 1), 6); // a duplicate of a held one
    // Sequence 0 fills the first gap and releases the held 1; sequence 2 then releases the held 3.
    a.take(rel(0, 0), 7);
    a.take(rel(2, 2), 8);
    ASSERT_EQ(a.got.size(), 4u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(a.got[size_t(i)], bytes{uint8_t(i)});
    EXPECT_EQ(a.link.count.duplicates, 1u);

    // Too far ahead: dropped, counted, not acknowledged.
    a.wire.clear();
    // Clears the debt left by the packets above, so that anything the tick sends would have to
    // come from the packet dropped next.
    a.link.ack_owed = false;
    EXPECT_EQ(a.take(rel(4 + 40, 9), 9), 0);
    EXPECT_EQ(a.link.count.refused, 1u);
    nl_tick(&a.link, 9, &a.out);
    EXPECT_TRUE(a.wire.empty());
    EXPECT_EQ(a.got.size(), 4u);
}

TEST_F(link_pair, sequence_numbers_wrap)
{
    // With base, the oldest unacknowledged sequence, equal to next, nothing is outstanding; b must
    // expect the same number. Twelve messages run from 65530 through 65535 and on from 0 to 5,
    // which leaves next at 6.
    a.link.next = a.link.base = 65530;
    b.link.expected = 65530;
    for (int i = 0; i < 12; i++) {
        uint8_t v = uint8_t(i);
        nl_send_rel(&a.link, &v, 1, 0, &a.out);
    }
    carry(a, b, 1);
    nl_tick(&b.link, 1, &b.out);
    carry(b, a, 2);
    ASSERT_EQ(b.got.size(), 12u);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(b.got[size_t(i)], bytes{uint8_t(i)});
    EXPECT_TRUE(nl_idle(&a.link));
    EXPECT_EQ(a.link.next, 6);
}

TEST_F(link_pair, refused_packets_change_nothing)
{
    nl_send_rel(&a.link, ONE, 1, 0, &a.out); // next is 1
    nl_link before;
    // A byte copy takes the padding along, so the memcmp below cannot differ on bytes that an
    // assignment may leave out.
    memcpy(&before, &a.link, sizeof before);
    // Acknowledges up to 2 although just sequence 0 was sent; 1 is the highest valid value here.
    bytes future_ack = rel(0, 1, 2);
    bytes wrong_session = rel(0, 1);
    wrong_session[8] ^= 1;
    bytes wrong_sender = rel(0, 1);
    wrong_sender[6] = 3;
    bytes ping_of_3(NW_HEADER + 3);
    nw_header ph = {NW_PING, 2, 1, SESSION, 0, 0, 0};
    nw_hdr_write(ping_of_3.data(), &ph);
    bytes ack_with_payload = rel(0, 1);
    ack_with_payload[5] = NW_ACK;
    bytes empty_data(NW_HEADER);
    nw_header eh = {NW_REL_DATA, 2, 1, SESSION, 0, 0, 0};
    nw_hdr_write(empty_data.data(), &eh);
    for (const bytes* dg : {&future_ack, &wrong_session, &wrong_sender, &ping_of_3, &ack_with_payload, &empty_data}) {
        // The time is 500 rather than 0 so that a refused datagram noted as a sign of life would
        // show in the comparison.
        EXPECT_EQ(a.take(*dg, 500), -1);
        EXPECT_EQ(memcmp(&a.link, &before, sizeof before), 0);
    }
}

TEST_F(link_pair, the_4097th_queued_message_breaks_the_link)
{
    for (int i = 0; i < 32 + 4096; i++)
        ASSERT_EQ(nl_send_rel(&a.link, ONE, 1, 0, &a.out), 0) << i;
    // 32 messages in flight and 4096 queued are still within bounds; the next send breaks the link
    // for good.
    EXPECT_EQ(nl_tick(&a.link, 1, &a.out), 0);
    EXPECT_EQ(nl_send_rel(&a.link, ONE, 1, 1, &a.out), -1);
    EXPECT_TRUE(a.link.broken);
    EXPECT_EQ(nl_send_unrel(&a.link, ONE, 1, 1, &a.out), -1);
    EXPECT_NE(nl_tick(&a.link, 2, &a.out), 0);
}

TEST_F(link_pair, a_silent_peer_dies_and_one_answering_pings_lives)
{
    // Starting the links afresh undoes the fixture's silencing of PINGs, which this test lives on.
    nl_init(&a.link, 1, 2, SESSION, 3000, 0);
    nl_init(&b.link, 2, 1, SESSION, 3000, 0);
    for (uint32_t now = 10; now <= 6000; now += 10) {
        EXPECT_EQ(nl_tick(&a.link, now, &a.out), 0) << now;
        carry(a, b, now); // b only answers PINGs
        b.wire.erase(std::remove_if(b.wire.begin(), b.wire.end(),
                                    [](const bytes& dg) { return dg[5] != NW_PONG; }),
                     b.wire.end());
        carry(b, a, now);
    }
    end c;
    nl_init(&c.link, 1, 3, SESSION, 3000, 0);
    // Silence of exactly 3000 ms is still borne; the link dies one millisecond later.
    EXPECT_EQ(nl_tick(&c.link, 3000, &c.out), 0);
    EXPECT_NE(nl_tick(&c.link, 3001, &c.out), 0);
}

// An unanswered message goes out again after one time-out (300 before any
// sample), then after twice, four times ... it, never later than 2000 ms.
TEST_F(link_pair, an_unacknowledged_message_is_resent_with_a_doubling_time_out)
{
    ASSERT_EQ(nl_send_rel(&a.link, ONE, 1, 0, &a.out), 0);
    std::vector<uint32_t> sent;
    for (uint32_t now = 0; now <= 7000; now++) {
        if (now > 0)
            ASSERT_EQ(nl_tick(&a.link, now, &a.out), 0) << now;
        for (const bytes& dg : a.wire)
            if (dg[5] == NW_REL_DATA)
                sent.push_back(now);
        a.wire.clear();
    }
    // The gaps are 300, 300, 600, 1200, 2000 and 2000: the doubled 2400 is cut to 2000. The run
    // stops at 7000, before the 10000 ms of silence that would kill the link.
    EXPECT_EQ(sent, (std::vector<uint32_t>{0, 300, 600, 1200, 2400, 4400, 6400}));
}

TEST_F(link_pair, unreliable_messages_are_delivered_as_they_come)
{
    const uint8_t m[3] = {7, 7, 7};
    ASSERT_EQ(nl_send_unrel(&a.link, m, 3, 0, &a.out), 0);
    ASSERT_EQ(nl_send_unrel(&a.link, m, 3, 0, &a.out), 0);
    // Unreliable messages have their own running sequence, so the second one is 1.
    EXPECT_EQ(a.last_header().seq, 1);
    carry(a, b, 1);
    ASSERT_EQ(b.got.size(), 2u);
    EXPECT_EQ(b.got_reliable, (std::vector<int>{0, 0}));
    EXPECT_EQ(nl_send_unrel(&a.link, m, 0, 0, &a.out), -1);
    EXPECT_EQ(nl_send_rel(&a.link, m, NW_MAX_PAYLOAD + 1, 0, &a.out), -1);
    nl_send_bye(&a.link, &a.out);
    EXPECT_EQ(b.take(a.wire.back(), 2), 1);
}

// Links over real UDP on loopback, each end in a thread of its own, through
// the lossy shim.
struct udp_end {
    nl_link link{};
    net_sock* sock = nullptr;
    net_addr peer{};
    std::vector<uint32_t> got;
    static void send(void* user, const uint8_t* dg, int len)
    {
        udp_end* e = static_cast<udp_end*>(user);
        // The result can be ignored: a failed send is one more loss for the link to repair by
        // resending.
        net_sock_send(e->sock, &e->peer, dg, len);
    }
    static void deliver(void* user, int reliable, const uint8_t* msg, int len)
    {
        if (reliable && len >= 4) {
            uint32_t v;
            memcpy(&v, msg, 4);
            static_cast<udp_end*>(user)->got.push_back(v);
        }
    }
    // Receives and runs the timers every 10 ms until done() or a minute passed.
    template <typename F>
    void run(F done)
    {
        nl_out out{send, this};
        uint8_t dg[NW_MAX_DATAGRAM];
        uint32_t start = net_now_ms(), last_tick = start;
        // Unsigned subtraction keeps the elapsed time right even if the millisecond clock wraps.
        while (!done() && net_now_ms() - start < 60000) {
            int n = net_sock_recv(sock, nullptr, dg, NW_MAX_DATAGRAM, 5);
            uint32_t now = net_now_ms();
            nw_header h;
            if (n > 0 && n <= NW_MAX_DATAGRAM && nw_hdr_read(dg, n, &h) == 0)
                nl_on_packet(&link, &h, dg + NW_HEADER, n - NW_HEADER, now, &out, nullptr, deliver, this);
            // The tick must keep running on the receiving end too, as it sends the
            // acknowledgements owed.
            if (now - last_tick >= 10) {
                nl_tick(&link, now, &out);
                last_tick = now;
            }
        }
    }
};

// One sending and one receiving end.
struct udp_link {
    kit::udp_peer pa, pb;
    udp_end ea, eb;
    std::atomic<bool> stop{false};
    std::thread ta, tb;

    void start(int count)
    {
        ea.sock = pa.sock;
        eb.sock = pb.sock;
        ea.peer = pb.addr();
        eb.peer = pa.addr();
        uint32_t now = net_now_ms();
        nl_init(&ea.link, 1, 2, SESSION, 10000, now);
        nl_init(&eb.link, 2, 1, SESSION, 10000, now);
        nl_out out{udp_end::send, &ea};
        // Sent from the calling thread before either worker exists, so the link needs no lock. All
        // messages must fit in the window of 32 plus the queue of 4096.
        for (uint32_t i = 0; i < uint32_t(count); i++) {
            uint8_t m[16] = {};
            memcpy(m, &i, 4);
            ASSERT_EQ(nl_send_rel(&ea.link, m, sizeof m, now, &out), 0);
        }
        tb = std::thread([this] { eb.run([this] { return stop.load(); }); });
        ta = std::thread([this] { ea.run([this] { return nl_idle(&ea.link) != 0; }); });
    }
    void finish()
    {
        // The sender ends once everything is acknowledged. Stopping the receiver earlier could
        // leave a lost acknowledgement unrepeated, and the sender would resend until its minute
        // ran out.
        ta.join();
        stop = true;
        tb.join();
    }
    ~udp_link()
    {
        nl_free(&ea.link);
        nl_free(&eb.link);
    }
};

TEST_F(link_pair, thousands_of_messages_arrive_once_and_in_order_through_loss)
{
    const int count = 1000;
    udp_link links[2];
    // Goes before the sockets it sends on.
    kit::lossy_shim shim({7, 20, 5, 20, 0, 200});
    // Both links are started before either is waited for, so they run through the shim at the same
    // time.
    for (udp_link& l : links)
        ASSERT_NO_FATAL_FAILURE(l.start(count));
    for (udp_link& l : links)
        l.finish();
    for (udp_link& l : links) {
        EXPECT_TRUE(nl_idle(&l.ea.link));
        ASSERT_EQ(l.eb.got.size(), size_t(count));
        for (uint32_t i = 0; i < count; i++)
            ASSERT_EQ(l.eb.got[i], i);
        // Shows that loss really struck each link; a run without any would pass the order check
        // and prove little.
        EXPECT_GT(l.ea.link.count.retransmits, 0u);
        EXPECT_GT(l.eb.link.count.duplicates, 0u);
    }
    EXPECT_GT(shim.dropped(), 0u);
}

} // namespace
} // namespace net_link_test
