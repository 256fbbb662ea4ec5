// The arenas' warps: an armed warp holds its car still for nine frames, moves
// it to the warp's target on the tenth and ends on the fortieth.
#pragma once
#include "game/combat/warp_record.h"

#include <cstdint>

constexpr uint32_t WARP_RECORDS = warp_record::table;
constexpr int WARP_COUNT = warp_record::count;

// The warp records, the cars and the effect objects are read where the game
// keeps them; the calls out take guest addresses.
struct warp_ctx {
    void (*probes_clear)(void* user, uint32_t probes);
    int32_t (*find_zone)(void* user, int32_t x, int32_t y, int32_t height);
    void (*probes_zone)(void* user, uint32_t probes, int32_t zone);
    void (*probes_floor)(void* user, uint32_t probes, int32_t height);
    void (*drive)(void* user, uint32_t car, int32_t is_human);
    int32_t (*event_type)(void* user);
    void (*ai_place)(void* user, uint32_t car);
    void* user;
};

void world_warps_update(warp_ctx* c);
