// The round life cycle's table, with the pickups and the game-data resets.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "game/combat/effect_starts.h"
#include "game/combat/level_objects.h"
#include "game/combat/pickups.h"
#include "game/combat/round.h"
#include "game/combat/shadow_strike.h"
#include "game/combat/target_cone.h"
#include "game/combat/weapon_setup.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

namespace {

using bind::guest_calls;
// Used by the handwritten adapters below, which pass it as the first argument. Rows that name
// guest_calls get their context through bind::call instead.
constexpr const cb_env* env = &bind::GUEST_CALLS;

// The row fixes REAR, so one body serves both directions. The picked target goes back through the
// address in word 1, and the return value is always 0.
template <bool REAR> uint64_t b_target(const uint32_t* w, int n)
{
    const uint32_t out = rt_arg(w, n, 1);
    // The pick runs even when no output address was given, so whatever else it does still happens.
    // Its flag tests the whole of word 2, so 0x100 counts as true here.
    const uint32_t target = cb_target_pick(env, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 2) != 0, REAR);
    // A zero address means the caller wants no result; without this test the target would be
    // written at guest address 0.
    if (out != 0)
        guest::ref<uint32_t>{out} = target;
    return 0;
}

uint64_t b_car_turbo_set(const uint32_t* w, int n)
{
    // Only the low byte of the flag counts, so 0x100 is false here although b_target would take it
    // as true.
    cb_car_turbo_set(env, rt_arg(w, n, 0), uint8_t(rt_arg(w, n, 1)) != 0);
    return 0;
}

// Word 0 is read as signed, word 1 goes through untouched, and word 2 is a flag of which only the
// low byte counts.
uint64_t b_warp_start(const uint32_t* w, int n)
{
    cb_warp_start(env, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1), uint8_t(rt_arg(w, n, 2)) != 0);
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_b)
{
    rt_bind(0x43807c, bind::call<cb_weapon_block_init, guest_calls>, "weaponBlockInit");
    rt_bind(0x43ac5c, b_car_turbo_set, "carTurboSet");
    rt_bind(0x447b70, bind::call<cb_weapons_round_reset, guest_calls>, "weaponsRoundReset");
    rt_bind(0x448de4, b_target<false>, "weaponTargetFront");
    rt_bind(0x449048, b_target<true>, "weaponTargetRear");
    rt_bind(0x4499ac, bind::call<cb_pickup_collect, guest_calls>, "pickupCollect");
    rt_bind(0x44d1f4, bind::call<cb_strike_update, guest_calls>, "weaponShadowStrikeUpdate", 0);
    rt_bind(0x44e060, bind::call<cb_game_data_init, guest_calls>, "subsys_game_data_init");
    rt_bind(0x44edb0, bind::call<cb_pickup_counters_reset, guest_calls>, "pickupCountersReset");
    rt_bind(0x44f130, bind::call<cb_level_init_weapons, guest_calls>, "level_init_weapons");
    rt_bind(0x4543f8, b_warp_start, "worldWarpStart");
    rt_bind(0x456fb0, bind::call<cb_track_vehicle_destroy, guest_calls>, "trackVehicleDestroy");
    rt_bind(0x45723c, bind::call<cb_obj4b_place, guest_calls>, "fxObject4BPlace");
    rt_bind(0x457464, bind::call<cb_ua_init, guest_calls>, "uaInit");
    rt_bind(0x4575c0, bind::call<cb_car_tables_clear, guest_calls>, "carTablesClear");
    rt_bind(0x457c80, bind::call<cb_round_start, guest_calls>, "roundStart");
}
