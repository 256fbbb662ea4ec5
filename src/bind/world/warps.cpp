// The warps' table: the per-frame run of the armed warps.
#include "host/runtime/game_functions.h"
#include "bind/adapter.h"
#include "game/world/warps.h"

#include <initializer_list>

namespace {

// These callbacks ignore their user pointer, since the game function is named by its id. Signed
// values cross as 32-bit words and keep their bits: -1 travels as 0xffffffff.
void probes_clear(void*, uint32_t p) { game_call(gf::car_probes_clear, p); }
int32_t find_zone(void*, int32_t x, int32_t y, int32_t h)
{
    return int32_t(game_call(gf::grp_find_zone, uint32_t(x), uint32_t(y), uint32_t(h)));
}
void probes_zone(void*, uint32_t p, int32_t zone) { game_call(gf::car_probes_zone, p, uint32_t(zone)); }
void probes_floor(void*, uint32_t p, int32_t h) { game_call(gf::car_probes_floor, p, uint32_t(h)); }
void drive(void*, uint32_t car, int32_t human) { game_call(gf::car_drive, car, uint32_t(human)); }
int32_t event_type(void*) { return int32_t(game_call(gf::game_get_event_type)); }
void ai_place(void*, uint32_t car) { game_call(gf::ai_place_on_route_node, car); }

// The game calls the warps make, handed first.
struct warp_scope {
    // Filled by position, so the order must follow warp_ctx's fields. The zone, floor and drive
    // callbacks share one signature, and swapping them would still compile.
    warp_ctx c = {probes_clear, find_zone, probes_zone, probes_floor, drive, event_type, ai_place, nullptr};
    warp_ctx* context() { return &c; }
};

} // namespace

RT_BIND_TABLE(world_warps)
{
    rt_bind(0x45450c, bind::call<world_warps_update, warp_scope>, "worldWarpsUpdate", 0);
}
