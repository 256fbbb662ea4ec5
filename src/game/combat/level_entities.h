// The arena's level entities (the pickups lying in it) and the registries the
// level's object loader fills: car parts, car bodies and car objects by type,
// the slam arm, effect pools and the light flicker table; with the small
// services bound beside them.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// One pickup lying in the arena.
struct level_entity : guest::record<level_entity, 16> {
    using record::record;
    // 401..430.
    auto kind() const { return field<int16_t, 0>(); }
    // 1 while the pickup can be collected.
    auto active() const { return field<int16_t, 2>(); }
    auto position() const { return fields<int32_t, 4, 3>(); }
};

namespace cbl {
constexpr uint32_t ENTITIES = 0x4fefbc, ENTITY_COUNT = 0x4ff2dc, PICKUP_AMOUNTS = 0x4ff2e0;
constexpr int ENTITIES_MAX = 50;
constexpr guest::ref<int32_t> entity_count{ENTITY_COUNT};
constexpr guest::array<int32_t, 10> pickup_amounts{PICKUP_AMOUNTS};
constexpr level_entity entity_at(int32_t slot) { return guest::element<level_entity>(ENTITIES, slot); }
constexpr uint32_t FONT_COLOURS = 0x502818, FLICKER = 0x5028c0, CAR_BODIES = 0x50290c, CAR_OBJECTS = 0x502948;
constexpr int FLICKER_ROWS = 10;
constexpr uint32_t SLAM_ARM = 0x502e90, SLAM_CLAW = 0x502e94, SLAM_ARM_ANGLE = 0x502e98, SLAM_CLAW_ANGLE = 0x502e9c;
// WORLD_OBJECTS_WORD: a word cleared with the world objects, read by no part
// built here; COLLAPSE_MARKER: the scene object that marks the collapsing section.
constexpr uint32_t TRACK_VEHICLES = 0x502f18, WORLD_OBJECTS_WORD = 0x502f1c, COLLAPSE_MARKER = 0x502f5c;
constexpr uint32_t POOLS[3] = {0x502f20, 0x502f34, 0x502f48};
constexpr uint32_t TARGET_HIT = 0x502f60, POOLED = 0x502f64, FRESH_START = 0x502f80, FX_COUNTER = 0x500014;
constexpr uint32_t CURSORS[3] = {0x4e7418, 0x4e741c, 0x4e7414};
constexpr int32_t SLAM_START_ANGLE = -113, SLAM_CLEAR_ANGLE = 11, ENTITY_KINDS = 15;
constexpr uint8_t TYPE_CAR = 1, TYPE_EFFECT = 4, TYPE_PART = 5;

// Car-part groups 0..4: part p of a group goes to base + 4 p.
struct part_group {
    uint32_t base;
    uint16_t max;
};
constexpr part_group PART_GROUPS[5] = {{0x502830, 4}, {0x502858, 6}, {0x502848, 4}, {0x502870, 4}, {0x502840, 2}};

// The registries, typed. Car bodies and car objects: slot t >> 4 of car type t
// (slot 0 is the word before the fifteen).
constexpr guest::array<uint32_t, 16> car_bodies{CAR_BODIES}, car_objects{CAR_OBJECTS};
constexpr guest::array<int8_t, 7> font_colours{FONT_COLOURS};
constexpr guest::ref<uint32_t> slam_arm{SLAM_ARM}, slam_claw{SLAM_CLAW}, target_hit{TARGET_HIT};
constexpr guest::ref<int32_t> slam_arm_angle{SLAM_ARM_ANGLE}, slam_claw_angle{SLAM_CLAW_ANGLE},
    world_objects_word{WORLD_OBJECTS_WORD}, collapse_marker{COLLAPSE_MARKER}, fx_counter{FX_COUNTER};
constexpr guest::array<uint32_t, 5> pooled{POOLED};
constexpr guest::array<uint32_t, 5> pool(int n) { return guest::array<uint32_t, 5>(POOLS[n]); }
// The next object of the kind-B pool to place.
constexpr guest::ref<int32_t> kind_b_cursor{CURSORS[0]};
// The light flicker table: rows of {ticks left, light}; the light is the
// guest address of the lit object, the row's key.
struct flicker_row : guest::record<flicker_row, 8> {
    using record::record;
    auto value() const { return field<int32_t, 0>(); }
    auto light() const { return field<uint32_t, 4>(); }
};
constexpr flicker_row flicker_at(int row) { return guest::element<flicker_row>(FLICKER, row); }
} // namespace cbl

void cb_level_entities_init();
void cb_level_entity_add(uint32_t position, int32_t kind, int32_t slot);
int32_t cb_level_entity_kinds();
void cb_level_entity_show(const cb_env* e, int32_t kind, int32_t slot);
void cb_level_entity_hide(const cb_env* e, int32_t kind, int32_t slot);

void cb_world_objects_clear();
void cb_obj5_register(int group, uint32_t object);
void cb_obj4_register(int pool, uint32_t object);
void cb_target_register(uint32_t object);
void cb_pool_object_register(uint32_t object, int32_t slot);
uint32_t cb_pool_object_free();
void cb_car_object_register(uint32_t type, uint32_t object);
uint32_t cb_car_object_get(uint32_t type);
void cb_car_body_show(const cb_env* e, uint32_t type);
void cb_car_body_hide(const cb_env* e, uint32_t type);
void cb_slam_arm_register(const cb_env* e, uint32_t object);
void cb_slam_arm_rotate(const cb_env* e, int32_t angle);
void cb_slam_claw_rotate(const cb_env* e, int32_t angle);
void cb_light_flicker_set(int32_t light, int32_t value);

uint32_t cb_platform_height(int32_t vehicle);
uint32_t cb_platform_target_pos(int32_t vehicle);
uint32_t cb_platform_step_vec(int32_t vehicle);
uint32_t cb_platform_step_angle(int32_t vehicle);

void collapse_marker_set(uint32_t value);
void fresh_start_set(uint8_t value, int32_t slot);
int32_t cb_render_mode_set(int32_t index);
void cb_fx_counter_clear();
void cb_nothing();
void cb_combo_block_init(uint32_t block, uint32_t value);
uint32_t cb_combo_taps(uint32_t block);
uint32_t cb_combo_count(uint32_t block);
void cb_stats_preset(uint32_t stats);
void cb_weapon_select(uint32_t block, int32_t direction, int32_t slots);
