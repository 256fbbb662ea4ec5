/*
 * Looks up the human car in a slot and makes it perform a weapon action received from elsewhere.
 * The three firing functions clear the cooldown or fill the energy, lift the weapon lock, call the
 * game's own weapon function and put the lock back; the fourth only raises a flag.
 */
#include "game/combat/replayed_actions.h"

#include "game/cars/car_record.h"
#include "game/guest/calls.h"

#include <initializer_list>

namespace {

using namespace cb_actions;

car_record slot_car(const cb_env* e, int32_t slot)
{
    return car_record{cb_call(e, gf::carsys_human_get, uint32_t(slot)), true};
}

} // namespace

void cb_car_fire_special_slot(const cb_env* e, int32_t slot, uint32_t weapon_slot)
{
    const car_record c = slot_car(e, slot);
    // The slot comes from a peer's packet as a signed byte; one outside the
    // block would write ammunition past it.
    const int32_t n = int8_t(weapon_slot);
    // A packet byte of 200 becomes -56 and is rejected here, before anything on the car has
    // changed.
    if (n < 0 || n >= weapon_block::slots)
        return;
    const weapon_block wb = c.weapons();
    c.stats().timed_countdown() = 0;
    // Saved before it is cleared and written back after the call, so a locked car is still locked
    // once the shot is out.
    const uint8_t locked = c.controls().timed();
    wb.selected_slot() = uint8_t(n);
    wb.special_cooldown() = 0;
    c.inputs().slot_fire() = 1;
    c.inputs().fire() = 1;
    c.controls().timed() = 0;
    // One round is put in the slot whatever count this machine held for it.
    wb.slot_ammo()[size_t(n)] = 1;
    cb_call(e, gf::weapon_fire_special, c.address(), 1);
    c.controls().timed() = locked;
}

void cb_car_fire_guns(const cb_env* e, int32_t slot, uint32_t side)
{
    const car_record c = slot_car(e, slot);
    const weapon_block wb = c.weapons();
    wb.gun_side() = uint8_t(side);
    const uint8_t locked = c.controls().timed();
    c.stats().timed_countdown() = 0;
    wb.gun_cooldown() = 0;
    c.controls().timed() = 0;
    // The replayed shot keeps the remote car's gun sound going for the next frames.
    cb_call(e, gf::countdown_start, c.address());
    cb_call(e, gf::UpdateGuns, c.address(), 1);
    c.controls().timed() = locked;
    // A car that is locked or wrecked still gets the shot, but its gun sound is stopped rather
    // than kept going.
    if (locked || c.controls().wrecked() != 0)
        cb_call(e, gf::rumble_stop, GUN_SOUND, uint32_t(slot));
}

// Calls no weapon function: the action waits for whatever reads this byte.
void cb_car_flag_84d(const cb_env* e, int32_t slot)
{
    slot_car(e, slot).weapons().rear_fire() = 1;
}

void car_fire_third(const cb_env* e, int32_t slot, uint32_t kind)
{
    const car_record c = slot_car(e, slot);
    const weapon_block wb = c.weapons();
    c.stats().timed_countdown() = 0;
    const uint8_t locked = c.controls().timed();
    wb.special_energy() = weapon_block::full_energy;
    wb.special_cooldown() = 0;
    // The trigger and the fire press at once.
    c.inputs().special_trigger() = 1;
    c.inputs().fire() = 1;
    wb.special_kind() = uint8_t(kind);
    c.controls().timed() = 0;
    cb_call(e, gf::special_weapon_trigger, c.address(), 1);
    c.controls().timed() = locked;
}
