// The dialog emulation: the Win32 dialogs and controls of the game's set-up
// and network screens, drawn over the game picture. It is not built yet, so
// these are weak and every caller takes a null address as "no dialogs".
#pragma once
#include <cstdint>

struct SDL_Renderer;

// The window procedure of a built-in control class, or 0.
__attribute__((weak)) uint32_t w32dlg_class_proc(const char* name);

// The painting and dialog imports of USER32 it serves.
__attribute__((weak)) uint64_t w32dlg_GetDC(const uint32_t* w, int n);
__attribute__((weak)) uint64_t w32dlg_ReleaseDC(const uint32_t* w, int n);
__attribute__((weak)) uint64_t w32dlg_BeginPaint(const uint32_t* w, int n);
__attribute__((weak)) uint64_t w32dlg_EndPaint(const uint32_t* w, int n);
__attribute__((weak)) uint64_t w32dlg_DialogBoxParamA(const uint32_t* w, int n);
__attribute__((weak)) uint64_t w32dlg_CreateDialogParamA(const uint32_t* w, int n);
__attribute__((weak)) uint64_t w32dlg_EndDialog(const uint32_t* w, int n);
__attribute__((weak)) uint64_t w32dlg_IsDialogMessageA(const uint32_t* w, int n);

// The message pump's side: repaints on every PeekMessageA of the main thread,
// invalidated windows, and the dialog window under the mouse with the point
// in its client coordinates.
__attribute__((weak)) void w32dlg_tick();
__attribute__((weak)) void w32dlg_invalidate(uint32_t hwnd);
__attribute__((weak)) uint32_t w32dlg_mouse_target(uint32_t hwnd, int32_t* x, int32_t* y);

// Draws the open dialogs over the picture the presenter shows.
__attribute__((weak)) void w32dlg_overlay(SDL_Renderer* renderer, int presenting);

// A USER32 call of the dialog code, through the game's own import slots.
__attribute__((weak)) uint64_t dlg_import(const char* name, const uint32_t* words, int count);
