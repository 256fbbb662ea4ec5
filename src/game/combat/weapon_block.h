// The 72-byte weapon state every car record carries (human +2120, computer
// +2100): specials, ammunition with the slot-0 recharge, the guns, the
// invisibility and two effect sprites attached to the car.
#pragma once
#include "game/cars/car.h"

#include <cstdint>

namespace weapon_block {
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
} // namespace weapon_block

// Guest address of the weapon block of the car at guest address car.
constexpr uint32_t weapon_block_of(uint32_t car, bool human) { return car + car_weapons_at(human); }
