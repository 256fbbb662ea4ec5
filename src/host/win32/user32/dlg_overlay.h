// The dialog overlay: the repaint pass with its change detection, the
// painting of dialog frames and owner-drawn controls, the composition of every
// window's picture into one display-sized picture, mouse routing, and the
// GetDC and BeginPaint entry points.
#pragma once
#include "host/win32/user32/dlg_manager.h"
#include "host/win32/user32/win_records.h"

#include <cstdint>

// Set when the overlay must be composed again.
extern int32_t dlg_overlay_changed;

// The window's position on the display (the game window's client area); 0
// when a window on the way is hidden or has no snapshot.
int abs_pos(uint32_t hwnd, int32_t* x, int32_t* y);
// 1 when the record's window is on screen, with its snapshot and position.
int shown(const dlg_window* r, win_info* info, int32_t* x, int32_t* y);
// 1 when a window on screen holds text within its own text or the texts of
// its list's rows (a list view's columns too).
int dlg_text_shown(const char* text);
// The handles of the records in drawing order; out holds DLG_RECORDS.
int z_order(uint32_t* out);
// The topmost modal dialog that has not ended, or 0.
uint32_t dlg_top_modal();
// The game picture's size from the presenter: 640 x 480 until it says otherwise.
void dlg_display_size(int32_t* width, int32_t* height);
// The top of a dialog's client area inside its picture: 21 with a caption, else 3.
int32_t dlg_caption(uint32_t style);
// Frees a record's picture; device contexts still drawing into it draw nothing.
void dlg_picture_free(dlg_window* r);
// Forgets the overlay and its clocks; the presenter stays registered.
void dlg_overlay_reset();
