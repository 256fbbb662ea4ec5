// Ground fires: patches of fire that set cars alight, hit the arena's actors
// and light its markers; then the burning of every burning car.
#pragma once
#include "game/cars/car_record.h"
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// One patch of fire on the ground.
struct ground_fire : guest::record<ground_fire, 40> {
    using record::record;
    auto active() const { return field<uint8_t, 0>(); }
    // The round's reset clears the active byte as a word.
    auto active_word() const { return field<int32_t, 0>(); }
    // Ticks since it was lit.
    auto age() const { return field<int16_t, 4>(); }
    auto position() const { return fields<int32_t, 8, 3>(); }
    // Guest addresses of its flame sprites, or 0.
    auto sprites() const { return fields<uint32_t, 20, 5>(); }
};

namespace cbg {
constexpr uint32_t FIRES = 0x4ff308;
constexpr int COUNT = 30, SPRITES = 5, ACTORS = 6;
constexpr int32_t LIFE = 299, FRESH = 20, HUMAN_REACH = 199, AI_REACH = 279, REACH = 279, BURN_TIME = 299;
constexpr int32_t LOWEST_HEALTH = 5;
constexpr uint32_t HIT_VECTOR = 0x4e6a5c;
// The push handed to an arena actor a fire hits.
constexpr guest::array<int32_t, 3> hit_vector{HIT_VECTOR};
} // namespace cbg

// Once a frame: the fires age and burn what is near them, then burning cars burn.
void ground_fires_update(const cb_env* e);
