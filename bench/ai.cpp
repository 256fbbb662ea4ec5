// The computer drivers: one route choice through its binding (the environment
// refilled from guest memory, the target found, the links weighed) and one
// spin hit, beside an rt_call of a trivial function.
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/env.h"
#include "kit/pe_builder.h"
#include "kit/route.h"

#include <benchmark/benchmark.h>

#include <vector>

void rt_bind_ai();
void rt_bind_gameplay2();

namespace {

constexpr uint32_t CHOOSE_NEXT = 0x4334c8, SPIN_HIT = 0x421920, TRIVIAL = 0x4d0000;
constexpr uint32_t AI_CAR = 0x50760c, HUMAN = 0x5030a8;

uint64_t nothing(const uint32_t*, int) { return 0; }
uint64_t first_word(const uint32_t* w, int n) { return rt_arg(w, n, 0); }

struct ai_bench {
    kit::test_env env;
    kit::temp_dir data;

    ai_bench()
    {
        rt_mem_reserve();
        env.set("KX5_DATA", data.path.c_str());
        kit::game_image().write(data.file("KX5.EXE"));
        kit::write_sintab(data.file("SINTAB.DAT"));
        rt_binds_clear();
        rt_bind_ai();
        rt_bind_gameplay2();
        rt_bind(0x474508, nothing, "game_get_event_type");
        rt_bind(TRIVIAL, first_word, "first_word");
        g_wr16(GAME_TICKS60, 1);
        // A node of four links in zone 0, the target in zone 0 as well.
        std::vector<kit::route_point> nodes = {{0, 0, 0, 0, {{1, 0}, {2, 0}, {3, 0}, {4, 0}}}};
        for (int i = 1; i <= 4; i++)
            nodes.push_back({1000 * i, 500 * i, 0, 0, {{0, 0}}});
        kit::write_route(nodes);
        g_wr32(0x5075e0, 1);
        g_wr32(HUMAN + 472, 100);
        g_wr32(0x502fb4, uint32_t(-1));
        g_wr8(AI_CAR + 1, 1);
        rt_call(TRIVIAL, nullptr, 0); // the look-up is built before the timing
    }
};

void BM_ai_choose_next_node(benchmark::State& state)
{
    ai_bench b;
    const uint32_t words[2] = {AI_CAR, uint32_t(-1)};
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(CHOOSE_NEXT, words, 2));
}
BENCHMARK(BM_ai_choose_next_node);

void BM_ai_spin_hit(benchmark::State& state)
{
    ai_bench b;
    const uint32_t words[4] = {AI_CAR, 0, 0, 0};
    for (auto _ : state) {
        g_wr8(AI_CAR + 104 + 11, 0); // not yet spinning
        benchmark::DoNotOptimize(rt_call(SPIN_HIT, words, 4));
    }
}
BENCHMARK(BM_ai_spin_hit);

void BM_ai_rt_call_baseline(benchmark::State& state)
{
    ai_bench b;
    const uint32_t word = 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(TRIVIAL, &word, 1));
}
BENCHMARK(BM_ai_rt_call_baseline);

} // namespace
