// The tournament's way through the front end, end to end on the game and
// shell tables: the front-end loop from the title through the single-player
// menu and the car select (the Scenes of the first two run by the scripted
// runner), the tournament start, the globe and line-up (stand-ins until they
// are built), the match end with a real session whose match loop wins its
// round, and on to the next level, until the quit is answered Yes.
#include "game/shell/car_select.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/scene_runner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

void rt_bind_game();
void rt_bind_shell();

namespace tournament_route_test {
namespace {

using kit::call_line;

constexpr uint32_t SETUP = 0x624ea8, BANK = 0x2000100, BANK_TABLE = 0x4e5700, CD_OBJECT = 0x2000000,
                   CD_TABLE = 0x4e62ac, CD_METHOD_1 = 0x4b9334, CD_METHOD_2 = 0x4b931c, SHELL_LOOP = 0x485338,
                   GLOBE = 0x480c8c, LINE_UP = 0x4813e8, MATCH_END = 0x485100, SAVE = 0x47a03c,
                   TOURNAMENT_START = 0x480c08, CAR_CHOICE = 0x2000200;

// Game functions the route reaches that neither table binds here.
const struct {
    uint32_t address;
    const char* name;
} neighbours[] = {
    {0x46329c, "net_reset"},           {0x46f918, "sound_stop"},          {0x46f94c, "sound_flush"},
    {0x46f958, "sound_method1"},       {0x469f08, "sceneInit"},           {0x499408, "en7_file_build_path"},
    {0x46a324, "scene_load_resources"}, {0x469c78, "scene_image_load"},   {CD_METHOD_1, "cd_music_method_1"},
    {CD_METHOD_2, "cd_music_method_2"}, {0x46f9dc, "get_music_volume"},   {0x4b8f48, "pf2_cd_set_volume"},
    {0x46a5fc, "sceneRun"},            {0x46fdf8, "audioFadeOutMusic"},   {0x46f8b0, "sound_play"},
    {0x463cc8, "session_slots_reset"}, {0x463514, "session_set_current"}, {0x4632f4, "net_wait_ready"},
    {0x4637c4, "net_join"},            {0x46f780, "nop_46f780"},          {0x493748, "en4_input_poll"},
    {0x4936ac, "en4_input_check"},     {0x44edb0, "pickupCountersReset"}, {0x469cc4, "carsys_scene_choice_set"},
    {0x46f784, "bg_tim_load"},         {0x46f7c4, "bg_tim_draw"},         {0x474154, "timer_wait"},
    {0x469cdc, "scene_choice_get"},    {0x4ad848, "gpu_frame_begin"},     {0x451f28, "fontPrintCenteredXY"},
    {0x495b14, "en2_display_495b14"},  {0x452d28, "game_set_palette_mode"}, {0x452d48, "fontColorByteSet"},
    {0x47766c, "carsys_car_is_selectable"}, {GLOBE, "en3_screen_world_globe"}, {LINE_UP, "en3_screen_lineup"},
    {SAVE, "screenSave"},              {0x495890, "en4_display_flip_n"},  {0x45c328, "game_set_mode"},
    {0x4632b0, "net_is_multiplayer"},  {0x458034, "human_car_set_count"}, {0x45b370, "carsys_ai_set_difficulty"},
    {0x49e0c0, "en2_input_mode_set"},  {0x49ea68, "subsys_render_mode"},  {0x4b3d80, "pf3_ddraw_init"},
    {0x495af8, "en2_display_mode"},    {0x46c17c, "settings_load"},       {0x46b354, "pause_menu_init"},
    {0x457c80, "roundStart"},          {0x451458, "fxSpritesReset"},      {0x46c6fc, "rtMainLoop"},
    {0x46cb44, "rt_events_reset"},     {0x4575b8, "worldSet502f80"},      {0x4958d8, "en2_screen_get_width"},
    {0x4958e4, "en2_screen_get_height"}, {0x493038, "en5_clock_us"},      {0x45afbc, "carsys_human_get"},
    {0x46c384, "settings_save"},       {0x46c5fc, "detail_set_high"},     {0x496304, "en2_display_width"},
    {0x46fc14, "flag81_clear"},        {0x458004, "carsys_world_teardown"}, {0x4b9270, "pf2_sfx_update_thunk"},
    {0x4b9000, "sound_bank_method_0"}, {0x4b9010, "sound_bank_method_1"}, {0x49632c, "en2_hw3d_query_b5f94"},
    {0x49635c, "en2_hw3d_query_b5fb8"}, {0x495b48, "en2_display_lost_life"}, {0x496184, "en2_input_release"},
    {0x4a8f34, "en4_widget_mgr_begin"}, {SH_MESSAGE_BOX_SLOT, "MessageBoxA"},
};
// What the level loader calls, answered 0.
constexpr uint32_t loader_calls[] = {0x4b9150, 0x49ee90, 0x4b27e6, 0x498b38, 0x498bb8, 0x498cb0, 0x496fd8,
                                     0x4575c0, 0x46cb9c, 0x496718, 0x494610, 0x49456c, 0x44f130, 0x412dac,
                                     0x413960, 0x4133d0, 0x497390, 0x452d90, 0x4707f8, 0x492df4, 0x489a00,
                                     0x4a129c, 0x493aa4, 0x499960, 0x449844, 0x470b20, 0x47129c, 0x495328,
                                     0x45029c, 0x453b68, 0x447d30, 0x410700, 0x4576a8, 0x46c3f4, 0x4502b0, 0x458340, 0x45803c};
// The screens, watched where they are bound.
const struct {
    uint32_t address;
    const char* name;
} screens[] = {{SCR_TITLE, "screenTitle"}, {SCR_SINGLE_MENU, "screenSinglePlayerMenu"},
               {SCR_CAR_SELECT, "screen_car_select"}, {TOURNAMENT_START, "match_tournament_start"},
               {MATCH_END, "screenMatchEnd"}, {0x475d34, "sessionRun"}};

// The one guest call covers the whole route, so clock, scene_runs and frame carry on from screen
// to screen and are not reset between them.
struct TournamentRoute : kit::guest_process {
    // quiet takes the loader's calls, which keeps them out of the log that the test searches for
    // the route.
    kit::call_log log, quiet;
    kit::scene_runner runner;
    uint32_t frame = 0, clock = 0;
    int scene_runs = 0;
    uint8_t car = 9; // the car on the turntable when it is taken

    TournamentRoute()
    {
        bind({rt_bind_game, rt_bind_shell});
        for (const auto& s : screens)
            log.watch(s.address, s.name);
        // An address that is already bound keeps its real function, so the list may name functions
        // that the tables provide. The globe, the line-up and the save screen are replaced even
        // then, because their answers steer the route.
        for (const auto& f : neighbours)
            if (!rt_fn(f.address))
                log.stand_in(f.address, f.name);
            else if (f.address == GLOBE || f.address == LINE_UP || f.address == SAVE) // answered here
                log.stand_in_over(f.address, f.name);
        for (uint32_t a : loader_calls)
            if (!rt_fn(a))
                quiet.stand_in(a, "loader");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        runner.start(BANK);
        g_wr32(SH_MESSAGE_BOX_SLOT, SH_MESSAGE_BOX_SLOT);
        g_wr32(SH_SOUND_BANK_PTR, BANK);
        // The bank's word at +28 leads to a table whose first two words are the bank's methods.
        // The CD object below works alike, through its word at +8 and the table's words at +4 and
        // +8.
        g_wr32(BANK + 28, BANK_TABLE);
        g_wr32(BANK_TABLE, 0x4b9000);
        g_wr32(BANK_TABLE + 4, 0x4b9010);
        g_wr32(SH_CD_MUSIC_PTR, CD_OBJECT);
        g_wr32(CD_OBJECT + 8, CD_TABLE);
        g_wr32(CD_TABLE + 4, CD_METHOD_1);
        g_wr32(CD_TABLE + 8, CD_METHOD_2);
        // selectable() refuses car 12 while this byte is 0. The setup is cleared too, so the
        // counts, cars and level found at the end were written on the route.
        g_wr8(0x9f6c1c, 0);
        g_fill(SETUP, 0, 52);
        rt_frame_push(16);
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "sceneInit")
            kit::scene_runner::init(w);
        // A screen that builds a path moves frame to its own frame, and scene_run() relies on
        // this: its offsets 788 and 1196 must fall in the car select's frame.
        if (name == "en7_file_build_path")
            frame = w[0] - SF_PATH;
        if (name == "sceneRun")
            return scene_run();
        if (name == "carsys_car_is_selectable")
            return selectable(w[0]);
        if (name == "net_wait_ready")
            return 1;
        if (name == "en4_input_check")
            return 0x100;
        // Each reading is 500000 later than the one before (500000, 1000000, 1500000), so code
        // that waits on this clock sees time pass.
        if (name == "en5_clock_us")
            return clock += 500000;
        if (name == "get_music_volume")
            return 80;
        if (name == "rtMainLoop")
            return 3; // the round is won
        if (name == "en2_screen_get_width")
            return 640;
        if (name == "en2_screen_get_height")
            return 480;
        // The answer is the address of the screen that the loop calls next: the globe names the
        // line-up, and the line-up names the match end.
        if (name == "en3_screen_world_globe")
            return LINE_UP;
        if (name == "en3_screen_lineup")
            return MATCH_END;
        if (name == "en4_widget_mgr_begin")
            return kit::GAME_HWND;
        if (name == "MessageBoxA")
            return 6; // Yes
        return 0;
    }
    // The title and the menu run their Scenes on the runner, each accepting
    // its first button; the car select takes the car on its turntable.
    uint32_t scene_run()
    {
        // The count is compared before it goes up, so runs 0 and 1 are the title and the menu and
        // run 2 is the car select. Another Scene ahead of the car select would shift this and send
        // the writes below into the wrong frame.
        if (scene_runs++ < 2) {
            runner.reset({{EV_ACCEPT}});
            return runner.run();
        }
        // The result of a Scene is written by hand here: a choice record with the car at +7, the
        // leave kind at +68, and the button at frame + 788 as the first entry of the selection
        // list.
        g_wr32(frame + 1196 + 4, CAR_CHOICE);
        g_wr8(CAR_CHOICE, CHOICE_KIND);
        g_wr8(CAR_CHOICE + 7, car);
        g_wr8(SCENE_SHELL + 68, LEAVE_TARGET);
        g_wr32(SCENE_SHELL + 188, frame + 788);
        g_wr32(SCENE_SHELL + 72, 0);
        // The word at +80 of a button is its target screen, so the route goes where the car select
        // itself pointed this button.
        return g_rd32(frame + 788 + 80);
    }
    // Answers 1 for a free car and 0 for a taken one, reading the setup afresh at each call. With
    // a count of 1 at SETUP + 1 and car 9 at SETUP + 5, car 9 is refused; an opponent is refused
    // once it stands in the list at SETUP + 13 and is counted at SETUP + 2.
    uint32_t selectable(uint32_t c)
    {
        if (c == 12 && g_rd8(0x9f6c1c) == 0)
            return 0;
        for (uint32_t i = 0; i < g_rd8(SETUP + 1); i++)
            if (g_rd8(SETUP + 5 + i) == c)
                return 0;
        for (uint32_t i = 0; i < g_rd8(SETUP + 2); i++)
            if (g_rd8(SETUP + 13 + i) == c)
                return 0;
        return 1;
    }
};

TEST_F(TournamentRoute, AWonRoundLeadsToTheNextLevelAndYesEndsTheLoop)
{
    const uint32_t top = rt_frame_top();
    rt_call(SHELL_LOOP, nullptr, 0);
    EXPECT_EQ(rt_frame_top(), top);

    const std::set<std::string> route_names = {"screenTitle",       "screenSinglePlayerMenu", "screen_car_select",
                                               "match_tournament_start", "en3_screen_world_globe",
                                               "en3_screen_lineup", "screenMatchEnd",         "sessionRun",
                                               "screenSave",        "MessageBoxA",            "rtMainLoop"};
    std::vector<std::string> route;
    for (const std::string& l : log.lines)
        if (route_names.count(l.substr(0, l.find('('))))
            route.push_back(l);
    const uint32_t t = SCR_TITLE;
    // A screen's first argument is the screen the loop came from, and the second stays the title's
    // address; the title itself gets its own address twice. match_tournament_start comes twice,
    // first from the car select and then, after the win, from the match end.
    EXPECT_EQ(route, (std::vector<std::string>{
                         call_line("screenTitle", {t, t}), call_line("screenSinglePlayerMenu", {t, t}),
                         call_line("screen_car_select", {SCR_SINGLE_MENU, t}),
                         call_line("match_tournament_start", {SCR_CAR_SELECT, t}),
                         call_line("en3_screen_world_globe", {TOURNAMENT_START, t}),
                         call_line("en3_screen_lineup", {GLOBE, t}), call_line("screenMatchEnd", {LINE_UP, t}),
                         call_line("sessionRun", {SETUP}), call_line("rtMainLoop"),
                         call_line("match_tournament_start", {MATCH_END, t}),
                         call_line("screenSave", {TOURNAMENT_START, t}),
                         call_line("MessageBoxA", {kit::GAME_HWND, 0x4e2b02, 0x4e2af2, 0x134})}));
    // The tournament of one player with the car taken goes on at level 2
    // against its six opponents less the player, drawn afresh.
    EXPECT_EQ(g_rd8(SETUP), 1u);
    EXPECT_EQ(g_rd8(SETUP + 1), 1u);
    EXPECT_EQ(g_rd8(SETUP + 5), car);
    EXPECT_EQ(g_rd8(SETUP + 31), 2u);
    EXPECT_EQ(g_rd8(SETUP + 2), 5u);
    // A set drops duplicates, so six entries prove that the player's car and the five opponents
    // all differ. The set is sorted, so checking that the last entry is below 13 bounds them all.
    std::set<uint32_t> cars = {car};
    for (uint32_t j = 0; j < 5; j++)
        cars.insert(g_rd8(SETUP + 13 + j));
    EXPECT_EQ(cars.size(), 6u);
    EXPECT_LT(*cars.rbegin(), 13u);
    EXPECT_EQ(g_rd8(0x9f6c1c), 0u);
    // The won arena's page named the next arena.
    EXPECT_EQ(log.starting("fontPrintCenteredXY(2,140,104,4e2328)").size(), 1u);
}

} // namespace
} // namespace tournament_route_test
