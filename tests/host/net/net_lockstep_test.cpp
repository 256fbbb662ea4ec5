#include "host/net/net_lockstep.h"

#include "kit/net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace net_lockstep_test {
namespace {

using net_lockstep_test = kit::net_test;

std::vector<uint8_t> header(uint8_t kind, uint32_t step, uint32_t count, const std::string& payload = "")
{
    std::vector<uint8_t> dg(13 + payload.size());
    nls_write(dg.data(), kind, step, count);
    std::copy(payload.begin(), payload.end(), dg.begin() + 13);
    return dg;
}

TEST(net_lockstep_wire, reads_only_whole_pacing_datagrams)
{
    const std::vector<uint8_t> data = header(1, 0x01020304, 7, "ab");
    // The header is little-endian after the four letters.
    EXPECT_EQ(data, (std::vector<uint8_t>{'P', 'V', 'L', 'S', 1, 4, 3, 2, 1, 7, 0, 0, 0, 'a', 'b'}));
    nls_packet p{};
    ASSERT_EQ(nls_read(data.data(), int(data.size()), &p), 0);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.step, 0x01020304u);
    EXPECT_EQ(p.count, 7u);
    EXPECT_EQ(p.len, 2);
    EXPECT_EQ(p.payload, data.data() + 13);

    struct bad_case {
        std::vector<uint8_t> dg;
        const char* why;
    };
    std::vector<uint8_t> other = header(2, 1, 1);
    other[3] = 'X';
    const bad_case bad[] = {
        {header(1, 1, 1), "data without a payload"},
        {header(1, 1, 1, std::string(1201, 'x')), "data longer than a datagram of the engine"},
        {header(2, 1, 1, "x"), "a mark with more"},
        {header(3, 1, 1, "x"), "an end with more"},
        {header(5, 1, 1), "an unknown kind"},
        {header(0, 1, 1), "kind 0"},
        {other, "other letters"},
        {std::vector<uint8_t>(data.begin(), data.begin() + 12), "a short header"},
    };
    for (const bad_case& b : bad)
        EXPECT_EQ(nls_read(b.dg.data(), int(b.dg.size()), &p), -1) << b.why;
    for (int kind : {2, 3, 4}) {
        const std::vector<uint8_t> dg = header(uint8_t(kind), 9, 3);
        EXPECT_EQ(nls_read(dg.data(), int(dg.size()), &p), 0) << kind;
    }
    EXPECT_EQ(nls_read(header(1, 1, 1, std::string(1200, 'x')).data(), 1213, &p), 0);
}

// A pacer under test and a plain socket that plays its peer.
struct paced_pair {
    int base = kit::port_range(3);
    net_sock* own = net_sock_open(base, 1, nullptr);
    net_sock* peer = net_sock_open(base + 1, 1, nullptr);
    net_sock* stranger = net_sock_open(base + 2, 1, nullptr);
    net_addr own_addr = {0x7f000001u, uint16_t(base), 0};
    net_addr peer_addr = {0x7f000001u, uint16_t(base + 1), 0};
    nls_pacer* pacer;

    explicit paced_pair(int give_up_ms) { pacer = nls_new(own, &peer_addr, 2, give_up_ms); }
    ~paced_pair()
    {
        nls_delete(pacer);
        for (net_sock* s : {own, peer, stranger})
            net_sock_close(s);
    }
    void from_peer(const std::vector<uint8_t>& dg) { net_sock_send_direct(peer, &own_addr, dg.data(), int(dg.size())); }
    // Everything handed on to the current step, "|" between.
    std::string taken()
    {
        std::string all;
        uint8_t buf[64];
        for (int n; (n = nls_take(pacer, buf, sizeof buf)) > 0;)
            all += (all.empty() ? "" : "|") + std::string(reinterpret_cast<char*>(buf), size_t(n));
        return all;
    }
    // What the peer got from the pacer: kind/step/count[:payload] each.
    std::string at_peer()
    {
        std::string all;
        uint8_t buf[64];
        net_addr from{};
        for (int n; (n = net_sock_recv(peer, &from, buf, sizeof buf, 0)) > 0;) {
            nls_packet p{};
            if (nls_read(buf, n, &p) != 0)
                return "unreadable";
            all += (all.empty() ? "" : " ") + std::to_string(p.kind) + "/" + std::to_string(p.step) + "/" +
                   std::to_string(p.count);
            if (p.len)
                all += ":" + std::string(reinterpret_cast<const char*>(p.payload), size_t(p.len));
        }
        return all;
    }
};

// The peer's datagrams of its step n are handed on when the pacer starts step
// n + 2, in the peer's send order (not the order they came in), and
// nothing from a stranger; the pacer's own go out stamped, a mark after each
// step.
TEST_F(net_lockstep_test, hands_on_the_peers_step_two_steps_later_in_send_order)
{
    paced_pair t(5000);
    ASSERT_TRUE(t.own && t.peer && t.stranger && t.pacer);
    t.from_peer(header(4, 0, 0)); // its hello
    t.from_peer(header(1, 0, 1, "second"));
    t.from_peer(header(1, 0, 0, "first"));
    const std::vector<uint8_t> forged = header(1, 0, 2, "forged");
    net_sock_send_direct(t.stranger, &t.own_addr, forged.data(), int(forged.size()));
    t.from_peer(header(2, 0, 2));
    t.from_peer(header(1, 1, 2, "third"));
    t.from_peer(header(2, 1, 3));
    t.from_peer(header(2, 2, 3));

    EXPECT_EQ(nls_send(t.pacer, "x0", 2), 0);
    EXPECT_EQ(nls_step(t.pacer), 0);
    EXPECT_EQ(nls_current(t.pacer), 1u);
    EXPECT_EQ(t.taken(), "");
    EXPECT_EQ(nls_send(t.pacer, "x1", 2), 0);
    EXPECT_EQ(nls_send(t.pacer, "x2", 2), 0);
    EXPECT_EQ(nls_step(t.pacer), 0);
    EXPECT_EQ(t.taken(), "first|second");
    EXPECT_EQ(nls_step(t.pacer), 0);
    EXPECT_EQ(t.taken(), "third");
    EXPECT_EQ(nls_step(t.pacer), 0);
    EXPECT_EQ(t.taken(), "");
    EXPECT_EQ(t.at_peer(), "1/0/0:x0 2/0/1 1/1/1:x1 1/1/2:x2 2/1/3 2/2/3 2/3/3");
}

// Before a step the pacer waits for the peer's mark of two steps back and
// for every datagram it counts, however late they come.
TEST_F(net_lockstep_test, waits_for_the_mark_and_what_it_counts)
{
    paced_pair t(5000);
    ASSERT_TRUE(t.pacer);
    t.from_peer(header(2, 0, 0));
    ASSERT_EQ(nls_step(t.pacer), 0);
    ASSERT_EQ(nls_step(t.pacer), 0);
    t.from_peer(header(2, 1, 1)); // counts a datagram not here yet
    std::thread late([&t] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        t.from_peer(header(1, 1, 0, "late"));
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nls_step(t.pacer), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    late.join();
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_EQ(t.taken(), "late");
}

// A peer that ends hands on what it counted at its end and is not waited for
// after it.
TEST_F(net_lockstep_test, an_ended_peer_is_not_waited_for)
{
    paced_pair t(5000);
    ASSERT_TRUE(t.pacer);
    t.from_peer(header(1, 0, 0, "last"));
    t.from_peer(header(3, 0, 1));
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(nls_step(t.pacer), 0) << i;
    EXPECT_EQ(t.taken(), "last");
    EXPECT_EQ(nls_step(t.pacer), 0);
    EXPECT_EQ(t.taken(), "");
}

// Silent past the give-up, the peer is no longer waited for: a line on
// standard error, and from then on what comes is handed on at the next step.
TEST_F(net_lockstep_test, gives_up_on_a_silent_peer_and_runs_free)
{
    paced_pair t(200);
    ASSERT_TRUE(t.pacer);
    t.from_peer(header(2, 0, 0));
    ASSERT_EQ(nls_step(t.pacer), 0);
    ASSERT_EQ(nls_step(t.pacer), 0);
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nls_step(t.pacer), -1); // no mark of step 1
    const auto waited = std::chrono::steady_clock::now() - start;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_NE(err.find("pellvane net: lockstep: no mark from 127.0.0.1:" + std::to_string(t.base + 1) +
                       " in 200 ms at step 3; pacing stops"),
              std::string::npos)
        << err;
    t.from_peer(header(1, 9, 0, "after"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(nls_step(t.pacer), -1);
    EXPECT_EQ(t.taken(), "after");
}

// A peer never heard: the first step gives up too.
TEST_F(net_lockstep_test, gives_up_on_a_peer_never_heard)
{
    paced_pair t(150);
    ASSERT_TRUE(t.pacer);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nls_step(t.pacer), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lockstep: no word from"), std::string::npos) << err;
    // It said hello while it waited.
    EXPECT_EQ(t.at_peer().substr(0, 6), "4/0/0 ");
}

// With the setting naming a peer, the engine's socket is the pacing one at
// exactly net.port: what goes to the peer goes out stamped, what goes
// anywhere else is dropped, and the engine's clock moves 50 ms per three
// steps.
TEST_F(net_lockstep_test, the_process_pacing_stamps_for_the_peer_only_and_clocks_by_steps)
{
    const int base = kit::port_range(3);
    env.set("KX5_NET_PORT", std::to_string(base).c_str());
    env.set("KX5_NET_LOCKSTEP", ("127.0.0.1:" + std::to_string(base + 1)).c_str());
    net_sock* peer = net_sock_open(base + 1, 1, nullptr);
    net_sock* elsewhere = net_sock_open(base + 2, 1, nullptr);
    ASSERT_TRUE(peer && elsewhere);
    ASSERT_TRUE(net_lockstep_on());
    net_sock* s = net_lockstep_socket();
    ASSERT_NE(s, nullptr);
    const net_addr own = {0x7f000001u, uint16_t(base), 0}, to_peer = {0x7f000001u, uint16_t(base + 1), 0},
                   to_elsewhere = {0x7f000001u, uint16_t(base + 2), 0};
    for (const std::vector<uint8_t>& dg : {header(4, 0, 0), header(2, 0, 0), header(2, 1, 0)})
        net_sock_send_direct(peer, &own, dg.data(), int(dg.size()));

    EXPECT_EQ(net_sock_send(s, &to_peer, "ab", 2), 0);
    EXPECT_EQ(net_sock_send(s, &to_elsewhere, "cd", 2), 0);
    EXPECT_EQ(net_now_ms(), 0u);
    net_lockstep_step();
    EXPECT_EQ(net_now_ms(), 16u);
    net_lockstep_reach(3);
    EXPECT_EQ(net_now_ms(), 50u);

    std::string got;
    uint8_t buf[64];
    net_addr from{};
    for (int n; (n = net_sock_recv(peer, &from, buf, sizeof buf, 0)) > 0;) {
        nls_packet p{};
        ASSERT_EQ(nls_read(buf, n, &p), 0);
        got += (got.empty() ? "" : " ") + std::to_string(p.kind) + "/" + std::to_string(p.step) + "/" +
               std::to_string(p.count) + (p.len ? ":" + std::string(reinterpret_cast<const char*>(p.payload), 2) : "");
    }
    EXPECT_EQ(got, "1/0/0:ab 2/0/1 2/1/1 2/2/1");
    EXPECT_EQ(net_sock_recv(elsewhere, &from, buf, sizeof buf, 0), 0);
    net_sock_close(peer);
    net_sock_close(elsewhere);
}

// The process's pacing says its end to the peer once, after what it sent, so
// that the peer does not wait the give-up out; a second end says nothing.
TEST_F(net_lockstep_test, the_process_pacing_says_its_end_to_the_peer_once)
{
    const int base = kit::port_range(2);
    env.set("KX5_NET_PORT", std::to_string(base).c_str());
    env.set("KX5_NET_LOCKSTEP", ("127.0.0.1:" + std::to_string(base + 1)).c_str());
    net_sock* peer = net_sock_open(base + 1, 1, nullptr);
    ASSERT_TRUE(peer);
    ASSERT_TRUE(net_lockstep_on());
    net_sock* s = net_lockstep_socket();
    ASSERT_NE(s, nullptr);
    const net_addr to_peer = {0x7f000001u, uint16_t(base + 1), 0};
    EXPECT_EQ(net_sock_send(s, &to_peer, "ab", 2), 0);
    net_lockstep_end();
    net_lockstep_end();
    std::string kinds;
    uint8_t buf[64];
    net_addr from{};
    for (int n; (n = net_sock_recv(peer, &from, buf, sizeof buf, kinds.empty() ? 500 : 100)) > 0;) {
        nls_packet p{};
        ASSERT_EQ(nls_read(buf, n, &p), 0);
        kinds += std::to_string(p.kind);
    }
    EXPECT_EQ(kinds, "13");
    net_sock_close(peer);
}

} // namespace
} // namespace net_lockstep_test
