// The dialog manager: the one way the dialog code calls USER32 (the game's
// own import slots), window snapshots, notifications to parents, colour
// negotiation, focus and keyboard navigation, dialog codes, and dialog keys
// from game controllers.
#pragma once
#include "host/win32/user32/win_records.h"

#include <cstdint>
#include <initializer_list>

// A fresh look at one window: nothing of it is cached.
struct win_info {
    uint32_t hwnd;
    uint32_t parent;
    uint32_t id;
    uint32_t style;
    uint32_t ex_style;
    int32_t x, y; // as GetWindowRect reports: relative to the parent for a child
    int32_t width, height;
};

// A USER32 call through its import slot, with its argument words.
uint32_t dlg_call(const char* name, std::initializer_list<uint32_t> words);
// SendMessageA; 0 without a call when hwnd is 0.
uint32_t dlg_send(uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam);
// 1 with the snapshot, or 0 with a zeroed one when hwnd is 0 or has no rectangle.
int dlg_info(uint32_t hwnd, win_info* out);
uint32_t dlg_focus();
void dlg_set_focus(uint32_t hwnd);
// Sets the window that gets every mouse event; 0 releases it.
void dlg_capture(uint32_t hwnd);
// WM_COMMAND with the code to the window's parent.
void dlg_notify(uint32_t hwnd, uint32_t code);
// WM_COMMAND with id to the dialog, unless the item of that id is disabled.
void dlg_command(uint32_t dialog, uint32_t id);
// Resets the device context's colours, asks the parent, and gives its brush;
// *colour gets the brush's colour, else the default.
uint32_t dlg_ctlcolor(uint32_t hwnd, uint32_t message, uint32_t dc, uint32_t fallback, uint32_t* colour);
int dlg_is_default_button(uint32_t button);
void dlg_radio_group(uint32_t button);
// The non-dialog records whose windows are WS_CHILD of parent, in creation
// order; out holds DLG_RECORDS handles.
int dlg_children(uint32_t parent, uint32_t* out);
uint32_t next_tab(uint32_t dialog, uint32_t from, int backward);
uint32_t next_group(uint32_t dialog, uint32_t from, int backward);
uint32_t ctl_dlgcode(const dlg_window* r);
// 1 when hwnd is ancestor or lies inside it through WS_CHILD parents.
int dlg_inside(uint32_t hwnd, uint32_t ancestor);
// Acts on one message for a dialog: navigation, Enter and Escape, or
// translation and dispatch. Always 1.
uint32_t dialog_message(uint32_t dialog, uint32_t msg, uint32_t hwnd, uint32_t message, uint32_t wparam);
// Turns game-controller presses into dialog keys for the dialog.
void controller_keys(uint32_t dialog);
// Forgets the import slots found so far.
void dlg_imports_reset();
