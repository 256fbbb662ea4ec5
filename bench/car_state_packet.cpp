// The car-state packet's work in a frame of a network round: building and
// sending this machine's packet, and applying one received, beside a memcpy
// of the largest packet's bytes. Game functions answer at once.
#include "game/shell/car_state_packet.h"
#include "game/shell/context.h"
#include "host/runtime/guest_mem.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace car_state_packet_bench {
namespace {

constexpr uint32_t PAYLOAD = 0x1000000, CARS = 0x5030a8, CAR_SIZE = 2200, FRAME = 0x3000000;
constexpr uint32_t F_HUMAN_GET = 0x45afbc, F_COPY_WORDS = 0x48ce88, F_FRAME_TICKS = 0x4931d4;

uint64_t calls(void*, uint32_t address, int n, const uint32_t* w)
{
    switch (address) {
    case F_HUMAN_GET:
        return CARS + CAR_SIZE * (n > 0 ? w[0] : 0);
    case F_COPY_WORDS:
        g_move(w[0], w[1], 4 * size_t(w[2]));
        return 0;
    case F_FRAME_TICKS:
        return 2;
    default:
        return 0;
    }
}

uint64_t ignore(void*, uint32_t, uint32_t, uint32_t)
{
    return 0;
}
uint64_t parity(void*)
{
    return 1;
}

ShellContext context()
{
    if (!rt_mem_reserved())
        rt_mem_reserve();
    ShellContext c = *sh_context();
    c.call = calls;
    c.cb_net_send = ignore;
    c.cb_frame_parity = parity;
    g_wr32(CARS + 492, 400);
    g_wr16(CARS + 412, 500);
    return c;
}

// A frame's packet: the header, eight messages, the end byte, sent.
void BM_car_state_build(benchmark::State& state)
{
    const ShellContext c = context();
    ShellContext52 c52 = {c, {}};
    for (auto _ : state) {
        car_net_state(&c52, CARS, 1);
        for (uint8_t i = 0; i < 4; i++) {
            sh_net_msg_ab(&c, 7, i);
            sh_net_msg_a16_32(&c, 4, i, 0x1001);
        }
        sh_net_flush(&c, 1);
    }
}
BENCHMARK(BM_car_state_build);

// The same packet received from another machine and applied to its car.
void BM_car_state_apply(benchmark::State& state)
{
    ShellContext c = context();
    ShellContext52 c52 = {c, {}};
    car_net_state(&c52, CARS, 1);
    for (uint8_t i = 0; i < 4; i++) {
        sh_net_msg_ab(&c, 7, i);
        sh_net_msg_a16_32(&c, 4, i, 0x1001);
    }
    const uint32_t length = uint32_t(packet_message_offset.get()) + CP_SMALLEST;
    sh_net_flush(&c, 0);
    g_move(PAYLOAD, CS_RECORDS, length);
    for (auto _ : state)
        net_car_apply(&c, FRAME, PAYLOAD, length, 3);
}
BENCHMARK(BM_car_state_apply);

void BM_car_state_memcpy_largest(benchmark::State& state)
{
    std::vector<uint8_t> from(CP_LARGEST, 0x2a), to(car_state_packet::size);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_car_state_memcpy_largest);

} // namespace
} // namespace car_state_packet_bench
