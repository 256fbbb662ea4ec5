/*
 * Emulates USER32's windows in fixed tables: a guest handle is computed from a slot of wins, and
 * top-level windows without a parent also get an SDL window once video starts. Calls update the
 * slot and its SDL window first, then send the matching messages straight into the guest's window
 * procedure. That procedure can call back into this code and destroy the window, so a slot pointer
 * must be fetched again after a send before it is used. The main window, focus and active handles
 * are shared by all of it and are cleared when their window goes.
 */
#include "host/win32/user32/win32_window.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/os/os.h"
#include "host/win32/kernel32/win32_kernel.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_user.h"
#include "host/win32/user32/win32_message.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t CREATESTRUCT_SIZE = 48;
constexpr uint32_t SWP_NOSIZE = 0x01, SWP_NOMOVE = 0x02, SWP_SHOWWINDOW = 0x40, SWP_HIDEWINDOW = 0x80;
// Bounds the parent walk in origin, which a parent cycle would otherwise keep going for ever.
constexpr int MAX_ANCESTORS = 16;

// WNDCLASSA fields RegisterClassA reads.
constexpr uint32_t WC_STYLE = 0, WC_PROC = 4, WC_WND_EXTRA = 12, WC_CLASS_NAME = 36;

struct registered_msg {
    char name[64];
    uint32_t id;
};

// Slot 0 is never handed out, so loops over the table start at 1.
w32_window wins[W32_WINDOWS];
w32_class classes[W32_CLASSES];
int nclasses;
registered_msg wmsgs[W32_WMSGS];
int nwmsgs;
uint32_t wm_next = W32_WMSG_BASE;
// main_hwnd is the first window made with video running that has neither WS_CHILD nor a parent.
// All three are 0 when there is no such window.
uint32_t main_hwnd, focus, active;
// -1 until video is first asked for, then 1 if it started or 0 if it did not.
int32_t sdl_ok = -1;
// The cursor shows while this is 0 or more, as in Win32.
int32_t cursor_count;

uint32_t arg(const uint32_t* w, int n, int i) { return rt_arg(w, n, i); }
int32_t iarg(const uint32_t* w, int n, int i) { return int32_t(rt_arg(w, n, i)); }

// Packs two 16-bit halves as size and move messages carry them: pack(640, 480) is 0x01E00280. The
// mask stops a negative low half from spilling into the high one.
uint32_t pack(int32_t lo, int32_t hi) { return (uint32_t(lo) & 0xFFFF) | uint32_t(hi) << 16; }

void write_rect(uint32_t a, int32_t l, int32_t t, int32_t r, int32_t b)
{
    g_wr32(a, uint32_t(l));
    g_wr32(a + 4, uint32_t(t));
    g_wr32(a + 8, uint32_t(r));
    g_wr32(a + 12, uint32_t(b));
}

// Below 0x10000 the argument is an atom from w32_register_class, otherwise the guest address of a
// name, compared without regard to case.
w32_class* find_class(uint32_t arg_class)
{
    if (arg_class >= 0x10000) {
        char name[64];
        g_strget(arg_class, name, sizeof name);
        for (int i = 0; i < nclasses; i++)
            if (os_strcasecmp(classes[i].name, name) == 0)
                return &classes[i];
        return nullptr;
    }
    for (int i = 0; i < nclasses; i++)
        if (classes[i].atom == arg_class)
            return &classes[i];
    return nullptr;
}

void sdl_show(w32_window* win, bool show)
{
    if (win->sdl)
        w32_sdl_show(win->sdl, show);
}

// Children go first, in slot order; the depth bound stops a parent cycle
// that SetWindowLongA(GWL_HWNDPARENT) could make.
void destroy(uint32_t hwnd, int depth = 0)
{
    for (int i = 1; i < W32_WINDOWS && depth < W32_WINDOWS; i++)
        if (wins[i].in_use && wins[i].parent == hwnd && wins[i].hwnd != hwnd)
            destroy(wins[i].hwnd, depth + 1);
    // Both messages go out while the slot is still in use, because w32_send looks the procedure up
    // through the handle.
    w32_send(hwnd, WM_DESTROY, 0, 0);
    w32_send(hwnd, WM_NCDESTROY, 0, 0);
    w32_window* win = w32_window_get(hwnd);
    if (!win)
        return; // a procedure destroyed it meanwhile
    if (win->sdl)
        w32_sdl_destroy(win->sdl);
    // This frees the slot, and the next window created in it gets the same handle. The focus,
    // active, main and key-target references must therefore go too, or they would point at the
    // newcomer.
    memset(win, 0, sizeof *win);
    if (focus == hwnd)
        focus = 0;
    if (active == hwnd)
        active = 0;
    if (main_hwnd == hwnd)
        main_hwnd = 0;
    w32_key_target_forget(hwnd);
}

// Sum of the positions of a window and its ancestors.
void origin(uint32_t hwnd, int32_t* ox, int32_t* oy)
{
    *ox = *oy = 0;
    w32_window* win = w32_window_get(hwnd);
    // A child at (10, 20) in a window at (100, 50) gives (110, 70). The walk ends at parent 0,
    // which is no valid handle.
    for (int i = 0; win && i < MAX_ANCESTORS; i++) {
        *ox += win->x;
        *oy += win->y;
        win = w32_window_get(win->parent);
    }
}

// A name argument below 0x10000 is an atom, else the address of a name.
int find_prop(const w32_window* win, uint32_t key, char* name)
{
    // name is also a result: w32_set_prop stores it in a new entry. It stays empty for an atom
    // key.
    name[0] = 0;
    if (key >= 0x10000)
        g_strget(key, name, 64);
    for (int i = 0; i < win->nprops; i++) {
        const w32_prop& p = win->props[i];
        // Entries set by name have atom 0, so an atom key and a name key never match each other's
        // entries.
        if (key < 0x10000 ? p.atom == key : p.atom == 0 && os_strcasecmp(p.name, name) == 0)
            return i;
    }
    return -1;
}

// Rewrites the guest POINT in place, adding the window's origin for sign 1 and subtracting it for
// -1. With origin (110, 70), screen point (115, 80) becomes client point (5, 10).
uint64_t shift_point(const uint32_t* w, int n, int sign)
{
    int32_t ox, oy;
    origin(arg(w, n, 0), &ox, &oy);
    uint32_t pt = arg(w, n, 1);
    g_wr32(pt, uint32_t(int32_t(g_rd32(pt)) + sign * ox));
    g_wr32(pt + 4, uint32_t(int32_t(g_rd32(pt + 4)) + sign * oy));
    return 1;
}

// Starts video if it was not tried yet, and answers 640 by 480 when there is no display to ask.
void display_size(int32_t* w, int32_t* h)
{
    *w = 640;
    *h = 480;
    int32_t dw, dh;
    if (w32_video_start() && w32_sdl_display_size(&dw, &dh) == 0) {
        *w = dw;
        *h = dh;
    }
}

} // namespace

SDL_Window* win32_sdl_window()
{
    w32_window* win = w32_window_get(main_hwnd);
    return win ? win->sdl : nullptr;
}

uint32_t win32_main_hwnd() { return main_hwnd; }

// A handle is W32_HWND_BASE plus 16 times the slot, so slot 3 is base + 48; the remainder test
// needs the base to be a multiple of 16. Null for a free slot or any other number. The pointer
// aims into wins, so its slot may be cleared or reused once guest code has run.
w32_window* w32_window_get(uint32_t hwnd)
{
    if (hwnd < W32_HWND_BASE || hwnd >= W32_HWND_BASE + W32_WINDOWS * 16 || hwnd % 16)
        return nullptr;
    w32_window* win = &wins[(hwnd - W32_HWND_BASE) / 16];
    return win->in_use ? win : nullptr;
}

w32_window* w32_window_by_sdl_id(uint32_t window_id)
{
    for (int i = 1; i < W32_WINDOWS; i++)
        if (wins[i].in_use && wins[i].sdl && w32_sdl_id(wins[i].sdl) == window_id)
            return &wins[i];
    return nullptr;
}

uint32_t w32_focus_hwnd() { return focus; }

// Sends no messages to the guest. SDL windows are destroyed before the memset, which wipes the
// pointers to them, and sdl_ok goes back to -1 so that the next w32_video_start tries again.
void w32_window_reset()
{
    for (w32_window& win : wins)
        if (win.sdl)
            w32_sdl_destroy(win.sdl);
    memset(wins, 0, sizeof wins);
    memset(classes, 0, sizeof classes);
    nclasses = 0;
    memset(wmsgs, 0, sizeof wmsgs);
    nwmsgs = 0;
    wm_next = W32_WMSG_BASE;
    main_hwnd = focus = active = 0;
    sdl_ok = -1;
    cursor_count = 0;
}

// Sets both handles without a message, unlike w32_set_focus; a caller that wants the guest told
// must send them itself.
void w32_focus_take(uint32_t hwnd)
{
    focus = hwnd;
    active = hwnd;
}

// The outcome is remembered, so a failed start is not tried again until w32_window_reset.
int w32_video_start()
{
    if (sdl_ok < 0)
        sdl_ok = w32_sdl_video_init();
    return sdl_ok == 1;
}

// May be -1, since asking does not start video.
int w32_video_state() { return sdl_ok; }

// Runs the procedure before returning, with no queue in between. Answers 0 for a handle without a
// window or a window without a procedure, so callers may pass 0 or a handle just destroyed.
uint32_t w32_send(uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    w32_window* win = w32_window_get(hwnd);
    if (!win || !win->proc)
        return 0;
    return w32_call_wndproc(win->proc, hwnd, message, wparam, lparam);
}

uint64_t w32_register_class(const uint32_t* w, int n)
{
    if (nclasses >= W32_CLASSES)
        return 0;
    uint32_t wc = arg(w, n, 0);
    w32_class& c = classes[nclasses];
    memset(&c, 0, sizeof c);
    uint32_t name = g_rd32(wc + WC_CLASS_NAME);
    // A class named by an atom has no text to store, so a window is normally created from it
    // through the atom returned here.
    if (name < 0x10000)
        strcpy(c.name, "#");
    else
        g_strget(name, c.name, sizeof c.name);
    // Classes are only ever added between resets, so the index makes each atom unique.
    c.atom = W32_ATOM_BASE + uint32_t(nclasses);
    c.proc = g_rd32(wc + WC_PROC);
    c.style = g_rd32(wc + WC_STYLE);
    c.wnd_extra = int32_t(g_rd32(wc + WC_WND_EXTRA));
    nclasses++;
    return c.atom;
}

// The same name, in any case, gets the same id again, which lets separate callers agree on a
// message. Returns 0 when a new name finds the table full.
uint64_t w32_register_window_message(const uint32_t* w, int n)
{
    char name[64];
    g_strget(arg(w, n, 0), name, sizeof name);
    for (int i = 0; i < nwmsgs; i++)
        if (os_strcasecmp(wmsgs[i].name, name) == 0)
            return wmsgs[i].id;
    if (nwmsgs >= W32_WMSGS)
        return 0;
    registered_msg& m = wmsgs[nwmsgs++];
    memcpy(m.name, name, sizeof name);
    m.id = wm_next++;
    return m.id;
}

uint64_t w32_create_window_ex(const uint32_t* w, int n)
{
    uint32_t class_arg = arg(w, n, 1), style = arg(w, n, 3), parent = arg(w, n, 8), menu = arg(w, n, 9);
    w32_class* cls = find_class(class_arg);
    int slot = 1;
    while (slot < W32_WINDOWS && wins[slot].in_use)
        slot++;
    if (slot == W32_WINDOWS)
        return 0;
    w32_window* win = &wins[slot];
    memset(win, 0, sizeof *win);
    // Set before any message goes out, or w32_send would not find the window for WM_NCCREATE.
    win->in_use = 1;
    uint32_t hwnd = W32_HWND_BASE + 16 * uint32_t(slot);
    win->hwnd = hwnd;

    uint32_t def_proc = rt_import_slot("DefWindowProcA");
    if (cls) {
        win->proc = cls->proc ? cls->proc : def_proc;
    } else {
        char name[64] = "";
        if (class_arg >= 0x10000)
            g_strget(class_arg, name, sizeof name);
        // A class the guest never registered may be one of the dialog emulation's own; otherwise
        // the window falls back to the default procedure.
        win->proc = w32dlg_class_proc(name);
        if (!win->proc) {
            win->proc = def_proc;
            fprintf(stderr, "kx5: CreateWindowExA class %s: a plain window\n", name);
        }
    }

    win->ex_style = arg(w, n, 0);
    // Visibility lives in win->visible alone; w32_get_window_long puts the bit back into the style
    // it reports.
    win->style = style & ~WS_VISIBLE;
    int32_t x = iarg(w, n, 4), y = iarg(w, n, 5), cx = iarg(w, n, 6), cy = iarg(w, n, 7);
    win->x = uint32_t(x) == CW_USEDEFAULT ? 0 : x;
    win->y = uint32_t(y) == CW_USEDEFAULT ? 0 : y;
    win->width = uint32_t(cx) == CW_USEDEFAULT ? 640 : cx;
    win->height = uint32_t(cy) == CW_USEDEFAULT ? 480 : cy;
    win->parent = parent;
    win->menu = menu;
    // For a child window Win32 passes the control's id in the menu argument; w32_get_dlg_item
    // searches by it.
    win->id = style & WS_CHILD ? menu : 0;
    win->instance = arg(w, n, 10);

    if (!(style & WS_CHILD) && !parent && w32_video_start()) {
        char title[256];
        g_strget(arg(w, n, 2), title, sizeof title);
        // SDL gets 640 by 480 in place of an empty or negative size, while the record keeps what
        // the guest asked for.
        bool sized = win->width > 0 && win->height > 0;
        win->sdl = w32_sdl_create(title, win->x, win->y, sized ? win->width : 640, sized ? win->height : 480);
        if (!main_hwnd)
            main_hwnd = hwnd;
    }

    // Builds a CREATESTRUCTA in guest memory for the two creation messages. The frame is popped
    // right after them, so the address is good only during those calls. Position and size are the
    // resolved ones, after CW_USEDEFAULT, while style still carries WS_VISIBLE; title and class
    // are passed on as the guest's own arguments.
    uint32_t cs = rt_frame_push(CREATESTRUCT_SIZE);
    g_wr32(cs + 0, arg(w, n, 11));
    g_wr32(cs + 4, win->instance);
    g_wr32(cs + 8, menu);
    g_wr32(cs + 12, parent);
    g_wr32(cs + 16, uint32_t(win->height));
    g_wr32(cs + 20, uint32_t(win->width));
    g_wr32(cs + 24, uint32_t(win->y));
    g_wr32(cs + 28, uint32_t(win->x));
    g_wr32(cs + 32, style);
    g_wr32(cs + 36, arg(w, n, 2));
    g_wr32(cs + 40, class_arg);
    g_wr32(cs + 44, win->ex_style);
    w32_send(hwnd, WM_NCCREATE, 0, cs);
    uint32_t created = w32_send(hwnd, WM_CREATE, 0, cs);
    rt_frame_pop(CREATESTRUCT_SIZE);

    win = w32_window_get(hwnd);
    if (!win)
        return 0; // its own procedure destroyed it
    // WM_CREATE answered -1, which refuses the window.
    if (created == 0xFFFFFFFF) {
        // A refused creation is not a destruction: no WM_DESTROY.
        if (win->sdl)
            w32_sdl_destroy(win->sdl);
        if (main_hwnd == hwnd)
            main_hwnd = 0;
        memset(win, 0, sizeof *win);
        return 0;
    }
    // Shown only once creation is accepted. No activation happens here: activated_once stays 0, so
    // the first w32_show_window call that shows a parentless window still sends those messages.
    if (style & WS_VISIBLE) {
        win->visible = 1;
        sdl_show(win, true);
    }
    return hwnd;
}

uint64_t w32_destroy_window(const uint32_t* w, int n)
{
    uint32_t hwnd = arg(w, n, 0);
    if (!w32_window_get(hwnd))
        return 0;
    destroy(hwnd);
    return 1;
}

uint64_t w32_def_window_proc(const uint32_t* w, int n)
{
    // The 1 means background erased for WM_ERASEBKGND and carry on for WM_NCCREATE. WM_CLOSE
    // destroys the window, so a guest that wants to keep it must handle that message itself.
    switch (arg(w, n, 1)) {
    case WM_CLOSE:
        if (w32_window_get(arg(w, n, 0)))
            destroy(arg(w, n, 0));
        return 0;
    case WM_ERASEBKGND:
    case WM_NCCREATE:
        return 1;
    default:
        return 0;
    }
}

// Returns whether the window was visible before. The first show of a window without a parent also
// makes it active and focused and runs the activation messages, ending with its size and position.
uint64_t w32_show_window(const uint32_t* w, int n)
{
    uint32_t hwnd = arg(w, n, 0), command = arg(w, n, 1);
    w32_window* win = w32_window_get(hwnd);
    if (!win)
        return 0;
    uint32_t was = uint32_t(win->visible);
    // The minimising commands 2, 6 and 7 are handled like 0, hide.
    if (n < 2 || command == 0 || command == 2 || command == 6 || command == 7) {
        win->visible = 0;
        sdl_show(win, false);
        return was;
    }
    win->visible = 1;
    sdl_show(win, true);
    w32_send(hwnd, WM_SHOWWINDOW, 1, 0);
    win = w32_window_get(hwnd);
    if (!win || win->parent || win->activated_once)
        return was;
    // Marked before the messages go out, so a ShowWindow call from inside the procedure does not
    // start the sequence again.
    win->activated_once = 1;
    uint32_t old_focus = focus;
    // Set first, so a procedure asking GetFocus or GetActiveWindow during these messages already
    // sees this window.
    focus = active = hwnd;
    w32_send(hwnd, WM_ACTIVATEAPP, 1, 0);
    w32_send(hwnd, WM_NCACTIVATE, 1, 0);
    w32_send(hwnd, WM_ACTIVATE, 1, 0);
    w32_send(hwnd, WM_SETFOCUS, old_focus, 0);
    // Looked up again before each of the last two messages, because their arguments are read from
    // the slot.
    if ((win = w32_window_get(hwnd)))
        w32_send(hwnd, WM_SIZE, 0, pack(win->width, win->height));
    if ((win = w32_window_get(hwnd)))
        w32_send(hwnd, WM_MOVE, 0, pack(win->x, win->y));
    return was;
}

uint64_t w32_update_window(const uint32_t* w, int n) { return w32_window_get(arg(w, n, 0)) ? 1 : 0; }

uint64_t w32_is_iconic(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    return win && win->sdl && w32_sdl_minimized(win->sdl) ? 1 : 0;
}

uint64_t w32_enable_window(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    // The answer is 1 when the window was disabled before the call, as EnableWindow reports it.
    uint32_t was = win->style & WS_DISABLED ? 1 : 0;
    if (arg(w, n, 1))
        win->style &= ~WS_DISABLED;
    else
        win->style |= WS_DISABLED;
    return was;
}

uint64_t w32_move_window(const uint32_t* w, int n)
{
    uint32_t hwnd = arg(w, n, 0);
    w32_window* win = w32_window_get(hwnd);
    if (!win)
        return 0;
    win->x = iarg(w, n, 1);
    win->y = iarg(w, n, 2);
    win->width = iarg(w, n, 3);
    win->height = iarg(w, n, 4);
    if (win->sdl) {
        if (win->width > 0 && win->height > 0)
            w32_sdl_resize(win->sdl, win->width, win->height);
        w32_sdl_move(win->sdl, win->x, win->y);
    }
    // Copied before WM_SIZE, whose procedure may move or destroy the window; WM_MOVE then still
    // reports the position asked for here.
    int32_t x = win->x, y = win->y;
    w32_send(hwnd, WM_SIZE, 0, pack(win->width, win->height));
    w32_send(hwnd, WM_MOVE, 0, pack(x, y));
    return 1;
}

// The flags say what to leave out, so 0x43 keeps size and position and only shows the window. The
// slot is updated before the messages, and a procedure that asks for the client rectangle during
// WM_SIZE gets the new one.
uint64_t w32_set_window_pos(const uint32_t* w, int n)
{
    uint32_t hwnd = arg(w, n, 0), flags = arg(w, n, 6);
    w32_window* win = w32_window_get(hwnd);
    if (!win)
        return 0;
    bool move = !(flags & SWP_NOMOVE), size = !(flags & SWP_NOSIZE);
    if (move) {
        win->x = iarg(w, n, 2);
        win->y = iarg(w, n, 3);
    }
    if (size) {
        win->width = iarg(w, n, 4);
        win->height = iarg(w, n, 5);
        if (win->sdl && win->width > 0 && win->height > 0)
            w32_sdl_resize(win->sdl, win->width, win->height);
    }
    if (move && win->sdl)
        w32_sdl_move(win->sdl, win->x, win->y);
    if (size)
        w32_send(hwnd, WM_SIZE, 0, pack(win->width, win->height));
    // WM_SIZE may have destroyed the window, so it is looked up again here and once more before
    // the show flags.
    if (move && (win = w32_window_get(hwnd)))
        w32_send(hwnd, WM_MOVE, 0, pack(win->x, win->y));
    if (!(win = w32_window_get(hwnd)))
        return 1;
    if (flags & SWP_SHOWWINDOW) {
        win->visible = 1;
        sdl_show(win, true);
    }
    // Tested after the show flag, so with both set the window ends up hidden.
    if (flags & SWP_HIDEWINDOW) {
        win->visible = 0;
        sdl_show(win, false);
    }
    return 1;
}

// Windows have no frame here: the client area is the whole stored size, which is also why
// w32_adjust_window_rect can leave its rectangle as it is.
uint64_t w32_get_client_rect(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    write_rect(arg(w, n, 1), 0, 0, win->width, win->height);
    return 1;
}

uint64_t w32_get_window_rect(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    write_rect(arg(w, n, 1), win->x, win->y, win->x + win->width, win->y + win->height);
    return 1;
}

uint64_t w32_screen_to_client(const uint32_t* w, int n) { return shift_point(w, n, -1); }
uint64_t w32_client_to_screen(const uint32_t* w, int n) { return shift_point(w, n, 1); }

uint64_t w32_adjust_window_rect(const uint32_t*, int) { return 1; }

uint64_t w32_get_window_long(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    int32_t index = iarg(w, n, 1);
    // Offsets 0 to 31 address the window's extra bytes as 32-bit words: offset 8 is extra[2].
    // Negative indexes are the GWL_ values of Win32.
    if (index >= 0 && index < 32)
        return win->extra[index / 4];
    switch (index) {
    case -4: return win->proc;
    case -6: return win->instance;
    case -8: return win->parent;
    case -12: return win->id;
    case -16: return win->style | (win->visible ? WS_VISIBLE : 0);
    case -20: return win->ex_style;
    case -21: return win->user_data;
    default: return 0;
    }
}

// Swaps one field and returns its old value, or 0 for an unknown index. With index -4 the guest
// gets the former procedure back, so its new one can pass messages on to it; the next w32_send
// already uses the new one.
uint64_t w32_set_window_long(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    int32_t index = iarg(w, n, 1);
    uint32_t value = arg(w, n, 2);
    uint32_t* field = nullptr;
    if (index >= 0 && index < 32) {
        field = &win->extra[index / 4];
    } else {
        switch (index) {
        case -4: field = &win->proc; break;
        case -6: field = &win->instance; break;
        case -8: field = &win->parent; break;
        case -12: field = &win->id; break;
        case -20: field = &win->ex_style; break;
        case -21: field = &win->user_data; break;
        case -16: {
            // The visible flag follows the bit; the SDL window is left as it is.
            uint32_t old = win->style | (win->visible ? WS_VISIBLE : 0);
            win->style = value & ~WS_VISIBLE;
            win->visible = value & WS_VISIBLE ? 1 : 0;
            return old;
        }
        default: return 0;
        }
    }
    uint32_t old = *field;
    *field = value;
    return old;
}

uint64_t w32_get_parent(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    return win ? win->parent : 0;
}

uint64_t w32_get_menu(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    return win ? win->menu : 0;
}

uint64_t w32_set_menu(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    win->menu = arg(w, n, 1);
    return 1;
}

// Looks at direct children only and returns the first match in slot order.
uint64_t w32_get_dlg_item(const uint32_t* w, int n)
{
    uint32_t parent = arg(w, n, 0), id = arg(w, n, 1);
    if (!w32_window_get(parent))
        return 0;
    for (int i = 1; i < W32_WINDOWS; i++)
        if (wins[i].in_use && wins[i].parent == parent && wins[i].id == id)
            return wins[i].hwnd;
    return 0;
}

// Returns the window that had the focus. A handle without a window changes nothing, and focusing
// the same window again sends no messages.
uint64_t w32_set_focus(const uint32_t* w, int n)
{
    uint32_t hwnd = arg(w, n, 0);
    if (!w32_window_get(hwnd))
        return 0;
    uint32_t old = focus;
    if (old == hwnd)
        return old;
    // The loser is told while focus still names it, the winner after the change. With no earlier
    // focus the first send does nothing.
    w32_send(old, WM_KILLFOCUS, hwnd, 0);
    focus = hwnd;
    w32_send(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

uint64_t w32_get_focus(const uint32_t*, int) { return focus; }
uint64_t w32_get_active_window(const uint32_t*, int) { return active; }

// Changes the active handle without sending messages; a handle without a window leaves it as it
// was.
uint64_t w32_set_active_window(const uint32_t* w, int n)
{
    uint32_t old = active, hwnd = arg(w, n, 0);
    if (w32_window_get(hwnd))
        active = hwnd;
    return old;
}

uint64_t w32_set_foreground_window(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    // Only raises the SDL window; focus and active are not changed here.
    if (win->sdl)
        w32_sdl_raise(win->sdl);
    return 1;
}

// Overwrites the value of an existing property and adds an entry only for a new key, which fails
// with 0 when all W32_PROPS entries are taken.
uint64_t w32_set_prop(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    uint32_t key = arg(w, n, 1);
    char name[64];
    int i = find_prop(win, key, name);
    if (i < 0) {
        if (win->nprops >= W32_PROPS)
            return 0;
        i = win->nprops++;
        w32_prop& p = win->props[i];
        // Atom 0 marks an entry found by name, the rule find_prop matches by.
        p.atom = key < 0x10000 ? key : 0;
        memcpy(p.name, name, sizeof p.name);
    }
    win->props[i].value = arg(w, n, 2);
    return 1;
}

uint64_t w32_get_prop(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    char name[64];
    int i = find_prop(win, arg(w, n, 1), name);
    return i < 0 ? 0 : win->props[i].value;
}

uint64_t w32_remove_prop(const uint32_t* w, int n)
{
    w32_window* win = w32_window_get(arg(w, n, 0));
    if (!win)
        return 0;
    char name[64];
    int i = find_prop(win, arg(w, n, 1), name);
    if (i < 0)
        return 0;
    uint32_t value = win->props[i].value;
    // The last entry fills the gap, which keeps the entries packed from 0 as find_prop needs but
    // changes their order. Removing entry 0 of 3 moves entry 2 there and leaves 2.
    win->props[i] = win->props[--win->nprops];
    memset(&win->props[win->nprops], 0, sizeof(w32_prop));
    return value;
}

// The screen, full-screen and virtual-screen sizes are all the first display's. Index 19 says a
// mouse is present and 43 gives it three buttons; an index not listed answers 0.
uint64_t w32_get_system_metrics(const uint32_t* w, int n)
{
    int32_t dw, dh;
    switch (arg(w, n, 0)) {
    case 0: case 16: case 78:
        display_size(&dw, &dh);
        return uint32_t(dw);
    case 1: case 17: case 79:
        display_size(&dw, &dh);
        return uint32_t(dh);
    case 2: case 3: case 20: case 21: return 16;
    case 11: case 12: case 13: case 14: return 32;
    case 19: return 1;
    case 43: return 3;
    default: return 0;
    }
}

uint64_t w32_get_sys_color(const uint32_t* w, int n)
{
    // Indexed by Win32's COLOR_ numbers. A COLORREF keeps blue in its high byte, so 0x800000 is
    // dark blue.
    static const uint32_t colours[25] = {
        0xC0C0C0, 0x808000, 0x800000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0,        0,        0,
        0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0x808080, 0x800000, 0xFFFFFF, 0xC0C0C0, 0x808080, 0x808080,
        0,        0xC0C0C0, 0xFFFFFF, 0,        0xDFDFDF, 0,        0xE1FFFF,
    };
    uint32_t index = arg(w, n, 0);
    return n >= 1 && index < 25 ? colours[index] : 0xC0C0C0;
}

uint64_t w32_set_rect(const uint32_t* w, int n)
{
    write_rect(arg(w, n, 0), iarg(w, n, 1), iarg(w, n, 2), iarg(w, n, 3), iarg(w, n, 4));
    return 1;
}

uint64_t w32_offset_rect(const uint32_t* w, int n)
{
    uint32_t r = arg(w, n, 0);
    int32_t dx = iarg(w, n, 1), dy = iarg(w, n, 2);
    // All four edges are read as arguments before write_rect stores any of them, so changing the
    // rectangle in place works.
    write_rect(r, int32_t(g_rd32(r)) + dx, int32_t(g_rd32(r + 4)) + dy, int32_t(g_rd32(r + 8)) + dx,
               int32_t(g_rd32(r + 12)) + dy);
    return 1;
}

// The destination may be one of the sources, since it is written only after all reads. (0, 0, 10,
// 10) and (5, 5, 20, 20) give (5, 5, 10, 10). Rectangles that only share an edge count as
// disjoint: the result is all zero and the answer 0.
uint64_t w32_intersect_rect(const uint32_t* w, int n)
{
    uint32_t a = arg(w, n, 1), b = arg(w, n, 2);
    int32_t l = std::max(int32_t(g_rd32(a)), int32_t(g_rd32(b)));
    int32_t t = std::max(int32_t(g_rd32(a + 4)), int32_t(g_rd32(b + 4)));
    int32_t r = std::min(int32_t(g_rd32(a + 8)), int32_t(g_rd32(b + 8)));
    int32_t bt = std::min(int32_t(g_rd32(a + 12)), int32_t(g_rd32(b + 12)));
    if (l < r && t < bt) {
        write_rect(arg(w, n, 0), l, t, r, bt);
        return 1;
    }
    write_rect(arg(w, n, 0), 0, 0, 0, 0);
    return 0;
}

uint64_t w32_get_cursor_pos(const uint32_t* w, int n)
{
    // Answers from the last recorded position and does not ask SDL.
    uint32_t pt = arg(w, n, 0);
    g_wr32(pt, uint32_t(w32_mouse_x));
    g_wr32(pt + 4, uint32_t(w32_mouse_y));
    return 1;
}

uint64_t w32_set_cursor_pos(const uint32_t* w, int n)
{
    // Recorded first, so w32_get_cursor_pos agrees at once even when there is no window to warp
    // in.
    w32_mouse_x = iarg(w, n, 0);
    w32_mouse_y = iarg(w, n, 1);
    w32_window* main = w32_window_get(main_hwnd);
    // SDL wants a point inside the window: screen (150, 90) with the main window at (100, 50)
    // warps to (50, 40).
    if (main && main->sdl)
        w32_sdl_warp_mouse(main->sdl, w32_mouse_x - main->x, w32_mouse_y - main->y);
    return 1;
}

uint64_t w32_show_cursor(const uint32_t* w, int n)
{
    // Calls nest: two hides take the count from 0 to -2, and it takes two shows to bring the
    // cursor back.
    cursor_count += arg(w, n, 0) ? 1 : -1;
    if (sdl_ok == 1)
        w32_sdl_show_cursor(cursor_count >= 0);
    return uint32_t(cursor_count);
}

uint64_t w32_clip_cursor(const uint32_t*, int) { return 1; }

// A static table of name and handler pairs; an import missing here is not bound by this area, and
// a name the game does not import is reported on stderr.
RT_BIND_TABLE(win32_window)
{
    static const w32_import imports[] = {
        {"AdjustWindowRect", w32_adjust_window_rect},
        {"ClientToScreen", w32_client_to_screen},
        {"ClipCursor", w32_clip_cursor},
        {"CreateWindowExA", w32_create_window_ex},
        {"DefWindowProcA", w32_def_window_proc},
        {"DestroyWindow", w32_destroy_window},
        {"EnableWindow", w32_enable_window},
        {"GetActiveWindow", w32_get_active_window},
        {"GetClientRect", w32_get_client_rect},
        {"GetCursorPos", w32_get_cursor_pos},
        {"GetDlgItem", w32_get_dlg_item},
        {"GetFocus", w32_get_focus},
        {"GetMenu", w32_get_menu},
        {"GetParent", w32_get_parent},
        {"GetPropA", w32_get_prop},
        {"GetSysColor", w32_get_sys_color},
        {"GetSystemMetrics", w32_get_system_metrics},
        {"GetWindowLongA", w32_get_window_long},
        {"GetWindowRect", w32_get_window_rect},
        {"IntersectRect", w32_intersect_rect},
        {"IsIconic", w32_is_iconic},
        {"MoveWindow", w32_move_window},
        {"OffsetRect", w32_offset_rect},
        {"RegisterClassA", w32_register_class},
        {"RegisterWindowMessageA", w32_register_window_message},
        {"RemovePropA", w32_remove_prop},
        {"ScreenToClient", w32_screen_to_client},
        {"SetActiveWindow", w32_set_active_window},
        {"SetCursorPos", w32_set_cursor_pos},
        {"SetFocus", w32_set_focus},
        {"SetForegroundWindow", w32_set_foreground_window},
        {"SetMenu", w32_set_menu},
        {"SetPropA", w32_set_prop},
        {"SetRect", w32_set_rect},
        {"SetWindowLongA", w32_set_window_long},
        {"SetWindowPos", w32_set_window_pos},
        {"ShowCursor", w32_show_cursor},
        {"ShowWindow", w32_show_window},
        {"UpdateWindow", w32_update_window},
    };
    for (const w32_import& i : imports)
        w32_bind_user_import(i.name, i.fn);
}
