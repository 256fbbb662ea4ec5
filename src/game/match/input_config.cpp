/*
 * Runs the input screen, where each action has a keyboard row in column 0 and a joystick row in
 * column 1. mt_inputcfg_main builds the widgets and tables, polls until done is 1 and then tears
 * the widgets down. A click on a row opens the key dialog, whose captured code goes to the engine,
 * the row's label and the conflict colours. The handlers share the row codes and dialog words in
 * guest memory, and while the dialog is open the accept, defaults and rebind handlers only hand
 * the focus back to it.
 */
#include "game/match/input_config.h"

#include "game/engine/calls.h"
#include "game/engine/widgets.h"

#include <algorithm>
#include <string>

using namespace icfg;

namespace {

constexpr uint32_t LINE_BUFFER = 0, LINE_SIZE = 256; // in the adapter's frame

row row_at(uint32_t column, uint32_t k) { return screen.row_of(column, k); }
const dialog_state dlg = screen.dialog();
// The names of the keyboard's keys or of the joystick's inputs, by code.
guest::array<uint32_t, 256> names_of(uint32_t column)
{
    return guest::array<uint32_t, 256>(column ? JOY_NAMES : KB_NAMES);
}

// Calls a widget method by its byte offset in the method table, so an offset of 208 would be slot
// 52. The widget itself is the first word; at most three more fit and further ones are dropped.
uint32_t method(const rt_callbacks* cb, uint32_t w, uint32_t offset, std::initializer_list<uint32_t> words)
{
    uint32_t a[4] = {w};
    int n = 1;
    for (uint32_t x : words)
        if (n < 4)
            a[n++] = x;
    // The widget's method table; its slots reach +224 at least.
    const guest::array<uint32_t, 64> methods{widget{w}.class_table()};
    return uint32_t(cb->call(cb->user, methods[offset / 4], a, n));
}

void colour_row(const rt_callbacks* cb, row r, bool red)
{
    const uint32_t button = r.button();
    if (!button)
        return;
    // 255 marks the row and 0 clears it; the invalidate after it asks for the redraw.
    method(cb, button, F_COLOR_METHOD, {red ? 255u : 0u});
    en_call(cb, gf::invalidate, button, 0, 0);
}

std::string text(uint32_t a)
{
    char s[LINE_SIZE];
    g_strget(a, s, sizeof s);
    return s;
}

bool dialog_open() { return dlg.open() != 0; }

void focus_dialog(const rt_callbacks* cb)
{
    if (const uint32_t key = screen.dialog_key())
        en_call(cb, gf::widget_set_focus, key);
}

// A key was just captured for row r: the rows already holding it are named.
void mark_captured(const rt_callbacks* cb, uint32_t column, uint32_t r)
{
    const uint32_t list = screen.dialog_status(), line = cb->frame + LINE_BUFFER;
    const uint8_t key = dlg.result();
    en_call(cb, gf::list_reset, list);
    bool found = false;
    for (uint32_t j = 0; j < ROWS; j++) {
        if (j == r)
            continue;
        const row other = row_at(column, j);
        // Code 0 counts as unbound, so empty rows are no conflict.
        if (key != 0 && other.code() == key) {
            const std::string s = text(T_CONFLICT[column]) + text(action_of(j).name());
            // A text of 256 characters or more is cut to LINE_SIZE bytes without its terminator,
            // which the write to the last byte then supplies.
            g_strput(line, s.c_str(), std::min<size_t>(s.size() + 1, LINE_SIZE));
            guest::array<char, LINE_SIZE>{line}[LINE_SIZE - 1] = 0;
            en_call(cb, gf::list_add, list, line);
            colour_row(cb, other, true);
            found = true;
        } else {
            colour_row(cb, other, other.conflict() != 0);
        }
    }
    if (found)
        return;
    const guest::array<char, LINE_SIZE> text_line{line};
    // Emptied first, so that a call that writes nothing reads back as an empty line. The added
    // text goes in only when the line read from the list is not the heading.
    text_line[0] = 0;
    en_call(cb, gf::list_text, list, 0, line);
    text_line[LINE_SIZE - 1] = 0;
    if (text(line) != text(T_HEAD[column]))
        en_call(cb, gf::list_add, list, T_ADDED[column]);
}

void recompute_marks(const rt_callbacks* cb, uint32_t column)
{
    // Old marks go first, or a row whose partner was rebound would stay marked. Then each pair is
    // compared once: if rows 1, 4 and 6 hold code 30, all three are marked. The colours follow
    // last, from the finished marks.
    for (uint32_t k = 0; k < ROWS; k++)
        row_at(column, k).conflict() = 0;
    for (uint32_t i = 0; i < ROWS; i++)
        for (uint32_t j = i + 1; j < ROWS; j++) {
            const uint8_t code = row_at(column, i).code();
            if (code != 0 && code == row_at(column, j).code()) {
                row_at(column, i).conflict() = 1;
                row_at(column, j).conflict() = 1;
            }
        }
    for (uint32_t k = 0; k < ROWS; k++)
        colour_row(cb, row_at(column, k), row_at(column, k).conflict() != 0);
}

void mark(const rt_callbacks* cb, uint32_t column, uint32_t row, uint32_t flag)
{
    if (flag)
        mark_captured(cb, column, row);
    else
        recompute_marks(cb, column);
}

void device_column(const rt_callbacks* cb, uint32_t kind, const guest::ref<uint32_t>& button, uint32_t column)
{
    // Setting 1 checks the device button and enables the rows; 0 unchecks it, leaves it clickable
    // and disables the rows; 2 disables the button as well. Above 2 the check is cleared and
    // nothing else changes.
    const uint32_t s = en_call(cb, gf::carsys_input_device_type, kind);
    const uint32_t w = button;
    if (w)
        method(cb, w, F_CHECK_SET, {s == 1 ? 1u : 0u});
    if (s > 2)
        return;
    if (w)
        en_call(cb, gf::window_enable, w, s != 2 ? 1u : 0u);
    for (uint32_t k = 0; k < ROWS; k++)
        if (const uint32_t b = row_at(column, k).button())
            en_call(cb, gf::window_enable, b, s == 1 ? 1u : 0u);
}

void relabel(const rt_callbacks* cb, row r, const guest::array<uint32_t, 256>& names, uint8_t code)
{
    // The code is stored even when the row has no button to label. Being one byte, it cannot run
    // past the 256 names.
    r.code() = code;
    if (const uint32_t b = r.button())
        en_call(cb, gf::widget_set_label, b, uint32_t(names[code]));
}

// The bound codes are read back as the engine answers them; a code past the
// name table is kept to its low byte's range of names.
void defaults(const rt_callbacks* cb, uint32_t column)
{
    // The commit comes first, so that the loop reads back the bindings it leaves.
    if (column)
        en_call(cb, gf::joy_bindings_commit);
    else
        en_call(cb, gf::pair_table_commit);
    for (uint32_t k = 0; k < ROWS; k++) {
        const row r = row_at(column, k);
        const uint8_t action = r.action();
        const uint32_t code = (column ? en_call(cb, gf::joy_binding, action)
            : en_call(cb, gf::keyboard_binding, action));
        // A joystick code above JOY_HIGHEST becomes 0, while a keyboard code just loses its high
        // bits: 0x11e is kept as 0x1e.
        relabel(cb, r, names_of(column), uint8_t(column ? (code <= JOY_HIGHEST ? code : 0) : code));
    }
    if (column)
        device_column(cb, 4, screen.joystick_button(), 1);
    else
        device_column(cb, 1, screen.keyboard_button(), 0);
}

// A click on a row button: the key dialog captures the row's new code, which
// the engine takes at once.
void rebind(const rt_callbacks* cb, uint32_t column, uint32_t w)
{
    // The open word keeps a second capture from starting while the loop below is still running the
    // first.
    if (dialog_open()) {
        focus_dialog(cb);
        return;
    }
    uint32_t k = 0;
    while (k < ROWS && row_at(column, k).button() != w)
        k++;
    // A click on no row's button is no rebinding.
    if (k == ROWS || !w)
        return;
    const row r = row_at(column, k);
    if (column == 0)
        dlg.count() = 0;
    method(cb, w, F_COLOR_METHOD, {0xff00});
    en_call(cb, gf::invalidate, w, 0, 0);
    en_call(cb, gf::inputcfg_setup, column ? 4u : 1u, k);
    // These words are set before the loop: without waiting it would not run at all, and an
    // accepted left from an earlier capture would let an old result through.
    dlg.open() = 1;
    dlg.waiting() = 1;
    dlg.accepted() = 0;
    // Nothing written here ends the loop; the called functions must clear waiting.
    while (dlg.waiting() != 0) {
        en_call(cb, gf::game_loop_run);
        if (column)
            en_call(cb, gf::inputcfg_read_joystick, k);
        else
            en_call(cb, gf::inputcfg_read_keyboard, k);
    }
    // A dialog that was not accepted gives back its opening code. A joystick code past JOY_HIGHEST
    // leaves the row's present code in place.
    uint8_t code = dlg.accepted() ? dlg.result() : dlg.opening();
    if (column && code > JOY_HIGHEST)
        code = r.code();
    const uint8_t action = r.action();
    if (column)
        en_call(cb, gf::joy_binding_set, action, code);
    else
        en_call(cb, gf::pad_byte_set, action, code);
    relabel(cb, r, names_of(column), code);
    // The dialog is marked closed before its panel is destroyed, so handlers no longer send the
    // focus to it.
    dlg.open() = 0;
    en_call(cb, gf::inputcfg_destroy_car_panel);
    en_call(cb, gf::background_blit, BACKGROUND, 0, 0, 0);
    en_call(cb, gf::USER32_dll_InvalidateRect, 0, 0, 1);
    en_call(cb, gf::input_poll);
    en_call(cb, gf::input_reset_all);
    // The whole column is compared again, since the new code may make one conflict and end
    // another.
    mark(cb, column, 0, 0);
    en_call(cb, gf::widget_set_focus, w);
}

} // namespace

uint32_t mt_inputcfg_device_left(const rt_callbacks* cb)
{
    device_column(cb, 1, screen.keyboard_button(), 0);
    return 0;
}

uint32_t mt_inputcfg_device_right(const rt_callbacks* cb)
{
    device_column(cb, 4, screen.joystick_button(), 1);
    return 0;
}

uint32_t mt_inputcfg_mark_left(const rt_callbacks* cb, uint32_t row, uint32_t flag)
{
    mark(cb, 0, row, flag);
    return 0;
}

uint32_t mt_inputcfg_mark_right(const rt_callbacks* cb, uint32_t row, uint32_t flag)
{
    mark(cb, 1, row, flag);
    return 0;
}

uint32_t mt_inputcfg_accept(const rt_callbacks* cb)
{
    if (dialog_open()) {
        focus_dialog(cb);
        return 0;
    }
    const uint32_t kb = screen.keyboard_button(), joy = screen.joystick_button();
    // A device whose button does not exist is switched off. Devices and rows go to the engine
    // before input_config_save is called, and done then ends the loop in mt_inputcfg_main.
    en_call(cb, gf::input_set_device, 1, kb ? uint32_t(method(cb, kb, F_CHECK_READ, {}) == 1) : 0u);
    en_call(cb, gf::input_set_device, 4, joy ? uint32_t(method(cb, joy, F_CHECK_READ, {}) == 1) : 0u);
    for (uint32_t k = 0; k < ROWS; k++) {
        const row keys = row_at(0, k), joy_row = row_at(1, k);
        en_call(cb, gf::pad_byte_set, uint8_t(keys.action()), uint8_t(keys.code()));
        en_call(cb, gf::joy_binding_set, uint8_t(joy_row.action()), uint8_t(joy_row.code()));
    }
    en_call(cb, gf::input_config_save);
    screen.done() = 1;
    return 0;
}

uint32_t mt_inputcfg_defaults_left(const rt_callbacks* cb)
{
    if (dialog_open()) {
        focus_dialog(cb);
        return 0;
    }
    defaults(cb, 0);
    recompute_marks(cb, 0);
    return 0;
}

uint32_t mt_inputcfg_defaults_right(const rt_callbacks* cb)
{
    if (dialog_open()) {
        focus_dialog(cb);
        return 0;
    }
    defaults(cb, 1);
    return 0;
}

uint32_t mt_inputcfg_rebind_left(const rt_callbacks* cb, uint32_t button)
{
    rebind(cb, 0, button);
    return 0;
}

uint32_t mt_inputcfg_rebind_right(const rt_callbacks* cb, uint32_t button)
{
    rebind(cb, 1, button);
    return 0;
}

uint32_t mt_inputcfg_destroy_widgets(const rt_callbacks* cb)
{
    const auto bottom = screen.bottom_buttons();
    for (const uint32_t w :
         {screen.keyboard_button(), screen.joystick_button(), bottom[0], bottom[1], bottom[2], bottom[3]})
        if (w)
            method(cb, w, 0, {2});
    for (uint32_t column = 0; column < 2; column++)
        for (uint32_t k = 0; k < ROWS; k++)
            if (const uint32_t b = row_at(column, k).button())
                method(cb, b, 0, {2});
    en_call(cb, gf::picture_release, BACKGROUND);
    return 0;
}

// The keyboard cannot be switched off: its button stays on and says so.
uint32_t mt_inputcfg_device_button(const rt_callbacks* cb, uint32_t button)
{
    if (button)
        method(cb, button, F_CHECK_SET, {1});
    device_column(cb, 1, screen.keyboard_button(), 0);
    if (dialog_open()) {
        focus_dialog(cb);
        return 0;
    }
    en_call(cb, gf::USER32_dll_MessageBoxA, en_call(cb, gf::main_window_get), T_KEYBOARD_STAYS,
            T_KEYBOARD_STAYS_CAPTION, 48);
    for (int i = 0; i < 2; i++) {
        en_call(cb, gf::input_poll);
        en_call(cb, gf::input_reset_all);
    }
    if (button)
        en_call(cb, gf::widget_set_focus, button);
    return 0;
}

uint32_t mt_inputcfg_device_toggle_right(const rt_callbacks* cb, uint32_t button)
{
    if (dialog_open()) {
        focus_dialog(cb);
        return 0;
    }
    if (!button)
        return 0;
    const bool was_on = method(cb, button, F_CHECK_READ, {}) == 1;
    method(cb, button, F_CHECK_SET, {was_on ? 0u : 1u});
    const uint32_t setting = en_call(cb, gf::carsys_input_device_type, 4);
    // Only settings 0 and 1 are switched. With setting 2 the engine is left alone, and
    // device_column clears the joystick button's check again although the click had just set it.
    if (!was_on && setting == 0)
        en_call(cb, gf::input_set_device, 4, 1);
    else if (was_on && setting == 1)
        en_call(cb, gf::input_set_device, 4, 0);
    device_column(cb, 4, screen.joystick_button(), 1);
    for (uint32_t k = 0; k < ROWS; k++) {
        const row r = row_at(1, k);
        const uint8_t code = r.code();
        relabel(cb, r, names_of(1), code <= JOY_HIGHEST ? code : 0);
    }
    en_call(cb, gf::input_poll);
    en_call(cb, gf::input_reset_all);
    return 0;
}

uint32_t mt_inputcfg_main(const rt_callbacks* cb)
{
    en_call(cb, gf::game_loop_run);
    en_call(cb, gf::inputcfg_create_widgets);
    en_call(cb, gf::inputcfg_init_state_table);
    const uint32_t mice = en_call(cb, gf::mouse_inputs);
    // Entries 0 to 4 are set in any case; 5, 6 and 7 need more than 0, 1 and 2 from mouse_inputs.
    // With an answer of 2, entries 5 and 6 are set and 7 is not.
    for (uint32_t i = 0; i < 8; i++)
        screen.mouse_table()[i] = i < 5 || mice > i - 5 ? 1 : 0;
    en_call(cb, gf::inputcfg_load_data);
    screen.done() = 0;
    screen.result() = 0;
    do {
        en_call(cb, gf::input_poll);
        // Only the low byte of the answer counts. Check 20 still lets check 21 run in the same
        // pass, while 21 leaves at once.
        if (uint8_t(en_call(cb, gf::input_check, 20, 0)))
            screen.done() = 1;
        if (uint8_t(en_call(cb, gf::input_check, 21, 0))) {
            screen.done() = 1;
            break;
        }
    } while (screen.done() != 1);
    en_call(cb, gf::inputcfg_destroy_widgets);
    return screen.result();
}

// The dialog's words are cleared with their widgets, so that nothing focuses a
// widget that is gone.
uint32_t mt_inputcfg_destroy_car_panel(const rt_callbacks* cb)
{
    // A second call finds the words at 0 and destroys no widget twice, though it still releases
    // the picture.
    for (uint32_t i = 0; i < DLG_WIDGETS; i++)
        if (const uint32_t w = screen.dialog_widgets()[i]) {
            method(cb, w, 0, {2});
            screen.dialog_widgets()[i] = 0;
        }
    en_call(cb, gf::picture_release, DLG_PICTURE);
    return 0;
}
