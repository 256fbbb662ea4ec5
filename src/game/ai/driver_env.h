// What the computer drivers see of the game: the environment record that the
// adapters refill before each call, and the hooks of the car start and of the
// model slots. Guest records are passed as guest addresses.
#pragma once
#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

struct ai_env {
    uint32_t nodes; // route_node array
    uint32_t zones; // the ground-zone block with the route tables
    uint8_t event;  // 8 is the boss event
    uint32_t frame;
    int32_t difficulty;
    uint32_t ai_cars;
    uint32_t human_cars;
    int32_t human_count;
    uint32_t targets; // nine 32-bit entries: an AI index, or -1 for the nearest human car
    void (*warp)(void* user, int32_t number, uint32_t car);
    void* user;
    uint32_t node_count;
    int32_t ai_count;
    void (*flash)(void* user, uint32_t position);
    void (*smoke)(void* user, uint32_t position);
    void (*drive)(void* user, uint32_t car);
    int32_t game_mode;
    uint8_t free_chase;
    uint8_t short_chase;
    // Not in the game's record: game functions of the car simulation.
    void (*stats_derive)(void* user, uint32_t stats);
    void (*probes_clear)(void* user, uint32_t probes);
};

struct ai_car_hooks {
    uint32_t start_transform; // twelve 32-bit words
    void (*stats_init)(void* user, uint32_t stats, int16_t car_type);
    void (*box)(void* user, uint32_t car);
    void (*weapons)(void* user, uint32_t car, uint32_t weapon_block);
    void (*slam)(void* user, uint32_t weapon_block);
    void (*hit_state)(void* user, uint32_t car);
    uint32_t spawn_table;
    int8_t spawn_count;
    void* user;
};

struct car_model_slots {
    uint32_t types;  // fifteen 16-bit car-type ids
    uint32_t models; // fifteen 32-bit models
    uint32_t states; // fifteen bytes, 2 = registered
    uint32_t count;  // 32-bit
    uint32_t ai_count;
    void (*model_ref)(void* user, uint32_t model);
    void (*slot_bind)(void* user, int32_t ai_slot, int32_t model_slot, int16_t car_type);
    void* user;
};

// Guest places the records are filled from.
namespace ai_guest {
constexpr uint32_t NODES = 0x4fe1e4, ZONES = 0x4fca18, TARGETS = 0x502fb4, START_TRANSFORM = 0x4e69a4,
                   SPAWN_TABLE = 0x4fe1b4, SLOT_TYPES = 0x503028, SLOT_MODELS = 0x503048, SLOT_STATES = 0x502fdc,
                   SLOT_COUNT = 0x503084, JITTER_OUT = 0x4fef70;
}

// Each computer car's target: a computer car's index, or -1 for the nearest human car.
constexpr guest::array<int32_t, 9> computer_targets{ai_guest::TARGETS};

constexpr int16_t AI_BOSS_TYPE = 240;

// The computer car and the human car of an index in the environment's arrays.
inline ai_car ai_car_at(const ai_env* env, int32_t index) { return guest::element<ai_car>(env->ai_cars, index); }
inline human_car human_car_at(const ai_env* env, int32_t index)
{
    return guest::element<human_car>(env->human_cars, index);
}
