/*
 * Runs the program from start to exit. Start-up prepares the registry key, COM and the library,
 * sets a quit point, then creates the window and enters the game flow. Both a normal return from
 * the game flow and a jump to the quit point lead into the same cleanup, which saves the window
 * position and tears down in order. The remaining functions make that jump, print formatted text,
 * unwind the static object list and pass an exit status through the shutdown hooks.
 */
#include "game/engine/winmain.h"

#include "game/engine/calls.h"
#include "game/engine/registry.h"
#include "host/gamelib/crt_records.h"
#include "game/engine/win32_records.h"
#include "game/engine/windows.h"
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t T_KEY_PATH = 0x4e31dc, T_LIBRARY = 0x4e3214, T_MARKER = 0x4e321f, T_READ_X = 0x4e3227,
                   T_READ_Y = 0x4e3233, T_CLASS = 0x4e323f, T_TITLE = 0x4e3255, T_WINDOW_CLASS = 0x4e3265,
                   T_WRITE_X = 0x4e327b, T_WRITE_Y = 0x4e3287, T_STDERR = 0x4e8fea;
// STYLE goes to both AdjustWindowRect and the window creation; if the two differed, the client
// area would no longer be 640 by 480.
constexpr uint32_t STYLE = 0x02ca0000, EX_STYLE = 0x40000;
// The runtime's shutdown hooks.
constexpr guest::ref<uint32_t> hook_a{0x4e8480}, hook_b{0x4e8484}, hook_c{0x4e8488}, hook_d{0x4e8fcc};
constexpr guest::ref<uint32_t> eh_head{CRT_EH_HEAD};
// An exit record whose descriptor starts with this kind takes its extra word.
constexpr uint32_t DESC_KIND_EXTRA = 4;

// The window's position, pulled back onto the screen: right and bottom edges
// first, then left and top.
int32_t on_screen(int32_t pos, int32_t size, int32_t screen)
{
    // The sum is taken in 64 bits so a huge stored position cannot overflow. With size 646 and
    // screen 1024, position 700 gives 1346 and is pulled back to 378.
    if (int64_t(pos) + size > screen)
        pos = int32_t(int64_t(screen) - size);
    // Testing this edge last keeps the top left corner visible when the window is larger than the
    // screen: size 800 on 640 gives -160, then 0.
    return pos < 0 ? 0 : pos;
}

} // namespace

uint32_t run_win_main(const rt_callbacks* cb, uint32_t, uint32_t instance, uint32_t, uint32_t, uint32_t show)
{
    const uint32_t f = cb->frame;
    const uint32_t app = f + WM_F_APP, client = f + WM_F_CLIENT, key = f + WM_F_KEY;
    const win32::rect rect{f + WM_F_RECT};
    const guest::ref<int32_t> px{f + WM_F_X}, py{f + WM_F_Y};
    en_call(cb, gf::reg_set_path, key, 0);
    engine_words::instance = instance;
    // The default must be stored before the registry reads, which are handed the addresses of
    // these two words.
    px = EN_WINDOW_DEFAULT_POS;
    py = EN_WINDOW_DEFAULT_POS;
    en_call(cb, gf::win32_store_instance, instance);
    en_call(cb, gf::reg_default_path, T_KEY_PATH);
    en_call(cb, gf::reg_create, key, EN_HKLM, 0);
    en_call(cb, gf::reg_flush, key);
    en_call(cb, gf::crt_app_init, app);
    en_call(cb, gf::crt_lib_load, EN_LIBRARY, T_LIBRARY);
    en_call(cb, gf::movie_init);
    // Only a negative HRESULT stops the start; S_FALSE, meaning COM was already initialised on
    // this thread, goes on.
    if (int32_t(en_win(cb, "CoInitialize", {0})) < 0)
        return 1;

    // The window handle must survive a jump back to the quit point.
    volatile uint32_t hwnd = 0;
    crt_quit_host quit;
    uint32_t jumped = 0;
    CRT_QUIT_SETJMP(quit, jumped, en_call(cb, gf::crt_setjmp, EN_QUIT_POINT));
    // Zero means the quit point was just set. After a jump the value is nonzero, so setup and game
    // flow are skipped and cleanup runs.
    if (jumped == 0) {
        en_call(cb, gf::paths_setup, T_MARKER);
        en_win(cb, "SetRect", {rect.address(), 0, 0, 640, 480});
        en_win(cb, "AdjustWindowRect", {rect.address(), STYLE, 0});
        // AdjustWindowRect grows the rectangle outwards, so left and top can be negative: -3 to
        // 643 gives a width of 646.
        const int32_t width = rect.right() - rect.left(), height = rect.bottom() - rect.top();
        rect.left() = 0;
        rect.top() = 0;
        rect.right() = width;
        rect.bottom() = height;
        en_call(cb, gf::reg_open, key, EN_HKLM, 0);
        en_call(cb, gf::reg_read_int, key, T_READ_X, px.address());
        en_call(cb, gf::reg_read_int, key, T_READ_Y, py.address());
        en_call(cb, gf::reg_flush, key);
        // The runtime's application record: the screen's size.
        const int32_t x = on_screen(px, width, crt_app_record{app}.screen_width());
        const int32_t y = on_screen(py, height, crt_app_record{app}.screen_height());
        px = x;
        py = y;
        en_call(cb, gf::register_class, T_CLASS, instance, 11, 0);
        en_call(cb, gf::create_main_window, EN_APP, EX_STYLE, T_WINDOW_CLASS, T_TITLE, STYLE, uint32_t(x), uint32_t(y),
                                           uint32_t(width), uint32_t(height), 0, 0, instance);
        hwnd = en_call(cb, gf::ddraw_get_hwnd, EN_APP);
        en_call(cb, gf::show_window, EN_APP, show);
        const uint32_t dc = en_win(cb, "GetDC", {hwnd});
        en_win(cb, "GetClientRect", {hwnd, client});
        en_win(cb, "FillRect", {dc, client, en_win(cb, "GetStockObject", {4})});
        en_win(cb, "ReleaseDC", {hwnd, dc});
        en_call(cb, gf::crt_app_argv, app);
        en_call(cb, gf::crt_app_argc, app);
        en_call(cb, gf::game_flow_init);
    }

    en_call(cb, gf::game_exit_cleanup);
    uint32_t result = 0;
    // The position has to be read while the window still exists. If the jump came before hwnd was
    // set, the call fails, nothing is saved and the result stays 0.
    if (en_win(cb, "GetWindowRect", {hwnd, rect.address()}) != 0) {
        en_call(cb, gf::reg_open, key, EN_HKLM, 0);
        en_call(cb, gf::reg_write_int, key, T_WRITE_X, uint32_t(rect.left()));
        en_call(cb, gf::reg_write_int, key, T_WRITE_Y, uint32_t(rect.top()));
        result = en_call(cb, gf::reg_flush, key);
    }
    en_call(cb, gf::win32_destroy_window, EN_APP);
    en_win(cb, "ClipCursor", {0});
    en_win(cb, "CoUninitialize");
    en_call(cb, gf::crt_lib_free, EN_LIBRARY);
    return result;
}

// Needs the quit point set by run_win_main, whose frame must still be live.
uint32_t game_longjmp_quit(const rt_callbacks* cb)
{
    return en_call(cb, gf::crt_longjmp, EN_QUIT_POINT, 2);
}

uint32_t debug_printf(const rt_callbacks* cb, uint32_t format, uint32_t args)
{
    const guest::ref<uint32_t> slot{cb->frame};
    slot = args;
    // Passes the address of the slot holding the argument pointer, not the pointer itself.
    return en_call(cb, gf::crt_vfprintf, T_STDERR, format, slot.address());
}

uint32_t exit_handlers_run(const rt_callbacks* cb)
{
    // The frame is an exception frame of the runtime for the record's unwind.
    const uint32_t f = cb->frame;
    bool ran = false;
    const crt_frame frame{f};
    const auto frame_prev = frame.previous(), frame_table = frame.table(), frame_state = frame.state(),
               frame_array = frame.array();
    while (const static_object_record b{engine_words::exit_chain}) {
        ran = true;
        // The record is unlinked before its unwind, so a nested run would start at the next one.
        engine_words::exit_chain = b.next();
        frame_prev = eh_head;
        eh_head = f;
        const uint32_t descriptor = b.descriptor();
        frame_table = descriptor;
        frame_state = b.object();
        uint32_t u = descriptor;
        // The descriptor's first word is its kind.
        if (guest::ref<uint32_t>{descriptor} == DESC_KIND_EXTRA) {
            u = b.extra();
            frame_array = u;
        }
        en_call(cb, gf::crt_exit_unwind, u, b.address());
        b.next() = 0;
        // Takes this frame off the exception chain again, since the head must not point at it
        // after the return.
        eh_head = frame_prev;
    }
    return ran ? eh_head.get() : 0;
}

// hook_b runs twice on this path: first with hook_a's result, then in shutdown_final with the
// original status.
uint32_t shutdown_dispatch(const rt_callbacks* cb, uint32_t status)
{
    const uint32_t r = en_call_at(cb, hook_a, {status});
    en_call_at(cb, hook_b, {r});
    return shutdown_final(cb, status);
}

uint32_t shutdown_final(const rt_callbacks* cb, uint32_t status)
{
    const uint32_t b = en_call_at(cb, hook_b, {status});
    const uint32_t d = en_call_at(cb, hook_c, {b});
    // Only this hook may be zero. Each hook receives the previous one's result, but the exit call
    // gets the unchanged status.
    if (const uint32_t hook = hook_d)
        en_call_at(cb, hook, {d});
    return en_call(cb, gf::crt_exit, status);
}
