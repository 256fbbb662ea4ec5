// Spawn points: the route nodes a car may enter the arena on, handed out so
// that two cars do not start on the same one while free ones remain.
#pragma once
#include <cstdint>

// Callbacks of the round's spawn steps, refilled by the adapter.
struct cars_env {
    uint32_t spawn_count; // guest address of the count byte
    void* user;
    void (*spawn_reset)(void* user);
    int32_t (*count)(void* user);
    int32_t (*player_count)(void* user);
    uint32_t (*car)(void* user, int32_t index);
    int32_t (*pick)(void* user, int32_t count);
    void (*reset)(void* user, int32_t slot);
    void (*event)(void* user, int32_t a, int32_t b, int32_t c);
    void (*flush)(void* user, int32_t a, int32_t b);
};

// A free entry's node, marked taken; with none free a random entry's node.
// A count of 0 or less answers node 0 without a draw; above 15 it is 15.
int32_t spawn_pick(uint32_t table, int32_t count);
void gp_cars_pick_spawns(const cars_env* env);
void gp_cars_spawn_events(const cars_env* env, uint8_t flag, int32_t extra);
