// Weapon arcs: jagged lines of 15 segments from a source point to a victim car,
// or to a point circling the source, with sparks at the end and one strike of damage.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// One electric arc.
struct arc_record : guest::record<arc_record, 20> {
    using record::record;
    auto key() const { return field<int16_t, 0>(); }
    // Handed to the car damage as the attacker.
    auto attacker() const { return field<int16_t, 2>(); }
    // Ticks; live while above 0.
    auto life() const { return field<int16_t, 4>(); }
    // 0 blue-white, otherwise orange.
    auto colour() const { return field<int16_t, 6>(); }
    // The victim's object id, negative for none.
    auto victim() const { return field<int16_t, 8>(); }
    // The victim and the two bytes after it, as the car type's arc special stores them.
    auto victim_word() const { return field<int32_t, 8>(); }
    // Guest addresses of the source and end points (three words each).
    auto source() const { return field<uint32_t, 12>(); }
    auto end() const { return field<uint32_t, 16>(); }
};

namespace cbx {
constexpr uint32_t ARCS = 0x4ff7f8, LIVE_FLAG = 0x4fef68;
constexpr guest::ref<int32_t> any_live{LIVE_FLAG};
constexpr int COUNT = 5, SEGMENTS = 15;
constexpr int32_t STRIKE_LIFE = 120, DAMAGE = 10, TURN = 400, RAISE = 30, SPARK_CHANCE = 511;
constexpr uint32_t PRIM_SIZE = 64;
} // namespace cbx

// Once a frame: every live arc is drawn with the draw argument, sparks and strikes.
// scratch is a 16-byte guest point that an arc without a victim ends at.
void arcs_draw(const cb_env* e, uint32_t draw, uint32_t scratch);
