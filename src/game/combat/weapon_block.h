// The 72-byte weapon block inside every car record (human +2120, computer
// +2100): the armed special, the weapon slots and their ammunition, the
// special energy, the machine-gun state, invisibility and the two effect
// sprites attached to the car.
#pragma once
#include "game/cars/car.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

struct weapon_block : guest::record<weapon_block, 72> {
    using record::record;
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
    auto slot0_interval() const { return field<int16_t, 44>(); }
    auto slot0_timer() const { return field<int16_t, 46>(); }
    auto special_energy() const { return field<int16_t, 48>(); }
    // The reserve: turbo energy, the flame weapon's guard, shown by the HUD.
    auto reserve() const { return field<int16_t, 50>(); }
    auto invisible_timer() const { return field<int16_t, 52>(); }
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

// The block's offsets, until every reader takes the view above.
namespace weapon_fields {
constexpr uint32_t SIZE = CAR_WEAPONS_SIZE;
constexpr uint32_t FULL_WEAPONS = 0;       // int32: non-zero refills every slot each frame
constexpr uint32_t INVISIBLE_FLAG = 4;     // uint8
constexpr uint32_t REAR_FIRE_FLAG = 5;     // uint8: launch at the rear target
constexpr uint32_t REMOTE_DROP_FLAG = 6;   // uint8: the slot-3 drop lies placed
constexpr uint32_t GUN_SIDE = 7;           // uint8: 0 or 1, side of the next gun shot
constexpr uint32_t GUN_VARIANT = 8;        // uint8: non-zero fires the heavy bullets
constexpr uint32_t MISSILE_VARIANT = 9;    // uint8
constexpr uint32_t SLOT0_CAP = 11;         // int8
constexpr uint32_t SPECIAL_KIND = 12;      // uint8 letter; 'k' is none
constexpr uint32_t SELECTED_SLOT = 13;     // uint8 0..7; 8 is none
constexpr uint32_t SLOT_AMMO = 14;         // int16 x 8
constexpr uint32_t REFILL_WORDS = 30;      // int16 x 2
constexpr uint32_t AMMO_TOTAL = 34;        // int16
constexpr uint32_t AMMO_CAPACITY = 36;     // int16
constexpr uint32_t SPECIAL_COOLDOWN = 38;  // int16
constexpr uint32_t GUN_COOLDOWN = 40;      // int16
constexpr uint32_t WORD_42 = 42;           // int16
constexpr uint32_t SLOT0_INTERVAL = 44;    // int16 ticks
constexpr uint32_t SLOT0_TIMER = 46;       // int16 ticks
constexpr uint32_t SPECIAL_ENERGY = 48;    // int16, compared signed
constexpr uint32_t RESERVE = 50;           // int16
constexpr uint32_t INVISIBLE_TIMER = 52;   // int16
constexpr uint32_t WORD_54 = 54;           // int16
constexpr uint32_t ATTACHED_SPRITE = 64;   // uint32 guest address of an fx_sprite, or 0
constexpr uint32_t BURN_SPRITE = 68;       // uint32 guest address of the flame sprite, or 0
// The car's slam record address lies just past the block.
constexpr uint32_t SLAM_RECORD = 72;

constexpr int SLOTS = 8;
constexpr uint8_t KIND_NONE = 'k';
constexpr uint8_t SLOT_NONE = 8;
constexpr int16_t ENERGY_FULL = 3000;
constexpr uint32_t slot_ammo(int n) { return SLOT_AMMO + 2 * uint32_t(n); }
} // namespace weapon_fields


// Guest address of the weapon block of the car at guest address car.
constexpr uint32_t weapon_block_of(uint32_t car, bool human) { return car + car_weapons_at(human); }
