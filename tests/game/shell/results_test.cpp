// The single arena's result page and the results table's numbers, with every
// game function they reach a recording stand-in.
#include "game/shell/results.h"

#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/session.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the shell's end-of-round code on guest memory while the game functions it calls are
// replaced by recorders, then checks the recorded calls and the bytes left behind. One fixture
// serves the single arena's result page and the digit writer, the other the tournament's and the
// network's round ends. A test sets up the records and the answers, makes the call, and reads the
// log, the session frame and the set-up. The log grows until it is cleared, so loops that compare
// its lines clear it first. The simulated clock moves when it is read, which turns waiting times
// into counts of calls.
void rt_bind_shell();

namespace results_test {
namespace {

using kit::call_line;

// sessionRun's frame fields and a human car's health, as the tests write and read them.
constexpr uint32_t SF_OVER = 8, SF_NET_END_CAR = 24, SF_DIGITS = 60, SF_PLAYER_WINS = 64, SF_OPPONENT_WINS = 68,
                   SF_CODE = 72, HC_HEALTH = 472;
constexpr uint32_t CHALLENGE_RESULT = 0x474ee4, CD_OBJECT = 0x1100000, CD_TABLE = 0x4e62ac, CD_METHOD_2 = 0x4b931c,
                   BANK = 0x1100100, BANK_TABLE = 0x4e5700, BANK_METHOD_0 = 0x4b9000, BANK_METHOD_1 = 0x4b9010;

struct Results : kit::guest_process {
    kit::call_log log;

    Results()
    {
        bind({rt_bind_shell});
        const struct {
            uint32_t address;
            const char* name;
        } functions[] = {
            {0x4958d8, "en2_screen_get_width"}, {0x4958e4, "en2_screen_get_height"},
            {0x49632c, "en2_hw3d_query_b5f94"}, {CD_METHOD_2, "cd_music_method_2"},
            {0x4b8f48, "pf2_cd_set_volume"},    {0x495b48, "en2_display_lost_life"},
            {0x451f28, "fontPrintCenteredXY"},  {BANK_METHOD_0, "sound_bank_method_0"},
            {0x4b9270, "pf2_sfx_update_thunk"}, {BANK_METHOD_1, "sound_bank_method_1"},
            {0x4b27e6, "crt_sprintf"},          {0x49635c, "en2_hw3d_query_b5fb8"},
            {0x495b14, "en2_display_495b14"},
        };
        for (const auto& f : functions)
            log.stand_in(f.address, f.name);
        // The odd sizes show that the centre is found by whole-number halving: 641 / 2 gives 320
        // and 481 / 2 gives 240, where the title is expected. Functions not named here answer 0.
        log.answer = [](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "en2_screen_get_width")
                return 641;
            return name == "en2_screen_get_height" ? 481 : 0;
        };
        rt_frame_push(16);
        // Methods are reached through pointers, so the whole chain must exist before the call:
        // SH_CD_MUSIC_PTR leads to the object, its word at +8 to the table, and the table's word
        // at +8 to method 2. The sound bank keeps its table pointer at +28 instead.
        g_wr32(SH_CD_MUSIC_PTR, CD_OBJECT);
        g_wr32(CD_OBJECT + 8, CD_TABLE);
        g_wr32(CD_TABLE + 8, CD_METHOD_2);
        g_wr32(SH_SOUND_BANK_PTR, BANK);
        g_wr32(BANK + 28, BANK_TABLE);
        g_wr32(BANK_TABLE, BANK_METHOD_0);
        g_wr32(BANK_TABLE + 4, BANK_METHOD_1);
        g_wr32(SH_CD_VOLUME_FLOOR, uint32_t(-5));
    }
};

// The page reads the flag as a byte and the counts as 16-bit values.
TEST_F(Results, TheResultPageShowsItsTitleSoundAndBothCounts)
{
    // The third row checks the widths. A flag of 0x100 has a low byte of 0 and so gets the same
    // title as a flag of 0, while 0x10004 and 0x20001 must reach crt_sprintf as 4 and 1.
    const struct {
        uint32_t won, wins, losses;
        uint32_t title;
    } cases[] = {{1, 3, 1, 0x4e2531}, {0, 0, 2, 0x4e2539}, {0x100, 0x10004, 0x20001, 0x4e2539}};
    for (const auto& c : cases) {
        log.lines.clear();
        const uint32_t words[] = {0x624ea8, c.won, c.wins, c.losses};
        EXPECT_EQ(rt_call(CHALLENGE_RESULT, words, 4), 0u);
        // Order counts as much as arguments: the counts are formatted into the buffer at 0x9f6920
        // before that address is printed.
        const std::vector<std::string> want = {
            call_line("en2_screen_get_width"),
            call_line("en2_screen_get_height"),
            call_line("en2_hw3d_query_b5f94"),
            call_line("cd_music_method_2", {CD_OBJECT, 2}),
            call_line("pf2_cd_set_volume", {0xc850bc, 0}),
            call_line("en2_display_lost_life", {0}),
            call_line("fontPrintCenteredXY", {6, 320, 240, c.title}),
            call_line("sound_bank_method_0", {BANK, 28, 0, 0, 99, 0xffffffff, 0}),
            call_line("pf2_sfx_update_thunk", {BANK}),
            call_line("sound_bank_method_1", {BANK}),
            call_line("fontPrintCenteredXY", {0, 320, 280, 0x4e2542}),
            call_line("crt_sprintf", {0x9f6920, 0x4e2550, c.wins & 0xffff, c.losses & 0xffff}),
            call_line("fontPrintCenteredXY", {0, 320, 300, 0x9f6920}),
            call_line("en2_hw3d_query_b5fb8"),
            call_line("en2_display_495b14"),
        };
        EXPECT_EQ(log.lines, want) << c.won;
        EXPECT_EQ(g_rd32(SH_CD_VOLUME), 0u); // a floor below 0 counts as 0
    }
}

// The value is cut to its last two digits first and the leading zero dropped afterwards: 123 gives
// 23, and 100 leaves 0, which is written as one digit, not as 00 or an empty text.
TEST_F(Results, DigitsWriteTheLastTwoDecimalDigitsWithoutALeadingZero)
{
    const uint32_t frame = rt_frame_push(SH_SESSION_FRAME);
    const struct {
        int32_t value;
        std::string text;
    } cases[] = {{7, "7"}, {0, "0"}, {42, "42"}, {10, "10"}, {100, "0"}, {123, "23"}, {99, "99"}};
    for (const auto& c : cases) {
        // The writer may touch three bytes at most, two digits and the ending zero byte, so the
        // mark in the fourth must survive. Filling again for each value keeps the end of an
        // earlier text from hiding a missing one.
        g_fill(frame + SF_DIGITS, 0xee, 4);
        sh_results_digits(sh_context(), frame, c.value);
        EXPECT_EQ(g_str(frame + SF_DIGITS, 4), c.text) << c.value;
        EXPECT_EQ(g_rd8(frame + SF_DIGITS + 3), 0xee) << c.value;
    }
    rt_frame_pop(SH_SESSION_FRAME);
}

} // namespace

namespace {

// RESULTS holds eight rows of 12 bytes, 96 in all, indexed by slot: rounds won at +0, times
// destroyed at +4, kills at +8. NAMES is where the tests put the players' names, 32 bytes apart.
constexpr uint32_t SETUP = 0x624ea8, RESULTS = 0x624db8, NAMES = 0x1100400;

// The tournament's and the network's round ends on their own, every game
// function they reach a recording stand-in.
struct RoundEnd : kit::guest_process {
    kit::call_log log;
    uint32_t clock = 0, button = 0; // the clock steps a second a call; button: control 18 held
    uint32_t players = 3, destroyed = 0, kills = 0;
    // slots[i] is the table row of player i and cars[i] that player's car. The game's argument
    // indexes both directly, so they need an entry for each player that players counts.
    std::vector<uint32_t> slots = {0, 1, 2}, cars = {4, 5, 6};
    int not_ready = 1;                 // net_wait_ready answers 0 this many times first
    std::vector<std::string> printed;  // the texts the table printed, as they were then
    uint32_t frame = 0;

    RoundEnd()
    {
        const struct {
            uint32_t address;
            const char* name;
        } functions[] = {
            {0x4958d8, "en2_screen_get_width"}, {0x4958e4, "en2_screen_get_height"},
            {0x47506c, "hud_show_message"},     {0x493038, "en5_clock_us"},
            {0x493748, "en4_input_poll"},       {0x4936ac, "en4_input_check"},
            {0x4575b8, "worldSet502f80"},       {0x4753a4, "level_load_assets"},
            {0x475af8, "car_models_load"},      {0x46fc0c, "flag81_set"},
            {0x45b9c4, "counter_50e0d4_get"},   {0x45b9cc, "counter_50e0b4_get"},
            {0x463514, "session_set_current"},  {0x4632f4, "net_wait_ready"},
            {0x464dec, "net_ask_stats"},        {0x49632c, "en2_hw3d_query_b5f94"},
            {0x495b48, "en2_display_lost_life"}, {0x4ad5e0, "gpu_viewport_select"},
            {0x451f28, "fontPrintCenteredXY"},  {0x4632c8, "session_player_count"},
            {0x464cdc, "player_slot"},          {0x4632e0, "session_call_498634"},
            {0x49635c, "en2_hw3d_query_b5fb8"}, {0x495b14, "en2_display_495b14"},
            {0x463f78, "net_receive_pump"},     {0x458034, "human_car_set_count"},
            {0x464d68, "session_renumber"},     {0x464cf0, "player_name_slot"},
            {0x473160, "playersReset"},
        };
        for (const auto& f : functions)
            log.stand_in(f.address, f.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        rt_frame_push(16);
        frame = rt_frame_push(SH_SESSION_FRAME);
        g_fill(frame, 0, SH_SESSION_FRAME);
        g_fill(SETUP, 0, 52);
        g_fill(RESULTS, 0, 96);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "en2_screen_get_width")
            return 641;
        if (name == "en2_screen_get_height")
            return 481;
        // Time passes here by being read, one second a reading, so a wait of 4 s takes four
        // readings after the one that starts it.
        if (name == "en5_clock_us")
            return clock += 1000000;
        if (name == "en4_input_check")
            return w[0] == 18 ? button : 0;
        if (name == "counter_50e0d4_get")
            return destroyed;
        if (name == "counter_50e0b4_get")
            return kills;
        // The counter runs on below 0 once the refusals are used up, so later waits are answered 1
        // at once until a test sets it again.
        if (name == "net_wait_ready")
            return not_ready-- > 0 ? 0 : 1;
        if (name == "session_player_count")
            return players;
        if (name == "player_slot")
            return slots[w[0]];
        if (name == "session_call_498634")
            return NAMES + 32 * w[0];
        // The extra 0x100 checks that the caller keeps the low byte: car 4 is answered as 0x104
        // and must be stored as 4.
        if (name == "player_name_slot")
            return 0x100 | cars[w[0]]; // the byte is the car
        // The text has to be read during the call. Numbers are printed from the frame's buffer at
        // SF_DIGITS, which the next number overwrites, and a long name is cut only while it is
        // printed.
        if (name == "fontPrintCenteredXY")
            printed.push_back(g_str(w[3], 64));
        return 0;
    }
    void network(uint8_t type, uint8_t level)
    {
        g_wr8(SETUP + 0, type);
        g_wr8(SETUP + 31, level);
        network_round_end(sh_context(), frame, SETUP);
    }
};

TEST_F(RoundEnd, ATournamentArenaEndsTheSessionOrStagesItsExtraRounds)
{
    struct page {
        uint32_t font, text1, text2, text3;
    };
    // Rows three and five differ only in the number of players: with one, car 13 is staged as an
    // extra opponent and the arena reloads; with two, one of them in car 13, the session ends.
    // Level 8 goes in steps set by boss1 and boss2: neither set stages opponent 14, the first
    // alone shows a page and sets the second without a reload, and both end the session.
    const struct {
        uint8_t level, players, car0, car1, difficulty, car13, boss1, boss2;
        std::vector<page> pages;
        uint32_t over;
        uint8_t opponent, opponents, car13_after, boss1_after, boss2_after;
        size_t reloads, boss_music;
        std::vector<std::string> flags;
    } cases[] = {
        {3, 1, 2, 0, 1, 0, 0, 0, {{6, 0x4e279c, 0x4e2790, 0x4e2377}}, 1, 0, 0, 0, 0, 0, 0, 0,
         {"worldSet502f80(0,0)", "worldSet502f80(0,1)"}},
        {12, 1, 2, 0, 1, 0, 0, 0, {{6, 0x4e279c, 0x4e2790, 0x4e2422}}, 1, 0, 0, 0, 0, 0, 0, 0,
         {"worldSet502f80(0,0)", "worldSet502f80(0,1)"}},
        {4, 1, 2, 13, 1, 0, 0, 0, {{2, 0x4e25cf, 0x4e259f, 0x4e2570}}, 0, 13, 1, 1, 0, 0, 1, 0,
         {"worldSet502f80(0,0)", "worldSet502f80(0,1)"}},
        {4, 1, 13, 0, 0, 0, 0, 0, {}, 1, 0, 0, 1, 0, 0, 0, 0, {"worldSet502f80(1,0)", "worldSet502f80(1,1)"}},
        {4, 2, 2, 13, 1, 0, 0, 0, {{6, 0x4e260a, 0x4e25fe, 0x4e23a8}}, 1, 0, 0, 1, 0, 0, 0, 0,
         {"worldSet502f80(0,0)", "worldSet502f80(0,1)"}},
        {4, 1, 2, 0, 0, 1, 0, 0, {}, 1, 0, 0, 1, 0, 0, 0, 0, {"worldSet502f80(1,0)", "worldSet502f80(1,1)"}},
        {8, 1, 2, 0, 1, 0, 0, 0, {{2, 0x4e2670, 0x4e2642, 0x4e261b}}, 0, 14, 1, 0, 1, 0, 1, 1,
         {"worldSet502f80(0,0)", "worldSet502f80(0,1)"}},
        {8, 1, 2, 0, 1, 0, 1, 0, {{2, 0x4e26f6, 0x4e26c6, 0x4e269d}}, 0, 0, 0, 0, 1, 1, 0, 0, {}},
        {8, 1, 2, 0, 1, 0, 1, 1, {{6, 0x4e277f, 0x4e2753, 0x4e2728}}, 1, 0, 0, 0, 1, 1, 0, 0,
         {"worldSet502f80(1,0)", "worldSet502f80(1,1)"}},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        // The step writes its opponent and its flags into the set-up, so without this clearing
        // they would pass for the next row's starting state.
        g_fill(SETUP, 0, 52);
        g_wr32(frame + SF_OVER, 0);
        const uint8_t bytes[][2] = {{31, c.level},     {1, c.players},    {5, c.car0},
                                    {5 + 1, c.car1}, {40, c.difficulty},
                                    {32, c.car13}, {33, c.boss1}, {34, c.boss2}};
        for (const auto& b : bytes)
            g_wr8(SETUP + b[0], b[1]);
        tournament_next(sh_context(), frame, SETUP);
        std::vector<std::string> pages;
        // A page is three lines, 20 apart from y 220 to 260. Only the first line's font varies: 6
        // on the pages that end the session, 2 on those that go on.
        for (const page& p : c.pages)
            pages.push_back(call_line("hud_show_message", {SETUP, p.font, p.text1, 320, 220, 2, p.text2, 320, 240, 2,
                                                            p.text3, 320, 260}));
        // A uint8_t streams as a character, so the level is widened to show as a number in failure
        // messages.
        const int level = c.level;
        EXPECT_EQ(log.starting("hud_show_message("), pages) << level;
        EXPECT_EQ(g_rd32(frame + SF_OVER), c.over) << level;
        EXPECT_EQ(g_rd8(SETUP + 13), c.opponent) << level;
        EXPECT_EQ(g_rd8(SETUP + 2), c.opponents) << level;
        EXPECT_EQ(g_rd8(SETUP + 32), c.car13_after) << level;
        EXPECT_EQ(g_rd8(SETUP + 33), c.boss1_after) << level;
        EXPECT_EQ(g_rd8(SETUP + 34), c.boss2_after) << level;
        EXPECT_EQ(log.starting("level_load_assets(").size(), c.reloads) << level;
        EXPECT_EQ(log.starting("car_models_load(").size(), c.reloads) << level;
        EXPECT_EQ(log.starting("flag81_set(").size(), c.boss_music) << level;
        EXPECT_EQ(log.starting("worldSet502f80("), c.flags) << level;
        // Every page stays at least two seconds.
        if (!c.pages.empty()) {
            EXPECT_GE(log.starting("en5_clock_us(").size(), 3u) << level;
        }
    }
}

// A tournament page waits 2 s for a button and ends by itself after 10 s;
// the network results table 4 s and 6 s. The clock is read once at the start.
TEST_F(RoundEnd, ThePagesAndTheTableWaitTheirLengths)
{
    // The button is held from the start, so it must be ignored until the minimum is over: the
    // tournament page then ends at 1 + 2 = 3 readings, the table at 1 + 4 = 5. A smaller count
    // would mean that the press was taken early.
    const struct {
        bool network;
        uint32_t button;
        size_t clocks;
    } cases[] = {{false, 0, 1 + 10}, {false, 1, 1 + 2}, {true, 0, 1 + 6}, {true, 1, 1 + 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.network << " button " << k.button);
        log.lines.clear();
        button = k.button;
        g_fill(SETUP, 0, 52);
        if (k.network) {
            network(7, 3);
        } else {
            // Level 3 with one player and difficulty 1 shows exactly one page, so the readings
            // counted belong to a single wait.
            g_wr8(SETUP + 31, 3);         // level
            g_wr8(SETUP + 1, 1);          // players
            g_wr8(SETUP + 5, 2);          // the player's car
            g_wr8(SETUP + 40, 1);         // difficulty
            tournament_next(sh_context(), frame, SETUP);
            ASSERT_EQ(log.starting("hud_show_message(").size(), 1u);
        }
        EXPECT_EQ(log.starting("en5_clock_us(").size(), k.clocks);
    }
}

TEST_F(RoundEnd, ANetworkRoundAddsThisMachinesRowAndShowsTheTable)
{
    // Two rounds tell adding from overwriting: destroyed 3 and kills 1 must give 6 and 2. A round
    // counts as won when this machine was not destroyed in it, so the first case wins 2 and the
    // second 0.
    const struct {
        uint32_t destroyed, kills;
        uint32_t won, times, killed; // row 0 after two rounds
    } cases[] = {{0, 2, 2, 0, 4}, {3, 1, 0, 6, 2}};
    for (const auto& c : cases) {
        g_fill(RESULTS, 0, 96);
        destroyed = c.destroyed;
        kills = c.kills;
        network(7, 3);
        network(7, 3);
        EXPECT_EQ(g_rd32(RESULTS + 0), c.won);
        EXPECT_EQ(g_rd32(RESULTS + 4), c.times);
        EXPECT_EQ(g_rd32(RESULTS + 8), c.killed);
    }
    // The table: heads, then each player's name and row of its slot as two-digit numbers.
    g_fill(RESULTS, 0, 96);
    // With the slots set to 0, 2, 1 below, the second player must be shown with row 2, not row 1,
    // and 123 must come out as 23.
    g_wr32(RESULTS + 2 * 12 + 0, 7);
    g_wr32(RESULTS + 2 * 12 + 4, 123);
    g_wr32(RESULTS + 2 * 12 + 8, 42);
    g_write(NAMES, "alpha", 6);
    g_write(NAMES + 32, "a name of twenty char", 22);
    g_write(NAMES + 64, "gamma", 6);
    slots = {0, 2, 1};
    destroyed = 1;
    kills = 0;
    printed.clear();
    log.lines.clear();
    // Two refusals make the wait at point 18 ask three times, and the wait for the level then
    // succeeds at its first question. The log writes arguments in hex, so 18 appears as 12.
    not_ready = 2;
    network(7, 3);
    // Three heads and four prints a player give 3 + 3 * 4 = 15 texts. Row 0 shows 0, 1, 0 because
    // this round is added before the table is drawn. The name of 21 characters is printed as its
    // first 13.
    EXPECT_EQ(printed, (std::vector<std::string>{"", "", "", "alpha", "0", "1", "0", "a name of twe", "7", "23", "42",
                                                 "gamma", "0", "0", "0"}));
    // The name is printed from its own address and cut in place for that print, so it must be
    // whole again afterwards.
    EXPECT_EQ(g_str(NAMES + 32, 64), "a name of twenty char");
    const std::vector<std::string> prints = log.starting("fontPrintCenteredXY(");
    ASSERT_EQ(prints.size(), 15u);
    EXPECT_EQ(prints[0], call_line("fontPrintCenteredXY", {2, 290, 190, 0x4e27ad}));
    EXPECT_EQ(prints[2], call_line("fontPrintCenteredXY", {2, 410, 190, 0x4e27b9}));
    EXPECT_EQ(prints[7], call_line("fontPrintCenteredXY", {2, 200, 220, NAMES + 32}));
    EXPECT_EQ(prints[10], call_line("fontPrintCenteredXY", {2, 410, 220, frame + SF_DIGITS}));
    // Both waits ask until every machine is there: point 18 first, then the level.
    EXPECT_EQ(log.starting("net_wait_ready("),
              (std::vector<std::string>{"net_wait_ready(12)", "net_wait_ready(12)", "net_wait_ready(12)",
                                        "net_wait_ready(3)"}));
    EXPECT_EQ(log.starting("session_set_current("),
              (std::vector<std::string>{"session_set_current(12)", "session_set_current(3)"}));
    EXPECT_EQ(log.starting("net_ask_stats(").size(), 1u);
    EXPECT_EQ(log.starting("playersReset(").size(), 1u);
}

TEST_F(RoundEnd, ANetworkRoundTakesThePlayersAsTheyAreNowAndMovesToTheNextArena)
{
    // Type 5 moves on one arena, skipping 9 (8 goes to 10) and returning from 12 to 1. Type 6
    // reloads the same arena, and type 7 keeps it without a reload. A single remaining player sets
    // SF_OVER, yet the arena still moves on and loads.
    const struct {
        uint8_t type, level;
        uint32_t players;
        uint8_t level_after;
        size_t reloads;
        uint32_t over;
    } cases[] = {
        {5, 3, 3, 4, 1, 0},  {5, 8, 3, 10, 1, 0}, {5, 12, 3, 1, 1, 0}, {6, 8, 3, 8, 1, 0},
        {7, 8, 3, 8, 0, 0},  {5, 2, 1, 3, 1, 1}, {5, 2, 2, 3, 1, 0},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        g_fill(SETUP, 0xee, 52);
        g_wr32(frame + SF_OVER, 0);
        players = c.players;
        slots = {1, 0, 2};
        cars = {4, 5, 6};
        network(c.type, c.level);
        const int type = c.type, level = c.level;
        EXPECT_EQ(g_rd8(SETUP + 31), c.level_after) << type << " " << level;
        EXPECT_EQ(log.starting("level_load_assets(").size(), c.reloads) << type << " " << level;
        EXPECT_EQ(log.starting("car_models_load(").size(), c.reloads) << type << " " << level;
        EXPECT_EQ(log.starting("worldSet502f80(").size(), c.reloads) << type << " " << level;
        EXPECT_EQ(g_rd32(frame + SF_OVER), c.over) << type << " " << level;
        EXPECT_EQ(g_rd8(SETUP + 1), c.players);
        // Player 0 sits in slot 1 with car 4, so offset 5 + 1 holds 4. Player 1 sits in slot 0
        // with car 5, so offset 5 is checked only where there is a second player.
        EXPECT_EQ(g_rd8(SETUP + 5 + 1), 4u); // each player's car at its slot
        if (c.players > 1) {
            EXPECT_EQ(g_rd8(SETUP + 5), 5u);
        }
    }
}

// A slot number past the eight rows is neither written into the set-up (where
// it would land on the computer opponents' cars) nor shown from the table.
TEST_F(RoundEnd, ANetworkSlotPastTheEighthRowIsLeftAlone)
{
    // The players' cars take offsets 5 to 12, one a slot, so slot 9 would be written at 5 + 9 =
    // 14, inside these nine marked bytes.
    g_fill(SETUP + 13, 0xee, 9);
    g_fill(RESULTS, 0, 96);
    g_write(NAMES, "near", 5);
    g_write(NAMES + 32, "far", 4);
    players = 2;
    slots = {0, 9};
    cars = {3, 7};
    network(7, 3);
    EXPECT_EQ(g_rd8(SETUP + 5), 3u);
    for (uint32_t i = 0; i < 9; i++)
        EXPECT_EQ(g_rd8(SETUP + 13 + i), 0xeeu) << i;
    // The far player's name is still printed, but no numbers follow it: row 9 would start at 9 *
    // 12 = 108, past the table's 96 bytes.
    EXPECT_EQ(printed, (std::vector<std::string>{"", "", "", "near", "1", "0", "0", "far"}));
}

} // namespace
} // namespace results_test
