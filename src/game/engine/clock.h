// The engine clock in microseconds (performance counter, or the multimedia
// timer without one) and the accessors of the frame state.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The frame state and the clock's words are the game library's (core_rt.h,
// kx5math.h); the engine adds the multimedia timer's resolution.
constexpr uint32_t EN_TIMER_RES = 0xa0366c;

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
