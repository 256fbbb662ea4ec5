// Hand-written adapters of the engine's window functions, its message loop,
// its debug output and its network session functions.
#include "bind/adapter.h"
#include "game/engine/dialogs.h"
#include "game/engine/dplay.h"
#include "game/engine/joystick.h"
#include "game/engine/keyboard.h"
#include "game/engine/session.h"
#include "game/engine/session_browser.h"
#include "game/engine/widgets.h"
#include "game/engine/windows.h"
#include "game/engine/winmain.h"

namespace {

// bind::gen builds each adapter from the function itself, so none has a body here. The constants
// carry the names used in the table, which can differ from the function's: b_window_dispatch runs
// wndproc.
constexpr rt_host_fn b_destroy_window = bind::gen<destroy_window>;
constexpr rt_host_fn b_window_dispatch = bind::gen<wndproc>;
constexpr rt_host_fn b_game_loop_run = bind::gen<game_loop_run>;
constexpr rt_host_fn b_window_paint = bind::gen<window_paint>;
constexpr rt_host_fn b_button_key_activate = bind::gen<button_key_activate>;
constexpr rt_host_fn b_widget_navigate = bind::gen<navigate_widgets>;
constexpr rt_host_fn b_keyboard_read_state = bind::gen<read_keyboard_state>;
constexpr rt_host_fn b_dinput_release = bind::gen<release_input_device>;
constexpr rt_host_fn b_dinput_poll = bind::gen<poll_input_device>;
constexpr rt_host_fn b_dialog_show = bind::gen<dialog_show>;
constexpr rt_host_fn b_dsound_sound_free = bind::gen<free_session_sound>;
constexpr rt_host_fn b_dsound_buffer_release = bind::gen<dsound_buffer_release>;
constexpr rt_host_fn b_thread_stop = bind::gen<thread_stop>;
constexpr rt_host_fn b_session_find_player = bind::gen<find_session_player>;

// A variadic function: the words after the format are copied into a block of
// their own, which the function receives as its argument list.
uint64_t b_debug_printf(const uint32_t* w, int n)
{
    // Keeps the block at one word or more, so a call with just a format, or with no words, still
    // has a valid argument list to point to. With n = 3 the block takes 12 bytes, of which the two
    // arguments fill the first 8.
    const int count = n > 0 ? n : 1;
    const uint32_t block_size = 4 * uint32_t(count);
    const uint32_t block = rt_frame_push(block_size);
    const guest::array<uint32_t, 16> words{block};
    // Starts at 1 because word 0 is the format: w[1] lands in words[0], where the first conversion
    // of the format looks for it.
    for (int i = 1; i < n; i++)
        words[uint32_t(i - 1)] = w[i];
    // This frame serves the callbacks and is separate from the argument block, which must stay in
    // place while debug_printf reads it.
    const uint32_t frame = rt_frame_push(bind::FRAME);
    const rt_callbacks cb = rt_callbacks_for(frame);
    const uint32_t r = debug_printf(&cb, rt_arg(w, n, 0), block);
    // The frames come off in the reverse order of their pushes, each with the size it was pushed
    // with; another order or size would leave the guest stack displaced for the caller.
    rt_frame_pop(bind::FRAME);
    rt_frame_pop(block_size);
    return r;
}

} // namespace

RT_BIND_TABLE(engine_win)
{
    rt_bind(0x49e4ac, b_keyboard_read_state, "keyboard_read_state");
    rt_bind(0x4a1f1e, b_debug_printf, "debug_printf");
    rt_bind(0x4a6020, b_button_key_activate, "button_key_activate");
    rt_bind(0x4a6c98, b_destroy_window, "win32_destroy_window");
    rt_bind(0x4a7154, b_window_dispatch, "window_dispatch");
    rt_bind(0x4a798c, b_widget_navigate, "widget_navigate");
    rt_bind(0x4a7c94, b_dinput_release, "dinput_device_release");
    rt_bind(0x4a8018, b_dinput_poll, "dinput_device_poll");
    rt_bind(0x4a8e6c, b_game_loop_run, "game_loop_run");
    rt_bind(0x4a9de0, b_dialog_show, "dialog_show");
    rt_bind(0x4aa5b8, b_dsound_sound_free, "dsound_sound_free");
    rt_bind(0x4aa638, b_dsound_buffer_release, "dsound_buffer_release");
    rt_bind(0x4abd38, b_thread_stop, "thread_stop");
    rt_bind(0x4ac9c4, b_window_paint, "window_paint");
    rt_bind(0x4acce0, b_session_find_player, "session_find_player");
}
