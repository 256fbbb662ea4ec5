// Weapon arcs: jagged lines of 15 segments from a source point to a victim car,
// or to a point circling the source, with sparks at the end and one strike of damage.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cbx {
constexpr uint32_t ARCS = 0x4ff7f8, ARC_SIZE = 20, LIVE_FLAG = 0x4fef68;
constexpr int COUNT = 5, SEGMENTS = 15;
constexpr uint32_t ATTACKER = 2, LIFE = 4, COLOUR = 6, VICTIM = 8, SOURCE = 12, END = 16;
constexpr int32_t STRIKE_LIFE = 120, DAMAGE = 10, TURN = 400, RAISE = 30, SPARK_CHANCE = 511;
constexpr uint32_t PRIM_SIZE = 64;
} // namespace cbx

// Once a frame: every live arc is drawn with the draw argument, sparks and strikes.
// scratch is a 16-byte guest point that an arc without a victim ends at.
void arcs_draw(const cb_env* e, uint32_t draw, uint32_t scratch);
