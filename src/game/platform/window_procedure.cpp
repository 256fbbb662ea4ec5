#include "game/platform/window_procedure.h"

#include "game/engine/calls.h"
#include "game/engine/windows.h"

namespace {

// The object's property: looked up under one copy of the name, attached under
// another (the game's texts; property names compare without regard to case).
constexpr uint32_t T_GET_PROP = 0x4e3194, T_SET_PROP = 0x4e319e;
constexpr uint32_t WM_INITDIALOG = 0x110;

} // namespace

uint32_t window_proc(const rt_callbacks* cb, uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam)
{
    uint32_t object = en_win(cb, "GetPropA", {hwnd, T_GET_PROP});
    if (!object) {
        // A dialog's object arrives as the creation parameter of WM_INITDIALOG.
        if (msg != WM_INITDIALOG || lparam == 0)
            return en_win(cb, "DefWindowProcA", {hwnd, msg, wparam, lparam});
        en_win(cb, "SetPropA", {hwnd, T_SET_PROP, lparam});
        object = lparam;
    }
    const uint32_t method = methods_of(object).message_procedure();
    return en_call_at(cb, method, {object, hwnd, msg, wparam, lparam});
}
