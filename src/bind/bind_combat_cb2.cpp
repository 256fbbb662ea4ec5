// The combat rules' second table: the arena set-up and the weapons' and warps' scene objects.
#include "bind/guest_call.h"
#include "game/combat/cb2_arena.h"
#include "game/combat/cb_wobj.h"
#include "game/combat/world_tables.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

const cb_env env = {bind_guest_call, nullptr};

// A word of 0x1ff gives id -1, because the upper bytes are dropped before the sign is taken.
uint64_t b_arena_setup(const uint32_t* w, int n)
{
    // The id is the low byte of the game's word, signed.
    cb2_arena_setup(int8_t(rt_arg(w, n, 0)), &env);
    return 0;
}

uint64_t b_asset_bind(const uint32_t* w, int n)
{
    // The second word is passed on signed, so 0xffffffff arrives as -1.
    return cb_weapon_asset_bind(&env, rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)));
}

uint64_t b_warp_objects(const uint32_t* w, int n) { return cb_warp_objects_create(&env, rt_arg(w, n, 0)); }

uint64_t b_warps_setup(const uint32_t* w, int n)
{
    // wt_load comes before wt_warps_table is asked for the table. The warp records themselves are
    // handed over as host memory of the guest block, so what the set-up writes there lands
    // directly in the game's data.
    wt_load();
    return uint32_t(cb2_world_warps_setup(g_span(WT_WARPS, WT_WARPS_BYTES).data(), int32_t(rt_arg(w, n, 0)),
                                          wt_warps_table()));
}

uint64_t b_collapse_reset(const uint32_t*, int)
{
    // The same order as in b_warps_setup: load first, then ask for the table. The section records
    // are changed in place in guest memory.
    wt_load();
    cb2_world_collapse_reset(g_span(WT_SECTIONS, WT_SECTIONS_BYTES).data(), wt_collapse_table());
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_cb2)
{
    rt_bind(0x447dbc, b_asset_bind, "weaponAssetBind", 2);
    rt_bind(0x453fac, b_warps_setup, "worldWarpsSetup", 1);
    rt_bind(0x454aa4, b_warp_objects, "worldWarpObjectsCreate", 1);
    rt_bind(0x454ae0, b_collapse_reset, "worldCollapseReset", 0);
    rt_bind(0x4576a8, b_arena_setup, "arenaSetup");
}
