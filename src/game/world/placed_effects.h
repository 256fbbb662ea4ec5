// The arenas' placed effects: splashes and big blasts taken in turn from small
// pools of level objects, flickering lights, and the start of the landmark
// tower's fall.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace world_fx {
constexpr uint32_t SPLASH_COUNTER = 0x4e7414, SPLASHES = 0x502f20, BLAST_COUNTER = 0x4e741c, BLASTS = 0x502f48,
                   BLAST_STATES = 0x621370, BLAST_RUNNING = 7;
constexpr int32_t SPLASH_LAST = 4, BLAST_WRAP = 5;
constexpr int32_t KIND_SPLASH = 684, KIND_BLAST = 686;
constexpr uint32_t FLICKERS = 0x5028c0, FLICKER_SIZE = 8, FLICKER_TICKS = 0, FLICKER_OBJECT = 4, LIT_ENV = 4;
constexpr int FLICKER_COUNT = 10;
constexpr int32_t SPLASH_QUIET = 1499, SPLASH_FAST = 1199, SOUND_SPLASH = 33, SOUND_SPLASH_BIG = 34, PRIORITY = 99;

// The tower record and the fall it starts.
constexpr uint32_t TOWER = 0x4f08e0, T_STATE = 0, T_STEP = 1, T_LOCKED = 2, T_WORD4 = 4, T_WORD6 = 6, T_WORD8 = 8,
                   T_WORD10 = 10, T_NODE = 12, T_PIVOT = 28, T_ANGLES = 40;
constexpr int32_t TOWER_REACH = 1199, TOWER_PIVOT_TOP = 1344;

constexpr uint32_t CAMERA_VARIANT = 0x520e90, LISTENER_VOLUME = 0xc8500c, LISTENER_PAN = 0xc85058;
} // namespace world_fx

// Positions are guest addresses of three int32.
void fx_splash_at(const cb_env* e, uint32_t position, int32_t speed);
// 1 when a blast was placed, 0 while the next one still runs or is missing.
uint32_t fx_pooled_blast(const cb_env* e, uint32_t position);
void light_flicker_tick(const cb_env* e);
void landmark_tower_start_fall(const cb_env* e, uint32_t position);
