// Widget kinds: the window-creating functions and constructors of each kind
// of engine widget, list and text operations, and the functions that send
// one control message each.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Class tables the constructors set.
constexpr uint32_t WG_PICTURE_BUTTON_CLASS = 0x4e5e70, WG_TEXT_BUTTON_CLASS = 0x4e5d80, WG_LIST_CLASS = 0x4e5ca8,
                   WG_SPRITE_CLASS = 0x4e5b00, WG_IMAGE_CLASS = 0x4e50fc;
// Class-table slots of the kinds: set up, and create the window.
namespace engine_words {
// The create-window function of the image widget's class.
constexpr guest::ref<uint32_t> image_create_slot{0x4e51c0};
} // namespace engine_words

// Each create function returns 0 when the control was found or created and 1 when Windows refused
// it. They expect a constructed record: no class table or handler is set here. If the parent
// already has a control with this id, it is adopted and text, style and position go unused.
uint32_t create_button(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                           uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Takes no text; the style is added to the list box bits, never replacing them.
uint32_t create_listbox(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                            uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t create_combobox(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                             uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t create_edit(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                         uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t create_static(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                           uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t create_listview(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                             uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t create_trackbar(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                             uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// First half of a two-step construction; follow it with a create function before sending messages.
uint32_t picture_button_create(const rt_callbacks* cb, uint32_t w, uint32_t word);
// Returns w even if the window could not be made.
uint32_t widget_base_init(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                              uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// In the low half of style, bit 4 makes a click advance the state and bit 8 allows three states;
// the rest of that half does not reach the window, which is owner-drawn.
uint32_t widget_create_text_button(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id,
                                       uint32_t text, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                                       uint32_t height);
// Builds a list record with two event handlers, served by widget_fire_a and widget_fire_b.
uint32_t widget_create_panel(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t style,
                                 uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t widget_create_sprite(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                                  uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t widget_image_create(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                                 uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Second step for a button record built without a window; returns 0 or 1 like create_button.
uint32_t widget_style_finalize(const rt_callbacks* cb, uint32_t w, uint32_t parent, uint32_t id, uint32_t text,
                                   uint32_t style, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Returns the slot it was given.
uint32_t component_clear(const rt_callbacks* cb, uint32_t slot);

// Returns LB_ERR or LB_ERRSPACE if the row was not added, otherwise the result of storing the
// data, not the row's index.
uint32_t list_add_item(const rt_callbacks* cb, uint32_t w, uint32_t text, uint32_t data);
// Returns the selected row's data word; use list_get_cursel for its index.
uint32_t list_select_current(const rt_callbacks* cb, uint32_t w);
uint32_t list_get_cursel(const rt_callbacks* cb, uint32_t w);
uint32_t list_text(const rt_callbacks* cb, uint32_t w, uint32_t index, uint32_t buffer);
// Returns the new row's index, or -1 on failure. The data word goes in the row's lparam.
uint32_t listview_insert(const rt_callbacks* cb, uint32_t w, uint32_t text, uint32_t index, uint32_t data);
// Stores text in the given cell; nothing is read back.
uint32_t listview_get_text(const rt_callbacks* cb, uint32_t w, uint32_t text, uint32_t item, uint32_t sub_item);
// The size counts the terminator; the result is the number of characters copied without it.
uint32_t window_get_text(const rt_callbacks* cb, uint32_t w, uint32_t buffer, uint32_t size);
uint32_t widget_set_label(const rt_callbacks* cb, uint32_t w, uint32_t text);
// Takes the window's style, not the engine's button_style; button_set_style keeps the two in step.
uint32_t widget_set_style_msg(const rt_callbacks* cb, uint32_t w, uint32_t style, uint32_t redraw);

// From here on each function sends one message and returns the control's answer unchanged, error
// values included.
uint32_t sm_f0(const rt_callbacks* cb, uint32_t w);
uint32_t sm_f1(const rt_callbacks* cb, uint32_t w, uint32_t a2);
// Sends BM_GETSTATE; for the engine's own state of an owner-drawn button use button_state, which
// merges in the record's value.
uint32_t sm_f2(const rt_callbacks* cb, uint32_t w);
uint32_t sm_f3(const rt_callbacks* cb, uint32_t w, uint32_t a2);
// Sends BM_CLICK, so the parent is notified as for a mouse click.
uint32_t button_click(const rt_callbacks* cb, uint32_t w);
uint32_t edit_limit_text(const rt_callbacks* cb, uint32_t w, uint32_t a2);
uint32_t combo_add(const rt_callbacks* cb, uint32_t w, uint32_t a2);
uint32_t combo_get(const rt_callbacks* cb, uint32_t w);
uint32_t combo_set(const rt_callbacks* cb, uint32_t w, uint32_t a2);
// Adds the text alone; list_add_item also attaches a data word.
uint32_t list_add(const rt_callbacks* cb, uint32_t w, uint32_t a2);
uint32_t list_insert(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3);
uint32_t list_delete(const rt_callbacks* cb, uint32_t w, uint32_t a2);
uint32_t list_reset(const rt_callbacks* cb, uint32_t w);
uint32_t list_set_cursel(const rt_callbacks* cb, uint32_t w, uint32_t a2);
uint32_t list_count(const rt_callbacks* cb, uint32_t w);
// Reads the data of a given row, where list_select_current takes the selected one.
uint32_t list_item_data(const rt_callbacks* cb, uint32_t w, uint32_t a2);
uint32_t list_find_exact(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3);
uint32_t trackbar_get(const rt_callbacks* cb, uint32_t w);
uint32_t trackbar_set(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3);
// The limits a2 and a3 are cut to 16 bits each.
uint32_t trackbar_range(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3, uint32_t a4);
uint32_t trackbar_ticks(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3);
uint32_t trackbar_page(const rt_callbacks* cb, uint32_t w, uint32_t a2);
uint32_t sm_1001(const rt_callbacks* cb, uint32_t w, uint32_t a2);
uint32_t listview_item_count(const rt_callbacks* cb, uint32_t w);
uint32_t listview_ensure_visible(const rt_callbacks* cb, uint32_t w, uint32_t a2, uint32_t a3);
uint32_t sm_1024(const rt_callbacks* cb, uint32_t w, uint32_t a2);
uint32_t sm_1026(const rt_callbacks* cb, uint32_t w, uint32_t a2);
