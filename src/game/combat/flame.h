// The flame weapon: a jet of fire sprites that grows from a car's front,
// burns the first car it touches and lights the arena's burnable markers.
#pragma once
#include "game/cars/car_record.h"
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// A running flame jet.
struct flame_record : guest::record<flame_record, 32> {
    using record::record;
    // Ticks; the flame runs while above 0.
    auto life() const { return field<int16_t, 0>(); }
    // The low byte is the jet's length in particles.
    auto steps() const { return field<uint16_t, 2>(); }
    auto direction() const { return fields<int32_t, 4, 3>(); }
    auto position() const { return fields<int32_t, 16, 3>(); }
    // The firing car's scene object.
    auto object() const { return field<uint32_t, 28>(); }
};

// One of the arena's burnable markers.
struct flame_marker : guest::record<flame_marker, 20> {
    using record::record;
    auto lit() const { return field<uint32_t, 0>(); }
    auto position() const { return fields<int32_t, 8, 3>(); }
};

namespace cbf {
constexpr uint32_t RECORDS = 0x4ff7b8, RECORD_SIZE = 32;
constexpr int COUNT = 2, MAX_PARTICLES = 15;
constexpr int32_t MARKER_REACH = 279, MARKER_SWEEP = 5100;
constexpr int16_t RESERVE_FIREPROOF = 49;
} // namespace cbf

// Once a frame: every running flame lays out its jet and burns what it reaches.
void cb_flame_update(const cb_env* e);
// Lights burnable marker n (1..3) when it is unlit and within reach of the point.
void cb_flame_marker_near(const cb_env* e, int n, const int32_t point[3]);
// Whether fire spares the car: burning already, shielded, or guarded by bytes 33 and 35
// or by input byte 3 with a reserve above 49 (only where the human layout's fields count).
bool cb_fire_spares(uint32_t car, bool human, bool shield_and_reserve);
// Sets a car on fire with its flame sprite; the burn time starts from 0.
void cb_car_ignite(const cb_env* e, uint32_t car, bool human);
