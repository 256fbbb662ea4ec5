// The car statistics extraction (once per run) over set-up code shaped like
// the game's, fifteen car types of forty stores each, beside a copy of the
// same file; and the per-call sync of the car adapters beside a plain
// indirect call.
#include "bind/car_adapter.h"
#include "game/cars/type_stats.h"
#include "host/gamelib/kx5math.h"
#include "kit/env.h"
#include "mkgame/pe_builder.h"
#include "mkgame/x86.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace cars_bench {
namespace {

std::vector<uint8_t> stats_file()
{
    mkgame::x86 c(CARSTATS_SETUP);
    c.prologue();
    for (int k = 0; k < 20; k++)
        c.mov8(mkgame::x86::ECX, k, uint8_t(k)); // the stores every car type makes
    const int done = c.label();
    for (int type = 1; type <= 15; type++) {
        const int next = c.label();
        c.cmp_bx(int16_t(16 * type)).jcc(mkgame::x86::NE, next);
        for (int k = 0; k < 40; k++)
            c.mov16(mkgame::x86::EDX, 20 + 2 * k, uint16_t(type * 100 + k));
        c.jmp(done).at(next);
    }
    c.at(done).ret();
    mkgame::pe_builder pe = mkgame::game_image();
    pe.poke(CARSTATS_SETUP, c.code());
    return pe.build();
}

void BM_car_stats_extract(benchmark::State& state)
{
    const std::vector<uint8_t> file = stats_file();
    pe_image pe;
    pe_open(&pe, file.data(), file.size());
    char msg[CARSTATS_MESSAGE];
    for (auto _ : state) {
        car_stats_entry* table = nullptr;
        int count = 0;
        benchmark::DoNotOptimize(car_stats_extract(&pe, &table, &count, msg, sizeof msg));
        car_stats_free(table, count);
    }
}
BENCHMARK(BM_car_stats_extract)->Unit(benchmark::kMillisecond);

void BM_car_stats_baseline_copy(benchmark::State& state)
{
    const std::vector<uint8_t> file = stats_file();
    std::vector<uint8_t> copy(file.size());
    for (auto _ : state) {
        memcpy(copy.data(), file.data(), file.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_car_stats_baseline_copy)->Unit(benchmark::kMillisecond);

void BM_car_sync(benchmark::State& state)
{
    kit::test_env env;
    kit::temp_dir data;
    env.set("KX5_DATA", data.path.c_str());
    mkgame::game_image().write(data.file("KX5.EXE"));
    mkgame::write_sintab(data.file("SINTAB.DAT"));
    rt_mem_reserve();
    for (auto _ : state)
        bind::car::sync(bind::car::sync_file::car);
    rt_mem_release();
}
BENCHMARK(BM_car_sync);

void BM_car_sync_baseline_indirect_call(benchmark::State& state)
{
    void (*volatile fn)(uint32_t) = kx5_set_frame_ticks60;
    for (auto _ : state)
        fn(3);
}
BENCHMARK(BM_car_sync_baseline_indirect_call);

} // namespace
} // namespace cars_bench
