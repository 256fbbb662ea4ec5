// World objects: each typed node of a level's model tree is registered with
// the part of the game that owns its kind. Also two terrain edits of arena
// events (the ramp tiles of a ground zone raised or set) and the removal of an
// area's route nodes from the route graph.
#pragma once
#include "game/shell/world_node.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

struct world_object_env {
    // A game function with its words; the low 32 bits of its result.
    uint32_t (*call)(void* user, uint32_t function, const uint32_t* words, int count);
    void* user;
};


void world_load_object(const world_object_env* env, int32_t type, uint32_t node, uint32_t position);
// The arena's ramp tiles of a ground zone, set to a height or raised by a step.
void gp_zone_tiles_set(int32_t zone, int16_t height);
void gp_zone_tiles_raise(int32_t zone, int16_t step);
// The route nodes of the ground zone area leave the graph and the spawn list;
// the node count.
int32_t gp_area_nodes_remove(int32_t area);
void gp_car_bind_human_slot_stub();
void gp_car_bind_ai_slot_stub();

constexpr uint32_t WORLD_ROOT_LOADED = 0x500014, WORLD_LAST_CAR = 0x50001c, WORLD_PICKUPS = 0x500020,
                   WORLD_TARGETS = 0x500024;
// The loader's words: the root model is set (its first byte; the level set-up
// clears the word), the last car model read, and the counts of the pickups and
// targets registered (the level set-up clears both).
constexpr guest::ref<uint8_t> world_root_loaded{WORLD_ROOT_LOADED};
constexpr guest::ref<uint32_t> world_last_car{WORLD_LAST_CAR}, world_pickups{WORLD_PICKUPS},
    world_targets{WORLD_TARGETS};
