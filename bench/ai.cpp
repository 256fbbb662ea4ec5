// The computer drivers: one route choice through its binding (the environment
// refilled from guest memory, the target found, the links weighed) and one
// spin hit, beside an rt_call of a trivial function.
#include "game/ai/driver_env.h"
#include "game/ai/driver_frame.h"
#include "game/cars/ai_car.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/env.h"
#include "mkgame/pe_builder.h"
#include "kit/route.h"

#include <benchmark/benchmark.h>

#include <vector>

void rt_bind_ai();
void rt_bind_gameplay2();

namespace ai_bench {
namespace {

constexpr uint32_t CHOOSE_NEXT = 0x4334c8, SPIN_HIT = 0x421920, TRIVIAL = 0x4d0000;
constexpr uint32_t AI_CAR = 0x50760c;

uint64_t nothing(const uint32_t*, int) { return 0; }
uint64_t first_word(const uint32_t* w, int n) { return rt_arg(w, n, 0); }
int empty_calls = 0;
uint64_t counted(const uint32_t*, int)
{
    empty_calls++;
    return 0;
}

struct ai_bench {
    kit::test_env env;
    kit::temp_dir data;

    ai_bench()
    {
        rt_mem_reserve();
        env.set("KX5_DATA", data.path.c_str());
        mkgame::game_image().write(data.file("KX5.EXE"));
        mkgame::write_sintab(data.file("SINTAB.DAT"));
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
        human_car_count = 1;
        car_record(human_car_at(0)).stats().health() = 100;
        computer_targets[0] = -1;
        ai_car_at(0).mode() = 1;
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
        car_record(ai_car_at(0)).controls().a_wheel_airborne() = 0; // not yet spinning
        benchmark::DoNotOptimize(rt_call(SPIN_HIT, words, 4));
    }
}
BENCHMARK(BM_ai_spin_hit);

constexpr uint32_t CAR_UPDATE = 0x422e08;

// Nine computer cars chasing the human car, with their weapon choice and
// handler; every other game function an empty one; the baseline makes as many calls of an empty
// function as one such frame makes of them.
struct frame_bench : ai_bench {
    int calls = 0;
    frame_bench()
    {
        for (int s = 0; s < AIC_SLOTS; s++)
            if (!rt_fn(aic_guest[s]))
                rt_bind(aic_guest[s], counted, "empty");
        // What the weapon handler runs: the special weapon, its trigger, the guns and the sound stops.
        for (uint32_t a : {0x4401fcu, 0x44342cu, 0x443c9cu, 0x46f860u, 0x46f898u, 0x46feb0u, 0x4469bcu})
            if (!rt_fn(a))
                rt_bind(a, counted, "empty");
        // What the weapon fire reaches.
        for (uint32_t a : {0x45ae24u, 0x45ae2cu, 0x45afc8u, 0x45c20cu, 0x45c1f4u, 0x4931d4u, 0x46fca0u, 0x444004u,
                           0x448118u, 0x411dbcu, 0x45afb4u, 0x45b078u, 0x45afbcu, 0x45b080u, 0x42cba8u, 0x410878u,
                           0x45133cu, 0x421920u, 0x450984u, 0x415bc4u, 0x46f990u, 0x46f988u, 0x46f8b0u, 0x473568u,
                           0x46cc54u, 0x46f980u, 0x46f974u, 0x448de4u, 0x449048u})
            if (!rt_fn(a))
                rt_bind(a, counted, "empty");
        computer_car_count = 9;
        for (int i = 0; i < 9; i++) {
            const ai_car ai = ai_car_at(i);
            const car_record car = ai;
            ai.active() = 1;
            ai.mode() = 1;
            ai.index() = int16_t(i);
            computer_targets[size_t(i)] = -1;
            car.motion().x() = 300 * i;
            car.stats().fps() = 60;
            car.stats().health_base() = 100;
            car.stats().health() = 100;
            car.stats().lock() = 100;
        }
        car_record(human_car_at(0)).motion().y() = 3000;
        empty_calls = 0;
        run();
        calls = empty_calls;
    }
    static void run()
    {
        for (uint32_t i = 0; i < 9; i++) {
            const uint32_t car = AI_CAR + 2176 * i;
            rt_call(CAR_UPDATE, &car, 1);
        }
    }
};

void BM_ai_nine_car_frame(benchmark::State& state)
{
    frame_bench b;
    for (auto _ : state)
        frame_bench::run();
    state.counters["empty_calls"] = b.calls;
}
BENCHMARK(BM_ai_nine_car_frame);

void BM_ai_nine_car_frame_baseline(benchmark::State& state)
{
    frame_bench b;
    const uint32_t word = 7;
    for (auto _ : state)
        for (int i = 0; i < b.calls; i++)
            benchmark::DoNotOptimize(rt_call(TRIVIAL, &word, 1));
    state.counters["empty_calls"] = b.calls;
}
BENCHMARK(BM_ai_nine_car_frame_baseline);

void BM_ai_rt_call_baseline(benchmark::State& state)
{
    ai_bench b;
    const uint32_t word = 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(TRIVIAL, &word, 1));
}
BENCHMARK(BM_ai_rt_call_baseline);

} // namespace
} // namespace ai_bench
