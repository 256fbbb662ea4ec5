// USER32 windows and classes: the table of window records, registered classes
// and window messages, creation and destruction with their message sequences,
// showing, geometry, long values, properties, focus, system metrics and
// colours, rectangles and the cursor. A top-level window without a parent
// owns an SDL window; every other window is only a record.
#pragma once
#include <cstdint>

struct SDL_Window;

// Window of slot i is 0x30000 + 16 x i; slot 0 is never used.
constexpr int W32_WINDOWS = 128;
constexpr uint32_t W32_HWND_BASE = 0x30000;
constexpr int W32_CLASSES = 32;
constexpr int W32_WMSGS = 32;
constexpr int W32_PROPS = 16;
constexpr uint32_t W32_ATOM_BASE = 0xC000;
constexpr uint32_t W32_WMSG_BASE = 0xC100;

constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t CW_USEDEFAULT = 0x80000000;

constexpr uint32_t WM_CREATE = 0x01;
constexpr uint32_t WM_DESTROY = 0x02;
constexpr uint32_t WM_MOVE = 0x03;
constexpr uint32_t WM_SIZE = 0x05;
constexpr uint32_t WM_ACTIVATE = 0x06;
constexpr uint32_t WM_SETFOCUS = 0x07;
constexpr uint32_t WM_KILLFOCUS = 0x08;
constexpr uint32_t WM_PAINT = 0x0F;
constexpr uint32_t WM_CLOSE = 0x10;
constexpr uint32_t WM_QUIT = 0x12;
constexpr uint32_t WM_ERASEBKGND = 0x14;
constexpr uint32_t WM_SHOWWINDOW = 0x18;
constexpr uint32_t WM_ACTIVATEAPP = 0x1C;
constexpr uint32_t WM_NCCREATE = 0x81;
constexpr uint32_t WM_NCDESTROY = 0x82;
constexpr uint32_t WM_NCACTIVATE = 0x86;

struct w32_prop {
    uint32_t atom; // 0 for a property set by name
    char name[64];
    uint32_t value;
};

struct w32_window {
    int32_t in_use;
    uint32_t hwnd;
    uint32_t proc; // guest window procedure; 0 = none
    uint32_t style; // without WS_VISIBLE, which `visible` holds
    uint32_t ex_style;
    uint32_t id; // the menu argument of a WS_CHILD window, else 0
    uint32_t user_data;
    uint32_t parent;
    uint32_t menu;
    uint32_t instance;
    int32_t x, y, width, height; // relative to the parent, or on the screen
    int32_t visible;
    int32_t activated_once;
    SDL_Window* sdl; // null for children, owned windows and without video
    w32_prop props[W32_PROPS];
    int32_t nprops;
    uint32_t extra[8]; // GetWindowLongA/SetWindowLongA indexes 0..31
};

struct w32_class {
    char name[64]; // "#" for a class registered without a name
    uint32_t atom;
    uint32_t proc;
    uint32_t style;
    int32_t wnd_extra; // kept, not used
};

// The SDL window of the main window while it is live, else null.
SDL_Window* win32_sdl_window();
// The main window: the first top-level window made while none is; 0 when none.
uint32_t win32_main_hwnd();

// The live window record of an hwnd, or null.
w32_window* w32_window_get(uint32_t hwnd);
// The live window whose SDL window has the SDL window id, or null.
w32_window* w32_window_by_sdl_id(uint32_t window_id);
uint32_t w32_focus_hwnd();
// Makes hwnd the focus and the active window without sending a message (the
// pump posts its own messages for a focus change).
void w32_focus_take(uint32_t hwnd);
// Starts SDL's video and events on first use; 1 when video is up.
int w32_video_start();
// -1 before the first use of video, 1 up, 0 failed.
int w32_video_state();
// Forgets every window, class and window message without sending a message,
// closing their SDL windows; video counts as not yet started.
void w32_window_reset();
// Sends a message to a window while it is live and has a procedure; 0 otherwise.
uint32_t w32_send(uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam);

// The window imports bound by the USER32 table; argument words in Win32 order.
uint64_t w32_register_class(const uint32_t* w, int n);
uint64_t w32_register_window_message(const uint32_t* w, int n);
uint64_t w32_create_window_ex(const uint32_t* w, int n);
uint64_t w32_destroy_window(const uint32_t* w, int n);
uint64_t w32_def_window_proc(const uint32_t* w, int n);
uint64_t w32_show_window(const uint32_t* w, int n);
uint64_t w32_update_window(const uint32_t* w, int n);
uint64_t w32_is_iconic(const uint32_t* w, int n);
uint64_t w32_enable_window(const uint32_t* w, int n);
uint64_t w32_move_window(const uint32_t* w, int n);
uint64_t w32_set_window_pos(const uint32_t* w, int n);
uint64_t w32_get_client_rect(const uint32_t* w, int n);
uint64_t w32_get_window_rect(const uint32_t* w, int n);
uint64_t w32_screen_to_client(const uint32_t* w, int n);
uint64_t w32_client_to_screen(const uint32_t* w, int n);
uint64_t w32_adjust_window_rect(const uint32_t* w, int n);
uint64_t w32_get_window_long(const uint32_t* w, int n);
uint64_t w32_set_window_long(const uint32_t* w, int n);
uint64_t w32_get_parent(const uint32_t* w, int n);
uint64_t w32_get_menu(const uint32_t* w, int n);
uint64_t w32_set_menu(const uint32_t* w, int n);
uint64_t w32_get_dlg_item(const uint32_t* w, int n);
uint64_t w32_set_focus(const uint32_t* w, int n);
uint64_t w32_get_focus(const uint32_t* w, int n);
uint64_t w32_get_active_window(const uint32_t* w, int n);
uint64_t w32_set_active_window(const uint32_t* w, int n);
uint64_t w32_set_foreground_window(const uint32_t* w, int n);
uint64_t w32_set_prop(const uint32_t* w, int n);
uint64_t w32_get_prop(const uint32_t* w, int n);
uint64_t w32_remove_prop(const uint32_t* w, int n);
uint64_t w32_get_system_metrics(const uint32_t* w, int n);
uint64_t w32_get_sys_color(const uint32_t* w, int n);
uint64_t w32_set_rect(const uint32_t* w, int n);
uint64_t w32_offset_rect(const uint32_t* w, int n);
uint64_t w32_intersect_rect(const uint32_t* w, int n);
uint64_t w32_get_cursor_pos(const uint32_t* w, int n);
uint64_t w32_set_cursor_pos(const uint32_t* w, int n);
uint64_t w32_show_cursor(const uint32_t* w, int n);
uint64_t w32_clip_cursor(const uint32_t* w, int n);

// The table of the window imports, registered as area win32_window.
void rt_bind_win32_window();
