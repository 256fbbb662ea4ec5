// The specials of the car types whose weapon is the car itself or an effect
// that lasts: the weapon arc (48), the homing leap (96), flame (112), tornado (160), freeze blast
// (176), slam (192) and strike (208). Each runs once, at the moment of firing.
#pragma once
#include "game/combat/gp_region.h"

#include <cstdint>

// What the specials need of the weapon fire: guest memory, a game function
// with up to six words, the launch sound at a position, and a scratch frame.
struct special_env {
    const guest_region_table* mem;
    uint32_t (*call)(void* user, uint32_t function, int count, const uint32_t* words);
    void (*sound)(void* user, int32_t id, uint32_t position);
    uint32_t scratch; // +28 a flag byte, +32..+43 a hit record
    int32_t (*link_find)(void* user, int32_t key); // the weapon arc to use, or -1
    void* user;
};

// The firing car as the weapon fire hands it over; blocks are guest addresses.
struct special_car {
    uint32_t car;
    bool human;
    int16_t owner;
    uint32_t body; // the car's body object
    int16_t body_slot;
    uint32_t weapons, motion, stats, controls;
    int32_t work[3]; // the launch direction
};

constexpr uint32_t LEAP_STATE = 0x4ffe34, STRIKE_STATE = 0x4ffe70, TORNADO_STATE_AT = 0x4ffe1c,
                   FLAME_SLOTS = 0x4ff7b8, WEAPON_ARCS = 0x4ff7f8, ARC_TARGET_CAR = 0x4fef54;

void special_arc(const special_env* e, const special_car* c);
void type60(const special_env* e, const special_car* c);
void type60_pick(const special_env* e, uint32_t motion, uint32_t candidate, int32_t* best, int32_t own);
void special_flame(const special_env* e, const special_car* c);
void special_tornado(const special_env* e, const special_car* c);
void special_freeze_blast(const special_env* e, const special_car* c);
void special_slam(const special_env* e, const special_car* c);
void special_strike(const special_env* e, const special_car* c);
