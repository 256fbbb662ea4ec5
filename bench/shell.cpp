// The shell's seam: an adapter call (the context copied, a frame taken) beside
// a plain indirect call, and guest reads through the context's region table
// beside the runtime's own reads and a memcpy of the same bytes.
#include "bind/shell_adapter.h"
#include "game/shell/context.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/guest_record.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace shell_bench {
namespace {

constexpr uint32_t WORDS_AT = 0x1000000, WORDS = 4096;

uint32_t trivial(const ShellContext*, uint32_t a)
{
    return a;
}
void trivial52(ShellContext52*) {}
uint32_t trivial_frame(const ShellContext*, uint32_t frame)
{
    return frame;
}

uint64_t plain(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0);
}

// Other benchmarks of the run may have reserved the block again since: the
// context is built afresh over the block as it is now.
void setup()
{
    if (!rt_mem_reserved())
        rt_mem_reserve();
    rt_frame_push(16);
    g_fill(WORDS_AT, 0x5a, 4 * WORDS);
    sh_context_reset();
}

void run(benchmark::State& state, rt_host_fn fn)
{
    setup();
    const uint32_t word = 7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fn); // the compiler cannot see which function it is
        benchmark::DoNotOptimize(fn(&word, 1));
    }
}

void BM_shell_adapter_48(benchmark::State& state)
{
    run(state, bind::shell::adapt<trivial, bind::shell::form{}, bind::shell::w32<0>>);
}
BENCHMARK(BM_shell_adapter_48);

void BM_shell_adapter_52(benchmark::State& state)
{
    run(state, bind::shell::adapt<trivial52, bind::shell::form{}>);
}
BENCHMARK(BM_shell_adapter_52);

void BM_shell_adapter_frame(benchmark::State& state)
{
    run(state, bind::shell::adapt<trivial_frame, bind::shell::form{948, bind::shell::frame_at::argument}>);
}
BENCHMARK(BM_shell_adapter_frame);

void BM_shell_indirect_call(benchmark::State& state)
{
    run(state, plain);
}
BENCHMARK(BM_shell_indirect_call);

void BM_shell_read_words(benchmark::State& state)
{
    setup();
    // The shell's modules read guest records through their views.
    const guest::array<uint32_t, WORDS> words{WORDS_AT};
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < WORDS; i++)
            sum += words[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4 * WORDS);
}
BENCHMARK(BM_shell_read_words);

void BM_shell_runtime_read_words(benchmark::State& state)
{
    setup();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < WORDS; i++)
            sum += g_rd32(WORDS_AT + 4 * i);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4 * WORDS);
}
BENCHMARK(BM_shell_runtime_read_words);

void BM_shell_memcpy_words(benchmark::State& state)
{
    setup();
    std::vector<uint32_t> out(WORDS);
    const std::span<uint8_t> in = g_span(WORDS_AT, 4 * WORDS);
    for (auto _ : state) {
        memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4 * WORDS);
}
BENCHMARK(BM_shell_memcpy_words);

} // namespace
} // namespace shell_bench
