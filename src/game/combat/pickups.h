// Pickups taken by the cars, the table of typed-code flags, and the resets
// that run with a new game or a new car choice.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace cbp {
constexpr uint32_t ENTITIES = 0x4fefbc;
constexpr int ENTITY_COUNT = 50;
constexpr uint32_t CODE_FLAGS = 0x4ffedc, EXTRA_WORDS = 0x4ffff4;
constexpr int CODE_FLAG_COUNT = 39, RESET_FLAGS = 31, EXTRA_WORD_COUNT = 8;
constexpr guest::array<uint32_t, CODE_FLAG_COUNT> code_flags{CODE_FLAGS};
constexpr guest::array<uint32_t, EXTRA_WORD_COUNT> extra_words{EXTRA_WORDS};
constexpr uint32_t CODE_HANDLER = 0x44e1cc, KEY_SEQUENCES = 0x4e6a84, KEY_SEQUENCES_SIZE = 349;

constexpr int MSG_FULL = 35, MSG_REPAIR = 19, MSG_RESERVE = 21, PICKUP_SOUND = 24;
} // namespace cbp

void cb_pickup_collect(const cb_env* e, uint32_t car, bool human, int32_t kind, int32_t slot);
uint32_t cb_pickup_counter_take(int32_t flag);
void cb_pickup_counters_reset(const cb_env* e);
void cb_game_data_init(const cb_env* e);
