// The target pool: the arena's destructible world objects, their hit points
// and what their destruction plays.
#pragma once
#include "game/shell/context.h"

#include <cstdint>

// 50 entries of 20 bytes: kind, object index, hit points (below 0: free),
// registered flag, position.
constexpr uint32_t TG_POOL = 0x6226c8, TG_ENTRIES = 50, TG_SIZE = 20;
constexpr uint32_t TG_KIND = 0, TG_OBJECT = 2, TG_HP = 4, TG_REGISTERED = 6, TG_POS = 8;
constexpr uint32_t TG_JITTER_POINT = 0x6226c4, TG_TRACK_0 = 0x622b4c, TG_TRACK_1 = 0x622b50;
// Game data copied into the debris block of a destruction.
constexpr uint32_t TG_DEBRIS_DATA = 0x4e7fec;
constexpr uint32_t TG_DEBRIS_FRAME = 12;

uint32_t sh_target_pool();
void sh_target_pool_reset(const ShellContext* c);
void sh_target_register(const ShellContext* c, uint32_t kind, uint32_t object, const uint32_t* position);
uint32_t sh_target_object(const ShellContext* c, uint32_t object);
// 1 when this damage destroyed the target. frame: the 12-byte debris block.
uint32_t target_damage(const ShellContext* c, uint32_t frame, uint32_t kind, uint32_t object, uint32_t damage);
void sh_target_track_pos(const ShellContext* c, uint32_t kind, const uint32_t* position);
