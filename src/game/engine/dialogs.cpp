/*
 * Creates, shows and ends dialogs whose objects live in guest memory, and answers their window
 * messages. dialog_create sets the class table and modal flag, dialog_show opens the template and
 * hands the object along as the init parameter, and dialog_proc routes what arrives to class
 * slots. The modal flag picks the Win32 calls used, and the window word links the object to its
 * window. The last function is separate and answers a movie notification.
 */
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

// The object goes first, then at most three further words; k counts the filled ones, so three
// words make a four-argument call and a fourth would be dropped.
uint32_t class_call(const rt_callbacks* cb, uint32_t o, uint32_t fn, std::initializer_list<uint32_t> words)
{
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
    const dialog_object o{d};
    o.class_table() = DLG_CLASS;
    o.modal() = modal;
    return d;
}

uint32_t dialog_show(const rt_callbacks* cb, uint32_t d, uint32_t parent, uint32_t name)
{
    const dialog_object o{d};
    // A modal call returns only after EndDialog, with the result given there. A modeless one
    // returns 1 when the window exists or was made, and 0 on failure, which also leaves the window
    // word 0.
    o.result() = 0;
    const uint32_t instance = engine_words::window_instance;
    if (o.modal())
        return en_win(cb, "DialogBoxParamA", {instance, name, parent, o.proc(), d});
    if (o.hwnd()) {
        en_call(cb, gf::widget_set_focus, d);
        return 1;
    }
    const uint32_t h = en_win(cb, "CreateDialogParamA", {instance, name, parent, o.proc(), d});
    o.hwnd() = h;
    return h != 0;
}

uint32_t dialog_proc(const rt_callbacks* cb, uint32_t d, uint32_t hwnd, uint32_t message, uint32_t wparam,
                         uint32_t lparam)
{
    const dialog_object o{d};
    switch (message) {
    case WM_INITDIALOG:
        // This message arrives before the creating call returns, so the window word must be set
        // here for the init handler to use it. For a modal dialog no other place here sets it.
        o.hwnd() = hwnd;
        return class_call(cb, d, methods_of(d).on_init_dialog(), {wparam, o.class_table(), wparam});
    case WM_COMMAND: {
        // The low half is the control id and the high half the notification code: 0x00010002 gives
        // id 2, code 1. Without a control window in lparam, the id is used to look one up.
        const uint32_t id = wparam & 0xffff, code = wparam >> 16;
        const uint32_t control = lparam ? lparam : en_win(cb, "GetDlgItem", {o.hwnd(), id});
        if (!control)
            return class_call(cb, d, methods_of(d).on_command(), {id, code, 0});
        // A control that no widget wraps is answered 0.
        const uint32_t k = en_win(cb, "GetPropA", {control, T_PROP});
        const window_object wk{k};
        return k ? class_call(cb, k, methods_of(k).on_control_command(), {code, 0, wk.class_table()}) : 0;
    }
    case WM_CLOSE:
        if (o.modal())
            en_win(cb, "EndDialog", {o.hwnd(), 0});
        else
            en_win(cb, "DestroyWindow", {o.hwnd()});
        [[fallthrough]];
    case WM_DESTROY:
        // A modeless dialog keeps its window word, so a later show only moves the focus.
        if (o.modal())
            o.hwnd() = 0;
        return 0;
    case WM_QUERYENDSESSION: {
        const uint32_t r = class_call(cb, d, methods_of(d).on_close(), {o.class_table(), message, wparam});
        // The slot's answers 0 and 1 are swapped for Windows; other values pass unchanged.
        return r == 1 ? 0 : r == 0 ? 1 : r;
    }
    default: return en_call(cb, gf::window_dispatch, d, hwnd, message, wparam, lparam);
    }
}

uint32_t dialog_end(const rt_callbacks* cb, uint32_t d, uint32_t result, uint32_t third)
{
    const dialog_object o{d};
    // A modeless dialog is left alone and the caller's third word comes back. For a modal one,
    // result becomes what DialogBoxParamA returns in dialog_show.
    if (!o.modal())
        return third;
    const uint32_t r = en_win(cb, "EndDialog", {o.hwnd(), result});
    o.hwnd() = 0;
    return r;
}

uint32_t dialog_message(const rt_callbacks* cb, uint32_t d, uint32_t msg)
{
    const dialog_object o{d};
    // DialogBoxParamA runs its own message loop, so only modeless dialogs need this; nonzero means
    // the message was already processed.
    return o.modal() ? 0 : en_win(cb, "IsDialogMessageA", {o.hwnd(), msg});
}

uint32_t movie_window_handler(const rt_callbacks* cb, uint32_t object, uint32_t code, uint32_t a, uint32_t b)
{
    if (code != 1)
        return PASS;
    en_call(cb, gf::movie_notify_done, object, 1, a, b);
    return 0;
}
