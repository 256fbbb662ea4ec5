// The world's small services: the computer drivers' route speed and difficulty
// scale, the landmark tower's reset and route patch, the spawn list, the
// projectile records' objects, the sprite reset, the debris animations, the
// claw, the target hit marker, the human car reset, scene choices and the demo camera.
#pragma once
#include "game/combat/round.h"
#include "game/world/placed_effects.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace world {
constexpr int ROUTE_COLUMNS = 35;
constexpr uint32_t SPAWN_LIST = 0x4fe1b4;
constexpr int32_t CLAW_ANGLE_SET = 739;
constexpr uint32_t DEBRIS_STORE = 0x501f26, DEBRIS_ENTRY = 32;
constexpr int32_t DEBRIS_FIRST = 670, DEBRIS_LAST = 673;
// The game's own text of a bad debris animation, printed from its image.
constexpr char DEBRIS_ERROR[] = "\nError Parsing Fragment Sprite %d\n";
constexpr uint32_t IMAGE_FIRST = 0x400000, IMAGE_END = 0xe0cfde;

constexpr int32_t STEP_TOWER = 3200, STEP_HIT_MARKER = 669;
constexpr uint8_t VIEW_RIDE_ALONG = 7, VIEW_AIMING = 5;
} // namespace world

// A byte per human car slot, handed to the human car set-up.
constexpr guest::array<uint8_t, 8> human_slot_bytes{0x502f80};
// The claw's transform node and its angle.
constexpr guest::ref<uint32_t> claw_node{0x502e94};
constexpr guest::ref<int32_t> claw_angle{0x502e9c};
// The target-hit marker's scene object, or 0.
constexpr guest::ref<uint32_t> hit_marker{0x502f60};
// The demo camera (which watches the car system's watched computer car): a word
// cleared on every step, the hold (non-zero: no step while aiming) and the mode
// (0 ride along, else aim).
constexpr guest::ref<int32_t> demo_cleared{0x502fac}, demo_hold{0x502fb0}, demo_mode{0x502fd8};

int32_t world_ai_route_speed_limit(int32_t row, int32_t column);
int32_t world_ai_difficulty_speed_scale();
void world_ai_route_patch_landmark_tower();
void world_landmark_tower_reset(const cb_env* e);
// Removes index from the spawn table at the guest address.
void world_section_list_remove(uint32_t list, int32_t index);
void world_missiles_create(const cb_env* e);
uint32_t world_missile_record(uint32_t i);
void world_fx_sprites_reset();
void world_debris_animation_store(const cb_env* e, int32_t id, uint32_t data);
void world_fx_random_debris_burst(const cb_env* e, uint32_t position);
void world_slam_claw_register(const cb_env* e, uint32_t node);
void world_fx_target_hit_at(const cb_env* e, uint32_t point);
void world_player_car_reset(const cb_env* e, int32_t i);
void world_scene_choice_step(uint32_t row, int32_t direction);
void world_demo_watch_next(const cb_env* e);
// Forgets where the game's debris message was found.
void world_services_reset();
