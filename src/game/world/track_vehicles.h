// The two track vehicles of the HKONG arena: they run round a course of two
// straights and four quarter arcs, sit on the terrain, and carry a moving
// ramp tile (one of the last two tiles) while a human car is near.
#pragma once
#include "game/combat/track_vehicle_record.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t TRACK_RECORD_BYTES = 56;
constexpr uint32_t TRACK_TILES = 0x4fb17c, TRACK_TILE_COUNT = 0x4fb174, TRACK_TILE_BYTES = 28;

// track_vehicle
namespace track_rec {
enum : uint32_t {
    SEGMENT = 0,
    DISTANCE = 4, // moved this frame
    TURN = 8,     // heading change of this frame
    REQUEST = 12, // nonzero: to be put back at the start
    FRONT = 16,   // ground points {x, y, height}
    REAR = 28,
    MOVED = 40,   // movement of this frame {x, y, height}
    OBJECT = 52,  // guest address of the scene object
};
}

struct track_ctx {
    uint8_t* records; // null when the records word is 0
    uint8_t* tiles;   // rmp_tile array of tile_count tiles
    int32_t tile_count;
    // Host memory of size bytes at a guest address; null for 0.
    uint8_t* (*resolve)(void* user, uint32_t address, uint32_t size);
    int32_t (*ground)(void* user, int32_t* point);
    int32_t (*human_count)(void* user);
    uint8_t* (*human_get)(void* user, int32_t index);
    void (*place)(void* user, int32_t vehicle);
    void (*report)(void* user, int32_t kind, int32_t* position);
    void* user;
};

bool world_section_has_moving_surfaces(int32_t zone);
void world_track_vehicles_update(track_ctx* c);
void world_track_vehicle_ground(track_ctx* c, int32_t vehicle);
void world_track_surface_set(track_ctx* c, int32_t vehicle, const int32_t* point, int32_t height2, int32_t angle);
void world_track_vehicles_reset(uint8_t* records);
void world_track_vehicle_attach(track_ctx* c, uint32_t object_address, uint8_t* object, int32_t vehicle);
int32_t world_track_vehicles_should_stop(track_ctx* c);
