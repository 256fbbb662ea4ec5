/*
 * Turns keyboard, mouse and joystick input into the state of game actions. Binding tables map an
 * action to key or input numbers, those numbers select bytes filled by the device reads, and
 * input_check merges the devices' answers and stores the result for the action. Bindings have a
 * live table, which the action look-ups use, and an edit copy that replaces it on commit. The
 * device words record which kinds are switched on and present, and while the mode word is 0 the
 * mouse is read only at intervals.
 */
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

uint8_t table_byte(input::binding_table table, uint32_t action)
{
    // The cut to a byte comes before the bound check, so action 0x105 means action 5 and is not
    // refused.
    const uint32_t a = low(action);
    return action_ok(a) ? table[a].get() : 0;
}

void set_table_byte(input::binding_table table, uint32_t action, uint32_t v)
{
    const uint32_t a = low(action);
    if (action_ok(a))
        table[a] = uint8_t(v);
}

uint8_t first_key(input::key_pair_table pairs, uint32_t action)
{
    const uint32_t a = low(action);
    // Each action owns two neighbouring bytes: action 3 has its keys at 6 and 7, and this returns
    // the one at 6.
    return action_ok(a) ? pairs[2 * a].get() : 0;
}

template <class Table>
void commit(Table live, Table edit)
{
    // Live and edit tables share one type, so a single size fits both, and the commit replaces
    // every entry, including those whose edit byte is 0.
    g_fill(live.address(), 0, Table::size());
    g_move(live.address(), edit.address(), Table::size());
}

template <class Table>
void clear(Table table)
{
    g_fill(table.address(), 0, Table::size());
}

// A binding names an input byte; a stored number past the bytes there are
// (the registry can hold any) reads as not pressed.
template <class Inputs>
uint8_t input_byte(Inputs inputs, uint32_t n)
{
    // Number 0 means unbound, so an action in a cleared table reads as not pressed.
    return n != 0 && n < Inputs::size() ? inputs[n].get() : 0;
}

action_state state_of(uint32_t a)
{
    return input::action_states.next(int32_t(a));
}

bool kind_in_use(const rt_callbacks* cb, uint32_t kind)
{
    // Only the answer 1 counts as in use; any other low byte makes the mouse functions return 0.
    return low(en_call(cb, gf::carsys_input_device_type, kind)) == 1;
}

template <class F>
int32_t mouse(const rt_callbacks* cb, F fn)
{
    return int32_t(en_call(cb, fn, EN_MOUSE));
}

uint32_t kind_byte(uint32_t bits, uint32_t bit, const guest::ref<uint32_t>& available)
{
    // Availability is tested before the bit, so callers can tell a missing device (2) from one
    // that is switched off (0).
    if (available == 0)
        return 2;
    return (bits & bit) ? 1 : 0;
}

} // namespace

uint32_t input_check(const rt_callbacks* cb, uint32_t action, uint32_t source)
{
    const uint32_t a = low(action);
    // Sources from 1 up return a byte stored earlier; only source 0 asks the devices again.
    if (source >= 1 && source <= EN_ACTION_SOURCES)
        return action_ok(a) ? state_of(a).by_source()[source].get() : 0;
    if (source != 0)
        return 0;
    // This action returns before the store below, so its combined byte is not updated here.
    if (a == EN_ACTION_ANY_INPUT)
        return low(en_call(cb, gf::carsys_input_mouse_button) | en_call(cb, gf::carsys_session_mode) |
                   en_call(cb, gf::first_key));
    // The answers are merged bit by bit: 0x80 from a key and 1 from the mouse give 0x81. Test the
    // result for non-zero, not for a particular value.
    const uint32_t k = low(en_call(cb, gf::pair_table_flags, a) | en_call(cb, gf::mouse_action_input, a) |
                           en_call(cb, gf::joy_action_input, a));
    // The devices are asked even for an action outside the table, but such an action has no place
    // to store the result.
    if (action_ok(a))
        state_of(a).combined() = uint8_t(k);
    return k;
}

uint32_t input_poll(const rt_callbacks* cb)
{
    if (input::mode == 0)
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
        // Subtracting from 1 swaps 0 and 1. The key is cleared afterwards so that one press is not
        // counted again by a later check.
        input::grave_toggle = 1 - input::grave_toggle;
        en_call(cb, gf::key_clear, KEY_GRAVE);
    }
    return 0;
}

uint32_t input_reset_all(const rt_callbacks* cb)
{
    for (uint32_t a = 0; a < EN_ACTIONS; a++)
        state_of(a).combined() = 0;
    en_call(cb, gf::keys_clear);
    en_call(cb, gf::mouse_inputs_clear);
    en_call(cb, gf::joy_inputs_clear);
    en_call(cb, gf::input_mode_reset);
    return 0;
}

// The keyboard is always in use; a device that did not set up reads 2.
uint32_t input_flags_update(const rt_callbacks*)
{
    uint32_t bits = input::devices | INPUT_KEYBOARD;
    if (input::keyboard_available == 0)
        input::keyboard_available = 1;
    const uint32_t asked = bits;
    // The bit of a missing device is dropped from the stored word. With keyboard and mouse
    // requested but no mouse present, devices keeps only the keyboard bit and kind_mouse becomes
    // 2.
    if (input::mouse_available == 0)
        bits &= ~INPUT_MOUSE;
    if (input::joystick_available == 0)
        bits &= ~INPUT_JOYSTICK;
    input::devices = bits;
    input::kind_keyboard = 1;
    input::kind_mouse = uint8_t(kind_byte(asked, INPUT_MOUSE, input::mouse_available));
    input::kind_joystick = uint8_t(kind_byte(asked, INPUT_JOYSTICK, input::joystick_available));
    return 0;
}

uint32_t input_flags_set(const rt_callbacks* cb, uint32_t bits)
{
    input::devices = bits;
    return input_flags_update(cb);
}

uint32_t input_set_device(const rt_callbacks* cb, uint32_t kind, uint32_t on)
{
    const uint32_t k = low(kind), v = low(on);
    // A value other than 0 or 1 is refused before any word changes.
    if (v > 1)
        return 2;
    // The keyboard cannot be switched: the on value is ignored, and the result is the kind byte
    // from before the refresh.
    if (k == INPUT_KEYBOARD) {
        const uint32_t before = input::kind_keyboard;
        input_flags_update(cb);
        return before;
    }
    if (k == INPUT_MOUSE || k == INPUT_JOYSTICK) {
        const uint32_t bits = input::devices;
        input::devices = v ? bits | k : bits & ~k;
        (k == INPUT_MOUSE ? input::kind_mouse : input::kind_joystick) = uint8_t(v);
        // The refresh must follow the two writes, since it corrects them for a missing device.
        // Switching on an absent mouse still returns 1, but kind_mouse ends as 2; read the kind
        // byte to learn the real state.
        input_flags_update(cb);
        return v;
    }
    input_flags_update(cb);
    return 2;
}

uint32_t key_from_pair(const rt_callbacks*, uint32_t action, uint32_t source)
{
    // Marks the action's first key as pressed in the snapshot. The source only has to be in range
    // and does not choose the key. An unbound action marks byte 0, which en_wg_pair_flags skips.
    if (source <= EN_ACTION_SOURCES && action_ok(low(action)))
        input::key_snapshot[first_key(input::key_pairs, action)] = 1;
    return 0;
}

uint32_t pad_byte_set(const rt_callbacks*, uint32_t action, uint32_t key)
{
    const uint32_t a = low(action);
    // Writes the live pair directly, so it counts at once, but the next commit from the edit copy
    // overwrites it.
    if (action_ok(a))
        input::key_pairs[2 * a] = uint8_t(key);
    return 0;
}

bool en_read_waits(const rt_callbacks* cb, read_timer rd, const guest::ref<int32_t>& interval)
{
    // Leaving mode 0 cancels a pending wait, so the first read in play is not held back.
    if (input::mode != 0)
        rd.paused() = 0;
    if (!rd.paused())
        return false;
    const uint32_t now = en_win(cb, "timeGetTime");
    rd.now() = now;
    // The unsigned subtraction survives the timer's wrap: last 0xfffffff0 and now 0x10 give 32 ms.
    rd.since() = int32_t(now - rd.last());
    // The call that ends the wait still returns true, so the read happens on the next call. With
    // an interval of 100, an elapsed 100 keeps waiting and 101 lifts the pause.
    if (interval.get() < rd.since().get())
        rd.paused() = 0;
    return true;
}

void en_read_done(const rt_callbacks* cb, read_timer rd)
{
    // The time is stamped after the read has finished, so the interval runs from the end of one
    // read to the next check.
    if (input::mode == 0) {
        rd.paused() = 1;
        rd.last() = en_win(cb, "timeGetTime");
    }
}

// In menus the mouse is read at most once per interval; in play every frame.
uint32_t read_mouse_state(const rt_callbacks* cb)
{
    if (!kind_in_use(cb, INPUT_MOUSE))
        return 0;
    const read_timer r = input::mouse_read;
    if (en_read_waits(cb, r, input::mouse_interval))
        return 0;
    en_call(cb, gf::lib_mouse_poll, EN_MOUSE);
    const auto in = input::mouse_inputs;
    // Only the half that moved is written, and the other keeps its old byte, so mouse_inputs must
    // be cleared before each read or a past movement would linger. Leftward and upward moves keep
    // the low byte of a negative number: -3 is stored as 253.
    if (mouse(cb, gf::lib_mouse_dx) > 0)
        in[MI_RIGHT] = uint8_t(mouse(cb, gf::lib_mouse_dx));
    if (mouse(cb, gf::lib_mouse_dx) < 0)
        in[MI_LEFT] = uint8_t(mouse(cb, gf::lib_mouse_dx));
    if (mouse(cb, gf::lib_mouse_dy) > 0)
        in[MI_DOWN] = uint8_t(mouse(cb, gf::lib_mouse_dy));
    if (mouse(cb, gf::lib_mouse_dy) < 0)
        in[MI_UP] = uint8_t(mouse(cb, gf::lib_mouse_dy));
    in[MI_BUTTON0] = uint8_t(mouse(cb, gf::lib_mouse_button0));
    in[MI_BUTTON1] = uint8_t(mouse(cb, gf::lib_mouse_button1));
    in[MI_BUTTON2] = uint8_t(mouse(cb, gf::lib_mouse_button2));
    en_read_done(cb, r);
    return 0;
}

// Movement wins over buttons; the last poll's movement is used.
uint32_t joy_direction(const rt_callbacks* cb)
{
    // Returns one input number, the same kind a mouse binding holds, or 0 for none. The horizontal
    // axis is asked first, whatever the sizes: dx 4 with dy -9 gives MI_RIGHT. Among buttons the
    // lowest number wins.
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
    // Passes on the mouse's dz value; no players are counted here.
    return en_call(cb, gf::lib_mouse_dz, EN_MOUSE);
}

uint8_t en_wg_pair_get_a(const rt_callbacks*, uint32_t action)
{
    return first_key(input::key_pairs, action);
}

uint8_t en_wg_pair_get_b(const rt_callbacks*, uint32_t action)
{
    // Reads only the first key of the edited pair, although en_wg_pair_set_b can write either one.
    return first_key(input::key_pairs_edit, action);
}

// Only the pair's two bytes can be written.
void en_wg_pair_set_b(const rt_callbacks*, uint32_t action, uint32_t key, uint32_t which)
{
    const uint32_t a = low(action);
    if (action_ok(a) && which <= 1)
        input::key_pairs_edit[2 * a + which] = uint8_t(key);
}

void en_wg_pair_clear(const rt_callbacks*)
{
    clear(input::key_pairs);
}

void en_wg_pair_commit(const rt_callbacks*)
{
    commit(input::key_pairs, input::key_pairs_edit);
}

uint8_t en_wg_pair_flags(const rt_callbacks*, uint32_t action)
{
    const uint32_t a = low(action);
    if (!action_ok(a))
        return 0;
    uint8_t r = 0;
    for (uint32_t i = 0; i < 2; i++)
        if (const uint8_t key = input::key_pairs[2 * a + i])
            r |= input::key_snapshot[key];
    return r;
}

uint32_t en_wg_pair_table(const rt_callbacks*, uint32_t size_word)
{
    // The size goes out through the caller's guest word and the address through the result. It is
    // the live table, so writes through that address take effect without a commit.
    guest::ref<uint32_t>{size_word} = input::key_pairs.size();
    return input::key_pairs.address();
}

uint8_t en_wg_mouse_binding_get(const rt_callbacks*, uint32_t action)
{
    return table_byte(input::mouse_bindings, action);
}

void en_wg_mouse_edit_binding_set(const rt_callbacks*, uint32_t action, uint32_t input)
{
    set_table_byte(input::mouse_bindings_edit, action, input);
}

void en_wg_mouse_bindings_clear(const rt_callbacks*)
{
    clear(input::mouse_bindings);
}

void en_wg_mouse_bindings_commit(const rt_callbacks*)
{
    commit(input::mouse_bindings, input::mouse_bindings_edit);
}

void en_wg_mouse_inputs_clear(const rt_callbacks*)
{
    clear(input::mouse_inputs);
}

uint8_t en_wg_mouse_action_input(const rt_callbacks*, uint32_t action)
{
    // Two look-ups in a row: if action 9 is bound to 5, this returns the byte of MI_BUTTON0.
    return input_byte(input::mouse_inputs, table_byte(input::mouse_bindings, action));
}

uint32_t en_wg_mouse_bindings_table(const rt_callbacks*, uint32_t size_word)
{
    guest::ref<uint32_t>{size_word} = input::mouse_bindings.size();
    return input::mouse_bindings.address();
}

void en_wg_joy_binding_set(const rt_callbacks*, uint32_t action, uint32_t input)
{
    // Unlike the mouse's setter, this one changes the live table, and a later commit replaces what
    // it wrote.
    set_table_byte(input::joy_bindings, action, input);
}

uint8_t en_wg_joy_binding_get(const rt_callbacks*, uint32_t action)
{
    return table_byte(input::joy_bindings, action);
}

void en_wg_joy_bindings_clear(const rt_callbacks*)
{
    clear(input::joy_bindings);
}

void en_wg_joy_edit_binding_set(const rt_callbacks*, uint32_t action, uint32_t input)
{
    set_table_byte(input::joy_bindings_edit, action, input);
}

uint8_t en_wg_joy_edit_binding_get(const rt_callbacks*, uint32_t action)
{
    return table_byte(input::joy_bindings_edit, action);
}

void en_wg_joy_bindings_commit(const rt_callbacks*)
{
    commit(input::joy_bindings, input::joy_bindings_edit);
}

void en_wg_joy_inputs_clear(const rt_callbacks*)
{
    clear(input::joy_inputs);
}

uint8_t en_wg_joy_action_input(const rt_callbacks*, uint32_t action)
{
    return input_byte(input::joy_inputs, table_byte(input::joy_bindings, action));
}

uint32_t en_wg_joy_bindings_table(const rt_callbacks*, uint32_t size_word)
{
    guest::ref<uint32_t>{size_word} = input::joy_bindings.size();
    return input::joy_bindings.address();
}
