// The game set-up getters and the name tables, called as the game calls them.
#include "game/shell/game_setup.h"

#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

void rt_bind_shell();

namespace game_setup_test {
namespace {

// The functions take their words by position, and the level and car tables read the second one;
// the tests put a 0 in front for that reason.
constexpr uint32_t GAME_GET_TYPE = 0x474500, GAME_GET_EVENT_TYPE = 0x474508, GAME_GET_MODE = 0x474510,
                   LEVEL_DISPLAY_NAME = 0x474b8c, LEVEL_SHORT_NAME = 0x474c1c, CAR_DISPLAY_NAME = 0x474d68,
                   TOURNAMENT_OPPONENTS = 0x474e0c, CAR_UNLOCKED = 0x47770c, MENU_CAR_NAME = 0x477b2c,
                   MENU_RANDOM_CAR = 0x477b64, MENU_LEVEL_NAME = 0x477b74;
constexpr uint32_t SESSION_SLOT_VALUE = 0x463c9c;

struct ShellSetup : kit::guest_process {
    kit::call_log log;
    ShellSetup() { bind({rt_bind_shell}); }
    // Passes on exactly as many words as the test lists, so a call with too few words can be tried
    // as well.
    uint32_t call(uint32_t address, std::initializer_list<uint32_t> words)
    {
        const std::vector<uint32_t> w(words);
        return uint32_t(rt_call(address, w.data(), int(w.size())));
    }
};

TEST_F(ShellSetup, GettersReadTheirByteOfTheBlock)
{
    // Each byte holds 0x80 plus its offset, so an answer names the byte it came from: 0x9f is
    // offset 31. With the top bit set, a getter that sign-extended its byte would fail too.
    for (uint32_t k = 0; k < 52; k++)
        g_wr8(0x624ea8 + k, uint8_t(0x80 + k));
    EXPECT_EQ(call(GAME_GET_TYPE, {}), 0x80u);
    EXPECT_EQ(call(GAME_GET_EVENT_TYPE, {}), 0x80u + 31);
    // The eight players' bytes run from offset 23 to 30, just before the level at 31.
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(call(GAME_GET_MODE, {i}), 0x80u + 23 + i) << i;
    }
    EXPECT_EQ(call(GAME_GET_MODE, {}), 0x80u + 23) << "a missing word is player 0";
    // An index whose byte lies past guest memory reads 0.
    g_wr8(0x3ffffff, 0x5c);
    // 0x624ebf is the byte of player 0, so this index lands on 0x3ffffff, the last byte of guest
    // memory. The next index would land on 0x4000000 and must answer 0.
    EXPECT_EQ(call(GAME_GET_MODE, {0x3ffffff - 0x624ebf}), 0x5cu);
    EXPECT_EQ(call(GAME_GET_MODE, {0x4000000 - 0x624ebf}), 0u);
}

// The expected value is the guest address of a text, except in the opponent rows, where it is a
// count.
struct name_case {
    uint32_t function;
    std::vector<uint32_t> words;
    uint32_t text;
};

// The level and car numbers come from the second word (the menu's level text
// from the first), narrowed to a byte.
TEST_F(ShellSetup, NameTablesAnswerEveryNumber)
{
    // The narrowing shows in rows such as level 0x103, which answers as level 3, and car 0x10e,
    // which answers as car 14. A row with a single word leaves the second missing, which reads as
    // 0: level {3} gives the out-of-range text and car {5} gives car 0's name.
    const name_case cases[] = {
        {LEVEL_DISPLAY_NAME, {0, 1}, 0x4e2308},    {LEVEL_DISPLAY_NAME, {0, 8}, 0x4e235a},
        {LEVEL_DISPLAY_NAME, {0, 12}, 0x4e240a},   {LEVEL_DISPLAY_NAME, {0, 0}, 0x4e2422},
        {LEVEL_DISPLAY_NAME, {0, 13}, 0x4e2422},   {LEVEL_DISPLAY_NAME, {0, 0x103}, 0x4e238c},
        {LEVEL_DISPLAY_NAME, {3}, 0x4e2422},       {LEVEL_SHORT_NAME, {0, 1}, 0x4e2430},
        {LEVEL_SHORT_NAME, {0, 4}, 0x4e2458},      {LEVEL_SHORT_NAME, {0, 12}, 0x4e2487},
        {LEVEL_SHORT_NAME, {0, 0}, 0x4e2491},      {LEVEL_SHORT_NAME, {0, 200}, 0x4e2491},
        {CAR_DISPLAY_NAME, {0, 0}, 0x4e249f},      {CAR_DISPLAY_NAME, {0, 12}, 0x4e250e},
        {CAR_DISPLAY_NAME, {0, 13}, 0x4e2507},     {CAR_DISPLAY_NAME, {0, 14}, 0x4e251a},
        {CAR_DISPLAY_NAME, {0, 15}, 0x4e2525},     {CAR_DISPLAY_NAME, {0, 255}, 0x4e2525},
        {CAR_DISPLAY_NAME, {5}, 0x4e249f},         {CAR_DISPLAY_NAME, {0, 0x10e}, 0x4e251a},
        {TOURNAMENT_OPPONENTS, {0, 1}, 7},         {TOURNAMENT_OPPONENTS, {0, 2}, 6},
        {TOURNAMENT_OPPONENTS, {0, 7}, 10},        {TOURNAMENT_OPPONENTS, {0, 8}, 9},
        {TOURNAMENT_OPPONENTS, {0, 9}, 0},         {TOURNAMENT_OPPONENTS, {0, 12}, 0},
        {TOURNAMENT_OPPONENTS, {0, 0}, 0},         {MENU_LEVEL_NAME, {0}, 0x4e2308},
        {MENU_LEVEL_NAME, {11}, 0x4e240a},         {MENU_LEVEL_NAME, {12}, 0x4e2422},
        {MENU_LEVEL_NAME, {0x107}, 0x4e235a},      {MENU_RANDOM_CAR, {}, 0x4e2819},
    };
    for (const name_case& k : cases) {
        const uint32_t got = uint32_t(rt_call(k.function, k.words.data(), int(k.words.size())));
        EXPECT_EQ(got, k.text) << std::hex << k.function << " " << (k.words.empty() ? 0 : k.words.back());
    }
}

// The three level tables and the car names, every row.
TEST_F(ShellSetup, TheNameTablesWhole)
{
    // Entry n - 1 belongs to level n. Level 9 has the same text as an out-of-range number in both
    // name tables, 0x4e2491 short and 0x4e2422 long.
    const uint32_t short_names[12] = {0x4e2430, 0x4e243c, 0x4e2461, 0x4e2458, 0x4e2467, 0x4e2443,
                                      0x4e2470, 0x4e244e, 0x4e2491, 0x4e2478, 0x4e247e, 0x4e2487};
    const uint32_t long_names[12] = {0x4e2308, 0x4e2328, 0x4e238c, 0x4e2377, 0x4e23a8, 0x4e233f,
                                     0x4e23c0, 0x4e235a, 0x4e2422, 0x4e23db, 0x4e23f3, 0x4e240a};
    const uint32_t opponents[12] = {7, 6, 7, 7, 7, 8, 10, 9, 0, 0, 0, 0};
    // The texts do not lie in car order in memory: car 13's is at 0x4e2507, below car 12's at
    // 0x4e250e. The addresses cannot be worked out from the number.
    const uint32_t cars[15] = {0x4e249f, 0x4e24aa, 0x4e24b3, 0x4e24bb, 0x4e24c5, 0x4e24d1, 0x4e24d9, 0x4e24e1,
                               0x4e24ea, 0x4e24f2, 0x4e24f7, 0x4e2500, 0x4e250e, 0x4e2507, 0x4e251a};
    for (uint32_t n = 1; n <= 12; n++) {
        EXPECT_EQ(call(LEVEL_SHORT_NAME, {0, n}), short_names[n - 1]) << n;
        EXPECT_EQ(call(LEVEL_DISPLAY_NAME, {0, n}), long_names[n - 1]) << n;
        // The menu counts levels from 0 and the other tables from 1, so both reach the same text
        // only with this shift.
        EXPECT_EQ(call(MENU_LEVEL_NAME, {n - 1}), long_names[n - 1]) << n;
        EXPECT_EQ(call(TOURNAMENT_OPPONENTS, {0, n}), opponents[n - 1]) << n;
    }
    for (uint32_t car = 0; car < 15; car++)
        EXPECT_EQ(call(CAR_DISPLAY_NAME, {0, car}), cars[car]) << car;
}

// The block's layout that the screens' tests reach through these names.
TEST(GameSetupLayout, TheBlocksFieldsWhole)
{
    const std::pair<uint32_t, uint32_t> fields[] = {
        {GS_CAR_NONE, 255},
        {GS_BOSS_CAR, 14},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
    // The typed view: each field's guest address.
    const game_setup gs = the_game_setup;
    // Array fields are checked at an index above 0, which pins the element size along with the
    // start: tries()[3] at 0x624ec2 means byte elements from 0x624ebf, the byte game_get_mode
    // reads for player 0. The two unlock bytes lie outside the block.
    const std::pair<uint32_t, uint32_t> view[] = {
        {gs.address(), 0x624ea8},
        {game_setup::size, 52},
        {gs.game_type().address(), 0x624ea8},
        {gs.player_count().address(), 0x624ea9},
        {gs.opponent_count().address(), 0x624eaa},
        {gs.first_player_slot().address(), 0x624eab},
        {gs.picking_opponent().address(), 0x624eac},
        {gs.player_cars()[1].address(), 0x624eae},
        {gs.opponent_cars()[2].address(), 0x624eb7},
        {gs.tries()[3].address(), 0x624ec2},
        {gs.level().address(), 0x624ec7},
        {gs.car13_round().address(), 0x624ec8},
        {gs.boss_game().address(), 0x624ec9},
        {gs.boss_second().address(), 0x624eca},
        {gs.word_36().address(), 0x624ecc},
        {gs.difficulty().address(), 0x624ed0},
        {gs.globe_shown().address(), 0x624ed1},
        {gs.player_bytes()[4].address(), 0x624ed6},
        {gs.music_volume().address(), 0x624eda},
        {gs.sound_volume().address(), 0x624edb},
        {car12_unlocked.address(), 0x9f6c1c},
        {car13_unlocked.address(), 0x9f6c1d},
    };
    for (size_t i = 0; i < std::size(view); i++)
        EXPECT_EQ(view[i].first, view[i].second) << std::hex << view[i].second;
}

// Every car but 12 and 13 is open from the start, and each of those two has its own byte, so
// unlocking 12 leaves 13 closed.
TEST_F(ShellSetup, CarsTwelveAndThirteenWaitForTheirUnlockByte)
{
    for (uint32_t car = 0; car <= 14; car++) {
        EXPECT_EQ(call(CAR_UNLOCKED, {car}), car == 12 || car == 13 ? 0u : 1u) << car;
    }
    // Any value but 0 unlocks, and the answer is still a plain 1, not the stored 0x80.
    g_wr8(0x9f6c1c, 0x80);
    EXPECT_EQ(call(CAR_UNLOCKED, {12}), 1u);
    EXPECT_EQ(call(CAR_UNLOCKED, {13}), 0u);
    g_wr8(0x9f6c1d, 1);
    EXPECT_EQ(call(CAR_UNLOCKED, {13}), 1u);
    EXPECT_EQ(call(CAR_UNLOCKED, {12 + 0x100}), 1u) << "the whole word names the car";
}

// One game type with one answer of the session, the text the menu must show and whether the
// session may be asked at all.
struct taken_case {
    uint8_t type;
    uint32_t slot; // what the session says of the car
    uint32_t text;
    bool asked;
};

TEST_F(ShellSetup, InANetworkGameATakenCarShowsTheTakenText)
{
    uint32_t slot = 0;
    log.stand_in(SESSION_SLOT_VALUE, "session_slot_value");
    log.answer = [&](const std::string&, const std::vector<uint32_t>&) { return slot; };
    // Types 5, 6 and 7 ask the session, while 1, 4 and 8 do not and show the car's name even
    // though the slot would say taken. Only 0xffffffff means a free car; slot 0 counts as taken.
    const taken_case cases[] = {
        {5, 0xffffffff, 0x4e24b3, true}, {5, 2, 0x4e280c, true}, {6, 0, 0x4e280c, true},
        {7, 1, 0x4e280c, true},         {4, 1, 0x4e24b3, false}, {1, 1, 0x4e24b3, false},
        {8, 1, 0x4e24b3, false},
    };
    for (const taken_case& k : cases) {
        g_wr8(0x624ea8, k.type);
        slot = k.slot;
        // Cleared for each case, so the comparison below sees this call's question alone.
        log.lines.clear();
        EXPECT_EQ(call(MENU_CAR_NAME, {2}), k.text) << int(k.type) << " " << k.slot;
        EXPECT_EQ(log.lines, k.asked ? std::vector<std::string>{"session_slot_value(2)"} : std::vector<std::string>{});
    }
    // Back to a type that does not ask the session, so the answer depends on the car number only:
    // 0x10e narrows to 14.
    g_wr8(0x624ea8, 1);
    EXPECT_EQ(call(MENU_CAR_NAME, {0x10e}), 0x4e251a) << "the name of the car's low byte";
}

} // namespace
} // namespace game_setup_test
