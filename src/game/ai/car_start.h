// A computer car's start, reset and driving profile, the car model slots, the
// boss arena's route patch and two small services: a jittered position and the
// ground zones of the event objects.
#pragma once
#include "game/ai/driver_env.h"

#include <cstdint>

void ai_car_start(uint32_t car, int16_t car_type, uint8_t weapons, const ai_env* env, const ai_car_hooks* hooks);
void ai_car_reset(uint32_t car, const ai_env* env, const ai_car_hooks* hooks);
// Sets a stats block's top speed and derives the block again.
void car_stats_set_top_speed(const ai_env* env, uint32_t stats, int16_t speed);
void ai_car_setup_profile(uint32_t car, const ai_env* env);
void car_register_model(const car_model_slots* slots, uint32_t model, int16_t car_type);
void car_bind_ai_by_type(const car_model_slots* slots, int32_t ai_slot, int16_t car_type);
void ai_route_patch_boss_level(uint32_t nodes, uint32_t zones);
// Each axis whose divisor is not 0 is jittered into out (three 32-bit words).
void math_jitter_pos(uint32_t position, int32_t dx, int32_t dy, int32_t dz, uint32_t out);

// The ground zone of each active event object (the first five landmark
// records), as find_zone (x, y, height) gives it for the record's position.
void event_objects_find_zones(int32_t (*find_zone)(void* user, int32_t x, int32_t y, int32_t height), void* user);

constexpr uint32_t WEAPON_WEIGHTS = 0x4e64dc; // fifteen 24-byte records, front then rear
