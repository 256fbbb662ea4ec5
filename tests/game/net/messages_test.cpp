// The game's messaging on a synthetic image over the stand-in DirectPlay:
// headers and sequence numbers, the length limits, the pump's hand-over of
// car state, its nesting limit and the synchronisation points.
#include "game/net/guest_state.h"
#include "kit/game_net.h"

#include <gtest/gtest.h>

#include <chrono>

namespace messages_test {
namespace {

using pf_test::call;

// Each test calls the game's routines by address and judges them by what they leave behind:
// packets in dp.sent, packets still in dp.inbox, lines in the call log, or guest memory. Sending
// tests build a patterned message in scratch memory and compare what came out. Receiving tests
// queue packets with deliver, and these are handled only once a pump runs, called directly or from
// within WAIT_READY. Where a synchronisation point has to be released, SET_CURRENT comes before
// WAIT_READY.
constexpr uint32_t WAIT_READY = 0x4632f4, SET_CURRENT = 0x463514;

struct Messaging : kit::game_net_process {
    uint32_t message(uint32_t n, uint8_t sub_type = 0)
    {
        // Byte 0 keeps the filler, so a class found there after a send was written by the send
        // itself.
        const uint32_t m = scratch.alloc(n);
        g_fill(m, 0x61, n);
        g_wr8(m + 1, sub_type);
        return m;
    }
    uint32_t word_of(size_t sent, size_t at) const
    {
        uint32_t w = 0;
        // at() checks only the first of the four bytes, so the packet must be at least at + 4
        // bytes long.
        memcpy(&w, &dp.sent.at(sent).bytes.at(at), 4);
        return w;
    }
};

TEST_F(Messaging, ControlMessagesCarryConsecutiveNumbersAndTheEpochMovesOnAfterTheLast)
{
    put_player(0, kit::NET_LOCAL_ID, 0);
    // Two short of the wrap: the sends take 0xfffffffe, 0xffffffff and 0, and the epoch goes from
    // 7 to 8 with the wrap.
    g_wr32(GN_SEQ_17, 0xfffffffe);
    g_wr16(GN_EPOCH_17, 7);
    const uint32_t m = message(32, 5);
    for (int k = 0; k < 3; k++)
        call(gf::net_send, {GN_CLASS_CONTROL, m, 32});
    ASSERT_EQ(dp.sent.size(), 3u);
    const uint32_t seqs[] = {0xfffffffe, 0xffffffff, 0}, epochs[] = {7, 7, 8};
    for (size_t k = 0; k < 3; k++) {
        EXPECT_EQ(word_of(k, 8), seqs[k]);
        // The epoch is the upper half of the first word, above the class and sub-type bytes.
        EXPECT_EQ(word_of(k, 0) >> 16, epochs[k]);
        EXPECT_EQ(dp.sent[k].bytes[0], GN_CLASS_CONTROL);
        EXPECT_EQ(dp.sent[k].bytes[1], 5);
        EXPECT_EQ(dp.sent[k].from, kit::NET_LOCAL_ID);
        // Recipient 0 is DirectPlay's id for all players.
        EXPECT_EQ(dp.sent[k].to, 0u);
        EXPECT_EQ(dp.sent[k].flags, GN_DPSEND_GUARANTEED);
        EXPECT_EQ(dp.sent[k].bytes.size(), 32u);
    }
    EXPECT_EQ(g_rd16(GN_EPOCH_34), 0u) << "each class counts on its own";
}

TEST_F(Messaging, SendsKeepToTheBuffer)
{
    // A control message goes out at the length given, while car state grows by a 12-byte header:
    // 1012 + 12 just fills 1024, and 1013 is refused. Class 18 sends nothing at any length tried
    // here.
    struct {
        uint32_t address;
        std::vector<uint32_t> words; // with the message's address inserted where it is 0xaaaa
        size_t sent;                 // bytes sent, 0 for nothing
    } cases[] = {
        {gf::net_send, {GN_CLASS_CONTROL, 0xaaaa, 1024}, 1024},
        {gf::net_send, {GN_CLASS_CONTROL, 0xaaaa, 1025}, 0},
        {gf::net_send, {GN_CLASS_CAR_STATE, 0xaaaa, 1012}, 1024},
        {gf::net_send, {GN_CLASS_CAR_STATE, 0xaaaa, 1013}, 0},
        {gf::net_send, {GN_CLASS_CAR_STATE, 0xaaaa, 1025}, 0},
        {gf::net_send, {18, 0xaaaa, 32}, 0},
        {gf::net_send_to, {kit::NET_HOST_ID, 4, 0xaaaa, 1024}, 1024},
        {gf::net_send_to, {kit::NET_HOST_ID, 4, 0xaaaa, 1025}, 0},
    };
    // Longer than the largest length passed, so even the refused 1025 lies within the allocation.
    const uint32_t m = message(1100);
    // Guard bytes on both sides differ from the message's 0x61, so a copy running past either end
    // shows.
    g_fill(GN_MSG_BUFFER + GN_MSG_SIZE, 0x77, 64);
    g_fill(GN_MSG_BUFFER - 64, 0x77, 64);
    for (const auto& c : cases) {
        dp.sent.clear();
        std::vector<uint32_t> w = c.words;
        for (uint32_t& x : w)
            x = x == 0xaaaa ? m : x;
        rt_call(c.address, w.data(), int(w.size()));
        ASSERT_EQ(dp.sent.size(), c.sent ? 1u : 0u) << std::hex << c.address << " " << w.back();
        if (c.sent) {
            EXPECT_EQ(dp.sent[0].bytes.size(), c.sent);
            // A message to one player carries the sub-type it was given (the message's own byte 1 is 0).
            if (c.address == gf::net_send_to) {
                EXPECT_EQ(dp.sent[0].bytes.at(1), 4u);
            }
        }
        EXPECT_EQ(kit::guest_bytes(GN_MSG_BUFFER + GN_MSG_SIZE, 64), std::string(64, '\x77'));
        EXPECT_EQ(kit::guest_bytes(GN_MSG_BUFFER - 64, 64), std::string(64, '\x77'));
    }
}

TEST_F(Messaging, CarStateIsHandedOnOnlyFromRemotePlayersOfTheList)
{
    three_players();
    std::vector<uint8_t> state(40, 0);
    state[0] = GN_CLASS_CAR_STATE;
    // One sender is not in the list, one is this machine's own player, and only the third is a
    // remote member.
    for (uint32_t from : {kit::NET_STRANGER_ID, kit::NET_LOCAL_ID, kit::NET_THIRD_ID})
        deliver(from, state);
    pump();
    // The callee gets the address past the 12-byte header, but the length of the whole packet.
    EXPECT_EQ(log.starting("473714"),
              std::vector<std::string>{kit::call_line("473714", {GN_MSG_BUFFER + 12, 40, 2})});
    // The two packets not handed on are taken from the queue as well.
    EXPECT_TRUE(dp.inbox.empty());
}

// Each chat line pumps again from inside the chat list.
void chats_that_pump(kit::game_net_process& t, int count)
{
    t.three_players();
    call(gf::keyed_list_set_kind, {t.members, kit::NET_THIRD_ID, 1});
    for (int k = 0; k < count; k++)
        t.deliver(kit::NET_THIRD_ID, kit::net_control(2, 0, 0, 0, "again"));
    // The pump runs inside the handler, before the outer one returns, so n chat lines nest n + 1
    // pumps.
    t.log.answer = [](const std::string& name, const std::vector<uint32_t>&) {
        return name == "4670fc" ? uint32_t(call(gf::net_receive_pump)) : 0u;
    };
}

TEST_F(Messaging, ANinthNestedPumpStops)
{
    chats_that_pump(*this, 9);
    // The eighth pump's chat asks for a ninth, which ends the process with code 4; the death test
    // runs this in a child process.
    EXPECT_EXIT(pump(), testing::ExitedWithCode(4), "net pump nested too deep");
}

TEST_F(Messaging, EightNestedPumpsAreFine)
{
    // Seven lines and the outer call make eight pumps; the innermost finds the queue empty and all
    // unwind.
    chats_that_pump(*this, 7);
    pump();
    EXPECT_TRUE(dp.inbox.empty());
    EXPECT_EQ(log.starting("4670fc").size(), 7u);
}

TEST_F(Messaging, ABusyDirectPlayIsAskedAgainButNotForEver)
{
    put_player(0, kit::NET_LOCAL_ID, 0);
    const uint32_t m = message(32);
    dp.busy_sends = 3;
    call(gf::net_send, {GN_CLASS_CONTROL, m, 32});
    EXPECT_EQ(dp.sent.size(), 4u);
    // Past the link time-out (2 s at the least) the message is given up.
    env.set("KX5_NET_TIMEOUT", "1");
    dp.sent.clear();
    // Too many refusals to use up in the time, so only the time-out can end the call.
    dp.busy_sends = 1 << 30;
    const auto start = std::chrono::steady_clock::now();
    call(gf::net_send, {GN_CLASS_CONTROL, m, 32});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_GT(dp.sent.size(), 4u);
}

TEST_F(Messaging, WaitReadyInSinglePlayIsReadyWithoutPumping)
{
    // A zero in this word means single play.
    g_wr32(0x50f9a8 + 24, 0);
    deliver(kit::NET_THIRD_ID, kit::net_control(9));
    EXPECT_EQ(call(WAIT_READY, {4}), 1u);
    // The packet still queued shows that no pump ran.
    EXPECT_EQ(dp.inbox.size(), 1u);
}

TEST_F(Messaging, AHostAloneReleasesAtOnceWithThreeHellos)
{
    set_hosting(true);
    put_player(0, kit::NET_LOCAL_ID, 0);
    call(SET_CURRENT, {6});
    // The host's own hello, entered by SET_CURRENT, is all that is needed when nobody else is
    // listed.
    EXPECT_EQ(call(WAIT_READY, {6}), 1u);
    EXPECT_EQ(sent(1), (std::vector<std::string>{"0:6,0", "0:6,0", "0:6,0"}));
    EXPECT_EQ(g_rd32(GN_SYNC_READY + 4 * 6), 1u);
}

TEST_F(Messaging, AMemberReleasedByTheHostsHelloIsReady)
{
    three_players();
    call(SET_CURRENT, {3});
    EXPECT_EQ(g_rd32(GN_CUR_POINT), 3u);
    g_wr32(GN_LAST_HELLO, g_rd32(GN_LAST_HELLO) - 1000); // its hello is due
    EXPECT_EQ(call(WAIT_READY, {3}), 0u);
    EXPECT_EQ(sent(0), std::vector<std::string>{"0:3,0"});
    // Control type 1 for point 3 is the release; the next WAIT_READY pumps it in.
    deliver(kit::NET_HOST_ID, kit::net_control(1, 3));
    EXPECT_EQ(call(WAIT_READY, {3}), 1u);
    // Still one hello: none was due again so soon.
    EXPECT_EQ(sent(0).size(), 1u);
}

TEST_F(Messaging, TheHostWaitsForEveryPlayersHello)
{
    set_hosting(true);
    three_players();
    call(SET_CURRENT, {3}); // the next point's own hello is there already: it does not count for point 2
    call(SET_CURRENT, {2});
    // The host's own hello alone is not enough while two others are listed.
    EXPECT_EQ(call(WAIT_READY, {2}), 0u);
    deliver(kit::NET_HOST_ID, kit::net_control(0, 2));
    EXPECT_EQ(call(WAIT_READY, {2}), 0u);
    deliver(kit::NET_THIRD_ID, kit::net_control(0, 2));
    EXPECT_EQ(call(WAIT_READY, {2}), 1u);
    EXPECT_EQ(sent(1).size(), 3u);
}

// A point made current starts with no hellos but the host's own, and not ready.
TEST_F(Messaging, MakingAPointCurrentClearsItsHellosAndReadyWord)
{
    for (const bool host : {false, true}) {
        set_hosting(host);
        // Each point has a row of 32 bytes; filling the neighbours too shows a clear that strays
        // from row 5.
        g_fill(GN_SYNC_HELLO + 4 * 32, 0x11, 3 * 32); // points 4, 5 and 6
        g_wr32(GN_SYNC_READY + 4 * 5, 1);
        call(SET_CURRENT, {5});
        std::string own(32, '\0');
        // The host's own hello is byte 0 of the row.
        own[0] = host ? 1 : 0;
        EXPECT_EQ(kit::guest_bytes(GN_SYNC_HELLO + 5 * 32, 32), own) << host;
        EXPECT_EQ(kit::guest_bytes(GN_SYNC_HELLO + 4 * 32, 32), std::string(32, '\x11')) << host;
        EXPECT_EQ(kit::guest_bytes(GN_SYNC_HELLO + 6 * 32, 32), std::string(32, '\x11')) << host;
        EXPECT_EQ(g_rd32(GN_SYNC_READY + 4 * 5), 0u) << host;
    }
}

TEST_F(Messaging, PointsOutsideTheTwentyAreLeftAlone)
{
    // Point 0xffffffff taken as -1 would write 4 bytes before the ready words, and point 20 would
    // write just past the last hello row; both places are guarded.
    g_fill(GN_SYNC_READY - 16, 0x33, 16);
    g_fill(GN_SYNC_HELLO + 20 * 32, 0x33, 64);
    call(SET_CURRENT, {20});
    call(SET_CURRENT, {0xffffffff});
    // A point out of range counts as ready, so a caller does not wait on it.
    EXPECT_EQ(call(WAIT_READY, {20}), 1u);
    EXPECT_EQ(kit::guest_bytes(GN_SYNC_READY - 16, 16), std::string(16, '\x33'));
    EXPECT_EQ(kit::guest_bytes(GN_SYNC_HELLO + 20 * 32, 64), std::string(64, '\x33'));
}

} // namespace
} // namespace messages_test
