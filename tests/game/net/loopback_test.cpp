// Two machines on loopback, each with the guest runtime and a synthetic image,
// over the real session engine and the program's own DirectPlay, with 30 % of
// the datagrams lost: both pass the synchronisation points, a car both ask
// for goes to one, the member's request is asked again every 300 ms, and the
// start-point and results exchanges complete.
#include "game/net/guest_state.h"
#include "host/net/net_disc.h"
#include "host/net/net_session.h"
#include "host/runtime/loader.h"
#include "kit/game_net.h"
#include "kit/net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace loopback_test {
namespace {

using pf_test::call;
using clock_type = std::chrono::steady_clock;

constexpr uint32_t CREATE = 0x4aa524, JOIN_CAR = 0x4637c4, ASK_STATS = 0x464dec, RESTART = 0x46500c,
                   SLOT_VALUE = 0x463c9c, ID_BY_SLOT = 0x464e84, ENUM_PLAYERS = 0x498508;
constexpr uint32_t CAR = 5;
// Upper bounds for a machine that runs the whole suite at once.
constexpr int PATIENCE_MS = 60000;

struct GameNetLoopback : kit::game_net_process {
    int base = 0;
    std::vector<uint32_t> requests; // the member's car requests: the game's clock reading before each

    void SetUp() override
    {
        base = kit::dplay_net_begin(env, 4);
        emulated = true;
        ASSERT_NO_FATAL_FAILURE(game_net_process::SetUp());
        ns_reset();
        // Each player's human car is the one of its index in the player
        // list, numbered by slot as a round's car set-up numbers them.
        for (uint32_t k = 0; k < 8; k++)
            g_wr32(0x5030a8u + 2200 * k + 2196, k);
        log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            return name == "45b988" ? kit::human_car_by_player_word(w.at(0)) : 0;
        };
    }
    void TearDown() override
    {
        kit::dplay_net_end();
        game_net_process::TearDown();
    }
    // The program's own IDirectPlay3A in the game's session object.
    void make_dplay()
    {
        ASSERT_EQ(call(CREATE, {session, provider}), 0u);
        g_wr32(0x50f9a8 + 36, g_rd32(session + 36));
    }
    void own_player(const char* name)
    {
        uint32_t id = 0;
        ASSERT_EQ(ns_create_player(name, name, nullptr, 0, 0, &id), 0);
        g_wr32(node(0), id);
    }
    bool until(const std::function<bool()>& done)
    {
        const auto end = clock_type::now() + std::chrono::milliseconds(PATIENCE_MS);
        while (!done()) {
            if (clock_type::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Both players in the list, the other one's arrival handled.
    bool both_listed()
    {
        return until([&] {
            pump();
            return call(ENUM_PLAYERS, {players, g_rd32(0x50f9a8 + 36)}) == 2;
        });
    }
    // The other machine's next line, this machine answering its questions meanwhile.
    std::string line_while_pumping(kit::net_child& other)
    {
        std::string l;
        until([&] {
            pump();
            l = other.line(10);
            return !l.empty();
        });
        return l;
    }
    bool ready(uint32_t point)
    {
        return until([&] { return call(F_NET_WAIT_READY_AT, {point}) == 1; });
    }
    static constexpr uint32_t F_NET_WAIT_READY_AT = 0x4632f4;
};

GameNetLoopback* fixture;

// The member's sends of car requests, each timed by the last reading of the
// game's clock before it: the reading that let it go. Timing them as they go
// out would count the time the machine took between the two, which a loaded
// machine can stretch by tens of milliseconds.
rt_host_fn real_send, real_clock;
uint32_t last_clock;
uint64_t read_clock(const uint32_t* w, int n)
{
    last_clock = uint32_t(real_clock(w, n));
    return last_clock;
}
uint64_t timed_send(const uint32_t* w, int n)
{
    if (rt_arg(w, n, 0) == GN_CLASS_CONTROL && g_rd8(rt_arg(w, n, 1) + 1) == 4)
        fixture->requests.push_back(last_clock);
    return real_send(w, n);
}

int member(kit::net_child& self)
{
    GameNetLoopback& t = *fixture;
    if (ns_start() != 0)
        return 10;
    kit::lossy_shim shim({.seed = 7, .drop_pct = 30, .delay_pct = 0});
    int32_t joined = DPERR_NOSESSIONS;
    t.until([&] {
        const uint32_t now = net_now_ms();
        nd_want(now);
        nd_entry e[ND_MAX_ENTRIES];
        if (nd_list(e, ND_MAX_ENTRIES, nullptr, now) > 0)
            joined = ns_join(&e[0].info.desc, nullptr, nullptr);
        return joined != DPERR_NOSESSIONS;
    });
    if (joined != 0)
        return 11;
    t.make_dplay();
    t.own_player("member");
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(GN_RESULTS + 4 * k, 44 + 11 * k);
    if (!t.both_listed() || !t.ready(1))
        return 12;
    self.say("ready 1");
    real_clock = rt_replace(rt_import_slot("timeGetTime"), read_clock);
    real_send = rt_replace(gf::net_send, timed_send);
    const uint32_t outcome = call(JOIN_CAR, {CAR});
    const uint32_t owner = call(ID_BY_SLOT, {call(SLOT_VALUE, {CAR})});
    int64_t least_gap_ms = 1 << 30;
    for (size_t k = 1; k < t.requests.size(); k++)
        least_gap_ms = std::min<int64_t>(least_gap_ms, int32_t(t.requests[k] - t.requests[k - 1]));
    self.say("join %u owner %x requests %d", outcome, owner, int(t.requests.size()));
    self.say("least gap %s", least_gap_ms >= 300 ? "300 ms or more" : std::to_string(least_gap_ms).c_str());
    if (!t.ready(2))
        return 13;
    call(RESTART);
    self.say("start points %d %d at %u %u", g_rd8(GN_SPAWN_KNOWN), g_rd8(GN_SPAWN_KNOWN + 1),
             g_rd32(0x5030a8u + 520), g_rd32(0x5030a8u + 2200 + 520));
    if (!t.ready(3))
        return 14;
    self.say("ready 3");
    // The host may still be owed acknowledgements.
    t.until([&] {
        t.pump();
        ns_player_info p[NS_MAX_PLAYERS];
        return ns_players(p, NS_MAX_PLAYERS) < 2;
    });
    return 0;
}

TEST_F(GameNetLoopback, TwoMachinesSynchroniseClaimACarAndExchangeStartPointsAndResults)
{
    fixture = this;
    kit::net_child other({"KX5_NET_PORT=" + std::to_string(base + 2), "KX5_NET_JOIN=127.0.0.1:" + std::to_string(base)},
                         member);
    ASSERT_EQ(ns_start(), 0);
    kit::lossy_shim shim({.seed = 3, .drop_pct = 30, .delay_pct = 0});
    nw_desc d{};
    d.app = NW_KX5_APP;
    d.max_players = 8;
    snprintf(d.name, NW_NAME, "Kennel");
    ASSERT_EQ(ns_host(&d, nullptr), 0);
    g_wr32(0x50f9a8 + 12, 1);
    ASSERT_NO_FATAL_FAILURE(make_dplay());
    ASSERT_NO_FATAL_FAILURE(own_player("hostess"));
    for (uint32_t i = 0; i < 2; i++)
        g_wr32(0x5030a8u + 2200 * i + 520, 100 + i);
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(GN_RESULTS + 4 * k, 11 * (k + 1));
    ASSERT_TRUE(both_listed());
    ASSERT_TRUE(ready(1));
    EXPECT_EQ(other.line(PATIENCE_MS), "ready 1");
    // The member's request waits here while it is asked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(call(JOIN_CAR, {CAR}), 2u);
    g_wr8(GN_ANSWER_STARTS, 1);
    ASSERT_TRUE(ready(2));
    const std::string join = other.line(PATIENCE_MS);
    EXPECT_EQ(join.substr(0, join.rfind(' ')), "join 1 owner " + [&] {
        char s[16];
        snprintf(s, sizeof s, "%x", g_rd32(node(0)));
        return std::string(s);
    }() + " requests");
    EXPECT_GE(std::stoi(join.substr(join.rfind(' ') + 1)), 3) << join;
    EXPECT_EQ(other.line(PATIENCE_MS), "least gap 300 ms or more");
    call(ASK_STATS);
    EXPECT_EQ(g_rd8(GN_STATS_ARRIVED + 1), 1u);
    EXPECT_EQ(kit::guest_bytes(GN_RESULTS + 12, 12), std::string("\x2c\0\0\0\x37\0\0\0\x42\0\0\0", 12));
    EXPECT_EQ(line_while_pumping(other), "start points 1 1 at 101 100") << "each player's own car is its first";
    ASSERT_TRUE(ready(3));
    EXPECT_EQ(other.line(PATIENCE_MS), "ready 3");
    EXPECT_GT(shim.dropped(), 0u);
    ns_close();
    EXPECT_EQ(other.finish(PATIENCE_MS), 0);
}

} // namespace
} // namespace loopback_test
