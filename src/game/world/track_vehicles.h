// The two track vehicles of the HKONG arena: they run round a course of two
// straights and four quarter arcs, sit on the terrain, and carry a moving
// ramp tile (one of the last two tiles) while a human car is near.
#pragma once
#include "game/cars/track_vehicle_record.h"
#include "game/terrain/ground_probes.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The vehicles' records, the ramp tiles and the human cars are read where the
// game keeps them; the calls out go through the record.
struct track_ctx {
    uint32_t records;   // guest address of the two records, 0 none
    int32_t tile_count; // ramp tiles at TERRAIN_TILES
    int32_t (*ground)(void* user, int32_t* point);
    int32_t (*human_count)(void* user);
    // Guest address of human car index, 0 none.
    uint32_t (*human_get)(void* user, int32_t index);
    void (*place)(void* user, int32_t vehicle);
    void (*report)(void* user, int32_t kind, int32_t* position);
    void* user;
};

bool world_section_has_moving_surfaces(int32_t zone);
void world_track_vehicles_update(track_ctx* c);
void world_track_vehicle_ground(track_ctx* c, int32_t vehicle);
// point: the guest address of {x, y, height}.
void world_track_surface_set(track_ctx* c, int32_t vehicle, uint32_t point, int32_t height2, int32_t angle);
void world_track_vehicles_reset(uint32_t records);
void world_track_vehicle_attach(track_ctx* c, uint32_t object, int32_t vehicle);
int32_t world_track_vehicles_should_stop(track_ctx* c);
