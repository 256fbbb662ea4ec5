// The 72-byte weapon block inside every car record (human +2120, computer
// +2100): the armed special, the weapon slots and their ammunition, the
// special energy, the machine-gun state, invisibility and the two effect
// sprites attached to the car.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

struct weapon_block : guest::record<weapon_block, 72> {
    using record::record;
    static constexpr int slots = 8;
    static constexpr uint8_t no_special = 'k';
    static constexpr uint8_t no_slot = 8;
    static constexpr int16_t full_energy = 3000;

    // While not zero the car weapons update refills every slot each frame.
    auto full_weapons() const { return field<int32_t, 0>(); }
    auto invisible() const { return field<uint8_t, 4>(); }
    // The launch aims at the rear target and fires backwards.
    auto rear_fire() const { return field<uint8_t, 5>(); }
    // The car's remote drop (weapon slot 3) lies placed.
    auto remote_drop() const { return field<uint8_t, 6>(); }
    auto gun_side() const { return field<uint8_t, 7>(); }
    auto gun_variant() const { return field<uint8_t, 8>(); }
    auto missile_variant() const { return field<uint8_t, 9>(); }
    // Computer cars: their gun accuracy (the car start sets it).
    auto accuracy() const { return field<uint8_t, 10>(); }
    auto slot0_cap() const { return field<int8_t, 11>(); }
    // 'd'..'j', or 'k' for none.
    auto special_kind() const { return field<uint8_t, 12>(); }
    // 0..7, or 8 for none.
    auto selected_slot() const { return field<uint8_t, 13>(); }
    auto slot_ammo() const { return fields<int16_t, 14, 8>(); }
    // Set to 0 and 1 by the full-weapons refill.
    auto refill_words() const { return fields<int16_t, 30, 2>(); }
    auto ammo_total() const { return field<int16_t, 34>(); }
    auto ammo_capacity() const { return field<int16_t, 36>(); }
    auto special_cooldown() const { return field<int16_t, 38>(); }
    auto gun_cooldown() const { return field<int16_t, 40>(); }
    // Set to 99 by the block's set-up; no reader is known.
    auto spare_word() const { return field<int16_t, 42>(); }
    auto slot0_interval() const { return field<int16_t, 44>(); }
    auto slot0_timer() const { return field<int16_t, 46>(); }
    auto special_energy() const { return field<int16_t, 48>(); }
    // The reserve: turbo energy, the flame weapon's guard, shown by the HUD.
    auto reserve() const { return field<int16_t, 50>(); }
    auto invisible_timer() const { return field<int16_t, 52>(); }
    // Computer cars: the driver's fire timer.
    auto fire_timer() const { return field<int16_t, 54>(); }
    auto front_weights() const { return field<uint32_t, 56>(); }
    auto rear_weights() const { return field<uint32_t, 60>(); }
    // Guest address of an effect sprite attached to the car, or 0.
    auto attached_sprite() const { return field<uint32_t, 64>(); }
    // Guest address of a burning car's flame sprite, or 0.
    auto burn_sprite() const { return field<uint32_t, 68>(); }
};

// The human and computer offsets of the block, and of the slam record's
// address that follows it.
constexpr uint32_t weapon_block_offset(bool human) { return human ? 2120 : 2100; }
