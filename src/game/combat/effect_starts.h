// World effects that other modules start: a warp armed for a car, the next
// object of the kind-B effect pool placed at a point, and a track vehicle
// taken out of play when the target that stands for it is destroyed.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// One of the arena's three warps. The arming code reads the pairing and the
// warp's own position; the world's warp update moves the car to the target.
struct warp_record : guest::record<warp_record, 40> {
    using record::record;
    auto active() const { return field<uint8_t, 0>(); }
    // 1: the car is a human car; 0: a computer car.
    auto human() const { return field<uint8_t, 1>(); }
    // Index of the paired warp.
    auto paired() const { return field<uint8_t, 2>(); }
    auto frames() const { return field<int16_t, 4>(); }
    // x, y, height.
    auto own_position() const { return fields<int32_t, 8, 3>(); }
    auto target() const { return fields<int32_t, 20, 3>(); }
    // Guest address of the car record.
    auto car() const { return field<uint32_t, 32>(); }
    // Guest address of the warp's effect object (a scene object).
    auto effect() const { return field<uint32_t, 36>(); }
};

namespace cbfx {
constexpr uint32_t WARPS = 0x502ea0, WARP_BYTES = 40;
constexpr warp_record warp_at(int32_t k) { return guest::element<warp_record>(WARPS, k); }
constexpr uint32_t POOL_B = 0x502f34, POOL_B_CURSOR = 0x4e7418;
constexpr uint32_t TRACK_WORD = 0x502f18, TRACK_BYTES = 56;
} // namespace cbfx

// Arms warp `warp` (0..2) for the car record at `car`.
void cb_warp_start(const cb_env* e, int32_t warp, uint32_t car, bool human);
// point: guest address of {x, y, z}.
void cb_obj4b_place(const cb_env* e, uint32_t point);
void cb_track_vehicle_destroy(const cb_env* e, int32_t vehicle);
