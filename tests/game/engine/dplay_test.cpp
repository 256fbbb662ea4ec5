// Hosting and joining against a stand-in DirectPlay, the game's own player
// and the data sent with it, the error texts, the numbered player slots and
// the records' accessors.
#include "game/engine/dplay.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "kit/calls.h"
#include "kit/dplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dplay_test {
namespace {

using pf_test::call;
using strings = std::vector<std::string>;

constexpr uint32_t CREATE = 0x4aa524, HOST = 0x4aa690, JOIN = 0x4aa7dc, REPORT_A = 0x4aaa88, REPORT_B = 0x4aaacc,
                   DPERR_NAME = 0x4aac00, SET_GAME_TYPE = 0x4aaa74, STRCPY_PASSWORD = 0x4ac044;
// The 0x8877 codes carry DirectPlay's own number in their low word, so 0xdc is 220 and 0x118 is
// 280; DPERR_GENERIC is the plain E_FAIL.
constexpr uint32_t DPERR_GENERIC = 0x80004005, DPERR_NOSESSIONS = 0x887700dc, DPERR_CANTCREATEPLAYER = 0x8877003c,
                   DPERR_SENDTOOBIG = 0x887700e6, DPERR_USERCANCEL = 0x88770118;

struct Dplay : kit::dplay_process {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(dplay_process::SetUp());
        g_strput(worker + 92, "Arena", 128u);
        g_strput(worker + 220, "pw", 128u);
        g_wr32(worker + 88, 7);
        g_wr32(worker + 476, 9);
        // Byte i holds i modulo 256, so a shifted or cut copy shows. Bytes 0 to 3 are left for the
        // player's id, and the names then overwrite their part of the pattern.
        for (uint32_t i = 4; i < 312u; i++)
            g_wr8(players + 48 + i, uint8_t(i));
        g_strput(players + 68, "ace", 128u);
        g_strput(players + 196, "Ace Driver", 128u);
        ASSERT_EQ(call(CREATE, {session, provider}), 0u);
        dp.calls.clear();
    }
    uint32_t word(uint32_t at) { return g_rd32(session + at); }
    uint32_t desc_word(uint32_t at) const
    {
        return uint32_t(dp.desc[at]) | uint32_t(dp.desc[at + 1]) << 8 | uint32_t(dp.desc[at + 2]) << 16 |
               uint32_t(dp.desc[at + 3]) << 24;
    }
    // A session node as the browser keeps one.
    uint32_t node(uint32_t instance, const std::string& name)
    {
        // The name field runs from 32 to 416, and the two words right behind it are what JOIN
        // copies to worker + 88 and worker + 476.
        const uint32_t n = alloc(464);
        g_wr32(n + 4, instance);
        g_strput(n + 32, name.c_str(), 384u);
        g_wr32(n + 416, 0x11);
        g_wr32(n + 416 + 4, 0x22);
        return n;
    }
    void expect_opened()
    {
        EXPECT_EQ(word(16), 1u);
        EXPECT_EQ(g_rd32(players + 48), 0x1001u) << "the player's id";
        const uint32_t list = word(56);
        ASSERT_NE(list, 0u);
        const uint32_t header[6] = {0, 0, 0, 0, 0, 1};
        for (uint32_t i = 0; i < 6; i++)
            EXPECT_EQ(g_rd32(list + 4 * i), header[i]) << i;
    }
};

TEST_F(Dplay, HostingDescribesTheSessionAndSendsThePlayersData)
{
    EXPECT_EQ(call(HOST, {session}), 0u);
    // The log shows Open's flag, 2 to create and 1 to join, and CreatePlayer's id in hex with its
    // data size in decimal.
    EXPECT_EQ(dp.calls, (strings{"Open(2)", "GetCaps", "CreatePlayer(1001,312)"}));
    EXPECT_EQ(desc_word(0), 80u);
    // 0x44 is host migration, 4, together with keep-alive, 0x40.
    EXPECT_EQ(desc_word(4), 0x44u);
    EXPECT_EQ(desc_word(24), kit::DPLAY_APP_GUID);
    // A host leaves the instance id for DirectPlay to fill in; a joiner has to name the one it
    // wants.
    EXPECT_EQ(desc_word(8), 0u);
    EXPECT_EQ(desc_word(40), 8u);
    EXPECT_EQ(dp.desc_name, "Arena");
    EXPECT_EQ(dp.desc_password, "pw");
    // The user words start at 64: 7 and 9 come from worker + 88 and worker + 476, and the fourth,
    // at 76, is the start time.
    EXPECT_EQ(desc_word(64), 7u);
    EXPECT_EQ(desc_word(64u + 4), 9u);
    EXPECT_EQ(desc_word(64u + 8), 3u);
    const uint32_t started = desc_word(64u + 12);
    EXPECT_EQ(dp.player_short, "ace");
    EXPECT_EQ(dp.player_long, "Ace Driver");
    ASSERT_EQ(dp.player_data.size(), 312u) << "the whole local node goes with the player";
    // The comparison skips the first word, since the id is not settled until CreatePlayer hands it
    // out.
    EXPECT_EQ(std::string(dp.player_data.begin() + 4, dp.player_data.end()),
              kit::guest_bytes(players + 48 + 4, 312u - 4));
    EXPECT_EQ(dp.player_data.back(), uint8_t(312u - 1));
    EXPECT_EQ(word(12), 1u);
    ASSERT_NO_FATAL_FAILURE(expect_opened());

    // Every attempt carries the time it started.
    win("Sleep", {3});
    // The 3 ms sleep keeps the two start times apart; without it both could fall in the same tick
    // and the strict comparison would fail.
    call(HOST, {session});
    EXPECT_GT(desc_word(64u + 12), started);
}

TEST_F(Dplay, JoiningCopiesTheSessionIntoTheBrowsersRecordAndOpensIt)
{
    // Marked as hosting beforehand, so the 0 checked below has to come from JOIN.
    g_wr32(session + 12, 1);
    const uint32_t n = node(0xabc, "Remote");
    EXPECT_EQ(call(JOIN, {session, n}), 0u);
    EXPECT_EQ(dp.calls, (strings{"Open(1)", "CreatePlayer(1001,312)"}));
    EXPECT_EQ(desc_word(0), 80u);
    EXPECT_EQ(desc_word(4), 0u);
    EXPECT_EQ(desc_word(8), 0xabcu);
    EXPECT_EQ(desc_word(24), kit::DPLAY_APP_GUID);
    EXPECT_EQ(dp.desc_password, "pw");
    // The record held Arena, 7 and 9; joining replaces all three but keeps the password, which is
    // the one sent.
    EXPECT_EQ(g_str(worker + 92, 128u), "Remote");
    EXPECT_EQ(g_rd32(worker + 88), 0x11u);
    EXPECT_EQ(g_rd32(worker + 476), 0x22u);
    EXPECT_EQ(word(12), 0u);
    ASSERT_NO_FATAL_FAILURE(expect_opened());
}

// Each row breaks either Open or CreatePlayer and expects the interface released and its word at
// session + 36 cleared. A failed Open is followed by Close when joining but not when hosting, and
// that hosting row is also the one that leaves 0 at session + 24.
TEST_F(Dplay, AFailedHostOrJoinGivesUpTheSessionInterface)
{
    const struct {
        const char* what;
        uint32_t function, open_result, create_player_result, result;
        strings calls;
        uint32_t objects_after;
    } cases[] = {
        {"host, Open fails", HOST, DPERR_GENERIC, 0, DPERR_GENERIC, {"Open(2)", "Release(3A)"}, 0},
        {"host, no player", HOST, 0, DPERR_CANTCREATEPLAYER, DPERR_CANTCREATEPLAYER,
         {"Open(2)", "GetCaps", "CreatePlayer(0,312)", "Close", "Release(3A)"}, 1},
        {"join, Open fails", JOIN, DPERR_NOSESSIONS, 0, DPERR_NOSESSIONS, {"Open(1)", "Close", "Release(3A)"}, 1},
        {"join, no player", JOIN, 0, DPERR_CANTCREATEPLAYER, DPERR_CANTCREATEPLAYER,
         {"Open(1)", "CreatePlayer(0,312)", "Close", "Release(3A)"}, 1},
    };
    for (const auto& c : cases) {
        // The previous row gave up its interface, so every row creates a new one; both results are
        // set again because dp keeps them between rows.
        ASSERT_EQ(call(CREATE, {session, provider}), 0u);
        dp.calls.clear();
        dp.open_result = c.open_result;
        dp.create_player_result = c.create_player_result;
        EXPECT_EQ(call(c.function, {session, node(1, "s")}), c.result) << c.what;
        EXPECT_EQ(dp.calls, c.calls) << c.what;
        EXPECT_EQ(word(36), 0u) << c.what;
        EXPECT_EQ(word(16), 0u) << c.what;
        EXPECT_EQ(word(56), 0u) << c.what;
        EXPECT_EQ(word(24), c.objects_after) << c.what;
        g_wr32(session + 24, 0);
        // Without the objects both refuse at once.
        dp.calls.clear();
        EXPECT_EQ(call(c.function, {session, node(1, "s")}), DP_E_FAIL) << c.what;
        EXPECT_EQ(dp.calls, strings{}) << c.what;
    }
}

// A session that vanishes while the join waits for its host: the join is
// refused and nothing reads the node once Open has begun. Its name, from
// another machine, was cut to the browser's field before.
TEST_F(Dplay, ASessionThatVanishesMidJoinIsRefusedAndItsLongNameWasCut)
{
    const uint32_t n = node(5, std::string(300, 'n'));
    dp.during_open = [&] { g_fill(n, 0xee, 464u); };
    dp.open_result = DPERR_NOSESSIONS;
    EXPECT_EQ(call(JOIN, {session, n}), DPERR_NOSESSIONS);
    EXPECT_EQ(dp.calls, (strings{"Open(1)", "Close", "Release(3A)"}));
    EXPECT_EQ(desc_word(8), 5u);
    // The 128-byte field takes 127 letters and a terminator. Reading up to 500 would show a name
    // that ran on, as the password starts right behind it at 92 + 128 = 220.
    EXPECT_EQ(g_str(worker + 92, 500), std::string(127, 'n'));
    EXPECT_EQ(g_str(worker + 220, 500), "pw") << "the field after the name";
    EXPECT_EQ(g_rd32(worker + 88), 0x11u);
    EXPECT_EQ(g_rd32(worker + 476), 0x22u);
}

TEST_F(Dplay, NewPlayersAreAllowedOrRefusedThroughTheFirstObject)
{
    for (uint32_t at : {REPORT_A, REPORT_B}) {
        dp.calls.clear();
        call(at, {session, 1});
        call(at, {session, 0});
        EXPECT_EQ(dp.calls, (strings{"EnableNewPlayers(1)", "EnableNewPlayers(0)"}));
    }
    g_wr32(session + 36, 0);
    dp.calls.clear();
    call(REPORT_A, {session, 1});
    EXPECT_EQ(dp.calls, strings{});
}

TEST_F(Dplay, ResultCodesGetTheGamesTexts)
{
    const struct {
        uint32_t code, text;
    } cases[] = {
        {DPERR_GENERIC, 0x4e347e},
        {DPERR_USERCANCEL, 0x4e3371},
        {DPERR_NOSESSIONS, 0x4e33c6},
        {DPERR_SENDTOOBIG, 0x4e3541},
        // The rest of the table, whole.
        {0x80004001, 0x4e3382}, {0x8007000e, 0x4e33b4}, {0x80070057, 0x4e3444}, {0x88770005, 0x4e3501},
        {0x8877000a, 0x4e352e}, {0x88770014, 0x4e351a}, {0x8877001e, 0x4e34ec}, {0x88770028, 0x4e34cd},
        {0x8877003c, 0x4e34b6}, {0x88770050, 0x4e349c}, {0x8877005a, 0x4e348c}, {0x88770078, 0x4e346b},
        {0x88770082, 0x4e3458}, {0x88770096, 0x4e3430}, {0x887700a0, 0x4e3423}, {0x887700aa, 0x4e3410},
        {0x887700be, 0x4e33ff}, {0x887700c8, 0x4e33e7}, {0x887700d2, 0x4e33d7}, {0x887700f0, 0x4e33a6},
        {0x887700fa, 0x4e3394}, {0x8877010e, 0x4e34e1},
    };
    const uint32_t record = scratch.alloc(4 + 128);
    for (const auto& c : cases) {
        // The test supplies each text itself, 12 characters and a terminator, just before its own
        // check. Writing them all beforehand would not work: 0x4e34e1 and 0x4e34ec are 11 bytes
        // apart, so one text would run into the other.
        g_strput(c.text, ("text " + std::to_string(c.text)).c_str(), 16);
        g_strput(record + 4, "old", 4);
        call(DPERR_NAME, {record, c.code});
        EXPECT_EQ(g_rd32(record), c.code);
        EXPECT_EQ(g_str(record + 4, 100), "text " + std::to_string(c.text));
    }
    g_strput(record + 4, "old", 4);
    call(DPERR_NAME, {record, 0});
    EXPECT_EQ(g_rd32(record), 0u);
    EXPECT_EQ(g_str(record + 4, 100), "old") << "code 0 writes only the code";
}

TEST_F(Dplay, AccessorsReachTheirFields)
{
    const uint32_t text = scratch.str("secret");
    EXPECT_EQ(call(STRCPY_PASSWORD, {worker, text}), worker);
    EXPECT_EQ(g_str(worker + 220, 100), "secret");
    EXPECT_EQ(call(SET_GAME_TYPE, {session, 4}), worker);
    EXPECT_EQ(g_rd32(session + 28), 4u);
    EXPECT_EQ(g_rd32(worker + 88), 4u);
    // Two rows expect the 4 that SET_GAME_TYPE has just stored, one of them over the 7 SetUp left
    // at worker + 88, so the setter has to run first.
    const struct {
        uint32_t address, argument, result;
    } cases[] = {
        {0x4aa68c, session, dp.dplay3},      {0x4aaa58, session, 1},          {0x4aaa5c, session, 0},
        {0x4aaa70, session, 4},              {0x4ace88, session, 0},          {0x4ac040, worker, worker + 92},
        {0x4ac06c, worker, worker + 220},    {0x4ac0b8, worker, 4},           {0x4ac0ac, worker, 9},
        {0x4988c8, players, players + 196},  {0x4988e0, players, players + 68},
    };
    g_wr32(worker + 476, 9);
    for (const auto& c : cases)
        EXPECT_EQ(call(c.address, {c.argument}), c.result) << std::hex << c.address;
    EXPECT_EQ(call(0x4aaa60, {session}), session);
    EXPECT_EQ(g_rd32(session + 12), 1u);
    EXPECT_EQ(call(0x4ab72c, {worker, 0x401234}), worker);
    EXPECT_EQ(call(0x4ab734, {worker, 0x405678}), worker);
    EXPECT_EQ(g_rd32(worker + 596), 0x401234u);
    EXPECT_EQ(g_rd32(worker + 600), 0x405678u);
    call(0x4988b4, {players, scratch.str("Long Name")});
    call(0x4988d0, {players, scratch.str("short")});
    EXPECT_EQ(g_str(players + 196, 100), "Long Name");
    EXPECT_EQ(g_str(players + 68, 100), "short");
}

// The slot list's calls are answered here: the search through its own
// function, the message box and the list box only noted.
struct PlayerSlots : Dplay {
    kit::call_log log;
    rt_callbacks cb{};
    uint32_t list = 0;
    // Pushes the node at the head, so the list runs in reverse order of creation. +140 is the
    // active mark, +144 the slot number and +148 the next node.
    uint32_t slot_node(uint32_t slot, uint32_t active)
    {
        const uint32_t n = alloc(152);
        g_wr32(n + 144, slot);
        g_wr32(n + 140, active);
        g_wr32(n + 148, g_rd32(list));
        g_wr32(list, n);
        return n;
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Dplay::SetUp());
        cb = log.callbacks(rt_frame_push(2048));
        // The functions under test make their calls through cb; the search, 4acce0, gets a real
        // answer and everything else gets 0.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) {
            return name == "4acce0" ? find_session_player(&cb, w[0], w[1]) : 0u;
        };
        list = alloc(20);
    }
    void TearDown() override { rt_frame_pop(2048); }
};

TEST_F(PlayerSlots, ActiveSlotsAreListedAndAMissingOneIsReported)
{
    // The list runs 1, 4, 3 and its count is set to 4, so slot 2 has no node, while slot 4 has an
    // inactive one that is neither added nor reported.
    const uint32_t third = slot_node(3, 1), second_inactive = slot_node(4, 0), first = slot_node(1, 1);
    g_wr32(list + 16, 4);
    EXPECT_EQ(slots_each_active(&cb, list, 0x30abc), 4u);
    char add1[64], add3[64];
    snprintf(add1, sizeof add1, "4a53c4(30abc,%x,%x)", first + 4, first);
    snprintf(add3, sizeof add3, "4a53c4(30abc,%x,%x)", third + 4, third);
    EXPECT_EQ(log.starting("4bc660"), strings{"4bc660(1c,2)"}) << "slot 2 is missing";
    EXPECT_EQ(log.starting("4a53c4"), (strings{add1, add3}));
    EXPECT_EQ(find_session_player(&cb, list, 4), second_inactive);
    log.lines.clear();
    // Numbers outside 1 to the count of 4 are reported with 1d, where the gap at slot 2 gave 1c.
    // The second argument is 2 in both reports, so it is not the slot.
    for (uint32_t k : {0u, 5u, 0xffffffffu})
        EXPECT_EQ(find_session_player(&cb, list, k), 0u);
    EXPECT_EQ(log.lines, (strings{"4bc660(1d,2)", "4bc660(1d,2)", "4bc660(1d,2)"}));
}

TEST_F(PlayerSlots, FreeingTheListFreesEveryNodeAndKeepsTheCount)
{
    const uint32_t a = slot_node(2, 1), b = slot_node(1, 1);
    g_wr32(list + 16, 2);
    g_wr32(list + 4, 0x77);
    EXPECT_EQ(node_list_free(&cb, list), list);
    char free_a[32], free_b[32];
    snprintf(free_a, sizeof free_a, "4aa39c(%x)", a);
    snprintf(free_b, sizeof free_b, "4aa39c(%x)", b);
    // b was pushed last and is therefore the head, so it is freed first.
    EXPECT_EQ(log.lines, (strings{free_b, free_a}));
    EXPECT_EQ(g_rd32(list), 0u);
    EXPECT_EQ(g_rd32(list + 4), 0u);
    EXPECT_EQ(g_rd32(list + 16), 2u);
}

} // namespace
} // namespace dplay_test
