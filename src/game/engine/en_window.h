// Window objects: the main window's creation and subclassing, the engine's
// message dispatch to the slots of an object's class table, the application
// class's handlers and the message loop the game pumps between frames.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// A window object.
constexpr uint32_t WO_HWND = 0, WO_PREV_PROC = 4, WO_PROC = 8, WO_ACCEL = 12, WO_MENU = 16, WO_MESSAGE = 20,
                   WO_CLASS = 52;
// The application object adds these, and five hooks (0 none), each with its
// user data 20 bytes below it.
constexpr uint32_t AO_ACTIVE = 56, AO_INPUT_MODE = 60, AO_MENU_IN_USE = 64, AO_HOOK_DATA = 76, AO_HOOKS = 96;

constexpr uint32_t EN_APP = 0xbdfcd0;
constexpr uint32_t EN_QUIT_POINT = 0xbdfaf0;
constexpr uint32_t EN_BASE_CLASS = 0x4e602c;
constexpr uint32_t EN_SUBCLASS_PROC = 0x4a6a60;
constexpr uint32_t EN_WINDOW_INSTANCE = 0xbdfae8;
constexpr uint32_t EN_WIDGET_LOCK = 0xbdfaec;
constexpr uint32_t EN_CD_WAS_PLAYING = 0xbdfcc8;
constexpr uint32_t EN_SAVED_SYSMENU = 0x4e8538;

uint32_t en4_window_obj_init(const rt_callbacks* cb, uint32_t object);
uint32_t en4_window_obj_destroy(const rt_callbacks* cb, uint32_t object, uint32_t flags);
uint32_t en4_register_class(const rt_callbacks* cb, uint32_t name, uint32_t instance, uint32_t style,
                            uint32_t brush);
uint32_t en4_create_main_window(const rt_callbacks* cb, uint32_t object, uint32_t ex_style, uint32_t class_name,
                                uint32_t title, uint32_t style, uint32_t x, uint32_t y, uint32_t width,
                                uint32_t height, uint32_t parent, uint32_t menu, uint32_t instance);
uint32_t en4_destroy_window(const rt_callbacks* cb, uint32_t object);
uint32_t en4_window_enable(const rt_callbacks* cb, uint32_t object, uint32_t enable);
uint32_t en8_wndproc(const rt_callbacks* cb, uint32_t object, uint32_t hwnd, uint32_t message, uint32_t wparam,
                     uint32_t lparam);
uint32_t en2_wndproc_size(const rt_callbacks* cb, uint32_t object, uint32_t width, uint32_t height, uint32_t type);
uint32_t en2_wndproc_command(const rt_callbacks* cb, uint32_t object, uint32_t id, uint32_t code, uint32_t control);
uint32_t en4_window_paint(const rt_callbacks* cb, uint32_t object);
uint32_t en7_window_frame_sizes(const rt_callbacks* cb, uint32_t object, uint32_t info);
uint32_t en7_game_loop_run(const rt_callbacks* cb);

uint32_t en2_game_tick(const rt_callbacks* cb, uint32_t object);
uint32_t en4_window_activate(const rt_callbacks* cb, uint32_t object, uint32_t active);
uint32_t en2_timer_cb_60(const rt_callbacks* cb, uint32_t object);
uint32_t en2_ui_resume_64(const rt_callbacks* cb, uint32_t object, uint32_t value);
uint32_t en2_timer_cb_68(const rt_callbacks* cb, uint32_t object, uint32_t value);
uint32_t en2_ui_resume_6c(const rt_callbacks* cb, uint32_t object, uint32_t value);
uint32_t en2_timer_cb_70(const rt_callbacks* cb, uint32_t object, uint32_t value);
