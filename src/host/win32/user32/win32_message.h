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
// Empties the queue and forgets the keyboard and mouse state.
void w32_message_reset();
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

// The movie device's idle step, run while the main thread waits for messages
// so a movie plays on; the movie device sets it.
void w32_set_movie_idle(void (*fn)());

// The pump owns the emulated USER32's SDL calls: the SDL windows of top-level
// windows, the display, the cursor, the key script's events and message boxes.
struct SDL_Window;
struct w32_msgbox_button;
// Starts SDL's video and events: 1, or 0 (said on stderr) without video.
int w32_sdl_video_init();
// A hidden window; x or y below 1 centres it on that axis. Null on failure
// (said on stderr).
SDL_Window* w32_sdl_create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height);
void w32_sdl_destroy(SDL_Window* w);
void w32_sdl_show(SDL_Window* w, int show);
void w32_sdl_resize(SDL_Window* w, int32_t width, int32_t height);
void w32_sdl_move(SDL_Window* w, int32_t x, int32_t y);
void w32_sdl_raise(SDL_Window* w);
uint32_t w32_sdl_id(SDL_Window* w);
int w32_sdl_minimized(SDL_Window* w);
// Moves the mouse to a point of the window while the window has the input focus.
void w32_sdl_warp_mouse(SDL_Window* w, int32_t x, int32_t y);
void w32_sdl_show_cursor(int show);
// The first display's size: 0, or -1 when it is not known.
int w32_sdl_display_size(int32_t* width, int32_t* height);
// The SDL scancode of a key name, 0 for none; and the name of a scancode.
int w32_sdl_scancode(const char* name);
const char* w32_sdl_scancode_name(int scancode);
// Pushes a key, a left click at a point of the game picture, or a move of the
// pointer to such a point, into SDL's event queue as the main window's input.
void w32_sdl_push_key(int scancode, int down);
void w32_sdl_push_click(int32_t x, int32_t y, int down);
void w32_sdl_push_motion(int32_t x, int32_t y);
// Shows a message box over the main window with up to 3 buttons and the icon
// bits of MessageBoxA's type; SDL's answer (0 when shown) and the chosen id.
int w32_sdl_message_box(const char* title, const char* text, uint32_t icon, const w32_msgbox_button* buttons,
                        int count, int* chosen);
// The game controllers the dialogs read: how many SDL device indexes there
// are (0 while SDL's game-controller subsystem is not running), and a button
// of the controller at an index (opened on first use and kept open): 1 held,
// 0 not, -1 when the index is no game controller.
int w32_sdl_pad_count();
int w32_sdl_pad_button(int index, int button);

// The table of the message imports, registered as area win32_message.
void rt_bind_win32_message();
