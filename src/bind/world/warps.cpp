// The warps' table: the per-frame run of the armed warps.
#include "host/runtime/game_fn.h"
#include "bind/car_adapter.h"
#include "game/world/warps.h"

#include <initializer_list>

namespace {

constexpr game_fn<0x4300e8, 1> PROBES_CLEAR{};
constexpr game_fn<0x42cba8, 3> FIND_ZONE{};
constexpr game_fn<0x43033c, 2> PROBES_ZONE{};
constexpr game_fn<0x430368, 2> PROBES_FLOOR{};
constexpr game_fn<0x42d470, 2> DRIVE{};
constexpr game_fn<0x474508, 0> EVENT_TYPE{};
constexpr game_fn<0x432940, 1> AI_PLACE{};

uint32_t g(const void* p) { return bind::car::guest_of(p); }

uint8_t* resolve(void*, uint32_t a, uint32_t size) { return a ? bind::car::record(a, size) : nullptr; }
void probes_clear(void*, uint8_t* p) { game_call(PROBES_CLEAR, g(p)); }
int32_t find_zone(void*, int32_t x, int32_t y, int32_t h)
{
    return int32_t(game_call(FIND_ZONE, uint32_t(x), uint32_t(y), uint32_t(h)));
}
void probes_zone(void*, uint8_t* p, int32_t zone) { game_call(PROBES_ZONE, g(p), uint32_t(zone)); }
void probes_floor(void*, uint8_t* p, int32_t h) { game_call(PROBES_FLOOR, g(p), uint32_t(h)); }
void drive(void*, uint8_t* car, int32_t human) { game_call(DRIVE, g(car), uint32_t(human)); }
int32_t event_type(void*) { return int32_t(game_call(EVENT_TYPE)); }
void ai_place(void*, uint8_t* car) { game_call(AI_PLACE, g(car)); }

uint64_t b_warps_update(const uint32_t*, int)
{
    warp_ctx c = {bind::car::record(WARP_RECORDS, WARP_RECORD_BYTES * WARP_COUNT),
                  resolve,
                  probes_clear,
                  find_zone,
                  probes_zone,
                  probes_floor,
                  drive,
                  event_type,
                  ai_place,
                  nullptr};
    world_warps_update(&c);
    return 0;
}

} // namespace

RT_BIND_TABLE(world_warps)
{
    rt_bind(0x45450c, b_warps_update, "worldWarpsUpdate", 0);
}
