// The combat rules' second table: the arena set-up, the special trigger, the
// projectile launch, the weapons' and warps' scene objects, the weapon arcs, the
// ground fires, and the warp and collapse tables' set-up.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "game/combat/arena_entry.h"
#include "game/combat/ground_fires.h"
#include "game/combat/launch.h"
#include "game/combat/level_objects.h"
#include "game/combat/special_trigger.h"
#include "game/combat/weapon_arcs.h"
#include "game/combat/world_tables.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

#include <tuple>

namespace {

using bind::guest_calls;
constexpr const cb_env* env = &bind::GUEST_CALLS;

uint64_t b_arena_setup(const uint32_t* w, int n)
{
    // The id is the low byte of the game's word, signed.
    arena_setup(int8_t(rt_arg(w, n, 0)), env);
    return 0;
}

// A car word as the game passes it: an address inside the guest block.
uint32_t car_word(const uint32_t* w, int n) { return rt_arg(w, n, 0) & (GUEST_SIZE - 1); }

uint64_t b_special_trigger(const uint32_t* w, int n)
{
    cb_special_trigger(env, car_word(w, n), rt_arg(w, n, 1) != 0);
    return 0;
}

uint64_t b_weapon_launch(const uint32_t* w, int n)
{
    cb_weapon_launch(env, car_word(w, n), uint8_t(rt_arg(w, n, 1)), rt_arg(w, n, 2) != 0);
    return 0;
}

uint64_t b_arcs_draw(const uint32_t* w, int n)
{
    // The circling end point lives in this frame only, as the game's did on its stack.
    const uint32_t scratch = rt_frame_push(16);
    arcs_draw(env, rt_arg(w, n, 0), scratch);
    rt_frame_pop(16);
    return 0;
}

uint64_t b_warps_setup(const uint32_t* w, int n)
{
    wt_load();
    return uint32_t(world_warps_setup(g_span(WT_WARPS, WT_WARPS_BYTES).data(), int32_t(rt_arg(w, n, 0)),
                                          wt_warps_table()));
}

// The collapsing sections and their table, loaded first.
struct collapse_scope {
    collapse_scope() { wt_load(); }
    std::tuple<uint8_t*, const wt_collapse*> context() const
    {
        return {g_span(WT_SECTIONS, WT_SECTIONS_BYTES).data(), wt_collapse_table()};
    }
};

} // namespace

RT_BIND_TABLE(combat_cb2)
{
    rt_bind(0x44342c, b_special_trigger, "special_weapon_trigger", 2);
    rt_bind(0x444004, b_weapon_launch, "weaponLaunchProjectile", 3);
    rt_bind(0x447748, b_arcs_draw, "weaponArcsDraw", 2);
    rt_bind(0x447dbc, bind::call<cb_weapon_asset_bind, guest_calls>, "weaponAssetBind", 2);
    rt_bind(0x44a59c, bind::call<ground_fires_update, guest_calls>, "groundFiresUpdate", 0);
    rt_bind(0x453fac, b_warps_setup, "worldWarpsSetup", 1);
    rt_bind(0x454aa4, bind::call<cb_warp_objects_create, guest_calls>, "worldWarpObjectsCreate", 1);
    rt_bind(0x454ae0, bind::call<world_collapse_reset, collapse_scope>, "worldCollapseReset", 0);
    rt_bind(0x4576a8, b_arena_setup, "arenaSetup");
}
