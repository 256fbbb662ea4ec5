// Engines in processes of their own on loopback, speaking the whole protocol.
#include "host/net/net_disc.h"
#include "host/net/net_session.h"
#include "kit/net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace net_session_mesh_test {
namespace {

// A complete run carries the numbers 0 to 499, so a tally's next number for that sender ends at
// exactly this value.
enum { MESSAGES = 500 }; // of each kind, from each joiner

// Finds the session that net.join names and joins it; the answer of ns_join.
int32_t discover_and_join(const char* password)
{
    if (ns_start() != 0)
        return DPERR_UNAVAILABLE;
    // At most 100 rounds with 50 ms between them, so about five seconds pass before the caller
    // gets DPERR_NOSESSIONS. Callers may therefore start before the host is up.
    for (int i = 0; i < 100; i++) {
        uint32_t now = net_now_ms();
        nd_want(now);
        nd_entry e[ND_MAX_ENTRIES];
        // The first entry is taken without a look at its name or address, so the caller has to
        // arrange that the wanted session is the one on offer.
        if (nd_list(e, ND_MAX_ENTRIES, nullptr, now) > 0)
            return ns_join(&e[0].info.desc, password, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return DPERR_NOSESSIONS;
}

// The data of a numbered message; byte 0 is not the car-state class.
std::vector<uint8_t> numbered(uint32_t n, uint8_t guaranteed)
{
    // The length runs from 16 to 79 bytes and follows from the number: 130 gives 16 + 2 = 18
    // bytes, each filled with 0x82 before the kind and the number overwrite the first five. A
    // receiver can work the length out again and notice a message cut short.
    std::vector<uint8_t> d(16 + n % 64, uint8_t(n));
    d[0] = guaranteed ? 'G' : 'U';
    memcpy(&d[1], &n, 4);
    return d;
}

// Counts what arrives: guaranteed messages must come once each and in order.
struct tally {
    std::map<uint32_t, uint32_t> next; // by sender: the next guaranteed number
    std::map<uint32_t, uint32_t> unguaranteed;
    int created = 0, destroyed = 0, done = 0, ready = 0;
    bool order_broken = false;
    void take(const ns_event& e)
    {
        if (e.kind == NS_EV_CREATED)
            created++;
        if (e.kind == NS_EV_DESTROYED)
            destroyed++;
        if (e.kind != NS_EV_MESSAGE)
            return;
        // The one-byte signals 'D' and 'R' have to be sorted out before the number is read,
        // because they have no bytes 1 to 4.
        if (e.data[0] == 'D') {
            done = 1;
            return;
        }
        if (e.data[0] == 'R') {
            ready = 1;
            return;
        }
        uint32_t n;
        memcpy(&n, &e.data[1], 4);
        // Unguaranteed messages may be lost, doubled or late, so they are counted without a look
        // at their numbers.
        if (e.data[0] == 'U') {
            unguaranteed[e.from]++;
            return;
        }
        // The map starts a new sender at 0, so its first guaranteed message must be number 0. A
        // repeat of 4 while 5 is due, or a jump to 6, sets the flag, and nothing clears it again.
        if (!e.guaranteed || n != next[e.from] || e.data_len != numbered(n, 1).size())
            order_broken = true;
        // The count goes on from the number that came, even after a gap. Reaching MESSAGES thus
        // proves a complete run only together with an unset order_broken.
        next[e.from] = n + 1;
    }
    void drain()
    {
        ns_event e;
        while (ns_recv(&e, 1) == 0)
            take(e);
    }
};

// Upper bounds only, for a machine that runs the whole suite at once, where
// each lost datagram waits out a retransmission of 100 ms or more: a quiet
// machine takes three seconds for the lossy exchange.
constexpr auto PATIENCE = std::chrono::seconds(90);

// Gives null when no losses are wanted. Otherwise the caller must hold the result for as long as
// the losses are to last; delays of up to 30 ms let later datagrams overtake earlier ones.
std::unique_ptr<kit::lossy_shim> shim_if(int lossy, uint32_t seed)
{
    if (!lossy)
        return nullptr;
    kit::lossy_shim::params p;
    p.seed = seed;
    p.drop_pct = 5;
    p.dup_pct = 5;
    p.delay_pct = 20;
    p.delay_max_ms = 30;
    return std::make_unique<kit::lossy_shim>(p);
}

// The body of a joining process. Exit codes 1, 2 and 3 mean a failed join, player creation or
// send; running out of patience still exits with 0, and only the reported line shows what was
// missing.
int joiner(kit::net_child& self)
{
    const int lossy = getenv("TEST_LOSSY")[0] == '1';
    int32_t r = discover_and_join(nullptr);
    if (r != 0) {
        self.say("join %08x", uint32_t(r));
        return 1;
    }
    // Made after the join, so discovery and the join itself run without added losses. The process
    // id as seed gives the two joiners different patterns.
    auto shim = shim_if(lossy, uint32_t(getpid()));
    uint32_t me;
    if (ns_create_player("joiner", nullptr, nullptr, 0, 0, &me) != 0)
        return 2;
    ns_player_info info[NS_MAX_PLAYERS];
    tally t;
    auto until = std::chrono::steady_clock::now() + PATIENCE;
    // The exchange starts once the mesh is whole: all three players are known,
    // every other player's machine is a live peer of this one, and the host
    // knows both joiners' players (it says so), so that it takes their
    // unguaranteed messages from the first.
    auto mesh_whole = [&] {
        const int n = ns_players(info, NS_MAX_PLAYERS);
        if (n < 3)
            return false;
        for (int i = 0; i < n; i++)
            if (!info[i].local && !ns_test_has_peer(info[i].owner))
                return false;
        return true;
    };
    // Draining inside the loop is what lets the host's 'R' reach the tally. When patience runs out
    // the exchange starts all the same, and the final line tells the result.
    while (!(mesh_whole() && t.ready) && std::chrono::steady_clock::now() < until) {
        t.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (uint32_t n = 0; n < MESSAGES; n++) {
        // Number n goes out unguaranteed first and guaranteed second, both to player 0, which
        // addresses every other player.
        for (uint8_t g = 0; g < 2; g++) {
            std::vector<uint8_t> d = numbered(n, g);
            if (ns_send(me, 0, g, d.data(), int(d.size())) != 0)
                return 3;
        }
        // Events are taken off the queue at 0, 50, 100 and so on, so that the other joiner's
        // messages do not pile up during the whole sending loop.
        if (n % 50 == 0)
            t.drain();
    }
    // From the other joiner: all guaranteed ones, once and in order.
    int full = 0;
    // Both conditions are needed: the host's 'D' and the other joiner's stream come from different
    // machines, and order holds only per sender. The host sends no numbered messages, so one full
    // sender is all there can be.
    while ((!t.done || full < 1) && std::chrono::steady_clock::now() < until) {
        t.drain();
        full = 0;
        for (auto& [from, next] : t.next)
            full += next == MESSAGES;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The parent compares this line word for word with "done 1 full 1 broken 0".
    self.say("done %d full %d broken %d", t.done, full, int(t.order_broken));
    ns_close();
    // The shim's held datagrams (the BYEs among them) go out before the exit.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}

struct session_mesh : kit::net_test, testing::WithParamInterface<int> {};

// The host runs in the test's own process and the two joiners in child processes. 'R' from the
// host opens the exchange, and 'D' releases the joiners once the host has checked its own tally.
TEST_P(session_mesh, three_engines_exchange_messages_and_guaranteed_ones_arrive_once_and_in_order)
{
    const int lossy = GetParam();
    const int base = kit::port_range(10);
    env.set("KX5_NET_PORT", std::to_string(base).c_str());
    env.set("KX5_NET_LAN", "0");
    const std::string join = "KX5_NET_JOIN=127.0.0.1:" + std::to_string(base);
    const std::string loss = "TEST_LOSSY=" + std::to_string(lossy);
    nw_desc d{};
    d.app = NW_KX5_APP;
    d.max_players = 8;
    snprintf(d.name, NW_NAME, "mesh");
    std::vector<std::unique_ptr<kit::net_child>> joiners;
    // The joiners take the two ports above the host's. They are started before the host exists,
    // and the polling in discover_and_join bridges the gap.
    for (int i = 0; i < 2; i++)
        joiners.push_back(std::make_unique<kit::net_child>(
            std::vector<std::string>{"KX5_NET_PORT=" + std::to_string(base + 1 + i), join, loss}, joiner));
    ASSERT_EQ(ns_host(&d, nullptr), 0);
    auto shim = shim_if(lossy, 99);
    // Locals are destroyed in reverse order, so the engine stops before the shim goes away, also
    // when a failed ASSERT leaves the test early.
    struct stop_engine {
        ~stop_engine() { ns_reset(); }
    } stop_before_the_shim;
    uint32_t me;
    ASSERT_EQ(ns_create_player("host", nullptr, nullptr, 0, 0, &me), 0);

    tally t;
    auto until = std::chrono::steady_clock::now() + PATIENCE;
    // A CREATED event for each joiner's player shows that the host knows both; only then may it
    // send 'R'.
    while (t.created < 2 && std::chrono::steady_clock::now() < until) {
        t.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const uint8_t ready = 'R';
    ASSERT_EQ(ns_send(me, 0, 1, &ready, 1), 0);
    auto all_in = [&] {
        int full = 0;
        for (auto& [from, next] : t.next)
            full += next == MESSAGES;
        return full == 2;
    };
    // A broken order ends the wait at once, since no later message can mend it.
    while (!all_in() && !t.order_broken && std::chrono::steady_clock::now() < until) {
        t.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(all_in());
    EXPECT_FALSE(t.order_broken);
    EXPECT_EQ(t.created, 2);
    uint32_t arrived = 0;
    for (auto& [from, count] : t.unguaranteed)
        arrived += count;
    // Some unguaranteed messages may be lost even without the shim, so only an arrival at all is
    // required, with a ceiling of 1000 when nothing duplicates them.
    EXPECT_GT(arrived, 0u);
    if (!lossy) {
        EXPECT_LE(arrived, 2u * MESSAGES) << "none twice without the shim";
    }
    const uint8_t done = 'D';
    // The checks above are EXPECTs, which do not return, so the joiners get their 'D' even after a
    // failure there.
    ASSERT_EQ(ns_send(me, 0, 1, &done, 1), 0);
    for (auto& j : joiners)
        EXPECT_EQ(j->line(int(std::chrono::milliseconds(PATIENCE).count())), "done 1 full 1 broken 0");
    for (auto& j : joiners)
        EXPECT_EQ(j->finish(3000), 0);
    until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (t.destroyed < 2 && std::chrono::steady_clock::now() < until) {
        t.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(t.destroyed, 2) << "each joiner's player goes when it leaves";
}

INSTANTIATE_TEST_SUITE_P(clean_and_lossy, session_mesh, testing::Values(0, 1));

// Stays in the session, reporting the host's number whenever it changes and
// the host event, until killed.
int stay(kit::net_child& self)
{
    // No host number is negative, so the first round reports the number whatever it is.
    int last_host = -1;
    // With 5 ms per round the loop ends by itself after ten seconds or a little more, which bounds
    // the life of a process that nobody kills.
    for (int i = 0; i < 2000; i++) {
        ns_event e;
        while (ns_recv(&e, 1) == 0)
            if (e.kind == NS_EV_HOST)
                self.say("host event");
        uint8_t host = 0;
        ns_test_numbers(nullptr, nullptr, nullptr, &host);
        if (host != last_host)
            self.say("host %u", host);
        last_host = host;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

int host_body(kit::net_child& self)
{
    nw_desc d{};
    d.app = NW_KX5_APP;
    d.max_players = 8;
    snprintf(d.name, NW_NAME, "migrate");
    if (ns_host(&d, getenv("TEST_PASSWORD")) != 0)
        return 1;
    // Said only after ns_host has succeeded, so a parent that has read this line can start
    // members.
    self.say("port %u", ns_port());
    return stay(self);
}

int member_body(kit::net_child& self)
{
    int32_t r = discover_and_join(getenv("TEST_PASSWORD"));
    // Joining, leaving and joining again uses up one peer number: the process that was 4 comes
    // back as 5.
    if (r == 0 && getenv("TEST_REJOIN")) {
        ns_close();
        r = discover_and_join(getenv("TEST_PASSWORD"));
    }
    uint8_t own = 0;
    ns_test_numbers(nullptr, nullptr, &own, nullptr);
    // The line goes out before a failed join ends the process, so the parent can read the code;
    // the peer number is then expected to be 0.
    self.say("joined %08x as %u port %u", uint32_t(r), own, ns_port());
    return r != 0 ? 1 : stay(self);
}

struct host_migration : kit::net_test, testing::WithParamInterface<const char*> {};

TEST_P(host_migration, the_lowest_peer_hosts_when_the_host_is_killed_and_admits_only_what_it_can_check)
{
    const std::string password = GetParam();
    const int base = kit::port_range(10);
    const std::vector<std::string> common = {"KX5_NET_TIMEOUT=2", "KX5_NET_LAN=0",
                                             "TEST_PASSWORD=" + password};
    auto at = [&](int port, std::vector<std::string> more) {
        more.insert(more.end(), common.begin(), common.end());
        more.push_back("KX5_NET_PORT=" + std::to_string(port));
        return more;
    };
    const std::string join_host = "KX5_NET_JOIN=127.0.0.1:" + std::to_string(base);
    kit::net_child host(at(base, {}), host_body);
    // Each process must report before the next one starts, which fixes the order in which the
    // numbers 2, 3, 4 and 5 are handed out.
    ASSERT_EQ(host.line(15000), "port " + std::to_string(base));
    auto member = [&](int i, std::vector<std::string> more) {
        return std::make_unique<kit::net_child>(at(base + i, more), member_body);
    };
    auto two = member(1, {join_host});
    ASSERT_EQ(two->line(15000), "joined 00000000 as 2 port " + std::to_string(base + 1));
    auto three = member(2, {join_host});
    ASSERT_EQ(three->line(15000), "joined 00000000 as 3 port " + std::to_string(base + 2));
    auto five = member(3, {join_host, "TEST_REJOIN=1"});
    ASSERT_EQ(five->line(15000), "joined 00000000 as 5 port " + std::to_string(base + 3));

    // The host ends without a goodbye, so the members have to notice its silence by themselves.
    host.kill_hard();
    EXPECT_TRUE(two->expect("host event", 15000));
    EXPECT_TRUE(three->expect("host 2", 15000));
    EXPECT_TRUE(five->expect("host 2", 15000));

    // A newcomer finds the session at peer 2; the password never reached it.
    auto newcomer = member(4, {"KX5_NET_JOIN=127.0.0.1:" + std::to_string(base + 1)});
    // The new host numbers on from the highest peer it knew, giving 6 although 1 and 4 are free.
    // With a password it cannot compare the newcomer's, so it refuses with DPERR_INVALIDPASSWORD,
    // 0x88770154.
    if (password.empty())
        EXPECT_EQ(newcomer->line(15000), "joined 00000000 as 6 port " + std::to_string(base + 4));
    else
        EXPECT_EQ(newcomer->line(15000), "joined 88770154 as 0 port " + std::to_string(base + 4));
}

INSTANTIATE_TEST_SUITE_P(open_and_password, host_migration, testing::Values("", "sesame"));

} // namespace
} // namespace net_session_mesh_test
