/*
 * Checks how discovery sends its queries, judges the answers and keeps its list of sessions. The
 * fixture plays the network thread: whatever nd_tick sends ends up in its record callback, and
 * answers are handed in through nd_datagram or directly through the offer functions. Only the
 * first test uses a real socket and the real clock; the others pass simulated times, so expiry and
 * query intervals can be checked to the millisecond. Settings are placed in the environment before
 * nd_init.
 */
#include "host/net/net_disc.h"

#include "kit/net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace net_disc_test {
namespace {

// The id sets the instance and the name, so the same id means the same session to the list. The
// compat value stands for the gameplay settings and has to match that of io, which is 0.
nw_session_info session(uint8_t id, uint32_t compat = 0)
{
    nw_session_info info{};
    for (int i = 0; i < 16; i++)
        info.desc.instance.b[i] = uint8_t(id + i);
    info.desc.instance.b[15] = id;
    info.desc.app = NW_KX5_APP;
    info.desc.max_players = 8;
    snprintf(info.desc.name, NW_NAME, "session %u", id);
    info.compat = compat;
    return info;
}

struct sent_datagram {
    net_addr to;
    std::vector<uint8_t> bytes;
};

// A network thread of the test's own: it records what the sources send, or
// sends it through a real socket.
struct discovery : kit::net_test {
    std::vector<sent_datagram> sent;
    // While this is null, datagrams are only recorded and nothing reaches the network.
    net_sock* sock = nullptr;
    nd_io io{record, this, 0, NW_KX5_APP, 0};

    static void record(void* user, const net_addr* to, const uint8_t* data, int len)
    {
        discovery* d = static_cast<discovery*>(user);
        // The bytes are copied because the test looks at them long after the sender's buffer may
        // be gone.
        d->sent.push_back({*to, std::vector<uint8_t>(data, data + len)});
        if (d->sock)
            net_sock_send(d->sock, to, data, len);
    }
    // Most tests open no socket, so net_sock_close has to accept null.
    ~discovery() override { net_sock_close(sock); }

    // An ENUM_RESP from `from` carrying the info.
    int answer(const nw_session_info& info, const net_addr& from, uint32_t now)
    {
        uint8_t payload[NW_MAX_PAYLOAD];
        int len = nw_session_info_write(payload, sizeof payload, &info);
        nw_header h = {NW_ENUM_RESP, 0, 0, 0, 0, 0, 0};
        return nd_datagram(&io, &from, &h, payload, len, now);
    }
    // Makes room for the largest possible list and then shrinks it to the number nd_list reports,
    // so that size() is the count of live sessions at that time.
    std::vector<nd_entry> list(uint32_t now)
    {
        std::vector<nd_entry> out(ND_MAX_ENTRIES);
        out.resize(size_t(nd_list(out.data(), ND_MAX_ENTRIES, nullptr, now)));
        return out;
    }
};

const net_addr HOST_A = {0x0a000005u, 27420, 0};

TEST_F(discovery, a_responder_on_loopback_is_listed_within_a_second_and_gone_four_seconds_after)
{
    // Four neighbouring ports are in play: ours is the first and the responder listens on the
    // third, so the answer depends on discovery querying beyond its own port.
    const int base = kit::port_range(4);
    env.set("KX5_NET_PORT", std::to_string(base).c_str());
    int bound = 0;
    sock = net_sock_open(base, 1, &bound);
    ASSERT_NE(sock, nullptr);
    io.port = uint16_t(bound);
    kit::session_responder responder(base + 2, session(1));
    nd_init();

    const uint32_t start = net_now_ms();
    uint32_t now = start;
    std::vector<nd_entry> found;
    while (found.empty() && now - start < 2000) {
        // Asked again on every round, as a program showing a session list would do, so that the
        // queries do not stop.
        nd_want(now);
        nd_tick(&io, now);
        uint8_t dg[NW_MAX_DATAGRAM];
        net_addr from{};
        int n = net_sock_recv(sock, &from, dg, NW_MAX_DATAGRAM, 10);
        nw_header h;
        now = net_now_ms();
        // The length is checked against the buffer before the header is read, and the payload is
        // what follows the header.
        if (n > 0 && n <= NW_MAX_DATAGRAM && nw_hdr_read(dg, n, &h) == 0)
            nd_datagram(&io, &from, &h, dg + NW_HEADER, n - NW_HEADER, now);
        found = list(now);
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_LT(now - start, 1200u);
    EXPECT_STREQ(found[0].source, "lan");
    EXPECT_EQ(found[0].addr.port, base + 2);
    EXPECT_STREQ(found[0].info.desc.name, "session 1");
    // The queries went to the four ports by broadcast and, but for our own, by loopback.
    int loopback = 0, broadcast = 0;
    // One round is four broadcast and three loopback datagrams. Loopback leaves out our own port,
    // where the query would only come back to us.
    for (size_t i = 0; i < 8 && i < sent.size(); i++) {
        loopback += sent[i].to.ip == 0x7f000001u;
        broadcast += sent[i].to.ip == 0xffffffffu;
        EXPECT_EQ(sent[i].bytes.size(), 344u);
    }
    EXPECT_EQ(broadcast, 4);
    EXPECT_EQ(loopback, 3);

    responder.stop();
    // Expiry counts from the time the answer was heard. At exactly 4000 ms the session can still
    // be found, and one millisecond later it is gone.
    const uint32_t heard = found[0].heard;
    nd_entry e;
    EXPECT_EQ(nd_find(&found[0].info.desc.instance, &e, heard + 4000), 0);
    EXPECT_EQ(list(heard + 4001).size(), 0u);
}

TEST_F(discovery, answers_are_judged_before_listing)
{
    nd_init();
    nw_session_info other_app = session(2);
    // One flipped bit makes it a different application.
    other_app.desc.app.b[0] ^= 1;
    struct {
        const char* what;
        nw_session_info info;
        size_t listed;
        const char* log;
    } cases[] = {
        {"ours", session(1), 1, ""},
        {"other gameplay settings", session(3, 4), 0, "plays with other gameplay settings (00000004, ours 00000000)"},
        {"another game", other_app, 0, ""},
    };
    env.set("KX5_NET_LOG", "1");
    for (const auto& c : cases) {
        // Clears the sessions of the previous case, which would otherwise still be listed at the
        // same simulated time.
        nd_reset();
        nd_init();
        testing::internal::CaptureStderr();
        // Each of the three answers is taken, listed or not, so the caller must not try to handle
        // it again.
        EXPECT_EQ(answer(c.info, HOST_A, 100), 1) << c.what;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(list(100).size(), c.listed) << c.what;
        EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
    }
    // A malformed answer is taken and refused.
    uint8_t junk[3] = {1, 2, 3};
    nw_header h = {NW_ENUM_RESP, 0, 0, 0, 0, 0, 0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(nd_datagram(&io, &HOST_A, &h, junk, 3, 100), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused: ENUM_RESP from 10.0.0.5:27420: malformed"),
              std::string::npos);
    // With the same bytes but a type that is not discovery's, the result is 0 and the datagram is
    // left to the caller.
    h.type = NW_JOIN_REQ;
    EXPECT_EQ(nd_datagram(&io, &HOST_A, &h, junk, 3, 100), 0);
}

TEST_F(discovery, the_thirty_third_session_replaces_the_least_recently_heard)
{
    // Fills all 32 places. Heard at 0xfffffff0, session 5 is 66 ms old when the time is 50, while
    // the others are at most 50 ms old. This works only if ages are unsigned differences;
    // comparing the plain values would make session 5 the newest.
    for (uint8_t i = 0; i < 32; i++) {
        nw_session_info s = session(i);
        // Heard times wrap past zero: session 5 is the oldest.
        nd_offer(&s, &HOST_A, "lan", uint32_t(i == 5 ? 0xfffffff0u : i));
    }
    nw_session_info late = session(40);
    nd_offer(&late, &HOST_A, "lan", 50);
    // At 60 even the oldest entry is far from its 4000 ms, so session 5 can only have gone by
    // being replaced.
    std::vector<nd_entry> all = list(60);
    ASSERT_EQ(all.size(), 32u);
    nd_entry e;
    EXPECT_EQ(nd_find(&late.desc.instance, &e, 60), 0);
    nw_session_info gone = session(5);
    EXPECT_EQ(nd_find(&gone.desc.instance, &e, 60), -1);
    nd_forget(&late.desc.instance);
    EXPECT_EQ(nd_find(&late.desc.instance, &e, 60), -1);
}

TEST_F(discovery, the_local_network_wins_over_the_announce_server)
{
    nw_session_info s = session(1);
    const net_addr pub = {0x50000001u, 4000, 0}, lan = {0xc0a80002u, 27420, 0};
    // With no local answer yet, the public address is the one to connect to and the LAN address is
    // kept beside it.
    nd_offer_announced(&s, &pub, &lan, "announce", 10);
    nd_entry e;
    ASSERT_EQ(nd_find(&s.desc.instance, &e, 10), 0);
    EXPECT_EQ(e.announced, 1);
    EXPECT_TRUE(net_addr_eq(&e.addr, &pub));
    EXPECT_TRUE(net_addr_eq(&e.lan, &lan));

    // An answer heard directly takes over the existing entry instead of adding a second one for
    // the same instance.
    nd_offer(&s, &HOST_A, "lan", 20);
    nw_session_info renamed = s;
    strcpy(renamed.desc.name, "renamed");
    // At 3000 the local entry is 2980 ms old and still alive, so the announced one may not change
    // its name, address or source.
    nd_offer_announced(&renamed, &pub, &lan, "announce", 3000);
    ASSERT_EQ(nd_find(&s.desc.instance, &e, 3000), 0);
    EXPECT_EQ(e.announced, 0);
    EXPECT_TRUE(net_addr_eq(&e.addr, &HOST_A));
    EXPECT_STREQ(e.source, "lan");
    EXPECT_STREQ(e.info.desc.name, "session 1");
    EXPECT_EQ(e.heard, 3000u); // only the time was refreshed
}

TEST_F(discovery, queries_once_a_second_and_stop_five_seconds_after_the_last_ask)
{
    env.set("KX5_NET_LAN", "0");
    env.set("KX5_NET_JOIN", "127.0.0.1:31000");
    nd_init();
    nd_tick(&io, 0);
    EXPECT_TRUE(sent.empty()); // never asked
    nd_want(1000);
    // Queries go out at 1000, 2000 and so on up to 6000, which is exactly 5000 ms after the ask
    // and still counts. The ticks from 7000 on send nothing.
    for (uint32_t t = 1000; t <= 9000; t += 100)
        nd_tick(&io, t);
    // At once, then every second up to 5 s after the ask: nothing by broadcast.
    ASSERT_EQ(sent.size(), 6u);
    for (const auto& d : sent) {
        EXPECT_EQ(d.to.ip, 0x7f000001u);
        EXPECT_EQ(d.to.port, 31000);
    }
    // The answer of the direct host is listed under "direct", though "lan" does not query.
    const net_addr direct = {0x7f000001u, 31000, 0};
    EXPECT_EQ(answer(session(7), direct, 9000), 1);
    std::vector<nd_entry> all = list(9000);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0].source, "direct");
}

// An ask after more than 5000 ms without one queries at the next tick, even
// within a second of the last query.
TEST_F(discovery, an_ask_after_five_quiet_seconds_queries_at_once)
{
    env.set("KX5_NET_LAN", "0");
    env.set("KX5_NET_JOIN", "127.0.0.1:31000");
    nd_init();
    nd_want(0);
    for (uint32_t t = 0; t <= 5000; t += 1000)
        nd_tick(&io, t);
    ASSERT_EQ(sent.size(), 6u); // the last at 5000, 5000 ms after the ask
    // This is 5500 ms after the last ask but only 500 ms after the last query. The seventh query
    // must not wait until 6000.
    nd_want(5500);
    nd_tick(&io, 5500);
    EXPECT_EQ(sent.size(), 7u);
}

TEST_F(discovery, an_unresolvable_join_host_complains_once_every_thirty_seconds)
{
    env.set("KX5_NET_LAN", "0");
    env.set("KX5_NET_JOIN", "127.0.0.1:0"); // a port of 0 never resolves
    nd_init();
    testing::internal::CaptureStderr();
    for (uint32_t t = 1000; t <= 62000; t += 1000) {
        // Asking every second keeps discovery active, so the number of complaints depends on their
        // own interval and not on the queries stopping.
        nd_want(t);
        nd_tick(&io, t);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line = "pellvane net: [net] join: cannot resolve \"127.0.0.1:0\"\n";
    int lines = 0;
    // Counts whole lines, and the loop above ends at 62000, one tick before a third would be due.
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        lines++;
    EXPECT_EQ(lines, 2); // at 1 s and at 32 s; 63 s would be the next
    EXPECT_TRUE(sent.empty());
}

} // namespace
} // namespace net_disc_test
