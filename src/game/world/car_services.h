// The car-system services of the world the cars meet: the sprite step, the
// bullets' frame, track-vehicle poses, pickup visibility, computer-car
// slots, freeze records, world models and a few flags and getters.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace carsys_world {
constexpr uint32_t LONG_ANIMS[3] = {0x502246, 0x5022c6, 0x502346},
                   UNLOCKS = 0x9f6c1c, GAME_SETUP = 0x624ea8, PICKUPS = 0x621388,
                   PLAYER_ONE = 0x4ffff4, AI_OBJECTS = 0x5075e8, AI_ENTRIES = 0x50c28c, SLOT_CAR = 0x502fec,
                   SLOT_KIND = 0x502fdc, OBJECT_LIST = 0x503048;
constexpr uint32_t EVENT_BYTE = 0x4f07f9, FLAME_MARKERS = 0x4f087c, BULLET_TOGGLE = 0x4f11d0,
                   BULLET_OBJECT = 0x4f11d4, TEXT_POSITION = 0x5024d0, BODY_OBJECTS = 0x502910, SLAM_ARM = 0x502e98,
                   SLAM_CLAW = 0x502e9c, GAME_MODE = 0x502fa4, BOSS_MUSIC = 0x621181, SHARED_LOOP = 0x621188,
                   FREEZE_OBJECTS = 0x62129c,
                   TARGET_ACTORS = 0x622b58, WORLD_MODELS = 0xa81c4c;
constexpr int FREEZE_COUNT = 16, WORLD_MODEL_SLOTS = 20;
// Guest functions the services reach.
} // namespace carsys_world

// The car system's words of the world.
constexpr guest::ref<uint8_t> world_event_byte{carsys_world::EVENT_BYTE};
constexpr guest::ref<int32_t> bullet_toggle{carsys_world::BULLET_TOGGLE};
constexpr guest::ref<uint32_t> bullet_object{carsys_world::BULLET_OBJECT};
// Where the font's next print starts: x and y.
constexpr guest::array<int32_t, 2> text_pen{carsys_world::TEXT_POSITION};
// One body object per car type.
constexpr guest::array<uint32_t, 15> car_body_objects{carsys_world::BODY_OBJECTS};
constexpr guest::ref<int32_t> slam_arm_angle{carsys_world::SLAM_ARM};
constexpr guest::ref<int32_t> game_mode_word{carsys_world::GAME_MODE};
constexpr guest::ref<uint8_t> boss_music_flag{carsys_world::BOSS_MUSIC}, shared_loop_byte{carsys_world::SHARED_LOOP};
constexpr guest::array<uint32_t, 16> freeze_objects{carsys_world::FREEZE_OBJECTS};
constexpr guest::array<uint32_t, 50> pickup_objects{carsys_world::PICKUPS};
constexpr guest::array<uint32_t, 9> computer_car_objects{carsys_world::AI_OBJECTS};
constexpr guest::array<uint32_t, 20> world_models{carsys_world::WORLD_MODELS};
constexpr guest::array<uint8_t, 32> player_one_block{carsys_world::PLAYER_ONE};
// The words and bytes the world's teardown sets.
constexpr guest::array<int32_t, 2> teardown_words{0x50e0f4};
constexpr guest::array<uint8_t, 2> teardown_bytes{0x50e0fc};

void carsys_fx_sprites_update(const cb_env* e);
void carsys_bullets_update(const cb_env* e);
void carsys_track_vehicle_place(int32_t which);
void carsys_pickup_set_visible(int32_t id, int32_t index, uint8_t value);
void carsys_player_one_reset(const cb_env* e);
void carsys_bind_ai_slot(const cb_env* e, int32_t i, int32_t p);
uint32_t carsys_car_is_selectable(uint8_t n);
void carsys_freeze_reset_all(const cb_env* e);
void carsys_freeze_set_state(const cb_env* e, int32_t type, int32_t value);
void carsys_world_teardown(const cb_env* e);
void carsys_landmark_tower_fallen_surfaces();
int32_t carsys_track_surface_index(int32_t i);
uint32_t font_print_at(const cb_env* e, uint32_t a, int32_t x, int32_t y, uint32_t b);
void carsys_body_object_register(int32_t type, uint32_t object);
void carsys_scene_choice_set(uint32_t item, uint8_t value);
uint32_t carsys_obj_finish_if_8(const cb_env* e, uint32_t object);
void carsys_world_model_add(uint32_t model);
void carsys_world_model_remove(uint32_t model);
