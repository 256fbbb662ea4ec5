// Where every weapon hit lands (a car, a target, an actor, the world), and the
// small per-frame weapon services: shields, the screen flash, the pickup
// respawn, the slam-move records and the pooled blasts' state.
#pragma once
#include "game/combat/round.h"
#include "game/combat/slam_arm.h"
#include "host/runtime/game_functions.h"

#include "game/combat/special_trigger.h"
#include "game/shell/target_records.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace weapon_hit {
constexpr int TARGETS = 50;

constexpr int SHIELD_COUNT = 4;

constexpr uint32_t FLASH = 0x4f5dc0, FLASH_PACKET = 24;

constexpr uint32_t SLAM_RECORDS = 0x4ff85c;
// Records handed out in turn; a fifth would begin at the index word itself.
constexpr int32_t SLAM_CYCLE = 4;
} // namespace weapon_hit

// The screen flash's duration in frames.
constexpr guest::ref<int32_t> flash_duration{0x4f5df0};

// The pickup respawn's tick counter and interval; the pickups are combat's
// level entities.
constexpr guest::ref<int32_t> pickup_counter{0x4fef6c}, pickup_interval{0x4e6a30};

// The slam states, handed out to the cars in turn.
constexpr slam_record slam_state_at(int i) { return guest::element<slam_record>(weapon_hit::SLAM_RECORDS, i); }
// The index of the next slam state to hand out.
constexpr guest::ref<int32_t> slam_next{0x4ff8a4};

// 1 when something took the hit, else 0; velocity is a guest address.
uint32_t weapon_apply_hit(const cb_env* e, int32_t hit, int32_t entry_code, int32_t entry_word, int32_t power,
                          uint32_t velocity, int32_t owner);
void shields_update();
void screen_flash_start(int32_t duration, uint8_t red, uint8_t green, uint8_t blue);
void pickup_respawn_tick(const cb_env* e);
void slam_records_reset();
void slam_state_init(uint32_t block);
uint8_t blast_anim_step(int32_t i);
