// Keyed lists: appending and setting nodes, the player enumeration against a
// stand-in DirectPlay object, names from other machines cut to their fields,
// the eight-slot player record and the list box kept in step with a list.
#include "game/engine/player_lists.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace player_lists_test {
namespace {

using pf_test::call;

// Entry addresses of the keyed-list functions under test; the tests reach them through call(),
// with the list or record address as the first argument.
constexpr uint32_t ADD = 0x497a68, SESSION_ENUM = 0x497c7c, SET = 0x498194,
                   SET_KIND = 0x4981e0, SET_MODE = 0x498250, RECORDS_RESET = 0x498380, FREE_SLOTS = 0x4984e0;
// Fixed guest addresses for the test's own data. LIST holds the 24-byte list header, DPLAY is an
// object whose first word points to DPLAY_TABLE, and RECORD holds the eight-slot record.
constexpr uint32_t LIST = 0x2900000, DPLAY = 0x2900100, DPLAY_TABLE = 0x2900200, GUID = 0x2900300,
                   RECORD = 0x2900400;
constexpr uint32_t ENUM_PLAYERS = 0x41f100;
// The four list-box functions are the addresses box_calls diverts to the host-side box.
// OPERATOR_NEW is called directly, to see which blocks the heap gives out again.
constexpr uint32_t LIST_ADD_ITEM = 0x4a53c4, LIST_DELETE = 0x4a5430, LIST_COUNT = 0x4a54b4, LIST_ITEM_DATA = 0x4a54fc,
                   OPERATOR_NEW = 0x4a8f48;
constexpr uint32_t BOX = 0x30abc;

struct player {
    uint32_t id;
    std::string short_name, long_name;
};
std::vector<player> players;
// What enum_players returns, whatever it has reported, so a test can have players arrive and the
// enumeration still fail.
uint32_t enum_result;
uint32_t enum_args[5];
uint32_t enum_stopped_after;

// EnumPlayers of the stand-in: reports each player with a DPNAME in the
// guest, as DirectPlay does, until the callback stops it.
uint64_t enum_players(const uint32_t* w, int n)
{
    for (int i = 0; i < 5; i++)
        enum_args[i] = rt_arg(w, n, i);
    enum_stopped_after = 0;
    // The name record takes 16 bytes and each text 500, so 1016 of the 1024 bytes are used; every
    // player reuses the same space.
    const uint32_t frame = rt_frame_push(1024);
    for (const player& p : players) {
        const uint32_t dpname = frame, s = frame + 16, l = frame + 16 + 500;
        g_strput(s, p.short_name.c_str(), 500);
        g_strput(l, p.long_name.c_str(), 500);
        g_wr32(dpname, 16);
        dp_name(dpname).short_name() = s;
        dp_name(dpname).long_name() = l;
        // The callback's words are the player's id, the player type, the name record, the flags
        // and the caller's context, which is the fourth argument given to EnumPlayers.
        const uint32_t words[5] = {p.id, 1, dpname, 0, rt_arg(w, n, 3)};
        // Counted before the call, so the player at which the callback stops is included.
        enum_stopped_after++;
        if (rt_call(EN_ENUM_PLAYERS_CB, words, 5) == 0)
            break;
    }
    // Reached after an early stop too, since the loop breaks instead of returning; the frame is
    // released by the same 1024 bytes it took.
    rt_frame_pop(1024);
    return enum_result;
}

// A list box as the widget functions present it: entries of text and data.
struct entry {
    std::string text;
    uint32_t data;
};
std::vector<entry> box;
uint64_t box_add(const uint32_t* w, int n)
{
    // The new entry goes at the end and its index is returned; the box handle in word 0 is ignored
    // because there is just one box.
    box.push_back({g_str(rt_arg(w, n, 1), 256), rt_arg(w, n, 2)});
    return box.size() - 1;
}
uint64_t box_delete(const uint32_t* w, int n)
{
    const uint32_t i = rt_arg(w, n, 1);
    if (i < box.size())
        box.erase(box.begin() + i);
    return box.size();
}
uint64_t box_count(const uint32_t*, int) { return box.size(); }
uint64_t box_data(const uint32_t* w, int n)
{
    // An index past the end gives 0xffffffff instead of reading outside the vector.
    const uint32_t i = rt_arg(w, n, 1);
    return i < box.size() ? box[i].data : 0xffffffff;
}
// The list-box functions go to the box above, every other call on as usual.
uint64_t box_calls(void* user, uint32_t address, const uint32_t* w, int n)
{
    switch (address) {
    case LIST_ADD_ITEM: return box_add(w, n);
    case LIST_DELETE: return box_delete(w, n);
    case LIST_COUNT: return box_count(w, n);
    case LIST_ITEM_DATA: return box_data(w, n);
    default: return rt_call_cb(user, address, w, n);
    }
}

// Starts each test with an empty list in mode 1, an empty box, no players and a DirectPlay object
// whose table leads to enum_players.
struct KeyedList : pf_test::Platform {
    void SetUp() override
    {
        // The texts are poked into the image before start(pe) is given it, so they are in place
        // when the guest code runs.
        mkgame::pe_builder pe = pf_test::platform_image();
        // The names a node starts as and the list box's entry format.
        en_test::poke_text(pe, 0x4e2f58, "");
        en_test::poke_text(pe, 0x4e2f59, "");
        en_test::poke_text(pe, 0x4e2f5a, "* %s");
        en_test::poke_text(pe, 0x4e2f6c, "");
        en_test::poke_text(pe, 0x4e2f6d, "");
        ASSERT_NO_FATAL_FAILURE(start(pe));
        rt_bind(ENUM_PLAYERS, enum_players, "test_enum_players");
        g_wr32(DPLAY, DPLAY_TABLE);
        // Byte offset 48 is entry 12 of the table of four-byte method pointers, the one the list
        // code calls to enumerate players.
        g_wr32(DPLAY_TABLE + 48, ENUM_PLAYERS);
        g_fill(LIST, 0, 24u);
        g_wr32(LIST + 20, 1);
        players.clear();
        enum_result = 0;
        box.clear();
    }
    uint32_t count() { return g_rd32(LIST + 12); }
    std::vector<uint32_t> keys()
    {
        std::vector<uint32_t> k;
        // Follows the next link at offset 308 from the first node. The cap of 30 lies above the
        // 20-node limit, so surplus nodes would still show, yet a list linked into a circle ends
        // the walk.
        for (uint32_t n = g_rd32(LIST); n && k.size() < 30; n = g_rd32(n + 308))
            k.push_back(g_rd32(n));
        return k;
    }
};

// The keyed list's header, its node and the eight-slot record, pinned whole
// through their views.
TEST(KeyedListLayout, TheHeaderAndNodeWhole)
{
    // With each view placed at address 0, a field's address equals its offset, so the table below
    // compares offsets directly.
    const keyed_list l{0};
    const player_node n{0};
    const net_player_list r{0};
    const std::pair<uint32_t, uint32_t> fields[] = {
        {l.first().address(), 0},        {l.last().address(), 4},          {l.cursor().address(), 8},
        {l.count().address(), 12},       {l.enumerated().address(), 16},   {l.enum_mode().address(), 20},
        {keyed_list::size, 24},          {KL_MAX_NODES, 20},               {n.id().address(), 0},
        {n.stale().address(), 4},        {n.present().address(), 8},       {n.host_mode().address(), 12},
        {n.word().address(), 16},        {n.short_name().address(), 20},   {n.long_name().address(), 148},
        {n.slot().address(), 276},       {n.kind().address(), 280},        {n.car().address(), 284},
        {n.member_words().address(), 288}, {n.claim().address(), 304},     {n.next().address(), 308},
        {player_node::size, 312},        {uint32_t(n.short_name().size()), 128}, {r.nodes().address(), 4},
        {r.count().address(), 36},       {r.added().address(), 40},        {r.next_slot().address(), 44},
        {r.local().address(), 48},       {NPL_SLOT_COUNT, 8},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(KeyedList, NewNodesAreAppendedInitialisedAndFoundByTheirKey)
{
    const uint32_t a = call(ADD, {LIST});
    ASSERT_NE(a, 0u);
    EXPECT_EQ(g_rd32(a), 0xffffffffu);
    EXPECT_EQ(g_rd32(a + 276), 0xffffffffu);
    // 284 + 16 is offset 300, the last word before the claim field at 304.
    EXPECT_EQ(g_rd32(a + 284 + 16), 0xffffffffu);
    EXPECT_EQ(g_rd32(a + 308), 0u);
    // Key 7 is not in the list yet, so this appends a second node; the value 100 goes to offset 8.
    const uint32_t b = call(SET, {LIST, 7, 100});
    EXPECT_EQ(g_rd32(a + 308), b);
    EXPECT_EQ(g_rd32(LIST + 4), b);
    EXPECT_EQ(call(SET, {LIST, 7, 200}), b) << "a key set twice keeps its node";
    EXPECT_EQ(g_rd32(b + 8), 200u);
    EXPECT_EQ(count(), 2u);

    // Each row gives the argument passed and the kind, value and mode expected afterwards. From a
    // value of 200, SET_KIND with 3 leaves 200, while with 5 or 2 it writes 1; SET_MODE with 3
    // gives kind 1, value 0 and mode 3.
    const struct {
        uint32_t function, argument, kind, value, mode;
    } cases[] = {
        {SET_KIND, 5, 5, 1, 0}, {SET_KIND, 3, 3, 200, 0}, {SET_KIND, 2, 2, 1, 0},
        {SET_MODE, 1, 4, 1, 1}, {SET_MODE, 3, 1, 0, 3},
    };
    for (const auto& c : cases) {
        // All rows work on the same node, so value and mode are put back first; otherwise a row
        // could pass on what the previous one left.
        g_wr32(b + 8, 200);
        g_wr32(b + 12, 0);
        EXPECT_EQ(call(c.function, {LIST, 7, c.argument}), b);
        EXPECT_EQ(g_rd32(b + 280), c.kind) << c.argument;
        EXPECT_EQ(g_rd32(b + 8), c.value) << c.argument;
        EXPECT_EQ(g_rd32(b + 12), c.mode) << c.argument;
    }
    EXPECT_EQ(count(), 2u);
}

TEST_F(KeyedList, AListTakesTwentyNodes)
{
    for (uint32_t k = 0; k < 20u; k++)
        ASSERT_NE(call(SET, {LIST, k, 1}), 0u);
    EXPECT_EQ(call(ADD, {LIST}), 0u);
    // An unknown key needs a new node, so on a full list these setters return 0 just as ADD does.
    EXPECT_EQ(call(SET, {LIST, 99, 1}), 0u);
    EXPECT_EQ(call(SET_KIND, {LIST, 99, 1}), 0u);
    EXPECT_EQ(call(SET_MODE, {LIST, 99, 1}), 0u);
    EXPECT_EQ(call(SET, {LIST, 19, 5}), g_rd32(LIST + 4)) << "a known key is still set";
    EXPECT_EQ(count(), 20u);
    EXPECT_EQ(keys().size(), 20u);
}

TEST_F(KeyedList, EnumerationsAddReportedPlayersAndDropVanishedOnes)
{
    players = {{11, "ann", "Ann A."}, {22, "bob", "Bob B."}, {33, "cy", "Cy C."}};
    // The result is the number of players reported. Mode 1 passes the GUID on with flags 128; mode
    // 2, further down, passes 0 and flags 32.
    EXPECT_EQ(call(SESSION_ENUM, {LIST, DPLAY, GUID, 1}), 3u);
    EXPECT_EQ(enum_args[0], DPLAY);
    EXPECT_EQ(enum_args[1], GUID);
    EXPECT_EQ(enum_args[2], EN_ENUM_PLAYERS_CB);
    EXPECT_EQ(enum_args[3], LIST);
    EXPECT_EQ(enum_args[4], 128u);
    EXPECT_EQ(keys(), (std::vector<uint32_t>{11, 22, 33}));
    const uint32_t bob = g_rd32(g_rd32(LIST) + 308);
    EXPECT_EQ(g_str(bob + 20, 128), "bob");
    EXPECT_EQ(g_str(bob + 148, 128), "Bob B.");
    EXPECT_EQ(g_rd32(bob + 4), 0u);

    // The first and the last leave: the list stays linked.
    players = {{22, "bob", "Bob B."}};
    EXPECT_EQ(call(SESSION_ENUM, {LIST, DPLAY, GUID, 2}), 1u);
    EXPECT_EQ(enum_args[1], 0u);
    EXPECT_EQ(enum_args[4], 32u);
    EXPECT_EQ(keys(), (std::vector<uint32_t>{22}));
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(g_rd32(LIST + 20), 2u);

    // A failing enumeration keeps every node, marked stale.
    players = {{44, "dee", "Dee D."}};
    enum_result = 0x80004005;
    // One player was reported, so the result is 1 although two nodes remain: 22 was not reported
    // and is stale, but the sweep that would remove it is skipped on failure.
    EXPECT_EQ(call(SESSION_ENUM, {LIST, DPLAY, GUID, 1}), 1u);
    EXPECT_EQ(keys(), (std::vector<uint32_t>{22, 44}));
    EXPECT_EQ(g_rd32(g_rd32(LIST) + 4), 1u);
    // No object, or another mode: nothing asked, nothing removed.
    EXPECT_EQ(call(SESSION_ENUM, {LIST, 0, GUID, 1}), 0u);
    EXPECT_EQ(call(SESSION_ENUM, {LIST, DPLAY, GUID, 3}), 0u);
    EXPECT_EQ(keys(), (std::vector<uint32_t>{22, 44}));
}

TEST_F(KeyedList, NamesFromOtherMachinesAreCutToTheirFields)
{
    players = {{5, std::string(300, 's'), std::string(200, 'l')}};
    ASSERT_EQ(call(SESSION_ENUM, {LIST, DPLAY, GUID, 1}), 1u);
    const uint32_t n = g_rd32(LIST);
    // Reads up to 500 bytes, well past the 128-byte field, so a missing terminator would show up
    // as extra text.
    EXPECT_EQ(g_str(n + 20, 500), std::string(127, 's'));
    EXPECT_EQ(g_str(n + 148, 500), std::string(127, 'l'));
    EXPECT_EQ(g_rd32(n + 276), 0xffffffffu) << "the field after the long name";
    // Players beyond the twentieth stop the enumeration.
    players.clear();
    for (uint32_t i = 0; i < 25; i++)
        players.push_back({100 + i, "p", "P"});
    // The node with key 5 still holds a place while players are reported, so 19 of the 25 fit and
    // the twentieth report is refused. Node 5 is then swept as stale, leaving 19.
    EXPECT_EQ(call(SESSION_ENUM, {LIST, DPLAY, GUID, 1}), 19u) << "the first node went stale";
    EXPECT_EQ(enum_stopped_after, 20u);
    EXPECT_EQ(count(), 19u);
}

TEST_F(KeyedList, TheSlotRecordResetsFromItsFirstSlotAndFreesAllButSlotZero)
{
    uint32_t nodes[8];
    for (uint32_t i = 0; i < 8; i++) {
        nodes[i] = call(ADD, {LIST});
        ASSERT_NE(nodes[i], 0u);
        g_wr32(RECORD + 4 + 4 * i, nodes[i]);
        g_wr32(nodes[i], 50 + i);
        g_wr32(nodes[i] + 8, 9);
        g_wr32(nodes[i] + 280, 3);
        g_strput(nodes[i] + 148, "someone", 128);
    }
    g_wr32(RECORD + 36, 8);
    g_wr32(RECORD + 40, 7);
    // The second argument is the first slot to reset: with 1, slot 0 keeps its key and name, and
    // the next-slot word at offset 44 becomes 1.
    call(RECORDS_RESET, {RECORD, 1});
    EXPECT_EQ(g_rd32(nodes[0]), 50u);
    EXPECT_EQ(g_str(nodes[0] + 148, 128), "someone");
    for (uint32_t i = 1; i < 8; i++) {
        EXPECT_EQ(g_rd32(nodes[i]), 0xffffffffu) << i;
        EXPECT_EQ(g_rd32(nodes[i] + 8), 0u) << i;
        EXPECT_EQ(g_rd32(nodes[i] + 280), 0u) << i;
        EXPECT_EQ(g_str(nodes[i] + 148, 128), "") << i;
    }
    EXPECT_EQ(g_rd32(RECORD + 36), 0u);
    EXPECT_EQ(g_rd32(RECORD + 40), 0u);
    EXPECT_EQ(g_rd32(RECORD + 44), 1u);

    EXPECT_EQ(call(FREE_SLOTS, {RECORD}), RECORD);
    EXPECT_EQ(g_rd32(nodes[0]), 0xffffffffu);
    // The game's heap hands the freed nodes out again, and slot 0's is not among them.
    std::vector<uint32_t> again;
    // 312 is the size of a node, so these seven requests can be met from the seven freed blocks.
    for (int i = 0; i < 7; i++)
        again.push_back(call(OPERATOR_NEW, {312u}));
    // The order in which the heap returns the blocks is not part of the test, so the addresses are
    // sorted before comparing.
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, std::vector<uint32_t>(nodes + 1, nodes + 8));
}

TEST_F(KeyedList, TheListBoxLosesLeftPlayersAndGainsNewOnesAtTheEnd)
{
    rt_callbacks cb = rt_callbacks_for(rt_frame_push(2048));
    // Replaces just the call hook, so the sync's list-box calls reach the host-side box while
    // other addresses still go through rt_call_cb.
    cb.call = box_calls;
    players = {{1, "a", "Ann"}, {2, "b", "Bob"}};
    call(SESSION_ENUM, {LIST, DPLAY, GUID, 1});
    const uint32_t ann = g_rd32(LIST), bob = g_rd32(ann + 308);
    // An entry's data is its node's address. The two unknown entries surround Bob's, so deleting
    // the first shifts the others down and an index advanced too far would miss one.
    box = {{"gone", 0x1234}, {"* Bob", bob}, {"gone too", 0x5678}};
    EXPECT_EQ(session_listbox_sync(&cb, LIST, BOX), 0u);
    ASSERT_EQ(box.size(), 2u);
    EXPECT_EQ(box[0].data, bob);
    EXPECT_EQ(box[1].data, ann);
    EXPECT_EQ(box[1].text, "* Ann");
    session_listbox_sync(&cb, LIST, BOX);
    EXPECT_EQ(box.size(), 2u) << "a second sync changes nothing";
    rt_frame_pop(2048);
}

} // namespace
} // namespace player_lists_test
