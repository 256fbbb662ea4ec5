// The blast of an explosion at a point: cars, destructibles and arena actors
// near it are hurt.
#pragma once
#include "host/runtime/game_functions.h"
#include <cstdint>

namespace cba {
constexpr uint32_t DIRECTION = 0x4e6a38, HIT_VECTOR = 0x4e6a50;
constexpr int32_t RADIUS = 75, WIDE_RADIUS = 100, NEAR_RADIUS = 49;
constexpr int TARGETS = 50, ACTORS = 6;
constexpr uint8_t DESTROYED = 4;
} // namespace cba

struct area_env {
    uint32_t (*call)(void* user, uint32_t address, const uint32_t* words, int count);
    // A guest copy of three words for the next call, given back by vec_pop.
    uint32_t (*vec_push)(void* user, const int32_t vec[3]);
    void (*vec_pop)(void* user);
    void* user;
};

void cb_area_damage(const area_env* e, uint32_t position, uint32_t attacker, uint32_t wide);
