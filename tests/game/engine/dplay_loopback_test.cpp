// The engine's DirectPlay routines over the program's own DirectPlay, with
// another machine on loopback: a session hosted through the engine is joined,
// one hosted elsewhere is found by the session browser and joined, and the
// players' data arrives with its size.
#include "game/engine/dplay.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "game/engine/windows.h"
#include "host/dx/dx_com.h"
#include "kit/calls.h"
#include "kit/dplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dplay_loopback_test {
namespace {

using pf_test::call;

constexpr uint32_t CREATE = 0x4aa524, HOST = 0x4aa690, JOIN = 0x4aa7dc, BROWSE = 0x4abb68, BROWSE_STOP = 0x4abd38;
// DP_RECEIVE and DP_SEND are byte offsets into the interface's method table, not method numbers:
// with 4-byte pointers 0x64 is slot 25, Receive, and 0x68 is slot 26, Send.
constexpr uint32_t DP_RECEIVE = 0x64, DP_SEND = 0x68, DPSYS_CREATEPLAYER = 3, DPID_ALL = 0;
// Upper bounds for a machine that runs the whole suite at once.
constexpr int PATIENCE_MS = 60000;

// Sets up a session record and a local player whose names and data the peer can report back. The
// peer reaches this process on port base and itself uses base + 2. three is the interface CREATE
// leaves in the session, and buf, size, from and to are guest memory for Receive.
struct Loopback : kit::dplay_process {
    int base = 0;
    uint32_t three = 0, buf = 0, size = 0, from = 0, to = 0;

    void SetUp() override
    {
        base = kit::dplay_net_begin(env, 4);
        emulated = true;
        ASSERT_NO_FATAL_FAILURE(dplay_process::SetUp());
        g_strput(worker + 92, "Arena", 128u);
        for (uint32_t i = 4; i < 312u; i++)
            g_wr8(players + 48 + i, uint8_t(i * 7));
        // The names go in after the fill because they lie inside the filled node: players + 68 is
        // its byte 20 and players + 196 its byte 148.
        g_strput(players + 68, "ace", 128u);
        g_strput(players + 196, "Ace Driver", 128u);
        ASSERT_EQ(call(CREATE, {session, provider}), 0u);
        three = g_rd32(session + 36);
        ASSERT_NE(three, 0u);
        buf = scratch.alloc(1024);
        size = scratch.alloc(4);
        from = scratch.alloc(4);
        to = scratch.alloc(4);
    }
    void TearDown() override
    {
        dx_com_reset();
        kit::dplay_net_end();
        dplay_process::TearDown();
    }
    std::string own_player_line()
    {
        // The sum starts at byte 4, leaving 308 bytes, because the node's first word takes the
        // player's id, which is known only once a session is open.
        const std::string d = kit::guest_bytes(players + 48 + 4, 312u - 4);
        return "player ace " + std::to_string(312) + " " +
               std::to_string(kit::dplay_data_sum(reinterpret_cast<const uint8_t*>(d.data()), d.size()));
    }
    // The other machine's player as the game receives it: a CREATEPLAYER
    // system message with its data and size.
    void expect_their_player()
    {
        bool created = false;
        ASSERT_TRUE(run_until(
            [&] {
                // Receive writes the message's length back into size, so the full 1024 is restored
                // before each try; a short message would otherwise shrink the room for the next.
                // Messages of other types are dropped and the polling goes on.
                g_wr32(size, 1024);
                created = kit::com_call(three, DP_RECEIVE, {from, to, 0, buf, size}) == 0 &&
                          g_rd32(buf) == DPSYS_CREATEPLAYER;
                return created;
            },
            PATIENCE_MS));
        const std::vector<uint8_t> want = kit::dplay_peer_data();
        // In the message, +16 points to the player's data, +20 holds its size and +32 points to
        // the short name. A wrong size ends the check before the bytes are compared.
        ASSERT_EQ(g_rd32(buf + 20), uint32_t(want.size()));
        EXPECT_EQ(kit::guest_bytes(g_rd32(buf + 16), want.size()), std::string(want.begin(), want.end()));
        EXPECT_EQ(g_str(g_rd32(buf + 32), 64), "bob");
    }
    void say_goodbye(kit::dplay_peer& other)
    {
        // One byte is sent, the D without its terminator, from the local player's id to everyone,
        // with flag 1 for guaranteed delivery.
        const uint32_t bye = scratch.str("D");
        EXPECT_EQ(kit::com_call(three, DP_SEND, {g_rd32(players + 48), DPID_ALL, 1, bye, 1}), 0u);
        EXPECT_EQ(other.line(PATIENCE_MS), "message 1 D");
        EXPECT_EQ(other.finish(PATIENCE_MS), 0);
    }
};

TEST_F(Loopback, ASessionHostedThroughTheEngineIsJoinedFromAnotherMachine)
{
    kit::dplay_peer other(false, {"KX5_NET_PORT=" + std::to_string(base + 2),
                                  "KX5_NET_JOIN=127.0.0.1:" + std::to_string(base)});
    ASSERT_EQ(call(HOST, {session}), 0u);
    EXPECT_EQ(g_rd32(session + 16), 1u);
    EXPECT_EQ(other.line(PATIENCE_MS), own_player_line()) << "the whole local node, with its size";
    ASSERT_NO_FATAL_FAILURE(expect_their_player());
    say_goodbye(other);
}

TEST_F(Loopback, TheBrowserFindsASessionHostedElsewhereAndTheEngineJoinsIt)
{
    env.set("KX5_NET_JOIN", ("127.0.0.1:" + std::to_string(base + 2)).c_str());
    kit::dplay_peer other(true, {"KX5_NET_PORT=" + std::to_string(base + 2)});
    ASSERT_EQ(other.line(PATIENCE_MS), "hosting");
    const uint32_t hwnd = win("CreateWindowExA", {0, scratch.str("ListBox"), 0, 0x50000000, 0, 0, 200, 100,
                                                  kit::GAME_HWND, 5, 0x400000, 0});
    const uint32_t box = alloc(64);
    g_wr32(box, hwnd);
    call(BROWSE, {worker, three, box, 0});
    uint32_t node = 0;
    // A timeout is only noted here, so that BROWSE_STOP still runs before the missing node ends
    // the test.
    EXPECT_TRUE(run_until(
        [&] {
            // The browser's nodes are chained from worker + 532 through the word at +460.
            for (uint32_t n = g_rd32(worker + 532); n; n = g_rd32(n + 460))
                if (g_str(n + 32, 384u) == "Kennel")
                    node = n;
            return node != 0;
        },
        PATIENCE_MS));
    call(BROWSE_STOP, {worker});
    ASSERT_NE(node, 0u);
    ASSERT_EQ(call(JOIN, {session, node}), 0u);
    EXPECT_EQ(g_str(worker + 92, 128u), "Kennel");
    EXPECT_EQ(other.line(PATIENCE_MS), own_player_line());
    ASSERT_NO_FATAL_FAILURE(expect_their_player());
    say_goodbye(other);
}

} // namespace
} // namespace dplay_loopback_test
