// The special-weapon trigger: a car's armed special goes off by its kind
// letter when the trigger input is set, paying its energy and starting the
// special cooldown.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace cb_trigger {
// The computer cars' cooldown, the four shield record addresses and their entries.
constexpr uint32_t AI_COOLDOWN = 0x4ffed8, SHIELDS = 0x4ffab8, SHIELD_ENTRIES = 0x4ffac8, SHIELD_ENTRY_SIZE = 12;
constexpr guest::ref<int32_t> ai_cooldown{AI_COOLDOWN};
constexpr guest::array<uint32_t, 4> shield_records{SHIELDS};
constexpr uint32_t SALVO_COLOURS[3] = {0x4e6a18, 0x4e6a20, 0x4e6a10};
constexpr int32_t HUMAN_COOLDOWN = 60, NET_SPECIAL = 13, PRIORITY = 99, SHIELD_LIFE = 540, INVISIBLE_TIME = 360;
} // namespace cb_trigger

// A running shield: its life, its car and the shield record it shows.
struct shield_entry : guest::record<shield_entry, 12> {
    using record::record;
    auto life() const { return field<int16_t, 0>(); }
    // The human car's id; a computer car's shield leaves it as it was.
    auto owner() const { return field<int16_t, 2>(); }
    auto object() const { return field<uint32_t, 4>(); }
    auto shield() const { return field<uint32_t, 8>(); }
};

// A launcher call's out target word, launch angles and launch point, zeroed in
// a guest frame for the calls of a scope.
struct cb_launch_frame {
    static constexpr uint32_t SIZE = 32, TARGET = 0, ANGLES = 4, POINT = 16;
    uint32_t at;
    cb_launch_frame() : at(rt_frame_push(SIZE)) { g_fill(at, 0, SIZE); }
    ~cb_launch_frame() { rt_frame_pop(SIZE); }
    cb_launch_frame(const cb_launch_frame&) = delete;
    cb_launch_frame& operator=(const cb_launch_frame&) = delete;
};

// Places the sound listener's source at a point (in the camera variant's mode -1).
void cb_sound_position(const cb_env* e, uint32_t point);
// Plays sound n at a point with the volume and pan the placing left, priority 99.
void cb_positioned_sound(const cb_env* e, uint32_t point, int32_t sound);

void cb_special_trigger(const cb_env* e, uint32_t car, bool human);
