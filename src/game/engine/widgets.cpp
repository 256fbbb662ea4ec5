#include "game/engine/widgets.h"

#include "game/engine/calls.h"
#include "game/engine/input.h"
#include "game/engine/picture.h"
#include "game/engine/windows.h"
#include "game/engine/winmain.h"
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/game_functions.h"

namespace {

// The widget's property: set under one copy of the name, read back under
// another (the game holds identical texts at both addresses).
constexpr uint32_t T_PROP = 0x4e3194, T_SET_PROP = 0x4e31b2;
constexpr uint32_t WIDGET_ARRAY = 0x4e595c, DELETE_ARRAY = 0x4e5920;
constexpr uint32_t GWL_WNDPROC = 0xfffffffc, GWL_STYLE = 0xfffffff0;
constexpr uint32_t WS_DISABLED_BIT = 0x08000000;
constexpr uint32_t COLOR_BTNTEXT = 18, COLOR_BTNFACE = 15, BK_OPAQUE = 2;
constexpr uint32_t BM_GETSTATE = 0xf2, BM_CLICK = 0xf5, BS_OWNERDRAW = 0xb;
constexpr uint32_t VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_SPACE = 32, VK_LEFT = 0x25, VK_UP = 0x26,
                   VK_RIGHT = 0x27, VK_DOWN = 0x28;
constexpr uint32_t PASS = 2; // "not handled"
constexpr int NAV_MAX_HOPS = 200;
constexpr uint32_t DLG_MODAL = 84; // of the dialog object behind a parent window

// Globals of the accessors.
constexpr uint32_t EH_DEFAULT_SLOT = 0xc8b9f0, EH_DEFAULT = 0x4e84ac;
constexpr uint32_t RESET_A_CLASS = 0x4e58fc; // the picture object's class table
// An object with a table of 8-byte entries whose address is its word +4.
constexpr uint32_t OBJ_TABLE = 4, OBJ_ENTRY_SIZE = 8;
// The input-device object's reset values.
constexpr uint32_t COOP_NONEXCLUSIVE_FOREGROUND = 6, EVENTS_PER_READ = 10;

uint32_t hwnd(uint32_t w)
{
    return g_rd32(w + WO_HWND);
}

uint32_t class_slot(const rt_callbacks* cb, uint32_t w, uint32_t n, std::initializer_list<uint32_t> words)
{
    const uint32_t fn = g_rd32(g_rd32(w + WO_CLASS) + n);
    uint32_t a[4] = {w};
    int k = 1;
    for (uint32_t x : words)
        if (k < 4)
            a[k++] = x;
    return uint32_t(cb->call(cb->user, fn, a, k));
}

bool window_enabled(const rt_callbacks* cb, uint32_t w)
{
    return (en_win(cb, "GetWindowLongA", {hwnd(w), GWL_STYLE}) & WS_DISABLED_BIT) == 0;
}

// A member handler: its thunk gives the function, which is then called on the
// target (adjusted by the this offset).
void call_member(const rt_callbacks* cb, uint32_t w, const wg_handler_fields& at)
{
    const uint32_t t = g_rd32(w + at.target) + g_rd32(w + at.offset);
    const uint32_t fn = en_call_at(cb, g_rd32(w + at.thunk), {t, w + at.thunk, t, w});
    en_call_at(cb, fn, {t, w, t, w});
}

bool has_member(uint32_t w, const wg_handler_fields& at)
{
    return g_rd32(w + at.target) != 0 && g_rd32(w + at.thunk) != 0;
}

uint32_t fire(const rt_callbacks* cb, uint32_t w, uint32_t event, uint32_t value)
{
    if (event != 1 && event != 2)
        return 0;
    const wg_handler_fields& at = event == 1 ? WG_LIST_EVENT1 : WG_LIST_EVENT2;
    if (has_member(w, at)) {
        call_member(cb, w, at);
        return 1;
    }
    if (const uint32_t fn = g_rd32(w + at.plain)) {
        en_call_at(cb, fn, {w, event, value, w});
        return 1;
    }
    return 0;
}

} // namespace

uint32_t widget_base_create(const rt_callbacks* cb, uint32_t w, uint32_t)
{
    en_call(cb, gf::window_obj_init, w);
    g_wr32(w + WO_CLASS, WG_BASE_CLASS);
    g_wr32(w + WG_TEXT_COLOUR, en_win(cb, "GetSysColor", {COLOR_BTNTEXT}));
    g_wr32(w + WG_FACE_COLOUR, en_win(cb, "GetSysColor", {COLOR_BTNFACE}));
    g_wr32(w + WG_BRUSH, 0);
    class_slot(cb, w, WG_SLOT_SET_FACE, {g_rd32(w + WG_FACE_COLOUR)});
    g_wr32(w + WG_BK_MODE, BK_OPAQUE);
    g_wr32(w + WG_DIALOG_ITEM, 0);
    return w;
}

uint32_t control_create(const rt_callbacks* cb, uint32_t w, uint32_t class_name, uint32_t parent, uint32_t id,
                            uint32_t window_name, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                            uint32_t height)
{
    g_wr32(w + WG_ID, id);
    const uint32_t found = en_win(cb, "GetDlgItem", {parent, id});
    g_wr32(w + WO_HWND, found);
    g_wr32(w + WG_DIALOG_ITEM, 0);
    if (found) {
        // A control of a modal dialog's template belongs to the dialog.
        const uint32_t dialog = en_win(cb, "GetPropA", {parent, T_PROP});
        if (dialog && g_rd32(dialog + DLG_MODAL) == 1)
            g_wr32(w + WG_DIALOG_ITEM, 1);
    } else {
        const uint32_t h = en_win(cb, "CreateWindowExA", {0, class_name, window_name, style, x, y, width, height,
                                                          parent, id, g_rd32(EN_WINDOW_INSTANCE), 0});
        g_wr32(w + WO_HWND, h);
        if (!h)
            return 1;
    }
    window_subclass(cb, w);
    g_wr32(w + WG_FOCUS_ON_ACTIVATE, 0);
    return 0;
}

uint32_t window_subclass(const rt_callbacks* cb, uint32_t w)
{
    const uint32_t h = hwnd(w);
    g_wr32(w + WO_PREV_PROC, en_win(cb, "GetWindowLongA", {h, GWL_WNDPROC}));
    en_win(cb, "SetWindowLongA", {h, GWL_WNDPROC, g_rd32(w + WO_PROC)});
    return en_win(cb, "SetPropA", {h, T_SET_PROP, w});
}

uint32_t destroy_widget_record(const rt_callbacks* cb, uint32_t w, uint32_t flags)
{
    if (flags & 4) {
        en_call(cb, gf::mem_free, en_call(cb, gf::block_header, w, WIDGET_ARRAY));
        return w;
    }
    g_wr32(w + WO_CLASS, WG_BASE_CLASS);
    if (g_rd32(w + WG_DIALOG_ITEM))
        g_wr32(w + WO_HWND, 0); // the dialog's window outlives the widget
    if (const uint32_t brush = g_rd32(w + WG_BRUSH))
        en_win(cb, "DeleteObject", {brush});
    en_call(cb, gf::win32_destroy_window, w, 1);
    const uint32_t r = en_call(cb, gf::window_obj_destroy, w, 1);
    if (flags & 2)
        en_call(cb, gf::object_delete, r);
    return r;
}

uint32_t widget_delete(const rt_callbacks* cb, uint32_t w, uint32_t flags)
{
    if (flags & 4) {
        en_call(cb, gf::object_delete, en_call(cb, gf::block_header, w, DELETE_ARRAY));
        return w;
    }
    const uint32_t r = en_call(cb, gf::widget_destroy, w, 1);
    if (flags & 2)
        en_call(cb, gf::object_delete, r);
    return r;
}

uint32_t destroy_array_block(const rt_callbacks* cb, uint32_t array, uint32_t descriptor)
{
    if (!array)
        return 0;
    const uint32_t block = array - CRT_ARRAY_ELEMENTS;
    en_call(cb, gf::crt_array_destroy, array, g_rd32(block + CRT_ARRAY_COUNT), descriptor);
    return block;
}

uint32_t main_window_get(const rt_callbacks* cb)
{
    return en_call(cb, gf::ddraw_get_hwnd, EN_APP);
}

uint32_t focus_widget(const rt_callbacks* cb, uint32_t w)
{
    const uint32_t previous = en_win(cb, "SetFocus", {hwnd(w)});
    return en_win(cb, "GetPropA", {previous, T_PROP});
}

uint32_t has_focus(const rt_callbacks* cb, uint32_t w)
{
    return en_win(cb, "GetFocus") == hwnd(w);
}

uint32_t widget_focus_on_activate(const rt_callbacks* cb, uint32_t w)
{
    if (g_rd32(w + WG_FOCUS_ON_ACTIVATE) == 1)
        en_call(cb, gf::widget_set_focus, w);
    return PASS;
}

uint32_t is_window_enabled(const rt_callbacks* cb, uint32_t w)
{
    return window_enabled(cb, w);
}

uint32_t show_window(const rt_callbacks* cb, uint32_t w, uint32_t command)
{
    return en_win(cb, "ShowWindow", {hwnd(w), command});
}

uint32_t invalidate(const rt_callbacks* cb, uint32_t w, uint32_t rect, uint32_t erase)
{
    return en_win(cb, "InvalidateRect", {hwnd(w), rect, erase});
}

uint32_t navigate_widgets(const rt_callbacks* cb, uint32_t w, uint32_t key)
{
    if (g_rd32(w + WG_NAV_FLAG) == 0 || g_rd32(EN_WIDGET_LOCK) != 0)
        return PASS;
    uint32_t link;
    switch (key) {
    case VK_TAB:
        link = int16_t(en_win(cb, "GetAsyncKeyState", {VK_SHIFT})) < 0 ? WG_NAV_BACKTAB : WG_NAV_TAB;
        break;
    case VK_LEFT: link = WG_NAV_LEFT; break;
    case VK_UP: link = WG_NAV_UP; break;
    case VK_RIGHT: link = WG_NAV_RIGHT; break;
    case VK_DOWN: link = WG_NAV_DOWN; break;
    default: return PASS;
    }
    uint32_t target = g_rd32(w + link);
    if (target == 0)
        return PASS;
    if (target == w)
        return 0;
    // Skip disabled widgets along the same direction; a chain that ends or
    // comes back leaves the focus where it is.
    for (int hop = 0; hop < NAV_MAX_HOPS && !window_enabled(cb, target); hop++) {
        const uint32_t next = g_rd32(target + link);
        if (next == 0 || next == w)
            return 0;
        target = next;
    }
    const uint32_t previous = en_win(cb, "SetFocus", {hwnd(target)});
    en_win(cb, "GetPropA", {previous, T_PROP});
    return 0;
}

uint32_t dialog_key(const rt_callbacks* cb, uint32_t w, uint32_t key, uint32_t x, uint32_t y)
{
    if (key == VK_RETURN) {
        class_slot(cb, w, WG_SLOT_ENTER, {1});
        return 0;
    }
    if (key == VK_SPACE)
        return 0;
    return en_call(cb, gf::widget_navigate, w, key, x, y);
}

uint32_t button_key(const rt_callbacks* cb, uint32_t w, uint32_t key, uint32_t)
{
    if (key == VK_RETURN) {
        class_slot(cb, w, WG_SLOT_ENTER, {0, g_rd32(w + WO_CLASS), w});
        en_win(cb, "SendMessageA", {hwnd(w), BM_CLICK, 0, 0});
        return 0;
    }
    return key == VK_SPACE ? 0 : PASS;
}

uint32_t button_key_activate(const rt_callbacks* cb, uint32_t w, uint32_t key, uint32_t extra)
{
    const wg_handler_fields& at = WG_BUTTON_HANDLER;
    if (key == VK_RETURN) {
        if (has_member(w, at)) {
            call_member(cb, w, at);
            return 0;
        }
        if (const uint32_t fn = g_rd32(w + at.plain)) {
            en_call_at(cb, fn, {w, VK_RETURN, g_rd32(w + at.target), w});
            return 0;
        }
    }
    return en_call(cb, gf::widget_navigate, w, key, extra, w);
}

uint32_t activate_widget(const rt_callbacks* cb, uint32_t w, uint32_t notification, uint32_t extra)
{
    const wg_handler_fields& at = WG_BUTTON_HANDLER;
    if (notification != 0) // only BN_CLICKED
        return 0;
    if (has_member(w, at)) {
        call_member(cb, w, at);
        return 1;
    }
    if (const uint32_t fn = g_rd32(w + at.plain)) {
        en_call_at(cb, fn, {w, 0, extra, w});
        return 1;
    }
    return 0;
}

uint32_t widget_fire_a(const rt_callbacks* cb, uint32_t w, uint32_t event, uint32_t value)
{
    return fire(cb, w, event, value);
}

uint32_t widget_fire_b(const rt_callbacks* cb, uint32_t w, uint32_t event, uint32_t value)
{
    return fire(cb, w, event, value);
}

uint32_t widget_cycle_input(const rt_callbacks* cb, uint32_t w, uint32_t notification, uint32_t extra)
{
    if (notification == 0 && (g_rd8(w + WG_BUTTON_STYLE) & 4)) {
        // A count of 0 (a record the game never set up) would divide by zero.
        const uint32_t count = g_rd32(w + WG_STATE_COUNT);
        g_wr32(w + WG_STATE, count ? (g_rd32(w + WG_STATE) + 1) % count : 0);
        en_win(cb, "InvalidateRect", {hwnd(w), 0, 0});
    }
    return en_call(cb, gf::widget_activate, w, notification, extra);
}

uint32_t widget_highlight(const rt_callbacks* cb, uint32_t w, uint32_t state)
{
    if (state != g_rd32(w + WG_STATE)) {
        g_wr32(w + WG_STATE, state);
        en_win(cb, "InvalidateRect", {hwnd(w), 0, 0});
    }
    return 0;
}

uint32_t button_state(const rt_callbacks* cb, uint32_t w)
{
    return (en_win(cb, "SendMessageA", {hwnd(w), BM_GETSTATE, 0, 0}) & ~3u) | g_rd32(w + WG_STATE);
}

uint32_t button_set_style(const rt_callbacks* cb, uint32_t w, uint32_t style, uint32_t redraw)
{
    g_wr32(w + WG_BUTTON_STYLE, style);
    g_wr32(w + WG_STATE_COUNT, (style & 8) ? 3 : 2);
    en_call(cb, gf::widget_set_style_msg, w, (style & 0xffff0000) | BS_OWNERDRAW, redraw);
    if (redraw == 1)
        en_win(cb, "InvalidateRect", {hwnd(w), 0, 0});
    return 0;
}

uint32_t pages_each(const rt_callbacks* cb, uint32_t object)
{
    for (uint32_t i = 0; i < g_rd32(object + JOY_COUNT); i++) {
        g_wr32(object + JOY_CURRENT, i);
        g_wr32(object + JOY_DEVICE, g_rd32(object + JOY_DEVICES + 4 * i));
        en_call(cb, gf::dinput_device_release, object, i + 1);
    }
    return object;
}

uint32_t en_wg_field4_addr(const rt_callbacks*, uint32_t object)
{
    return object + OBJ_TABLE;
}

uint32_t en_wg_entry(const rt_callbacks*, uint32_t object, uint32_t i)
{
    return g_rd32(g_rd32(object + OBJ_TABLE) + OBJ_ENTRY_SIZE * i);
}

void default_handler_slot_set(const rt_callbacks*)
{
    g_wr32(EH_DEFAULT_SLOT, EH_DEFAULT);
}

void en_wg_list_push(const rt_callbacks*, uint32_t record)
{
    g_wr32(record + ER_NEXT, g_rd32(EN_EXIT_CHAIN));
    g_wr32(EN_EXIT_CHAIN, record);
}

uint32_t en_wg_reset_a(const rt_callbacks*, uint32_t object)
{
    for (uint32_t off = PIC_IMAGE; off <= PIC_SURFACE; off += 4)
        g_wr32(object + off, 0);
    g_wr32(object + PIC_CLASS, RESET_A_CLASS);
    return object;
}

uint32_t en_wg_zero(const rt_callbacks*)
{
    return 0;
}

uint32_t en_wg_word(const rt_callbacks*, uint32_t object, uint32_t index)
{
    return g_rd32(object + 4 * index);
}

uint32_t en_wg_reset_b(const rt_callbacks*, uint32_t object)
{
    for (uint32_t k = 0; k < ID_QUEUE_WORDS; k++)
        g_wr32(object + ID_QUEUE_PUTS + 4 * k, 0);
    g_wr32(object + ID_BUFFERED, 0);
    g_wr32(object + ID_COOP_LEVEL, COOP_NONEXCLUSIVE_FOREGROUND);
    g_wr32(object + ID_EVENTS, EVENTS_PER_READ);
    return object;
}

void en_wg_key_states_clear(const rt_callbacks*, uint32_t object)
{
    for (uint32_t i = 0; i < ID_KEY_COUNT; i++)
        g_wr8(object + ID_KEYS + i, 0);
}

uint8_t en_wg_key_state_find_pressed(const rt_callbacks*, uint32_t object)
{
    for (uint32_t i = 0; i < ID_KEY_COUNT; i++)
        if (g_rd8(object + ID_KEYS + i) == 0x80)
            return uint8_t(i);
    return 0;
}

uint32_t en_wg_set_field(const rt_callbacks*, uint32_t w, uint32_t offset, uint32_t value)
{
    g_wr32(w + offset, value);
    return 1;
}

uint32_t en_wg_set_bk_mode(const rt_callbacks*, uint32_t w, uint32_t mode)
{
    g_wr32(w + WG_BK_MODE, mode);
    return 0;
}

uint32_t en_wg_set_member(const rt_callbacks*, uint32_t w, const wg_handler_fields& at, const en_wg_member& m)
{
    g_wr32(w + at.target, m.target);
    g_wr32(w + at.thunk, m.thunk);
    g_wr32(w + at.offset, m.offset);
    g_wr32(w + at.third, m.third);
    return m.third;
}

void en_wg_set_plain(const rt_callbacks*, uint32_t w, const wg_handler_fields& at, uint32_t function)
{
    g_wr32(w + at.target, 0);
    g_wr32(w + at.plain, function);
}

uint32_t en_wg_get_c4(const rt_callbacks*, uint32_t w)
{
    return g_rd32(w + WG_STATE);
}

void en_wg_set_colors(const rt_callbacks*, uint32_t w, uint32_t b, uint32_t c)
{
    g_wr32(w + WG_COLOUR_B, b);
    g_wr32(w + WG_COLOUR_C, c);
}

void en_wg_store_instance(const rt_callbacks*, uint32_t instance)
{
    g_wr32(EN_WINDOW_INSTANCE, instance);
}

uint32_t en_wg_set_nav_links(const rt_callbacks*, uint32_t w, const en_wg_links& l)
{
    const uint32_t links[6] = {l.up, l.down, l.left, l.right, l.back_tab, l.tab};
    bool any = false;
    for (uint32_t x : links)
        any = any || x != 0;
    g_wr32(w + WG_NAV_FLAG, any);
    if (any)
        for (uint32_t i = 0; i < 6; i++)
            g_wr32(w + WG_NAV_UP + 4 * i, links[i]);
    return w;
}

uint32_t en_wg_nav_link(const rt_callbacks*, uint32_t w, uint32_t i)
{
    return i <= 5 ? g_rd32(w + WG_NAV_UP + 4 * i) : 0;
}

void widget_lock_set(const rt_callbacks*, uint32_t value)
{
    g_wr32(EN_WIDGET_LOCK, value);
}

uint32_t app_instance_get(const rt_callbacks*)
{
    return g_rd32(EN_INSTANCE);
}

uint8_t en_wg_get_focus(const rt_callbacks*, uint32_t kind, uint32_t i)
{
    switch (kind) {
    case 1: return g_rd8(EN_KEY_PAIRS + 2 * i);
    case 2: return g_rd8(EN_MOUSE_BINDINGS + i);
    case 4: return g_rd8(EN_JOY_BINDINGS + i);
    default: return 0;
    }
}
