// The combat rules' blast table, the machine guns of every car, the weapon actions
// replayed from other players and the weapons that run every frame: dropped
// weapons, flame, invisibility and the homing leap; and the car parts' spin.
#include "bind/adapter.h"
#include "bind/guest_call.h"
#include "game/combat/blast.h"
#include "game/combat/car_parts.h"
#include "game/combat/dropped_weapons.h"
#include "game/combat/flame.h"
#include "game/combat/homing_leap.h"
#include "game/combat/invisibility.h"
#include "game/combat/machine_guns.h"
#include "game/combat/replayed_actions.h"
#include "game/engine/clock.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"

namespace {

constexpr uint32_t VEC_FRAME = 16;

uint32_t vec_push(void*, const int32_t vec[3])
{
    const uint32_t v = rt_frame_push(VEC_FRAME);
    const guest::array<int32_t, VEC_FRAME / 4> words{v};
    for (size_t k = 0; k < words.size(); k++)
        words[k] = k < 3 ? vec[k] : 0;
    return v;
}

void vec_pop(void*) { rt_frame_pop(VEC_FRAME); }

const area_env area = {bind_guest_call, vec_push, vec_pop, nullptr};

// The blast's record, the same for every call.
struct area_scope {
    const area_env* context() const { return &area; }
};

using bind::guest_calls;

// The frame's ticks and rate go into the math library first.
struct ticked : guest_calls {
    ticked()
    {
        kx5_set_frame_ticks60(clock_words::ticks60);
        kx5_set_frame_fps(clock_words::fps);
    }
};

// The row answers 0, not the count the update returns.
uint64_t b_update_guns(const uint32_t* w, int n)
{
    kx5_set_frame_ticks60(clock_words::ticks60);
    kx5_set_frame_fps(clock_words::fps);
    cb_update_guns(&bind::GUEST_CALLS, n > 0 ? w[0] : 0, n > 1 && w[1] != 0);
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_a)
{
    rt_bind(0x443c9c, b_update_guns, "UpdateGuns");
    rt_bind(0x448118, bind::call<cb_drop_place, guest_calls>, "weaponDropPlace", 3);
    rt_bind(0x448b1c, bind::call<cb_weapon_drops_update, guest_calls>, "weaponDropCheckHit", 2);
    rt_bind(0x449424, bind::call<cb_flame_update, ticked>, "weaponFlameUpdate", 0);
    rt_bind(0x449f10, bind::call<cb_area_damage, area_scope>, "areaDamage", 3);
    rt_bind(0x44bbe4, bind::call<cb_invisibility_update, guest_calls>, "weaponInvisibilityUpdate", 0);
    rt_bind(0x44cee0, bind::call<cb_homing_leap_update, ticked>, "weaponHomingLeapUpdate", 0);
    rt_bind(0x44df18, bind::call<cb_car_fire_special_slot, guest_calls>, "carFireSpecialSlot", 2);
    rt_bind(0x44df78, bind::call<cb_car_fire_guns, guest_calls>, "carFireGuns", 2);
    rt_bind(0x44dfe8, bind::call<cb_car_flag_84d, guest_calls>, "carFlag84d", 1);
    rt_bind(0x44dff8, bind::call<car_fire_third, guest_calls>, "carFire0044342c", 2);
    rt_bind(0x453538, bind::call<cb_car_parts_spin, guest_calls>, "carPartsSpin");
}
