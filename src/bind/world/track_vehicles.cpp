// The track vehicles' table: the records behind the word at 0x502f18, the
// ramp tiles, and calls into the game for the ground, the cars and the
// vehicles' placement and position reports.
#include "host/runtime/game_functions.h"
#include "bind/adapter.h"
#include "bind/car_adapter.h"
#include "bind/world_point.h"
#include "game/engine/clock.h"
#include "game/terrain/ground_probes.h"
#include "game/world/track_vehicles.h"
#include "host/gamelib/kx5math.h"

#include <initializer_list>

namespace {

// The point may lie in host or guest memory, and with_point gives the game an address it can read
// either way. The cast back to signed keeps heights below zero intact.
int32_t ground(void*, int32_t* p)
{
    return int32_t(bind::world::with_point(p, [](uint32_t a) { return game_call(gf::grp_ground_height, a); }));
}
int32_t human_count(void*) { return int32_t(game_call(gf::carsys_human_count)); }
uint32_t human_get(void*, int32_t i) { return game_call(gf::carsys_human_get, uint32_t(i)); }
void place(void*, int32_t n) { game_call(gf::carsys_track_vehicle_place, uint32_t(n)); }
// The lambda returns the game's answer only because with_point needs a 32-bit result; it is then
// dropped.
void report(void*, int32_t kind, int32_t* p)
{
    bind::world::with_point(p, [&](uint32_t a) {
        return game_call(gf::target_set_track_vehicle_pos, uint32_t(kind), a);
    });
}

// A snapshot of the records' address and the tile count, so it should be built for each call and
// not kept. A negative count is handed on as 0.
track_ctx ctx()
{
    // Copied once, so the test and the value handed on agree.
    const int32_t count = terrain_tile_count;
    return {track_records,
            count > 0 ? count : 0,
            ground,
            human_count,
            human_get,
            place,
            report,
            nullptr};
}

void sync_ticks() { kx5_set_frame_ticks60(clock_words::ticks60); }

// The vehicles' records of the moment, handed first.
struct track_scope {
    track_ctx c = ctx();
    track_ctx* context() { return &c; }
};

// The frame's ticks brought over first, for the steps that move the vehicles.
struct ticks_synced {
    ticks_synced() { sync_ticks(); }
};
// C++ constructs bases in the order listed, so the ticks are synced before the track context is
// built.
struct ticked_track : ticks_synced, track_scope {
};

// Does by hand what ticked_track does for the bound calls: ticks first, then the context.
uint64_t b_track_surface_set(const uint32_t* w, int n)
{
    sync_ticks();
    track_ctx c = ctx();
    world_track_surface_set(&c, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1), int32_t(rt_arg(w, n, 2)),
                            int32_t(rt_arg(w, n, 3)));
    return 0;
}

uint64_t b_track_reset(const uint32_t*, int)
{
    // The game's word is pointed back at the home records before they are reset, so a later ctx()
    // sees the same records that were cleared.
    track_records = TRACK_RECORDS_HOME;
    world_track_vehicles_reset(TRACK_RECORDS_HOME);
    return 0;
}

uint64_t b_track_attach(const uint32_t* w, int n)
{
    track_ctx c = ctx();
    world_track_vehicle_attach(&c, rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)));
    return 0;
}

} // namespace

// The number at a row's end matches the guest arguments read: b_track_surface_set reads words 0 to
// 3 and has 4.
RT_BIND_TABLE(world_track)
{
    rt_bind(0x43b440, b_track_surface_set, "trackVehicleSurfaceSet", 4);
    rt_bind(0x455e94, b_track_reset, "worldTrackVehiclesReset", 0);
    rt_bind(0x455ec0, b_track_attach, "worldTrackVehicleAttach", 2);
    rt_bind(0x45606c, bind::call<world_track_vehicles_update, ticked_track>, "worldTrackVehiclesUpdate", 0);
    rt_bind(0x456c70, bind::call<world_track_vehicles_should_stop, track_scope>, "trackVehiclesShouldStop", 0);
    rt_bind(0x456cc4, bind::call<world_track_vehicle_ground, ticked_track>, "trackVehicleGround", 1);
    rt_bind(0x45c300, bind::call<world_section_has_moving_surfaces>, "worldSectionHasMovingSurfaces", 1);
}
