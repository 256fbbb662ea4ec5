#include "game/engine/controls.h"

#include "game/engine/calls.h"
#include "game/engine/input.h"
#include "host/runtime/game_functions.h"

namespace {

// Mouse inputs: the movement halves, then the three buttons.
constexpr uint32_t MI_RIGHT = 1, MI_LEFT = 2, MI_DOWN = 3, MI_UP = 4, MI_BUTTON0 = 5, MI_BUTTON1 = 6,
                   MI_BUTTON2 = 7;

bool action_ok(uint32_t a)
{
    return a < EN_ACTIONS;
}

uint32_t low(uint32_t v)
{
    return v & 0xff;
}

uint8_t table_byte(uint32_t table, uint32_t action)
{
    const uint32_t a = low(action);
    return action_ok(a) ? g_rd8(table + a) : 0;
}

void set_table_byte(uint32_t table, uint32_t action, uint32_t v)
{
    const uint32_t a = low(action);
    if (action_ok(a))
        g_wr8(table + a, uint8_t(v));
}

uint8_t first_key(uint32_t pairs, uint32_t action)
{
    const uint32_t a = low(action);
    return action_ok(a) ? g_rd8(pairs + 2 * a) : 0;
}

void commit(uint32_t live, uint32_t edit, uint32_t bytes)
{
    g_fill(live, 0, bytes);
    g_move(live, edit, bytes);
}

// A binding names an input byte; a stored number past the bytes there are
// (the registry can hold any) reads as not pressed.
uint8_t input_byte(uint32_t inputs, uint32_t count, uint32_t n)
{
    return n != 0 && n < count ? g_rd8(inputs + n) : 0;
}

bool kind_in_use(const rt_callbacks* cb, uint32_t kind)
{
    return low(en_call(cb, gf::carsys_input_device_type, kind)) == 1;
}

template <class F>
int32_t mouse(const rt_callbacks* cb, F fn)
{
    return int32_t(en_call(cb, fn, EN_MOUSE));
}

uint32_t kind_byte(uint32_t bits, uint32_t bit, uint32_t available)
{
    if (g_rd32(available) == 0)
        return 2;
    return (bits & bit) ? 1 : 0;
}

} // namespace

uint32_t input_check(const rt_callbacks* cb, uint32_t action, uint32_t source)
{
    const uint32_t a = low(action);
    if (source >= 1 && source <= EN_ACTION_SOURCES)
        return action_ok(a) ? g_rd8(EN_ACTION_STATES + EN_ACTION_ENTRY * a + source) : 0;
    if (source != 0)
        return 0;
    if (a == EN_ACTION_ANY_INPUT)
        return low(en_call(cb, gf::carsys_input_mouse_button) | en_call(cb, gf::carsys_session_mode) |
                   en_call(cb, gf::first_key));
    const uint32_t k = low(en_call(cb, gf::pair_table_flags, a) | en_call(cb, gf::mouse_action_input, a) |
                           en_call(cb, gf::joy_action_input, a));
    if (action_ok(a))
        g_wr8(EN_ACTION_STATES + EN_ACTION_ENTRY * a, uint8_t(k));
    return k;
}

uint32_t input_poll(const rt_callbacks* cb)
{
    if (g_rd32(EN_INPUT_MODE) == 0)
        en_call(cb, gf::input_mode_reset);
    else
        en_call(cb, gf::input_nop);
    en_call(cb, gf::key_counters_clear);
    en_call(cb, gf::keys_clear);
    en_call(cb, gf::mouse_inputs_clear);
    en_call(cb, gf::joy_inputs_clear);
    en_call(cb, gf::joystick_poll);
    en_call(cb, gf::joy_state_read);
    en_call(cb, gf::joy_snapshot);
    if (low(en_call(cb, gf::key_get, KEY_GRAVE)) != 0) {
        g_wr32(EN_GRAVE_TOGGLE, 1 - g_rd32(EN_GRAVE_TOGGLE));
        en_call(cb, gf::key_clear, KEY_GRAVE);
    }
    return 0;
}

uint32_t input_reset_all(const rt_callbacks* cb)
{
    for (uint32_t a = 0; a < EN_ACTIONS; a++)
        g_wr8(EN_ACTION_STATES + EN_ACTION_ENTRY * a, 0);
    en_call(cb, gf::keys_clear);
    en_call(cb, gf::mouse_inputs_clear);
    en_call(cb, gf::joy_inputs_clear);
    en_call(cb, gf::input_mode_reset);
    return 0;
}

// The keyboard is always in use; a device that did not set up reads 2.
uint32_t input_flags_update(const rt_callbacks*)
{
    uint32_t bits = g_rd32(EN_INPUT_DEVICES) | INPUT_KEYBOARD;
    if (g_rd32(EN_KEYBOARD_AVAILABLE) == 0)
        g_wr32(EN_KEYBOARD_AVAILABLE, 1);
    const uint32_t asked = bits;
    if (g_rd32(EN_MOUSE_AVAILABLE) == 0)
        bits &= ~INPUT_MOUSE;
    if (g_rd32(EN_JOYSTICK_AVAILABLE) == 0)
        bits &= ~INPUT_JOYSTICK;
    g_wr32(EN_INPUT_DEVICES, bits);
    g_wr8(EN_KIND_KEYBOARD, 1);
    g_wr8(EN_KIND_MOUSE, uint8_t(kind_byte(asked, INPUT_MOUSE, EN_MOUSE_AVAILABLE)));
    g_wr8(EN_KIND_JOYSTICK, uint8_t(kind_byte(asked, INPUT_JOYSTICK, EN_JOYSTICK_AVAILABLE)));
    return 0;
}

uint32_t input_flags_set(const rt_callbacks* cb, uint32_t bits)
{
    g_wr32(EN_INPUT_DEVICES, bits);
    return input_flags_update(cb);
}

uint32_t input_set_device(const rt_callbacks* cb, uint32_t kind, uint32_t on)
{
    const uint32_t k = low(kind), v = low(on);
    if (v > 1)
        return 2;
    if (k == INPUT_KEYBOARD) {
        const uint32_t before = g_rd8(EN_KIND_KEYBOARD);
        input_flags_update(cb);
        return before;
    }
    if (k == INPUT_MOUSE || k == INPUT_JOYSTICK) {
        const uint32_t bits = g_rd32(EN_INPUT_DEVICES);
        g_wr32(EN_INPUT_DEVICES, v ? bits | k : bits & ~k);
        g_wr8(k == INPUT_MOUSE ? EN_KIND_MOUSE : EN_KIND_JOYSTICK, uint8_t(v));
        input_flags_update(cb);
        return v;
    }
    input_flags_update(cb);
    return 2;
}

uint32_t key_from_pair(const rt_callbacks*, uint32_t action, uint32_t source)
{
    if (source <= EN_ACTION_SOURCES && action_ok(low(action)))
        g_wr8(EN_KEY_SNAPSHOT + first_key(EN_KEY_PAIRS, action), 1);
    return 0;
}

uint32_t pad_byte_set(const rt_callbacks*, uint32_t action, uint32_t key)
{
    const uint32_t a = low(action);
    if (action_ok(a))
        g_wr8(EN_KEY_PAIRS + 2 * a, uint8_t(key));
    return 0;
}

bool en_read_waits(const rt_callbacks* cb, uint32_t rd, uint32_t interval_at)
{
    if (g_rd32(EN_INPUT_MODE) != 0)
        g_wr32(rd + RD_PAUSED, 0);
    if (!g_rd32(rd + RD_PAUSED))
        return false;
    const uint32_t now = en_win(cb, "timeGetTime");
    g_wr32(rd + RD_NOW, now);
    g_wr32(rd + RD_SINCE, now - g_rd32(rd + RD_LAST));
    if (int32_t(g_rd32(interval_at)) < int32_t(g_rd32(rd + RD_SINCE)))
        g_wr32(rd + RD_PAUSED, 0);
    return true;
}

void en_read_done(const rt_callbacks* cb, uint32_t rd)
{
    if (g_rd32(EN_INPUT_MODE) == 0) {
        g_wr32(rd + RD_PAUSED, 1);
        g_wr32(rd + RD_LAST, en_win(cb, "timeGetTime"));
    }
}

// In menus the mouse is read at most once per interval; in play every frame.
uint32_t read_mouse_state(const rt_callbacks* cb)
{
    if (!kind_in_use(cb, INPUT_MOUSE))
        return 0;
    const uint32_t r = EN_MOUSE_READ;
    if (en_read_waits(cb, r, EN_MOUSE_INTERVAL))
        return 0;
    en_call(cb, gf::lib_mouse_poll, EN_MOUSE);
    const uint32_t in = EN_MOUSE_INPUTS;
    if (mouse(cb, gf::lib_mouse_dx) > 0)
        g_wr8(in + MI_RIGHT, uint8_t(mouse(cb, gf::lib_mouse_dx)));
    if (mouse(cb, gf::lib_mouse_dx) < 0)
        g_wr8(in + MI_LEFT, uint8_t(mouse(cb, gf::lib_mouse_dx)));
    if (mouse(cb, gf::lib_mouse_dy) > 0)
        g_wr8(in + MI_DOWN, uint8_t(mouse(cb, gf::lib_mouse_dy)));
    if (mouse(cb, gf::lib_mouse_dy) < 0)
        g_wr8(in + MI_UP, uint8_t(mouse(cb, gf::lib_mouse_dy)));
    g_wr8(in + MI_BUTTON0, uint8_t(mouse(cb, gf::lib_mouse_button0)));
    g_wr8(in + MI_BUTTON1, uint8_t(mouse(cb, gf::lib_mouse_button1)));
    g_wr8(in + MI_BUTTON2, uint8_t(mouse(cb, gf::lib_mouse_button2)));
    en_read_done(cb, r);
    return 0;
}

// Movement wins over buttons; the last poll's movement is used.
uint32_t joy_direction(const rt_callbacks* cb)
{
    if (!kind_in_use(cb, INPUT_MOUSE))
        return 0;
    uint32_t button = 0;
    if (mouse(cb, gf::lib_mouse_button0))
        button = MI_BUTTON0;
    else if (mouse(cb, gf::lib_mouse_button1))
        button = MI_BUTTON1;
    else if (mouse(cb, gf::lib_mouse_button2))
        button = MI_BUTTON2;
    if (mouse(cb, gf::lib_mouse_dx) > 0)
        return MI_RIGHT;
    if (mouse(cb, gf::lib_mouse_dx) < 0)
        return MI_LEFT;
    if (mouse(cb, gf::lib_mouse_dy) > 0)
        return MI_DOWN;
    if (mouse(cb, gf::lib_mouse_dy) < 0)
        return MI_UP;
    return button;
}

uint32_t input_get_num_players(const rt_callbacks* cb)
{
    return en_call(cb, gf::lib_mouse_dz, EN_MOUSE);
}

uint8_t en_wg_pair_get_a(const rt_callbacks*, uint32_t action)
{
    return first_key(EN_KEY_PAIRS, action);
}

uint8_t en_wg_pair_get_b(const rt_callbacks*, uint32_t action)
{
    return first_key(EN_KEY_PAIRS_EDIT, action);
}

// Only the pair's two bytes can be written.
void en_wg_pair_set_b(const rt_callbacks*, uint32_t action, uint32_t key, uint32_t which)
{
    const uint32_t a = low(action);
    if (action_ok(a) && which <= 1)
        g_wr8(EN_KEY_PAIRS_EDIT + 2 * a + which, uint8_t(key));
}

void en_wg_pair_clear(const rt_callbacks*)
{
    g_fill(EN_KEY_PAIRS, 0, EN_KEY_PAIR_BYTES);
}

void en_wg_pair_commit(const rt_callbacks*)
{
    commit(EN_KEY_PAIRS, EN_KEY_PAIRS_EDIT, EN_KEY_PAIR_BYTES);
}

uint8_t en_wg_pair_flags(const rt_callbacks*, uint32_t action)
{
    const uint32_t a = low(action);
    if (!action_ok(a))
        return 0;
    uint8_t r = 0;
    for (uint32_t i = 0; i < 2; i++)
        if (const uint8_t key = g_rd8(EN_KEY_PAIRS + 2 * a + i))
            r |= g_rd8(EN_KEY_SNAPSHOT + key);
    return r;
}

uint32_t en_wg_pair_table(const rt_callbacks*, uint32_t size_word)
{
    g_wr32(size_word, EN_KEY_PAIR_BYTES);
    return EN_KEY_PAIRS;
}

uint8_t en_wg_mouse_binding_get(const rt_callbacks*, uint32_t action)
{
    return table_byte(EN_MOUSE_BINDINGS, action);
}

void en_wg_mouse_edit_binding_set(const rt_callbacks*, uint32_t action, uint32_t input)
{
    set_table_byte(EN_MOUSE_BINDINGS_EDIT, action, input);
}

void en_wg_mouse_bindings_clear(const rt_callbacks*)
{
    g_fill(EN_MOUSE_BINDINGS, 0, EN_ACTIONS);
}

void en_wg_mouse_bindings_commit(const rt_callbacks*)
{
    commit(EN_MOUSE_BINDINGS, EN_MOUSE_BINDINGS_EDIT, EN_ACTIONS);
}

void en_wg_mouse_inputs_clear(const rt_callbacks*)
{
    g_fill(EN_MOUSE_INPUTS, 0, EN_MOUSE_INPUT_COUNT);
}

uint8_t en_wg_mouse_action_input(const rt_callbacks*, uint32_t action)
{
    return input_byte(EN_MOUSE_INPUTS, EN_MOUSE_INPUT_COUNT, table_byte(EN_MOUSE_BINDINGS, action));
}

uint32_t en_wg_mouse_bindings_table(const rt_callbacks*, uint32_t size_word)
{
    g_wr32(size_word, EN_ACTIONS);
    return EN_MOUSE_BINDINGS;
}

void en_wg_joy_binding_set(const rt_callbacks*, uint32_t action, uint32_t input)
{
    set_table_byte(EN_JOY_BINDINGS, action, input);
}

uint8_t en_wg_joy_binding_get(const rt_callbacks*, uint32_t action)
{
    return table_byte(EN_JOY_BINDINGS, action);
}

void en_wg_joy_bindings_clear(const rt_callbacks*)
{
    g_fill(EN_JOY_BINDINGS, 0, EN_ACTIONS);
}

void en_wg_joy_edit_binding_set(const rt_callbacks*, uint32_t action, uint32_t input)
{
    set_table_byte(EN_JOY_BINDINGS_EDIT, action, input);
}

uint8_t en_wg_joy_edit_binding_get(const rt_callbacks*, uint32_t action)
{
    return table_byte(EN_JOY_BINDINGS_EDIT, action);
}

void en_wg_joy_bindings_commit(const rt_callbacks*)
{
    commit(EN_JOY_BINDINGS, EN_JOY_BINDINGS_EDIT, EN_ACTIONS);
}

void en_wg_joy_inputs_clear(const rt_callbacks*)
{
    g_fill(EN_JOY_INPUTS, 0, EN_JOY_INPUT_COUNT);
}

uint8_t en_wg_joy_action_input(const rt_callbacks*, uint32_t action)
{
    return input_byte(EN_JOY_INPUTS, EN_JOY_INPUT_COUNT, table_byte(EN_JOY_BINDINGS, action));
}

uint32_t en_wg_joy_bindings_table(const rt_callbacks*, uint32_t size_word)
{
    g_wr32(size_word, EN_ACTIONS);
    return EN_JOY_BINDINGS;
}
