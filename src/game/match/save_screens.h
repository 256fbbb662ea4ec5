// The save and load screens' records: six 160-byte values under the game's
// registry key, their slot labels, and typing a save's name into a slot.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstddef>
#include <cstdint>

namespace save {

constexpr uint32_t STATE = 0x58a950; // screen state block
constexpr uint32_t RECORD_SIZE = 160, NAME_SIZE = 128, CAR_BYTES = 20;
constexpr uint32_t SETUP = 0x624ea8;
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

// A screen's panel and its two bottom buttons.
struct screen_words : guest::record<screen_words, 12> {
    using record::record;
    auto panel() const { return field<uint32_t, 0>(); }
    auto left_button() const { return field<uint32_t, 4>(); }
    auto right_button() const { return field<uint32_t, 8>(); }
};

// The screens' state block.
struct state_block : guest::record<state_block, 72> {
    using record::record;
    auto done() const { return field<uint32_t, 0>(); }
    auto save_result() const { return field<uint32_t, 4>(); }
    // The load screen's result, and whether a record was loaded (1) or not (0).
    auto loaded() const { return field<uint32_t, 8>(); }
    // 1..6, the slot of the current save or load.
    auto slot() const { return field<uint32_t, 12>(); }
    // 1 while a save's name is typed, into the edit field.
    auto editing() const { return field<uint32_t, 16>(); }
    auto edit_field() const { return field<uint32_t, 20>(); }
    auto save_screen() const { return block<screen_words, 24>(); }
    auto load_screen() const { return block<screen_words, 36>(); }
    // Slot n's button (n = 1..6) is slot_buttons()[n - 1].
    auto slot_buttons() const { return fields<uint32_t, 48, 6>(); }
};
constexpr state_block state{STATE};

// A save: its name, the game set-up's car, event and byte +23, and bytes of
// the first human car as they are.
struct save_record : guest::record<save_record, RECORD_SIZE> {
    using record::record;
    auto name() const { return fields<char, 0, NAME_SIZE>(); }
    auto car() const { return field<int32_t, 128>(); }
    auto event() const { return field<int32_t, 132>(); }
    auto setup_byte_23() const { return field<uint32_t, 136>(); }
    auto car_bytes() const { return fields<uint8_t, 140, CAR_BYTES>(); }
};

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
