// Where every weapon hit lands (a car, a target, an actor, the world), and the
// small per-frame weapon services: shields, the screen flash, the pickup
// respawn, the slam-move records and the pooled blasts' state.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace weapon_hit {
constexpr int TARGETS = 50;
constexpr uint32_t TARGET_SIZE = 20;

constexpr uint32_t SHIELDS = 0x4ffac8, SHIELD_SIZE = 12;
constexpr int SHIELD_COUNT = 4;
constexpr uint32_t SHIELD_TIMER = 0, SHIELD_CAR = 2, SHIELD_CAR_OBJECT = 4, SHIELD_OBJECT = 8;
// Control byte 14 of a human car: set while its shield keeps fire off.
constexpr uint32_t CAR_SHIELDED = 168;

constexpr uint32_t FLASH = 0x4f5dc0, FLASH_PACKET = 24, FLASH_DURATION = 0x4f5df0, CAMERA_VARIANT = 0x520e90;

constexpr uint32_t PICKUP_COUNTER = 0x4fef6c, PICKUP_INTERVAL = 0x4e6a30, PICKUP_COUNT = 0x4ff2dc,
                   PICKUPS = 0x4fefbc, PICKUP_SIZE = 16;

constexpr uint32_t SLAM_RECORDS = 0x4ff85c, SLAM_SIZE = 18, SLAM_NEXT = 0x4ff8a4;
// Records handed out in turn; a fifth would begin at the index word itself.
constexpr int32_t SLAM_CYCLE = 4;

constexpr uint32_t BLAST_STATES = 0x621370;
} // namespace weapon_hit

// 1 when something took the hit, else 0; velocity is a guest address.
uint32_t weapon_apply_hit(const cb_env* e, int32_t hit, int32_t entry_code, int32_t entry_word, int32_t power,
                          uint32_t velocity, int32_t owner);
void shields_update();
void screen_flash_start(int32_t duration, uint8_t red, uint8_t green, uint8_t blue);
void pickup_respawn_tick(const cb_env* e);
void slam_records_reset();
void slam_state_init(uint32_t block);
uint8_t blast_anim_step(int32_t i);
