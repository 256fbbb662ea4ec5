// The shell's binding table: the game flow, its front-end loop and shut-down.
#include "bind/shell_adapter.h"
#include "game/shell/shell_flow.h"

namespace {

using namespace bind::shell;

constexpr rt_host_fn b_game_flow_init = adapt<sh5_game_main, form{SH_FLOW_FRAME, frame_at::argument}>;
constexpr rt_host_fn b_display_init_once = adapt<sh_display_init_once, form{}>;
constexpr rt_host_fn b_shell_loop = adapt<sh2_shell_loop, form{}>;
constexpr rt_host_fn b_render_reset = adapt<sh_render_reset, form{}>;

} // namespace

RT_BIND_TABLE(shell)
{
    rt_bind(0x477124, b_game_flow_init, "game_flow_init");
    rt_bind(0x4775a8, b_display_init_once, "displayInitOnce");
    rt_bind(0x485338, b_shell_loop, "game_flow_loop");
    rt_bind(0x485398, b_render_reset, "renderReset");
}
