// The per-frame updates of animated colour tables and debris: all 15 colour
// slots cycling 256 colours each update, beside a memcpy of the bytes they
// move; all 8 chunks and 4 bursts in flight, beside the same number of plain
// indirect calls. Counters "x_memcpy" and "x_calls" are times over the baseline's.
#include "game/engine/texture_page_files.h"
#include "game/engine/texture_pages.h"
#include "game/render/colour_animation.h"
#include "game/render/debris.h"
#include "host/runtime/guest_mem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace effects_bench {
namespace {

// Times one update of the animated colour tables and one of the debris, each as a multiple of a
// simple baseline. Both benchmarks reserve guest memory, fill every record so that an update has
// its full load, time the baseline with mean_ns and then the update with measure, and release the
// memory. The engine's callbacks are replaced by small functions with fixed answers, so the
// update's own work dominates.
constexpr uint32_t TABLES = 0x1800000;

double now_ns()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Mean time of one call in nanoseconds. The first call is not timed, so it takes the cost of
// touching memory for the first time; rounds must be above zero.
template <class Fn>
double mean_ns(Fn fn, int rounds)
{
    fn();
    const double t0 = now_ns();
    for (int i = 0; i < rounds; i++) {
        fn();
        benchmark::ClobberMemory();
    }
    return (now_ns() - t0) / rounds;
}

// Sets the counter to the mean time of fn over the baseline: 9000 ns in 3 iterations against a
// baseline of 1000 ns gives 3. Without iterations or a positive baseline it is 0, which avoids a
// division by zero.
template <class Fn>
void measure(benchmark::State& state, Fn fn, double baseline, const char* counter)
{
    double total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        const double t0 = now_ns();
        fn();
        benchmark::ClobberMemory();
        total += now_ns() - t0;
        n++;
    }
    state.counters[counter] = n && baseline > 0 ? total / double(n) / baseline : 0;
}

void no_bad_node(void*, uint8_t) {}

void BM_ClutCycleAllSlots(benchmark::State& state)
{
    rt_mem_reserve();
    clut_ctx ctx{CLUT_DEFINITIONS, CLUT_SLOTS, EN_TEXTURE_PAGES, -1, no_bad_node, nullptr};
    for (uint32_t i = 0; i < CLUT_SLOT_COUNT; i++) {
        const uint32_t table = TABLES + 512 * i;
        // Entry c holds c + 1 and the last one 0, so no two colours of a table are equal.
        for (uint32_t c = 0; c < CLUT_COLOURS; c++)
            g_wr16(table + 2 * c, uint16_t(c == CLUT_COLOURS - 1 ? 0 : c + 1));
        g_wr32(EN_TEXTURE_PAGES + TPC_ENTRY_BYTES * i + 4 * TPE_CLUT, table);
        // The pair (i, 1) names the definition here, in its keys and in the start call below, so
        // the three must agree. The page number ties it to the table entered just above.
        const clut_definition d{en_clut_new_def(&ctx, i, 1)};
        d.key1() = uint16_t(i);
        d.key2() = uint16_t(1);
        d.colour_count() = int32_t(CLUT_COLOURS);
        d.page() = i;
        en_clut_start_cycle(&ctx, i, 1, 0); // a step every update
    }
    std::vector<uint8_t> from(CLUT_SLOT_COUNT * 512, 1), to(from.size());
    const double copy = mean_ns(
        [&] {
            benchmark::DoNotOptimize(from.data());
            memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
        },
        2000);
    measure(state, [&] { en_clut_update(&ctx); }, copy, "x_memcpy");
    rt_mem_release();
}
BENCHMARK(BM_ClutCycleAllSlots);

uint32_t next_object = 0x1900000;
// Returns the address after the step, so the first object is at 0x1900170. The addresses keep
// rising from one run to the next.
uint32_t bench_alloc(void*) { return next_object += 368; }
void bench_object(void*, uint32_t) {}
void bench_flag(void*, uint32_t, uint32_t) {}
uint32_t bench_random(void*) { return 7; }
// Gives the same vector along the first axis whatever the input.
void bench_normalize(void*, const int32_t*, int32_t* out)
{
    out[0] = 4095;
    out[1] = out[2] = 0;
}

void BM_DebrisUpdateAllInFlight(benchmark::State& state)
{
    rt_mem_reserve();
    const debris_ctx ctx{bench_alloc,  bench_object, bench_flag,      bench_flag, bench_object,
                         bench_random, bench_normalize, nullptr};
    en_debris_init(&ctx);
    // The chunks are set up by writing their records directly. The life is the largest signed
    // 32-bit value, since a chunk that ended would lighten the update while the baseline kept its
    // call.
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++) {
        const uint32_t c = DB_CHUNKS + DB_CHUNK_SIZE * i;
        g_wr32(c + DC_ACTIVE, 1);
        g_wr32(c + DC_LIFE, 0x7fffffff);
        g_wr16(c + DC_SPIN, 5);
    }
    const uint32_t object = bench_alloc(nullptr);
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++) {
        en_debris_start_burst(&ctx, object, 0, 0, 0, 8, 0x7fffffff, 1, 0);
        // This relies on the burst just started having taken record i.
        debris_burst{DB_BURSTS}.next(int32_t(i)).age() = 1; // in the second phase
    }
    // One call per record the update touches.
    void (*volatile call)(void*, uint32_t) = bench_object;
    const double calls = mean_ns(
        [&] {
            for (uint32_t i = 0; i < DB_CHUNK_COUNT + DB_BURST_COUNT; i++)
                call(nullptr, i);
        },
        2000);
    measure(state, [&] { en_debris_update(&ctx); }, calls, "x_calls");
    rt_mem_release();
}
BENCHMARK(BM_DebrisUpdateAllInFlight);

} // namespace
} // namespace effects_bench
