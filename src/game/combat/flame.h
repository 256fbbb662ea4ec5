// The flame weapon: a jet of fire sprites that grows from a car's front,
// burns the first car it touches and lights the arena's burnable markers.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

namespace cbf {
constexpr uint32_t RECORDS = 0x4ff7b8, RECORD_SIZE = 32;
constexpr int COUNT = 2, MAX_PARTICLES = 15;
constexpr uint32_t LIFE = 0, STEPS = 2, OBJECT = 28;
constexpr uint32_t OBJ_MATRIX = 176, OBJ_POS = 232, OBJ_HIT_ID = 344;
// A burnable marker: lit flag, then its position at +8.
constexpr uint32_t MARKER_LIT = 0, MARKER_POS = 8;
constexpr int32_t MARKER_REACH = 279, MARKER_SWEEP = 5100;
constexpr uint32_t CTL_SHIELD = 14, CTL_BURNING = 26, CTL_33 = 33, CTL_35 = 35, INP_3 = 3, ST_BURN_TIME = 34;
constexpr int16_t RESERVE_FIREPROOF = 49;
constexpr game_fn<0x4931d4, 0> F_TICKS{};
constexpr game_fn<0x450f44, 1> F_FLAME_BIT{};
constexpr game_fn<0x4899c2, 0> F_RAND{};
constexpr game_fn<0x450fd4, 2> F_BULLET_SMOKE{};
constexpr game_fn<0x4126b4, 4> F_HIT_TEST{};
constexpr game_fn<0x415d1c, 6> F_APPLY_HIT{};
constexpr game_fn<0x45b178, 3> F_FIND_BY_ID{};
constexpr game_fn<0x45afbc, 1> F_HUMAN_GET{};
constexpr game_fn<0x45b080, 1> F_AI_GET{};
constexpr game_fn<0x450de4, 2> F_FLAME5{};
constexpr game_fn<0x451014, 2> F_SMOKE_A2{};
constexpr game_fn<0x4508f4, 2> F_EXPLOSION12{};
constexpr game_fn<0x411e14, 1> F_MARKER{};
constexpr game_fn<0x450e64, 2> F_FLAME_PAIR{};
constexpr game_fn<0x450984, 2> F_EXPLOSION16{};
constexpr game_fn<0x474508, 0> F_EVENT_TYPE{};
constexpr game_fn<0x499984, 3> F_SWEEP{};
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
