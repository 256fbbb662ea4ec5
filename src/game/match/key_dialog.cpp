/*
 * Builds, runs and tears down the key dialog, an object in guest memory that holds two buttons and
 * five texts. The constructor leaves row and code at -1; icfg_dlg_build needs the row and kind in
 * place, makes the controls and seeds the opening, candidate and shown codes from the input
 * tables. The read functions turn input into a candidate, which show_candidate makes the shown
 * code and the dialog's code. A conflict with another row is only reported: icfg_dlg_ok stores the
 * code in its row all the same and closes the dialog.
 */
#include "game/engine/calls.h"
#include "game/engine/widgets.h"
#include "game/match/input_config.h"

#include <array>
#include <string>

using namespace icfg;
using namespace keydlg;

namespace {

constexpr uint32_t LINE = 0, LINE_SIZE = 256; // in the adapter's frame
constexpr uint32_t ESCAPE = 1, TAB = 15, UP = 200, LEFT = 203, RIGHT = 205, DOWN = 208;
// The five texts, in the order they are made.
std::array<uint32_t, 5> texts(const keydlg::object& o)
{
    // Other code relies on this order: the constructor creates in it, the destructor goes through
    // it backwards, and icfg_dlg_build pairs it with ids and captions by position.
    return {o.status_text().address(), o.help_text().address(), o.name_text().address(),
            o.current_text().address(), o.key_label().address()};
}

// A device kind's names, its help text and the screen's column of its rows.
struct device {
    uint32_t kind, names, count, help, column;
};
// The readers pick entries by position, 0 for the keyboard, 1 for the joystick and 2 for the
// mouse, so the order must stay; device_of searches by kind instead.
constexpr device DEVICES[3] = {
    {1, KB_NAMES, 256, 0x4e0b21, 0},
    {4, JOY_NAMES, JOY_HIGHEST + 1, 0x4e0b5b, 1},
    {2, MOUSE_NAMES, 8, 0x4e0bda, 2},
};

const device* device_of(uint32_t kind)
{
    for (const device& d : DEVICES)
        if (d.kind == kind)
            return &d;
    return nullptr;
}

// A code past the kind's names is shown as no key.
uint32_t name_of(const device& d, uint32_t code)
{
    return guest::array<uint32_t, 256>(d.names)[code < d.count ? code : 0];
}

// The dialog's row, or -1 for one outside the screen's 16.
int row_of(const keydlg::object& o)
{
    const uint32_t row = o.row();
    // The row is unsigned, so the constructor's -1 reads as 0xffffffff and fails the same test as
    // 16 or more.
    return row < ROWS ? int(row) : -1;
}

uint8_t action_at(int row) { return row < 0 ? 0 : uint8_t(action_of(uint32_t(row)).action()); }

void set_text(const rt_callbacks* cb, uint32_t text_widget, uint32_t text)
{
    en_call(cb, gf::widget_set_label, text_widget, text);
}

void accept(const rt_callbacks* cb) { icfg_play(cb, SOUND_ACCEPT, ACCEPT_COUNTER); }
void refuse(const rt_callbacks* cb) { icfg_play(cb, SOUND_REFUSE, REFUSE_COUNTER); }

// The candidate, once it differs from the shown code, is shown and becomes the code.
bool show_candidate(const rt_callbacks* cb, const keydlg::object& o, const device& d)
{
    const uint8_t candidate = o.candidate();
    if (candidate == o.shown())
        return false;
    set_text(cb, o.key_label().address(), name_of(d, candidate));
    o.shown() = candidate;
    // Until a candidate has differed from the shown code, the code keeps the constructor's -1 and
    // OK stores nothing.
    o.code() = candidate;
    return true;
}

// The first other row of the kind that holds the dialog's code; no key is no conflict.
int conflicting_row(const keydlg::object& o, const device& d)
{
    const uint32_t code = o.code();
    // The -1 of a dialog that has taken no code yet ends here as well.
    if (code == 0 || code > 0xff)
        return -1;
    for (uint32_t k = 0; k < ROWS; k++)
        if (int(k) != row_of(o) && screen.row_of(d.column, k).code() == code)
            return int(k);
    return -1;
}

// Holds what sets the joystick and mouse readings of read_device apart. The table has one byte per
// code, nonzero for an input that is there, and highest is the last valid code, not a count.
struct reader {
    const device& d;
    uint32_t table, highest, refuse_text, conflict_text;
    bool joystick;
};

bool present(const reader& r, uint32_t c) { return c <= r.highest && guest::ref<uint8_t>(r.table + c) != 0; }

// Code 0 is always present, so the step ends; the count bounds a damaged table.
uint8_t step(const reader& r, uint8_t c, bool up)
{
    for (uint32_t i = 0; i <= r.highest; i++) {
        // The code may start out of range, as it is seeded from the input tables. With highest 7,
        // a code of 200 goes down to 7 and up to 0.
        c = up ? (c >= r.highest ? 0 : uint8_t(c + 1)) : (c == 0 || c > r.highest ? uint8_t(r.highest) : uint8_t(c - 1));
        if (present(r, c))
            break;
    }
    return c;
}

uint32_t read_device(const rt_callbacks* cb, const keydlg::object& o, const reader& r)
{
    en_call(cb, gf::input_poll);
    const uint32_t key = en_call(cb, gf::first_key);
    o.key() = uint8_t(key);
    const uint32_t input = r.joystick ? en_call(cb, gf::pad_last_button) : en_call(cb, gf::joy_direction, key);
    if (r.joystick)
        o.joystick_input() = uint8_t(input);
    else
        o.mouse_input() = uint8_t(input);
    const uint8_t shown = o.shown();
    switch (key) {
    // A device input counts only on a call that finds no key. The code already shown is passed
    // over, so holding a button does not repeat the tone.
    case 0:
        if (input != 0 && input != shown) {
            if (present(r, input)) {
                accept(cb);
                o.candidate() = uint8_t(input);
            } else {
                refuse(cb);
                set_text(cb, o.status_text().address(), r.refuse_text);
            }
        }
        break;
    case ESCAPE:
        if (shown != 0) {
            accept(cb);
            o.candidate() = 0;
        }
        break;
    case UP:
    case LEFT:
    case DOWN:
    case RIGHT:
    case TAB:
        accept(cb);
        o.candidate() = step(r, o.candidate(), key != UP && key != LEFT);
        break;
    default:
        refuse(cb);
        break;
    }
    show_candidate(cb, o, r.d);
    // Checked on every call, not just after a change, so a standing conflict replaces a refusal
    // text set above.
    if (conflicting_row(o, r.d) >= 0)
        set_text(cb, o.status_text().address(), r.conflict_text);
    return 0;
}

} // namespace

uint32_t icfg_dlg_ctor(const rt_callbacks* cb, uint32_t memory)
{
    if (!memory)
        return 0;
    const keydlg::object o{memory};
    en_call(cb, gf::dialog_create, memory, 1);
    en_call(cb, gf::picture_button_create, o.ok_button().address(), 0);
    en_call(cb, gf::picture_button_create, o.cancel_button().address(), 0);
    for (uint32_t text : texts(o)) {
        en_call(cb, gf::widget_base_create, text, 0);
        widget{text}.class_table() = TEXT_CLASS;
    }
    // Set after dialog_create, so whatever that call put there is replaced by the dialog's own
    // method table.
    o.class_table() = CLASS;
    o.kind() = 1;
    o.row() = uint32_t(-1);
    o.code() = uint32_t(-1);
    return memory;
}

uint32_t icfg_dlg_dtor(const rt_callbacks* cb, uint32_t object, uint32_t flags)
{
    // Flag 4 hands an array to block_header and frees the block it answers with; the single-object
    // teardown below, flag 2 included, is not run here.
    if (flags & 4) {
        en_call(cb, gf::mem_free, en_call(cb, gf::block_header, object, ARRAY_TYPE));
        return object;
    }
    const keydlg::object o{object};
    o.class_table() = CLASS;
    const auto made = texts(o);
    // Members go in the reverse order of creation: the texts from last to first, then Cancel
    // before OK, and the dialog itself last.
    for (int i = 4; i >= 0; i--)
        en_call(cb, gf::widget_destroy, made[size_t(i)], 0);
    for (uint32_t button : {o.cancel_button().address(), o.ok_button().address()}) {
        // gdi_free is given the addresses of four fields inside the button, so these calls come
        // before the button is destroyed.
        for (uint32_t member : {168u, 148u, 128u, 108u})
            en_call(cb, gf::gdi_free, button + member);
        en_call(cb, gf::widget_destroy, button, 0);
    }
    en_call(cb, gf::widget_destroy, object, 0);
    if (flags & 2)
        en_call(cb, gf::object_delete, object);
    return object;
}

uint32_t icfg_dlg_build(const rt_callbacks* cb, uint32_t object)
{
    const keydlg::object o{object};
    const uint32_t ok = o.ok_button().address(), cancel = o.cancel_button().address();
    const uint32_t label = o.key_label().address();
    en_call(cb, gf::create_button, ok, object, 1, 0x4e0b1b);
    en_call(cb, gf::object_set_owner, ok, object, H_FIRST, 0, 0);
    en_call(cb, gf::create_button, cancel, object, 2, 0x4e0b1b);
    en_call(cb, gf::object_set_owner, cancel, object, H_SECOND, 0, 0);
    const auto made = texts(o);
    const uint32_t ids[5] = {uint32_t(-1), 1000, 1003, 1001, 1002};
    const uint32_t captions[5] = {0x4e0b1c, 0x4e0b1d, 0x4e0b1e, 0x4e0b1f, 0x4e0b20};
    for (size_t i = 0; i < made.size(); i++)
        en_call(cb, gf::create_static, made[i], object, ids[i], captions[i]);
    const int row = row_of(o);
    const uint32_t kind = o.kind();
    const uint32_t code = en_call(cb, gf::input_table_byte, kind, action_at(row));
    // All three start equal, so a first read without input sees no change; the dialog's code is
    // left at -1.
    o.opening() = uint8_t(code);
    o.candidate() = uint8_t(code);
    o.shown() = uint8_t(code);
    en_call(cb, gf::brush_set, label, 0xffffff);
    en_call(cb, gf::widget_face_colour_set, label, 0xffffff);
    en_call(cb, gf::widget_text_colour_set, label, 0);
    if (const device* d = device_of(kind)) {
        set_text(cb, o.help_text().address(), d->help);
        set_text(cb, o.current_text().address(), name_of(*d, uint8_t(code)));
        set_text(cb, label, name_of(*d, uint8_t(code)));
    }
    if (row >= 0)
        set_text(cb, o.name_text().address(), action_of(uint32_t(row)).name());
    set_text(cb, o.status_text().address(), 0x4e0c53);
    return 1;
}

uint32_t icfg_dlg_read_keyboard(const rt_callbacks* cb, uint32_t object)
{
    const keydlg::object o{object};
    const uint32_t status = o.status_text().address();
    const uint32_t key = uint8_t(en_call(cb, gf::key_state_find_pressed, KEYBOARD));
    en_call(cb, gf::key_states_clear, KEYBOARD);
    if (key != 0 && key != o.shown()) {
        if (screen.key_table()[key]) {
            accept(cb);
            o.candidate() = uint8_t(key);
        } else {
            refuse(cb);
            set_text(cb, status, 0x4e0aa6);
            // Escape goes through the refusal first and then clears the key. With a nonzero code
            // shown, the name of code 0 set below replaces the refusal text. Other refused keys
            // leave the candidate as it was.
            if (key == ESCAPE) {
                accept(cb);
                o.candidate() = 0;
            }
        }
    }
    const device& d = DEVICES[0];
    // The new code goes to pad_byte_set as soon as it is shown, ahead of OK, which writes only the
    // screen's row.
    if (o.candidate() != o.shown()) {
        const uint32_t name = name_of(d, o.candidate());
        set_text(cb, status, name);
        show_candidate(cb, o, d);
        // A dialog without a row of the screen binds no action.
        if (row_of(o) >= 0)
            en_call(cb, gf::pad_byte_set, action_at(row_of(o)), uint8_t(o.candidate()));
    }
    const int other = conflicting_row(o, d);
    if (other >= 0) {
        char prefix[LINE_SIZE], action[LINE_SIZE];
        g_strget(0x4e0ac2, prefix, sizeof prefix);
        g_strget(action_of(uint32_t(other)).name(), action, sizeof action);
        // Cut to 255 characters so that the terminator still fits: 200 and 100 characters make
        // 300, of which 255 plus the zero fill the 256 bytes at LINE.
        const std::string line = (std::string(prefix) + action).substr(0, LINE_SIZE - 1);
        g_strput(cb->frame + LINE, line.c_str(), line.size() + 1);
        set_text(cb, status, cb->frame + LINE);
    }
    return 0;
}

uint32_t icfg_dlg_read_joystick(const rt_callbacks* cb, uint32_t object)
{
    return read_device(cb, keydlg::object{object},
                       {DEVICES[1], screen.joystick_table().address(), JOY_HIGHEST, 0x4e0ad1, 0x4e0aed, true});
}

uint32_t icfg_dlg_read_mouse(const rt_callbacks* cb, uint32_t object)
{
    return read_device(cb, keydlg::object{object},
                       {DEVICES[2], screen.mouse_table().address(), 7, 0x4e0af6, 0x4e0b12, false});
}

uint32_t icfg_dlg_ok(const rt_callbacks* cb, uint32_t object)
{
    const keydlg::object o{object};
    const int row = row_of(o);
    const device* d = device_of(o.kind());
    const uint32_t code = o.code();
    // A dialog that took no code (still -1 from construction) leaves the row as it was.
    if (d && row >= 0 && code < d->count) {
        const icfg::row entry = screen.row_of(d->column, uint32_t(row));
        if (const uint32_t button = entry.button())
            en_call(cb, gf::widget_set_label, button, name_of(*d, code));
        entry.code() = uint8_t(code);
    }
    const uint32_t a[1] = {object};
    // The dialog's method table; its close method lies at +200.
    const guest::array<uint32_t, 64> methods{o.class_table()};
    // M_CLOSE is a byte offset: 200 / 4 picks word 50 of the table. The close runs even when
    // nothing was stored.
    cb->call(cb->user, methods[M_CLOSE / 4], a, 1);
    return 0;
}
