#include "game/engine/session.h"
#include "game/match/game_setup_handlers.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

void rt_bind_match_shell();

namespace game_setup_handlers_test {
namespace {

using kit::call_line;
using namespace mts_shell;

constexpr uint32_t ARENA_NEXT = 0x4685d4, ARENA_PREV = 0x468650, TYPE_7 = 0x4686d4, TYPE_6 = 0x468724,
                   TYPE_5 = 0x468774, INIT_KEYS = 0x45f080, LOAD_JOY = 0x45f1e8;
constexpr uint32_t CLASS = 0x2000000, SET_CHECK_FN = 0x41f000, BUTTONS = 0x2000400, BLOCK = 0x2001000;

uint32_t call(uint32_t a, std::vector<uint32_t> w = {})
{
    return uint32_t(rt_call(a, w.data(), int(w.size())));
}

// Flags and block are read when a handler asks, not when the fixture is made, so a test may change
// them between calls.
struct MatchShell : kit::guest_process {
    kit::call_log log;
    std::set<uint32_t> flags; // typed-code flags that are set
    uint32_t block = 0;

    MatchShell()
    {
        bind({rt_bind_match_shell});
        log.stand_in(gf::pickup_counter_take, "pickupCounterTake");
        log.stand_in(gf::session_game_type_set, "en4_set_1c_via_30");
        log.stand_in(gf::obj_cur_block, "obj_cur_block");
        log.stand_in(SET_CHECK_FN, "set_check");
        // Asking for a flag does not remove it from the set, so repeated questions get the same
        // answer. Using at() makes a call without words throw instead of passing as flag 0.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "pickupCounterTake")
                return uint32_t(flags.count(w.at(0)));
            if (name == "obj_cur_block")
                return block;
            return 0;
        };
        g_wr32(CLASS + SET_CHECK, SET_CHECK_FN);
        // Button i needs both halves: the class pointer at +52 for the indirect call, and its own
        // address in TYPE_BUTTONS[i], where the handlers look it up.
        for (uint32_t i = 0; i < 3; i++) {
            g_wr32(BUTTONS + 0x100 * i + 52, CLASS); // the widget's method table
            g_wr32(TYPE_BUTTONS + 4 * i, BUTTONS + 0x100 * i);
        }
    }
    // The arena one step from `from`.
    uint32_t step(uint32_t fn, uint32_t from)
    {
        // The start arena is written as a full word but the result is read as one byte from
        // EVENT_TYPE, so a case can start from 0xffffff00 and still expect 1.
        g_wr32(CURRENT_ARENA, from);
        call(fn);
        return g_rd8(EVENT_TYPE);
    }
};

// The arena, set-up, button, session and input-table words the handlers
// reach, pinned whole.
TEST(ShellHandlerLayout, TheWordsAndTablesWhole)
{
    // Both sides are widened to 64 bits so that addresses, sizes and offsets fit one list. A
    // failure prints the position in the list, counted from 0.
    const std::pair<int64_t, int64_t> fields[] = {
        {CURRENT_ARENA, 0x50fa70}, {EVENT_TYPE, 0x624ec7}, {GAME_TYPE, 0x624ea8}, {TYPE_BUTTONS, 0x50fa7c},
        {net_session.address(), 0x50f9a8}, {KEY_TABLE, 0x50e5cc}, {KEY_TABLE_SIZE, 256}, {JOY_TABLE, 0x50e6d4}, {JOY_TABLE_SIZE, 49},
        {JOY_OBJECT, 0xa82560}, {SET_CHECK, 208},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(MatchShell, ArenasStepOverThoseOffered)
{
    // Flag 35 offers arena 10 and flag 36 offers 11; with 37 set as well, 12 follows 11. Arena 9
    // is never a result. With only 36 set, next from 8 passes 9 and 10 to reach 11, then wraps to
    // 1.
    const struct {
        std::set<uint32_t> flags;
        uint32_t fn, from, to;
    } cases[] = {
        {{}, ARENA_NEXT, 1, 2},    {{}, ARENA_NEXT, 7, 8},      {{}, ARENA_NEXT, 8, 1},   {{}, ARENA_PREV, 1, 8},
        {{}, ARENA_PREV, 8, 7},    {{}, ARENA_PREV, 2, 1},      {{}, ARENA_PREV, 10, 8},  {{36}, ARENA_NEXT, 8, 11},
        {{36}, ARENA_NEXT, 11, 1}, {{36}, ARENA_NEXT, 10, 11},  {{36}, ARENA_PREV, 1, 11}, {{36}, ARENA_PREV, 11, 8},
        {{35, 36, 37}, ARENA_NEXT, 11, 12}, {{35, 36, 37}, ARENA_NEXT, 12, 1}, {{35, 36, 37}, ARENA_PREV, 10, 8},
        {{35}, ARENA_NEXT, 8, 10},  {{35}, ARENA_PREV, 1, 10},   {{35}, ARENA_NEXT, 10, 1},
        // Stored values out of range still land on an arena.
        {{}, ARENA_NEXT, 0xffffff00, 1}, {{}, ARENA_NEXT, 40, 1}, {{}, ARENA_PREV, 40, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fn == ARENA_NEXT ? "next" : "prev") << " from " << c.from);
        flags = c.flags;
        EXPECT_EQ(step(c.fn, c.from), c.to);
    }
}

TEST_F(MatchShell, ArenasCycleOneToEightAndWithElevenOfferedThroughIt)
{
    std::vector<uint32_t> seen;
    // Each result is the next start, so nine steps from 1 cross the wrap after 8 and finish on 2.
    for (uint32_t a = 1, i = 0; i < 9; i++)
        seen.push_back(a = step(ARENA_NEXT, a));
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 3, 4, 5, 6, 7, 8, 1, 2}));
    flags = {36};
    seen.clear();
    for (uint32_t a = 7, i = 0; i < 4; i++)
        seen.push_back(a = step(ARENA_NEXT, a));
    EXPECT_EQ(seen, (std::vector<uint32_t>{8, 11, 1, 2}));
}

TEST_F(MatchShell, AGameTypeButtonLightsItselfAndDimsTheOtherTwo)
{
    const struct {
        uint32_t fn, type, lit;
    } cases[] = {{TYPE_5, 5, 0}, {TYPE_6, 6, 1}, {TYPE_7, 7, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const uint32_t w = BUTTONS + 0x100 * c.lit;
        // The second press finds the type already set and must make the same calls again. Order
        // counts: session first, then the lit button, then the others by index; for type 6 that is
        // button 1 on, 0 off, 2 off.
        for (int twice = 0; twice < 2; twice++) {
            log.lines.clear();
            call(c.fn, {w});
            EXPECT_EQ(g_rd8(GAME_TYPE), c.type);
            std::vector<std::string> want = {call_line("en4_set_1c_via_30", {0x50f9a8, c.type}),
                                             call_line("set_check", {w, 1})};
            for (uint32_t i = 0; i < 3; i++)
                if (i != c.lit)
                    want.push_back(call_line("set_check", {BUTTONS + 0x100 * i, 0}));
            EXPECT_EQ(log.lines, want);
        }
    }
}

TEST_F(MatchShell, TheKeyTableRefusesEscapeDigitsFunctionKeysAndKeypadPlusAndMinus)
{
    // The filler 7 is neither 0 nor 1, so an entry the handler misses fails the loop below. The
    // one extra byte shows a write past the end.
    g_fill(KEY_TABLE, 7, KEY_TABLE_SIZE + 1);
    call(INIT_KEYS);
    std::set<uint32_t> refused;
    for (uint32_t c = 0; c < KEY_TABLE_SIZE; c++)
        if (g_rd8(KEY_TABLE + c) == 0)
            refused.insert(c);
        else
            EXPECT_EQ(g_rd8(KEY_TABLE + c), 1) << c;
    // The codes that follow are samples; the count of 40 catches a refused code that is not among
    // them.
    EXPECT_EQ(refused.size(), 40u);
    for (uint32_t c : {1u, 2u, 11u, 59u, 68u, 74u, 78u, 87u, 88u})
        EXPECT_TRUE(refused.count(c)) << c;
    for (uint32_t c : {0u, 12u, 13u, 30u, 57u, 200u, 255u})
        EXPECT_FALSE(refused.count(c)) << c;
    EXPECT_NE(g_rd8(KEY_TABLE + KEY_TABLE_SIZE), 0) << "the byte past the table is left alone";
}

TEST_F(MatchShell, TheJoystickTableListsTheInputsOfTheCurrentDevice)
{
    // With block still 0 there is no device, and only entry 0, the input for none, may be set. The
    // byte after the table keeps its 9.
    g_fill(JOY_TABLE, 9, JOY_TABLE_SIZE + 1);
    call(LOAD_JOY);
    EXPECT_EQ(g_rd8(JOY_TABLE), 1);
    for (uint32_t i = 1; i < JOY_TABLE_SIZE; i++)
        EXPECT_EQ(g_rd8(JOY_TABLE + i), 0) << i;
    EXPECT_EQ(g_rd8(JOY_TABLE + JOY_TABLE_SIZE), 9);

    block = BLOCK;
    // The byte at 588 + n switches on input n + 1: the first gives 1 and the one at +31 gives 32.
    // The axis accounts for the pair 35 and 36, the hat for the four from 45 to 48.
    g_wr8(BLOCK + 588, 1);
    g_wr8(BLOCK + 588 + 31, 1);
    g_wr32(BLOCK + 544, 5); // the second axis
    g_wr32(BLOCK + 536, 1); // a hat
    call(LOAD_JOY);
    std::vector<uint32_t> on;
    for (uint32_t i = 0; i < JOY_TABLE_SIZE; i++)
        if (g_rd8(JOY_TABLE + i))
            on.push_back(i);
    EXPECT_EQ(on, (std::vector<uint32_t>{0, 1, 32, 35, 36, 45, 46, 47, 48}));
}

} // namespace
} // namespace game_setup_handlers_test
