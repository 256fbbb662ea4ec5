// The game's network layer per frame: the receive pump on an empty queue and
// a control message sent, each beside a plain dispatched call and a copy of
// the same bytes, measured in the same run.
#include "program.h"

#include "game/net/guest_state.h"
#include "host/runtime/guest_mem.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace net_game_bench {
namespace {

constexpr uint32_t TRIVIAL = 0x4d0000, DPLAY3 = 0x2000000, METHODS = 0x2000100, LIST = 0x2001000,
                   RECEIVE = 0x3f00010, SEND = 0x3f00020, MESSAGE = 0x2002000;

uint64_t nothing(const uint32_t*, int) { return 0; }
uint64_t no_messages(const uint32_t*, int) { return GN_DPERR_NOMESSAGES; }

// An IDirectPlay3A with nothing queued, whose sends go nowhere.
struct net_bench : bench_program {
    net_bench()
    {
        rt_bind(TRIVIAL, nothing, "nothing");
        rt_bind(RECEIVE, no_messages, "Receive");
        rt_bind(SEND, nothing, "Send");
        g_wr32(DPLAY3, METHODS);
        g_wr32(METHODS + GN_DP_RECEIVE, RECEIVE);
        g_wr32(METHODS + GN_DP_SEND, SEND);
        net_session.dplay3() = DPLAY3;
        net_session.players() = LIST;
        game_message{MESSAGE}.sub_type() = 2;
        rt_call(TRIVIAL, nullptr, 0);
    }
};

net_bench& setup()
{
    static net_bench b;
    return b;
}

void BM_net_pump_empty(benchmark::State& state)
{
    setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(gf::net_receive_pump, nullptr, 0));
}
BENCHMARK(BM_net_pump_empty);

void BM_net_send_control(benchmark::State& state)
{
    setup();
    const uint32_t w[3] = {GN_CLASS_CONTROL, MESSAGE, GN_CONTROL_SIZE};
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(gf::net_send, w, 3));
}
BENCHMARK(BM_net_send_control);

void BM_net_baseline_rt_call(benchmark::State& state)
{
    setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(rt_call(TRIVIAL, nullptr, 0));
}
BENCHMARK(BM_net_baseline_rt_call);

void BM_net_baseline_memcpy_buffer(benchmark::State& state)
{
    static uint8_t from[GN_MSG_SIZE], to[GN_MSG_SIZE];
    for (auto _ : state) {
        memcpy(to, from, sizeof to);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_net_baseline_memcpy_buffer);

} // namespace
} // namespace net_game_bench
