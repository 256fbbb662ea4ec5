// The sprite effects' drawing with all 150 sprites and 20 particles alive,
// every engine call answered by a function that only counts, beside the same
// number of plain indirect calls. Counter "x_calls" is the time over the baseline's.
#include "game/world/effects_draw.h"
#include "game/cars/weapon_pools.h"
#include "host/runtime/guest_mem.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace effects_draw_bench {
namespace {

// Times the drawing of the sprite effects and particles against bare indirect calls. All engine
// calls go through the environment to count_call, so one untimed frame shows how many a frame
// makes. Each timed iteration then makes that many plain calls and draws the frame once, adding up
// the two times separately.
constexpr uint32_t ANIM = 0x600000, PRIM = 0x610000;

double now_ns()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint64_t calls;
uint32_t count_call(void*, uint32_t, const uint32_t*, int)
{
    calls++;
    return 0;
}

using counter_fn = uint32_t (*)(void*, uint32_t, const uint32_t*, int);
// Being volatile, the pointer is read again for each call, so the compiler cannot inline the
// function or drop the loop.
counter_fn volatile plain = count_call;

void BM_FxSpritesDraw(benchmark::State& state)
{
    rt_mem_reserve();
    // The remainders mix the cases: sprite 9 gets counter 9, is coloured and has draw mode 8,
    // while sprite 10 is not coloured and has mode 1.
    for (int i = 0; i < fx_sprite::COUNT; i++) {
        const uint32_t s = fx_sprite::at(i);
        g_wr8(s + fx_sprite::COUNTER, uint8_t(i % 16));
        g_wr8(s + fx_sprite::TICKS_PER_FRAME, 2);
        g_wr8(s + fx_sprite::SIZE_CODE, 8);
        g_wr8(s + fx_sprite::COLOURED, uint8_t(i & 1));
        g_wr8(s + fx_sprite::DRAW_MODE, uint8_t(i % 3 == 0 ? 8 : 1));
        g_wr32(s + fx_sprite::FRAMES, ANIM);
    }
    for (int i = 0; i < impact_particle::COUNT; i++) {
        g_wr32(impact_particle::at(i) + impact_particle::LIFE, 5);
        g_wr32(impact_particle::at(i) + impact_particle::ANIMATION, ANIM);
    }
    const cb_env env = {count_call, nullptr};
    calls = 0;
    cb_fx_sprites_draw(&env, PRIM, 0, 0);
    cb_fx_particles_draw(&env, PRIM, 0);
    // Kept apart because the baseline's calls raise the same counter.
    const uint64_t per_frame = calls;
    double base = 0, total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        double t0 = now_ns();
        for (uint64_t k = 0; k < per_frame; k++)
            plain(nullptr, uint32_t(k), nullptr, 0);
        base += now_ns() - t0;
        t0 = now_ns();
        cb_fx_sprites_draw(&env, PRIM, 0, 0);
        cb_fx_particles_draw(&env, PRIM, 0);
        total += now_ns() - t0;
        n++;
    }
    state.counters["calls"] = double(per_frame);
    // The benchmark's own reported time covers both halves, so only this ratio sets the drawing
    // apart.
    state.counters["x_calls"] = base > 0 ? total / base : 0;
    rt_mem_release();
}
BENCHMARK(BM_FxSpritesDraw);

} // namespace
} // namespace effects_draw_bench
