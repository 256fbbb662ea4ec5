// The shadow strike: a shadow object races over the ground, tilting with the
// terrain, until it runs into something or its time runs out, then blows up.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cbs {
constexpr uint32_t RECORD = 0x4ffe70;
constexpr uint32_t GUARD = 0, OWNER = 2, WORD_4 = 4, TIME = 6, SIDEWAYS = 8, FORWARD = 12, VERTICAL = 16,
                   VELOCITY = 20, BEFORE = 32, CORNERS = 44, COUNTER_RECORD = 92, OBJECT = 96;
constexpr uint32_t COUNTER = 14; // int16 of the record at +92
constexpr uint32_t OBJ_SHOWN = 8, OBJ_MATRIX = 176, OBJ_ANGLES = 224, OBJ_POS = 232;
constexpr int32_t REGISTRY_ROW = 2325, HIT_RADIUS = 20, DAMAGE = 25, CORNER_SPAN = 80, END_RAISE = 80;
constexpr int32_t LAST_CAR_CODE = 500;
} // namespace cbs

// Once a frame: the shadow moves, tilts, hits and ends.
void cb_strike_update(const cb_env* e);
