// The shell's binding table: the game flow, its front-end loop and shut-down,
// the game set-up block with its name tables, the sound manager, the menu
// commands of the front-end Scenes, the title screen, the level loader, the
// session run and the level and car selects.
#include "bind/shell_adapter.h"
#include "game/shell/shell_car_select.h"
#include "game/shell/shell_flow.h"
#include "game/shell/shell_hooks.h"
#include "game/shell/shell_level.h"
#include "game/shell/shell_level_select.h"
#include "game/shell/shell_menu.h"
#include "game/shell/shell_session.h"
#include "game/shell/shell_setup.h"
#include "game/shell/shell_sound.h"
#include "game/shell/shell_title.h"

namespace {

using namespace bind::shell;

constexpr rt_host_fn b_game_flow_init = adapt<sh5_game_main, form{SH_FLOW_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_display_init_once = adapt<sh_display_init_once, form{}>;
constexpr rt_host_fn b_shell_loop = adapt<sh2_shell_loop, form{}>;
constexpr rt_host_fn b_render_reset = adapt<sh_render_reset, form{}>;
constexpr rt_host_fn b_sound_init = adapt<sh2_sound_init, form{}>;
constexpr rt_host_fn b_sound_play_car =
    adapt<sh_sound_play_car, form{}, w32<0>, w32<1>, w32<2>, w32<3>, w32<4>, w32<5>>;
constexpr rt_host_fn b_sound_stop = adapt<sh_sound_stop, form{}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_sound_play_loop =
    adapt<sh_sound_play_loop, form{}, w32<0>, w32<1>, w32<2>, w32<3>, w32<4>, w32<5>>;
constexpr rt_host_fn b_sound_stop_loop = adapt<sh_sound_stop_loop, form{}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_sound_play_generic =
    adapt<sh_sound_play_generic, form{}, w32<0>, w32<1>, w32<2>, w32<3>, w32<4>, w32<5>>;
constexpr rt_host_fn b_sound_stop_generic = adapt<sh_sound_stop_generic, form{}, w32<0>, w32<1>, w32<2>>;
constexpr rt_host_fn b_sound_stop_if_on = adapt<sh2_sound_stop_if_on, form{}, w32<0>>;
constexpr rt_host_fn b_sound_update = adapt<sh2_sound_update, form{}, w32<0>>;
constexpr rt_host_fn b_overlay_draw = adapt<sh2_overlay_draw, form{}, w32<0>>;
constexpr rt_host_fn b_cmd_button_events = adapt<sh_cmd_button_events, form{}, w32<0>>;
constexpr rt_host_fn b_cmd_post_when_ready = adapt<sh_cmd_post_when_ready, form{}, w32<0>>;
constexpr rt_host_fn b_cmd_set_value = adapt<sh_cmd_set_value, form{}, w32<0>>;
constexpr rt_host_fn b_cmd_step_back = adapt<sh_cmd_step_back, form{}, w32<0>>;
constexpr rt_host_fn b_screen_title = adapt<sh3_title, form{TITLE_FRAME, frame_at::argument}>;
constexpr form low8{0, frame_at::none, result::low8};
constexpr rt_host_fn b_game_type = adapt<sh_game_type, low8>;
constexpr rt_host_fn b_game_event_type = adapt<sh_game_event_type, low8>;
constexpr rt_host_fn b_game_mode = adapt<sh_game_mode, low8, w32<0>>;
constexpr rt_host_fn b_level_display_name = adapt<sh_level_display_name, form{}, u8<1>>;
constexpr rt_host_fn b_level_short_name = adapt<sh_level_short_name, form{}, u8<1>>;
constexpr rt_host_fn b_car_display_name = adapt<sh_car_display_name, form{}, u8<1>>;
constexpr rt_host_fn b_tournament_opponents = adapt<sh_tournament_opponents, low8, u8<1>>;
constexpr rt_host_fn b_car_unlocked = adapt<sh_car_unlocked, form{}, w32<0>>;
constexpr rt_host_fn b_menu_car_name_text = adapt<sh_menu_car_name_text, form{}, w32<0>>;
constexpr rt_host_fn b_menu_random_car_text = adapt<sh_menu_random_car_text, form{}>;
constexpr rt_host_fn b_menu_level_name_text = adapt<sh_menu_level_name_text, form{}, u8<0>>;

constexpr rt_host_fn b_session_cars = adapt<sh2_session_cars, form{0, frame_at::none, result::zero}, w32<0>>;
constexpr rt_host_fn b_screen_level_select =
    adapt<sh3_level_select, form{SH_LEVEL_SELECT_FRAME, frame_at::argument}, w32<0>>;
constexpr rt_host_fn b_session_run = adapt<sh4_session_run, form{SH_SESSION_FRAME, frame_at::argument}, w32<0>>;

uint64_t b_level_files_load(const uint32_t* w, int n)
{
    adapt<sh2_level_files_load, form{4096, frame_at::slot47, result::zero}, w32<0>>(w, n);
    if (qolc_scene_loaded)
        qolc_scene_loaded(rt_arg(w, n, 0));
    return 0;
}

uint64_t b_level_load_assets(const uint32_t* w, int n)
{
    if (qolc_level_load)
        qolc_level_load(1);
    adapt<sh5_level_load, form{SH_LEVEL_FRAME, frame_at::argument, result::zero}, w32<0>>(w, n);
    if (qolc_level_load)
        qolc_level_load(0);
    return 0;
}

uint64_t b_screen_car_select(const uint32_t* w, int n)
{
    if (qolc_car_select_enter)
        qolc_car_select_enter();
    return adapt<sh3_car_select, form{SH_CAR_SELECT_FRAME, frame_at::argument}>(w, n);
}

} // namespace

RT_BIND_TABLE(shell)
{
    rt_bind(0x472ec0, b_sound_init, "sound_init");
    rt_bind(0x472ed0, b_sound_play_car, "soundPlayCar");
    rt_bind(0x472f74, b_sound_stop, "soundMgrStop");
    rt_bind(0x472f8c, b_sound_play_loop, "soundPlayLoop");
    rt_bind(0x47304c, b_sound_stop_loop, "soundStopLoop");
    rt_bind(0x4730c8, b_sound_play_generic, "soundPlayGeneric");
    rt_bind(0x473104, b_sound_stop_generic, "soundMgrStopGeneric");
    rt_bind(0x47312c, b_sound_stop_if_on, "sound_stop_if_on");
    rt_bind(0x47314c, b_sound_update, "sound_manager_update_thunk");
    rt_bind(0x4740a8, b_level_files_load, "level_files_load");
    rt_bind(0x474500, b_game_type, "game_get_type");
    rt_bind(0x474508, b_game_event_type, "game_get_event_type");
    rt_bind(0x474510, b_game_mode, "game_get_mode");
    rt_bind(0x474b8c, b_level_display_name, "levelDisplayName");
    rt_bind(0x474c1c, b_level_short_name, "levelShortName");
    rt_bind(0x474d68, b_car_display_name, "carDisplayName");
    rt_bind(0x474e0c, b_tournament_opponents, "tournamentOpponentCount");
    rt_bind(0x4753a4, b_level_load_assets, "level_load_assets");
    rt_bind(0x475af8, b_session_cars, "car_models_load");
    rt_bind(0x475d34, b_session_run, "sessionRun");
    rt_bind(0x477124, b_game_flow_init, "game_flow_init");
    rt_bind(0x4775a8, b_display_init_once, "displayInitOnce");
    rt_bind(0x47770c, b_car_unlocked, "shellSetUnlockFlagInit");
    rt_bind(0x477aa0, b_cmd_button_events, "menuCmdButtonEvents");
    rt_bind(0x477b2c, b_menu_car_name_text, "menuCarNameText");
    rt_bind(0x477b64, b_menu_random_car_text, "menuRandomCarText");
    rt_bind(0x477b74, b_menu_level_name_text, "menuLevelNameText");
    rt_bind(0x4780fc, b_screen_title, "screenTitle");
    rt_bind(0x47a388, b_screen_level_select, "screen_level_select");
    rt_bind(0x47baa0, b_screen_car_select, "screen_car_select");
    rt_bind(0x47dfec, b_cmd_post_when_ready, "menuCmdPostWhenReady");
    rt_bind(0x484260, b_overlay_draw, "overlay_draw");
    rt_bind(0x485338, b_shell_loop, "game_flow_loop");
    rt_bind(0x485398, b_render_reset, "renderReset");
    rt_bind(0x485880, b_cmd_set_value, "menuCmdSetValue");
    rt_bind(0x4858a0, b_cmd_step_back, "menuCmdStepBack");
}
