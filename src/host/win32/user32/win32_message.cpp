/*
 * Turns SDL events into Windows-style messages and serves the program's message calls from one
 * bounded queue. On the main thread w32_peek_message lets the key script push its events, then
 * w32_pump drains SDL, and the key, mouse and window handlers file messages through w32_post. The
 * program then fetches a message, may have w32_translate_message put a character at the head of
 * the queue, and dispatches it to its window. The record of held mouse buttons and the merged
 * keyboard state are shared by the message path and by direct key queries, so both agree about
 * scripted input. Thin SDL wrappers for windows, pushed input, message boxes and game controllers
 * follow.
 */
#include "host/win32/user32/win32_message.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/os/os_signal.h"
#include "host/os/os_thread.h"
#include "host/runtime/settings.h"
#include "host/win32/kernel32/frame_clock.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_kernel.h"
#include "host/win32/user32/win32_dialog.h"
#include "host/win32/user32/win32_keys.h"
#include "host/win32/user32/win32_user.h"
#include "host/win32/user32/win32_user_rest.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/win32_window.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstring>

// The last mouse position in screen coordinates, that is client coordinates plus the window's
// origin. make() stamps it into each message, so it must be set before a mouse message is posted.
int32_t w32_mouse_x, w32_mouse_y;

namespace {

// Matches the 512 bytes the key script hands out; host_keyboard_state reads that many from it
// without a further check.
constexpr int KEYS = 512;
// Bounds one WaitMessage on the main thread to about 20 * 5 = 100 ms.
constexpr int WAIT_STEPS = 20;
constexpr int WAIT_STEP_MS = 5;
// The thread id that owns SDL input: whatever comes from SDL is posted to it.
constexpr int32_t MAIN_THREAD = 1;

constexpr uint32_t MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                   MK_MBUTTON = 0x10;
constexpr uint32_t VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_F10 = 121;
constexpr uint32_t SCAN_EXTENDED = 0x100; // in scan codes below; bit 24 of lParam

// One queue for all threads, oldest first, with entries 0 to nq - 1 in use; the thread field tells
// whose message it is.
w32_queued_msg q[W32_QUEUE];
int nq;
// Held mouse buttons, bit (SDL button - 1): 1 left, 2 middle, 4 right. This order differs from the
// MK_ flags and from the virtual keys 1, 2 and 4.
int32_t buttons;
// Packed position of the message last copied out by w32_peek_message, for GetMessagePos.
uint32_t last_pos;
// By virtual key, the window that got the latest key-down, 0 when none is held. vk_of gives at
// most 222, so the index stays inside.
uint32_t key_target[256];
uint8_t merged[KEYS];
// Last position given to w32_device_mouse; -1 stands for none yet, so a first report at 0,0 still
// counts as a move.
int32_t lx = -1, ly = -1;
void (*movie_idle)();
int signals_seen;

uint32_t arg(const uint32_t* w, int n, int i) { return rt_arg(w, n, i); }
// Low word first, as in a mouse lParam. Negative values keep their low 16 bits: pack(-1, 2) gives
// 0x0002FFFF.
uint32_t pack(int32_t lo, int32_t hi) { return (uint32_t(lo) & 0xFFFF) | uint32_t(hi) << 16; }

w32_queued_msg make(int32_t thread, uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    return {thread, hwnd, message, wparam, lparam, w32_ms(), w32_mouse_x, w32_mouse_y};
}

// Virtual key of an SDL scancode; 0 for a key that produces no message.
uint32_t vk_of(int sc)
{
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return 'A' + uint32_t(sc - SDL_SCANCODE_A);
    // SDL numbers the digit row 1 to 9 and then 0, so 0 can't join this range and gets its own
    // test.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return '1' + uint32_t(sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0)
        return '0';
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return 112 + uint32_t(sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return 97 + uint32_t(sc - SDL_SCANCODE_KP_1);
    // Cases are raw SDL scancodes. Several share a virtual key: 40 and 88 (Return and keypad
    // Enter) both give 13, and the left and right Shift, Ctrl and Alt give 16, 17 and 18. Code
    // that must tell them apart needs the scancode as well.
    switch (sc) {
    case 40: return 13;  case 41: return 27;  case 42: return 8;   case 43: return 9;
    case 44: return 32;  case 45: return 189; case 46: return 187; case 47: return 219;
    case 48: return 221; case 49: return 220; case 51: return 186; case 52: return 222;
    case 53: return 192; case 54: return 188; case 55: return 190; case 56: return 191;
    case 57: return 20;  case 71: return 145; case 72: return 19;  case 73: return 45;
    case 74: return 36;  case 75: return 33;  case 76: return 46;  case 77: return 35;
    case 78: return 34;  case 79: return 39;  case 80: return 37;  case 81: return 40;
    case 82: return 38;  case 83: return 144; case 84: return 111; case 85: return 106;
    case 86: return 109; case 87: return 107; case 88: return 13;  case 98: return 96;
    case 99: return 110; case 224: return 17; case 225: return 16; case 226: return 18;
    case 228: return 17; case 229: return 16; case 230: return 18;
    default: return 0;
    }
}

// The PC set-1 scan code of a key, SCAN_EXTENDED marking the extended ones.
uint32_t scan_of(int sc, uint32_t vk)
{
    // Indexed by letter, while the values follow the rows of the keyboard: A is 30, Q is 16.
    static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return letters[sc - SDL_SCANCODE_A];
    // Relies on SDL's 0 coming right after 9: key 1 gives 2 and key 0 gives 2 + 9 = 11.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0)
        return 2 + uint32_t(sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10)
        return 59 + uint32_t(sc - SDL_SCANCODE_F1);
    // F11 and F12 are 87 and 88 and don't continue from F10, which is 68.
    if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12)
        return 87 + uint32_t(sc - SDL_SCANCODE_F11);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
        return 0;
    switch (vk) {
    case 8: return 14;
    case 9: return 15;
    // The virtual key is the same for both Enter keys and for both sides of a modifier, so sc
    // decides here and in the three cases below.
    case 13: return sc == SDL_SCANCODE_KP_ENTER ? 28 | SCAN_EXTENDED : 28;
    case VK_SHIFT: return sc == SDL_SCANCODE_RSHIFT ? 54 : 42;
    case VK_CONTROL: return sc == SDL_SCANCODE_RCTRL ? 29 | SCAN_EXTENDED : 29;
    case VK_MENU: return sc == SDL_SCANCODE_RALT ? 56 | SCAN_EXTENDED : 56;
    case 27: return 1;
    case 32: return 57;
    case 33: return 73 | SCAN_EXTENDED;
    case 34: return 81 | SCAN_EXTENDED;
    case 35: return 79 | SCAN_EXTENDED;
    case 36: return 71 | SCAN_EXTENDED;
    case 37: return 75 | SCAN_EXTENDED;
    case 38: return 72 | SCAN_EXTENDED;
    case 39: return 77 | SCAN_EXTENDED;
    case 40: return 80 | SCAN_EXTENDED;
    case 45: return 82 | SCAN_EXTENDED;
    case 46: return 83 | SCAN_EXTENDED;
    default: return 0;
    }
}

// Builds the wParam of a mouse message. Buttons come from the local record, which also knows
// pushed clicks; Shift and Ctrl come from the keyboard state merged with the script.
uint32_t key_flags()
{
    const uint8_t* ks = host_keyboard_state(nullptr);
    uint32_t f = 0;
    if (buttons & 1)
        f |= MK_LBUTTON;
    if (buttons & 4)
        f |= MK_RBUTTON;
    if (buttons & 2)
        f |= MK_MBUTTON;
    if (ks[SDL_SCANCODE_LSHIFT] || ks[SDL_SCANCODE_RSHIFT])
        f |= MK_SHIFT;
    if (ks[SDL_SCANCODE_LCTRL] || ks[SDL_SCANCODE_RCTRL])
        f |= MK_CONTROL;
    return f;
}

// The window under a point and the point in its client coordinates.
uint32_t mouse_target(uint32_t hwnd, int32_t* x, int32_t* y)
{
    return w32dlg_mouse_target(hwnd, x, y);
}

// Takes SDL's numbering, 1 left, 2 middle, 3 right, and ignores other buttons. The record changes
// before key_flags() reads it, so a press message carries its own button and a release no longer
// does. It changes even if no window is there to receive the message.
void post_button(uint32_t hwnd, int button, bool down, int clicks, int32_t x, int32_t y)
{
    if (button < 1 || button > 3)
        return;
    if (down)
        buttons |= 1 << (button - 1);
    else
        buttons &= ~(1 << (button - 1));
    static const uint32_t downs[3] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
    static const uint32_t ups[3] = {WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
    // A double-click message lies 2 above its button-down: 0x201 becomes 0x203 for the left
    // button. A third quick click has clicks == 3 and goes out as a plain press.
    uint32_t message = down ? downs[button - 1] + (clicks == 2 ? 2 : 0) : ups[button - 1];
    uint32_t target = mouse_target(hwnd, &x, &y);
    if (target)
        w32_post(MAIN_THREAD, target, message, key_flags(), pack(x, y));
}

// An event whose window is unknown, or that carries window id 0, falls to the main window; the
// result is 0 if there is none.
uint32_t event_hwnd(uint32_t window_id)
{
    w32_window* win = w32_window_by_sdl_id(window_id);
    return win ? win->hwnd : win32_main_hwnd();
}

void key_message(const SDL_KeyboardEvent& k)
{
    int sc = k.keysym.scancode;
    uint32_t vk = vk_of(sc);
    if (!vk)
        return;
    bool down = k.type == SDL_KEYDOWN;
    bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    uint32_t scan = scan_of(sc, vk);
    // Bits 0-15 hold the repeat count, 16-23 the scan code, 24 extended, 29 Alt, 30 was down
    // before, 31 released. Keypad Enter pressed without Alt gives 1 | 28 << 16 | 1 << 24 =
    // 0x011C0001, and its release 0xC11C0001.
    uint32_t lparam = 1 | (scan & 0xFF) << 16;
    if (scan & SCAN_EXTENDED)
        lparam |= 1u << 24;
    if (alt)
        lparam |= 1u << 29;
    if (!down)
        lparam |= 3u << 30;
    else if (k.repeat)
        lparam |= 1u << 30;
    // Alt itself is tested by virtual key because its modifier bit can already be clear in the
    // event that releases it.
    bool sys = alt || vk == VK_MENU || vk == VK_F10;
    uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);

    // Without a live focus window the key goes to the window SDL names, and failing that to the
    // main window.
    uint32_t target = w32_focus_hwnd();
    if (!w32_window_get(target)) {
        w32_window* win = w32_window_by_sdl_id(k.windowID);
        target = win ? win->hwnd : win32_main_hwnd();
    }
    // A repeat overwrites the entry too, so the key-up goes to the window that got the latest
    // key-down.
    if (down) {
        key_target[vk] = target;
    } else {
        // A key-up follows its key-down, wherever the focus went meanwhile.
        if (w32_window_get(key_target[vk]))
            target = key_target[vk];
        key_target[vk] = 0;
    }
    w32_post(MAIN_THREAD, target, message, vk, lparam);
}

void window_event(const SDL_WindowEvent& e)
{
    uint32_t hwnd = event_hwnd(e.windowID);
    if (!hwnd)
        return; // no window of ours to tell
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        w32_post(MAIN_THREAD, hwnd, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        // Keeps the stored origin in step with the real window; mouse_move adds it to get screen
        // coordinates.
        if (w32_window* win = w32_window_get(hwnd)) {
            win->x = e.data1;
            win->y = e.data2;
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Gaining focus tells the application first and the window second; losing it runs in the
        // reverse order.
        w32_post(MAIN_THREAD, hwnd, WM_ACTIVATEAPP, 1, 0);
        w32_post(MAIN_THREAD, hwnd, WM_ACTIVATE, 1, 0);
        w32_focus_take(hwnd);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // With debug.keep_active set the program isn't told that it lost the focus, so it can run
        // on in the background.
        if (!settings_bool("debug.keep_active", 0)) {
            w32_post(MAIN_THREAD, hwnd, WM_ACTIVATE, 0, 0);
            w32_post(MAIN_THREAD, hwnd, WM_ACTIVATEAPP, 0, 0);
        }
        break;
    default:
        break;
    }
}

} // namespace

// Calls a window procedure in guest code with its four arguments in order. A zero address counts
// as a procedure that returns 0.
uint32_t w32_call_wndproc(uint32_t proc, uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    if (!proc)
        return 0;
    const uint32_t words[4] = {hwnd, message, wparam, lparam};
    return uint32_t(rt_call(proc, words, 4));
}

// Appends to the queue and cannot fail: when it is full, the oldest message, whichever thread it
// belongs to, is dropped to make room.
void w32_post(int32_t thread, uint32_t hwnd, uint32_t message, uint32_t wparam, uint32_t lparam)
{
    if (nq == W32_QUEUE) {
        memmove(&q[0], &q[1], sizeof(q[0]) * (W32_QUEUE - 1));
        nq--;
    }
    q[nq++] = make(thread, hwnd, message, wparam, lparam);
}

namespace {

// One key of what host_keyboard_state merges, without the merge: the game
// asks GetAsyncKeyState about a key or two many times a frame.
bool key_down(int sc)
{
    // sc must be within 0 to 511. SDL's array is checked against its reported length, while the
    // script's has a fixed 512 bytes.
    int len = 0;
    const Uint8* sdl = SDL_GetKeyboardState(&len);
    const uint8_t* scripted = win32_keys_scripted();
    return (sdl && sc < len && sdl[sc]) || (scripted && scripted[sc]);
}

// The scan codes of each virtual key, made once.
constexpr uint32_t VIRTUAL_KEYS = 256;
// The reverse of vk_of: virtual key 16 lists 225 and 229, the two Shift keys.
struct scan_codes {
    int count;
    int of[4];
};
// Built on the first call by running vk_of over the 512 scancodes. vk isn't checked here, so the
// caller must keep it below 256.
const scan_codes& scan_codes_of(uint32_t vk)
{
    static const std::array<scan_codes, VIRTUAL_KEYS> table = [] {
        std::array<scan_codes, VIRTUAL_KEYS> t{};
        for (int sc = 0; sc < KEYS; sc++) {
            const uint32_t vk = vk_of(sc);
            if (vk != 0 && vk < VIRTUAL_KEYS && t[vk].count < 4)
                t[vk].of[t[vk].count++] = sc;
        }
        return t;
    }();
    return table[vk];
}

} // namespace

// Merges SDL's keys with the script's, so a key is down if either holds it. The result is one
// shared buffer that the next call overwrites; use it at once and don't keep it. The count is 512
// whatever length SDL reports.
const uint8_t* host_keyboard_state(int* count)
{
    int len = 0;
    const Uint8* sdl = SDL_GetKeyboardState(&len);
    if (len > KEYS)
        len = KEYS;
    memset(merged, 0, sizeof merged);
    if (sdl && len > 0)
        memcpy(merged, sdl, size_t(len));
    if (const uint8_t* s = win32_keys_scripted())
        for (int i = 0; i < KEYS; i++)
            merged[i] |= s[i];
    if (count)
        *count = KEYS;
    return merged;
}

// Takes client coordinates of hwnd. The screen position is worked out first, because mouse_target
// then rewrites x and y for the window actually hit, and because w32_post stamps the screen
// position into the message.
void mouse_move(uint32_t hwnd, int32_t x, int32_t y)
{
    if (w32_window* win = w32_window_get(hwnd)) {
        w32_mouse_x = x + win->x;
        w32_mouse_y = y + win->y;
    } else {
        w32_mouse_x = x;
        w32_mouse_y = y;
    }
    uint32_t target = mouse_target(hwnd, &x, &y);
    if (target)
        w32_post(MAIN_THREAD, target, WM_MOUSEMOVE, key_flags(), pack(x, y));
}

// Turns a polled mouse state into messages by comparing it with the last one, so repeated equal
// reports post nothing. The button is compared with the shared record, so a press that already
// arrived as an SDL event isn't posted again. Clicks are passed as 1, so this path gives no
// double-clicks.
void w32_device_mouse(int32_t x, int32_t y, int left_down)
{
    uint32_t main = win32_main_hwnd();
    if (!main)
        return;
    if (x != lx || y != ly) {
        lx = x;
        ly = y;
        mouse_move(main, x, y);
    }
    bool down = left_down != 0;
    if (down != ((buttons & 1) != 0))
        post_button(main, 1, down, 1, x, y);
}

// Leaves movie_idle and signals_seen alone; a close request that was already handled therefore
// isn't posted again after a reset.
void w32_message_reset()
{
    nq = 0;
    buttons = 0;
    last_pos = 0;
    memset(key_target, 0, sizeof key_target);
    memset(merged, 0, sizeof merged);
    lx = ly = -1;
    w32_mouse_x = w32_mouse_y = 0;
}

// After this, the release of a key that was pressed in hwnd goes to the focus window instead of to
// that handle.
void w32_key_target_forget(uint32_t hwnd)
{
    for (uint32_t& t : key_target)
        if (t == hwnd)
            t = 0;
}

namespace {

// Ctrl+C, a closed terminal or a termination request asks the game to close,
// as the window's close button does; the platform layer ends the program if
// the game does not.
void close_on_signal()
{
    // os_close_requests is compared as a running count, so several requests between two calls make
    // one WM_CLOSE.
    const int n = os_close_requests();
    if (n == signals_seen)
        return;
    signals_seen = n;
    if (uint32_t main = win32_main_hwnd())
        w32_post(MAIN_THREAD, main, WM_CLOSE, 0, 0);
}

} // namespace

// Empties SDL's queue into ours. Both callers check first that they are on the main thread and
// that video is up. SDL_QUIT becomes WM_CLOSE, which leaves it to the program whether to quit.
void w32_pump()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            if (uint32_t main = win32_main_hwnd())
                w32_post(MAIN_THREAD, main, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT:
            window_event(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key_message(e.key);
            break;
        case SDL_MOUSEMOTION:
            mouse_move(event_hwnd(e.motion.windowID), e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            post_button(event_hwnd(e.button.windowID), e.button.button, e.type == SDL_MOUSEBUTTONDOWN,
                        e.button.clicks, e.button.x, e.button.y);
            break;
        default:
            break;
        }
    }
}

// PeekMessageA: finds the first message for the calling thread that passes the filters, copies it
// out and removes it on request; 0 when there is none. The main thread first does its periodic
// work here, and the script's tick comes before the pump so that keys it pushes can be fetched by
// this same call.
uint64_t w32_peek_message(const uint32_t* w, int n)
{
    int32_t me = int32_t(w32_thread_id());
    if (me == MAIN_THREAD) {
        w32_yield();
        w32_frame_clock_pace_network();
        win32_keys_tick();
        close_on_signal();
        if (w32_video_state() == 1)
            w32_pump();
        w32dlg_tick();
    }
    uint32_t out = arg(w, n, 0), hwnd = arg(w, n, 1), lo = arg(w, n, 2), hi = arg(w, n, 3);
    int i = 0;
    for (; i < nq; i++) {
        const w32_queued_msg& m = q[i];
        // WM_QUIT is posted with window 0, so it is let past the window filter; otherwise a loop
        // that asks for one window would not see it.
        if (m.thread != me || (hwnd && m.hwnd != hwnd && m.message != WM_QUIT))
            continue;
        // Both bounds 0 means no range filter. The range is inclusive and applies to WM_QUIT too.
        if ((lo || hi) && (m.message < lo || m.message > hi))
            continue;
        break;
    }
    if (i == nq)
        return 0;
    // m refers to the queue slot itself, so its fields must be read before the removal below
    // slides the next message into that slot.
    const w32_queued_msg& m = q[i];
    g_wr32(out + MSG_HWND, m.hwnd);
    g_wr32(out + MSG_MESSAGE, m.message);
    g_wr32(out + MSG_WPARAM, m.wparam);
    g_wr32(out + MSG_LPARAM, m.lparam);
    g_wr32(out + MSG_TIME, m.time);
    g_wr32(out + MSG_PT_X, uint32_t(m.pt_x));
    g_wr32(out + MSG_PT_Y, uint32_t(m.pt_y));
    last_pos = pack(m.pt_x, m.pt_y);
    // Without PM_REMOVE the message stays and the next peek finds it again. Removing index 2 of 5
    // moves 5 - 2 - 1 = 2 entries down.
    if (n >= 5 && (arg(w, n, 4) & PM_REMOVE)) {
        memmove(&q[i], &q[i + 1], sizeof(q[0]) * size_t(nq - i - 1));
        nq--;
    }
    return 1;
}

// WaitMessage: returns 1 even when the time runs out without a message, so a caller has to peek
// again and not assume that one is there.
uint64_t w32_wait_message(const uint32_t*, int)
{
    if (w32_thread_id() != uint32_t(MAIN_THREAD) || w32_video_state() != 1) {
        w32_block_begin();
        os_sleep_us(WAIT_STEP_MS * 1000);
        w32_block_end();
        return 1;
    }
    // The main thread keeps the guest lock: a movie plays on while it waits.
    if (movie_idle)
        movie_idle();
    // With a null event SDL_WaitEventTimeout leaves what it found in SDL's queue, where w32_pump
    // picks it up after the loop. The wait is cut into short steps so that the movie hook runs
    // between them.
    for (int i = 0; i < WAIT_STEPS; i++) {
        if (nq > 0 || SDL_WaitEventTimeout(nullptr, WAIT_STEP_MS))
            break;
        if (movie_idle)
            movie_idle();
    }
    w32_pump();
    return 1;
}

// TranslateMessage: makes a character message from a key-down, using the US layout with Shift read
// at this moment. Keys without a character, such as arrows and function keys, return 0 and queue
// nothing.
uint64_t w32_translate_message(const uint32_t* w, int n)
{
    uint32_t msg = arg(w, n, 0);
    uint32_t message = g_rd32(msg + MSG_MESSAGE);
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN)
        return 0;
    uint32_t vk = g_rd32(msg + MSG_WPARAM);
    const uint8_t* ks = host_keyboard_state(nullptr);
    bool shift = ks[SDL_SCANCODE_LSHIFT] || ks[SDL_SCANCODE_RSHIFT];
    uint32_t ch = 0;
    // Letters get 32 added for lower case: 65 becomes 97. The strings below are indexed from the
    // first key of their range: Shift with 2 picks index 2 of the digit string, '@', and key 188
    // picks index 2 of the next pair, ',' or '<'.
    if (vk >= 'A' && vk <= 'Z')
        ch = shift ? vk : vk + 32;
    else if (vk >= '0' && vk <= '9')
        ch = shift ? uint8_t(")!@#$%^&*("[vk - '0']) : vk;
    else if (vk >= 96 && vk <= 105)
        ch = '0' + (vk - 96);
    else if (vk == 8 || vk == 9 || vk == 13 || vk == 27 || vk == 32)
        ch = vk;
    else if (vk >= 186 && vk <= 192)
        ch = uint8_t((shift ? ":+<_>?~" : ";=,-./`")[vk - 186]);
    else if (vk >= 219 && vk <= 222)
        ch = uint8_t((shift ? "{|}\"" : "[\\]'")[vk - 219]);
    if (!ch)
        return 0;
    // The character goes first, ahead of everything already queued.
    if (nq == W32_QUEUE)
        nq--;
    // The character must be read before, say, the key-up that is already waiting. Where the queue
    // was full, the newest message gave way, unlike in w32_post, which drops the oldest.
    memmove(&q[1], &q[0], sizeof(q[0]) * size_t(nq));
    q[0] = make(int32_t(w32_thread_id()), g_rd32(msg + MSG_HWND),
                message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, g_rd32(msg + MSG_LPARAM));
    nq++;
    return 1;
}

uint64_t w32_dispatch_message(const uint32_t* w, int n)
{
    uint32_t msg = arg(w, n, 0);
    uint32_t hwnd = g_rd32(msg + MSG_HWND);
    // Thread messages and WM_QUIT carry no window, so there is no procedure to call.
    if (!hwnd)
        return 0;
    return w32_send(hwnd, g_rd32(msg + MSG_MESSAGE), g_rd32(msg + MSG_WPARAM), g_rd32(msg + MSG_LPARAM));
}

uint64_t w32_send_message(const uint32_t* w, int n)
{
    return w32_send(arg(w, n, 0), arg(w, n, 1), arg(w, n, 2), arg(w, n, 3));
}

uint64_t w32_call_window_proc(const uint32_t* w, int n)
{
    return w32_call_wndproc(arg(w, n, 0), arg(w, n, 1), arg(w, n, 2), arg(w, n, 3), arg(w, n, 4));
}

// Posted with window 0: w32_dispatch_message skips such a message, so the receiving thread must
// handle it in its own loop.
uint64_t w32_post_thread_message(const uint32_t* w, int n)
{
    w32_post(int32_t(arg(w, n, 0)), 0, arg(w, n, 1), arg(w, n, 2), arg(w, n, 3));
    return 1;
}

// Goes to the end of the queue, so messages the thread already has waiting are fetched before
// WM_QUIT. The exit code travels in wParam.
uint64_t w32_post_quit_message(const uint32_t* w, int n)
{
    w32_post(int32_t(w32_thread_id()), 0, WM_QUIT, arg(w, n, 0), 0);
    return 0;
}

// Window 0 is treated as the main window too. A WM_PAINT already waiting for it is enough, so
// repeated calls don't fill the queue. The rectangle argument isn't read.
uint64_t w32_invalidate_rect(const uint32_t* w, int n)
{
    uint32_t hwnd = arg(w, n, 0);
    w32dlg_invalidate(hwnd);
    uint32_t main = win32_main_hwnd();
    if (main && (hwnd == 0 || hwnd == main)) {
        for (int i = 0; i < nq; i++)
            if (q[i].hwnd == main && q[i].message == WM_PAINT)
                return 1;
        w32_post(MAIN_THREAD, main, WM_PAINT, 0, 0);
    }
    return 1;
}

uint64_t w32_get_message_pos(const uint32_t*, int) { return last_pos; }

uint64_t w32_get_async_key_state(const uint32_t* w, int n)
{
    if (w32_video_state() != 1)
        return 0;
    // Refreshes SDL's key and button state but leaves the events queued, so w32_pump still turns
    // them into messages later.
    SDL_PumpEvents();
    // SDL's own state misses the buttons of events pushed into its queue
    // (the key script's clicks); the pump's record of the button messages
    // has them, as it has every real press.
    uint32_t mouse = SDL_GetMouseState(nullptr, nullptr);
    uint32_t key = arg(w, n, 0);
    switch (key) {
    case 1: return (mouse & SDL_BUTTON_LMASK) || (buttons & 1) ? 0x8000 : 0;
    case 2: return (mouse & SDL_BUTTON_RMASK) || (buttons & 4) ? 0x8000 : 0;
    case 4: return (mouse & SDL_BUTTON_MMASK) || (buttons & 2) ? 0x8000 : 0;
    default: break;
    }
    // 160 to 165 name one side of Shift, Ctrl and Alt. vk_of doesn't produce these values, so they
    // need their own table; 16 to 18 go through scan_codes_of and match either side.
    if (key >= 160 && key <= 165) {
        static const int sides[6] = {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL,
                                     SDL_SCANCODE_RCTRL,  SDL_SCANCODE_LALT,   SDL_SCANCODE_RALT};
        return key_down(sides[key - 160]) ? 0x8000 : 0;
    }
    if (!key || key >= VIRTUAL_KEYS)
        return 0;
    const scan_codes& codes = scan_codes_of(key);
    for (int i = 0; i < codes.count; i++)
        if (key_down(codes.of[i]))
            return 0x8000;
    return 0;
}

// Ties the import names to the handlers above. They share one signature: the guest's argument
// words and their count, read through arg().
RT_BIND_TABLE(win32_message)
{
    static const w32_import imports[] = {
        {"CallWindowProcA", w32_call_window_proc},
        {"DispatchMessageA", w32_dispatch_message},
        {"GetAsyncKeyState", w32_get_async_key_state},
        {"GetMessagePos", w32_get_message_pos},
        {"InvalidateRect", w32_invalidate_rect},
        {"PeekMessageA", w32_peek_message},
        {"PostQuitMessage", w32_post_quit_message},
        {"PostThreadMessageA", w32_post_thread_message},
        {"SendMessageA", w32_send_message},
        {"TranslateMessage", w32_translate_message},
        {"WaitMessage", w32_wait_message},
    };
    for (const w32_import& i : imports)
        w32_bind_user_import(i.name, i.fn);
}

// The hook runs on the main thread inside w32_wait_message, once before the wait and again after
// steps that bring nothing; null turns it off.
void w32_set_movie_idle(void (*fn)())
{
    movie_idle = fn;
}

// Returns 1 for success, the reverse of SDL's own 0. A failure is reported, and the program goes
// on without a window.
int w32_sdl_video_init()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0)
        return 1;
    fprintf(stderr, "kx5: SDL video: %s (running without a window)\n", SDL_GetError());
    return 0;
}

// A coordinate of 0 or less is centred on its own axis: x = 0, y = 40 gives a horizontally centred
// window at height 40. The window stays hidden until w32_sdl_show, and the result is null on
// failure.
SDL_Window* w32_sdl_create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height)
{
    int px = x > 0 ? x : int(SDL_WINDOWPOS_CENTERED);
    int py = y > 0 ? y : int(SDL_WINDOWPOS_CENTERED);
    SDL_Window* w = SDL_CreateWindow(title, px, py, width, height, SDL_WINDOW_HIDDEN);
    if (!w)
        fprintf(stderr, "kx5: SDL_CreateWindow: %s\n", SDL_GetError());
    return w;
}

// The presenter's renderer and its textures go with the window; SDL would leave them behind.
void w32_sdl_destroy(SDL_Window* w)
{
    if (SDL_Renderer* r = SDL_GetRenderer(w))
        SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
}

void w32_sdl_show(SDL_Window* w, int show)
{
    if (show)
        SDL_ShowWindow(w);
    else
        SDL_HideWindow(w);
}

void w32_sdl_resize(SDL_Window* w, int32_t width, int32_t height) { SDL_SetWindowSize(w, width, height); }
void w32_sdl_move(SDL_Window* w, int32_t x, int32_t y) { SDL_SetWindowPosition(w, x, y); }
void w32_sdl_raise(SDL_Window* w) { SDL_RaiseWindow(w); }
uint32_t w32_sdl_id(SDL_Window* w) { return SDL_GetWindowID(w); }
int w32_sdl_minimized(SDL_Window* w) { return (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0; }

// Moves the pointer only while the window has the input focus, so it isn't pulled away from
// another program.
void w32_sdl_warp_mouse(SDL_Window* w, int32_t x, int32_t y)
{
    if (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS)
        SDL_WarpMouseInWindow(w, x, y);
}

void w32_sdl_show_cursor(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// Measures display 0. On failure it returns -1 and leaves both outputs untouched.
int w32_sdl_display_size(int32_t* width, int32_t* height)
{
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) != 0)
        return -1;
    *width = r.w;
    *height = r.h;
    return 0;
}

// An unknown name gives 0, SDL's unknown scancode.
int w32_sdl_scancode(const char* name) { return SDL_GetScancodeFromName(name); }
const char* w32_sdl_scancode_name(int scancode) { return SDL_GetScancodeName(SDL_Scancode(scancode)); }

// The event takes the road of a real key through w32_pump, but SDL's keyboard state doesn't change
// with it; that is why host_keyboard_state merges the script's own array. The zeroed fields make
// it a first press, not a repeat.
void w32_sdl_push_key(int scancode, int down)
{
    SDL_Window* w = win32_sdl_window();
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = w ? SDL_GetWindowID(w) : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_Scancode(scancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
    SDL_PushEvent(&e);
}

namespace {

// A point of the game picture in the window's coordinates: SDL's renderer
// turns pushed events back into the picture's, as it does for real mouse
// events.
void window_point(int32_t x, int32_t y, int* wx, int* wy)
{
    SDL_Window* w = win32_sdl_window();
    SDL_Renderer* r = w ? SDL_GetRenderer(w) : nullptr;
    *wx = x;
    *wy = y;
    // Adding 0.5 aims at the middle of a picture pixel, so rounding on the way back can't slip to
    // its neighbour. At scale 2 without borders, 10 becomes 21, and 21 / 2 falls back into pixel
    // 10. Without a renderer the point passes unchanged.
    if (r)
        SDL_RenderLogicalToWindow(r, float(x) + 0.5f, float(y) + 0.5f, wx, wy);
}

uint32_t window_id()
{
    SDL_Window* w = win32_sdl_window();
    return w ? SDL_GetWindowID(w) : 0;
}

} // namespace

void w32_sdl_push_motion(int32_t x, int32_t y)
{
    int wx, wy;
    window_point(x, y, &wx, &wy);
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.timestamp = SDL_GetTicks();
    m.motion.windowID = window_id();
    m.motion.x = wx;
    m.motion.y = wy;
    SDL_PushEvent(&m);
}

// Handles one half of a click, so a full one takes two calls. The motion goes first so that the
// program has the pointer at the spot before the button changes. clicks = 1 keeps two quick
// scripted clicks from becoming a double-click.
void w32_sdl_push_click(int32_t x, int32_t y, int down)
{
    w32_sdl_push_motion(x, y);
    int wx, wy;
    window_point(x, y, &wx, &wy);
    SDL_Event b{};
    b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    b.button.timestamp = SDL_GetTicks();
    b.button.windowID = window_id();
    b.button.button = SDL_BUTTON_LEFT;
    b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    b.button.clicks = 1;
    b.button.x = wx;
    b.button.y = wy;
    SDL_PushEvent(&b);
}

// Shows at most three buttons and drops the rest. Returns 0 on success, with the id of the pressed
// button in chosen. The buttons parameter hides the mouse button record of the same name.
int w32_sdl_message_box(const char* title, const char* text, uint32_t icon, const w32_msgbox_button* buttons,
                        int count, int* chosen)
{
    SDL_MessageBoxButtonData data[3] = {};
    count = count < 3 ? count : 3;
    for (int i = 0; i < count; i++) {
        data[i].buttonid = buttons[i].id;
        data[i].text = buttons[i].text;
        data[i].flags = (buttons[i].on_return ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0) |
                        (buttons[i].on_escape ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
    }
    SDL_MessageBoxData box{};
    box.flags = (icon == MB_ICONHAND          ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION) |
                SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = win32_sdl_window();
    box.title = title;
    box.message = text;
    box.numbuttons = count;
    box.buttons = data;
    return SDL_ShowMessageBox(&box, chosen);
}

// Returns 0 until the controller subsystem is started elsewhere. Plain joysticks count as well,
// and w32_sdl_pad_button answers -1 for them.
int w32_sdl_pad_count()
{
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        return 0;
    int n = SDL_NumJoysticks();
    return n < 0 ? 0 : n;
}

// 1 pressed, 0 released, -1 for no usable controller at this index. A controller is opened at its
// first query and found again by its stored id, for up to four indexes.
int w32_sdl_pad_button(int index, int button)
{
    // Kept by instance id: a controller that went away is not touched again.
    static SDL_JoystickID pads[4] = {-1, -1, -1, -1};
    if (index < 0 || index >= 4 || index >= SDL_NumJoysticks())
        return -1;
    SDL_GameController* c = pads[index] >= 0 ? SDL_GameControllerFromInstanceID(pads[index]) : nullptr;
    if (!c) {
        if (!SDL_IsGameController(index) || !(c = SDL_GameControllerOpen(index)))
            return -1;
        pads[index] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    }
    return SDL_GameControllerGetButton(c, SDL_GameControllerButton(button)) ? 1 : 0;
}

namespace {

void warning_box(const char* title, const char* text)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, nullptr);
}

// Start-up's explanation of missing game files shows its box through the pump.
struct message_hooks {
    // Runs while static objects are built, so the box is registered before main and start-up code
    // can already use it.
    message_hooks() { rt_set_message_box(warning_box); }
} message_hooks_instance;

} // namespace
