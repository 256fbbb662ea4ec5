// USER32's one message queue, the SDL event pump that turns SDL events into
// window messages on the main thread, message delivery to guest window
// procedures, character messages, and the keyboard and mouse state.
#pragma once
#include <cstdint>

constexpr int W32_QUEUE = 1024;

constexpr uint32_t WM_KEYDOWN = 0x100;
constexpr uint32_t WM_KEYUP = 0x101;
constexpr uint32_t WM_CHAR = 0x102;
constexpr uint32_t WM_SYSKEYDOWN = 0x104;
constexpr uint32_t WM_SYSKEYUP = 0x105;
constexpr uint32_t WM_SYSCHAR = 0x106;
constexpr uint32_t WM_MOUSEMOVE = 0x200;
constexpr uint32_t WM_LBUTTONDOWN = 0x201;
constexpr uint32_t WM_LBUTTONUP = 0x202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x203;
constexpr uint32_t WM_RBUTTONDOWN = 0x204;
constexpr uint32_t WM_RBUTTONUP = 0x205;
constexpr uint32_t WM_MBUTTONDOWN = 0x207;
constexpr uint32_t WM_MBUTTONUP = 0x208;
constexpr uint32_t PM_REMOVE = 1;

// One queued message: the thread whose PeekMessageA may take it, then the
// fields of a Win32 MSG.
struct w32_queued_msg {
    int32_t thread;
    uint32_t hwnd;
    uint32_t message;
    uint32_t wparam;
    uint32_t lparam;
    uint32_t time;
    int32_t pt_x;
    int32_t pt_y;
};

// The guest MSG record PeekMessageA writes (28 bytes).
constexpr uint32_t MSG_HWND = 0;
constexpr uint32_t MSG_MESSAGE = 4;
constexpr uint32_t MSG_WPARAM = 8;
constexpr uint32_t MSG_LPARAM = 12;
constexpr uint32_t MSG_TIME = 16;
constexpr uint32_t MSG_PT_X = 20;
constexpr uint32_t MSG_PT_Y = 24;
constexpr uint32_t MSG_SIZE = 28;

// The last mouse position in screen coordinates.
extern int32_t w32_mouse_x, w32_mouse_y;

// Calls a guest window procedure through rt_call with the four words; 0
// without a call when the procedure is 0.
uint32_t w32_call_wndproc(uint32_t proc, uint32_t hwnd, uint32_t message, uint32_t wparam,
                          uint32_t lparam);
// Appends a message, dropping the oldest when the queue is full.
void w32_post(int32_t thread, uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam);
// 512 bytes by SDL scancode, non-zero for a held key (SDL's state and the key
// script's); count receives 512 when given.
const uint8_t* host_keyboard_state(int* count);
// Records a mouse position in hwnd's client coordinates and posts its
// WM_MOUSEMOVE to the window the dialog overlay picks.
void mouse_move(uint32_t hwnd, int32_t x, int32_t y);
// A mouse given as a position in the main window's client coordinates plus
// the left button's state.
void w32_device_mouse(int32_t x, int32_t y, int left_down);
// Forgets hwnd as the target of held keys (the window is going away).
void w32_key_target_forget(uint32_t hwnd);
// Turns every pending SDL event into window messages.
void w32_pump();

// The message imports bound by the USER32 table; argument words in Win32 order.
uint64_t w32_peek_message(const uint32_t* w, int n);
uint64_t w32_wait_message(const uint32_t* w, int n);
uint64_t w32_translate_message(const uint32_t* w, int n);
uint64_t w32_dispatch_message(const uint32_t* w, int n);
uint64_t w32_send_message(const uint32_t* w, int n);
uint64_t w32_call_window_proc(const uint32_t* w, int n);
uint64_t w32_post_thread_message(const uint32_t* w, int n);
uint64_t w32_post_quit_message(const uint32_t* w, int n);
uint64_t w32_invalidate_rect(const uint32_t* w, int n);
uint64_t w32_get_message_pos(const uint32_t* w, int n);
uint64_t w32_get_async_key_state(const uint32_t* w, int n);

// The table of the message imports, registered as area win32_message.
void rt_bind_win32_message();
