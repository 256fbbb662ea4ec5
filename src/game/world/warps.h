// The arenas' warps: an armed warp holds its car still for nine frames, moves
// it to the warp's target on the tenth and ends on the fortieth.
#pragma once
#include <cstdint>

constexpr uint32_t WARP_RECORDS = 0x502ea0, WARP_RECORD_BYTES = 40;
constexpr int WARP_COUNT = 3;

// warp_record
namespace warp_rec {
enum : uint32_t {
    ACTIVE = 0,
    HUMAN = 1,
    PAIRED = 2,
    FRAMES = 4,  // int16, counted once a frame whatever the ticks
    OWN_X = 8,   // the warp's own position x, y, height
    TARGET_X = 20,
    CAR = 32,    // guest address of the car record
    EFFECT = 36, // guest address of the warp's effect object
};
}

struct warp_ctx {
    uint8_t* records;
    // Host memory of size bytes at a guest address; null for 0.
    uint8_t* (*resolve)(void* user, uint32_t address, uint32_t size);
    void (*probes_clear)(void* user, uint8_t* probes);
    int32_t (*find_zone)(void* user, int32_t x, int32_t y, int32_t height);
    void (*probes_zone)(void* user, uint8_t* probes, int32_t zone);
    void (*probes_floor)(void* user, uint8_t* probes, int32_t height);
    void (*drive)(void* user, uint8_t* car, int32_t is_human);
    int32_t (*event_type)(void* user);
    void (*ai_place)(void* user, uint8_t* car);
    void* user;
};

void world_warps_update(warp_ctx* c);
