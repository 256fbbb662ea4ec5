// Window objects: the main window's creation and subclassing, the engine's
// message dispatch to the slots of an object's class table, the application
// class's handlers and the message loop the game pumps between frames.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A window object.
struct window_object : guest::record<window_object, 56> {
    using record::record;
    auto hwnd() const { return field<uint32_t, 0>(); }
    // The class procedure the window had before it was subclassed.
    auto prev_proc() const { return field<uint32_t, 4>(); }
    // The procedure subclassing sets.
    auto proc() const { return field<uint32_t, 8>(); }
    auto accel() const { return field<uint32_t, 12>(); }
    auto menu() const { return field<uint32_t, 16>(); }
    // The object's registered window message.
    auto message() const { return field<uint32_t, 20>(); }
    auto class_table() const { return field<uint32_t, 52>(); }
    // The function in the class table's slot at that byte offset.
    uint32_t class_slot(uint32_t offset) const { return guest::array<uint32_t, 64>{class_table()}[offset / 4]; }
};

// A class table: one function per slot, each called with the object first.
// The engine's dispatch calls the slot of a message; the widget and dialog
// classes built on the window class add their own slots after those.
struct window_class : guest::record<window_class, 256> {
    using record::record;
    // The object's message procedure, which the subclassing procedure calls.
    auto message_procedure() const { return field<uint32_t, 8>(); }
    // WM_CLOSE, and WM_QUERYENDSESSION.
    auto on_close() const { return field<uint32_t, 16>(); }
    auto on_init_menu() const { return field<uint32_t, 20>(); }
    auto on_timer() const { return field<uint32_t, 24>(); }
    auto on_size() const { return field<uint32_t, 28>(); }
    auto on_move() const { return field<uint32_t, 32>(); }
    auto on_char() const { return field<uint32_t, 36>(); }
    auto on_key_up() const { return field<uint32_t, 40>(); }
    auto on_key_down() const { return field<uint32_t, 44>(); }
    auto on_lbutton_down() const { return field<uint32_t, 48>(); }
    auto on_lbutton_up() const { return field<uint32_t, 52>(); }
    auto on_lbutton_dblclk() const { return field<uint32_t, 56>(); }
    auto on_rbutton_down() const { return field<uint32_t, 60>(); }
    auto on_rbutton_up() const { return field<uint32_t, 64>(); }
    auto on_rbutton_dblclk() const { return field<uint32_t, 68>(); }
    auto on_mouse_move() const { return field<uint32_t, 72>(); }
    auto on_mouse_activate() const { return field<uint32_t, 76>(); }
    auto on_paint() const { return field<uint32_t, 80>(); }
    auto on_erase_bkgnd() const { return field<uint32_t, 84>(); }
    auto on_set_focus() const { return field<uint32_t, 88>(); }
    auto on_kill_focus() const { return field<uint32_t, 92>(); }
    // WM_COMMAND of a menu item or an accelerator, or of a dialog without a
    // control.
    auto on_command() const { return field<uint32_t, 96>(); }
    auto on_enter_menu_loop() const { return field<uint32_t, 100>(); }
    auto on_exit_menu_loop() const { return field<uint32_t, 104>(); }
    auto on_enter_idle() const { return field<uint32_t, 108>(); }
    auto on_activate_app() const { return field<uint32_t, 112>(); }
    auto on_get_min_max_info() const { return field<uint32_t, 116>(); }
    auto on_sys_key_up() const { return field<uint32_t, 120>(); }
    auto on_sys_key_down() const { return field<uint32_t, 124>(); }
    auto on_power_broadcast() const { return field<uint32_t, 128>(); }
    auto on_sys_command() const { return field<uint32_t, 132>(); }
    auto on_palette_changed() const { return field<uint32_t, 136>(); }
    auto on_palette_is_changing() const { return field<uint32_t, 140>(); }
    auto on_query_new_palette() const { return field<uint32_t, 144>(); }
    auto on_notify() const { return field<uint32_t, 148>(); }
    auto on_mci_notify() const { return field<uint32_t, 152>(); }
    // A control's notification (WM_COMMAND from a control).
    auto on_control_command() const { return field<uint32_t, 156>(); }
    auto on_draw_item() const { return field<uint32_t, 160>(); }
    auto on_ctl_color() const { return field<uint32_t, 168>(); }
    // The widget classes' slots.
    auto disabled_draw() const { return field<uint32_t, 172>(); }
    auto set_face() const { return field<uint32_t, 184>(); }
    auto setup() const { return field<uint32_t, 192>(); }
    auto create() const { return field<uint32_t, 196>(); }
    // A widget's drawing state; a dialog's WM_INITDIALOG.
    auto draw_state() const { return field<uint32_t, 204>(); }
    auto on_init_dialog() const { return field<uint32_t, 204>(); }
    auto enter() const { return field<uint32_t, 212>(); }
    auto picture() const { return field<uint32_t, 228>(); }
    auto default_picture() const { return field<uint32_t, 232>(); }
    auto caption() const { return field<uint32_t, 236>(); }
};
// The class table of the window object at o.
inline window_class methods_of(uint32_t o) { return window_class{window_object{o}.class_table()}; }

// The application object: a window object, then its own words.
struct application_object : guest::record<application_object, 116> {
    using record::record;
    auto window() const { return block<window_object, 0>(); }
    // 1 while the game window is the active application.
    auto active() const { return field<uint32_t, 56>(); }
    // The input mode saved while a menu is in use.
    auto input_mode() const { return field<uint32_t, 60>(); }
    auto menu_in_use() const { return field<uint32_t, 64>(); }
    auto word_68() const { return field<uint32_t, 68>(); }
    auto word_72() const { return field<uint32_t, 72>(); }
    // Five hooks (0 none), each with its user data 20 bytes below it.
    auto hook_data() const { return fields<uint32_t, 76, 5>(); }
    auto hooks() const { return fields<uint32_t, 96, 5>(); }
};

constexpr uint32_t EN_APP = 0xbdfcd0;
constexpr uint32_t EN_QUIT_POINT = 0xbdfaf0;
constexpr uint32_t EN_BASE_CLASS = 0x4e602c;
constexpr uint32_t EN_SUBCLASS_PROC = 0x4a6a60;
constexpr uint32_t EN_WINDOW_INSTANCE = 0xbdfae8;
constexpr uint32_t EN_WIDGET_LOCK = 0xbdfaec;
constexpr uint32_t EN_CD_WAS_PLAYING = 0xbdfcc8;
constexpr uint32_t EN_SAVED_SYSMENU = 0x4e8538;

namespace engine_words {
constexpr guest::ref<uint32_t> window_instance{EN_WINDOW_INSTANCE};
constexpr guest::ref<uint32_t> widget_lock{EN_WIDGET_LOCK};
constexpr guest::ref<uint32_t> cd_was_playing{EN_CD_WAS_PLAYING};
constexpr guest::ref<uint32_t> saved_sysmenu{EN_SAVED_SYSMENU};
// The slot of DefWindowProcA among the game's imports.
constexpr guest::ref<uint32_t> def_window_proc_slot{0xc90484};
} // namespace engine_words

uint32_t window_obj_init(const rt_callbacks* cb, uint32_t object);
uint32_t window_obj_destroy(const rt_callbacks* cb, uint32_t object, uint32_t flags);
uint32_t register_class(const rt_callbacks* cb, uint32_t name, uint32_t instance, uint32_t style,
                            uint32_t brush);
uint32_t create_main_window(const rt_callbacks* cb, uint32_t object, uint32_t ex_style, uint32_t class_name,
                                uint32_t title, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                                uint32_t height, uint32_t parent, uint32_t menu, uint32_t instance);
uint32_t destroy_window(const rt_callbacks* cb, uint32_t object);
uint32_t window_enable(const rt_callbacks* cb, uint32_t object, uint32_t enable);
uint32_t wndproc(const rt_callbacks* cb, uint32_t object, uint32_t hwnd, uint32_t message, uint32_t wparam,
                     uint32_t lparam);
uint32_t wndproc_size(const rt_callbacks* cb, uint32_t object, uint32_t width, uint32_t height, uint32_t type);
uint32_t wndproc_command(const rt_callbacks* cb, uint32_t object, uint32_t id, uint32_t code, uint32_t control);
uint32_t window_paint(const rt_callbacks* cb, uint32_t object);
uint32_t window_frame_sizes(const rt_callbacks* cb, uint32_t object, uint32_t info);
uint32_t game_loop_run(const rt_callbacks* cb);

uint32_t run_game_tick(const rt_callbacks* cb, uint32_t object);
uint32_t window_activate(const rt_callbacks* cb, uint32_t object, uint32_t active);
uint32_t timer_cb_60(const rt_callbacks* cb, uint32_t object);
uint32_t ui_resume_64(const rt_callbacks* cb, uint32_t object, uint32_t value);
uint32_t timer_cb_68(const rt_callbacks* cb, uint32_t object, uint32_t value);
uint32_t ui_resume_6c(const rt_callbacks* cb, uint32_t object, uint32_t value);
uint32_t timer_cb_70(const rt_callbacks* cb, uint32_t object, uint32_t value);
