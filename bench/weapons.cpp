// The bullets' frame: forty live bullets moved through their binding, each
// with eight sub-step tests against trivial stand-ins, beside a memcpy of the
// bullet pool and an rt_call of a trivial function.
#include "game/world/bullets.h"
#include "game/cars/weapon_pools.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

void rt_bind_weapons();

namespace weapons_bench {
namespace {

constexpr uint32_t BULLETS_MOVE = 0x412fb8, TRIVIAL = 0x4d0000;

uint64_t nothing(const uint32_t*, int) { return 0; }
// Echoes its first argument word, so a call made with 7 returns 7.
uint64_t first_word(const uint32_t* w, int n) { return rt_arg(w, n, 0); }

struct weapons_bench {
    weapons_bench()
    {
        // Memory that is already reserved is kept, along with whatever it holds.
        if (!rt_base)
            rt_mem_reserve();
        // The clear has to come first, as it would drop the bindings made below.
        rt_binds_clear();
        rt_bind_weapons();
        rt_bind(gf::projectile_hit_test, nothing, "projectileHitTest");
        rt_bind(gf::dpc_collide_entry, first_word, "en3_dpc_collide_entry");
        rt_bind(TRIVIAL, first_word, "first_word");
        // One call ahead of the timed loops keeps any first-call cost out of them; first_word sees
        // n = 0 here.
        rt_call(TRIVIAL, nullptr, 0);
    }
    // Writes just these two fields of each bullet; the others keep what guest memory holds, also
    // when the pool is armed again.
    static void arm()
    {
        for (int i = 0; i < bullet::COUNT; i++) {
            g_wr32(bullet::at(i) + bullet::LIFE, 1000);
            g_wr32(bullet::at(i) + bullet::STEP, 200);
        }
    }
};

void BM_weapons_bullets_move(benchmark::State& state)
{
    weapons_bench b;
    weapons_bench::arm();
    int frames = 0;
    for (auto _ : state) {
        rt_call(BULLETS_MOVE, nullptr, 0);
        // After 900 moves the pool is armed again inside the timed loop, so one iteration in 900
        // also pays for two writes per bullet.
        if (++frames == 900) {
            weapons_bench::arm();
            frames = 0;
        }
    }
}
BENCHMARK(BM_weapons_bullets_move);

void BM_weapons_pool_memcpy_baseline(benchmark::State& state)
{
    std::vector<uint8_t> a(bullet::SIZE * bullet::COUNT, 1), c(a.size());
    for (auto _ : state) {
        std::memcpy(c.data(), a.data(), a.size());
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_weapons_pool_memcpy_baseline);

void BM_weapons_rt_call_baseline(benchmark::State& state)
{
    // Not used by name, but its constructor binds TRIVIAL, which the loop calls.
    weapons_bench b;
    const uint32_t word = 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(TRIVIAL, &word, 1));
}
BENCHMARK(BM_weapons_rt_call_baseline);

} // namespace
} // namespace weapons_bench
