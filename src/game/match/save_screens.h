// The save and load screens' records: six 160-byte values under the game's
// registry key, their slot labels, and typing a save's name into a slot.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"

#include <cstddef>
#include <cstdint>

namespace save {

constexpr uint32_t STATE = 0x58a950; // screen state block
constexpr uint32_t S_DONE = 0, S_SAVE_RESULT = 4, S_LOADED = 8, S_SLOT = 12, S_EDITING = 16, S_FIELD = 20,
                   S_SAVE_PANEL = 24, S_SLOTS = 44; // slot k's button at +44 + 4k
constexpr uint32_t RECORD_SIZE = 160, NAME_SIZE = 128;
constexpr uint32_t R_CAR = 128, R_EVENT = 132, R_B23 = 136, R_CAR_BYTES = 140, CAR_BYTES = 20;
constexpr uint32_t SETUP = 0x624ea8, HUMAN_CAR = 0x5030a8, CAR_OFFSET = 2134;
// A tournament plays levels 1 to 8, the only ones with an opponent count: a
// saved level past them would draw its opponents past their nine slots.
constexpr uint8_t LAST_CAR = 14, FIRST_EVENT = 1, LAST_EVENT = 8;

// The game's texts and formats.
constexpr uint32_t T_LOAD_NAMES = 0x4e1ccc, T_SAVE_NAMES = 0x4e1d14, NAME_STRIDE = 12, EMPTY_AFTER_NAME = 6;
constexpr uint32_t T_EMPTY_NAME = 0x4e1d5c, T_EMPTY_TEXT = 0x4e1d5e, T_EMPTY_CAPTION = 0x4e1d5d;
constexpr uint32_t T_WRITE_FORMAT = 0x4e1d95, T_READ_FORMAT = 0x4e207f, T_NOT_SAVED = 0x4e2088;
constexpr uint32_t T_LATE_TEXT = 0x4e208f, T_LATE_CAPTION = 0x4e208e;
constexpr uint32_t T_EDIT_LINES[2] = {0x4e1e22, 0x4e1e48}, T_DONE_LINES[2] = {0x4e1e78, 0x4e1ead};
// Per slot, 69 bytes apart.
constexpr uint32_t SLOT_TEXT_STRIDE = 69, T_SLOT_EMPTY = 0x4e1edf, T_ASK_TEXT = 0x4e1eef, T_ASK_CAPTION = 0x4e1ee5,
                   T_KEPT_TEXT = 0x4e1f13, T_KEPT_CAPTION = 0x4e1f09, T_FIELD = 0x4e1f23;

// Copies a text whose every "&" is doubled into `out` of `capacity` bytes,
// cutting whole characters (never half of a doubled "&") so the terminator
// always fits.
void whole_name(const char* escaped, char* out, size_t capacity);

} // namespace save

uint32_t save_labels(const rt_callbacks* cb, int load);
// 1 when the record was written.
uint32_t save_record_write(const rt_callbacks* cb, uint32_t name);
uint32_t save_record_load(const rt_callbacks* cb);
uint32_t save_slot(const rt_callbacks* cb, uint32_t slot);
uint32_t save_widgets(const rt_callbacks* cb, int load);
uint32_t save_destroy(const rt_callbacks* cb, int load);
uint32_t save_run(const rt_callbacks* cb);
uint32_t load_run(const rt_callbacks* cb);
