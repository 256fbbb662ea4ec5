// The gameplay adapters: one hit through car_damage (its host_sync, record and
// the game functions it calls, here trivial ones) and one call through the HUD
// bridge with a buffer, beside an rt_call of a trivial function.
#include "bind/gameplay_bridge.h"
#include "game/cars/car_record.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/env.h"
#include "mkgame/pe_builder.h"

#include <benchmark/benchmark.h>

void rt_bind_gameplay2();

namespace gameplay_bench {
namespace {

constexpr uint32_t CAR_DAMAGE = 0x4210e4, ADD_PRIM = 0x4967f4, TRIVIAL = 0x4d0000;
constexpr uint32_t AI_CAR = 0x50760c, AI_OBJECT = 0x600000;
constexpr car_record computer{AI_CAR, false};

uint64_t nothing(const uint32_t*, int) { return 0; }
uint64_t first_word(const uint32_t* w, int n) { return rt_arg(w, n, 0); }
uint64_t find_ai0(const uint32_t* w, int n)
{
    guest::ref<uint8_t>(rt_arg(w, n, 1)) = 0;
    guest::ref<int32_t>(rt_arg(w, n, 2)) = 0;
    return 1;
}
uint64_t ai_car(const uint32_t*, int) { return AI_CAR; }
uint64_t ai_object(const uint32_t*, int) { return AI_OBJECT; }

struct gameplay_bench {
    kit::test_env env;
    kit::temp_dir data;

    gameplay_bench()
    {
        rt_mem_reserve(); // another file's benchmarks may have bound before
        bridge_reset();
        env.set("KX5_DATA", data.path.c_str());
        mkgame::game_image().write(data.file("KX5.EXE"));
        mkgame::write_sintab(data.file("SINTAB.DAT"));
        rt_binds_clear();
        rt_bind_gameplay2();
        // Every game function car damage calls does nothing, but the ones that find the victim.
        for (uint32_t a : {0x45b028u, 0x45afbcu, 0x45ae24u, 0x421800u, 0x450c08u, 0x4512f8u, 0x45bb50u, 0x453b10u,
                           0x4899c2u, 0x4516bcu, 0x45c348u, 0x4632b0u, 0x453c38u, 0x45bab8u, 0x436040u,
                           0x474508u, 0x45c338u, 0x45acb8u, 0x45a8bcu, 0x44df04u, 0x44df10u, 0x48a738u, 0x450aa0u,
                           0x45109cu, 0x453f70u, 0x48a488u, 0x47068cu, 0x451058u})
            rt_bind(a, nothing, "nothing");
        rt_bind(0x45b178, find_ai0, "carsys_find_by_id");
        rt_bind(0x45b080, ai_car, "carsys_ai_get");
        rt_bind(0x45ae2c, ai_object, "ai_car_object");
        rt_bind(ADD_PRIM, nothing, "AddPrim");
        rt_bind(TRIVIAL, first_word, "first_word");
        g_wr16(GAME_TICKS60, 1);
        computer.heard() = 1;
        computer.stats().health_top_up() = 1;
        rt_call(TRIVIAL, nullptr, 0); // the look-up is built before the timing
        rt_replace(0x421920, nothing); // the hit alone is timed
    }
};

void BM_gameplay_car_damage_hit(benchmark::State& state)
{
    gameplay_bench b;
    // Computer against computer, 8 points: health, flicker, debris and a draw.
    const uint32_t words[5] = {50, 8, 0, 2, 9};
    for (auto _ : state) {
        computer.stats().health() = 100;
        benchmark::DoNotOptimize(rt_call(CAR_DAMAGE, words, 5));
    }
}
BENCHMARK(BM_gameplay_car_damage_hit);

void BM_gameplay_hud_call_with_buffer(benchmark::State& state)
{
    gameplay_bench b;
    uint8_t packet[24] = {};
    const uint32_t word = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(hud_call(nullptr, ADD_PRIM, 1, &word, packet, nullptr));
}
BENCHMARK(BM_gameplay_hud_call_with_buffer);

void BM_gameplay_rt_call_baseline(benchmark::State& state)
{
    gameplay_bench b;
    const uint32_t word = 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(TRIVIAL, &word, 1));
}
BENCHMARK(BM_gameplay_rt_call_baseline);

} // namespace
} // namespace gameplay_bench
