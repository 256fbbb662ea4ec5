#include "game/combat/replayed_actions.h"

#include "game/cars/record_fields.h"
#include "game/combat/car_record.h"
#include "game/cars/weapon_block.h"
#include "game/guest/calls.h"

#include <initializer_list>

namespace {

using namespace cb_actions;

car_view human_car(const cb_env* e, int32_t slot)
{
    return car_view(cb_call(e, gf::carsys_human_get, uint32_t(slot)), true);
}

} // namespace

void cb_car_fire_special_slot(const cb_env* e, int32_t slot, uint32_t weapon_slot)
{
    using namespace weapon_fields;
    const car_view c = human_car(e, slot);
    // The slot comes from a peer's packet as a signed byte; one outside the
    // block would write ammunition past it.
    const int32_t n = int8_t(weapon_slot);
    if (n < 0 || n >= SLOTS)
        return;
    const uint32_t wb = c.weapons();
    g_put16(c.S + ST_FREEZE, 0);
    const uint8_t locked = g_rd8(c.ctl + CTL_FROZEN);
    g_wr8(wb + SELECTED_SLOT, uint8_t(n));
    g_put16(wb + SPECIAL_COOLDOWN, 0);
    g_wr8(c.inp + INPUT_SLOT_FIRE, 1);
    g_wr8(c.inp + INPUT_FIRE, 1);
    c.set(CTL_FROZEN, 0);
    g_put16(wb + slot_ammo(n), 1);
    cb_call(e, gf::weapon_fire_special, c.car, 1);
    c.set(CTL_FROZEN, locked);
}

void cb_car_fire_guns(const cb_env* e, int32_t slot, uint32_t side)
{
    using namespace weapon_fields;
    const car_view c = human_car(e, slot);
    const uint32_t wb = c.weapons();
    g_wr8(wb + GUN_SIDE, uint8_t(side));
    const uint8_t locked = g_rd8(c.ctl + CTL_FROZEN);
    g_put16(c.S + ST_FREEZE, 0);
    g_put16(wb + GUN_COOLDOWN, 0);
    c.set(CTL_FROZEN, 0);
    // The replayed shot keeps the remote car's gun sound going for the next frames.
    cb_call(e, gf::countdown_start, c.car);
    cb_call(e, gf::UpdateGuns, c.car, 1);
    c.set(CTL_FROZEN, locked);
    if (locked || c.on(CTL_DOWN))
        cb_call(e, gf::rumble_stop, GUN_SOUND, uint32_t(slot));
}

void cb_car_flag_84d(const cb_env* e, int32_t slot)
{
    g_wr8(human_car(e, slot).weapons() + weapon_fields::REAR_FIRE_FLAG, 1);
}

void car_fire_third(const cb_env* e, int32_t slot, uint32_t kind)
{
    using namespace weapon_fields;
    const car_view c = human_car(e, slot);
    const uint32_t wb = c.weapons();
    g_put16(c.S + ST_FREEZE, 0);
    const uint8_t locked = g_rd8(c.ctl + CTL_FROZEN);
    g_put16(wb + SPECIAL_ENERGY, ENERGY_FULL);
    g_put16(wb + SPECIAL_COOLDOWN, 0);
    g_wr16(c.inp + INPUT_SPECIAL, 0x101); // the trigger and the fire press at once
    g_wr8(wb + SPECIAL_KIND, uint8_t(kind));
    c.set(CTL_FROZEN, 0);
    cb_call(e, gf::special_weapon_trigger, c.car, 1);
    c.set(CTL_FROZEN, locked);
}
