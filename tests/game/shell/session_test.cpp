// The session run with a scripted match loop, or the real one over stand-ins:
// every other game function it reaches is a recording stand-in, and the round
// ends are the results module's own.
#include "game/shell/session.h"

#include "game/cars/car_record.h"

#include "game/cars/car.h"
#include "game/combat/round.h"
#include "game/match/event_queue.h"
#include "game/shell/game_flow.h"
#include "game/shell/level_loader.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_shell();
void rt_bind_match_rt();
void rt_bind_match_mt2_rt();
void rt_bind_match_mt2_world();
void rt_bind_combat_b();

namespace session_test {
namespace {

using kit::call_line;

// sessionRun's frame fields and a human car's health, as the tests write and read them.
constexpr uint32_t SF_OVER = 8, SF_NET_END_CAR = 24, SF_DIGITS = 60, SF_PLAYER_WINS = 64, SF_OPPONENT_WINS = 68,
                   SF_CODE = 72, HC_HEALTH = 472;
constexpr uint32_t SETUP = 0x624ea8, CD_OBJECT = 0x1100000, CD_TABLE = 0x4e62ac, CD_METHOD_2 = 0x4b931c,
                   CD_METHOD_1 = 0x4b9300, BANK_TABLE = 0x4e5700, BANK_METHOD_0 = 0x4b9000, BANK_METHOD_1 = 0x4b9010,
                   BANK = 0x1100100, HUMAN_CAR = 0x5030a8, PLAYER_NAME = 0x1100200;

const struct {
    uint32_t address;
    const char* name;
} game_functions[] = {
    {0x4936ac, "en4_input_check"},  {0x493748, "en4_input_poll"},      {0x45c328, "game_set_mode"},
    {0x4632b0, "net_is_multiplayer"}, {0x464d68, "session_renumber"},  {0x463268, "session_bind_ids"},
    {0x4632c8, "session_player_count"}, {0x458034, "human_car_set_count"}, {0x45b370, "carsys_ai_set_difficulty"},
    {0x49e0c0, "en2_input_mode_set"}, {0x49ea68, "subsys_render_mode"}, {0x4753a4, "level_load_assets"},
    {0x475af8, "car_models_load"},  {0x4b3d80, "pf3_ddraw_init"},      {0x495af8, "en2_display_mode"},
    {0x46c17c, "settings_load"},    {0x46b354, "pause_menu_init"},     {0x473f60, "roundStartMusic"},
    {0x451458, "fxSpritesReset"},   {0x47312c, "sound_stop_if_on"},    {0x452d48, "fontColorByteSet"},
    {0x46c6fc, "rtMainLoop"},       {CD_METHOD_2, "cd_music_method_2"}, {0x4b8f48, "pf2_cd_set_volume"},
    {0x46cb44, "rt_events_reset"},  {0x452d28, "game_set_palette_mode"}, {0x4575b8, "worldSet502f80"},
    {0x47506c, "hud_show_message"}, {0x4958d8, "en2_screen_get_width"}, {0x4958e4, "en2_screen_get_height"},
    {0x493038, "en5_clock_us"},     {0x45afbc, "carsys_human_get"},    {0x45ba64, "playerCarReset"},
    {0x46c384, "settings_save"},    {0x46c5fc, "detail_set_high"},     {0x496304, "en2_display_width"},
    {0x46fc14, "flag81_clear"},     {0x458004, "carsys_world_teardown"}, {0x474ee4, "screenChallengeResult"},
    {0x46fc0c, "flag81_set"},       {0x45b9c4, "counter_50e0d4_get"},  {0x45b9cc, "counter_50e0b4_get"},
    {0x463514, "session_set_current"}, {0x4632f4, "net_wait_ready"},   {0x464dec, "net_ask_stats"},
    {0x4ad5e0, "gpu_viewport_select"}, {0x464cdc, "player_slot"},      {0x4632e0, "session_call_498634"},
    {0x463f78, "net_receive_pump"}, {0x464cf0, "player_name_slot"},    {0x473160, "playersReset"},
    {0x451f28, "fontPrintCenteredXY"}, {0x49632c, "en2_hw3d_query_b5f94"}, {0x49635c, "en2_hw3d_query_b5fb8"},
    {0x495b48, "en2_display_lost_life"}, {0x495b14, "en2_display_495b14"}, {0x457c80, "roundStart"},
    {0x46f9dc, "get_music_volume"}, {CD_METHOD_1, "cd_music_method_1"}, {0x4b9270, "pf2_sfx_update_thunk"},
    {BANK_METHOD_0, "sound_bank_method_0"}, {BANK_METHOD_1, "sound_bank_method_1"},
};

struct SessionRun : kit::guest_process {
    kit::call_log log;
    kit::match_frames frames; // the match loop's callees, where it runs for real
    std::deque<uint32_t> codes; // what each round of the match loop ends with
    uint8_t type = 3;
    bool network = false;
    int held = 0;              // readings of control 7 that say it is held
    uint32_t clock = 0, clock_step = 500000;
    uint32_t pressed = 0;      // the control that reads as pressed, 0 for none
    int32_t health = 100;

    SessionRun()
    {
        for (const auto& f : game_functions)
            log.stand_in(f.address, f.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        rt_frame_push(16); // the frame stack as the game's thread has it
        g_wr32(SH_CD_MUSIC_PTR, CD_OBJECT);
        g_wr32(CD_OBJECT + 8, CD_TABLE);
        g_wr32(CD_TABLE + 4, CD_METHOD_1);
        g_wr32(CD_TABLE + 8, CD_METHOD_2);
        g_wr32(SH_SOUND_BANK_PTR, BANK);
        g_wr32(BANK + 28, BANK_TABLE);
        g_wr32(BANK_TABLE, BANK_METHOD_0);
        g_wr32(BANK_TABLE + 4, BANK_METHOD_1);
        g_wr32(SH_CD_VOLUME_FLOOR, 30);
        g_write(PLAYER_NAME, "player", 7);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "en4_input_check") {
            if (w[0] == 7)
                return held-- > 0 ? 0x100 | 1 : 0x100; // the state is the low byte
            return pressed && w[0] == pressed ? 0x100 | 1 : 0x100;
        }
        if (name == "rtMainLoop") {
            if (log.starting("rtMainLoop(").size() > 50) {
                ADD_FAILURE() << "the session does not end";
                return 2;
            }
            if (codes.empty())
                return type == 0 ? 1 : 2;
            const uint32_t c = codes.front();
            codes.pop_front();
            return 0xab00 | c; // only the low byte is the code
        }
        if (name == "net_is_multiplayer")
            return network ? 1 : 0;
        if (name == "session_player_count")
            return 4;
        if (name == "net_wait_ready")
            return 1;
        if (name == "session_call_498634")
            return PLAYER_NAME;
        if (name == "en5_clock_us")
            return clock += clock_step;
        if (name == "en2_screen_get_width")
            return 641;
        if (name == "en2_screen_get_height")
            return 481;
        if (name == "carsys_human_get") {
            g_wr32(HUMAN_CAR + HC_HEALTH, uint32_t(health));
            return HUMAN_CAR;
        }
        return frames.reply(name);
    }

    // staged: the tournament's extra-round bytes as the session finds them.
    uint32_t run(uint8_t tries = 3, uint8_t level = 5, uint8_t staged = 1)
    {
        g_fill(SETUP, 0, 52);
        g_wr8(SETUP + 0, type);
        g_wr8(SETUP + 1, 1);
        g_wr8(SETUP + 23, tries);
        g_wr8(SETUP + 31, level);
        g_wr8(SETUP + 40, 2);
        for (uint32_t at : {32, 33, 34})
            g_wr8(SETUP + at, staged);
        frame = rt_frame_push(SH_SESSION_FRAME);
        g_fill(frame, 0xee, SH_SESSION_FRAME);
        const uint32_t r = session_run(sh_context(), frame, SETUP);
        rt_frame_pop(SH_SESSION_FRAME);
        return r;
    }
    uint32_t frame = 0;
    // The shell's table and these bound for real: its loader's rows over
    // stand-ins of what they call, and stand-ins for what no table binds;
    // the named functions that a table binds are watched.
    // loop_callees: the real match loop's callees keep their own names.
    void bind_shell(std::initializer_list<rt_table_fn> more, bool loop_callees = false)
    {
        bind({rt_bind_shell});
        for (rt_table_fn table : more)
            table();
        if (loop_callees)
            frames.stand_in_callees(log);
        for (const auto& f : game_functions)
            if (rt_fn(f.address))
                log.watch(f.address, f.name);
            else
                log.stand_in(f.address, f.name);
        for (uint32_t a : {0x4b9150u, 0x49ee90u, 0x4b27e6u, 0x499408u, 0x498b38u, 0x498bb8u, 0x498cb0u, 0x496fd8u,
                           0x4575c0u, 0x46cb9cu, 0x496718u, 0x494610u, 0x49456cu, 0x44f130u, 0x412dacu, 0x413960u,
                           0x4133d0u, 0x497390u, 0x452d90u, 0x4707f8u, 0x492df4u, 0x489a00u, 0x4a129cu, 0x493aa4u,
                           0x499960u, 0x449844u, 0x470b20u, 0x47129cu, 0x495328u, 0x45029cu, 0x453b68u, 0x447d30u,
                           0x410700u, 0x4576a8u, 0x46c3f4u})
            if (!rt_fn(a))
                log.stand_in(a, "loader_" + std::to_string(a));
            else if (a == 0x44f130u) // this image holds no level object tree
                log.stand_in_over(a, "loader_" + std::to_string(a));
    }
    // One tournament try at level 0 through the binding, which takes its own
    // frame; the won arena's page ends the session.
    uint32_t run_bound()
    {
        g_fill(SETUP, 0, 52);
        g_wr8(SETUP + 0, 1);
        g_wr8(SETUP + 23, 1);
        const uint32_t top = rt_frame_top();
        const uint32_t r = uint32_t(rt_call(0x475d34, &SETUP, 1));
        EXPECT_EQ(rt_frame_top(), top);
        return r;
    }
    size_t count(const std::string& line) const
    {
        size_t n = 0;
        for (const std::string& l : log.lines)
            n += l == line;
        return n;
    }
    // The lines from the first round's start to the end.
    std::vector<std::string> from(const std::string& first) const
    {
        for (size_t i = 0; i < log.lines.size(); i++)
            if (log.lines[i] == first)
                return {log.lines.begin() + long(i), log.lines.end()};
        return {};
    }
};

std::vector<std::string> round_lines(uint32_t level)
{
    return {call_line("roundStartMusic", {level}), call_line("fxSpritesReset"),
            call_line("sound_stop_if_on", {BANK}), call_line("fontColorByteSet", {6}),
            call_line("fontColorByteSet", {2}),   call_line("fontColorByteSet", {0}),
            call_line("rtMainLoop"),              call_line("cd_music_method_2", {CD_OBJECT, 2}),
            call_line("pf2_cd_set_volume", {0xc850bc, 0}), call_line("sound_stop_if_on", {BANK}),
            call_line("rt_events_reset"),         call_line("game_set_palette_mode"),
            call_line("game_set_palette_mode"),   call_line("game_set_palette_mode")};
}

std::vector<std::string> end_lines()
{
    return {call_line("settings_save"),
            call_line("detail_set_high"),
            call_line("pf3_ddraw_init", {0xc84840, 0, 16}),
            call_line("en2_display_mode", {0}),
            call_line("en2_display_width", {640, 480, 16}),
            call_line("en2_input_mode_set", {0}),
            call_line("subsys_render_mode", {1}),
            call_line("fontColorByteSet", {6}),
            call_line("fontColorByteSet", {2}),
            call_line("fontColorByteSet", {0}),
            call_line("flag81_clear"),
            call_line("carsys_world_teardown")};
}

// The session's frame, its CD words, its text and the car field it reads,
// pinned whole.
TEST(SessionLayout, TheFrameAndWordsWhole)
{
    const session_frame f{0x1000};
    const std::pair<int64_t, int64_t> fields[] = {
        {SH_SESSION_FRAME, 80},
        {f.setup().address(), 0x1000 + 4},
        {f.over().address(), 0x1000 + 8},
        {f.net_end_car().address(), 0x1000 + 24},
        {f.digits().address(), 0x1000 + 60},
        {f.player_wins().address(), 0x1000 + 64},
        {f.opponent_wins().address(), 0x1000 + 68},
        {f.code().address(), 0x1000 + 72},
        {SH_CD_VOLUME, 0xc85098},
        {SH_CD_VOLUME_FLOOR, 0xc8507c},
        {T_TRIES_OUT, 0x4e2566},
        {car_record{0, true}.stats().health().address(), 472},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(SessionRun, ASingleArenaReloadsItsCarsAfterEveryRoundAndCountsWinsAndLosses)
{
    type = 3;
    codes = {1, 3, 4, 8, 3, 2};
    EXPECT_EQ(run(), 2u);
    const std::vector<std::string> start = {
        call_line("en4_input_check", {7, 0}),    call_line("game_set_mode", {3}),
        call_line("net_is_multiplayer"),         call_line("human_car_set_count", {1}),
        call_line("carsys_ai_set_difficulty", {2}), call_line("en2_input_mode_set", {1}),
        call_line("subsys_render_mode", {3}),    call_line("level_load_assets", {SETUP}),
        call_line("car_models_load", {SETUP}),   call_line("pf3_ddraw_init", {0xc84840, 1, 7}),
        call_line("en2_display_mode", {1}),      call_line("settings_load"),
        call_line("pause_menu_init")};
    // A round won or lost shows both counts, pauses two seconds and sets round flag 0.
    const struct {
        uint32_t won, wins, losses;
    } pages[6] = {{0, 0, 1}, {1, 1, 1}, {9, 0, 0}, {9, 0, 0}, {1, 2, 1}, {9, 0, 0}}; // 9: no page
    std::vector<std::string> want = start;
    for (const auto& page : pages) {
        for (const std::string& l : round_lines(5))
            want.push_back(l);
        want.push_back(call_line("car_models_load", {SETUP}));
        if (page.won == 9)
            continue;
        want.push_back(call_line("screenChallengeResult", {SETUP, page.won, page.wins, page.losses}));
        want.push_back(call_line("en5_clock_us"));
        for (int k = 0; k < 4; k++) {
            want.push_back(call_line("en4_input_poll"));
            want.push_back(call_line("en5_clock_us"));
        }
        for (uint32_t control : {18, 17, 22, 20})
            want.push_back(call_line("en4_input_check", {control, 0}));
        want.push_back(call_line("worldSet502f80", {1, 0}));
    }
    want.push_back(call_line("worldSet502f80", {1, 0}));
    want.push_back(call_line("worldSet502f80", {1, 1}));
    want.push_back(call_line("net_is_multiplayer"));
    for (const std::string& l : end_lines())
        want.push_back(l);
    EXPECT_EQ(log.lines, want);
    EXPECT_EQ(g_rd8(frame + SF_CODE), 2u);
    // The staged extra rounds are forgotten; the CD volume is at its floor.
    for (uint32_t at : {32, 33, 34})
        EXPECT_EQ(g_rd8(SETUP + at), 0u) << at;
    EXPECT_EQ(g_rd32(SH_CD_VOLUME), 30u);
}

TEST_F(SessionRun, ATournamentEndsWhenItsTriesRunOut)
{
    type = 1;
    health = 0;
    codes = {1, 1, 1};
    EXPECT_EQ(run(3), 1u);
    EXPECT_EQ(log.starting("rtMainLoop(").size(), 3u);
    EXPECT_EQ(g_rd8(SETUP + 23), 0u);
    // The last loss shows the page of 0x4e2566 at the screen's centre and waits.
    const std::vector<std::string> pages = log.starting("hud_show_message(");
    EXPECT_EQ(pages, std::vector<std::string>{call_line("hud_show_message",
                                                        {SETUP, 6, 0x4e2566, 320, 240, 0, 0, 0, 0, 0, 0, 0, 0})});
    // Both flags, then the one the first car's health chooses (flag 0 for a wreck).
    const std::vector<std::string> tail = from(pages[0]);
    const std::vector<std::string> flags = {call_line("worldSet502f80", {1, 0}), call_line("worldSet502f80", {1, 1}),
                                            call_line("carsys_human_get", {0}), call_line("worldSet502f80", {1, 0})};
    auto at = std::search(tail.begin(), tail.end(), flags.begin(), flags.end());
    EXPECT_NE(at, tail.end());
    // With nothing pressed the page stays its full 10 seconds: 20 looks half a second apart.
    EXPECT_EQ(std::count_if(tail.begin(), tail.end(),
                            [](const std::string& l) { return l.rfind("en4_input_poll(", 0) == 0; }),
              20);
}

TEST_F(SessionRun, ATournamentRoundEndsByCodeAndTheTriesWrap)
{
    const struct {
        int32_t health;
        uint8_t tries, level, staged;
        std::deque<uint32_t> codes;
        uint32_t result;
        uint8_t tries_after;
        size_t pages, flag1_calls;
    } cases[] = {
        {100, 0, 5, 1, {1, 2}, 2, 255, 0, 2}, // 0 wraps to 255 and the tournament goes on; a live car sets flag 1
        {0, 2, 5, 1, {1, 2}, 2, 1, 0, 1},     // a wreck sets flag 0; the quit sets both
        {100, 3, 5, 1, {3}, 3, 3, 1, 0},      // any other code goes to the next arena, which ends the session
        {100, 3, 8, 0, {4, 8, 5}, 5, 3, 3, 1}, // the two boss rounds go on, the third page ends it
    };
    for (const auto& c : cases) {
        log.lines.clear();
        type = 2;
        health = c.health;
        codes = c.codes;
        EXPECT_EQ(run(c.tries, c.level, c.staged), c.result);
        EXPECT_EQ(g_rd8(SETUP + 23), c.tries_after);
        EXPECT_EQ(log.starting("hud_show_message(").size(), c.pages);
        EXPECT_EQ(count(call_line("worldSet502f80", {1, 1})), c.flag1_calls);
    }
}

TEST_F(SessionRun, TheAttractDemoPlaysOnAfterAQuitAndEndsOnCodeOne)
{
    type = 0;
    codes = {2, 3, 1};
    EXPECT_EQ(run(), 1u);
    EXPECT_EQ(log.starting("rtMainLoop(").size(), 3u);
    EXPECT_EQ(count(call_line("worldSet502f80", {1, 0})), 3u);
    EXPECT_EQ(count(call_line("worldSet502f80", {1, 1})), 3u);
    EXPECT_TRUE(log.starting("car_models_load(").size() == 1);
}

TEST_F(SessionRun, GameTypeFourPausesTwoSecondsOnItsOwnCodesOnly)
{
    for (uint8_t t : {4, 9}) {
        log.lines.clear();
        type = t;
        pressed = 17; // a control held does not cut the pause short
        codes = {3, 1, 4, 8, 2};
        clock = 0;
        EXPECT_EQ(run(), 2u);
        const std::vector<std::string> checks = log.starting("en4_input_check(12,");
        EXPECT_EQ(checks.size(), 2u) << int(t); // one look after each pause
        EXPECT_EQ(log.starting("en5_clock_us(").size(), 2u * 5);
        EXPECT_EQ(count(call_line("worldSet502f80", {1, 0})), 3u);
        EXPECT_TRUE(log.starting("hud_show_message(").empty());
    }
}

TEST_F(SessionRun, ANetworkGameTakesTheSessionsPlayersAndResetsEveryCarAtTheEnd)
{
    type = 5;
    network = true;
    codes = {1, 8, 2};
    EXPECT_EQ(run(), 2u);
    EXPECT_EQ(g_rd8(SETUP + 1), 4u);
    const std::vector<std::string> start = {call_line("en4_input_check", {7, 0}), call_line("game_set_mode", {5}),
                                            call_line("net_is_multiplayer"),      call_line("session_renumber"),
                                            call_line("session_bind_ids"),        call_line("session_player_count"),
                                            call_line("human_car_set_count", {4})};
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 7), start);
    EXPECT_EQ(count(call_line("session_set_current", {18})), 1u); // one network round end
    std::vector<std::string> tail = {call_line("net_is_multiplayer")};
    for (uint32_t i = 0; i < 8; i++)
        tail.push_back(call_line("playerCarReset", {i}));
    for (const std::string& l : end_lines())
        tail.push_back(l);
    EXPECT_EQ(from(call_line("playerCarReset", {0})).size() + 1, tail.size());
    EXPECT_EQ(std::vector<std::string>(log.lines.end() - long(tail.size()), log.lines.end()), tail);
    EXPECT_EQ(g_rd32(frame + SF_NET_END_CAR), 8u);
}

TEST_F(SessionRun, NoRoundBeginsWhileControlSevenIsHeld)
{
    held = 2;
    codes = {2};
    run();
    const std::vector<std::string> want = {call_line("en4_input_check", {7, 0}), call_line("en4_input_poll"),
                                           call_line("en4_input_check", {7, 0}), call_line("en4_input_poll"),
                                           call_line("en4_input_check", {7, 0}), call_line("game_set_mode", {3})};
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.begin() + 6), want);
}

TEST_F(SessionRun, AWaitEndsOnAControlOncePastItsMinimumOrAtItsMaximum)
{
    const struct {
        uint32_t minimum, maximum, pressed, step;
        size_t polls;
    } cases[] = {
        {2000000, 10000000, 0, 1000000, 10}, // nothing pressed: up to the maximum
        {2000000, 10000000, 22, 1000000, 2}, // a control past the minimum
        {2000000, 2000000, 20, 500000, 4},   // equal bounds: a pause, then one look
        {0, 0, 0, 700000, 1},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        pressed = c.pressed;
        clock_step = c.step;
        clock = 0xfffff000; // the clock wraps during the wait
        sh_session_wait_button(sh_context(), c.minimum, c.maximum);
        EXPECT_EQ(log.starting("en4_input_poll(").size(), c.polls) << c.minimum << " " << c.pressed;
        const std::vector<std::string> checks = log.starting("en4_input_check(");
        ASSERT_FALSE(checks.empty());
        EXPECT_EQ(checks[0], call_line("en4_input_check", {18, 0}));
    }
}

TEST_F(SessionRun, AThreeLinePageCentresItsLinesTwentyPixelsApart)
{
    sh_session_message3(sh_context(), SETUP, 2, 0x4e2790, 0x4e279c, 0x4e2308);
    EXPECT_EQ(log.starting("hud_show_message("),
              std::vector<std::string>{call_line("hud_show_message", {SETUP, 2, 0x4e2790, 320, 220, 2, 0x4e279c, 320,
                                                                      240, 2, 0x4e2308, 320, 260})});
}

TEST_F(SessionRun, TheBindingTakesItsFrameAndReturnsTheLastCode)
{
    bind_shell({});
    codes = {0xff};
    EXPECT_EQ(run_bound(), 0xffffffffu); // the code, sign-extended
}

TEST_F(SessionRun, TheRealMatchLoopEndsARoundWithItsScheduledEventsCode)
{
    bind_shell({rt_bind_match_rt, rt_bind_match_mt2_rt}, true);
    const uint32_t event[2] = {7, 9}; // three frames of three ticks
    rt_call(0x46ca68, event, 2);
    EXPECT_EQ(run_bound(), 7u);
    // The tournament's round end: the won arena's page naming arena 1.
    EXPECT_EQ(log.starting("hud_show_message("),
              std::vector<std::string>{call_line("hud_show_message", {SETUP, 6, 0x4e279c, 320, 220, 2, 0x4e2790, 320,
                                                                      240, 2, 0x4e2308, 320, 260})});
    EXPECT_EQ(log.starting("rtMainLoop(").size(), 1u);
    EXPECT_EQ(log.starting("table_clear(").size(), 2u); // two full frames, then the event step of the third
    EXPECT_EQ(g_rd32(MT_EVENT_COUNT), 0u);
}

TEST_F(SessionRun, ARoundRunsThroughRoundStartAndTheWorldUpdateToTheEventItSchedules)
{
    bind_shell({rt_bind_match_rt, rt_bind_match_mt2_rt, rt_bind_match_mt2_world, rt_bind_combat_b});
    frames.stand_in_callees(log);
    for (uint32_t a : std::initializer_list<uint32_t>{
             gf::crt_srand, gf::crt_rand, gf::game_get_event_type, gf::session_set_current, gf::net_wait_ready,
             gf::player_car_setup, gf::camera_variant, gf::car_set_view_mode, gf::carsys_ai_difficulty,
             gf::scene_rotate_a, gf::scene_rotate_b, cb::ROUND_STEPS[0], cb::ROUND_STEPS[1], gf::slam_records_reset,
             gf::target_pool_reset, gf::world_collapse_reset, gf::world_track_vehicles_reset})
        if (!rt_fn(a))
            log.stand_in(a, "round_" + std::to_string(a));
    kit::stand_in_world_callees(log);
    g_wr32(0x502fa4, 1); // game mode 1
    g_wr32(CAR_HUMAN_COUNT, 1);
    g_wr32(CAR_HUMAN_OBJECTS, 0x600000);
    g_wr16(HUMAN_CAR + 312 + 58, 100);
    g_wr32(HUMAN_CAR + 472, 0); // the car is wrecked at the round's first world step
    health = 0;
    EXPECT_EQ(run_bound(), 1u);
    EXPECT_EQ(log.starting("roundStart(").size(), 1u);
    EXPECT_EQ(log.starting("carDestroyed("), std::vector<std::string>{call_line("carDestroyed", {HUMAN_CAR, 1})});
    // The world step before the first frame, then one a frame until the event falls due at
    // the start of the frame in which 420 ticks of 3 have passed.
    EXPECT_EQ(log.starting("car_player_update(").size(), 140u);
    EXPECT_EQ(g_rd32(MT_EVENT_COUNT), 0u);
}

} // namespace
} // namespace session_test
