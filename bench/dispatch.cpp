// The dispatcher: rt_call of a bound trivial function with every product table
// bound, beside a plain indirect call of the same function.
#include "program.h"

#include "host/runtime/guest_mem.h"

#include <benchmark/benchmark.h>

namespace dispatch_bench {
namespace {

constexpr uint32_t TRIVIAL = 0x4d0000; // no product table binds it

uint64_t first_word(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0);
}

struct dispatch_bench : bench_program {
    dispatch_bench()
    {
        rt_bind(TRIVIAL, first_word, "first_word");
        rt_call(TRIVIAL, nullptr, 0); // the look-up is built before the timing
    }
};

dispatch_bench& setup()
{
    static dispatch_bench b;
    return b;
}

void BM_dispatch_rt_call(benchmark::State& state)
{
    setup();
    const uint32_t word = 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(TRIVIAL, &word, 1));
    state.counters["bindings"] = rt_bind_count();
}
BENCHMARK(BM_dispatch_rt_call);

// The same call without guest memory, so without the copy of the frame state
// into the math library: the look-up and the call alone.
void BM_dispatch_rt_call_without_frame_state(benchmark::State& state)
{
    setup();
    uint8_t* const base = rt_base;
    rt_base = nullptr;
    const uint32_t word = 7;
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(TRIVIAL, &word, 1));
    rt_base = base;
}
BENCHMARK(BM_dispatch_rt_call_without_frame_state);

void BM_dispatch_indirect_call(benchmark::State& state)
{
    setup();
    const uint32_t word = 7;
    rt_host_fn fn = first_word;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn); // the compiler cannot see which function it is
        benchmark::DoNotOptimize(fn(&word, 1));
    }
}
BENCHMARK(BM_dispatch_indirect_call);

} // namespace
} // namespace dispatch_bench
