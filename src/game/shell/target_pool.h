// The target pool: the arena's destructible world objects, their hit points
// and what their destruction plays.
#pragma once
#include "game/shell/target_records.h"
#include "game/shell/context.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The pool's 50 entries (combat's target_entry, which the shots search too).
constexpr uint32_t TARGET_POOL = 0x6226c8, TARGET_ENTRIES = 50;
constexpr target_entry target_entry_at(uint32_t j) { return guest::element<target_entry>(TARGET_POOL, int32_t(j)); }
// Guest address of the last jittered position of a destruction.
constexpr guest::ref<uint32_t> target_jitter_point{0x6226c4};
// Pool indexes of the two track vehicles' targets (kinds 506 and 507).
constexpr guest::ref<uint32_t> target_track_0{0x622b4c}, target_track_1{0x622b50};
// Game data copied into the debris block of a destruction.
constexpr guest::array<uint32_t, 2> target_debris_data{0x4e7fec};

// targetDamage's frame: the debris block, the copied data then the kind.
struct debris_block : guest::record<debris_block, 12> {
    using record::record;
    auto data() const { return fields<uint32_t, 0, 2>(); }
    auto kind() const { return field<uint32_t, 8>(); }
};

uint32_t sh_target_pool();
void sh_target_pool_reset(const ShellContext* c);
void sh_target_register(const ShellContext* c, uint32_t kind, uint32_t object, const uint32_t* position);
uint32_t sh_target_object(const ShellContext* c, uint32_t object);
// 1 when this damage destroyed the target. frame: the 12-byte debris block.
uint32_t target_damage(const ShellContext* c, uint32_t frame, uint32_t kind, uint32_t object, uint32_t damage);
void sh_target_track_pos(const ShellContext* c, uint32_t kind, const uint32_t* position);
