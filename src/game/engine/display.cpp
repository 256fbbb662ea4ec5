/*
 * Forwards short calls to the engine's display object and reads or sets engine variables in guest
 * memory. Most display functions add the fixed object address D and return the engine's answer. A
 * few do work of their own: detecting the pixel format, ordering textures, comparing strings and
 * clearing tables. display_pixel_format stores the code that display_pixel_mode later returns, so
 * it has to run first for that code to match the surface.
 */
#include "game/engine/display.h"

#include "game/engine/calls.h"
#include "game/engine/data_paths.h"
#include "game/engine/files.h"
#include "game/engine/input.h"
#include "game/engine/picture.h"
#include "game/engine/texture_pages.h"
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/game_functions.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t D = EN_DISPLAY;
// The runtime's first hook slot holds the getter of its per-thread data.
constexpr guest::ref<uint32_t> crt_thread_data{CRT_HOOK_FIRST};
// The random state's place in the per-thread data.
constexpr uint32_t TD_RAND_STATE = 12;
// A record of six words: the reset clears all but the last, which it sets.
constexpr uint32_t RECT6_WORDS = 6;

} // namespace

uint32_t screen_get_width(const rt_callbacks* cb) { return en_call(cb, gf::display_width, D); }
uint32_t screen_get_height(const rt_callbacks* cb) { return en_call(cb, gf::display_height, D); }
// Frees the block whose address table_block holds; nothing is set up here.
uint32_t display_setup(const rt_callbacks* cb) { return en_call(cb, gf::free, display_words::table_block.get()); }
uint32_t display_mode(const rt_callbacks* cb, uint32_t v) { return en_call(cb, gf::ddraw_set_flip, D, v); }
uint32_t present_frame(const rt_callbacks* cb) { return en_call(cb, gf::display_present, D); }
uint32_t present_frame_rect(const rt_callbacks* cb, uint32_t rect)
{
    return en_call(cb, gf::ddraw_present_rect, D, rect);
}
uint32_t display_lost_life(const rt_callbacks* cb, uint32_t colour)
{
    // Only the low 16 bits of the colour are used: 0x12345678 fills with 0x5678.
    return en_call(cb, gf::display_fill, D, colour & 0xffff, 0);
}
uint32_t display_fog_fill(const rt_callbacks* cb) { return en_call(cb, gf::ddraw_fill_rect_fog, D, 0); }

uint32_t clear_and_present(const rt_callbacks* cb, uint32_t colour)
{
    uint32_t r = 0;
    // Each round fills before it presents; only the last present's answer is returned.
    for (int i = 0; i < 3; i++) {
        display_lost_life(cb, colour);
        r = present_frame(cb);
    }
    return r;
}

uint32_t display_flip_n(const rt_callbacks* cb, uint32_t n)
{
    // The bound is inclusive, so n = 0 waits for one blank and n = 2 for three. It is compared as
    // signed: 0xffffffff is -1 and waits for none.
    for (int32_t i = 0; i <= int32_t(n); i++)
        en_call(cb, gf::ddraw_wait_vblank, D);
    return 0;
}

uint32_t display_lock_whole(const rt_callbacks* cb) { return en_call(cb, gf::display_lock, D, 0, 0, 0, 0); }
uint32_t display_unlock_whole(const rt_callbacks* cb) { return en_call(cb, gf::display_unlock, D, 0, 0); }
uint32_t display_show_cursor(const rt_callbacks* cb, uint32_t flag)
{
    return en_call(cb, gf::ddraw_show_cursor, D, flag);
}
uint32_t display_set_mode(const rt_callbacks* cb, uint32_t width, uint32_t height, uint32_t bits)
{
    return en_call(cb, gf::ddraw_set_mode, D, width, height, bits, 0);
}
uint32_t picture_release(const rt_callbacks* cb, uint32_t object)
{
    // The callee gets the address of the picture's surface word, not the surface value held in it.
    en_call(cb, gf::ddraw_release_surface, D, picture_object(object).surface().address());
    return 0;
}
uint32_t display_set_client_origin(const rt_callbacks* cb, uint32_t x, uint32_t y)
{
    return en_call(cb, gf::ddraw_set_client_origin, D, x, y);
}
// Any nonzero answer becomes 1, which the test against 1 in frame_end_3d relies on.
uint32_t hw3d_flag(const rt_callbacks* cb) { return en_call(cb, gf::d3d_is_active) != 0; }

uint32_t frame_begin_3d(const rt_callbacks* cb)
{
    // The flag is asked afresh at both the beginning and end of a frame, so it must not change
    // between them, or a scene would be begun without being ended. Without Direct3D the frame has
    // a begin call but no end call.
    if (hw3d_flag(cb))
        return en_call(cb, gf::d3d_begin_scene, D);
    en_call(cb, gf::gpu_frame_begin);
    return 0;
}

uint32_t frame_end_3d(const rt_callbacks* cb)
{
    return hw3d_flag(cb) == 1 ? en_call(cb, gf::d3d_end_scene, D) : 0;
}

uint32_t polygon_renderer_wrapper(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                                      uint32_t e)
{
    return en_call(cb, gf::polygon_renderer, a, b, c, d, e);
}

uint32_t files_close_all(const rt_callbacks* cb)
{
    // Walks the whole texture table, not files. A record with a zero handle is skipped, and the
    // close call takes the record's address rather than the handle.
    for (uint32_t i = 0; i < EN_TEXTURE_COUNT; i++) {
        const d3d_texture record = d3d_texture_of(i);
        if (record.handle())
            en_call(cb, gf::lib_d3d_close, record.address());
    }
    return 0;
}

uint32_t display_pixel_format(const rt_callbacks* cb)
{
    // The four words that the display's pixel-mask call fills: red, green, blue and a fourth.
    const guest::array<uint32_t, 4> m{cb->frame};
    const uint32_t r = en_call(cb, gf::ddraw_get_pixel_masks, D, m[0].address(), m[1].address(), m[2].address(),
                               m[3].address());
    const uint32_t red = m[0], green = m[1], blue = m[2];
    // Code 2 stands unless all three masks match a known layout: 5-5-5 bits gives 0 and 5-6-5
    // gives 1. The fourth mask plays no part.
    uint8_t code = 2;
    if (red == 0x7c00 && green == 0x3e0 && blue == 0x1f)
        code = 0;
    else if (red == 0xf800 && green == 0x7e0 && blue == 0x1f)
        code = 1;
    display_words::pixel_format = code;
    // Only the low byte of the call's answer is replaced: 0x12345678 with code 1 gives 0x12345601.
    // A caller wanting the code alone must take the low byte.
    return (r & 0xffffff00u) | code;
}

// Sort order in the manner of strcmp: a negative answer puts a first. Records with scaled 0 go
// last and are equal among themselves; the others go by rising product of their divisors, then by
// falling scaled value.
uint32_t texture_compare(const rt_callbacks*, uint32_t a, uint32_t b)
{
    const texture_scale ea{a}, eb{b};
    const int32_t au = ea.scaled(), bu = eb.scaled();
    if (au == 0)
        return bu != 0 ? 1 : 0;
    if (bu == 0)
        return uint32_t(-1);
    const double d = double(ea.u_divisor()) * double(ea.v_divisor()) - double(eb.v_divisor()) * double(eb.u_divisor());
    const double t = std::trunc(d);
    // A value outside the int32 range, or NaN, would make the cast below undefined. The test is
    // written negated so that NaN fails it too; the answer is then 0x80000000, which reads as
    // negative.
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return 0x80000000u;
    // Products less than 1 apart count as equal, since the fraction was cut off: 0.25 against
    // 0.0625 differs by 0.1875, which becomes 0.
    if (t != 0)
        return uint32_t(int32_t(t));
    // The larger scaled value goes first: 64 against 256 gives 192, so a comes after b. The 64-bit
    // subtraction avoids signed overflow before the result is cut to 32 bits.
    return uint32_t(int64_t(bu) - int64_t(au));
}

uint32_t probe_shift_set(const rt_callbacks*, uint32_t v) { display_words::probe_shift = v; return v; }
uint32_t input_device_bits(const rt_callbacks*) { return input::devices; }
uint32_t keyboard_available(const rt_callbacks*) { return input::keyboard_available != 0; }
uint32_t mouse_available(const rt_callbacks*) { return input::mouse_available != 0; }
uint32_t joystick_available(const rt_callbacks*) { return input::joystick_available != 0; }
uint32_t input_spare_byte(const rt_callbacks*) { return guest::ref<uint8_t>{EN_INPUT_SPARE}; }
uint32_t display_pixel_mode(const rt_callbacks*) { return display_words::pixel_format; }

uint32_t resource_mgr_init(const rt_callbacks*)
{
    g_fill(EN_TEXTURE_PAGES, 0, EN_TEXTURE_PAGES_BYTES);
    TEXTURE_HEADER.count() = 0;
    TEXTURE_HEADER.next_free() = 0;
    return 0;
}

// The block must hold six words, 24 bytes. They end as 0, 0, 0, 0, 0, 1, and the address comes
// back so the caller can store it straight away.
uint32_t rect6_reset(const rt_callbacks*, uint32_t r)
{
    const guest::array<uint32_t, RECT6_WORDS> words{r};
    const uint32_t last = RECT6_WORDS - 1;
    for (uint32_t k = 1; k < last; k++)
        words[k] = 0;
    words[last] = 1;
    words[0] = 0;
    return r;
}

uint32_t resource_init(const rt_callbacks*, uint32_t v, uint32_t w)
{
    // The second argument goes to scratch_other and the first to scratch_buffer; only the first is
    // returned.
    file_words::scratch_other = w;
    file_words::scratch_buffer = v;
    return v;
}

uint32_t crt_rand_state_ptr(const rt_callbacks* cb)
{
    // The getter is called each time instead of keeping its answer, because the data belongs to
    // the calling thread. The result is an address inside that data, not the state's value.
    return en_call_at(cb, crt_thread_data) + TD_RAND_STATE;
}
uint32_t cd_drive_letter(const rt_callbacks*) { return path_words::disc_letter; }

uint32_t collide_shift_set(const rt_callbacks*, uint32_t v) { display_words::collide_shift = v; return v; }
uint32_t input_mode_get(const rt_callbacks*) { return input::mode; }
uint32_t message_shift_down_set(const rt_callbacks*, uint32_t v) { input::msg_shift_down = v; return v; }
uint32_t dpc_set_base(const rt_callbacks*, uint32_t v) { display_words::model_base = v; return v; }
uint32_t dpc_get_base(const rt_callbacks*) { return display_words::model_base; }

uint32_t pairs_reset(const rt_callbacks* cb)
{
    // Each action takes two bytes here, against one in the mouse tables of mouse_setup. Both
    // tables are cleared before the keyboard is initialised.
    g_fill(EN_KEY_PAIRS, 0, 2 * EN_ACTIONS);
    g_fill(EN_KEY_PAIRS_EDIT, 0, 2 * EN_ACTIONS);
    return en_call(cb, gf::dinput_keyboard_init);
}

uint32_t mouse_setup(const rt_callbacks* cb)
{
    g_fill(EN_MOUSE_BINDINGS, 0, EN_ACTIONS);
    g_fill(EN_MOUSE_BINDINGS_EDIT, 0, EN_ACTIONS);
    return en_call(cb, gf::lib_mouse_open, EN_MOUSE);
}

uint32_t input_mode_reset_thunk(const rt_callbacks* cb) { return en_call(cb, gf::input_mode_reset); }

uint32_t game_strcmp(const rt_callbacks*, uint32_t a, uint32_t b)
{
    // Equal addresses, two zeros included, are settled without reading memory.
    if (a == b)
        return 0;
    // Bounded by the block: a text running off its end compares as ended there.
    for (uint32_t i = 0;; i++) {
        if (i >= g_room(a) || i >= g_room(b))
            return 0;
        // Bytes compare as unsigned, so 0x80 ranks above 0x7f. A shorter text ranks first: for
        // "ab" and "abc" the third bytes are 0 and 'c', which gives -1.
        const uint8_t x = guest::ref<uint8_t>(a + i), y = guest::ref<uint8_t>(b + i);
        if (x < y)
            return uint32_t(-1);
        if (x > y)
            return 1;
        if (x == 0)
            return 0;
    }
}

// The word is stored as given, not reduced to 0 or 1.
uint32_t render_flag_a(const rt_callbacks*, uint32_t v) { display_words::low_detail = v; return v; }
uint32_t set_screen_ptr(const rt_callbacks*, uint32_t v) { display_words::screen_ptr = v; return v; }

uint32_t lighting_nop(const rt_callbacks*, uint32_t v) { return v; }
uint32_t ret1(const rt_callbacks*) { return 1; }
