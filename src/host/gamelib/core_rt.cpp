/*
 * Host versions of some of the game's runtime routines: frame timing, the random generator, a
 * 16-bit blit and sprintf. The b_ functions are the guest side: they take arguments as 32-bit
 * words, work on guest memory and are tied to guest addresses by the bind table at the end. Most
 * of them wrap a plain host function, while b_blit16 repeats its copy on guest addresses. The
 * frame timer's state lives in guest memory and is loaded and stored around each update; the
 * random state and the sprintf hook are kept here.
 */
#include "host/gamelib/core_rt.h"

#include "host/runtime/bind.h"
#include "host/runtime/frame_log.h"
#include "host/runtime/guest_mem.h"
#include "host/gamelib/kx5math.h"

#include <cmath>
#include <cstring>

namespace {

// The counter's 64-bit value as the performance counter writes it.
constexpr uint32_t COUNT_LOW = 0, COUNT_HIGH = 4, COUNT_BYTES = 8;

// Starts at 1, as the C library's rand does without a call to srand.
uint32_t s_state = 1;
core_rt_sprintf_fn sprintf_fn;

double rd_f64(uint32_t a)
{
    uint64_t bits = g_rd64(a);
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

// The low 32 bits of a double's 64-bit truncation; values no 64-bit integer
// holds wrap modulo 2^64 instead of being undefined.
uint32_t trunc_low32(double x)
{
    if (!std::isfinite(x))
        return 0;
    double t = std::trunc(x);
    // Below 2^63 the signed conversion is defined, and its low bits are two's complement: -1.0
    // gives 0xFFFFFFFF.
    if (std::fabs(t) < 9223372036854775808.0)
        return uint32_t(uint64_t(int64_t(t)));
    t = std::fmod(t, 18446744073709551616.0);
    if (t < 0)
        t += 18446744073709551616.0;
    return uint32_t(uint64_t(t));
}

// The time of this frame in microseconds, from the performance counter while
// the game uses it, else from the millisecond clock.
uint32_t frame_now()
{
    // The product wraps modulo 2^32 about every 71.6 minutes; frame_timer_update takes unsigned
    // differences, so periods stay right across the wrap.
    if (g_rd32(GAME_PERF_ON) == 0)
        return uint32_t(rt_call(GAME_TIMEGETTIME_SLOT, nullptr, 0)) * 1000u;
    uint32_t frame = rt_frame_push(COUNT_BYTES);
    uint64_t ok = rt_call(GAME_QPC_SLOT, &frame, 1);
    uint32_t low = g_rd32(frame + COUNT_LOW);
    // Only the high half is signed; the low half must be added as unsigned for the sum to be the
    // full count.
    int32_t high = int32_t(g_rd32(frame + COUNT_HIGH));
    rt_frame_pop(COUNT_BYTES);
    uint32_t now = trunc_low32(rd_f64(GAME_PERF_US) * (double(high) * rd_f64(GAME_PERF_HI_SCALE) + double(low)));
    // A failed counter read switches to the millisecond clock from the next frame.
    g_wr32(GAME_PERF_ON, uint32_t(ok));
    return now;
}

// The game library's exit-time unhook and flush, and its finalizers, have
// nothing to do here.
uint64_t b_ret0(const uint32_t*, int)
{
    return 0;
}

} // namespace

// Derives the frame's rate and its length in 60ths of a second from the time since the last call.
// A period of 20000 gives 50 fps and 1 tick; 100000 measures 10, is raised to 12 fps and gives 5
// ticks.
uint32_t frame_timer_update(frame_timer_state* s, uint32_t now)
{
    uint32_t previous = s->time;
    s->time = s->time_copy = now;
    uint32_t period = now - previous;
    // Two calls at the same time would divide by zero, so the cap's own period stands in: 16666
    // for a cap of 60.
    if (now == previous)
        period = 1000000u / (s->rate_cap ? s->rate_cap : 1u);
    // Only a cap above a million frames a second could make this 0.
    if (period == 0)
        period = 1;
    uint32_t measured = 1000000u / period;
    uint32_t fps = measured > 12 ? measured : 12;
    // Applied after the floor of 12, so a lower cap wins. A cap of 0 makes fps 0, which the
    // division below treats as 1, giving 60 ticks.
    if (fps > s->rate_cap)
        fps = s->rate_cap;
    s->prev_fps = s->fps;
    s->fps = fps;
    s->ticks60 = fps > 60 ? 1 : 60 / (fps ? fps : 1);
    s->period = period;
    s->measured = measured;
    s->count++;
    return s->ticks60;
}

// Frames per second for a period in microseconds, rounded down but at least 1: 16667 gives 59.
// Period 0 asks for the cap, or 1 when the cap is not positive as a signed number.
int frame_tics_to_rate(const frame_timer_state* s, uint32_t period)
{
    if (period != 0) {
        uint32_t r = 1000000u / period;
        return r ? int(r) : 1;
    }
    return int32_t(s->rate_cap) > 0 ? int(s->rate_cap) : 1;
}

// The state wraps modulo 2^32 and 15 of its upper bits are returned, so results run from 0 to
// 32767. From state 1 the first result is 16838.
int kx5_rand()
{
    s_state = s_state * 1103515245u + 12345u;
    return int((s_state >> 16) & 0x7fff);
}

void kx5_srand(uint32_t seed)
{
    s_state = seed;
}

// Coordinates and width are in pixels, pitches in bytes. Returns 0 only for a null pointer; a
// height of 0 or less copies nothing and still returns 1.
int kx5_blit16(const uint8_t* src, int32_t src_x, int32_t src_y, int32_t width, int32_t height,
               int32_t src_pitch, uint8_t* dst, int32_t dst_x, int32_t dst_y, int32_t dst_pitch)
{
    if (!src || !dst)
        return 0;
    const uint8_t* s = src + ptrdiff_t(src_pitch) * src_y + 2 * ptrdiff_t(src_x);
    uint8_t* d = dst + ptrdiff_t(dst_pitch) * dst_y + 2 * ptrdiff_t(dst_x);
    size_t bytes = 2 * size_t(uint32_t(width) & 0x7fffffffu);
    for (int32_t row = 0; row < height; row++) {
        // memmove, because source and destination may overlap within a row.
        memmove(d, s, bytes);
        s += src_pitch;
        d += dst_pitch;
    }
    return 1;
}

uint64_t b_frame_timer_update(const uint32_t*, int)
{
    uint32_t now = frame_now();
    // The initializers are positional and must follow the field order of frame_timer_state.
    frame_timer_state s{g_rd32(GAME_FRAME_TIME), g_rd32(GAME_FRAME_TIME2), g_rd32(GAME_FRAME_PERIOD),
                        g_rd32(GAME_FPS_CAP),    g_rd32(GAME_FRAME_COUNT), g_rd32(GAME_FPS),
                        g_rd32(GAME_FPS_PREV),   g_rd32(GAME_FPS_MEASURED), g_rd32(GAME_TICKS60)};
    frame_timer_update(&s, now);
    g_wr32(GAME_FRAME_TIME, s.time);
    g_wr32(GAME_FRAME_TIME2, s.time_copy);
    g_wr32(GAME_FRAME_PERIOD, s.period);
    g_wr32(GAME_FPS_CAP, s.rate_cap);
    g_wr32(GAME_FRAME_COUNT, s.count);
    g_wr32(GAME_FPS, s.fps);
    g_wr32(GAME_FPS_PREV, s.prev_fps);
    g_wr32(GAME_FPS_MEASURED, s.measured);
    g_wr32(GAME_TICKS60, s.ticks60);
    kx5_set_frame_ticks60(uint32_t(int16_t(s.ticks60)));
    kx5_set_frame_fps(int32_t(s.fps));
    return 0;
}

uint64_t b_frame_tics_to_rate(const uint32_t* w, int n)
{
    frame_timer_state s{};
    // The cap is the only field frame_tics_to_rate reads, so the rest stay zero.
    s.rate_cap = g_rd32(GAME_FPS_CAP);
    return uint32_t(frame_tics_to_rate(&s, rt_arg(w, n, 0)));
}

uint64_t b_crt_rand(const uint32_t*, int)
{
    return uint32_t(kx5_rand());
}

uint64_t b_crt_srand(const uint32_t* w, int n)
{
    kx5_srand(rt_arg(w, n, 0));
    return 0;
}

// The guest form of kx5_blit16: rows are reached by guest address, so a
// rectangle reaching past the block is cut there.
uint64_t b_blit16(const uint32_t* w, int n)
{
    uint32_t src = rt_arg(w, n, 0), dst = rt_arg(w, n, 6);
    if (!src || !dst)
        return 0;
    int32_t height = int32_t(rt_arg(w, n, 4));
    uint32_t src_pitch = rt_arg(w, n, 5), dst_pitch = rt_arg(w, n, 9);
    // Unsigned arithmetic wraps, so negative coordinates and pitches still work: an x of -1 adds
    // 0xFFFFFFFE, which steps back 2 bytes.
    uint32_t s = src + src_pitch * rt_arg(w, n, 2) + 2 * rt_arg(w, n, 1);
    uint32_t d = dst + dst_pitch * rt_arg(w, n, 8) + 2 * rt_arg(w, n, 7);
    size_t bytes = 2 * size_t(rt_arg(w, n, 3) & 0x7fffffffu);
    for (int32_t row = 0; row < height; row++) {
        g_move(d, s, bytes);
        s += src_pitch;
        d += dst_pitch;
    }
    return 1;
}

// Words from the third on are the variadic arguments. They are copied to consecutive guest words,
// because the formatter takes their guest address; with no arguments one word is still reserved.
uint64_t b_crt_sprintf(const uint32_t* w, int n)
{
    uint32_t arg_len = n >= 3 ? uint32_t(n - 1) * 4 : 4;
    uint32_t args = rt_frame_push(arg_len);
    for (int i = 2; i < n; i++)
        g_wr32(args + uint32_t(i - 2) * 4, w[i]);
    uint32_t frame = rt_frame_push(2048);
    rt_callbacks cb = rt_callbacks_for(frame);
    if (!sprintf_fn)
        rt_stop("no binding for", 0x4b27e6);
    uint32_t len = sprintf_fn(&cb, rt_arg(w, n, 0), rt_arg(w, n, 1), args);
    // Frames are popped in the reverse order of their pushes.
    rt_frame_pop(2048);
    rt_frame_pop(arg_len);
    return len;
}

// Must be called before the game's first sprintf, since b_crt_sprintf stops when no formatter is
// set.
void core_rt_set_sprintf(core_rt_sprintf_fn fn)
{
    sprintf_fn = fn;
}

RT_BIND_TABLE(core_rt)
{
    // The frame log gets a function rather than a value, so it can read the generator's current
    // state.
    frame_log_watch("rand", [] { return s_state; });
    rt_bind(0x4899c2, b_crt_rand, "crt_rand");
    rt_bind(0x4899e6, b_crt_srand, "crt_srand");
    rt_bind(0x4930ac, b_frame_timer_update, "frame_timer_update");
    rt_bind(0x493274, b_frame_tics_to_rate, "frame_tics_to_rate");
    rt_bind(0x497854, b_blit16, "blit16");
    rt_bind(0x4b27e6, b_crt_sprintf, "crt_sprintf");
    rt_bind(0x4cabbd, b_ret0, "crt_exit_unhook_flush");
    rt_bind(0x4cb299, b_ret0, "crt_exit_finalizers");
}
