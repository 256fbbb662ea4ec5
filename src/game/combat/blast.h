// The blast of an explosion at a point: cars, destructibles and arena actors
// near it are hurt.
#pragma once
#include "host/runtime/game_fn.h"
#include <cstdint>

namespace cba {
constexpr uint32_t F_HUMAN_COUNT = 0x45afb4, F_HUMAN_GET = 0x45afbc, F_AI_COUNT = 0x45b078, F_AI_GET = 0x45b080;
constexpr game_fn<0x421920, 4> F_SPIN_HIT{};
constexpr game_fn<0x45b154, 2> F_OBJECT_ID{};
constexpr game_fn<0x4210e4, 5> F_DAMAGE{};
constexpr game_fn<0x450984, 2> F_EXPLOSION{};
constexpr game_fn<0x470d08, 0> F_POOL_GET{};
constexpr game_fn<0x470d3c, 3> F_TARGET_DAMAGE{};
constexpr game_fn<0x471aec, 0> F_ACTORS{};
constexpr game_fn<0x4723bc, 2> F_ACTOR_HIT{};
constexpr uint32_t DIRECTION = 0x4e6a38, HIT_VECTOR = 0x4e6a50;
constexpr int32_t RADIUS = 75, WIDE_RADIUS = 100, NEAR_RADIUS = 49;
constexpr int TARGETS = 50, TARGET_SIZE = 20, ACTORS = 6, ACTOR_SIZE = 76;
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
