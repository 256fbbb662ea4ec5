// The arenas' placed effects: splashes and big blasts taken in turn from small
// pools of level objects, flickering lights, and the start of the landmark
// tower's fall.
#pragma once
#include "game/combat/landmarks.h"
#include "game/combat/level_entities.h"
#include "game/combat/round.h"
#include "game/shell/object_registries.h"
#include "host/runtime/game_functions.h"

#include "host/runtime/guest_record.h"

#include <cstdint>

namespace world_fx {
constexpr int32_t SPLASH_LAST = 4, BLAST_WRAP = 5;
constexpr int32_t KIND_SPLASH = 684, KIND_BLAST = 686;
constexpr int FLICKER_COUNT = 10;
constexpr int32_t SPLASH_QUIET = 1499, SPLASH_FAST = 1199, SOUND_SPLASH = 33, SOUND_SPLASH_BIG = 34, PRIORITY = 99;

constexpr int32_t TOWER_REACH = 1199, TOWER_PIVOT_TOP = 1344;
} // namespace world_fx

// The splash and blast pools: the next object's index and the objects' guest
// addresses (entries 1..4 and 1..4 are taken in turn; the level's loader fills
// the pools), and each blast's state record: the step node the registry files
// under the blast's kind, whose step is not 0 while the blast runs.
constexpr guest::ref<int32_t> splash_counter{0x4e7414}, blast_counter{0x4e741c};
constexpr guest::array<uint32_t, 5> splash_objects = cbl::pool(0), blast_objects = cbl::pool(2);
inline const guest::array<uint32_t, 5> blast_states = mt_registry.kind_686();

// Positions are guest addresses of three int32.
void fx_splash_at(const cb_env* e, uint32_t position, int32_t speed);
// 1 when a blast was placed, 0 while the next one still runs or is missing.
uint32_t fx_pooled_blast(const cb_env* e, uint32_t position);
void light_flicker_tick(const cb_env* e);
void landmark_tower_start_fall(const cb_env* e, uint32_t position);
