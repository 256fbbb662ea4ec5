/*
 * Runs the announce client against a local server and checks when it registers, withdraws, fetches
 * lists and passes on introductions. Outgoing datagrams leave through the fixture's send callback
 * on the engine's socket, and pump feeds the replies back into nd_raw. Time is mostly simulated:
 * the tests pass their own millisecond values to the ticks, while real sleeps only give datagrams
 * time to arrive. Settings are put in the environment before start, which initialises the client
 * and waits until the server's address is known.
 */
#include "host/net/net_announce.h"

#include "host/net/net_announce_wire.h"
#include "kit/net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace net_announce_test {
namespace {

constexpr uint32_t BUILD = 0x50560200u;

nw_session_info hosted(uint8_t id, int players)
{
    nw_session_info info{};
    // The bytes run from id + 1 to id + 16, so ids that differ give different instances. Id 10
    // gives 11 to 26.
    for (int i = 0; i < 16; i++)
        info.desc.instance.b[i] = uint8_t(id + i + 1);
    info.desc.app = NW_KX5_APP;
    info.desc.max_players = 8;
    info.desc.cur_players = uint32_t(players);
    snprintf(info.desc.name, NW_NAME, "hosted %u", id);
    info.count = players;
    for (int i = 0; i < players; i++) {
        info.players[i].id = uint32_t(i + 1);
        snprintf(info.players[i].short_name, NW_NAME, "p%d", i);
    }
    return info;
}

// What the last introduction carried. It is global because on_intro gets no user pointer, and the
// fixture's constructor resets it for each test. The role starts at 9, which no test sends, so a
// role of 0 or 1 can only come from a call.
struct intro_seen {
    int calls = 0;
    uint32_t role = 9;
    nw_guid instance{};
    net_addr pub{}, lan{};
} seen;

// Copies what the pointers refer to, so that a test can compare the values after the call has
// returned.
void on_intro(uint32_t role, const nw_guid* instance, const net_addr* pub, const net_addr* lan, uint32_t)
{
    seen.calls++;
    seen.role = role;
    seen.instance = *instance;
    seen.pub = *pub;
    seen.lan = *lan;
}

// The engine's socket and network thread, played by the test against the
// kit's announce server.
struct announce_client : kit::net_test {
    kit::announce_server server;
    kit::udp_peer engine;
    nd_io io{send, this, 0, NW_KX5_APP, 0};

    announce_client()
    {
        // The port is known only once the engine's socket exists, so it is filled in here and not
        // in the initialiser of io.
        io.port = uint16_t(engine.port);
        seen = intro_seen{};
    }
    // The user pointer is the fixture itself. Sending from the engine's socket matters: the server
    // sees that socket's port as the public one and sends its answers there.
    static void send(void* user, const net_addr* to, const uint8_t* data, int len)
    {
        net_sock_send(static_cast<announce_client*>(user)->engine.sock, to, data, len);
    }
    // Starts the client on the kit's server and waits for the resolver.
    void start()
    {
        env.set("KX5_NET_ANNOUNCE", server.text().c_str());
        na_init(BUILD);
        na_set_intro(on_intro);
        net_addr a;
        // The address is resolved in the background, so this polls for up to 200 times 5 ms, about
        // a second. The assertions after it end only this helper, which is why callers wrap start
        // in ASSERT_NO_FATAL_FAILURE.
        for (int i = 0; i < 200 && na_server(&a) != 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(na_server(&a), 0);
        const net_addr srv = server.addr();
        ASSERT_TRUE(net_addr_eq(&a, &srv));
    }
    // Hands what arrives within ms to discovery, as the network thread does;
    // the number of datagrams taken.
    int pump(int ms, uint32_t now)
    {
        int taken = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // Runs for the whole period even after a datagram has come, so that late and repeated ones
        // are counted too. Every datagram is handed over with the same simulated time.
        while (std::chrono::steady_clock::now() < until) {
            net_addr from{};
            std::vector<uint8_t> d = engine.recv(5, &from);
            if (!d.empty())
                taken += nd_raw(&io, &from, d.data(), int(d.size()), now);
        }
        return taken;
    }
};

TEST_F(announce_client, registers_at_once_every_five_seconds_and_soon_after_a_change)
{
    ASSERT_NO_FATAL_FAILURE(start());
    nw_session_info info = hosted(1, 2);
    // The five seconds count from the last registration, whatever caused it. The change seen at
    // 6500 is only 500 ms after the one at 6000 and waits until 7000; the next regular one is then
    // due at 12000, not at 11000.
    struct {
        uint32_t now;
        int players;
        size_t registers; // in all, after this tick
    } steps[] = {
        {1000, 2, 1}, {1500, 2, 1}, {5999, 2, 1}, {6000, 2, 2}, // at once, then after 5 s
        {6500, 3, 2}, {7000, 3, 3},                             // a change waits out 1 s
        {7100, 3, 3}, {12000, 3, 4},
    };
    for (const auto& s : steps) {
        info.count = s.players;
        info.desc.cur_players = uint32_t(s.players);
        na_host_tick(&io, &info, s.now);
        EXPECT_TRUE(server.wait_for(NA_REGISTER, s.registers, 500)) << s.now;
        // The wait above ends as soon as enough datagrams are in. The pause lets a surplus one
        // arrive, so that the exact count also catches a registration too many.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(server.received(NA_REGISTER).size(), s.registers) << s.now;
    }
    // Each REGISTER is answered; the status line appears once per registration.
    testing::internal::CaptureStderr();
    // Nothing was pumped during the steps, so the answers to all four registrations are still
    // queued on the engine's socket and are read here together.
    pump(100, 12000);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("pellvane net: the session is announced on " + server.text() + " (public address 127.0.0.1:" +
                       std::to_string(engine.port) + ")\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("announced", log.find("announced") + 1), std::string::npos);

    // A single call sends two WITHDRAW datagrams.
    na_withdraw(&io);
    EXPECT_TRUE(server.wait_for(NA_WITHDRAW, 2, 500));
}

// The local address in REGISTER (LAN port at 232, big-endian) is looked up
// again only once more than 29999 ms have passed since the last look-up.
TEST_F(announce_client, the_local_address_is_looked_up_again_after_thirty_seconds)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const nw_session_info info = hosted(1, 2);
    const uint16_t first = io.port, later = uint16_t(io.port + 1);
    const struct {
        uint32_t now;
        uint16_t port;
    } steps[] = {{1000, first}, {6000, first}, {11000, first}, {16000, first}, {21000, first}, {26000, first},
                 {31000, later}, {36000, later}};
    size_t n = 0;
    for (const auto& s : steps) {
        na_host_tick(&io, &info, s.now);
        // Changed right after the first tick, yet the ticks up to 26000 must still send the old
        // port, since the address looked up at 1000 is kept. At 31000 it is 30000 ms old and is
        // looked up again.
        io.port = later;
        // The steps are at least 5000 ms apart, so each tick registers once and the expected total
        // grows by one.
        ASSERT_TRUE(server.wait_for(NA_REGISTER, ++n, 500)) << s.now;
        const std::vector<uint8_t> d = server.datagrams(NA_REGISTER).back();
        ASSERT_EQ(d.size(), 244u);
        EXPECT_EQ(d[232] << 8 | d[233], s.port) << s.now;
    }
}

TEST_F(announce_client, not_public_registers_nothing)
{
    env.set("KX5_NET_PUBLIC", "0");
    ASSERT_NO_FATAL_FAILURE(start());
    nw_session_info info = hosted(1, 2);
    na_host_tick(&io, &info, 1000);
    // Eight seconds after the first tick a public session would be due again, so both ticks had a
    // reason to register.
    na_host_tick(&io, &info, 9000);
    na_withdraw(&io);
    nw_desc d = info.desc;
    na_join(&io, &d); // the one datagram that still goes out
    // The JOIN was sent last, so its arrival also shows that the earlier calls have had their
    // chance to reach the server.
    EXPECT_TRUE(server.wait_for(NA_JOIN, 1, 500));
    EXPECT_TRUE(server.received(NA_REGISTER).empty());
    EXPECT_TRUE(server.received(NA_WITHDRAW).empty());
}

// A setting that is neither a number nor a yes or no is taken as its default:
// the session is announced.
TEST_F(announce_client, an_unreadable_public_setting_announces)
{
    env.set("KX5_NET_PUBLIC", "often");
    ASSERT_NO_FATAL_FAILURE(start());
    nw_session_info info = hosted(1, 2);
    na_host_tick(&io, &info, 1000);
    EXPECT_TRUE(server.wait_for(NA_REGISTER, 1, 500));
}

TEST_F(announce_client, a_total_of_ten_fetches_pages_one_and_two)
{
    // Ten sessions at four to a page take pages 0, 1 and 2, holding 4, 4 and 2.
    for (uint8_t i = 0; i < 10; i++)
        server.add_session(hosted(uint8_t(10 * i), 1), BUILD, {0x50000001u + i, 4000, 0}, {});
    ASSERT_NO_FATAL_FAILURE(start());
    // The ask has to come before the tick, because discovery sends no query while nobody wants a
    // list.
    nd_want(1000);
    nd_tick(&io, 1000);
    // There is only one tick, so the requests for pages 1 and 2 go out from inside nd_raw, once
    // the first page has told the total.
    pump(300, 1000);
    EXPECT_EQ(server.received(NA_LIST), (std::vector<uint32_t>{0, 1, 2}));
    std::vector<nd_entry> all(ND_MAX_ENTRIES);
    ASSERT_EQ(nd_list(all.data(), ND_MAX_ENTRIES, &NW_KX5_APP, 1000), 10);
    EXPECT_STREQ(all[0].source, "announce");
    EXPECT_EQ(all[0].announced, 1);
}

TEST_F(announce_client, an_intro_reaches_the_callback_and_strangers_are_not_taken)
{
    ASSERT_NO_FATAL_FAILURE(start());
    nw_guid g;
    memset(g.b, 0x33, 16);
    const net_addr pub = {0x50000002u, 5000, 0}, lan = {0xc0a80009u, 27420, 0};
    server.send(engine.addr(), kit::announce_intro(1, g, pub, lan));
    EXPECT_EQ(pump(100, 7), 1);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.role, 1u);
    EXPECT_EQ(memcmp(&seen.instance, &g, 16), 0);
    EXPECT_TRUE(net_addr_eq(&seen.pub, &pub));
    EXPECT_TRUE(net_addr_eq(&seen.lan, &lan));

    // The same bytes from another address are not the server's.
    kit::udp_peer stranger;
    std::vector<uint8_t> intro = kit::announce_intro(1, g, pub, lan);
    const net_addr from = stranger.addr();
    // A result of 0 means the datagram was not taken and is left for other handlers. The contents
    // are valid here, so the sender's address alone decides.
    EXPECT_EQ(nd_raw(&io, &from, intro.data(), int(intro.size()), 8), 0);
    EXPECT_EQ(seen.calls, 1);
    // From the server, what is not its protocol is taken and refused.
    const net_addr srv = server.addr();
    const uint8_t junk[5] = {1, 2, 3, 4, 5};
    testing::internal::CaptureStderr();
    // Coming from the server's address is enough for the datagram to be taken, so the result is 1
    // although the contents are refused.
    EXPECT_EQ(nd_raw(&io, &srv, junk, 5, 9), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused: announce server: not its protocol (5 bytes)"),
              std::string::npos);
}

TEST_F(announce_client, no_server_named_means_no_announce_at_all)
{
    na_init(BUILD);
    net_addr a;
    EXPECT_EQ(na_server(&a), -1);
    nw_session_info info = hosted(1, 2);
    na_host_tick(&io, &info, 1000);
    const net_addr srv = server.addr();
    std::vector<uint8_t> intro = kit::announce_intro(1, info.desc.instance, srv, srv);
    // The introduction is well formed and comes from a real server, but with no server configured
    // there is no address to match, so it is not taken.
    EXPECT_EQ(nd_raw(&io, &srv, intro.data(), int(intro.size()), 1), 0);
    // An absence cannot be waited for, so this gives a stray REGISTER time to show up before the
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(server.received(NA_REGISTER).empty());
}

} // namespace
} // namespace net_announce_test
