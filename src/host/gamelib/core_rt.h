// The game library's frame timer, random numbers and 16-bit blit, and its
// binding table core_rt.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The game's frame state in guest memory (ticks60 and fps: kx5math.h).
constexpr uint32_t GAME_FPS_PREV = 0x4e8308;
constexpr uint32_t GAME_FPS_MEASURED = 0x4e830c;
constexpr uint32_t GAME_FRAME_COUNT = 0xa0364c;
constexpr uint32_t GAME_FRAME_PERIOD = 0xa03650;
constexpr uint32_t GAME_FRAME_TIME = 0xa03654;
constexpr uint32_t GAME_FRAME_TIME2 = 0xa03658;
constexpr uint32_t GAME_FPS_CAP = 0xa0365c;
constexpr uint32_t GAME_PERF_US = 0xa03660;     // f64: microseconds per counter count
constexpr uint32_t GAME_PERF_ON = 0xa03668;     // non-zero while the counter is used
constexpr uint32_t GAME_PERF_HI_SCALE = 0x4e2e60; // f64: factor of the counter's high word
constexpr uint32_t GAME_QPC_SLOT = 0xc902f0;    // QueryPerformanceCounter import slot
constexpr uint32_t GAME_TIMEGETTIME_SLOT = 0xc90640;

struct frame_timer_state {
    uint32_t time;
    uint32_t time_copy;
    uint32_t period;   // microseconds
    uint32_t rate_cap; // the configured frame rate
    uint32_t count;
    uint32_t fps;
    uint32_t prev_fps;
    uint32_t measured;
    uint32_t ticks60;
};

// One frame's update at time now (microseconds, wrapping); returns ticks60.
uint32_t frame_timer_update(frame_timer_state* state, uint32_t now);
// The frame rate of a frame period in microseconds.
int frame_tics_to_rate(const frame_timer_state* state, uint32_t period);

// The game library's one random sequence: 0..32767.
int kx5_rand();
void kx5_srand(uint32_t seed);

// Copies a rectangle of 16-bit pixels; pitches in bytes. 0 when either
// buffer is null, else 1. No clipping.
int kx5_blit16(const uint8_t* src, int32_t src_x, int32_t src_y, int32_t width, int32_t height,
               int32_t src_pitch, uint8_t* dst, int32_t dst_x, int32_t dst_y, int32_t dst_pitch);

// Guest adapters of the table core_rt: frame_timer_update 0x4930ac,
// frame_tics_to_rate 0x493274, crt_rand 0x4899c2, crt_srand 0x4899e6,
// blit16 0x497854.
uint64_t b_frame_timer_update(const uint32_t* w, int n);
uint64_t b_frame_tics_to_rate(const uint32_t* w, int n);
uint64_t b_crt_rand(const uint32_t* w, int n);
uint64_t b_crt_srand(const uint32_t* w, int n);
uint64_t b_blit16(const uint32_t* w, int n);
// The game's sprintf (0x4b27e6), bound by core_rt: it passes the variadic
// words in a guest frame to the platform library's sprintf, which that
// library sets here; without it the call stops as one that has no binding.
uint64_t b_crt_sprintf(const uint32_t* w, int n);
typedef uint32_t (*core_rt_sprintf_fn)(const rt_callbacks* cb, uint32_t buffer, uint32_t format, uint32_t args);
void core_rt_set_sprintf(core_rt_sprintf_fn fn);
