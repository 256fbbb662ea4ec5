// The engine clock in microseconds (performance counter, or the multimedia
// timer without one) and the accessors of the frame state.
#pragma once
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The frame state and the clock's words are the game library's (core_rt.h,
// kx5math.h); the engine adds the multimedia timer's resolution.
constexpr uint32_t EN_TIMER_RES = 0xa0366c;

// Those words, typed: the frame count, the frame's time, the frame-rate cap,
// microseconds per counter count, whether the counter is used, the timer's
// resolution, the 60 Hz ticks and the frame rate.
namespace clock_words {
constexpr guest::ref<uint32_t> frame_count{GAME_FRAME_COUNT}, frame_time{GAME_FRAME_TIME}, fps_cap{GAME_FPS_CAP},
    perf_on{GAME_PERF_ON}, timer_res{EN_TIMER_RES}, fps{GAME_FPS};
constexpr guest::ref<double> perf_us{GAME_PERF_US};
constexpr guest::ref<uint16_t> ticks60{GAME_TICKS60};
// The game's constants: the weights of the counter's high word for the
// frequency, the clock and the mark, and the scale that turns the frequency
// into microseconds per count.
constexpr guest::ref<double> freq_high{0x4e2e48}, scale{0x4e2e50}, clock_high{0x4e2e58}, mark_high{0x4e2e68};
} // namespace clock_words

uint32_t timer_init(const rt_callbacks* cb);
uint32_t clock_us(const rt_callbacks* cb);
uint32_t clock_us_mark(const rt_callbacks* cb);
uint32_t frame_ticks(const rt_callbacks* cb);
uint32_t frame_get_fps(const rt_callbacks* cb);
uint32_t frame_parity(const rt_callbacks* cb);
uint32_t timer_check_timeout(const rt_callbacks* cb);

// x truncated toward zero with its sign kept; magnitudes of 2^52 and more
// are whole already and come back unchanged.
double float_round(double x);
// A double truncated to a signed 32-bit integer; 0x80000000 when it does not fit.
uint32_t en_double_to_i32(double x);
// The game's doubles in its own data.
double en_rd_double(uint32_t address);
