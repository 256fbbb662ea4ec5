// The computer drivers over route graphs and zone tables as an arena's files
// leave them: byte 0 the node count, then the nodes (24 bytes each), then the
// bytes the zone tables and the car's fields repeat, laid where the game keeps
// them in guest memory.
#include "game/ai/route_following.h"
#include "game/cars/ai_car.h"
#include "game/ai/targeting.h"
#include "host/gamelib/core_rt.h"
#include "host/runtime/guest_mem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t BASE = 0x4fc000, SIZE = 0x11000; // the zone block to the last computer car
constexpr uint32_t ZONES = 0x4fca18, NODES = 0x4fe1e4, AIS = 0x50760c, HUMANS = 0x5030a8, TARGETS = 0x502fb4;
constexpr uint32_t MAX_NODES = 64;
constexpr uint32_t ZONE_BYTES = 4737 - 12; // boxes to the edge classes


void nothing_at(void*, uint32_t) {}
void no_warp(void*, int32_t, uint32_t) {}

void put(uint32_t a, const void* p, size_t n) { g_write(a, p, n); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (!rt_mem_reserved() && rt_mem_reserve() != 0)
        return 0;
    g_fill(BASE, 0, SIZE);
    const uint32_t count = data[0] % (MAX_NODES + 1);
    size_t at = 1;
    const size_t node_bytes = size - at < 24 * count ? size - at : 24 * count;
    put(NODES, data + at, node_bytes);
    at += node_bytes;
    const uint8_t* rest = data + at;
    const size_t rest_size = size - at;
    if (rest_size)
        for (uint32_t i = 0; i < ZONE_BYTES; i++)
            g_wr8(ZONES + 12 + i, rest[i % rest_size]);
    const auto byte = [&](size_t i) { return rest_size ? rest[i % rest_size] : uint8_t(0); };

    ai_env env{};
    env.nodes = NODES;
    env.zones = ZONES;
    env.frame = byte(0);
    env.difficulty = byte(1) % 3;
    env.ai_cars = AIS;
    env.human_cars = HUMANS;
    env.human_count = 1;
    env.targets = TARGETS;
    env.node_count = count;
    env.ai_count = 1;
    env.warp = no_warp;
    env.flash = nothing_at;
    env.smoke = nothing_at;
    env.drive = nothing_at;
    env.stats_derive = nothing_at;
    env.probes_clear = nothing_at;
    const int32_t nearest_human = -1;
    put(TARGETS, &nearest_human, 4);
    const human_car human{HUMANS};
    human.shared_zone() = int8_t(byte(2));
    car_record(human).stats().health() = 1;

    const ai_car ai{AIS};
    const uint32_t car = ai.address();
    ai.wheel_zone() = int8_t(byte(3));
    ai.current_node() = int8_t(byte(4));
    ai.previous_node() = int8_t(byte(5));
    ai.forced_node() = int8_t(byte(6));
    ai.type() = uint16_t(byte(7) & 1 ? AI_BOSS_TYPE : 16);
    ai.forced_route() = byte(8) & 1;
    kx5_srand(byte(9));
    for (uint8_t event : {uint8_t(0), uint8_t(8), uint8_t(5)}) {
        env.event = event;
        volatile int32_t sink = ai_nearest_node(car, &env);
        for (int8_t mode : {int8_t(0), int8_t(1), int8_t(2), int8_t(3)}) {
            ai.mode() = mode;
            sink = ai_choose_next_node(car, -1, &env);
            ai_set_segment_speed(car, true, &env);
        }
        ai_roll_take_route(car, &env);
        ai_advance_route_node(car, &env);
        sink = ai_near_zone_edge(car, &env);
        (void)sink;
    }
    return 0;
}
