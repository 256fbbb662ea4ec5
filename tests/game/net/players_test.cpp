// The game's players and slots on a synthetic image: the enumeration into the
// player list, renumbering, the car names, the claims' reset and queries and
// the screens' state words.
#include "bind/adapter.h"
#include "game/net/guest_state.h"
#include "game/net/players.h"
#include "kit/game_net.h"

#include <gtest/gtest.h>

namespace players_test {
namespace {

using pf_test::call;

constexpr uint32_t ENUM_PLAYERS = 0x498508, RENUMBER = 0x464d68, COPY_NAMES = 0x464ef4, SLOTS_RESET = 0x463cc8,
                   ID_BY_SLOT = 0x464e84, SLOT_VALUE = 0x463c9c, BIND_IDS = 0x463268, PLAYER_BYTES = 0x463bdc;

struct Players : kit::game_net_process {};

std::vector<kit::dplay_player> listed(int count, int local_at)
{
    std::vector<kit::dplay_player> out;
    for (int i = 0; i < count; i++)
        out.push_back({i == local_at ? kit::NET_LOCAL_ID : 0x1001u + uint32_t(i) * 0x100, "p" + std::to_string(i),
                       "Player " + std::to_string(i)});
    return out;
}


// The network layer's words in guest memory that these tests reach through
// their names, pinned whole.
TEST(NetGuestState, TheGameWordsWhole)
{
    const std::pair<uint32_t, uint32_t> words[] = {
        {GN_CAR_TAKEN, 0x50f580},   {GN_CAR_OWNER, 0x50f5bc},   {GN_CAR_NAMES, 0x50f8f4},  {GN_CAR_NAME_SIZE, 12},
        {GN_STATS_ARRIVED, 0x50f8e0}, {GN_SPAWN_KNOWN, 0x50f8e8}, {GN_RESULTS, 0x624db8},  {GN_RESULT_SIZE, 12},
        {GN_SETUP_CARS, 0x624ead},  {GN_HUMAN_CARS, 0x5030a8},  {GN_HUMAN_CAR_SIZE, 2200}, {GN_CAR_PLAYER_ID, 2196},
        {GN_CAR_START, 520},        {GN_CAR_LEFT, 472},         {GN_MSG_BUFFER, 0x50f150}, {GN_SEQ_17, 0x4e7ad8},
        {GN_EPOCH_17, 0x50f560},    {GN_SEQ_34, 0x4e7ad0},      {GN_EPOCH_34, 0x50f550},   {GN_SYNC_READY, 0x50f5fc},
        {GN_SYNC_HELLO, 0x50f64c},  {GN_CUR_POINT, 0x50f8cc},   {GN_PREV_POINT, 0x50f8d0}, {GN_LAST_HELLO, 0x50f8d4},
        {GN_HELLO_CLOCK, 0x50f8d8}, {GN_HOST_ID, 0x4e7ae0},     {GN_MESSAGE_FLAG, 0x50f8dc}, {GN_ANSWER_STARTS, 0x50f8f0},
        {GN_SESSION, 0x50f9a8},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

TEST_F(Players, EnumerationGivesTheLocalPlayerSlotZeroAndStopsAtEight)
{
    struct {
        int local_at;
        std::vector<uint32_t> slots; // slot of each listed player in DirectPlay's order, -1 not listed
    } cases[] = {
        {2, {1, 2, 0, 3, 4, 5, 6, 7, 0xffffffff}},
        {8, {1, 2, 3, 4, 5, 6, 7, 0xffffffff, 0}},
    };
    for (const auto& c : cases) {
        dp.session_players = listed(9, c.local_at);
        g_wr32(players + NPL_LOCAL + KN_KEY, kit::NET_LOCAL_ID);
        EXPECT_EQ(call(ENUM_PLAYERS, {players, g_rd32(GN_SESSION + NS_DPLAY3)}), 8u);
        for (size_t k = 0; k < c.slots.size(); k++) {
            const uint32_t id = dp.session_players[k].id;
            uint32_t found = 0xffffffff;
            for (int i = 0; i < 8; i++)
                if (g_rd32(node(i) + KN_KEY) == id)
                    found = g_rd32(node(i) + KN_SLOT);
            EXPECT_EQ(found, c.slots[k]) << "local at " << c.local_at << ", player " << k;
        }
        EXPECT_EQ(g_str(node(1) + KN_SHORT_NAME, 200), "p0");
        EXPECT_EQ(g_str(node(1) + KN_LONG_NAME, 200), "Player 0");
        EXPECT_EQ(g_rd32(node(0) + KN_KIND), 5u);
        EXPECT_EQ(g_rd32(node(0) + KN_FLAG), 0xffffffffu);
    }
}

TEST_F(Players, EnumerationCutsNamesFromOtherMachinesToTheirFields)
{
    dp.session_players = {{0x1101, std::string(300, 'n'), "long"}};
    call(ENUM_PLAYERS, {players, g_rd32(GN_SESSION + NS_DPLAY3)});
    EXPECT_EQ(g_str(node(1) + KN_SHORT_NAME, 400), std::string(127, 'n'));
    EXPECT_EQ(g_str(node(1) + KN_LONG_NAME, 400), "long");
}

TEST_F(Players, RenumberingMovesResultsDown)
{
    put_player(0, kit::NET_LOCAL_ID, 0);
    put_player(1, kit::NET_THIRD_ID, 2);
    put_player(2, 0x0401, 3);
    for (uint32_t r = 0; r < 4; r++)
        g_wr32(GN_RESULTS + GN_RESULT_SIZE * r, 100 + r);
    EXPECT_EQ(call(RENUMBER), 1u);
    EXPECT_EQ(g_rd32(GN_RESULTS), 100u);
    EXPECT_EQ(g_rd32(GN_RESULTS + GN_RESULT_SIZE), 102u);
    EXPECT_EQ(g_rd32(GN_RESULTS + 2 * GN_RESULT_SIZE), 103u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(g_rd32(node(i) + KN_SLOT), uint32_t(i));
}

TEST_F(Players, CarNamesKeepEightCharactersAndCutNine)
{
    g_fill(GN_CAR_NAMES - 16, 0x55, 15 * GN_CAR_NAME_SIZE + 32);
    g_wr32(put_player(0, 1, 0, "abcdefgh") + KN_WORDS, 3);
    g_wr32(put_player(1, 2, 1, "abcdefghi") + KN_WORDS, 14);
    g_wr32(put_player(2, 3, 2, "nocar") + KN_WORDS, 0xffffffff);
    g_wr32(put_player(3, 4, 3, "farcar") + KN_WORDS, 15);
    call(COPY_NAMES);
    EXPECT_EQ(kit::guest_bytes(GN_CAR_NAMES + 3 * GN_CAR_NAME_SIZE, 10), std::string("abcdefgh\0\x55", 10));
    EXPECT_EQ(kit::guest_bytes(GN_CAR_NAMES + 14 * GN_CAR_NAME_SIZE, 12), std::string("abcdefgh...\0", 12));
    // Nodes without a car 0..14 write nothing, before or after the table.
    EXPECT_EQ(kit::guest_bytes(GN_CAR_NAMES - 16, 16), std::string(16, '\x55'));
    EXPECT_EQ(kit::guest_bytes(GN_CAR_NAMES + 15 * GN_CAR_NAME_SIZE, 16), std::string(16, '\x55'));
}

TEST_F(Players, SlotsResetOnlyInANetworkGame)
{
    for (uint32_t flag : {0u, 1u}) {
        g_wr32(GN_SESSION + NS_OBJECTS, flag);
        g_wr32(put_player(0, kit::NET_LOCAL_ID, 0) + KN_FLAG, 2);
        g_wr32(GN_CAR_TAKEN + 4 * 7, 1);
        g_wr32(GN_CAR_OWNER + 4 * 7, 0);
        call(SLOTS_RESET);
        EXPECT_EQ(g_rd32(GN_CAR_TAKEN + 4 * 7), flag ? 0u : 1u);
        EXPECT_EQ(g_rd32(GN_CAR_OWNER + 4 * 7), flag ? 0xffffffffu : 0u);
        EXPECT_EQ(g_rd32(node(0) + KN_FLAG), flag ? 0u : 2u);
    }
}

TEST_F(Players, SlotQueriesAnswerMinusOneForNone)
{
    three_players();
    EXPECT_EQ(call(ID_BY_SLOT, {2}), kit::NET_THIRD_ID);
    EXPECT_EQ(call(ID_BY_SLOT, {5}), 0xffffffffu);
    deliver(kit::NET_THIRD_ID, kit::net_control(9));
    EXPECT_EQ(call(SLOT_VALUE, {4}), 0xffffffffu);
    EXPECT_TRUE(dp.inbox.empty()) << "the query pumps first";
    g_wr32(GN_CAR_TAKEN + 4 * 4, 1);
    g_wr32(GN_CAR_OWNER + 4 * 4, 2);
    EXPECT_EQ(call(SLOT_VALUE, {4}), 2u);
    EXPECT_EQ(call(SLOT_VALUE, {15}), 0xffffffffu);
}

TEST_F(Players, IdsAndCarsGoToTheCarRecordsAndTheSetUp)
{
    three_players();
    g_wr32(node(2) + KN_WORDS, 0x10b);
    call(BIND_IDS);
    call(PLAYER_BYTES);
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(g_rd32(GN_HUMAN_CARS + GN_HUMAN_CAR_SIZE * i + GN_CAR_PLAYER_ID), g_rd32(node(int(i)) + KN_KEY));
    EXPECT_EQ(g_rd8(GN_SETUP_CARS + 2), 0x0bu);
    EXPECT_EQ(g_rd8(GN_SETUP_CARS + 0), 0xffu);
}

TEST_F(Players, MemberDataIsCopiedIntoThePlayersWithSlotsByIndex)
{
    three_players();
    g_wr32(node(1) + KN_SLOT, 5);
    g_wr32(node(1) + KN_WORDS, 3);
    g_wr32(node(2) + KN_SLOT, 6);
    const uint32_t m = call(GF_MEMBER_MODE, {members, kit::NET_HOST_ID, 1});
    ASSERT_NE(m, 0u);
    g_wr32(m + 288, 0x1234);
    const uint32_t w[1] = {GN_SESSION};
    EXPECT_EQ(uint32_t(bind::gen<unlisted_session_copy_players>(w, 1)), players);
    EXPECT_EQ(g_rd32(node(1) + KN_MODE), 1u);
    EXPECT_EQ(g_rd32(node(1) + KN_VALUE), 1u);
    EXPECT_EQ(g_rd32(node(1) + 288), 0x1234u);
    EXPECT_EQ(g_rd32(node(1) + KN_SLOT), 1u);
    EXPECT_EQ(g_rd32(node(1) + KN_WORDS), 0xffffffffu);
    EXPECT_EQ(g_rd32(node(2) + KN_SLOT), 6u) << "a player without a member node is left as it is";
}

TEST_F(Players, ScreenSettersWriteTheirRecords)
{
    struct {
        uint32_t address, arg, record;
        std::vector<uint32_t> words; // from the record's first word
    } cases[] = {
        {0x461f6c, 0, 0x50e5bc, {0, 1}},     {0x461f84, 0, 0x50e5bc, {0, 0}}, {0x465cbc, 0, 0x50f9e4, {1, 0}},
        {0x4671c8, 0, 0x50fa0c, {9, 1, 0, 1}}, {0x467224, 7, 0x50fa0c, {7, 1, 5}}, {0x4684c0, 0, 0x50fa68, {1, 0}},
        {0x4684d8, 0, 0x50fa68, {1, 1}},     {0x469a60, 0, 0x50faa0, {1, 1}}, {0x469a74, 0, 0x50faa0, {1, 0}},
    };
    for (const auto& c : cases) {
        for (uint32_t k = 0; k < 4; k++)
            g_wr32(c.record + 4 * k, 9);
        EXPECT_EQ(call(c.address, {c.arg}), 0u);
        for (size_t k = 0; k < c.words.size(); k++)
            EXPECT_EQ(g_rd32(c.record + 4 * uint32_t(k)), c.words[k]) << std::hex << c.address << " word " << k;
    }
    EXPECT_EQ(call(0x462fe0), 2u);
}

} // namespace
} // namespace players_test
