#include "game/engine/calls.h"
#include "game/match/input_config.h"

#include <string>

using namespace icfg;
using namespace keydlg;

namespace {

constexpr uint32_t LINE = 0, LINE_SIZE = 256; // in the adapter's frame
constexpr uint32_t ESCAPE = 1, TAB = 15, UP = 200, LEFT = 203, RIGHT = 205, DOWN = 208;
constexpr uint32_t TEXTS[5] = {O_STATUS, O_HELP, O_NAME, O_CURRENT, O_LABEL};

// A device kind's names, its help text and where its rows keep their codes.
struct device {
    uint32_t kind, names, count, help, rows;
};
constexpr device DEVICES[3] = {
    {1, KB_NAMES, 256, 0x4e0b21, KB_ROWS},
    {4, JOY_NAMES, JOY_HIGHEST + 1, 0x4e0b5b, JOY_ROWS},
    {2, MOUSE_NAMES, 8, 0x4e0bda, MOUSE_ROWS},
};

const device* device_of(uint32_t kind)
{
    for (const device& d : DEVICES)
        if (d.kind == kind)
            return &d;
    return nullptr;
}

// A code past the kind's names is shown as no key.
uint32_t name_of(const device& d, uint32_t code) { return g_rd32(d.names + 4 * (code < d.count ? code : 0)); }

uint8_t byte(uint32_t object, uint32_t off) { return g_rd8(object + off); }

// The dialog's row, or -1 for one outside the screen's 16.
int row_of(uint32_t object)
{
    const uint32_t row = g_rd32(object + O_ROW);
    return row < ROWS ? int(row) : -1;
}

uint8_t action_of(int row) { return row < 0 ? 0 : g_rd8(ACTIONS + 8 * uint32_t(row) + 4); }

void set_text(const rt_callbacks* cb, uint32_t object, uint32_t off, uint32_t text)
{
    en_call(cb, gf::widget_set_label, object + off, text);
}

void accept(const rt_callbacks* cb) { icfg_play(cb, SOUND_ACCEPT, ACCEPT_COUNTER); }
void refuse(const rt_callbacks* cb) { icfg_play(cb, SOUND_REFUSE, REFUSE_COUNTER); }

// The candidate, once it differs from the shown code, is shown and becomes the code.
bool show_candidate(const rt_callbacks* cb, uint32_t object, const device& d)
{
    const uint8_t candidate = byte(object, O_CANDIDATE);
    if (candidate == byte(object, O_SHOWN))
        return false;
    set_text(cb, object, O_LABEL, name_of(d, candidate));
    g_wr8(object + O_SHOWN, candidate);
    g_wr32(object + O_CODE, candidate);
    return true;
}

// The first other row of the kind that holds the dialog's code; no key is no conflict.
int conflicting_row(uint32_t object, const device& d)
{
    const uint32_t code = g_rd32(object + O_CODE);
    if (code == 0 || code > 0xff)
        return -1;
    for (uint32_t k = 0; k < ROWS; k++)
        if (int(k) != row_of(object) && g_rd8(d.rows + ROW_SIZE * k + R_CODE) == code)
            return int(k);
    return -1;
}

struct reader {
    const device& d;
    uint32_t input_byte, table, highest, refuse_text, conflict_text;
    bool joystick;
};

bool present(const reader& r, uint32_t c) { return c <= r.highest && g_rd8(r.table + c) != 0; }

// Code 0 is always present, so the step ends; the count bounds a damaged table.
uint8_t step(const reader& r, uint8_t c, bool up)
{
    for (uint32_t i = 0; i <= r.highest; i++) {
        c = up ? (c >= r.highest ? 0 : uint8_t(c + 1)) : (c == 0 || c > r.highest ? uint8_t(r.highest) : uint8_t(c - 1));
        if (present(r, c))
            break;
    }
    return c;
}

uint32_t read_device(const rt_callbacks* cb, uint32_t object, const reader& r)
{
    en_call(cb, gf::input_poll);
    const uint32_t key = en_call(cb, gf::first_key);
    g_wr8(object + O_KEY, uint8_t(key));
    const uint32_t input = r.joystick ? en_call(cb, gf::pad_last_button) : en_call(cb, gf::joy_direction, key);
    g_wr8(object + r.input_byte, uint8_t(input));
    const uint8_t shown = byte(object, O_SHOWN);
    switch (key) {
    case 0:
        if (input != 0 && input != shown) {
            if (present(r, input)) {
                accept(cb);
                g_wr8(object + O_CANDIDATE, uint8_t(input));
            } else {
                refuse(cb);
                set_text(cb, object, O_STATUS, r.refuse_text);
            }
        }
        break;
    case ESCAPE:
        if (shown != 0) {
            accept(cb);
            g_wr8(object + O_CANDIDATE, 0);
        }
        break;
    case UP:
    case LEFT:
    case DOWN:
    case RIGHT:
    case TAB:
        accept(cb);
        g_wr8(object + O_CANDIDATE, step(r, byte(object, O_CANDIDATE), key != UP && key != LEFT));
        break;
    default:
        refuse(cb);
        break;
    }
    show_candidate(cb, object, r.d);
    if (conflicting_row(object, r.d) >= 0)
        set_text(cb, object, O_STATUS, r.conflict_text);
    return 0;
}

} // namespace

uint32_t icfg_dlg_ctor(const rt_callbacks* cb, uint32_t memory)
{
    if (!memory)
        return 0;
    en_call(cb, gf::dialog_create, memory, 1);
    en_call(cb, gf::picture_button_create, memory + O_OK, 0);
    en_call(cb, gf::picture_button_create, memory + O_CANCEL, 0);
    for (uint32_t off : TEXTS) {
        en_call(cb, gf::widget_base_create, memory + off, 0);
        g_wr32(memory + off + O_CLASS, TEXT_CLASS);
    }
    g_wr32(memory + O_CLASS, CLASS);
    g_wr32(memory + O_KIND, 1);
    g_wr32(memory + O_ROW, uint32_t(-1));
    g_wr32(memory + O_CODE, uint32_t(-1));
    return memory;
}

uint32_t icfg_dlg_dtor(const rt_callbacks* cb, uint32_t object, uint32_t flags)
{
    if (flags & 4) {
        en_call(cb, gf::mem_free, en_call(cb, gf::block_header, object, ARRAY_TYPE));
        return object;
    }
    g_wr32(object + O_CLASS, CLASS);
    for (int i = 4; i >= 0; i--)
        en_call(cb, gf::widget_destroy, object + TEXTS[i], 0);
    for (uint32_t button : {O_CANCEL, O_OK}) {
        for (uint32_t member : {168u, 148u, 128u, 108u})
            en_call(cb, gf::gdi_free, object + button + member);
        en_call(cb, gf::widget_destroy, object + button, 0);
    }
    en_call(cb, gf::widget_destroy, object, 0);
    if (flags & 2)
        en_call(cb, gf::object_delete, object);
    return object;
}

uint32_t icfg_dlg_build(const rt_callbacks* cb, uint32_t object)
{
    en_call(cb, gf::create_button, object + O_OK, object, 1, 0x4e0b1b);
    en_call(cb, gf::object_set_owner, object + O_OK, object, H_FIRST, 0, 0);
    en_call(cb, gf::create_button, object + O_CANCEL, object, 2, 0x4e0b1b);
    en_call(cb, gf::object_set_owner, object + O_CANCEL, object, H_SECOND, 0, 0);
    const struct {
        uint32_t off, id, text;
    } statics[5] = {{O_STATUS, uint32_t(-1), 0x4e0b1c},
                    {O_HELP, 1000, 0x4e0b1d},
                    {O_NAME, 1003, 0x4e0b1e},
                    {O_CURRENT, 1001, 0x4e0b1f},
                    {O_LABEL, 1002, 0x4e0b20}};
    for (const auto& s : statics)
        en_call(cb, gf::create_static, object + s.off, object, s.id, s.text);
    const int row = row_of(object);
    const uint32_t kind = g_rd32(object + O_KIND);
    const uint32_t code = en_call(cb, gf::input_table_byte, kind, action_of(row));
    for (uint32_t off : {O_OPENING, O_CANDIDATE, O_SHOWN})
        g_wr8(object + off, uint8_t(code));
    en_call(cb, gf::brush_set, object + O_LABEL, 0xffffff);
    en_call(cb, gf::widget_face_colour_set, object + O_LABEL, 0xffffff);
    en_call(cb, gf::widget_text_colour_set, object + O_LABEL, 0);
    if (const device* d = device_of(kind)) {
        set_text(cb, object, O_HELP, d->help);
        set_text(cb, object, O_CURRENT, name_of(*d, uint8_t(code)));
        set_text(cb, object, O_LABEL, name_of(*d, uint8_t(code)));
    }
    if (row >= 0)
        set_text(cb, object, O_NAME, g_rd32(ACTIONS + 8 * uint32_t(row)));
    set_text(cb, object, O_STATUS, 0x4e0c53);
    return 1;
}

uint32_t icfg_dlg_read_keyboard(const rt_callbacks* cb, uint32_t object)
{
    const uint32_t key = uint8_t(en_call(cb, gf::key_state_find_pressed, KEYBOARD));
    en_call(cb, gf::key_states_clear, KEYBOARD);
    if (key != 0 && key != byte(object, O_SHOWN)) {
        if (g_rd8(KEY_TABLE + key)) {
            accept(cb);
            g_wr8(object + O_CANDIDATE, uint8_t(key));
        } else {
            refuse(cb);
            set_text(cb, object, O_STATUS, 0x4e0aa6);
            if (key == ESCAPE) {
                accept(cb);
                g_wr8(object + O_CANDIDATE, 0);
            }
        }
    }
    const device& d = DEVICES[0];
    if (byte(object, O_CANDIDATE) != byte(object, O_SHOWN)) {
        const uint32_t name = name_of(d, byte(object, O_CANDIDATE));
        set_text(cb, object, O_STATUS, name);
        show_candidate(cb, object, d);
        // A dialog without a row of the screen binds no action.
        if (row_of(object) >= 0)
            en_call(cb, gf::pad_byte_set, action_of(row_of(object)), byte(object, O_CANDIDATE));
    }
    const int other = conflicting_row(object, d);
    if (other >= 0) {
        char prefix[LINE_SIZE], action[LINE_SIZE];
        g_strget(0x4e0ac2, prefix, sizeof prefix);
        g_strget(g_rd32(ACTIONS + 8 * uint32_t(other)), action, sizeof action);
        const std::string line = (std::string(prefix) + action).substr(0, LINE_SIZE - 1);
        g_strput(cb->frame + LINE, line.c_str(), line.size() + 1);
        set_text(cb, object, O_STATUS, cb->frame + LINE);
    }
    return 0;
}

uint32_t icfg_dlg_read_joystick(const rt_callbacks* cb, uint32_t object)
{
    return read_device(cb, object, {DEVICES[1], O_JOY, JOY_TABLE, JOY_HIGHEST, 0x4e0ad1, 0x4e0aed, true});
}

uint32_t icfg_dlg_read_mouse(const rt_callbacks* cb, uint32_t object)
{
    return read_device(cb, object, {DEVICES[2], O_MOUSE, MOUSE_TABLE, 7, 0x4e0af6, 0x4e0b12, false});
}

uint32_t icfg_dlg_ok(const rt_callbacks* cb, uint32_t object)
{
    const int row = row_of(object);
    const device* d = device_of(g_rd32(object + O_KIND));
    const uint32_t code = g_rd32(object + O_CODE);
    // A dialog that took no code (still -1 from construction) leaves the row as it was.
    if (d && row >= 0 && code < d->count) {
        const uint32_t entry = d->rows + ROW_SIZE * uint32_t(row);
        if (const uint32_t button = g_rd32(entry + R_BUTTON))
            en_call(cb, gf::widget_set_label, button, name_of(*d, code));
        g_wr8(entry + R_CODE, uint8_t(code));
    }
    const uint32_t a[1] = {object};
    cb->call(cb->user, g_rd32(g_rd32(object + O_CLASS) + M_CLOSE), a, 1);
    return 0;
}
