// The control kinds: each kind's message handling and painting, and what
// they share (text drawing, focus outlines, the item store of list boxes,
// combo boxes and list views).
#pragma once
#include "host/win32/user32/dlg_manager.h"
#include "host/win32/user32/win_records.h"

#include <cstdint>
#include <string>

// Handles a control's message: 1 with *result set, 0 when the shared
// messages must answer. The record may be gone when it returns.
int ctl_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result);
// Paints a control's picture through dc (origin at the control), w x h.
void ctl_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h);

int button_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result);
int edit_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result);
int listbox_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result);
int combo_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result);
int trackbar_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result);
int listview_proc(dlg_window* r, uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t* result);

void button_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h);
void static_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h);
void edit_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h);
void listbox_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h);
void combo_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h);
void trackbar_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h);
void scrollbar_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h);
void listview_paint(dlg_window* r, uint32_t dc, int32_t w, int32_t h);

// The record's text in the rectangle with the DrawText flags; a disabled
// text is drawn engraved.
void text_in(const dlg_window* r, uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
             uint32_t flags, int disabled);
// A dotted outline, black every second pixel.
void focus_rect(uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The row height of the record's font.
int32_t ctl_font_height(const dlg_window* r);
// A signed 16-bit half of lParam.
inline int32_t lo16(uint32_t v) { return int16_t(v & 0xFFFF); }
inline int32_t hi16(uint32_t v) { return int16_t(v >> 16); }

// The item store. Position of the new item; sorted inserts go before the
// first greater text without regard to case.
int32_t items_insert(dlg_window* r, int32_t index, const std::string& text, int sorted);
// The new count, or -1 for an index outside the items.
int32_t items_delete(dlg_window* r, int32_t index);
// Draws the visible rows from the top item; highlighted < 0 marks the selection.
void list_draw(const dlg_window* r, uint32_t dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
               uint32_t background, int32_t highlighted, int focused);
// The open list of a combo box: its height, and the height that takes the
// mouse (the open list counts).
int32_t ctl_dropdown_height(const dlg_window* r);
int32_t ctl_hit_height(const dlg_window* r, uint32_t style, int32_t height);
void ctl_paint_dropdown(dlg_window* r, uint32_t dc, int32_t w, int32_t h);
// Puts the list views' shared column widths back to their first values.
void ctl_listview_reset();
