// The game set-up's arena stepping and game-type buttons, and the input
// screen's key and joystick tables.
#include "bind/adapter.h"
#include "game/match/game_setup_handlers.h"

namespace {

constexpr rt_host_fn b_init_state_table = bind::gen<mt_inputcfg_init_state_table>;
constexpr rt_host_fn b_load_data = bind::gen<mt_inputcfg_load_data>;
constexpr rt_host_fn b_arena_next = bind::gen<mt_arena_next>;
constexpr rt_host_fn b_arena_prev = bind::gen<mt_arena_prev>;
constexpr rt_host_fn b_game_type_7 = bind::gen<mt_game_type_7>;
constexpr rt_host_fn b_game_type_6 = bind::gen<mt_game_type_6>;
constexpr rt_host_fn b_game_type_5 = bind::gen<mt_game_type_5>;

} // namespace

RT_BIND_TABLE(match_shell)
{
    rt_bind(0x45f080, b_init_state_table, "inputcfg_init_state_table", 0);
    rt_bind(0x45f1e8, b_load_data, "inputcfg_load_data", 0);
    rt_bind(0x4685d4, b_arena_next, "arena_next", 0);
    rt_bind(0x468650, b_arena_prev, "arena_prev", 0);
    rt_bind(0x4686d4, b_game_type_7, "game_type_7", 1);
    rt_bind(0x468724, b_game_type_6, "game_type_6", 1);
    rt_bind(0x468774, b_game_type_5, "game_type_5", 1);
}
