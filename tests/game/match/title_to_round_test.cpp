// From the title through the single-player menu and the car select into a
// tournament round on the real session and match loop, driven, fired, paused
// and left under scripted keys, and back to the title; the title and menu
// Scenes run on the scripted runner, and the level loaders, computer drivers,
// network play and later subsystems are recording stand-ins.
#include "game/cars/car.h"
#include "game/match/loop.h"
#include "game/shell/car_select.h"
#include "game/shell/game_flow.h"
#include "game/shell/game_setup.h"
#include "game/shell/match_screens.h"
#include "game/shell/scenes.h"
#include "game/shell/screen_frame.h"
#include "game/shell/session.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/user32/win32_keys.h"
#include "kit/cars.h"
#include "kit/input.h"
#include "kit/match.h"
#include "kit/scene_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace title_to_round_test {
namespace {

constexpr uint32_t SETUP = SH_GAME_SETUP, SHELL_LOOP = 0x485338, GLOBE = 0x480c8c,
                   LINE_UP = 0x4813e8, MATCH_END = 0x485100, SCHEDULE = 0x46ca68;
constexpr uint32_t ACTION_THROTTLE = 36, ACTION_LEFT = 34, ACTION_FIRE = 41, ACTION_PAUSE = 20, ACTION_DOWN = 1,
                   ACTION_SELECT = 18, KEY_UP = 0xc8, KEY_LEFT = 0xcb, KEY_SPACE = 0x39, KEY_P = 0x19,
                   KEY_DOWN = 0xd0, KEY_RETURN = 0x1c;
constexpr int MOST_FRAMES = 200;

// The front end's neighbours that stand in here, bound or not: the Scene
// frame, sound and music, the level and car loaders, the display, the
// network, the settings, the round's start and the world's teardown.
const struct {
    uint32_t address;
    const char* name;
} front_end[] = {
    {0x46329c, "net_reset"},
    {0x46f918, "sound_stop"},
    {0x46f94c, "sound_flush"},
    {0x46f958, "sound_method1"},
    {0x469f08, "sceneInit"},
    {0x499408, "en7_file_build_path"},
    {0x46a324, "scene_load_resources"},
    {0x469c78, "scene_image_load"},
    {0x46f9dc, "get_music_volume"},
    {0x4b8f48, "pf2_cd_set_volume"},
    {0x46a5fc, "sceneRun"},
    {0x46fdf8, "audioFadeOutMusic"},
    {0x463cc8, "session_slots_reset"},
    {0x4637c4, "net_join"},
    {0x46f780, "nop_46f780"},
    {0x44edb0, "pickupCountersReset"},
    {0x46f784, "bg_tim_load"},
    {0x46f7c4, "bg_tim_draw"},
    {0x474154, "timer_wait"},
    {0x4ad848, "gpu_frame_begin"},
    {0x451f28, "fontPrintCenteredXY"},
    {0x495b14, "en2_display_495b14"},
    {0x452d28, "game_set_palette_mode"},
    {0x452d48, "fontColorByteSet"},
    {0x47766c, "carsys_car_is_selectable"},
    {GLOBE, "en3_screen_world_globe"},
    {LINE_UP, "en3_screen_lineup"},
    {SCR_SAVE, "screenSave"},
    {0x495890, "en4_display_flip_n"},
    {gf::game_set_mode, "game_set_mode"},
    {gf::human_car_set_count, "human_car_set_count"},
    {gf::carsys_ai_set_difficulty, "carsys_ai_set_difficulty"},
    {gf::subsys_render_mode, "subsys_render_mode"},
    {gf::ddraw_init, "pf3_ddraw_init"},
    {gf::display_mode, "en2_display_mode"},
    {gf::settings_load, "settings_load"},
    {gf::pause_menu_init, "pause_menu_init"},
    {gf::round_start, "roundStart"},
    {0x451458, "fxSpritesReset"},
    {gf::level_load_assets, "level_load_assets"},
    {gf::car_models_load, "car_models_load"},
    {gf::sound_stop_if_on, "sound_stop_if_on"},
    {gf::screen_get_width, "en2_screen_get_width"},
    {gf::screen_get_height, "en2_screen_get_height"},
    {0x45afbc, "carsys_human_get"},
    {gf::settings_save, "settings_save"},
    {gf::detail_set_high, "detail_set_high"},
    {gf::display_set_mode, "en2_display_width"},
    {gf::boss_music_clear, "flag81_clear"},
    {gf::carsys_world_teardown, "carsys_world_teardown"},
    {0x4b9000, "sound_bank_method_0"},
    {0x4b9010, "sound_bank_method_1"},
    {0x4b9334, "cd_music_method_1"},
    {0x4b931c, "cd_music_method_2"},
    {0x496184, "en2_input_release"},
    {0x4a8f34, "en4_widget_mgr_begin"},
    {SH_MESSAGE_BOX_SLOT, "MessageBoxA"},
    {gf::round_flag_set, "worldSet502f80"},
    {0x49632c, "en2_hw3d_query_b5f94"},
    {0x49635c, "en2_hw3d_query_b5fb8"},
    {0x495b48, "en2_display_lost_life"},
    {0x4b9270, "pf2_sfx_update_thunk"},
    {0x46f8b0, "sound_play"},
};

// The screens and the session, watched where they are bound.
const struct {
    uint32_t address;
    const char* name;
} route[] = {{SCR_TITLE, "screenTitle"},       {SCR_SINGLE_MENU, "screenSinglePlayerMenu"},
             {SCR_CAR_SELECT, "screen_car_select"}, {SCR_TOURNAMENT_START, "match_tournament_start"},
             {MATCH_END, "screenMatchEnd"},    {gf::session_run, "sessionRun"},
             {gf::rt_main_loop, "rtMainLoop"}};

bool on_route(const std::string& line)
{
    const std::string name = line.substr(0, line.find('('));
    for (const auto& s : route)
        if (name == s.name)
            return true;
    return name == "en3_screen_world_globe" || name == "en3_screen_lineup" || name == "MessageBoxA";
}

// The front end's loop from the title to the quit question; one FNV-1a word per
// frame of the round over the human car's pose and a draw of the random sequence.
struct TitleToRound : en_test::input_process, kit::match_frames {
    kit::call_log log;
    kit::scene_runner runner;
    std::vector<uint32_t> hashes;
    std::vector<kit::car_pose> path;
    int frame = 0, scene_runs = 0;
    uint32_t scene_frame = 0, car_choice = 0;
    bool fired = false; // the car's fire input was set in some frame

    void SetUp() override
    {
        mkgame::pe_builder image = en_test::input_image();
        kit::add_car_stats(image);
        ASSERT_NO_FATAL_FAILURE(start(image));
        ticks = 1;
        for (const auto& f : front_end)
            kit::stand_in_anyway(log, f.address, f.name);
        for (const auto& s : route)
            log.watch(s.address, s.name);
        stand_in_callees_but(log, {gf::input_poll, gf::cars_update_all, gf::pause_keys, gf::pause_menu,
                                   gf::pause_open});
        kit::stand_in_world_callees_but(log, {"car_read_input", "car_player_update", "rtScheduleEvent"});
        kit::stand_in_driving_later(log);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        const uint32_t bank = scratch.alloc(64), cd = scratch.alloc(16);
        car_choice = scratch.alloc(16);
        runner.start(bank);
        kit::bind_play_keys({{ACTION_THROTTLE, KEY_UP},
                             {ACTION_LEFT, KEY_LEFT},
                             {ACTION_FIRE, KEY_SPACE},
                             {ACTION_PAUSE, KEY_P},
                             {ACTION_DOWN, KEY_DOWN},
                             {ACTION_SELECT, KEY_RETURN}});
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
        g_wr32(SH_MESSAGE_BOX_SLOT, SH_MESSAGE_BOX_SLOT);
        g_wr32(SH_SOUND_BANK_PTR, bank);
        g_wr32(bank + 28, scratch.words({0x4b9000, 0x4b9010}));
        g_wr32(SH_CD_MUSIC_PTR, cd);
        g_wr32(cd + 8, scratch.words({0, 0x4b9334, 0x4b931c}));
        rt_frame_push(16);
    }
    void TearDown() override { win32_keys_reset(); }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        if (name == "sceneInit")
            kit::scene_runner::init(w);
        if (name == "en7_file_build_path")
            scene_frame = w[0] - SF_PATH;
        if (name == "sceneRun")
            return scene_run();
        if (name == "carsys_car_is_selectable")
            return 1;
        if (name == "roundStart") // the loaders stand in: a flat arena with the chosen car on it
            kit::human_on_flat_arena();
        if (name == "table_clear") // the first step of a frame
            return frame_begins();
        if (name == "clut") // the step after the world update
            frame_ends();
        if (name == "en2_frame_get_ticks60")
            return 1;
        if (name == "en2_screen_get_width")
            return 640;
        if (name == "en2_screen_get_height")
            return 480;
        if (name == "en4_widget_mgr_begin")
            return kit::GAME_HWND;
        if (name == "MessageBoxA")
            return SH_IDYES;
        if (name == "en3_screen_world_globe")
            return LINE_UP;
        if (name == "en3_screen_lineup")
            return MATCH_END;
        return reply(name);
    }
    // The title and the menu accept their first buttons, the car select takes
    // car 3, and the title after the round is left with Back.
    uint32_t scene_run()
    {
        const int run = scene_runs++;
        if (run == 2) {
            g_wr32(scene_frame + 1196 + 4, car_choice);
            g_wr8(car_choice, CHOICE_KIND);
            g_wr8(car_choice + 7, 3);
            g_wr8(SCENE_SHELL + 68, LEAVE_TARGET);
            g_wr32(SCENE_SHELL + 188, scene_frame + 788);
            g_wr32(SCENE_SHELL + 72, 0);
            return g_rd32(scene_frame + 788 + 80);
        }
        runner.reset({{run < 2 ? uint8_t(EV_ACCEPT) : uint8_t(EV_BACK)}});
        return runner.run();
    }
    uint32_t frame_begins()
    {
        route_only();
        win32_keys_frame(++frame);
        if (frame == MOST_FRAMES) // a round the script did not leave ends at the next event step
            call(SCHEDULE, {1, 0});
        return 0;
    }
    void route_only()
    {
        log.lines.erase(std::remove_if(log.lines.begin(), log.lines.end(),
                                       [](const std::string& l) { return !on_route(l); }),
                        log.lines.end());
    }
    // The random state is sampled by a draw, and the sequence goes on from
    // that draw: the sampling is the same in every run.
    void frame_ends()
    {
        const kit::car_pose p = kit::human_pose();
        const int r = kx5_rand();
        kx5_srand(uint32_t(r));
        uint32_t h = 2166136261u;
        auto mix = [&h](uint32_t v) {
            for (int k = 0; k < 4; k++)
                h = (h ^ ((v >> (8 * k)) & 0xff)) * 16777619u;
        };
        for (int32_t v : p)
            mix(uint32_t(v));
        mix(uint32_t(r));
        hashes.push_back(h);
        path.push_back(p);
        fired = fired || g_rd8(car_block_at(car_human_at(0), true, CAR_INPUTS) + 3) != 0;
    }
    // The whole route under the key script from a fresh set-up and seed.
    std::vector<uint32_t> play(const char* keys)
    {
        env.set("KX5_KEYS", keys);
        restart_key_script();
        frame = scene_runs = 0;
        fired = false;
        hashes.clear();
        path.clear();
        log.lines.clear();
        g_fill(SETUP, 0, 52);
        g_wr8(0x9f6c1c, 0);
        kx5_srand(7);
        const uint32_t top = rt_frame_top();
        call(SHELL_LOOP);
        EXPECT_EQ(rt_frame_top(), top);
        route_only();
        return hashes;
    }
};

size_t first_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        i++;
    return i;
}

TEST_F(TitleToRound, ScriptedKeysDriveFirePauseAndLeaveBackToTheTitleTheSameWayTwice)
{
    // Drive from frame 3, fire at 8, turn at 12, open the menu at 20, down
    // to its fourth line, select (the leave page), down to its second line
    // and select.
    const char* keys = "3:Up:15,8:Space:3,12:Left:4,20:P:1,23:Down:1,25:Down:1,27:Down:1,29:Return:1,31:Down:1,"
                       "33:Return:1";
    const std::vector<uint32_t> first = play(keys);
    const uint32_t t = SCR_TITLE;
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             kit::call_line("screenTitle", {t, t}), kit::call_line("screenSinglePlayerMenu", {t, t}),
                             kit::call_line("screen_car_select", {SCR_SINGLE_MENU, t}),
                             kit::call_line("match_tournament_start", {SCR_CAR_SELECT, t}),
                             kit::call_line("en3_screen_world_globe", {SCR_TOURNAMENT_START, t}),
                             kit::call_line("en3_screen_lineup", {GLOBE, t}),
                             kit::call_line("screenMatchEnd", {LINE_UP, t}), kit::call_line("sessionRun", {SETUP}),
                             kit::call_line("rtMainLoop"), kit::call_line("screenTitle", {MATCH_END, t}),
                             kit::call_line("MessageBoxA", {kit::GAME_HWND, T_QUIT_TEXT, T_QUIT_CAPTION,
                                                            SH_QUIT_STYLE})}));
    EXPECT_EQ(g_rd8(SETUP + 5), 3u);
    ASSERT_GE(first.size(), 30u);
    ASSERT_LT(first.size(), size_t(MOST_FRAMES)) << "the menu ended the round";
    EXPECT_GT(path[16][4], 0) << "the throttle drove it";
    EXPECT_NE(path[17][3], path[10][3]) << "the left key turned it";
    EXPECT_TRUE(fired) << "the fire key reached the car";
    EXPECT_EQ(play(keys), first);

    const std::vector<uint32_t> later = play("3:Up:15,8:Space:3,15:Left:4,20:P:1,23:Down:1,25:Down:1,27:Down:1,"
                                             "29:Return:1,31:Down:1,33:Return:1");
    const size_t at = first_difference(first, later);
    EXPECT_LT(at, first.size());
    EXPECT_GE(at, 11u) << "the same until the turn";
    EXPECT_LE(at, 14u);
}

} // namespace
} // namespace title_to_round_test
