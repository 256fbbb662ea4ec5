// The ground probes' table: the game's other modules reach the zone lookup,
// the ground height and the wheel probes through these entries.
#include "bind/adapter.h"
#include "game/engine/clock.h"
#include "game/terrain/ground_probes.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"

namespace {

// The tables once, from the game's data folder; then the ticks alone.
void physics_sync()
{
    // The tables must be in place before a probe does its arithmetic, so this comes first in each
    // entry that syncs.
    kx5_math_ensure_loaded();
    // The tick count is read as a signed 16-bit value and then widened: 0x0002 stays 2, while
    // 0xFFFF arrives as 0xFFFFFFFF.
    kx5_set_frame_ticks60(uint32_t(int16_t(clock_words::ticks60.get())));
}

// The ticks brought in, then the terrain context.
terrain_ctx synced_terrain()
{
    physics_sync();
    return terrain_ctx_loaded();
}

// A probe's call: the terrain context first, after the ticks.
struct terrain_scope {
    // The context is held by value and built with the scope, so the pointer from context() is good
    // only while the scope lives.
    const terrain_ctx ctx = synced_terrain();
    const terrain_ctx* context() const { return &ctx; }
};

// Reads a guest word as signed, so 0xFFFFFFFF becomes -1.
int32_t word(const uint32_t* w, int n, int i) { return int32_t(rt_arg(w, n, i)); }

uint64_t b_grp_ground_height(const uint32_t* w, int n)
{
    physics_sync();
    // The guest passes one address; the three coordinates behind it are read here and handed over
    // as values.
    const guest::array<int32_t, 3> p{rt_arg(w, n, 0)};
    const terrain_ctx ctx = terrain_ctx_loaded();
    return uint32_t(grp_ground_height(&ctx, TERRAIN_GRP, p[0], p[1], p[2]));
}

uint64_t b_grp_find_zone(const uint32_t* w, int n)
{
    // The lookup needs neither ticks nor the terrain context, so nothing is synced.
    return uint32_t(grp_find_zone(TERRAIN_GRP, word(w, n, 0), word(w, n, 1), word(w, n, 2)));
}

uint64_t b_rmp_probe_slope(const uint32_t* w, int n)
{
    physics_sync();
    const terrain_ctx ctx = terrain_ctx_loaded();
    rmp_probe_slope(&ctx, rt_arg(w, n, 0), rt_arg(w, n, 1), word(w, n, 2));
    return 0;
}

uint64_t b_rmp_probe_finish(const uint32_t* w, int n)
{
    physics_sync();
    // Only the low byte of word 3 decides the flag: 0x100 counts as false, 0x101 as true.
    rmp_probe_finish(word(w, n, 0), word(w, n, 1), rt_arg(w, n, 2), uint8_t(rt_arg(w, n, 3)) != 0);
    return 0;
}

uint64_t b_rmp_tile_test(const uint32_t* w, int n)
{
    physics_sync();
    // One index gives both the tile's address and the last argument, which keeps the two in
    // agreement.
    const int32_t index = word(w, n, 2);
    return uint32_t(rmp_tile_test(rt_arg(w, n, 0), rt_arg(w, n, 1),
                                  guest::element<rmp_tile>(TERRAIN_TILES, index).address(), index));
}

uint64_t b_rmp_height_rect(const uint32_t* w, int n)
{
    // Word 1 is the address of a coordinate pair, while word 0 is passed on unchanged.
    const guest::array<int32_t, 2> p{rt_arg(w, n, 1)};
    return uint32_t(rmp_height_rect(rt_arg(w, n, 0), p[0], p[1]));
}

uint64_t b_rmp_probe_integrate(const uint32_t* w, int n)
{
    physics_sync();
    rmp_probe_integrate(rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0);
    return 0;
}

uint64_t b_rmp_extra_tiles(const uint32_t* w, int n)
{
    // The event type is supplied here; the guest passes just the one word.
    return uint32_t(rmp_extra_tiles(game_event_type, word(w, n, 0)));
}

} // namespace

// The last column counts guest words, not module parameters: grp_ground_height has 1 because its
// three coordinates lie behind a single address.
RT_BIND_TABLE(physics)
{
    rt_bind(0x42b1f0, bind::call<rmp_probe_update, terrain_scope>, "rmp_probe_update", 2);
    rt_bind(0x42b5b0, b_rmp_probe_slope, "rmp_probe_slope", 3);
    rt_bind(0x42b8a4, b_rmp_probe_finish, "rmp_probe_finish", 4);
    rt_bind(0x42b9a8, b_rmp_tile_test, "rmp_tile_test", 3);
    rt_bind(0x42bdd4, b_rmp_height_rect, "rmp_height_rect", 2);
    rt_bind(0x42c098, bind::call<rmp_height_ring>, "rmp_height_ring", 3);
    rt_bind(0x42c17c, b_rmp_probe_integrate, "rmp_probe_integrate", 2);
    rt_bind(0x42c2d4, b_grp_ground_height, "grp_ground_height", 1);
    rt_bind(0x42cba8, b_grp_find_zone, "grp_find_zone", 3);
    rt_bind(0x45c2b4, b_rmp_extra_tiles, "rmp_extra_tiles", 1);
}
