// The car-system services: where the cars and their objects are, how fast
// they go, how hard the computer drivers are, which input device is used, and
// what acts on one car's body, hits and world section.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

// A guest list of pointers as the services see it: each entry's host view
// (null for 0) in the working array, with a snapshot to find what changed.
struct carsys_list {
    uint32_t guest;
    int count;
    uint8_t* work[24];
    uint8_t* snap[24];
};
void carsys_list_load(carsys_list* l, uint32_t guest, int count);
// Writes back the entries that differ from the snapshot, and only those.
void carsys_list_write_back(const carsys_list* l);

// The car records and the object list, with the counts as the game's
// globals hold them at the call.
struct carsys_rec {
    uint32_t humans, ais;
    int32_t human_count, ai_count, watched, object_count;
    carsys_list objects;
    uint8_t boss;
};
// The record as the game's globals hold it now.
void carsys_rec_load(carsys_rec* r);

namespace carsys_at {
constexpr uint32_t HUMANS = 0x5030a8, HUMAN_COUNT = 0x5075e0, AIS = 0x50760c, AI_COUNT = 0x50c2b0;
constexpr uint32_t WATCHED = 0x502f90, OBJECT_COUNT = 0x503084, OBJECTS = 0x503048, OWNER_IDS = 0x503028;
constexpr uint32_t CAR_INDEX = 0x502fec, ENTRY_KIND = 0x502fdc, HUMAN_ENTRY = 0x507570, AI_ENTRY = 0x50c28c;
constexpr uint32_t DIFFICULTY = 0x502f98, BOSS = 0x50c2c0, HUD_SPEEDS = 0x5075c0;
constexpr uint32_t DEVICE_KINDS = 0xa03a78, KEYS = 0xa5d810;
} // namespace carsys_at

// The object list's tables, one entry per object-list entry: the car-type id
// of the entry's car (its owner id), the record index of the car (negative
// when none) and its kind (0 human car, 1 computer car, other values no car).
constexpr guest::array<int16_t, 15> entry_car_types{carsys_at::OWNER_IDS};
constexpr guest::array<int32_t, 15> entry_car_indexes{carsys_at::CAR_INDEX};
constexpr guest::array<uint8_t, 16> entry_kinds{carsys_at::ENTRY_KIND};
// The object-list entry of each human and each computer car.
constexpr guest::array<int32_t, 8> human_entries{carsys_at::HUMAN_ENTRY};
constexpr guest::array<int32_t, 9> computer_entries{carsys_at::AI_ENTRY};
constexpr guest::ref<int32_t> car_object_count{carsys_at::OBJECT_COUNT};
constexpr guest::array<uint32_t, 24> object_list{carsys_at::OBJECTS};
constexpr guest::ref<int32_t> computer_difficulty{carsys_at::DIFFICULTY};
constexpr guest::ref<uint8_t> boss_round_flag{carsys_at::BOSS};
// The speed each human car's HUD shows, eased toward the car's speed.
constexpr guest::array<int32_t, 8> hud_speeds{carsys_at::HUD_SPEEDS};
// The input device kind of the keyboard, the joystick and the mouse, and the
// keyboard's key states.
constexpr guest::array<uint8_t, 3> input_device_kinds{carsys_at::DEVICE_KINDS};
constexpr guest::array<uint8_t, 256> key_states{carsys_at::KEYS};

uint32_t carsys_human_get(const carsys_rec* r, int32_t i);
uint32_t carsys_ai_get(const carsys_rec* r, int32_t i);
uint32_t carsys_ai_watched(const carsys_rec* r);
uint32_t carsys_human_object(const carsys_rec* r, int32_t i); // a guest address, 0 for none
uint32_t carsys_object_from_owner(const carsys_rec* r, int32_t owner);
int carsys_find_by_object(const carsys_rec* r, uint32_t object, uint8_t* is_human, int32_t* index);
int carsys_find_by_id(const carsys_rec* r, uint32_t id, uint8_t* is_human, int32_t* index);
uint32_t carsys_from_slot(const carsys_rec* r, int32_t entry, uint8_t* is_human);
uint32_t carsys_object_id(const carsys_rec* r, int32_t index, bool is_human);
int32_t carsys_ai_nearest_alive(const carsys_rec* r, int32_t x, int32_t y);
int32_t carsys_display_speed(const carsys_rec* r, int32_t i);
int32_t carsys_ai_display_speed(const carsys_rec* r, int32_t i);
int32_t carsys_hud_speed_smooth(const carsys_rec* r, int32_t i);
// The difficulty and the computer cars' speed percents; derive recomputes a stats block.
void carsys_ai_set_difficulty(const carsys_rec* r, int32_t difficulty, void (*derive)(uint32_t stats));
uint8_t carsys_input_device_type(uint32_t kind);
uint32_t carsys_input_first_key();

// What the body and hit services hand on.
struct carsys_effects {
    void (*spin_out)(void* user, uint32_t car, int32_t a, int32_t b);
    void (*shake)(void* user, uint32_t car, int is_human);
    void* user;
};
void carsys_knock_back(uint32_t car, bool is_human, uint32_t source, int32_t force);
void carsys_push_clear(uint32_t contact);
void carsys_body_spin_clear(uint32_t motion);
void carsys_spin_out_by_id(const carsys_rec* r, const carsys_effects* fx, int32_t owner, int32_t angle, bool turn_around);
// The body object of the car's type posed on its wheels; bodies holds the 15 objects by type.
void carsys_body_pose_update(uint32_t car, bool is_human, const uint32_t* bodies);

// The world section tables the disable clears.
namespace carsys_section {
constexpr int COUNT = 35;
constexpr uint32_t ZONES = 0x4fca2c, WORD_A = 0x4fcbc8, WORD_B = 0x4fcc54, FIRST_TILE = 0x4fe162, LAST_TILE = 0x4fe185;
constexpr uint32_t TILES = 0x4fb17c, TILE_COUNT = 0x4fb174, NODES = 0x4fe1e4, NODE_COUNT = 0x4fe1b0, FLAGS = 0x4fdc0d;
} // namespace carsys_section
void carsys_world_section_disable(const carsys_rec* r, int32_t section, void (*node_removed)(void* user, int32_t node),
                                  const carsys_effects* fx);

// The wheel and smoke effects: a jittered copy of a guest position, and the
// effect of a kind (0..3) at one.
struct carsys_wheel_fx {
    uint32_t (*jitter)(void* user, uint32_t position, int32_t r);
    void (*fx)(void* user, int32_t kind, uint32_t position);
    void* user;
};
void carsys_stats_speed_percent(uint32_t stats, int32_t percent, void (*derive)(uint32_t stats));
// 5, 6 or 7 for the first mouse button down; button tells whether button n is down.
uint32_t carsys_input_mouse_button(int (*button)(void* user, int n), void* user);
void carsys_skid_smoke(uint32_t car, bool is_human, const carsys_wheel_fx* fx);
void carsys_wheels_spawn_fx(uint32_t probes, int32_t kind, const carsys_wheel_fx* fx);
void carsys_slam_carry_target(const carsys_rec* r, int32_t owner, uint32_t claw, uint32_t arm, bool raised, bool side,
                              int32_t arm_angle);
