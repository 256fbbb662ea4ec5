/*
 * Steps the chosen arena, switches the game type and fills the two tables that say which keys and
 * joystick inputs may be bound. The arena and type handlers write their choice into
 * the_game_setup, and the type is also passed to the network session. The two table fillers start
 * from a uniform fill and then change single entries.
 */
#include "game/match/game_setup_handlers.h"

#include "game/engine/calls.h"
#include "game/engine/input.h"
#include "game/engine/session.h"
#include "game/engine/widgets.h"
#include "game/shell/game_setup.h"
#include "game/match/input_config.h"

using namespace mts_shell;

namespace {

// Escape, the digit keys, shifts and Alt, the function keys, keypad minus and
// plus and the keys the game reserves.
constexpr uint8_t UNBINDABLE[40] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 42, 56, 59, 60, 61, 62, 63,  64,  65,
                                    66, 67, 68, 69, 74, 78, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 183, 184};

// Arenas 10..12 are offered by their typed-code flags; 9 never is.
bool offered(const rt_callbacks* cb, int32_t a)
{
    // Arenas 10, 11 and 12 ask for flags 35, 36 and 37.
    if (a >= 10 && a <= 12)
        return en_call(cb, gf::pickup_counter_take, uint32_t(a + 25)) != 0;
    return a >= 1 && a <= 8;
}

void set_check(const rt_callbacks* cb, uint32_t w, uint32_t on)
{
    // SET_CHECK is a byte offset, so 208 / 4 picks slot 52; a missing widget is skipped.
    if (w)
        en_call_at(cb, guest::array<uint32_t, 64>{widget{w}.class_table()}[SET_CHECK / 4], {w, on});
}

void game_type(const rt_callbacks* cb, uint32_t type, uint32_t button)
{
    en_call(cb, gf::session_game_type_set, net_session.address(), type);
    the_game_setup.game_type() = uint8_t(type);
    set_check(cb, button, 1);
    for (uint32_t t = 5; t <= 7; t++)
        if (t != type)
            set_check(cb, type_buttons[t - 5], 0);
}

} // namespace

uint32_t mt_arena_next(const rt_callbacks* cb)
{
    const int32_t current = current_arena;
    // Arena 8 steps straight to 10, past 9. If 10, 11 and 12 are all refused, a reaches 13 and
    // wraps to 1, which needs no flag, so the loop ends.
    int32_t a = current == 8 ? 10 : current + 1;
    for (;;) {
        if (a >= 10 && a <= 12) {
            if (offered(cb, a))
                break;
            a++;
        } else if (a > 12 || a < 1) {
            a = 1;
        } else {
            break;
        }
    }
    the_game_setup.level() = uint8_t(a);
    return 0;
}

uint32_t mt_arena_prev(const rt_callbacks* cb)
{
    const int32_t current = current_arena;
    int32_t a = current - 1;
    // Going back from 1 wraps to 12; refused arenas walk down to 9, which becomes 8.
    if (a <= 0 || a > 12)
        a = 12;
    while (a >= 10 && a <= 12 && !offered(cb, a))
        a--;
    if (a == 9)
        a = 8;
    the_game_setup.level() = uint8_t(a);
    return 0;
}

uint32_t mt_game_type_5(const rt_callbacks* cb, uint32_t button)
{
    game_type(cb, 5, button);
    return 0;
}

uint32_t mt_game_type_6(const rt_callbacks* cb, uint32_t button)
{
    game_type(cb, 6, button);
    return 0;
}

uint32_t mt_game_type_7(const rt_callbacks* cb, uint32_t button)
{
    game_type(cb, 7, button);
    return 0;
}

uint32_t mt_inputcfg_init_state_table(const rt_callbacks*)
{
    const auto keys = icfg::screen.key_table();
    g_fill(keys.address(), 1, keys.size());
    for (uint8_t code : UNBINDABLE)
        keys[code] = 0;
    return 0;
}

uint32_t mt_inputcfg_load_data(const rt_callbacks* cb)
{
    const auto joy = icfg::screen.joystick_table();
    g_fill(joy.address(), 0, joy.size());
    // Entry 0 is set before the block is asked for, so it stays 1 without a joystick block.
    joy[0] = 1;
    const joystick_block block{en_call(cb, gf::obj_cur_block, JOY_OBJECT)};
    if (!block)
        return 0;
    for (uint32_t i = 0; i < 32; i++)
        joy[1 + i] = block.has_button()[i];
    // Each axis owns two entries: axis 0 has 33 and 34, axis 5 has 43 and 44, which leaves 45 to
    // 48 for the POV.
    for (uint32_t j = 0; j < 6; j++)
        if (block.has_axis()[j] != 0) {
            joy[33 + 2 * j] = 1;
            joy[34 + 2 * j] = 1;
        }
    if (block.povs() != 0)
        g_fill(joy[45].address(), 1, 4);
    return 0;
}
