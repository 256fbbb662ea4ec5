// The collapsing floor of the ICE arena: up to 35 sections, one ground zone
// each, that shake, fall and are removed one at a time in a fixed order of
// groups.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t COLLAPSE_RECORDS = 0x502988, COLLAPSE_CONTROL = 0x502e74;
// The guest address of the collapse marker object.
constexpr guest::ref<uint32_t> collapse_marker{0x502f5c};
constexpr uint32_t COLLAPSE_GRP = 0x4fca18;
constexpr int32_t COLLAPSE_SECTIONS = 35;
constexpr uint32_t COLLAPSE_RECORD_BYTES = 36, COLLAPSE_CONTROL_BYTES = 28;

// collapse_record: 36 bytes per section.
namespace collapse_rec {
enum : uint32_t {
    NODE = 0,     // guest address of the section's offset or transform node
    SPEED = 4,    // height units per frame
    TIMER = 8,    // shaking from -480 up, then the fall timer from 0
    WEIGHT = 16,
    REROUTE = 20, // handed to the drivers' rerouting at the start
    ACTIVE = 24,
    FALLING = 25,
    SHAKING = 26,
    EDGES = 28, // six neighbour indexes, 255 none: far, upper right, lower right, near, lower left, upper left
};
}
// collapse_control, behind the records.
namespace collapse_ctl {
enum : uint32_t { COLLAPSING = 0, INDEX = 4, TOTAL = 8, PROGRESS = 12, CLOCK = 16, DEBRIS = 20, BLASTS = 24 };
}

struct collapse_ctx {
    uint8_t* records;
    uint8_t* control;
    uint8_t* grp;    // grp_data
    uint32_t marker; // scene object placed on the collapsing section; 0 none
    // Host memory of size bytes at a guest address; null for 0.
    uint8_t* (*resolve)(void* user, uint32_t address, uint32_t size);
    int32_t (*human_count)(void* user);
    uint8_t* (*human_get)(void* user, int32_t index);
    int32_t (*game_mode)(void* user);
    // Positions are {x, y, height}.
    int32_t (*pooled_blast)(void* user, int32_t* position);
    void (*fx)(void* user, int32_t kind, int32_t* position, int32_t value);
    void (*section_disable)(void* user, int32_t section);
    void (*section_start)(void* user, int32_t section);
    void (*reroute)(void* user, int32_t section, uint32_t value);
    void (*raise_tiles)(void* user, int32_t zone, int32_t amount);
    void (*set_tiles)(void* user, int32_t zone, int32_t height);
    void (*set_step)(void* user, int32_t id, int32_t a, int32_t b);
    void* user;
};

// The weight registered; 0 for a node that is not a section.
int32_t world_collapse_register(collapse_ctx* c, uint32_t node_address, const uint8_t* node);
void world_collapse_unlink(collapse_ctx* c, int32_t section);
void world_collapse_clear_done(collapse_ctx* c);
void world_collapse_move_section(collapse_ctx* c, int32_t section);
void world_collapse_explosions(collapse_ctx* c, int32_t section);
void world_collapse_debris(collapse_ctx* c, int32_t* position);
void world_collapse_update(collapse_ctx* c);
