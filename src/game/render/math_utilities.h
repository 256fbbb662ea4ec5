// Small math and engine utilities that the game calls by guest address, and
// the generated-table functions among them.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t PM_RESULT = 0x9f7820;   // the point-collision result block
constexpr uint32_t PM_RESULT_EXTRA = 0x9f7888;
constexpr uint32_t PM_COLLIDE_WORD = 0x9f7880;
constexpr uint32_t PM_COLLIDE_BYTE = 0x9f7890;
constexpr uint32_t PM_SHIFT = 0x4e8288;
constexpr guest::ref<uint32_t> collide_result_extra{PM_RESULT_EXTRA};
constexpr guest::ref<uint32_t> collide_word{PM_COLLIDE_WORD};
constexpr guest::ref<uint8_t> collide_byte{PM_COLLIDE_BYTE};
// The shift the collision entry takes its point down by: the word's low byte.
constexpr guest::ref<uint8_t> collide_shift{PM_SHIFT};

// The sphere test's scratch in the adapter's frame: the two planes of the
// cell's triangles, the result block and the shift.
struct bands_frame : guest::record<bands_frame, 24> {
    using record::record;
    // nx, ny, nz and d, 16 bits each.
    auto second_plane() const { return fields<int16_t, 0, 4>(); }
    auto first_plane() const { return fields<int16_t, 8, 4>(); }
    auto result() const { return field<uint32_t, 16>(); }
    auto shift() const { return field<uint32_t, 20>(); }
};

// A name record, as the game's frames keep one: a word, then its text.
struct name_record : guest::record<name_record, 5> {
    using record::record;
    auto word() const { return field<uint32_t, 0>(); }
    auto first_char() const { return field<uint8_t, 4>(); }
};

void en_mat_vec_mul(uint32_t m, uint32_t v, uint32_t out);
void en_mat_t_vec_mul_s16(uint32_t m, uint32_t v, uint32_t out);
void en_copy_words(uint32_t dst, uint32_t src, int32_t n);
void en_mesh_set_quadrants(uint32_t mesh);

uint32_t math_create_vector(const rt_callbacks* cb, uint32_t angle, uint32_t out);
uint32_t dpc_collide_entry(const rt_callbacks* cb, uint32_t point, uint32_t out);
uint32_t sphere_bands(const rt_callbacks* cb, uint32_t cell, uint32_t point, uint32_t result, uint32_t shift);
uint32_t collision_lists_set(const rt_callbacks* cb, uint32_t value);
uint32_t audio_focus_label(const rt_callbacks* cb, uint32_t screen, uint32_t item);
