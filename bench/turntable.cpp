// One frame of a turntable model: the record's parts, place and turn brought
// into its scene object (the engine's calls answered at once), beside a
// memcpy of the record's bytes and six plain indirect calls.
#include "game/shell/context.h"
#include "game/shell/turntable.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace turntable_bench {
namespace {

constexpr uint32_t RECORD = 0x1100000, OBJECT = 0x1101000;

uint64_t answer_at_once(void*, uint32_t, int, const uint32_t*)
{
    return OBJECT;
}

ShellContext turntable_context()
{
    if (!rt_mem_reserved())
        rt_mem_reserve();
    sh_context_reset();
    ShellContext c = *sh_context();
    c.call = answer_at_once;
    g_fill(RECORD, 0, 600);
    const turntable_record record{RECORD};
    record.enable() = 1;
    record.object() = OBJECT;
    record.part_count() = 4;
    record.camera_distance() = -2;
    return c;
}

void BM_turntable_frame(benchmark::State& state)
{
    const ShellContext c = turntable_context();
    uint16_t angle = 0;
    for (auto _ : state) {
        turntable_record{RECORD}.angle_y() = int16_t(angle += 16);
        sh_model_display_update(&c, RECORD, 0);
    }
}
BENCHMARK(BM_turntable_frame);

void BM_turntable_baseline_memcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(560, 1), to(560);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_turntable_baseline_memcpy);

void BM_turntable_baseline_six_calls(benchmark::State& state)
{
    const ShellContext c = turntable_context();
    const uint32_t word = 0;
    for (auto _ : state)
        for (int k = 0; k < 6; k++) {
            auto fn = c.call;
            benchmark::DoNotOptimize(fn);
            benchmark::DoNotOptimize(fn(c.user, 0, 1, &word));
        }
}
BENCHMARK(BM_turntable_baseline_six_calls);

} // namespace
} // namespace turntable_bench
