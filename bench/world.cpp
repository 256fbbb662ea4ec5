// One world step of a full arena (two human and nine computer cars, eleven
// car object slots) with callbacks that do nothing, beside a copy of the
// match block it works in.
#include "game/cars/car.h"
#include "game/match/world_step.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace world_bench {
namespace {

std::vector<uint8_t> objects(4 * 256);

uint32_t nothing(void*, const uint32_t*, int, int32_t*, int) { return 1; }

void* resolve(void*, uint32_t address, uint32_t size)
{
    const uint32_t at = address - 0x1000;
    return at + size <= objects.size() ? objects.data() + at : nullptr;
}

void put32(std::vector<uint8_t>& m, uint32_t a, uint32_t v) { memcpy(m.data() + (a - WORLD_MATCH_BLOCK), &v, 4); }

std::vector<uint8_t> arena()
{
    std::vector<uint8_t> m(WORLD_MATCH_BLOCK_SIZE);
    put32(m, world::MODE, 1);
    put32(m, CAR_HUMAN_COUNT, 2);
    put32(m, CAR_AI_COUNT, 9);
    put32(m, world::SLOT_COUNT, 11);
    for (uint32_t i = 0; i < 2; i++) {
        put32(m, world::HUMAN_OBJECTS + 4 * i, 0x1000);
        put32(m, car_human_at(int(i)) + 312 + 160, 100);
        put32(m, car_human_at(int(i)) + 1764, 1000 * i);
    }
    for (uint32_t j = 0; j < 9; j++) {
        put32(m, world::AI_OBJECTS + 4 * j, 0x1100);
        put32(m, car_ai_at(int(j)) + 1260 + 160, 100);
        put32(m, car_ai_at(int(j)) + 1832, 300 * j);
        put32(m, car_ai_at(int(j)) + 40, 5000 + j);
    }
    for (uint32_t s = 0; s < 11; s++) {
        m[world::SLOT_KIND + s - WORLD_MATCH_BLOCK] = s < 2 ? 0 : 1;
        put32(m, world::SLOT_CAR + 4 * s, s < 2 ? s : s - 2);
    }
    return m;
}

void BM_world_update(benchmark::State& state)
{
    std::vector<uint8_t> match = arena();
    int32_t latch = 1;
    world_env e{match.data(), &latch, resolve, {}, nullptr};
    for (world_cb& cb : e.cb)
        cb = nothing;
    for (auto _ : state) {
        world_update(&e);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_world_update);

void BM_world_baseline_copy(benchmark::State& state)
{
    const std::vector<uint8_t> match = arena();
    std::vector<uint8_t> copy(match.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(copy.data());
        memcpy(copy.data(), match.data(), match.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_world_baseline_copy);

} // namespace
} // namespace world_bench
