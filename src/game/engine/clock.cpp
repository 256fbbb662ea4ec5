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

constexpr uint32_t D_FREQ_HIGH = 0x4e2e48, D_SCALE = 0x4e2e50, D_CLOCK_HIGH = 0x4e2e58, D_MARK_HIGH = 0x4e2e68;
// The set-up's frame: the counter's frequency, then the timer's capabilities.
constexpr uint32_t F_FREQUENCY = 0, F_CAPS = 8;

void wr_double(uint32_t address, double v)
{
    uint64_t bits;
    memcpy(&bits, &v, 8);
    g_wr64(address, bits);
}

uint32_t read_clock(const rt_callbacks* cb, uint32_t high_weight)
{
    if (g_rd32(GAME_PERF_ON) == 0)
        return en_win(cb, "timeGetTime") * 1000u;
    const uint32_t pair = cb->frame;
    g_wr32(GAME_PERF_ON, en_win(cb, "QueryPerformanceCounter", {pair}));
    const double v = (double(int32_t(g_rd32(pair + LI_HIGH))) * en_rd_double(high_weight) +
                      double(g_rd32(pair + LI_LOW))) *
                     en_rd_double(GAME_PERF_US);
    const double t = std::trunc(v);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return 0;
    return uint32_t(uint64_t(int64_t(t)));
}

} // namespace

double en_rd_double(uint32_t address)
{
    uint64_t bits = g_rd64(address);
    double v;
    memcpy(&v, &bits, 8);
    return v;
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
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return 0x80000000u;
    return uint32_t(int32_t(t));
}

uint32_t timer_init(const rt_callbacks* cb)
{
    g_wr32(GAME_FRAME_COUNT, 0);
    const uint32_t rate = en_call(cb, gf::ddraw_get_refresh_rate, EN_DISPLAY);
    g_wr32(GAME_FPS_CAP, rate ? rate : 60);
    const uint32_t pair = cb->frame + F_FREQUENCY;
    const uint32_t found = en_win(cb, "QueryPerformanceFrequency", {pair});
    g_wr32(GAME_PERF_ON, found);
    if (found) {
        const double f =
            double(int32_t(g_rd32(pair + LI_HIGH))) * en_rd_double(D_FREQ_HIGH) + double(g_rd32(pair + LI_LOW));
        wr_double(GAME_PERF_US, f);
        if (f <= 0)
            g_wr32(GAME_PERF_ON, 0);
        else
            wr_double(GAME_PERF_US, en_rd_double(D_SCALE) / f);
    }
    if (g_rd32(GAME_PERF_ON) == 0) {
        const uint32_t caps = cb->frame + F_CAPS;
        en_win(cb, "timeGetDevCaps", {caps, TC_BYTES});
        const uint32_t lo = g_rd32(caps + TC_PERIOD_MIN), hi = g_rd32(caps + TC_PERIOD_MAX);
        uint32_t r = lo ? lo : 1;
        if (hi < r)
            r = hi;
        g_wr32(EN_TIMER_RES, r);
        en_win(cb, "timeBeginPeriod", {r});
    }
    return 0;
}

uint32_t clock_us(const rt_callbacks* cb)
{
    return read_clock(cb, D_CLOCK_HIGH);
}

uint32_t clock_us_mark(const rt_callbacks* cb)
{
    const uint32_t r = read_clock(cb, D_MARK_HIGH);
    g_wr32(GAME_FRAME_TIME, r);
    return r;
}

uint32_t frame_ticks(const rt_callbacks*)
{
    return g_rd16(GAME_TICKS60);
}

uint32_t frame_get_fps(const rt_callbacks*)
{
    return g_rd32(GAME_FPS);
}

uint32_t frame_parity(const rt_callbacks*)
{
    return g_rd32(GAME_FRAME_COUNT);
}

uint32_t timer_check_timeout(const rt_callbacks* cb)
{
    const uint32_t a = en_call(cb, gf::carsys_input_mouse_button) & 0xff;
    const uint32_t b = en_call(cb, gf::carsys_session_mode) & 0xff;
    const uint32_t c = en_call(cb, gf::first_key) & 0xff;
    return a | b | c;
}
