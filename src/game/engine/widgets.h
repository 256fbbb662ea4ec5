// The engine's widget objects: window objects that wrap one control window
// each, their creation, subclassing and destruction, focus and keyboard
// navigation, key handling, event handlers, multi-state buttons and the
// small field accessors of widgets and related engine objects.
#pragma once
#include "game/engine/windows.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A widget: the window object, its navigation links and the colours, brush,
// background mode, dialog-item flag and identifier of its control.
struct widget : guest::record<widget, 84> {
    using record::record;
    auto window() const { return block<window_object, 0>(); }
    auto hwnd() const { return field<uint32_t, 0>(); }
    auto class_table() const { return field<uint32_t, 52>(); }
    // 1 when any navigation link is set.
    auto nav_flag() const { return field<uint32_t, 24>(); }
    // Up, down, left, right, back-tab, tab.
    auto nav_links() const { return fields<uint32_t, 28, 6>(); }
    auto nav_up() const { return field<uint32_t, 28>(); }
    auto nav_down() const { return field<uint32_t, 32>(); }
    auto nav_left() const { return field<uint32_t, 36>(); }
    auto nav_right() const { return field<uint32_t, 40>(); }
    auto nav_back_tab() const { return field<uint32_t, 44>(); }
    auto nav_tab() const { return field<uint32_t, 48>(); }
    auto focus_on_activate() const { return field<uint32_t, 56>(); }
    auto text_colour() const { return field<uint32_t, 60>(); }
    auto face_colour() const { return field<uint32_t, 64>(); }
    auto brush() const { return field<uint32_t, 68>(); }
    auto bk_mode() const { return field<uint32_t, 72>(); }
    // 1 when the window belongs to a modal dialog's template.
    auto dialog_item() const { return field<uint32_t, 76>(); }
    auto id() const { return field<uint32_t, 80>(); }
};

// An event handler: a plain function called with the widget, or a member
// handler {thunk, this offset, third word} on its target object. Buttons
// and list kinds lay the five words out differently.
struct button_handler : guest::record<button_handler, 20> {
    using record::record;
    auto target() const { return field<uint32_t, 0>(); }
    auto plain() const { return field<uint32_t, 4>(); }
    auto thunk() const { return field<uint32_t, 8>(); }
    auto this_offset() const { return field<uint32_t, 12>(); }
    auto third() const { return field<uint32_t, 16>(); }
};
struct list_handler : guest::record<list_handler, 20> {
    using record::record;
    auto plain() const { return field<uint32_t, 0>(); }
    auto thunk() const { return field<uint32_t, 4>(); }
    auto this_offset() const { return field<uint32_t, 8>(); }
    auto third() const { return field<uint32_t, 12>(); }
    auto target() const { return field<uint32_t, 16>(); }
};

// A picture slot of a button: the palette, the colour count, the bitmap's
// header, its bits and the resource.
struct picture_slot : guest::record<picture_slot, 20> {
    using record::record;
    auto palette() const { return field<uint32_t, 0>(); }
    auto colours() const { return field<uint32_t, 4>(); }
    auto info() const { return field<uint32_t, 8>(); }
    auto bits() const { return field<uint32_t, 12>(); }
    auto resource() const { return field<uint32_t, 16>(); }
};

// A button widget: its handler, its window style, the picture button's four
// picture slots, the flags of the loaded pictures, the owner-drawn button's
// style, state index and number of states, the text button's colours (focus
// frame shadow and colour, caption shadow and colour) and its twelve picture
// slots.
struct button_widget : guest::record<button_widget, 460> {
    using record::record;
    auto base() const { return block<widget, 0>(); }
    auto handler() const { return block<button_handler, 84>(); }
    auto window_style() const { return field<uint32_t, 104>(); }
    picture_slot plain_picture(uint32_t k) const { return guest::element<picture_slot>(address() + 108, int32_t(k)); }
    // Bit k: picture slot k holds a loaded picture (bytes +188 and +189).
    auto picture_flags() const { return field<uint16_t, 188>(); }
    auto picture_flags_word() const { return field<uint32_t, 188>(); }
    auto button_style() const { return field<uint32_t, 192>(); }
    auto state() const { return field<uint32_t, 196>(); }
    auto state_count() const { return field<uint32_t, 200>(); }
    auto frame_shadow() const { return field<uint32_t, 204>(); }
    auto frame_colour() const { return field<uint32_t, 208>(); }
    auto caption_shadow() const { return field<uint32_t, 212>(); }
    auto caption_colour() const { return field<uint32_t, 216>(); }
    auto text_colours() const { return fields<uint32_t, 204, 4>(); }
    picture_slot text_picture(uint32_t k) const { return guest::element<picture_slot>(address() + 220, int32_t(k)); }
};

// A list kind: the handlers of its two events.
struct list_widget : guest::record<list_widget, 124> {
    using record::record;
    auto base() const { return block<widget, 0>(); }
    auto event1() const { return block<list_handler, 84>(); }
    auto event2() const { return block<list_handler, 104>(); }
};

constexpr uint32_t WG_BASE_CLASS = 0x4e5f54;

// Functions bound through the generated and hand-written engine adapters.
uint32_t widget_base_create(const rt_callbacks* cb, uint32_t w, uint32_t unused);
uint32_t control_create(const rt_callbacks* cb, uint32_t w, uint32_t class_name, uint32_t parent, uint32_t id,
                            uint32_t window_name, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                            uint32_t height);
uint32_t window_subclass(const rt_callbacks* cb, uint32_t w);
uint32_t destroy_widget_record(const rt_callbacks* cb, uint32_t w, uint32_t flags);
uint32_t widget_delete(const rt_callbacks* cb, uint32_t w, uint32_t flags);
uint32_t destroy_array_block(const rt_callbacks* cb, uint32_t array, uint32_t descriptor);
uint32_t main_window_get(const rt_callbacks* cb);
uint32_t focus_widget(const rt_callbacks* cb, uint32_t w);
uint32_t has_focus(const rt_callbacks* cb, uint32_t w);
uint32_t widget_focus_on_activate(const rt_callbacks* cb, uint32_t w);
uint32_t is_window_enabled(const rt_callbacks* cb, uint32_t w);
uint32_t show_window(const rt_callbacks* cb, uint32_t w, uint32_t command);
uint32_t invalidate(const rt_callbacks* cb, uint32_t w, uint32_t rect, uint32_t erase);
uint32_t navigate_widgets(const rt_callbacks* cb, uint32_t w, uint32_t key);
uint32_t dialog_key(const rt_callbacks* cb, uint32_t w, uint32_t key, uint32_t x, uint32_t y);
uint32_t button_key(const rt_callbacks* cb, uint32_t w, uint32_t key, uint32_t extra);
uint32_t button_key_activate(const rt_callbacks* cb, uint32_t w, uint32_t key, uint32_t extra);
uint32_t activate_widget(const rt_callbacks* cb, uint32_t w, uint32_t notification, uint32_t extra);
uint32_t widget_fire_a(const rt_callbacks* cb, uint32_t w, uint32_t event, uint32_t value);
uint32_t widget_fire_b(const rt_callbacks* cb, uint32_t w, uint32_t event, uint32_t value);
uint32_t widget_cycle_input(const rt_callbacks* cb, uint32_t w, uint32_t notification, uint32_t extra);
uint32_t widget_highlight(const rt_callbacks* cb, uint32_t w, uint32_t state);
uint32_t button_state(const rt_callbacks* cb, uint32_t w);
uint32_t button_set_style(const rt_callbacks* cb, uint32_t w, uint32_t style, uint32_t redraw);
uint32_t pages_each(const rt_callbacks* cb, uint32_t object);

// The accessors: they only read and write guest memory and call nothing.
struct en_wg_member {
    uint32_t target, thunk, offset, third;
};
struct en_wg_links {
    uint32_t up, down, left, right, back_tab, tab;
};

uint32_t en_wg_field4_addr(const rt_callbacks* cb, uint32_t object);
uint32_t en_wg_entry(const rt_callbacks* cb, uint32_t object, uint32_t i);
void default_handler_slot_set(const rt_callbacks* cb);
void en_wg_list_push(const rt_callbacks* cb, uint32_t record);
uint32_t en_wg_reset_a(const rt_callbacks* cb, uint32_t object);
uint32_t en_wg_zero(const rt_callbacks* cb);
uint32_t en_wg_word(const rt_callbacks* cb, uint32_t object, uint32_t index);
uint32_t en_wg_reset_b(const rt_callbacks* cb, uint32_t object);
void en_wg_key_states_clear(const rt_callbacks* cb, uint32_t object);
uint8_t en_wg_key_state_find_pressed(const rt_callbacks* cb, uint32_t object);
uint32_t en_wg_set_field(const rt_callbacks* cb, uint32_t w, guest::ref<uint32_t> (widget::*field)() const,
                         uint32_t value);
uint32_t en_wg_set_bk_mode(const rt_callbacks* cb, uint32_t w, uint32_t mode);
uint32_t en_wg_set_member(const rt_callbacks* cb, button_handler at, const en_wg_member& m);
uint32_t en_wg_set_member(const rt_callbacks* cb, list_handler at, const en_wg_member& m);
void en_wg_set_plain(const rt_callbacks* cb, button_handler at, uint32_t function);
void en_wg_set_plain(const rt_callbacks* cb, list_handler at, uint32_t function);
uint32_t en_wg_get_c4(const rt_callbacks* cb, uint32_t w);
void en_wg_set_colors(const rt_callbacks* cb, uint32_t w, uint32_t b, uint32_t c);
void en_wg_store_instance(const rt_callbacks* cb, uint32_t instance);
uint32_t en_wg_set_nav_links(const rt_callbacks* cb, uint32_t w, const en_wg_links& links);
uint32_t en_wg_nav_link(const rt_callbacks* cb, uint32_t w, uint32_t i);
void widget_lock_set(const rt_callbacks* cb, uint32_t value);
uint32_t app_instance_get(const rt_callbacks* cb);
uint8_t en_wg_get_focus(const rt_callbacks* cb, uint32_t kind, uint32_t i);
