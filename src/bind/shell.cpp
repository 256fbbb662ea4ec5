// The shell's binding table: the game flow, its front-end loop and shut-down,
// the level loader, the session run and the level and car selects.
#include "bind/shell_adapter.h"
#include "game/shell/shell_car_select.h"
#include "game/shell/shell_flow.h"
#include "game/shell/shell_hooks.h"
#include "game/shell/shell_level.h"
#include "game/shell/shell_level_select.h"
#include "game/shell/shell_session.h"

namespace {

using namespace bind::shell;

constexpr rt_host_fn b_game_flow_init = adapt<sh5_game_main, form{SH_FLOW_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_display_init_once = adapt<sh_display_init_once, form{}>;
constexpr rt_host_fn b_shell_loop = adapt<sh2_shell_loop, form{}>;
constexpr rt_host_fn b_render_reset = adapt<sh_render_reset, form{}>;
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
    rt_bind(0x4740a8, b_level_files_load, "level_files_load");
    rt_bind(0x4753a4, b_level_load_assets, "level_load_assets");
    rt_bind(0x475af8, b_session_cars, "car_models_load");
    rt_bind(0x475d34, b_session_run, "sessionRun");
    rt_bind(0x477124, b_game_flow_init, "game_flow_init");
    rt_bind(0x4775a8, b_display_init_once, "displayInitOnce");
    rt_bind(0x47a388, b_screen_level_select, "screen_level_select");
    rt_bind(0x47baa0, b_screen_car_select, "screen_car_select");
    rt_bind(0x485338, b_shell_loop, "game_flow_loop");
    rt_bind(0x485398, b_render_reset, "renderReset");
}
