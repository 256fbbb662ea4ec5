#include "game/engine/dialogs.h"

#include "game/engine/calls.h"
#include "game/engine/widgets.h"
#include "game/engine/windows.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t T_PROP = 0x4e3338;
constexpr uint32_t WM_DESTROY = 0x2, WM_CLOSE = 0x10, WM_QUERYENDSESSION = 0x11, WM_INITDIALOG = 0x110,
                   WM_COMMAND = 0x111;
constexpr uint32_t PASS = 2; // "not handled"

uint32_t class_call(const rt_callbacks* cb, uint32_t o, uint32_t n, std::initializer_list<uint32_t> words)
{
    const uint32_t fn = g_rd32(g_rd32(o + WO_CLASS) + n);
    uint32_t a[4] = {o};
    int k = 1;
    for (uint32_t x : words)
        if (k < 4)
            a[k++] = x;
    return uint32_t(cb->call(cb->user, fn, a, k));
}

} // namespace

uint32_t dialog_create(const rt_callbacks* cb, uint32_t d, uint32_t modal)
{
    en_call(cb, gf::widget_base_create, d, modal);
    g_wr32(d + WO_CLASS, DLG_CLASS);
    g_wr32(d + DLG_MODAL, modal);
    return d;
}

uint32_t dialog_show(const rt_callbacks* cb, uint32_t d, uint32_t parent, uint32_t name)
{
    g_wr32(d + DLG_RESULT, 0);
    const uint32_t instance = g_rd32(EN_WINDOW_INSTANCE);
    if (g_rd32(d + DLG_MODAL))
        return en_win(cb, "DialogBoxParamA", {instance, name, parent, g_rd32(d + WO_PROC), d});
    if (g_rd32(d + WO_HWND)) {
        en_call(cb, gf::widget_set_focus, d);
        return 1;
    }
    const uint32_t h = en_win(cb, "CreateDialogParamA", {instance, name, parent, g_rd32(d + WO_PROC), d});
    g_wr32(d + WO_HWND, h);
    return h != 0;
}

uint32_t dialog_proc(const rt_callbacks* cb, uint32_t d, uint32_t hwnd, uint32_t message, uint32_t wparam,
                         uint32_t lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        g_wr32(d + WO_HWND, hwnd);
        return class_call(cb, d, DLG_SLOT_INIT, {wparam, g_rd32(d + WO_CLASS), wparam});
    case WM_COMMAND: {
        const uint32_t id = wparam & 0xffff, code = wparam >> 16;
        const uint32_t control = lparam ? lparam : en_win(cb, "GetDlgItem", {g_rd32(d + WO_HWND), id});
        if (!control)
            return class_call(cb, d, DLG_SLOT_COMMAND, {id, code, 0});
        // A control that no widget wraps is answered 0.
        const uint32_t k = en_win(cb, "GetPropA", {control, T_PROP});
        return k ? class_call(cb, k, CT_CONTROL_COMMAND, {code, 0, g_rd32(k + WO_CLASS)}) : 0;
    }
    case WM_CLOSE:
        if (g_rd32(d + DLG_MODAL))
            en_win(cb, "EndDialog", {g_rd32(d + WO_HWND), 0});
        else
            en_win(cb, "DestroyWindow", {g_rd32(d + WO_HWND)});
        [[fallthrough]];
    case WM_DESTROY:
        // A modeless dialog keeps its window word, so a later show only moves the focus.
        if (g_rd32(d + DLG_MODAL))
            g_wr32(d + WO_HWND, 0);
        return 0;
    case WM_QUERYENDSESSION: {
        const uint32_t r = class_call(cb, d, DLG_SLOT_QUERY_END, {g_rd32(d + WO_CLASS), message, wparam});
        return r == 1 ? 0 : r == 0 ? 1 : r;
    }
    default: return en_call(cb, gf::window_dispatch, d, hwnd, message, wparam, lparam);
    }
}

uint32_t dialog_end(const rt_callbacks* cb, uint32_t d, uint32_t result, uint32_t third)
{
    if (!g_rd32(d + DLG_MODAL))
        return third;
    const uint32_t r = en_win(cb, "EndDialog", {g_rd32(d + WO_HWND), result});
    g_wr32(d + WO_HWND, 0);
    return r;
}

uint32_t dialog_message(const rt_callbacks* cb, uint32_t d, uint32_t msg)
{
    return g_rd32(d + DLG_MODAL) ? 0 : en_win(cb, "IsDialogMessageA", {g_rd32(d + WO_HWND), msg});
}

uint32_t movie_window_handler(const rt_callbacks* cb, uint32_t object, uint32_t code, uint32_t a, uint32_t b)
{
    if (code != 1)
        return PASS;
    en_call(cb, gf::movie_notify_done, object, 1, a, b);
    return 0;
}
