/*
 * Builds the widgets of the input configuration screen and of its key dialog, and records them in
 * the shared screen block. icfg_create_widgets draws the background, makes the column headings,
 * bottom buttons and both columns of rows, then attaches click handlers, joins everything for
 * keyboard navigation and shows it. icfg_setup does the same for the dialog of one row and seeds
 * the dialog state with that row's present code. A widget that could not be allocated is stored as
 * 0 and the helpers skip 0, so one failure does not stop the rest from being built.
 */
#include "game/engine/calls.h"
#include "game/engine/widgets.h"
#include "game/match/input_config.h"

#include <initializer_list>

using namespace icfg;

namespace {

constexpr uint32_t PATH = 0; // 300 bytes in the adapter's frame
constexpr uint32_t BUTTON_SIZE = 460, LABEL_SIZE = 84, PANEL_SIZE = 124, EDIT_SIZE = 104;
constexpr uint32_t INK = 0x0cc0ff, PAPER = 0x0c0c0c, WHITE = 0xffffff;

// Names of codes by device kind: its table and how many codes it names.
struct names {
    // The five help addresses are the lines icfg_setup adds to the dialog's help panel, in this
    // order.
    uint32_t table, count, help[5];
};
constexpr names KEYBOARD = {KB_NAMES, 256, {0x4e0739, 0x4e075a, 0x4e0781, 0x4e07a7, 0x4e07d0}};
// JOY_HIGHEST is itself a usable code, so the count is one more: codes 0 to 49 have names, 50 in
// all.
constexpr names JOYSTICK = {JOY_NAMES, JOY_HIGHEST + 1, {0x4e07dd, 0x4e07fe, 0x4e0826, 0x4e0850, 0x4e0875}};
constexpr names MOUSE = {MOUSE_NAMES, 8, {0x4e0899, 0x4e08b7, 0x4e08df, 0x4e0909, 0x4e092e}};

// Takes the device kinds 1, 4 and 2. A row's own kind field is numbered differently: make_row
// stores 2 for the joystick, which here selects the mouse names, so that field must not be passed
// in.
const names* names_of(uint32_t kind)
{
    return kind == 1 ? &KEYBOARD : kind == 4 ? &JOYSTICK : kind == 2 ? &MOUSE : nullptr;
}

// A code past the kind's table has no name of its own: it is shown as no key.
uint32_t name_of(const names& n, uint32_t code)
{
    // The check also keeps the read inside the shorter tables: mouse code 7 reads entry 7, while
    // mouse code 8 falls back to entry 0. A keyboard code held in a byte can never fall back, as
    // its count is 256.
    return guest::array<uint32_t, 256>(n.table)[code < n.count ? code : 0];
}

// Calls a widget's method through its class table, with the widget as first argument. Offsets are
// in bytes and slots are four bytes wide, so F_CLICK_HANDLER, 224, is slot 56.
void method(const rt_callbacks* cb, uint32_t w, uint32_t offset, uint32_t value)
{
    if (!w)
        return;
    // The argument array holds the widget and one value, so only methods taking exactly one value
    // can be called this way.
    const uint32_t a[2] = {w, value};
    // The widget's method table; its slots reach +224 at least.
    const guest::array<uint32_t, 64> methods{widget{w}.class_table()};
    cb->call(cb->user, methods[offset / 4], a, 2);
}

// Allocates a widget of size bytes and makes it with the creator's words after
// the widget's own.
template <uint32_t A, int C, class... W>
uint32_t create(const rt_callbacks* cb, uint32_t size, game_fn<A, C> make, W... words)
{
    const uint32_t memory = en_call(cb, gf::mem_alloc, size);
    // The creator's result, not the allocated address, is what callers keep; without memory the
    // creator is not called at all.
    return memory ? en_call(cb, make, memory, uint32_t(words)...) : 0;
}

uint32_t text_button(const rt_callbacks* cb, uint32_t parent, uint32_t id, uint32_t text, uint32_t flags, uint32_t x,
                     uint32_t y, uint32_t width, uint32_t height)
{
    const uint32_t w =
        create(cb, BUTTON_SIZE, gf::widget_create_text_button, parent, id, text, flags, x, y, width, height);
    if (w)
        en_call(cb, gf::widget_set_colors, w, INK, PAPER);
    return w;
}

void nav_keys(const rt_callbacks* cb, uint32_t w, uint32_t a, uint32_t b)
{
    if (w)
        en_call(cb, gf::widget_set_nav_keys, w, a, b, 0, 0);
}

// Sets three colours through three neighbouring method slots, one value per call.
void colours(const rt_callbacks* cb, uint32_t w, uint32_t a, uint32_t b, uint32_t c)
{
    method(cb, w, 176, a);
    method(cb, w, 180, b);
    method(cb, w, 184, c);
}

// Up, down, left, right, back-tab, tab; 0 is no link.
void links(const rt_callbacks* cb, uint32_t w, uint32_t up, uint32_t down, uint32_t left, uint32_t right,
           uint32_t back, uint32_t tab)
{
    if (w)
        en_call(cb, gf::widget_set_nav_links, w, up, down, left, right, back, tab);
}

uint32_t kb_row(uint32_t k) { return screen.row_of(0, k).button(); }
uint32_t joy_row(uint32_t k) { return screen.row_of(1, k).button(); }

// Makes one row, column 0 for the keyboard and 1 for the joystick, and fills its record. The
// record is written even when the button is 0, so its action and code remain valid without a
// widget.
void make_row(const rt_callbacks* cb, uint32_t parent, uint32_t column, uint32_t k)
{
    const row r = screen.row_of(column, k);
    // Ids run from 180 to 195 on the left and from 200 to 215 on the right, so the two columns
    // cannot collide.
    const uint32_t id = (column ? 200 : 180) + k;
    const uint8_t action = action_of(k).action();
    const uint32_t w =
        text_button(cb, parent, id, column ? 0x4e071d : 0x4e071c, 1, column ? 484 : 16, 77 + 22 * k, 140, 20);
    const uint32_t bound = (column ? en_call(cb, gf::joy_binding, action) : en_call(cb, gf::keyboard_binding, action));
    // The joystick range is checked on the full word before it is cut to a byte. A binding of 306
    // would otherwise become 50, and one of 257 would pass as code 1; both are stored as 0
    // instead.
    const uint8_t code = uint8_t(column ? (bound <= JOY_HIGHEST ? bound : 0) : bound);
    if (w) {
        en_call(cb, gf::widget_set_label, w, name_of(column ? JOYSTICK : KEYBOARD, code));
        method(cb, w, F_CLICK_HANDLER, column ? H_REBIND_RIGHT : H_REBIND_LEFT);
    }
    r.button() = w;
    r.kind() = column ? 2 : 1;
    r.id() = id;
    r.action() = action;
    r.code() = code;
    nav_keys(cb, w, 183, 182);
    if (w)
        en_call(cb, gf::show_window, w, 5);
}

// Reads the widgets back from the screen block, so all rows, headings and bottom buttons must be
// stored before this runs.
void screen_links(const rt_callbacks* cb)
{
    const auto bottom = screen.bottom_buttons();
    const uint32_t kb = screen.keyboard_button(), joy = screen.joystick_button(), accept = bottom[0],
                   cancel = bottom[1], kb_def = bottom[2], joy_def = bottom[3];
    links(cb, kb, kb_def, kb_row(0), joy, joy, joy_def, kb_row(0));
    links(cb, joy, joy_def, joy_row(0), kb, kb, kb_row(0), joy_row(0));
    for (uint32_t k = 0; k < ROWS; k++) {
        // Up and down walk the column, leaving it at the heading above row 0 and the defaults
        // button below row 15. With only two columns, left and right both lead to the same row of
        // the other one. Tab skips the remaining rows: a keyboard row goes to the joystick
        // heading, a joystick row to the keyboard defaults.
        links(cb, kb_row(k),
              k ? kb_row(k - 1) : kb, k + 1 < ROWS ? kb_row(k + 1) : kb_def, joy_row(k), joy_row(k), kb, joy);
        links(cb, joy_row(k),
              k ? joy_row(k - 1) : joy, k + 1 < ROWS ? joy_row(k + 1) : joy_def, kb_row(k), kb_row(k), joy, kb_def);
    }
    links(cb, kb_def, kb_row(15), kb, joy_def, accept, joy_row(0), accept);
    links(cb, accept, kb_row(15), kb, kb_def, cancel, kb_def, cancel);
    links(cb, cancel, joy_row(15), joy, accept, joy_def, accept, joy_def);
    // Closes the tab ring: keyboard heading, its row 0, joystick heading, its row 0, keyboard
    // defaults, accept, cancel, joystick defaults and back to the keyboard heading.
    links(cb, joy_def, joy_row(15), joy, cancel, kb_def, cancel, kb);
}

} // namespace

uint32_t icfg_create_widgets(const rt_callbacks* cb)
{
    const uint32_t parent = en_call(cb, gf::main_window_get);
    const uint32_t path = en_call(cb, gf::file_build_path, cb->frame + PATH, T_BACKGROUND, 1);
    en_call(cb, gf::render_set_background, BACKGROUND, path, 0, 0);
    en_call(cb, gf::background_blit, BACKGROUND, 0);
    en_call(cb, gf::present_frame, 0, 0);

    const uint32_t kb = text_button(cb, parent, 111, 0x4e0716, 3, 19, 47, 135, 23);
    if (kb)
        en_call(cb, gf::widget_set_keys, kb, 180, 181, 0);
    const uint32_t joy = text_button(cb, parent, 112, 0x4e0717, 3, 486, 47, 135, 23);
    if (joy) {
        en_call(cb, gf::widget_set_keys, joy, 176, 177, 0);
        en_call(cb, gf::widget_set_keys_alt, joy, 213, 0, 0);
    }
    screen.keyboard_button() = kb;
    screen.joystick_button() = joy;
    const struct {
        uint32_t id, x, key_a, key_b;
    } bottom[4] = {{150, 172, 202, 199}, {151, 328, 120, 119}, {152, 16, 179, 178}, {153, 484, 175, 174}};
    // Ids, positions and keys follow the order of bottom_buttons: accept, cancel, keyboard
    // defaults, joystick defaults. The handler table and screen_links index by the same order.
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t w = text_button(cb, parent, bottom[i].id, 0x4e0718 + i, 1, bottom[i].x, 449, 140, 23);
        nav_keys(cb, w, bottom[i].key_a, bottom[i].key_b);
        screen.bottom_buttons()[i] = w;
    }

    // The order is that of the device records, so record 1 belongs to kind 4 and record 2 to kind
    // 2.
    const uint32_t kinds[3] = {1, 4, 2};
    for (uint32_t i = 0; i < 3; i++) {
        const device_record d = screen.devices().at(i);
        d.word() = 0;
        d.flag() = 0;
        d.absent() = en_call(cb, gf::carsys_input_device_type, kinds[i]) == 2 ? 8 : 0;
    }
    screen.dialog().open() = 0;

    for (uint32_t k = 0; k < ROWS; k++) {
        make_row(cb, parent, 0, k);
        make_row(cb, parent, 1, k);
    }

    en_call(cb, gf::inputcfg_device_left);
    en_call(cb, gf::inputcfg_device_right);
    // Pairs by index with the six buttons below; the rows got their handlers in make_row.
    const uint32_t handlers[6] = {H_DEVICE_BUTTON, H_TOGGLE_RIGHT, H_ACCEPT, H_CANCEL, H_DEFAULTS_LEFT, H_DEFAULTS_RIGHT};
    const auto below = screen.bottom_buttons();
    const guest::ref<uint32_t> six[6] = {screen.keyboard_button(), screen.joystick_button(), below[0], below[1],
                                         below[2], below[3]};
    for (uint32_t i = 0; i < 6; i++)
        method(cb, six[i], F_CLICK_HANDLER, handlers[i]);
    screen_links(cb);
    en_call(cb, gf::game_loop_run);
    if (const uint32_t accept = below[0])
        en_call(cb, gf::widget_set_focus, accept);
    en_call(cb, gf::inputcfg_mark_left, 0, 0);
    en_call(cb, gf::inputcfg_mark_right, 0, 0);
    for (const auto& at : six)
        if (const uint32_t w = at)
            en_call(cb, gf::show_window, w, 5);
    return 0;
}

// Builds the key dialog for row k and a device kind of 1, 2 or 4. It prepares codes and widgets
// but leaves the dialog's open, waiting, accepted and count words untouched.
uint32_t icfg_setup(const rt_callbacks* cb, uint32_t kind, uint32_t k)
{
    // Rejects a bad row before anything is drawn or created, since k indexes the action table
    // further down.
    if (k >= ROWS)
        return 0;
    const uint32_t parent = en_call(cb, gf::main_window_get);
    const uint32_t path = en_call(cb, gf::file_build_path, cb->frame + PATH, T_DLG_PICTURE, 1);
    en_call(cb, gf::render_set_background, DLG_PICTURE, path, 0, 0);
    en_call(cb, gf::background_blit, DLG_PICTURE, 160, 77);
    // A null window makes Windows invalidate all windows, and the last argument asks for their
    // backgrounds to be erased.
    en_call(cb, gf::USER32_dll_InvalidateRect, 0, 0, 1);
    en_call(cb, gf::game_loop_run);

    const uint32_t ok = text_button(cb, parent, 300, 0x4e0734, 1, 172, 393, 140, 23);
    nav_keys(cb, ok, 206, 205);
    const uint32_t cancel = text_button(cb, parent, 301, 0x4e0735, 1, 328, 393, 140, 23);
    nav_keys(cb, cancel, 120, 119);
    const uint32_t name = create(cb, LABEL_SIZE, gf::widget_image_create, parent, 302, 0x4e0736, 11, 327, 193, 132, 22);
    const uint32_t current =
        create(cb, LABEL_SIZE, gf::widget_image_create, parent, 303, 0x4e0737, 11, 327, 218, 132, 22);
    for (uint32_t w : {name, current}) {
        colours(cb, w, WHITE, 0, 0);
        method(cb, w, F_FLAG_METHOD, 1);
    }
    const uint32_t help = create(cb, PANEL_SIZE, gf::widget_create_panel, parent, 304, 0x200000, 180, 96, 278, 90);
    const uint32_t status = create(cb, PANEL_SIZE, gf::widget_create_panel, parent, 305, 0x200000, 174, 300, 290, 82);
    colours(cb, help, WHITE, 0, 0);
    colours(cb, status, WHITE, 0, 0);
    const uint32_t key =
        create(cb, EDIT_SIZE, gf::widget_create_sprite, parent, 306, 0x4e0738, 2048, 326, 264, 132, 22);
    colours(cb, key, 0, WHITE, WHITE);
    // The order is the memory layout of the block, which other code reaches by fixed address:
    // status at index 5 lands at 0x50e428 + 20 = 0x50e43c, which is DLG_STATUS.
    const uint32_t widgets[DLG_WIDGETS] = {ok, cancel, name, current, help, status, key};
    for (uint32_t i = 0; i < DLG_WIDGETS; i++)
        screen.dialog_widgets()[i] = widgets[i];
    // The key label has no arrow links, only tab and back-tab, so arrow keys have no link that
    // would move focus off it. Tab goes from the label to OK, Cancel and back.
    links(cb, key, 0, 0, 0, 0, cancel, ok);
    links(cb, ok, key, key, cancel, cancel, key, cancel);
    links(cb, cancel, key, key, ok, ok, ok, key);
    method(cb, ok, F_CLICK_HANDLER, H_DLG_OK);
    method(cb, cancel, F_CLICK_HANDLER, H_DLG_CANCEL);

    const uint8_t action = action_of(k).action();
    const uint32_t code = en_call(cb, gf::input_table_byte, kind, action);
    const dialog_state dlg = screen.dialog();
    // All four bytes start equal, so the result already holds the present binding before any new
    // input is captured. Unlike make_row, this keeps a joystick code above 49 as it is; only its
    // displayed name falls back to entry 0.
    dlg.opening() = uint8_t(code);
    dlg.candidate() = uint8_t(code);
    dlg.shown() = uint8_t(code);
    dlg.result() = uint8_t(code);
    if (name)
        en_call(cb, gf::widget_set_label, name, uint32_t(action_of(k).name()));
    // An unknown kind has no names: the help panel gets no lines, and the current and key labels
    // keep the text they were created with.
    if (const names* n = names_of(kind)) {
        if (help) {
            en_call(cb, gf::list_reset, help);
            for (uint32_t line : n->help)
                en_call(cb, gf::list_add, help, line);
        }
        for (uint32_t w : {current, key})
            if (w)
                en_call(cb, gf::widget_set_label, w, name_of(*n, uint8_t(code)));
    }
    if (status)
        en_call(cb, gf::list_reset, status);
    en_call(cb, gf::inputcfg_mark_left, k, 1);
    for (uint32_t w : {ok, cancel, name, current, key, status, help})
        if (w)
            en_call(cb, gf::show_window, w, 5);
    // Focus goes to the key label after the widgets are shown, making it the starting point of the
    // tab ring.
    if (key)
        en_call(cb, gf::widget_set_focus, key);
    return 0;
}
