// A record's field through its typed view, beside the same field read with the
// guest-memory word read the view replaces and a plain read of host memory.
#include "host/runtime/guest_record.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace guest_record_bench {
namespace {

// Guest addresses, not host pointers: car i starts at CARS + SIZE * i, so the nine cars take 9 *
// 2176 = 19584 bytes.
constexpr uint32_t CARS = 0x1000000;
constexpr int COUNT = 9;
constexpr uint32_t SIZE = 2176;

struct car : guest::record<car, SIZE> {
    using record::record;
    auto health() const { return field<int32_t, 1420>(); }
    // What this returns can be assigned to, even through a const car: the write goes to the
    // record, not to the view.
    auto heading() const { return field<int16_t, 1852>(); }
};

void reserve()
{
    // Another benchmark in the same process may have reserved guest memory already.
    if (!rt_mem_reserved())
        rt_mem_reserve();
}

void BM_guest_record_view(benchmark::State& state)
{
    reserve();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < COUNT; i++) {
            const car c = guest::element<car>(CARS, i);
            sum += c.health() + c.heading();
            // The running sum, cut to 16 bits, is stored back, so the next pass reads what this
            // one wrote.
            c.heading() = int16_t(sum);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_guest_record_view);

void BM_guest_record_word_reads(benchmark::State& state)
{
    reserve();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < COUNT; i++) {
            const uint32_t c = CARS + SIZE * uint32_t(i);
            // The cast to int16_t keeps the heading signed as in the view: 0xFFFF counts as -1,
            // not 65535.
            sum += int32_t(g_rd32(c + 1420)) + int16_t(g_rd16(c + 1852));
            g_wr16(c + 1852, uint16_t(sum));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_guest_record_word_reads);

void BM_guest_record_host_memory(benchmark::State& state)
{
    // The block starts zeroed, so the sums here stay 0.
    std::vector<uint8_t> block(COUNT * SIZE);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < COUNT; i++) {
            uint8_t* c = block.data() + SIZE * i;
            int32_t health;
            int16_t heading;
            // memcpy reads the field from raw bytes without breaking the alignment or aliasing
            // rules.
            memcpy(&health, c + 1420, 4);
            memcpy(&heading, c + 1852, 2);
            sum += health + heading;
            heading = int16_t(sum);
            memcpy(c + 1852, &heading, 2);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_guest_record_host_memory);

} // namespace
} // namespace guest_record_bench
