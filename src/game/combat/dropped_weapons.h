// Weapons left on the track: timed mines that arm themselves and remote drops
// that lie until their owner sets them off or a car runs into them.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cbd {
constexpr uint32_t SLOTS = 0x4ffb5c, SLOT_SIZE = 28, OBJECTS = 0x4ffaf8;
constexpr int COUNT = 25, MINE_OBJECTS = 23, REMOTE_A = 23, REMOTE_B = 24;
// Slot fields.
constexpr uint32_t KIND = 0, ARMED = 1, MARK = 2, OWNER = 4, ATTACKER = 6, LIFE = 8, GROUND = 10, POS = 12,
                   OBJECT = 24;
constexpr uint8_t KIND_MINE = 20, KIND_REMOTE = 19;
constexpr int32_t PLACE_MINE = 101, PLACE_REMOTE = 3;
constexpr int16_t MINE_LIFE = 900, REMOTE_LIFE = 32767;
// Below these lives the owner may set its own drop off.
constexpr int16_t MINE_SAFE_UNTIL = 780, REMOTE_SAFE_UNTIL = 32647;
constexpr uint32_t OBJ_SHOWN = 8, OBJ_POS = 232, OBJ_Z = 240;
constexpr uint32_t CTL_DROPPED = 9;
// The game's fixed three-word direction of a mine's hit.
constexpr uint32_t MINE_DIRECTION = 0x4e6a38;
} // namespace cbd

// kind 101 lays a timed mine, kind 3 lays a remote drop or sets off the car's oldest one.
void cb_drop_place(const cb_env* e, uint32_t car, int32_t kind, bool human);
// Once a frame: drops fall to the ground, age and go off when a car runs into them.
void cb_weapon_drops_update(const cb_env* e);
// The arena's landmark answers a blast at a point by its event type.
void cb_landmark_blast(const cb_env* e, uint32_t point);
