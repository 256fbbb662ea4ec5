// The accessors through which the rest of the game reads and writes the
// match block: counts, flags, watched cars, per-player counters, network ids
// of the human cars, the car-pair tables and the listed scene objects' poses.
#pragma once
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace mtc {
constexpr uint32_t HUMAN_COUNT = 0x5075e0, HUMAN_CARS = 0x5030a8, AI_COUNT = 0x50c2b0, AI_CARS = 0x50760c;
constexpr uint32_t AI_OBJECTS = 0x5075e8, HUMAN_WORDS = 0x507590, LISTED_OBJECTS = 0x50c2b8;
constexpr uint32_t COUNTERS_B4 = 0x50e0b4, COUNTERS_D4 = 0x50e0d4, TYPE_IDS = 0x4e7428;
constexpr uint32_t PAIR_BEARINGS = 0x50db64, PAIR_DISTANCES = 0x50dd28, GAME_MODE = 0x502fa4, DEMO = 0x502f9c;
constexpr uint32_t ARENA_BYTE = 0x50c2c4, DEFAULT_ARENA = 0x502f7c, WATCHING = 0x502f88, NO_AI_EVENT = 0x502f94;
constexpr uint32_t WATCHED_PLAYER = 0x502f8c, WATCHED_AI = 0x502f90, ROUND_OVER = 0x502f78;
constexpr uint32_t HUMAN_SIZE = 2200, AI_SIZE = 2176, HUMAN_HEALTH = 472, AI_HEALTH = 1420, NET_ID = 2196;
constexpr int HUMANS = 8, AIS = 9, TYPES = 15, PLAYERS = 8;
// Offsets in a scene object of the pose spawn_point_set writes.
constexpr uint32_t OBJ_MATRIX = 176, OBJ_ANGLES = 224, OBJ_POSITION = 232;
} // namespace mtc

struct car_query_env {
    int32_t* human_count;
    uint8_t* human_cars; // 8 records
    int32_t* ai_count;
    uint8_t* ai_cars; // 9 records
    uint32_t* ai_objects;
    int32_t* human_words;
    uint32_t* listed_objects;
    int32_t* counters_b4;
    int32_t* counters_d4;
    int16_t* type_ids;
    int16_t* pair_bearings;
    int32_t* pair_distances;
    int32_t* game_mode;
    uint8_t* demo;
    uint8_t* arena_byte;
    uint8_t* default_arena;
    uint8_t* watching;
    uint8_t* no_ai_event;
    int32_t* watched_player;
    int32_t* watched_ai;
    int32_t* round_over;
    // Host memory of size bytes at a guest address; null outside the block.
    void* (*resolve)(void* user, uint32_t address, uint32_t size);
    int32_t (*is_multiplayer)(void* user);
    void* user;
};

int32_t mt_cars_alive(const car_query_env* e);
// Index in the car-type table, human car by network id and its counters.
int32_t mt_car_type_index(const car_query_env* e, int16_t type);
int32_t mt_human_car_by_id(const car_query_env* e, int32_t id); // the car's index
void mt_counter_set_by_id(const car_query_env* e, int32_t* counters, int32_t id, int32_t value);
void mt_spawn_point_set(const car_query_env* e, int32_t index, uint32_t position, uint32_t angles);
void mt_game_set_mode(const car_query_env* e, int32_t mode);
