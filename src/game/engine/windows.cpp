#include "game/engine/windows.h"

#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "game/engine/win32_records.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t T_PROP = 0x4e3194, T_ICON = 0x4e31a8, T_SET_PROP = 0x4e31b2, T_MESSAGE = 0x4e31bc,
                   T_REMOVE_PROP = 0x4e31d0;
constexpr uint32_t ARRAY_DESCRIPTOR = 0x4e6018;
constexpr uint32_t CD = 0xc850bc;
constexpr uint32_t DEF_WINDOW_PROC_SLOT = 0xc90484;
constexpr uint32_t GWL_WNDPROC = 0xfffffffc, GWL_STYLE = 0xfffffff0;
constexpr uint32_t WS_DISABLED_BIT = 0x08000000, WS_SYSMENU = 0x00080000;
constexpr uint32_t MCI_MODE_PLAY = 526;
constexpr uint32_t IDC_ARROW = 0x7f00;
// The dispatch's frame: a MENUITEMINFO first, a MSG, a POINT.
constexpr uint32_t F_ITEM_INFO = 0, F_IDLE_MSG = 44, F_POINT = 72;
constexpr uint32_t PASS = 2; // a slot's "not handled"

uint32_t slot(const rt_callbacks* cb, uint32_t object, uint32_t n, std::initializer_list<uint32_t> words)
{
    const uint32_t fn = g_rd32(g_rd32(object + WO_CLASS) + n);
    uint32_t w[4] = {object};
    int k = 1;
    for (uint32_t x : words)
        if (k < 4)
            w[k++] = x;
    return uint32_t(cb->call(cb->user, fn, w, k));
}

uint32_t previous(const rt_callbacks* cb, uint32_t object, uint32_t hwnd, uint32_t msg, uint32_t wp, uint32_t lp)
{
    const uint32_t prev = g_rd32(object + WO_PREV_PROC);
    return prev ? en_win(cb, "CallWindowProcA", {prev, hwnd, msg, wp, lp}) : 0;
}

// The window's teardown shared by WM_CLOSE and win32_destroy_window.
uint32_t close_window(const rt_callbacks* cb, uint32_t object)
{
    const uint32_t h = g_rd32(object + WO_HWND);
    en_win(cb, "ShowWindow", {h, 0});
    if (en_win(cb, "RemovePropA", {h, T_REMOVE_PROP}) != 0 && g_rd32(object + WO_PREV_PROC) != 0)
        en_win(cb, "SetWindowLongA", {h, GWL_WNDPROC, g_rd32(object + WO_PREV_PROC)});
    if (en_win(cb, "GetParent", {h}) == 0)
        en_win(cb, "PostQuitMessage", {0});
    const uint32_t r = en_win(cb, "DestroyWindow", {h});
    g_wr32(object + WO_HWND, 0);
    return r;
}

uint32_t command(const rt_callbacks* cb, uint32_t object, uint32_t hwnd, uint32_t msg, uint32_t wp, uint32_t lp,
                 uint32_t fallback)
{
    uint32_t r;
    if (lp != 0) {
        // A WM_NOTIFY's lParam names no control: its notify slot's 2 still goes on.
        const uint32_t control = en_win(cb, "GetPropA", {lp, T_PROP});
        r = control ? slot(cb, control, CT_CONTROL_COMMAND, {wp >> 16, 0}) : fallback;
    } else {
        const uint32_t info = cb->frame + F_ITEM_INFO;
        g_fill(info, 0, MII_BYTES);
        g_wr32(info + MII_SIZE, MII_BYTES);
        g_wr32(info + MII_MASK, MIIM_DATA);
        en_win(cb, "GetMenuItemInfoA", {en_win(cb, "GetMenu", {g_rd32(object + WO_HWND)}), wp & 0xffff, 0, info});
        const uint32_t data = g_rd32(info + MII_DATA);
        if (data)
            r = en_call_at(cb, data, {wp >> 16, wp & 0xffff});
        else
            r = slot(cb, object, CT_MENU_COMMAND, {wp & 0xffff, wp >> 16, 0});
    }
    return r == PASS ? previous(cb, object, hwnd, msg, wp, lp) : r;
}

constexpr uint32_t hook(int k)
{
    return AO_HOOKS + 4 * uint32_t(k);
}

constexpr uint32_t hook_data(uint32_t at)
{
    return at - (AO_HOOKS - AO_HOOK_DATA);
}

uint32_t menu_resume(const rt_callbacks* cb, uint32_t object, uint32_t value, uint32_t at)
{
    g_wr32(object + AO_INPUT_MODE, en_call(cb, gf::input_mode_get));
    en_call(cb, gf::input_mode_set, 0);
    en_win(cb, "DrawMenuBar", {g_rd32(object + WO_HWND)});
    g_wr32(object + AO_MENU_IN_USE, 1);
    if (const uint32_t fn = g_rd32(object + at))
        en_call_at(cb, fn, {object, value, g_rd32(object + hook_data(at))});
    return 0;
}

uint32_t menu_done(const rt_callbacks* cb, uint32_t object, uint32_t value, uint32_t at)
{
    en_call(cb, gf::input_mode_set, g_rd32(object + AO_INPUT_MODE));
    g_wr32(object + AO_MENU_IN_USE, 0);
    if (const uint32_t fn = g_rd32(object + at))
        en_call_at(cb, fn, {object, value, g_rd32(object + hook_data(at))});
    return 0;
}

} // namespace

uint32_t window_obj_init(const rt_callbacks* cb, uint32_t o)
{
    g_wr32(o + WO_CLASS, EN_BASE_CLASS);
    g_wr32(o + WO_HWND, 0);
    g_wr32(o + WO_PROC, EN_SUBCLASS_PROC);
    g_wr32(o + WO_ACCEL, 0);
    g_wr32(o + WO_MENU, 0);
    en_call(cb, gf::widget_set_nav_links, o, 0, 0, 0, 0, 0, 0);
    g_wr32(EN_WIDGET_LOCK, 0);
    return o;
}

uint32_t window_obj_destroy(const rt_callbacks* cb, uint32_t o, uint32_t flags)
{
    if (flags & 4) {
        en_call(cb, gf::mem_free, en_call(cb, gf::block_header, o, ARRAY_DESCRIPTOR));
        return o;
    }
    g_wr32(o + WO_CLASS, EN_BASE_CLASS);
    if (g_rd32(o + WO_ACCEL)) {
        en_win(cb, "DestroyAcceleratorTable", {g_rd32(o + WO_ACCEL)});
        g_wr32(o + WO_ACCEL, 0);
    }
    if (g_rd32(o + WO_HWND))
        en_win(cb, "DestroyWindow", {g_rd32(o + WO_HWND)});
    if (flags & 2)
        en_call(cb, gf::object_delete, o);
    return o;
}

uint32_t register_class(const rt_callbacks* cb, uint32_t name, uint32_t instance, uint32_t style,
                            uint32_t brush)
{
    const uint32_t wc = cb->frame;
    g_fill(wc, 0, WC_BYTES);
    g_wr32(wc + WC_STYLE, style);
    g_wr32(wc + WC_PROC, g_rd32(DEF_WINDOW_PROC_SLOT));
    g_wr32(wc + WC_INSTANCE, instance);
    g_wr32(wc + WC_ICON, en_win(cb, "LoadIconA", {instance, T_ICON}));
    g_wr32(wc + WC_CURSOR, en_win(cb, "LoadCursorA", {0, IDC_ARROW}));
    g_wr32(wc + WC_BRUSH, brush);
    g_wr32(wc + WC_CLASS_NAME, name);
    return en_win(cb, "RegisterClassA", {wc}) & 0xffff;
}

uint32_t create_main_window(const rt_callbacks* cb, uint32_t o, uint32_t ex_style, uint32_t class_name,
                                uint32_t title, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                                uint32_t height, uint32_t parent, uint32_t menu, uint32_t instance)
{
    g_wr32(EN_WINDOW_INSTANCE, instance);
    if (menu)
        g_wr32(o + WO_MENU, en_win(cb, "LoadMenuA", {instance, menu & 0xffff}));
    const uint32_t h = en_win(cb, "CreateWindowExA", {ex_style, class_name, title, style, x, y, width, height,
                                                      parent, g_rd32(o + WO_MENU), g_rd32(EN_WINDOW_INSTANCE), 0});
    g_wr32(o + WO_HWND, h);
    if (!h)
        return 0;
    g_wr32(o + WO_PREV_PROC, en_win(cb, "GetWindowLongA", {h, GWL_WNDPROC}));
    en_win(cb, "SetWindowLongA", {h, GWL_WNDPROC, g_rd32(o + WO_PROC)});
    en_win(cb, "SetPropA", {h, T_SET_PROP, o});
    g_wr32(o + WO_MESSAGE, en_win(cb, "RegisterWindowMessageA", {T_MESSAGE}));
    return 1;
}

uint32_t destroy_window(const rt_callbacks* cb, uint32_t o)
{
    return g_rd32(o + WO_HWND) ? close_window(cb, o) : o;
}

uint32_t window_enable(const rt_callbacks* cb, uint32_t o, uint32_t enable)
{
    const uint32_t h = g_rd32(o + WO_HWND);
    const uint32_t style = en_win(cb, "GetWindowLongA", {h, GWL_STYLE});
    return en_win(cb, "SetWindowLongA",
                  {h, GWL_STYLE, enable ? style & ~WS_DISABLED_BIT : style | WS_DISABLED_BIT});
}

uint32_t wndproc(const rt_callbacks* cb, uint32_t o, uint32_t hwnd, uint32_t msg, uint32_t wp, uint32_t lp)
{
    const uint32_t x = lp & 0xffff, y = lp >> 16;
    auto rule = [&](uint32_t r) { return r == PASS ? previous(cb, o, hwnd, msg, wp, lp) : r; };
    switch (msg) {
    case 0x0002: return 0;
    case 0x0003: return rule(slot(cb, o, CT_MOVE, {x, y}));
    case 0x0005: return rule(slot(cb, o, CT_SIZE, {x, y}));
    case 0x0007: return rule(slot(cb, o, CT_SET_FOCUS, {wp}));
    case 0x0008: return rule(slot(cb, o, CT_KILL_FOCUS, {wp}));
    case 0x000f: return rule(slot(cb, o, CT_PAINT, {wp}));
    case 0x0010:
        if (slot(cb, o, CT_CLOSE, {}) != 0 && g_rd32(o + WO_HWND) != 0)
            close_window(cb, o);
        return 0;
    case 0x0011: return rule(slot(cb, o, CT_CLOSE, {}));
    case 0x0014: return rule(slot(cb, o, CT_ERASE_BKGND, {wp}));
    case 0x001c: return rule(slot(cb, o, CT_ACTIVATE_APP, {wp}));
    case 0x0021: return rule(slot(cb, o, CT_MOUSE_ACTIVATE, {wp, x}));
    case 0x0024: return rule(slot(cb, o, CT_GET_MIN_MAX_INFO, {lp}));
    case 0x002b: {
        const uint32_t control = en_win(cb, "GetPropA", {g_rd32(lp + DIS_HWND_ITEM), T_PROP});
        return control ? rule(slot(cb, control, CT_DRAW_ITEM, {lp})) : 0;
    }
    case 0x004e: {
        const uint32_t control = en_win(cb, "GetPropA", {g_rd32(lp + NMHDR_HWND_FROM), T_PROP});
        if (!control)
            return command(cb, o, hwnd, msg, wp, lp, 0);
        const uint32_t p = en_win(cb, "GetMessagePos");
        const uint32_t pt = cb->frame + F_POINT;
        g_wr32(pt + PT_X, p & 0xffff);
        g_wr32(pt + PT_Y, p >> 16);
        en_win(cb, "ScreenToClient", {g_rd32(control + WO_HWND), pt});
        const uint32_t r = slot(cb, control, CT_NOTIFY, {g_rd32(pt + PT_X), g_rd32(pt + PT_Y), lp});
        return command(cb, o, hwnd, msg, wp, lp, r);
    }
    case 0x0100: return rule(slot(cb, o, CT_KEY_DOWN, {wp, lp}));
    case 0x0101: return rule(slot(cb, o, CT_KEY_UP, {wp, lp}));
    case 0x0102: return rule(slot(cb, o, CT_CHAR, {wp, lp}));
    case 0x0104:
    case 0x0105: {
        const uint32_t r = slot(cb, o, msg == 0x0104 ? CT_SYS_KEY_DOWN : CT_SYS_KEY_UP, {wp});
        return r == 1 ? 1 : previous(cb, o, hwnd, msg, wp, lp);
    }
    case 0x0111: return command(cb, o, hwnd, msg, wp, lp, 0);
    case 0x0112: return rule(slot(cb, o, CT_SYS_COMMAND, {wp}));
    case 0x0113: return rule(slot(cb, o, CT_TIMER, {wp}));
    case 0x0116: return rule(slot(cb, o, CT_INIT_MENU, {wp}));
    case 0x0121: {
        if (wp == 2)
            return rule(slot(cb, o, CT_ENTER_IDLE, {}));
        if (wp != 0)
            return 0;
        const uint32_t dialog = en_win(cb, "GetPropA", {lp, T_PROP});
        if (!dialog)
            return 0;
        uint32_t r = 0;
        while (en_win(cb, "PeekMessageA", {cb->frame + F_IDLE_MSG, 0, 0, 0, 0}) == 0)
            r = slot(cb, dialog, CT_ENTER_IDLE, {});
        return rule(r);
    }
    case 0x0132: case 0x0133: case 0x0134: case 0x0135: case 0x0136: case 0x0137: case 0x0138: {
        const uint32_t control = en_win(cb, "GetPropA", {lp, T_PROP});
        if (!control)
            return previous(cb, o, hwnd, msg, wp, lp);
        return slot(cb, control, CT_CTL_COLOR, {wp});
    }
    case 0x0200: return rule(slot(cb, o, CT_MOUSE_MOVE, {x, y}));
    case 0x0201: return rule(slot(cb, o, CT_LBUTTON_DOWN, {x, y}));
    case 0x0202: return rule(slot(cb, o, CT_LBUTTON_UP, {x, y}));
    case 0x0203: return rule(slot(cb, o, CT_LBUTTON_DBLCLK, {x, y}));
    case 0x0204: return rule(slot(cb, o, CT_RBUTTON_DOWN, {x, y}));
    case 0x0205: return rule(slot(cb, o, CT_RBUTTON_UP, {x, y}));
    case 0x0206: return rule(slot(cb, o, CT_RBUTTON_DBLCLK, {x, y}));
    case 0x0211: return rule(slot(cb, o, CT_ENTER_MENU_LOOP, {wp}));
    case 0x0212: return rule(slot(cb, o, CT_EXIT_MENU_LOOP, {wp}));
    case 0x0218: return rule(slot(cb, o, CT_POWER_BROADCAST, {wp}));
    case 0x030f: return rule(slot(cb, o, CT_QUERY_NEW_PALETTE, {}));
    case 0x0310: return rule(slot(cb, o, CT_PALETTE_CHANGING, {wp}));
    case 0x0311: return rule(slot(cb, o, CT_PALETTE_CHANGED, {wp}));
    case 0x03b9: return rule(slot(cb, o, CT_MCI_NOTIFY, {wp, lp}));
    default:
        if (msg == g_rd32(o + WO_MESSAGE))
            return 1;
        return previous(cb, o, hwnd, msg, wp, lp);
    }
}

uint32_t wndproc_size(const rt_callbacks* cb, uint32_t o, uint32_t width, uint32_t height, uint32_t type)
{
    const uint32_t prev = g_rd32(o + WO_PREV_PROC);
    if (!prev)
        return 0;
    return en_win(cb, "CallWindowProcA", {prev, g_rd32(o + WO_HWND), 0x0005, type, (height << 16) | (width & 0xffff)});
}

uint32_t wndproc_command(const rt_callbacks* cb, uint32_t o, uint32_t id, uint32_t code, uint32_t control)
{
    const uint32_t prev = g_rd32(o + WO_PREV_PROC);
    if (!prev)
        return 0;
    return en_win(cb, "CallWindowProcA", {prev, g_rd32(o + WO_HWND), 0x0111, (code << 16) | (id & 0xffff), control});
}

uint32_t window_paint(const rt_callbacks* cb, uint32_t o)
{
    const uint32_t ps = cb->frame;
    const uint32_t h = g_rd32(o + WO_HWND);
    if (en_win(cb, "BeginPaint", {h, ps}) == 0)
        return PASS;
    const uint32_t rc = ps + PS_PAINT_RECT;
    const int32_t l = int32_t(g_rd32(rc + RC_LEFT)), t = int32_t(g_rd32(rc + RC_TOP)),
                  r = int32_t(g_rd32(rc + RC_RIGHT)), b = int32_t(g_rd32(rc + RC_BOTTOM));
    if (int64_t(r) - l > 0 && int64_t(b) - t > 0)
        en_call(cb, gf::present_frame_rect, rc);
    en_win(cb, "EndPaint", {h, ps});
    return 0;
}

uint32_t window_frame_sizes(const rt_callbacks* cb, uint32_t o, uint32_t info)
{
    const uint32_t h = g_rd32(o + WO_HWND);
    const uint32_t style = en_win(cb, "GetWindowLongA", {h, GWL_STYLE});
    const uint32_t menu = en_win(cb, "GetMenu", {h}) != 0;
    // The smallest and the largest client areas, as window sizes.
    const uint32_t a = cb->frame, b = cb->frame + RC_BYTES;
    const uint32_t init[8] = {0, 0, 100, 100, 0, 0, 640, 480};
    for (int i = 0; i < 8; i++)
        g_wr32(a + 4 * uint32_t(i), init[i]);
    en_win(cb, "AdjustWindowRect", {a, style, menu});
    en_win(cb, "AdjustWindowRect", {b, style, menu});
    const uint32_t least = info + MMI_MIN_TRACK, most = info + MMI_MAX_TRACK;
    g_wr32(least + PT_X, g_rd32(a + RC_RIGHT) - g_rd32(a + RC_LEFT));
    g_wr32(least + PT_Y, g_rd32(a + RC_BOTTOM) - g_rd32(a + RC_TOP));
    g_wr32(most + PT_X, g_rd32(b + RC_RIGHT) - g_rd32(b + RC_LEFT));
    g_wr32(most + PT_Y, g_rd32(b + RC_BOTTOM) - g_rd32(b + RC_TOP));
    return 0;
}

uint32_t game_loop_run(const rt_callbacks* cb)
{
    const uint32_t m = cb->frame;
    const uint32_t h = en_call(cb, gf::ddraw_get_hwnd, EN_APP);
    for (;;) {
        if (en_win(cb, "PeekMessageA", {m, 0, 0, 0, 1}) == 0) {
            if (en_call(cb, gf::game_tick, EN_APP) != 0)
                return g_rd32(m + MS_WPARAM);
            continue;
        }
        const uint32_t accel = en_call(cb, gf::ddraw_get_accel, EN_APP);
        const uint32_t msg = g_rd32(m + MS_MESSAGE);
        if (msg == 0x1c && g_rd32(m + MS_HWND) == h && g_rd32(m + MS_WPARAM) == 0)
            en_call(cb, gf::cursor_unclip, EN_DISPLAY);
        if (msg == 0x12)
            en_call(cb, gf::crt_longjmp, EN_QUIT_POINT, 1);
        if (accel && en_win(cb, "TranslateAcceleratorA", {h, accel, m}) != 0)
            continue;
        en_win(cb, "TranslateMessage", {m});
        en_win(cb, "DispatchMessageA", {m});
    }
}

uint32_t run_game_tick(const rt_callbacks*, uint32_t o)
{
    return g_rd32(o + AO_ACTIVE);
}

uint32_t window_activate(const rt_callbacks* cb, uint32_t o, uint32_t active)
{
    if (active == g_rd32(o + AO_ACTIVE))
        return PASS;
    const uint32_t h = g_rd32(o + WO_HWND);
    const uint32_t style = en_win(cb, "GetWindowLongA", {h, GWL_STYLE});
    g_wr32(o + AO_ACTIVE, active);
    if (active) {
        if (g_rd32(EN_SAVED_SYSMENU) == 0)
            en_win(cb, "SetWindowLongA", {h, GWL_STYLE, style & ~WS_SYSMENU});
        en_call(cb, gf::input_mode_reset);
        en_call(cb, gf::ddraw_restore_and_clip, EN_DISPLAY);
        if (g_rd32(EN_CD_WAS_PLAYING))
            en_call(cb, gf::cd_command, CD, 2);
        en_call(cb, gf::clock_us_mark);
    } else {
        g_wr32(EN_SAVED_SYSMENU, style & WS_SYSMENU);
        if (!(style & WS_SYSMENU))
            en_win(cb, "SetWindowLongA", {h, GWL_STYLE, style | WS_SYSMENU});
        const uint32_t mode = cb->frame;
        g_wr32(mode, 0);
        en_call(cb, gf::cd_get_mode, CD, mode);
        const bool playing = g_rd32(mode) == MCI_MODE_PLAY;
        g_wr32(EN_CD_WAS_PLAYING, playing);
        if (playing)
            en_call(cb, gf::cd_command, CD, 3);
        en_call(cb, gf::cursor_unclip, EN_DISPLAY);
    }
    return PASS;
}

uint32_t timer_cb_60(const rt_callbacks* cb, uint32_t o)
{
    const uint32_t fn = g_rd32(o + hook(0));
    return fn ? en_call_at(cb, fn, {o, g_rd32(o + hook_data(hook(0))), o}) : PASS;
}

uint32_t ui_resume_64(const rt_callbacks* cb, uint32_t o, uint32_t value)
{
    return menu_resume(cb, o, value, hook(1));
}

uint32_t timer_cb_68(const rt_callbacks* cb, uint32_t o, uint32_t value)
{
    return menu_done(cb, o, value, hook(2));
}

uint32_t ui_resume_6c(const rt_callbacks* cb, uint32_t o, uint32_t value)
{
    return g_rd32(o + hook(3)) ? menu_resume(cb, o, value, hook(3)) : 0;
}

uint32_t timer_cb_70(const rt_callbacks* cb, uint32_t o, uint32_t value)
{
    return g_rd32(o + hook(4)) ? menu_done(cb, o, value, hook(4)) : 0;
}
