// The combat rules' blast table, the machine guns of every car, the weapon actions
// replayed from other players and the weapons that run every frame: dropped
// weapons, flame, invisibility and the homing leap; and the car parts' spin.
#include "bind/guest_call.h"
#include "game/combat/blast.h"
#include "game/combat/car_parts.h"
#include "game/combat/dropped_weapons.h"
#include "game/combat/flame.h"
#include "game/combat/homing_leap.h"
#include "game/combat/invisibility.h"
#include "game/combat/machine_guns.h"
#include "game/combat/replayed_actions.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

constexpr uint32_t VEC_FRAME = 16;

uint32_t vec_push(void*, const int32_t vec[3])
{
    const uint32_t v = rt_frame_push(VEC_FRAME);
    g_fill(v, 0, VEC_FRAME);
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(v + 4 * k, uint32_t(vec[k]));
    return v;
}

void vec_pop(void*) { rt_frame_pop(VEC_FRAME); }

const area_env area = {bind_guest_call, vec_push, vec_pop, nullptr};
const cb_env guns = {bind_guest_call, nullptr};
const cb_env parts = {bind_guest_call, nullptr};

uint64_t b_parts_spin(const uint32_t* w, int n)
{
    cb_car_parts_spin(&parts, rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)));
    return 0;
}

uint64_t b_area_damage(const uint32_t* w, int n)
{
    cb_area_damage(&area, rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2));
    return 0;
}

uint64_t b_update_guns(const uint32_t* w, int n)
{
    kx5_set_frame_ticks60(g_rd16(GAME_TICKS60));
    kx5_set_frame_fps(g_rd32(GAME_FPS));
    cb_update_guns(&guns, n > 0 ? w[0] : 0, n > 1 && w[1] != 0);
    return 0;
}

uint64_t b_fire_special_slot(const uint32_t* w, int n)
{
    cb_car_fire_special_slot(&guns, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1));
    return 0;
}

uint64_t b_fire_guns(const uint32_t* w, int n)
{
    cb_car_fire_guns(&guns, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1));
    return 0;
}

uint64_t b_flag_84d(const uint32_t* w, int n)
{
    cb_car_flag_84d(&guns, int32_t(rt_arg(w, n, 0)));
    return 0;
}

uint64_t b_fire_third(const uint32_t* w, int n)
{
    car_fire_third(&guns, int32_t(rt_arg(w, n, 0)), rt_arg(w, n, 1));
    return 0;
}

uint64_t b_drop_place(const uint32_t* w, int n)
{
    cb_drop_place(&guns, rt_arg(w, n, 0), int32_t(rt_arg(w, n, 1)), rt_arg(w, n, 2) != 0);
    return 0;
}

uint64_t b_drops_update(const uint32_t*, int)
{
    cb_weapon_drops_update(&guns);
    return 0;
}

uint64_t b_flame_update(const uint32_t*, int)
{
    kx5_set_frame_ticks60(g_rd16(GAME_TICKS60));
    kx5_set_frame_fps(g_rd32(GAME_FPS));
    cb_flame_update(&guns);
    return 0;
}

uint64_t b_invis_update(const uint32_t*, int)
{
    cb_invisibility_update(&guns);
    return 0;
}

uint64_t b_leap_update(const uint32_t*, int)
{
    kx5_set_frame_ticks60(g_rd16(GAME_TICKS60));
    kx5_set_frame_fps(g_rd32(GAME_FPS));
    cb_homing_leap_update(&guns);
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_a)
{
    rt_bind(0x443c9c, b_update_guns, "UpdateGuns");
    rt_bind(0x448118, b_drop_place, "weaponDropPlace", 3);
    rt_bind(0x448b1c, b_drops_update, "weaponDropCheckHit", 2);
    rt_bind(0x449424, b_flame_update, "weaponFlameUpdate", 0);
    rt_bind(0x449f10, b_area_damage, "areaDamage", 3);
    rt_bind(0x44bbe4, b_invis_update, "weaponInvisibilityUpdate", 0);
    rt_bind(0x44cee0, b_leap_update, "weaponHomingLeapUpdate", 0);
    rt_bind(0x44df18, b_fire_special_slot, "carFireSpecialSlot", 2);
    rt_bind(0x44df78, b_fire_guns, "carFireGuns", 2);
    rt_bind(0x44dfe8, b_flag_84d, "carFlag84d", 1);
    rt_bind(0x44dff8, b_fire_third, "carFire0044342c", 2);
    rt_bind(0x453538, b_parts_spin, "carPartsSpin");
}
