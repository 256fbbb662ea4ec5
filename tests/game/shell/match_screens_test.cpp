// The screens around a match on their own, every game function they reach a
// recording stand-in; the page function through its binding.
#include "game/shell/match_screens.h"

#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/results.h"
#include "game/shell/session.h"
#include "host/gamelib/core_rt.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// Checks the screens before, during and after a match by what they return, what they write to the
// setup block and which game functions they call in what order. The fixture fills in the objects
// and tables the screens look through, and its answers supply the match result, the music volume,
// a clock that moves by itself and a working check of which cars are free. Some tests call the
// screen functions directly with a context from the fixture. Those that go through a guest address
// must first bind the shell and then put recorders at the addresses still without a function.
void rt_bind_shell();

namespace match_screens_test {
namespace {

using kit::call_line;

// The CD object and the sound bank are reached through method tables. The table pointer sits at +8
// of the CD object and at +28 of the bank, and a method is a word in the table, method 1 at +4.
constexpr uint32_t SETUP = 0x624ea8, CD_OBJECT = 0x1100000, CD_TABLE = 0x4e62ac, CD_METHOD_1 = 0x4b9300,
                   BANK = 0x1100100, BANK_TABLE = 0x4e5700, BANK_METHOD_0 = 0x4b9000, BANK_METHOD_1 = 0x4b9010;

const struct {
    uint32_t address;
    const char* name;
} game_functions[] = {
    {0x495890, "en4_display_flip_n"},  {0x475d34, "sessionRun"},          {0x499408, "en7_file_build_path"},
    {0x46f784, "bg_tim_load"},         {0x46f7c4, "bg_tim_draw"},         {0x474154, "timer_wait"},
    {0x495b14, "en2_display_495b14"},  {0x47766c, "carsys_car_is_selectable"}, {0x4751dc, "screenClearScreen"},
    {0x457c80, "roundStart"},          {CD_METHOD_1, "cd_music_method_1"}, {0x46f9dc, "get_music_volume"},
    {0x4b8f48, "pf2_cd_set_volume"},   {BANK_METHOD_0, "sound_bank_method_0"}, {0x4b9270, "pf2_sfx_update_thunk"},
    {BANK_METHOD_1, "sound_bank_method_1"}, {0x49632c, "en2_hw3d_query_b5f94"}, {0x495b48, "en2_display_lost_life"},
    {0x451f28, "fontPrintCenteredXY"}, {0x49635c, "en2_hw3d_query_b5fb8"}, {0x493038, "en5_clock_us"},
    {0x493748, "en4_input_poll"},
};

struct MatchScreens : kit::guest_process {
    kit::call_log log;
    uint32_t session_result = 0, music_volume = 0, clock = 0;
    // Counts the questions about cars, so that a test can show a pick was made without asking.
    int selectable_calls = 0;
    // A 4096-byte guest frame for the screens called directly, which build their file paths in it.
    uint32_t frame = 0;

    MatchScreens()
    {
        for (const auto& f : game_functions)
            log.stand_in(f.address, f.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        rt_frame_push(16);
        frame = rt_frame_push(4096);
        g_fill(SETUP, 0, 52);
        g_wr32(SH_CD_MUSIC_PTR, CD_OBJECT);
        g_wr32(CD_OBJECT + 8, CD_TABLE);
        g_wr32(CD_TABLE + 4, CD_METHOD_1);
        g_wr32(SH_SOUND_BANK_PTR, BANK);
        g_wr32(BANK + 28, BANK_TABLE);
        g_wr32(BANK_TABLE, BANK_METHOD_0);
        g_wr32(BANK_TABLE + 4, BANK_METHOD_1);
        // Fifteen records, for cars 0 to 14, with a film address that gives the car away: 0x4e3004
        // is car 4. Car 15 is left without one, which the ending test uses.
        for (uint32_t car = 0; car < 15; car++)
            g_wr32(SH_ENDING_MOVIES + SH_ENDING_RECORD * car, 0x4e3000 + car);
    }

    // The game's check: cars 12 and 13 wait for their unlock bytes, and a car
    // already among the players or the counted opponent entries is refused.
    uint32_t selectable(uint32_t car)
    {
        if ((car == 12 && g_rd8(0x9f6c1c) == 0) || (car == 13 && g_rd8(0x9f6c1d) == 0))
            return 0;
        for (uint32_t i = 0; i < g_rd8(SETUP + 1); i++)
            if (g_rd8(SETUP + 5 + i) == car)
                return 0;
        // The whole count is searched, including places the pick has not reached yet, so cars left
        // there by an earlier set-up are refused too.
        for (uint32_t i = 0; i < g_rd8(SETUP + 2); i++)
            if (g_rd8(SETUP + 13 + i) == car)
                return 0;
        return 1;
    }
    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "sessionRun")
            return 0x300 | session_result; // only the low byte is the result
        if (name == "carsys_car_is_selectable") {
            selectable_calls++;
            return selectable(w[0]);
        }
        if (name == "get_music_volume")
            return music_volume;
        if (name == "en5_clock_us")
            return clock += 100000;
        return 0;
    }
    // Copies the shell's context and puts the fixture's frame in it. There is one static copy, so
    // the next call refills what an earlier pointer sees.
    const ShellContext* context()
    {
        static ShellContext ctx;
        ctx = *sh_context();
        ctx.frame = frame;
        return &ctx;
    }
};

TEST_F(MatchScreens, TheMatchEndMovesTheTournamentOnOrBackToTheTitle)
{
    // Results 1 and 2 end a tournament: title, level 1. Result 3 moves it on, and the opponents
    // are the new level's count less the players, so level 5 with two players gets 5. Level 8 is
    // the last: type 1 goes to 0x485290, type 2 shows a picture and goes to the title. Type 1 at
    // difficulty 0 already stops with a picture after level 4. Types 5 and 7 return to 0x47a18c,
    // whatever the result here.
    const struct {
        uint8_t type, level, difficulty, players, result;
        uint32_t next;
        uint8_t level_after, opponents_after;
        bool picture;
    } cases[] = {
        {1, 5, 1, 1, 1, 0x4780fc, 1, 0, false},  // tries used up
        {2, 5, 1, 1, 2, 0x4780fc, 1, 0, false},  // quit
        {1, 3, 1, 1, 3, 0x480c08, 4, 6, false},  // won: the next level with its opponents less the players
        {1, 4, 2, 2, 3, 0x480c08, 5, 5, false},
        {2, 7, 0, 1, 3, 0x480c08, 8, 8, false},
        {1, 8, 1, 1, 3, 0x485290, 8, 0, false},
        {2, 8, 1, 1, 3, 0x4780fc, 8, 0, true},
        {1, 4, 0, 1, 3, 0x4780fc, 4, 0, true},
        {5, 3, 0, 3, 8, 0x47a18c, 3, 0, false},
        {7, 3, 0, 3, 2, 0x47a18c, 3, 0, false},
        {3, 3, 0, 1, 2, 0x4780fc, 3, 0, false},
        {0, 3, 0, 1, 1, 0x4780fc, 3, 0, false},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        // Clears the opponent count as well, so a 0 afterwards means that no count was stored.
        g_fill(SETUP, 0, 52);
        g_wr8(SETUP + 0, c.type);
        g_wr8(SETUP + 31, c.level);
        g_wr8(SETUP + 40, c.difficulty);
        g_wr8(SETUP + 1, c.players);
        session_result = c.result;
        // Copied to int because a uint8_t would be streamed into the failure message as a
        // character.
        const int type = c.type, level = c.level;
        EXPECT_EQ(sh_screen_match_end(context()), c.next) << type << " " << level;
        EXPECT_EQ(g_rd8(SETUP + 31), c.level_after) << type << " " << level;
        EXPECT_EQ(g_rd8(SETUP + 2), c.opponents_after) << type << " " << level;
        const std::vector<std::string> first = {call_line("en4_display_flip_n", {0}), call_line("sessionRun", {SETUP})};
        EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 2), first);
        std::vector<std::string> rest(log.lines.begin() + 2, log.lines.end());
        if (!c.picture) {
            EXPECT_TRUE(rest.empty()) << type << " " << level;
        } else if (c.type == 2) {
            // The type 2 picture has its path built 1024 bytes into the frame and is followed by
            // no wait; the type 1 picture uses the frame's start and waits before the last display
            // call.
            EXPECT_EQ(rest, (std::vector<std::string>{call_line("en7_file_build_path", {frame + 1024, 0x4e2acd, 1}),
                                                      call_line("bg_tim_load", {frame + 1024}), call_line("bg_tim_draw"),
                                                      call_line("en2_display_495b14")}));
        } else {
            EXPECT_EQ(rest, (std::vector<std::string>{call_line("en7_file_build_path", {frame, 0x4e2abb, 1}),
                                                      call_line("bg_tim_load", {frame}), call_line("bg_tim_draw"),
                                                      call_line("timer_wait", {5000000, 10000000}),
                                                      call_line("en2_display_495b14")}));
        }
    }
}

TEST_F(MatchScreens, TheTournamentStartPicksDistinctOpponentsAndGoesToTheSaveOrTheGlobe)
{
    const struct {
        // Of these four, type 1 past its first level is the one that goes to 0x47a03c.
        uint8_t type, level;
        uint32_t next;
    } screens[] = {{1, 1, 0x480c8c}, {1, 2, 0x47a03c}, {2, 2, 0x480c8c}, {2, 1, 0x480c8c}};
    // A fixed seed makes the draws the same on each run, so the check for car 12 at the end cannot
    // come and go.
    kx5_srand(7);
    std::set<uint32_t> drawn;
    // Twenty rounds of four set-ups with six opponents make 480 draws, enough for car 12 to turn
    // up among them.
    for (int round = 0; round < 20; round++)
        for (const auto& s : screens) {
            g_fill(SETUP, 0, 52);
            g_wr8(SETUP + 0, s.type);
            g_wr8(SETUP + 31, s.level);
            g_wr8(SETUP + 1, 1);
            g_wr8(SETUP + 5, 5);
            g_wr8(SETUP + 2, 6);
            // Entries the previous set-up left: opponent j never takes one of j .. 5.
            const uint8_t stale[6] = {0, 1, 2, 3, 4, 6};
            g_write(SETUP + 13, stale, 6);
            // Car 12 starts locked. The pick opens it while it draws and must restore the byte,
            // which is checked after each pick.
            g_wr8(0x9f6c1c, 0);
            EXPECT_EQ(sh_match_tournament_start(context()), s.next);
            std::set<uint32_t> cars;
            for (uint32_t j = 0; j < 6; j++) {
                const uint32_t car = g_rd8(SETUP + 13 + j);
                EXPECT_LT(car, 13u);
                EXPECT_NE(car, 5u);
                for (uint32_t k = j + 1; k < 6; k++)
                    EXPECT_NE(car, stale[k]) << j;
                cars.insert(car);
                drawn.insert(car);
            }
            EXPECT_EQ(cars.size(), 6u);
            EXPECT_EQ(g_rd8(0x9f6c1c), 0u); // put back after the pick
        }
    EXPECT_TRUE(drawn.count(12)); // car 12 may be drawn while the pick runs
    // A boss game: the boss alone, nothing drawn.
    g_fill(SETUP, 0, 52);
    g_wr8(SETUP + 33, 1);
    g_wr8(SETUP + 2, 4);
    // The rounds above have counted many questions, so the counter starts again for the boss game.
    selectable_calls = 0;
    sh_pick_opponents(context());
    EXPECT_EQ(g_rd8(SETUP + 13), 14u);
    EXPECT_EQ(g_rd8(SETUP + 13 + 1), 0u);
    EXPECT_EQ(selectable_calls, 0);
}

// Asked for more opponents than there are cars left, the pick takes every car
// that can be taken and lowers the count to them, instead of drawing forever.
TEST_F(MatchScreens, APickForMoreCarsThanAreLeftTakesThoseThatAre)
{
    // There are 13 cars to draw from, 0 to 12, less those of the players: 12 remain for one player
    // and 11 for two. Asking for 13 or 200 is cut to that, while asking for exactly 12 is met in
    // full.
    const struct {
        uint8_t players, opponents, unlock;
        uint8_t picked;
    } cases[] = {{1, 13, 0, 12}, {2, 12, 0, 11}, {1, 200, 1, 12}, {1, 12, 1, 12}};
    for (const auto& c : cases) {
        g_fill(SETUP, 0, 52);
        // 255 is no car, so these nine places refuse nothing. The places after them are still 0
        // from the fill above, which changes nothing either, as car 0 is the first player's.
        g_fill(SETUP + 13, 0xff, 9);
        g_wr8(SETUP + 1, c.players);
        g_wr8(SETUP + 5, 0);
        // Counts as taken just in the case with two players, since the check stops at the player
        // count.
        g_wr8(SETUP + 5 + 1, 1);
        g_wr8(SETUP + 2, c.opponents);
        g_wr8(0x9f6c1c, c.unlock);
        sh_pick_opponents(context());
        const int opponents = c.opponents;
        EXPECT_EQ(g_rd8(SETUP + 2), c.picked) << opponents;
        // The unlock byte has to come back as it was, set or clear, and not simply as 0.
        EXPECT_EQ(g_rd8(0x9f6c1c), c.unlock) << opponents;
    }
}

TEST_F(MatchScreens, TheEndingPlaysEachPlayersMovieAndTheCommonOneThenTheCredits)
{
    g_wr8(SETUP + 1, 3);
    g_wr8(SETUP + 5, 4);
    g_wr8(SETUP + 5 + 1, 9);
    g_wr8(SETUP + 5 + 2, 15); // no record of its own
    EXPECT_EQ(sh_screen_ending(context()), 0x485040u);
    // The third player's car has no film, so the common one at 0x4e2ae0 plays in its place and
    // then once more as the film that closes the ending for all.
    EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("screenClearScreen", {0, 0x4e3004}),
                                                   call_line("screenClearScreen", {0, 0x4e3009}),
                                                   call_line("screenClearScreen", {0, 0x4e2ae0}),
                                                   call_line("screenClearScreen", {0, 0x4e2ae0}),
                                                   call_line("en4_display_flip_n", {0})}));
}

TEST_F(MatchScreens, TheRoundsMusicFollowsTheLevelAndTheVolumeGoesToBothHalves)
{
    // The volume word is volume * 65535 / 100, cut to a whole number and held at 65535;
    // multiplying by 65537 repeats it in the upper 16 bits. So 80 gives 52428, 50 gives 32767 and
    // 250 gives the same as 100. The stored volume is not held at 100, but it is raised to the
    // floor of 30 when the music volume is 0.
    const struct {
        uint8_t type, boss;
        uint32_t level, volume, track, word, cd_volume;
    } cases[] = {
        {1, 0, 5, 80, 6, 52428u * 65537u, 80},  {1, 0, 11, 100, 2, 65535u * 65537u, 100},
        {1, 0, 10, 250, 8, 65535u * 65537u, 250}, {1, 0, 12, 0, 6, 0, 30},
        {0, 1, 3, 50, 10, 32767u * 65537u, 50}, {2, 1, 3, 50, 11, 32767u * 65537u, 50},
        {1, 0, 0x105, 80, 6, 52428u * 65537u, 80}, // the level's low byte
    };
    for (const auto& c : cases) {
        log.lines.clear();
        g_wr8(SETUP + 0, c.type);
        g_wr8(SH_BOSS_MUSIC, c.boss);
        g_wr32(SH_CD_VOLUME_FLOOR, 30);
        music_volume = c.volume;
        bind({rt_bind_shell});
        // After binding, the shell's own functions must stay in place, so a recorder goes just to
        // an address that has none. Replacing the others would test the recorders.
        for (const auto& f : game_functions)
            if (!rt_fn(f.address))
                log.stand_in(f.address, f.name);
        const uint32_t level = c.level;
        EXPECT_EQ(rt_call(0x473f60, &level, 1), 0u);
        // Level 0x105 reaches roundStart as 5 and picks the same track as level 5.
        EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("roundStart", {level & 0xff}),
                                                       call_line("cd_music_method_1", {CD_OBJECT, c.track}),
                                                       call_line("get_music_volume"),
                                                       call_line("pf2_cd_set_volume", {0xc850bc, c.word})}))
            << level;
        EXPECT_EQ(g_rd32(SH_CD_VOLUME), c.cd_volume) << level;
    }
}

TEST_F(MatchScreens, ClearingTheResultsZeroesTheEightRowsOnly)
{
    // Marks 0x70 bytes, eight more than the rows on either side: they run from 0x624db8 up to
    // 0x624e18, 96 bytes or eight times twelve. The marked words just before and just after must
    // survive.
    g_fill(0x624db0, 0x5a, 0x70);
    bind({rt_bind_shell});
    EXPECT_EQ(rt_call(0x4775f8, nullptr, 0), 0u);
    EXPECT_EQ(g_rd32(0x624db4), 0x5a5a5a5au);
    for (uint32_t a = 0x624db8; a < 0x624e18; a += 4)
        EXPECT_EQ(g_rd32(a), 0u) << a;
    EXPECT_EQ(g_rd32(0x624e18), 0x5a5a5a5au);
}

TEST_F(MatchScreens, APageBuildsUpALineEveryHalfSecondWithASoundEachTime)
{
    bind({rt_bind_shell});
    for (const auto& f : game_functions)
        if (!rt_fn(f.address))
            log.stand_in(f.address, f.name);
    // After the setup address come three lines of four words each: colour, text, x and y. The
    // first line's text is 0 here, so it is not drawn, whatever its other words say.
    const uint32_t words[13] = {SETUP, 0, 0, 1, 2, 6, 0x4e2790, 320, 240, 2, 0x4e2308, 320, 260};
    EXPECT_EQ(rt_call(0x47506c, words, 13), 0u);
    const std::vector<std::string> sound = {call_line("sound_bank_method_0", {BANK, 28, 0, 0, 99, 0xffffffff, 0}),
                                            call_line("pf2_sfx_update_thunk", {BANK}),
                                            call_line("sound_bank_method_1", {BANK})};
    const std::vector<std::string> begin = {call_line("en2_hw3d_query_b5f94"), call_line("en2_display_lost_life", {0})};
    const std::vector<std::string> end = {call_line("en2_hw3d_query_b5fb8"), call_line("en2_display_495b14")};
    // The first reading starts the wait. The next four are 100000 to 400000 later and each is
    // followed by an input poll; the fifth reaches 500000, half a second, and ends the wait
    // without a poll.
    std::vector<std::string> pause = {call_line("en5_clock_us")};
    for (int i = 0; i < 4; i++) {
        pause.push_back(call_line("en5_clock_us"));
        pause.push_back(call_line("en4_input_poll"));
    }
    pause.push_back(call_line("en5_clock_us"));
    const std::string line2 = call_line("fontPrintCenteredXY", {6, 320, 240, 0x4e2790});
    const std::string line3 = call_line("fontPrintCenteredXY", {2, 320, 260, 0x4e2308});
    std::vector<std::string> want;
    // Three pages, each redrawn whole with the lines so far: none, then the second, then the
    // second and third. A wait stands between pages, but none follows the last.
    for (const std::vector<std::string>& part :
         {sound, begin, end, pause, sound, begin, {line2}, end, pause, sound, begin, {line2, line3}, end})
        want.insert(want.end(), part.begin(), part.end());
    EXPECT_EQ(log.lines, want);
    // A first line with a text shows on every page; a second without one on none.
    log.lines.clear();
    // The first line now has a text and the second has 0. The second page therefore shows the
    // first line alone, and the third adds the last line, which makes four prints in all.
    const uint32_t other[13] = {SETUP, 3, 0x4e2400, 300, 220, 6, 0, 320, 240, 2, 0x4e2308, 320, 260};
    EXPECT_EQ(rt_call(0x47506c, other, 13), 0u);
    const std::string line1 = call_line("fontPrintCenteredXY", {3, 300, 220, 0x4e2400});
    EXPECT_EQ(log.starting("fontPrintCenteredXY("), (std::vector<std::string>{line1, line1, line1, line3}));
}

} // namespace
} // namespace match_screens_test
