// Window objects: the main window's creation and subclassing, the engine's
// message dispatch to the slots of an object's class table, the application
// class's handlers and the message loop the game pumps between frames.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A window object.
constexpr uint32_t WO_HWND = 0, WO_PREV_PROC = 4, WO_PROC = 8, WO_ACCEL = 12, WO_MENU = 16, WO_MESSAGE = 20,
                   WO_CLASS = 52;
// Class-table slots that the engine's dispatch calls, named by their message.
constexpr uint32_t CT_CLOSE = 16, CT_INIT_MENU = 20, CT_TIMER = 24, CT_SIZE = 28, CT_MOVE = 32, CT_CHAR = 36,
                   CT_KEY_UP = 40, CT_KEY_DOWN = 44, CT_LBUTTON_DOWN = 48, CT_LBUTTON_UP = 52,
                   CT_LBUTTON_DBLCLK = 56, CT_RBUTTON_DOWN = 60, CT_RBUTTON_UP = 64, CT_RBUTTON_DBLCLK = 68,
                   CT_MOUSE_MOVE = 72, CT_MOUSE_ACTIVATE = 76, CT_PAINT = 80, CT_ERASE_BKGND = 84,
                   CT_SET_FOCUS = 88, CT_KILL_FOCUS = 92, CT_MENU_COMMAND = 96, CT_ENTER_MENU_LOOP = 100,
                   CT_EXIT_MENU_LOOP = 104, CT_ENTER_IDLE = 108, CT_ACTIVATE_APP = 112, CT_GET_MIN_MAX_INFO = 116,
                   CT_SYS_KEY_UP = 120, CT_SYS_KEY_DOWN = 124, CT_POWER_BROADCAST = 128, CT_SYS_COMMAND = 132,
                   CT_PALETTE_CHANGED = 136, CT_PALETTE_CHANGING = 140, CT_QUERY_NEW_PALETTE = 144,
                   CT_NOTIFY = 148, CT_MCI_NOTIFY = 152, CT_CONTROL_COMMAND = 156, CT_DRAW_ITEM = 160,
                   CT_CTL_COLOR = 168;
// The application object adds these, and five hooks (0 none), each with its
// user data 20 bytes below it.
constexpr uint32_t AO_ACTIVE = 56, AO_INPUT_MODE = 60, AO_MENU_IN_USE = 64, AO_HOOK_DATA = 76, AO_HOOKS = 96;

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
