// Each frame's wheels: placed where they will be after the move, moved into
// the ground zone under them when they may cross, run over the ramp tiles,
// and summed up in the car's control bytes.
#pragma once
#include "game/cars/car_effects.h"
#include "game/guest/fields.h"
#include "game/terrain/ground_probes.h"

#include <cstdint>

// The arena's ground for the contact step: the tiles, the moving-surface
// records (56 bytes each) and the game's answers about them.
struct car_ground_ctx {
    terrain_ctx terrain;
    uint32_t surfaces;                                   // guest address of the records
    uint32_t (*target)(void* user, int32_t surface);     // guest address of {int32 x, y}
    void (*left_ramp)(void* user, uint32_t car, int is_human);
    void* user;
};

void car_wheels_place(uint32_t car, bool human, uint32_t grp, const car_fx_sink* fx);
void car_zone_cross(uint32_t probe, int32_t zone, int32_t climb_limit, bool shared, uint32_t grp);
void car_ground_contact(uint32_t car, bool human, const car_ground_ctx* ctx);
void car_probe_latch(uint32_t car, bool human);
