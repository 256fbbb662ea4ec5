// The collapsing floor's table: its adapters hand the collapse marker and the
// calls into the game to the host functions.
#include "host/runtime/game_functions.h"
#include "bind/adapter.h"
#include "bind/car_adapter.h"
#include "bind/world_point.h"
#include "game/engine/clock.h"
#include "game/world/collapsing_floor.h"
#include "host/gamelib/kx5math.h"

namespace {

// The callbacks in this group ignore their void* argument and reach the game's state through
// game_call.
int32_t human_count(void*) { return int32_t(game_call(gf::carsys_human_count)); }
uint32_t human_get(void*, int32_t i) { return game_call(gf::carsys_human_get, uint32_t(i)); }
int32_t game_mode(void*) { return int32_t(game_call(gf::carsys_game_mode)); }
int32_t pooled_blast(void*, int32_t* p)
{
    // The game function takes an address, so with_point supplies one for the host point. The
    // result is cut to its low byte: 0x100 would read as 0.
    return bind::world::with_point(p, [](uint32_t a) { return uint8_t(game_call(gf::fx_pooled_blast, a)); });
}
// The effect of a kind at the point, with the value.
void fx(void*, int32_t kind, int32_t* p, int32_t value)
{
    // Other kinds are dropped before a point is set up. This check is also what makes the default
    // case below mean exactly kind 3; without it, kind 4 would play the smoke.
    if (kind < 0 || kind > 3)
        return;
    bind::world::with_point(p, [&](uint32_t a) {
        switch (kind) {
        case 0: return game_call(gf::fx_blast24, a, uint32_t(value));
        case 1: return game_call(gf::fx_blast12, a, uint32_t(value));
        case 2: return game_call(gf::fx_freeze_glow, a, uint32_t(value));
        default: return game_call(gf::fx_smoke_c3, a, uint32_t(value));
        }
    });
}
void section_disable(void*, int32_t s) { game_call(gf::carsys_world_section_disable, uint32_t(s)); }
// Despite the callback's name, what it calls in the game is the removal of area nodes for the
// section.
void section_start(void*, int32_t s) { game_call(gf::area_nodes_remove, uint32_t(s)); }
void reroute(void*, int32_t s, uint32_t v) { game_call(gf::ai_reroute_zone, uint32_t(s), v); }
// A negative amount keeps its bit pattern through the cast: -8 goes over as 0xFFFFFFF8.
void raise_tiles(void*, int32_t z, int32_t amount) { game_call(gf::zone_tiles_raise, uint32_t(z), uint32_t(amount)); }
void set_tiles(void*, int32_t z, int32_t h) { game_call(gf::zone_tiles_set, uint32_t(z), uint32_t(h)); }
void set_step(void*, int32_t id, int32_t a, int32_t b)
{
    game_call(gf::obj_registry_set_step, uint32_t(id), uint32_t(a), uint32_t(b));
}

collapse_ctx ctx()
{
    // Every entry that builds a context passes through here, so the math library has the current
    // ticks before the module runs.
    kx5_set_frame_ticks60(clock_words::ticks60);
    // The fields are filled by position, so this order must match collapse_ctx. Several neighbours
    // share a signature, such as section_disable and section_start or raise_tiles and set_tiles,
    // and swapping them would still compile.
    return {collapse_marker,
            human_count,
            human_get,
            game_mode,
            pooled_blast,
            fx,
            section_disable,
            section_start,
            reroute,
            raise_tiles,
            set_tiles,
            set_step,
            nullptr};
}

// The marker of the moment and the calls out, handed first.
struct collapse_scope {
    // Built afresh for each call, so the marker and ticks are never left over from an earlier one.
    collapse_ctx c = ctx();
    collapse_ctx* context() { return &c; }
};

uint64_t b_collapse_register(const uint32_t* w, int n)
{
    collapse_ctx c = ctx();
    world_collapse_register(&c, rt_arg(w, n, 0));
    return 0;
}

uint64_t b_collapse_debris(const uint32_t* w, int n)
{
    collapse_ctx c = ctx();
    // The guest word is the address of a 12-byte record, which the module sees as three 32-bit
    // integers.
    world_collapse_debris(&c, reinterpret_cast<int32_t*>(bind::car::record(rt_arg(w, n, 0), 12)));
    return 0;
}

} // namespace

// The last column leaves out the context: worldCollapseUpdate has 0 because the scope supplies its
// only argument.
RT_BIND_TABLE(world_collapse)
{
    rt_bind(0x454fb8, b_collapse_register, "worldCollapseRegister", 1);
    rt_bind(0x455014, bind::call<world_collapse_clear_done, collapse_scope>, "worldCollapseClearDone", 0);
    rt_bind(0x455050, bind::call<world_collapse_update, collapse_scope>, "worldCollapseUpdate", 0);
    rt_bind(0x455678, bind::call<world_collapse_move_section, collapse_scope>, "worldCollapseMoveSection", 1);
    rt_bind(0x455954, bind::call<world_collapse_unlink, collapse_scope>, "worldCollapseUnlink", 1);
    rt_bind(0x4559e0, bind::call<world_collapse_explosions, collapse_scope>, "worldCollapseExplosions", 1);
    rt_bind(0x455d34, b_collapse_debris, "worldCollapseDebris", 1);
}
