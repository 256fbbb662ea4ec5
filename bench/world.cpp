// One world step of a full arena (two human and nine computer cars, eleven
// car object slots) with callbacks that do nothing, beside a copy of the
// match block it works in.
#include "game/cars/car.h"
#include "game/match/world_step.h"
#include "host/runtime/guest_mem.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace world_bench {
namespace {

uint32_t nothing(void*, const uint32_t*, int, int32_t*, int) { return 1; }

// The arena's cars and slots where the game keeps them: health at stats +160,
// x at motion +32, a computer car's target distance at +40.
void arena()
{
    g_wr32(world::MODE, 1);
    g_wr32(CAR_HUMAN_COUNT, 2);
    g_wr32(CAR_AI_COUNT, 9);
    g_wr32(world::SLOT_COUNT, 11);
    for (uint32_t i = 0; i < 2; i++) {
        g_wr32(world::HUMAN_OBJECTS + 4 * i, 0x1000);
        g_wr32(car_human_at(int(i)) + 312 + 160, 100);
        g_wr32(car_human_at(int(i)) + 1764, 1000 * i);
    }
    for (uint32_t j = 0; j < 9; j++) {
        g_wr32(world::AI_OBJECTS + 4 * j, 0x1100);
        g_wr32(car_ai_at(int(j)) + 1260 + 160, 100);
        g_wr32(car_ai_at(int(j)) + 1832, 300 * j);
        g_wr32(car_ai_at(int(j)) + 40, 5000 + j);
    }
    for (uint32_t s = 0; s < 11; s++) {
        g_wr8(world::SLOT_KIND + s, s < 2 ? 0 : 1);
        g_wr32(world::SLOT_CAR + 4 * s, s < 2 ? s : s - 2);
    }
    g_wr32(WORLD_VIEW_LATCH, 1);
}

void BM_world_update(benchmark::State& state)
{
    rt_mem_reserve();
    arena();
    world_env e{{}, nullptr};
    for (world_cb& cb : e.cb)
        cb = nothing;
    for (auto _ : state) {
        world_update(&e);
        benchmark::ClobberMemory();
    }
    rt_mem_release();
}
BENCHMARK(BM_world_update);

void BM_world_baseline_copy(benchmark::State& state)
{
    rt_mem_reserve();
    arena();
    const uint8_t* match = g_span(WORLD_MATCH_BLOCK, WORLD_MATCH_BLOCK_SIZE).data();
    std::vector<uint8_t> copy(WORLD_MATCH_BLOCK_SIZE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(copy.data());
        memcpy(copy.data(), match, copy.size());
        benchmark::ClobberMemory();
    }
    rt_mem_release();
}
BENCHMARK(BM_world_baseline_copy);

} // namespace
} // namespace world_bench
