// The dialog emulation: the Win32 dialogs and controls of the game's set-up
// and network screens, drawn over the game picture. These are its entry
// points for USER32, GDI, the window code and the presenter.
#pragma once
#include <cstdint>

// The window procedure of a built-in control class, or 0.
uint32_t w32dlg_class_proc(const char* name);

// The painting and dialog imports of USER32 it serves.
uint64_t w32dlg_GetDC(const uint32_t* w, int n);
uint64_t w32dlg_ReleaseDC(const uint32_t* w, int n);
uint64_t w32dlg_BeginPaint(const uint32_t* w, int n);
uint64_t w32dlg_EndPaint(const uint32_t* w, int n);
uint64_t w32dlg_DialogBoxParamA(const uint32_t* w, int n);
uint64_t w32dlg_CreateDialogParamA(const uint32_t* w, int n);
uint64_t w32dlg_EndDialog(const uint32_t* w, int n);
uint64_t w32dlg_IsDialogMessageA(const uint32_t* w, int n);

// The message pump's side: repaints on every PeekMessageA of the main thread,
// invalidated windows, and the dialog window under the mouse with the point
// in its client coordinates (0 drops the event).
void w32dlg_tick();
void w32dlg_invalidate(uint32_t hwnd);
uint32_t w32dlg_mouse_target(uint32_t hwnd, int32_t* x, int32_t* y);

// The dialogs composed over the game picture, display-sized 0xAARRGGBB
// pixels (alpha 0 transparent). changed: composed anew since the last call,
// so the presenter uploads it; any: something is drawn at all.
struct dlg_overlay_image {
    const uint32_t* pixels;
    int32_t width, height;
    int32_t changed;
    int32_t any;
};
// The presenter calls it at every present (presenting 1) and for redraws and
// screenshots (0); null while no emulated window exists.
const dlg_overlay_image* w32dlg_overlay(int presenting);

// What the dialogs need of the presenter, which registers itself before main:
// the game picture's size, and presenting the last game frame again.
typedef void (*dlg_client_size_fn)(int32_t* width, int32_t* height);
typedef void (*dlg_redraw_fn)();
void w32dlg_set_presenter(dlg_client_size_fn client_size, dlg_redraw_fn redraw);

// A USER32 call of the dialog code, through the game's own import slots; 0
// when the game does not import the function.
uint64_t dlg_import(const char* name, const uint32_t* words, int count);
// The game's import slot of a USER32 function, or 0.
uint32_t dlg_import_slot(const char* name);
