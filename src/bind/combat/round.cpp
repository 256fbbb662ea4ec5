// The round life cycle's table, with the pickups and the game-data resets.
#include "bind/guest_call.h"
#include "game/combat/effect_starts.h"
#include "game/combat/level_objects.h"
#include "game/combat/pickups.h"
#include "game/combat/round.h"
#include "game/combat/shadow_strike.h"
#include "game/combat/target_cone.h"
#include "game/combat/weapon_setup.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

const cb_env env = {bind_guest_call, nullptr};

template <void (*F)(const cb_env*)> uint64_t b_entry(const uint32_t*, int)
{
    F(&env);
    return 0;
}

template <bool REAR> uint64_t b_target(const uint32_t* w, int n)
{
    const uint32_t out = rt_arg(w, n, 1);
    const uint32_t target = cb_target_pick(&env, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 2) != 0, REAR);
    if (out != 0)
        g_wr32(out, target);
    return 0;
}

uint64_t b_pickup_collect(const uint32_t* w, int n)
{
    cb_pickup_collect(&env, rt_arg(w, n, 0), rt_arg(w, n, 1) != 0, int32_t(rt_arg(w, n, 2)), int32_t(rt_arg(w, n, 3)));
    return 0;
}

uint64_t b_weapon_block_init(const uint32_t* w, int n)
{
    return cb_weapon_block_init(&env, rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2) != 0);
}

uint64_t b_car_turbo_set(const uint32_t* w, int n)
{
    cb_car_turbo_set(&env, rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0);
    return 0;
}

uint64_t b_warp_start(const uint32_t* w, int n)
{
    cb_warp_start(&env, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1), uint8_t(rt_arg(w, n, 2)) != 0);
    return 0;
}

uint64_t b_obj4b_place(const uint32_t* w, int n)
{
    cb_obj4b_place(&env, rt_arg(w, n, 0));
    return 0;
}

uint64_t b_track_destroy(const uint32_t* w, int n)
{
    cb_track_vehicle_destroy(&env, int32_t(rt_arg(w, n, 0)));
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_b)
{
    rt_bind(0x43807c, b_weapon_block_init, "weaponBlockInit");
    rt_bind(0x43ac5c, b_car_turbo_set, "carTurboSet");
    rt_bind(0x447b70, b_entry<cb_weapons_round_reset>, "weaponsRoundReset");
    rt_bind(0x448de4, b_target<false>, "weaponTargetFront");
    rt_bind(0x449048, b_target<true>, "weaponTargetRear");
    rt_bind(0x4499ac, b_pickup_collect, "pickupCollect");
    rt_bind(0x44d1f4, b_entry<cb_strike_update>, "weaponShadowStrikeUpdate", 0);
    rt_bind(0x44e060, b_entry<cb_game_data_init>, "subsys_game_data_init");
    rt_bind(0x44edb0, b_entry<cb_pickup_counters_reset>, "pickupCountersReset");
    rt_bind(0x44f130, b_entry<cb_level_init_weapons>, "level_init_weapons");
    rt_bind(0x4543f8, b_warp_start, "worldWarpStart");
    rt_bind(0x456fb0, b_track_destroy, "trackVehicleDestroy");
    rt_bind(0x45723c, b_obj4b_place, "fxObject4BPlace");
    rt_bind(0x457464, b_entry<cb_ua_init>, "uaInit");
    rt_bind(0x4575c0, b_entry<cb_car_tables_clear>, "carTablesClear");
    rt_bind(0x457c80, b_entry<cb_round_start>, "roundStart");
}
