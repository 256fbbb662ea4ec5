// The game set-up's arena stepping and game-type buttons, and the input
// screen's key and joystick tables.
#include "bind/adapter.h"
#include "game/match/game_setup_handlers.h"

RT_BIND_TABLE(match_shell)
{
    rt_bind(0x45f080, bind::gen<mt_inputcfg_init_state_table>, "inputcfg_init_state_table", 0);
    rt_bind(0x45f1e8, bind::gen<mt_inputcfg_load_data>, "inputcfg_load_data", 0);
    rt_bind(0x4685d4, bind::gen<mt_arena_next>, "arena_next", 0);
    rt_bind(0x468650, bind::gen<mt_arena_prev>, "arena_prev", 0);
    rt_bind(0x4686d4, bind::gen<mt_game_type_7>, "game_type_7", 1);
    rt_bind(0x468724, bind::gen<mt_game_type_6>, "game_type_6", 1);
    rt_bind(0x468774, bind::gen<mt_game_type_5>, "game_type_5", 1);
}
