// World effects that other modules start: a warp armed for a car, the next
// object of the kind-B effect pool placed at a point, and a track vehicle
// taken out of play when the target that stands for it is destroyed.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_fn.h"

#include <cstdint>

namespace cbfx {
constexpr uint32_t WARPS = 0x502ea0, WARP_BYTES = 40;
constexpr uint32_t POOL_B = 0x502f34, POOL_B_CURSOR = 0x4e7418;
constexpr uint32_t TRACK_WORD = 0x502f18, TRACK_BYTES = 56;
constexpr game_fn<0x46cc54, 0> CAMERA_VARIANT{};
constexpr game_fn<0x46f974, 1> LOCATE{};
constexpr game_fn<0x46f980, 2> LOCATE_VARIANT{};
constexpr game_fn<0x46f988, 0> VOLUME{};
constexpr game_fn<0x46f990, 0> PAN{};
constexpr game_fn<0x46f8b0, 4> SOUND_PLAY{};
constexpr game_fn<0x470320, 3> SET_STEP{};
constexpr game_fn<0x43b4b0, 1> SURFACE_INDEX{};
constexpr uint32_t HUMAN_COUNT = 0x45afb4;
constexpr game_fn<0x45afbc, 1> HUMAN_GET{};
constexpr game_fn<0x421920, 4> SPIN_HIT{};
constexpr game_fn<0x43b440, 4> SURFACE_SET{};
} // namespace cbfx

// Arms warp `warp` (0..2) for the car record at `car`.
void cb_warp_start(const cb_env* e, int32_t warp, uint32_t car, bool human);
// point: guest address of {x, y, z}.
void cb_obj4b_place(const cb_env* e, uint32_t point);
void cb_track_vehicle_destroy(const cb_env* e, int32_t vehicle);
