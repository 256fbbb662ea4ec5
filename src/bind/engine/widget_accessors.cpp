// Adapters of the engine's small accessors of widgets, input-device objects
// and global words. The functions only touch guest memory, so the adapters
// push no frame and offer no call callback.
#include "bind/adapter.h"
#include "game/engine/controls.h"
#include "game/engine/joystick.h"
#include "game/engine/widgets.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

// One constant record serves all the calls here, because it holds nothing that belongs to a single
// call. It gives access to guest memory and leaves the other callbacks null, so a function that
// calls back into the game or needs a guest frame can't be bound through it; that takes an adapter
// which pushes a frame and builds its record from it.
const rt_callbacks W = {rt_mem_cb, nullptr, nullptr, 0};

// The rows' scope: no frame, only the record above.
struct widget_scope {
    // Hands out the address of the static record, which stays valid after the scope object itself
    // is gone.
    const rt_callbacks* context() const { return &W; }
};

// Gives the word as it came, with no masking into guest memory. Positions past the end of a short
// call read as 0.
uint32_t a(const uint32_t* w, int n, int i)
{
    return rt_arg(w, n, i);
}

// Gathers words 1 to 4, as word 0 is the object whose slot is set; a call that sets a member
// handler thus passes five words. The braces fill en_wg_member in the order of its fields, so a
// reordering of those fields would swap the words without a compile error.
en_wg_member member(const uint32_t* w, int n)
{
    return {a(w, n, 1), a(w, n, 2), a(w, n, 3), a(w, n, 4)};
}

// The index is fixed here because the game's call passes the object alone. The table binds this
// adapter at two addresses, 0x4a2ff4 and 0x4a6dcc, so a change to it reaches both.
uint64_t b_word0(const uint32_t* w, int n) { return en_wg_word(&W, a(w, n, 0), 0); }
uint64_t b_word1(const uint32_t* w, int n) { return en_wg_word(&W, a(w, n, 0), 1); }
uint64_t b_word3(const uint32_t* w, int n) { return en_wg_word(&W, a(w, n, 0), 3); }
// The pointer to member selects the field at compile time, so the setters share one routine and no
// offset is written out here. Word 1 is the new value, and what en_wg_set_field returns goes back
// to the game.
uint64_t b_widget_text_colour_set(const uint32_t* w, int n)
{
    return en_wg_set_field(&W, a(w, n, 0), &widget::text_colour, a(w, n, 1));
}
uint64_t b_widget_face_colour_set(const uint32_t* w, int n)
{
    return en_wg_set_field(&W, a(w, n, 0), &widget::face_colour, a(w, n, 1));
}
uint64_t b_widget_brush_set(const uint32_t* w, int n) { return en_wg_set_field(&W, a(w, n, 0), &widget::brush, a(w, n, 1)); }
// Word 0 is wrapped as a button_widget merely to find its handler slot. This form fills the slot
// from four words; b_button_handler_set below fills the same slot from a single word.
uint64_t b_button_handler_member_set(const uint32_t* w, int n)
{
    return en_wg_set_member(&W, button_widget{a(w, n, 0)}.handler(), member(w, n));
}
uint64_t b_button_handler_set(const uint32_t* w, int n)
{
    // Unlike the member form, the plain setter's result is not used, and the game receives 0.
    en_wg_set_plain(&W, button_widget{a(w, n, 0)}.handler(), a(w, n, 1));
    return 0;
}
// The two list events each have a member form and a plain form, as the button has. The four
// adapters differ just in the slot and the form, so a change to how one event is set most likely
// belongs in its twin too.
uint64_t b_list_event1_member_set(const uint32_t* w, int n)
{
    return en_wg_set_member(&W, list_widget{a(w, n, 0)}.event1(), member(w, n));
}
uint64_t b_list_event1_set(const uint32_t* w, int n)
{
    en_wg_set_plain(&W, list_widget{a(w, n, 0)}.event1(), a(w, n, 1));
    return 0;
}
uint64_t b_list_event2_member_set(const uint32_t* w, int n)
{
    return en_wg_set_member(&W, list_widget{a(w, n, 0)}.event2(), member(w, n));
}
uint64_t b_list_event2_set(const uint32_t* w, int n)
{
    en_wg_set_plain(&W, list_widget{a(w, n, 0)}.event2(), a(w, n, 1));
    return 0;
}
uint64_t b_set_nav_links(const uint32_t* w, int n)
{
    // Words 1 to 6 fill the links by position, after the widget in word 0. The order must stay
    // that of the fields of en_wg_links, since all six are plain words and a swapped pair would
    // still compile.
    const en_wg_links links = {a(w, n, 1), a(w, n, 2), a(w, n, 3), a(w, n, 4), a(w, n, 5), a(w, n, 6)};
    return en_wg_set_nav_links(&W, a(w, n, 0), links);
}
// The game has a separate function for each axis and direction, each taking just the object. The
// table therefore instantiates this template and the next for axes 0 to 5, which makes twelve
// rows.
template <uint32_t AXIS>
uint64_t b_axis_pos(const uint32_t* w, int n)
{
    return en_wg_axis_pos(&W, a(w, n, 0), AXIS);
}
template <uint32_t AXIS>
uint64_t b_axis_neg(const uint32_t* w, int n)
{
    return en_wg_axis_neg(&W, a(w, n, 0), AXIS);
}
uint64_t b_joy_pov_matches(const uint32_t* w, int n)
{
    // The two words that follow the object travel as one structure, so this call can't use
    // bind::call, which the table uses where no words are regrouped.
    const en_wg_pov pov = {a(w, n, 1), a(w, n, 2)};
    return en_wg_joy_pov_matches(&W, a(w, n, 0), pov);
}
uint64_t b_joy_axis_count(const uint32_t* w, int n) { return en_wg_cur_axes(&W, a(w, n, 0)); }
uint64_t b_joy_button_count(const uint32_t* w, int n) { return en_wg_cur_buttons(&W, a(w, n, 0)); }
uint64_t b_joy_is_gamepad(const uint32_t* w, int n) { return en_wg_cur_gamepad(&W, a(w, n, 0)); }

} // namespace

// A row uses bind::call where the function can take the game's words as they come, and an adapter
// from above where a field, an index or an axis is fixed or words are grouped. widget_scope makes
// both kinds run on the same record W.
RT_BIND_TABLE(engine_widget)
{
    rt_bind(0x4a1f8c, bind::call<en_wg_pair_get_a, widget_scope>, "widget_get_label");
    rt_bind(0x4a1f9c, bind::call<en_wg_pair_clear, widget_scope>, "pair_table_clear");
    rt_bind(0x4a1ff8, bind::call<en_wg_pair_set_b, widget_scope>, "pair_table_set_b");
    rt_bind(0x4a2008, bind::call<en_wg_pair_get_b, widget_scope>, "widget_get_next");
    rt_bind(0x4a2018, bind::call<en_wg_pair_commit, widget_scope>, "pair_table_commit");
    rt_bind(0x4a2084, bind::call<en_wg_pair_flags, widget_scope>, "pair_table_flags");
    rt_bind(0x4a217c, bind::call<en_wg_pair_table, widget_scope>, "pair_table_get");
    rt_bind(0x4a2214, bind::call<en_wg_mouse_binding_get, widget_scope>, "table_204c_get");
    rt_bind(0x4a2220, bind::call<en_wg_mouse_bindings_clear, widget_scope>, "table_204c_clear");
    rt_bind(0x4a2278, bind::call<en_wg_mouse_edit_binding_set, widget_scope>, "table_20cc_set");
    rt_bind(0x4a2290, bind::call<en_wg_mouse_bindings_commit, widget_scope>, "table_204c_commit");
    rt_bind(0x4a22cc, bind::call<en_wg_mouse_inputs_clear, widget_scope>, "table_214c_clear");
    rt_bind(0x4a244c, bind::call<en_wg_mouse_action_input, widget_scope>, "table_204c_map");
    rt_bind(0x4a25ec, bind::call<en_wg_mouse_bindings_table, widget_scope>, "table_204c_info");
    rt_bind(0x4a274c, bind::call<en_wg_joy_binding_set, widget_scope>, "table_23fc_set");
    // The function is the getter that belongs to the setter at 0x4a274c; go by the function bound,
    // not by the registered name.
    rt_bind(0x4a2758, bind::call<en_wg_joy_binding_get, widget_scope>, "widget_get_prev");
    rt_bind(0x4a2764, bind::call<en_wg_joy_bindings_clear, widget_scope>, "table_23fc_clear");
    rt_bind(0x4a27bc, bind::call<en_wg_joy_edit_binding_set, widget_scope>, "table_247c_set");
    rt_bind(0x4a27c8, bind::call<en_wg_joy_edit_binding_get, widget_scope>, "widget_get_value");
    rt_bind(0x4a27d4, bind::call<en_wg_joy_bindings_commit, widget_scope>, "table_23fc_commit");
    rt_bind(0x4a2810, bind::call<en_wg_joy_inputs_clear, widget_scope>, "table_24fc_clear");
    rt_bind(0x4a28ac, bind::call<en_wg_joy_action_input, widget_scope>, "table_23fc_map");
    rt_bind(0x4a2d9c, bind::call<en_wg_joy_bindings_table, widget_scope>, "table_23fc_info");
    rt_bind(0x4a2e28, bind::call<en_wg_field4_addr, widget_scope>, "obj_field4_addr");
    rt_bind(0x4a2e2c, bind::call<en_wg_entry, widget_scope>, "obj_entry");
    rt_bind(0x4a2e38, bind::call<default_handler_slot_set, widget_scope>, "set_c8b9f0");
    rt_bind(0x4a2e43, bind::call<en_wg_list_push, widget_scope>, "list_push_4e91e8");
    rt_bind(0x4a2e60, bind::call<en_wg_reset_a, widget_scope>, "obj_reset_a");
    rt_bind(0x4a2ff0, bind::call<en_wg_zero, widget_scope>, "return_zero");
    rt_bind(0x4a2ff4, b_word0, "obj_word0");
    rt_bind(0x4a2ff8, b_word1, "obj_word1");
    rt_bind(0x4a3620, bind::call<en_wg_reset_b, widget_scope>, "obj_reset_b");
    rt_bind(0x4a3d88, bind::call<en_wg_key_states_clear, widget_scope>, "obj_clear_2a4");
    rt_bind(0x4a3e24, bind::call<en_wg_key_state_find_pressed, widget_scope>, "obj_find_80");
    rt_bind(0x4a4168, b_widget_text_colour_set, "obj_set_3c");
    rt_bind(0x4a4174, b_widget_face_colour_set, "obj_set_40");
    rt_bind(0x4a41ac, b_widget_brush_set, "obj_set_44");
    rt_bind(0x4a41b8, bind::call<en_wg_set_bk_mode, widget_scope>, "obj_set_48");
    rt_bind(0x4a4458, b_button_handler_member_set, "obj_set_54_5c");
    rt_bind(0x4a4478, b_button_handler_set, "obj_set_58");
    rt_bind(0x4a4a78, bind::call<en_wg_get_c4, widget_scope>, "obj_get_c4");
    rt_bind(0x4a4de0, bind::call<en_wg_set_colors, widget_scope>, "widget_set_colors");
    rt_bind(0x4a593c, b_list_event1_member_set, "obj_set_64_58");
    rt_bind(0x4a595c, b_list_event1_set, "obj_set_54");
    rt_bind(0x4a5968, b_list_event2_member_set, "obj_set_78_6c");
    rt_bind(0x4a5988, b_list_event2_set, "obj_set_68");
    rt_bind(0x4a6b78, bind::call<en_wg_store_instance, widget_scope>, "win32_store_instance");
    rt_bind(0x4a6dcc, b_word0, "ddraw_get_hwnd");
    rt_bind(0x4a6dd4, b_word3, "ddraw_get_accel");
    rt_bind(0x4a70ac, b_set_nav_links, "widget_set_nav_links");
    rt_bind(0x4a70fc, bind::call<en_wg_nav_link, widget_scope>, "widget_get_nav_link");
    rt_bind(0x4a7110, bind::call<widget_lock_set, widget_scope>, "set_bdfaec");
    rt_bind(0x4a8078, bind::call<en_wg_joy_button_down, widget_scope>, "obj_flag_2a4");
    rt_bind(0x4a809c, b_axis_pos<0>, "obj_axis0_pos");
    rt_bind(0x4a80b0, b_axis_neg<0>, "obj_axis0_neg");
    rt_bind(0x4a80cc, b_axis_pos<1>, "obj_axis1_pos");
    rt_bind(0x4a80dc, b_axis_neg<1>, "obj_axis1_neg");
    rt_bind(0x4a80f8, b_axis_pos<2>, "obj_axis2_pos");
    rt_bind(0x4a8108, b_axis_neg<2>, "obj_axis2_neg");
    rt_bind(0x4a8124, b_axis_pos<3>, "obj_axis3_pos");
    rt_bind(0x4a8138, b_axis_neg<3>, "obj_axis3_neg");
    rt_bind(0x4a8158, b_axis_pos<4>, "obj_axis4_pos");
    rt_bind(0x4a816c, b_axis_neg<4>, "obj_axis4_neg");
    rt_bind(0x4a818c, b_axis_pos<5>, "obj_axis5_pos");
    rt_bind(0x4a81a0, b_axis_neg<5>, "obj_axis5_neg");
    rt_bind(0x4a81b8, b_joy_pov_matches, "obj_slot_294");
    rt_bind(0x4a81e8, bind::call<en_wg_cur_block, widget_scope>, "obj_cur_block");
    rt_bind(0x4a822c, b_joy_axis_count, "obj_cur_52c");
    rt_bind(0x4a8240, b_joy_button_count, "obj_cur_530");
    rt_bind(0x4a825c, b_joy_is_gamepad, "obj_cur_53b0");
    rt_bind(0x4a8f40, bind::call<app_instance_get, widget_scope>, "get_bdfb24");
    rt_bind(0x4a8fe8, bind::call<en_wg_get_focus, widget_scope>, "widget_mgr_get_focus");
}
