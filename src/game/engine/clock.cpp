/*
 * Picks a time source in timer_init and then reads it as microseconds. The set-up leaves perf_on
 * and perf_us behind, and both clock functions rely on them through read_clock, so timer_init has
 * to run first. The remaining functions hand out frame words and truncate doubles.
 */
#include "game/engine/clock.h"

#include "game/engine/calls.h"
#include "game/engine/display.h"
#include "game/engine/win32_records.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <cmath>
#include <cstring>

namespace {

namespace w = clock_words;
// The set-up's frame: the counter's frequency, then the timer's capabilities.
constexpr uint32_t F_FREQUENCY = 0, F_CAPS = 8;

// The result is the low 32 bits of the microsecond count, so it wraps after about 71.6 minutes;
// elapsed time needs an unsigned difference.
uint32_t read_clock(const rt_callbacks* cb, const guest::ref<double>& high_weight)
{
    if (w::perf_on == 0)
        return en_win(cb, "timeGetTime") * 1000u;
    const win32::large_integer pair{cb->frame};
    // The answer is stored back, so after a failure the next reading uses timeGetTime.
    w::perf_on = en_win(cb, "QueryPerformanceCounter", {pair.address()});
    const double v = (double(pair.high_part()) * high_weight + double(pair.low_part())) * w::perf_us;
    const double t = std::trunc(v);
    // Written as a negated range so that NaN, which fails both comparisons, also returns 0; the
    // cast below is undefined outside this range.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return 0;
    return uint32_t(uint64_t(int64_t(t)));
}

} // namespace

double en_rd_double(uint32_t address)
{
    return guest::ref<double>{address};
}

double float_round(double x)
{
    if (std::fabs(x) >= 4503599627370496.0) // 2^52
        return x;
    return std::trunc(x);
}

uint32_t en_double_to_i32(double x)
{
    const double t = float_round(x);
    // -1.9 truncates to -1 and returns 0xffffffff, while 3000000000.0 and NaN take this exit.
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return 0x80000000u;
    return uint32_t(int32_t(t));
}

uint32_t timer_init(const rt_callbacks* cb)
{
    w::frame_count = 0;
    const uint32_t rate = en_call(cb, gf::ddraw_get_refresh_rate, EN_DISPLAY);
    w::fps_cap = rate ? rate : 60;
    const win32::large_integer pair{cb->frame + F_FREQUENCY};
    const uint32_t found = en_win(cb, "QueryPerformanceFrequency", {pair.address()});
    w::perf_on = found;
    if (found) {
        const double f = double(pair.high_part()) * w::freq_high + double(pair.low_part());
        w::perf_us = f;
        if (f <= 0)
            w::perf_on = 0;
        else
            w::perf_us = w::scale / f;
    }
    // Reached both when no counter was found and when its frequency was not positive.
    if (w::perf_on == 0) {
        const win32::timecaps caps{cb->frame + F_CAPS};
        en_win(cb, "timeGetDevCaps", {caps.address(), win32::timecaps::size});
        const uint32_t lo = caps.period_min(), hi = caps.period_max();
        // Takes the smallest period offered, but at least 1 and at most the maximum: a minimum of
        // 0 with a maximum of 16 gives 1.
        uint32_t r = lo ? lo : 1;
        if (hi < r)
            r = hi;
        w::timer_res = r;
        en_win(cb, "timeBeginPeriod", {r});
    }
    return 0;
}

uint32_t clock_us(const rt_callbacks* cb)
{
    return read_clock(cb, w::clock_high);
}

uint32_t clock_us_mark(const rt_callbacks* cb)
{
    const uint32_t r = read_clock(cb, w::mark_high);
    w::frame_time = r;
    return r;
}

uint32_t frame_ticks(const rt_callbacks*)
{
    return w::ticks60;
}

uint32_t frame_get_fps(const rt_callbacks*)
{
    return w::fps;
}

uint32_t frame_parity(const rt_callbacks*)
{
    return w::frame_count;
}

uint32_t timer_check_timeout(const rt_callbacks* cb)
{
    const uint32_t a = en_call(cb, gf::carsys_input_mouse_button) & 0xff;
    const uint32_t b = en_call(cb, gf::carsys_session_mode) & 0xff;
    const uint32_t c = en_call(cb, gf::first_key) & 0xff;
    return a | b | c;
}
