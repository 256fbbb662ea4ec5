// A human car put into the arena at a start point, and the small record
// functions that clear or set parts of a car for the game's other modules.
#pragma once
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"
#include "game/cars/stats.h"
#include "game/terrain/route_node.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The arena's route nodes as the start points and the computer drivers read them.
constexpr uint32_t ROUTE_NODE_COUNT = 0x4fe1b0;
constexpr uint32_t SPAWN_TABLE = 0x4fe1b4;
constexpr uint32_t ROUTE_NODES = 0x4fe1e4;
constexpr uint32_t ROUTE_NODE_SIZE = 24;
constexpr int ROUTE_NODES_MAX = 140;

struct car_spawn_ctx {
    uint32_t nodes;        // guest address of the route nodes
    int32_t node_count;
    uint32_t spawn;        // guest address of the spawn table
    int32_t spawn_count;
    int32_t game_mode;
    uint32_t grp;
    uint32_t kinds;        // per-zone ground kinds
    const car_drive_env* drive;
    bool network;
    car_rotate_fn rotate;
    int32_t human_count;
    int32_t (*pick)(void* user, int32_t count); // a free start point of the spawn table
    void* user;
};

void car_spawn_player(uint32_t car, const car_spawn_ctx* ctx);
void car_probes_clear(uint32_t probes);
void car_controls_clear(uint32_t controls);
void car_probes_floor(uint32_t probes, int32_t height);
void car_probes_zone(uint32_t probes, int32_t zone, uint32_t grp);
void car_probe_step_height(uint32_t probes, int32_t type);
void car_motion_reset(uint32_t car, bool human);
