// The store replay of a collapse reset shaped as the game's (35 records of 14
// stores in a loop), beside a copy of the 1288 bytes that the stores fill.
#include "game/combat/world_tables.h"
#include "mkgame/x86.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace world_tables_bench {
namespace {

using mkgame::x86;

// Assembles the reset loop as x86 bytes, presents them as a one-section image at the reset's
// address, and times collapse_table_extract getting the table out of them. A second benchmark
// times a plain memcpy of WT_SECTIONS_BYTES for comparison.
std::vector<uint8_t> collapse_image()
{
    x86 c(WT_COLLAPSE_RESET);
    const int loop = c.label();
    c.mov8_abs(WT_CONTROL, 0).mov_ri(x86::EAX, WT_SECTIONS);
    c.at(loop).mov32(x86::EAX, 16, 1).mov8(x86::EAX, 26, 0).mov8(x86::EAX, 25, 0);
    c.mov32(x86::EAX, 4, 0).mov32(x86::EAX, 8, 0).mov32(x86::EAX, 12, 0).mov32(x86::EAX, 0, 0);
    for (int k = 28; k < 34; k++)
        c.mov8(x86::EAX, k, 255);
    c.mov8(x86::EAX, 24, 0).add_ri(x86::EAX, 36);
    // The bound is 1288 - 28 = 1260 bytes past WT_SECTIONS; EAX grows by 36 a pass, so the
    // unsigned jump falls through after 35 records.
    c.cmp_ri(x86::EAX, int32_t(WT_SECTIONS + WT_SECTIONS_BYTES - 28)).jcc(x86::B, loop);
    return c.ret().code();
}

void BM_CollapseStoreReplay(benchmark::State& state)
{
    const std::vector<uint8_t> code = collapse_image();
    pe_image pe{code.data(), code.size(), 0x400000, 1, {}};
    pe.sections[0] = {WT_COLLAPSE_RESET, uint32_t(code.size()), 0};
    auto table = std::make_unique<wt_collapse>();
    char msg[WT_MESSAGE];
    // One untimed run first, so a refusal ends the benchmark with its message instead of being
    // timed.
    if (collapse_table_extract(&pe, table.get(), msg, sizeof msg) != 0) {
        state.SkipWithError(msg);
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(collapse_table_extract(&pe, table.get(), msg, sizeof msg));
}
BENCHMARK(BM_CollapseStoreReplay);

void BM_CollapseBlockCopy(benchmark::State& state)
{
    std::vector<uint8_t> from(WT_SECTIONS_BYTES, 1), to(WT_SECTIONS_BYTES);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), to.size());
        // Without this and the clobber the compiler could drop the copy, as nothing reads its
        // result.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CollapseBlockCopy);

} // namespace
} // namespace world_tables_bench
