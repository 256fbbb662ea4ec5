// The game's players and slots on a synthetic image: the enumeration into the
// player list, renumbering, the car names, the claims' reset and queries and
// the screens' state words.
#include "bind/adapter.h"
#include "game/cars/car_record.h"
#include "game/net/guest_state.h"
#include "game/net/players.h"
#include "game/shell/game_setup.h"
#include "kit/game_net.h"

#include <gtest/gtest.h>

namespace players_test {
namespace {

using pf_test::call;

constexpr uint32_t ENUM_PLAYERS = 0x498508, RENUMBER = 0x464d68, COPY_NAMES = 0x464ef4, SLOTS_RESET = 0x463cc8,
                   ID_BY_SLOT = 0x464e84, SLOT_VALUE = 0x463c9c,
                   SLOT_OF = 0x464cdc, CAR_OF = 0x464cf0, BIND_IDS = 0x463268, PLAYER_BYTES = 0x463bdc;

struct Players : kit::game_net_process {};

// Builds count players with ids 0x100 apart, except that the one at local_at gets the local id.
// With listed(9, 2) the entries start 0x1001, 0x1101, local, 0x1301.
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
    // A record placed at address 0 gives its fields' offsets as addresses: net_player of
    // human_car{0} is 2196, the last word of the 2200 bytes. human_car_at(0) is different, the
    // real address of the first car.
    const std::pair<uint32_t, uint32_t> words[] = {
        {GN_CAR_TAKEN, 0x50f580},   {GN_CAR_OWNER, 0x50f5bc},   {GN_CAR_NAMES, 0x50f8f4},  {gn::car_name::size, 12},
        {GN_STATS_ARRIVED, 0x50f8e0}, {GN_SPAWN_KNOWN, 0x50f8e8}, {GN_RESULTS, 0x624db8},  {player_result::size, 12},
        {the_game_setup.player_cars().address(), 0x624ead},  {human_car_at(0).address(), 0x5030a8},
        {human_car::size, 2200},    {human_car{0}.net_player().address(), 2196},
        {human_car{0}.spawn_point().address(), 520}, {car_record(human_car{0}).stats().health().address(), 472},
        {GN_MSG_BUFFER, 0x50f150}, {GN_SEQ_17, 0x4e7ad8},
        {GN_EPOCH_17, 0x50f560},    {GN_SEQ_34, 0x4e7ad0},      {GN_EPOCH_34, 0x50f550},   {GN_SYNC_READY, 0x50f5fc},
        {GN_SYNC_HELLO, 0x50f64c},  {GN_CUR_POINT, 0x50f8cc},   {GN_PREV_POINT, 0x50f8d0}, {GN_LAST_HELLO, 0x50f8d4},
        {GN_HELLO_CLOCK, 0x50f8d8}, {GN_HOST_ID, 0x4e7ae0},     {GN_MESSAGE_FLAG, 0x50f8dc}, {GN_ANSWER_STARTS, 0x50f8f0},
        {net_session.address(), 0x50f9a8},
    };
    // The pairs carry no names, so the index is what identifies a failing one.
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// The messages' layout, DirectPlay's slots, flags, codes and system messages
// as the layer uses them, and the game functions it calls, pinned whole.
TEST(NetGuestState, TheMessagesDirectPlayAndGameFunctionsWhole)
{
    // The control message's fields are pinned both through offsetof and through the guest view
    // game_message{0}, because the two describe the same bytes and must agree: w16 at 16 and w28
    // at 28 in each. Text begins at 32, right where a control message of 32 bytes ends.
    const std::pair<uint32_t, uint32_t> words[] = {
        {uint32_t(GN_CARS), 15},
        {uint32_t(GN_SLOTS), 8},
        {uint32_t(GN_POINTS), 20},
        {GN_MSG_SIZE, 1024},
        {game_msg_header::size, 12},
        {sync_hello::size, 32},
        {GN_CLASS_CONTROL, 17},
        {GN_CLASS_CAR_STATE, 34},
        {GN_CONTROL_SIZE, 32},
        {uint32_t(offsetof(control_message, w16)), 16},
        {uint32_t(offsetof(control_message, w20)), 20},
        {uint32_t(offsetof(control_message, w24)), 24},
        {uint32_t(offsetof(control_message, w28)), 28},
        {game_message{0}.w16().address(), 16},
        {game_message{0}.w28().address(), 28},
        {game_message::text_at, 32},
        {GN_DP_ENUM_PLAYERS, 0x30},
        {GN_DP_RECEIVE, 0x64},
        {GN_DP_SEND, 0x68},
        {GN_DP_SET_PLAYER_DATA, 0x74},
        {GN_DPERR_BUSY, 0x8877010e},
        {GN_DPERR_NOMESSAGES, 0x887700be},
        {GN_SYS_CREATE, 3},
        {GN_SYS_DESTROY, 5},
        {GN_SYS_HOST, 0x101},
        {GN_SYS_SET_DATA, 0x102},
        {gf::net_is_multiplayer, 0x4632b0},
        {gf::net_send, 0x463e38},
        {gf::net_send_to, 0x463d9c},
        {gf::net_receive_pump, 0x463f78},
        {gf::net_game_msg, 0x46441c},
        {gf::net_system_msg, 0x464088},
        {gf::lobby_removed, 0x4671c8},
        {gf::lobby_start, 0x467224},
        {gf::session_flag, 0x4aaa58},
        {gf::session_hosting, 0x4aaa5c},
        {gf::session_dplay_interface, 0x4aa68c},
        {gf::session_set_hosting, 0x4aaa60},
        {gf::session_close, 0x4aa5b8},
        {gf::thread_stop, 0x4abd38},
        {gf::error_record_init, 0x4aab90},
        {gf::error_done, 0x4aabc4},
        {gf::dperr_name, 0x4aac00},
        {gf::player_count, 0x498968},
        {gf::player_slot_find, 0x498660},
        {gf::table_entry_block, 0x498634},
        {gf::player_car_set, 0x4986f8},
        {gf::table_remove, 0x498820},
        {gf::records_reset, 0x498380},
        {gf::list_find, 0x497c50},
        {gf::keyed_list_set, 0x498194},
        {gf::keyed_list_set_kind, 0x4981e0},
        {gf::keyed_list_set_mode, 0x498250},
        {GF_ENUM_PLAYERS_CB, 0x4989d0},
        {gf::input_poll, 0x493748},
        {gf::input_check, 0x4936ac},
        {gf::clock_us, 0x493038},
        {gf::net_car_state_apply, 0x473714},
        {gf::player_car_reset, 0x45ba64},
        {gf::human_car_by_id, 0x45b988},
        {gf::round_runs, 0x46ca60},
        {gf::carsys_human_get, 0x45afbc},
        {gf::hud_msg_post, 0x436040},
        {gf::human_car_leave, 0x45edd0},
        {gf::netdlg_list_add, 0x4670fc},
        {gf::lobby_chat_list_add_private, 0x467160},
        {gf::net_set_flag, 0x4671e8},
        {gf::widget_set_focus, 0x4a6f80},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// The local player takes slot 0 wherever DirectPlay lists it, and the others count up from 1 in
// listed order. With the local player ninth, players 0 to 6 get slots 1 to 7, player 7 finds no
// room, and the local one still gets slot 0.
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
        // The list holds the local id at +48. It has to be there before the enumeration, which has
        // to tell the local player from the rest.
        g_wr32(players + 48, kit::NET_LOCAL_ID);
        EXPECT_EQ(call(ENUM_PLAYERS, {players, g_rd32(0x50f9a8 + 36)}), 8u);
        for (size_t k = 0; k < c.slots.size(); k++) {
            const uint32_t id = dp.session_players[k].id;
            // The node is searched by id, not by position, so a player that was left out keeps the
            // -1 set here.
            uint32_t found = 0xffffffff;
            for (int i = 0; i < 8; i++)
                if (g_rd32(node(i)) == id)
                    found = g_rd32(node(i) + 276);
            EXPECT_EQ(found, c.slots[k]) << "local at " << c.local_at << ", player " << k;
        }
        // The first listed player is remote in both cases, so it lands in node 1.
        EXPECT_EQ(g_str(node(1) + 20, 200), "p0");
        EXPECT_EQ(g_str(node(1) + 148, 200), "Player 0");
        EXPECT_EQ(g_rd32(node(0) + 280), 5u);
        EXPECT_EQ(g_rd32(node(0) + 304), 0xffffffffu);
    }
}

TEST_F(Players, EnumerationCutsNamesFromOtherMachinesToTheirFields)
{
    dp.session_players = {{0x1101, std::string(300, 'n'), "long"}};
    call(ENUM_PLAYERS, {players, g_rd32(0x50f9a8 + 36)});
    // The first name's field runs from +20 to +148, which is 128 bytes: 127 characters and the
    // terminator. Reading up to 400 bytes would show a missing terminator as a longer string.
    EXPECT_EQ(g_str(node(1) + 20, 400), std::string(127, 'n'));
    // The second name starts directly after the first one's field, so an overlong copy would
    // damage it.
    EXPECT_EQ(g_str(node(1) + 148, 400), "long");
}

// A listed player's node starts clean: no state left from its last player.
TEST_F(Players, EnumerationClearsARemotePlayersWords)
{
    // A word that the enumeration fails to write would read 0x5a5a5a5a, which is none of the
    // expected values. The 312 bytes reach past the last word checked, at +304.
    g_fill(node(1), 0x5a, 312u);
    dp.session_players = {{0x1101, "p", "Player"}};
    call(ENUM_PLAYERS, {players, g_rd32(0x50f9a8 + 36)});
    const std::pair<uint32_t, uint32_t> words[] = {
        {0u, 0x1101}, {4u, 0}, {8u, 0}, {12u, 0}, {276u, 1}, {280u, 5},
        {284, 0xffffffff}, {288, 0xffffffff}, {292, 0xffffffff}, {296, 0xffffffff}, {300, 0xffffffff},
        {304, 0xffffffff},
    };
    for (const auto& [at, want] : words)
        EXPECT_EQ(g_rd32(node(1) + at), want) << at;
}

// Slots 0, 2 and 3 become 0, 1 and 2, and each player's result moves with its slot: 102 goes to
// place 1 and 103 to place 2, while 101 of the empty slot 1 is lost. A move in place has to take
// slot 2 before slot 3, or 103 would overwrite 102 before it was moved.
TEST_F(Players, RenumberingMovesResultsDown)
{
    put_player(0, kit::NET_LOCAL_ID, 0);
    put_player(1, kit::NET_THIRD_ID, 2);
    put_player(2, 0x0401, 3);
    // Results are 12 bytes each; a distinct first word is enough to follow where each one goes.
    for (uint32_t r = 0; r < 4; r++)
        g_wr32(GN_RESULTS + 12 * r, 100 + r);
    EXPECT_EQ(call(RENUMBER), 1u);
    EXPECT_EQ(g_rd32(GN_RESULTS), 100u);
    EXPECT_EQ(g_rd32(GN_RESULTS + 12), 102u);
    EXPECT_EQ(g_rd32(GN_RESULTS + 2 * 12), 103u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(g_rd32(node(i) + 276), uint32_t(i));
}

// An entry is 12 bytes. Eight characters are kept whole; a longer name becomes its first eight,
// three dots and the terminator, which fills the entry exactly.
TEST_F(Players, CarNamesKeepEightCharactersAndCutNine)
{
    // The fill covers the 15 entries and 16 guard bytes on either side, 212 bytes in all.
    g_fill(GN_CAR_NAMES - 16, 0x55, 15 * 12 + 32);
    g_wr32(put_player(0, 1, 0, "abcdefgh") + 284, 3);
    g_wr32(put_player(1, 2, 1, "abcdefghi") + 284, 14);
    // Car -1 would index the 12 bytes before the table and car 15 the 12 bytes after it, both
    // inside the guard bytes.
    g_wr32(put_player(2, 3, 2, "nocar") + 284, 0xffffffff);
    g_wr32(put_player(3, 4, 3, "farcar") + 284, 15);
    call(COPY_NAMES);
    // The length is given because the expected bytes contain a zero. The 0x55 after the terminator
    // shows that a short name leaves the rest of its entry untouched.
    EXPECT_EQ(kit::guest_bytes(GN_CAR_NAMES + 3 * 12, 10), std::string("abcdefgh\0\x55", 10));
    EXPECT_EQ(kit::guest_bytes(GN_CAR_NAMES + 14 * 12, 12), std::string("abcdefgh...\0", 12));
    // Nodes without a car 0..14 write nothing, before or after the table.
    EXPECT_EQ(kit::guest_bytes(GN_CAR_NAMES - 16, 16), std::string(16, '\x55'));
    EXPECT_EQ(kit::guest_bytes(GN_CAR_NAMES + 15 * 12, 16), std::string(16, '\x55'));
}

TEST_F(Players, SlotsResetOnlyInANetworkGame)
{
    // The claim is planted again in each pass. With flag 0 it must survive, and with flag 1 the
    // car becomes free, its owner -1 and the node's word at +304 zero.
    for (uint32_t flag : {0u, 1u}) {
        g_wr32(0x50f9a8 + 24, flag);
        g_wr32(put_player(0, kit::NET_LOCAL_ID, 0) + 304, 2);
        g_wr32(GN_CAR_TAKEN + 4 * 7, 1);
        // Owner 0 is a real slot, which is why a free car is marked with -1 and not with 0.
        g_wr32(GN_CAR_OWNER + 4 * 7, 0);
        call(SLOTS_RESET);
        EXPECT_EQ(g_rd32(GN_CAR_TAKEN + 4 * 7), flag ? 0u : 1u);
        EXPECT_EQ(g_rd32(GN_CAR_OWNER + 4 * 7), flag ? 0xffffffffu : 0u);
        EXPECT_EQ(g_rd32(node(0) + 304), flag ? 0u : 2u);
    }
}

TEST_F(Players, SlotQueriesAnswerMinusOneForNone)
{
    three_players();
    EXPECT_EQ(call(ID_BY_SLOT, {2}), kit::NET_THIRD_ID);
    EXPECT_EQ(call(ID_BY_SLOT, {5}), 0xffffffffu);
    // A waiting message makes the pump visible: the query has to empty the inbox even though car 4
    // has no owner yet.
    deliver(kit::NET_THIRD_ID, kit::net_control(9));
    EXPECT_EQ(call(SLOT_VALUE, {4}), 0xffffffffu);
    EXPECT_TRUE(dp.inbox.empty()) << "the query pumps first";
    g_wr32(GN_CAR_TAKEN + 4 * 4, 1);
    g_wr32(GN_CAR_OWNER + 4 * 4, 2);
    EXPECT_EQ(call(SLOT_VALUE, {4}), 2u);
    // Cars run from 0 to 14, so 15 is the first index past the table and has to be refused before
    // it is read.
    EXPECT_EQ(call(SLOT_VALUE, {15}), 0xffffffffu);
}

// A player's slot and chosen car by its place in the list; none past the list.
TEST_F(Players, SlotAndCarByPlaceInTheList)
{
    g_wr32(put_player(0, kit::NET_LOCAL_ID, 0) + 284, 7);
    // Place, slot and car all differ here, so a routine that mixed up place and slot would fail.
    // Car 0 is a valid choice and must not be taken for none.
    g_wr32(put_player(1, kit::NET_HOST_ID, 5) + 284, 0);
    g_wr32(put_player(2, kit::NET_THIRD_ID, 3) + 284, 12);
    // Place 3 is the first past the three players, and all bits set covers a caller that passes on
    // an earlier answer of none.
    const struct {
        uint32_t place, slot, car;
    } cases[] = {{0, 0, 7}, {1, 5, 0}, {2, 3, 12}, {3, 0xffffffff, 0xffffffff}, {0xffffffff, 0xffffffff, 0xffffffff}};
    for (const auto& c : cases) {
        EXPECT_EQ(call(SLOT_OF, {c.place}), c.slot) << c.place;
        EXPECT_EQ(call(CAR_OF, {c.place}), c.car) << c.place;
    }
}

// The dialog handler calls the method at +200 of the object's table with (object, 0).
TEST_F(Players, TheHandlerCallsTheObjectsMethodAt200)
{
    const uint32_t table = alloc(208), object = alloc(64);
    g_fill(table, 0, 208);
    // The entries on both sides of +200 point to another function, so a call that is off by one
    // entry shows in the log under 467160.
    g_wr32(table + 196, gf::lobby_chat_list_add_private);
    g_wr32(table + 200, gf::netdlg_list_add);
    g_wr32(table + 204, gf::lobby_chat_list_add_private);
    // The object keeps the address of its method table at +52, not at its start.
    g_wr32(object + 52, table);
    EXPECT_EQ(call(0x462d80, {object}), 0u);
    EXPECT_EQ(log.starting("4670fc"), std::vector<std::string>{kit::call_line("4670fc", {object, 0})});
    EXPECT_TRUE(log.starting("467160").empty());
}

TEST_F(Players, IdsAndCarsGoToTheCarRecordsAndTheSetUp)
{
    three_players();
    // The set-up keeps a car in one byte, so 0x10b arrives as its low byte 0x0b.
    g_wr32(node(2) + 284, 0x10b);
    call(BIND_IDS);
    call(PLAYER_BYTES);
    // The car records are 2200 bytes apart and each holds its player's id in the last word, at
    // +2196.
    for (uint32_t i = 0; i < 3; i++)
        EXPECT_EQ(g_rd32(0x5030a8u + 2200 * i + 2196), g_rd32(node(int(i))));
    EXPECT_EQ(the_game_setup.player_cars()[2].get(), 0x0bu);
    EXPECT_EQ(the_game_setup.player_cars()[0].get(), 0xffu);
}

TEST_F(Players, MemberDataIsCopiedIntoThePlayersWithSlotsByIndex)
{
    three_players();
    // Slot 5 and car 3 are planted to be overwritten: after the copy the slot is the node's index,
    // 1, and the car is none.
    g_wr32(node(1) + 276, 5);
    g_wr32(node(1) + 284, 3);
    g_wr32(node(2) + 276, 6);
    // Makes the member's node under the host's id and returns its address, which the next write
    // needs; hence the assertion on zero.
    const uint32_t m = call(gf::keyed_list_set_mode, {members, kit::NET_HOST_ID, 1});
    ASSERT_NE(m, 0u);
    g_wr32(m + 288, 0x1234);
    const uint32_t w[1] = {0x50f9a8u};
    // Called through its generated adapter, which takes the arguments as an array of words, and
    // not through an image address. The answer is the player list itself.
    EXPECT_EQ(uint32_t(bind::gen<unlisted_session_copy_players>(w, 1)), players);
    EXPECT_EQ(g_rd32(node(1) + 12), 1u);
    EXPECT_EQ(g_rd32(node(1) + 8), 1u);
    EXPECT_EQ(g_rd32(node(1) + 288), 0x1234u);
    EXPECT_EQ(g_rd32(node(1) + 276), 1u);
    EXPECT_EQ(g_rd32(node(1) + 284), 0xffffffffu);
    EXPECT_EQ(g_rd32(node(2) + 276), 6u) << "a player without a member node is left as it is";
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
        // The filler 9 makes untouched words visible. 0x4671c8 expects 9 in its first word, so it
        // must leave that one alone, while 0x467224 stores its argument 7 there.
        for (uint32_t k = 0; k < 4; k++)
            g_wr32(c.record + 4 * k, 9);
        EXPECT_EQ(call(c.address, {c.arg}), 0u);
        // Only the words listed for a case are compared; those after them are not checked.
        for (size_t k = 0; k < c.words.size(); k++)
            EXPECT_EQ(g_rd32(c.record + 4 * uint32_t(k)), c.words[k]) << std::hex << c.address << " word " << k;
    }
    EXPECT_EQ(call(0x462fe0), 2u);
}

} // namespace
} // namespace players_test
