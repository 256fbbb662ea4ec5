// World effects that other modules start: a warp armed for a car, the next
// object of the kind-B effect pool placed at a point, and a track vehicle
// taken out of play when the target that stands for it is destroyed.
#pragma once
#include "game/combat/round.h"
#include "game/combat/warp_record.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace cbfx {
constexpr uint32_t POOL_B = 0x502f34, POOL_B_CURSOR = 0x4e7418;
constexpr uint32_t TRACK_WORD = 0x502f18, TRACK_BYTES = 56;
} // namespace cbfx

// Arms warp `warp` (0..2) for the car record at `car`.
void cb_warp_start(const cb_env* e, int32_t warp, uint32_t car, bool human);
// point: guest address of {x, y, z}.
void cb_obj4b_place(const cb_env* e, uint32_t point);
void cb_track_vehicle_destroy(const cb_env* e, int32_t vehicle);
