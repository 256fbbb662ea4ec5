// One frame of a car's four wheel probes over a zone of eight ramp tiles
// (update and finish for each), beside a copy of the same probe block.
#include "game/cars/car_record.h"
#include "game/terrain/ground_probes.h"
#include "host/runtime/guest_mem.h"
#include "kit/terrain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace physics_bench {
namespace {

const probe_block PROBES = car_record(human_car_at(0)).probes();

void arena()
{
    kit::terrain t;
    t.zone(0, {.x = -4000, .y = -4000, .width = 8000, .depth = 8000});
    for (int i = 0; i < 8; i++)
        t.tile(i, kit::flat_tile(-4000 + 1000 * i, -4000, 1000, 8000, int16_t(10 * i)));
    t.tiles_of(0, 0, 7);
    PROBES.header().step_limit() = 48;
    for (int i = 0; i < 4; i++)
        PROBES.wheel(i).x() = 100 * i;
}

void BM_wheel_probes_frame(benchmark::State& state)
{
    rt_mem_reserve();
    arena();
    const terrain_ctx ctx = terrain_ctx_loaded();
    for (auto _ : state) {
        for (int i = 0; i < 4; i++) {
            const uint32_t probe = PROBES.wheel(i).address();
            const int r = rmp_probe_update(&ctx, PROBES.address(), probe);
            rmp_probe_finish(704, 704, probe, r != 0);
        }
        benchmark::ClobberMemory();
    }
    rt_mem_release();
}
BENCHMARK(BM_wheel_probes_frame);

void BM_wheel_probes_baseline_copy(benchmark::State& state)
{
    std::vector<uint8_t> a(probe_block::size, 1), b(probe_block::size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data());
        memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_wheel_probes_baseline_copy);

} // namespace
} // namespace physics_bench
