// How a computer car finds its target and decides to leave its route for it,
// the nearest-car searches, the boss car's jump check and two car-type tables.
#pragma once
#include "game/cars/ai_car.h"
#include "game/ai/driver_env.h"

#include <cstdint>

// The target's record (guest address) with its human flag.
uint32_t ai_target_car(const ai_env* env, int32_t index, uint8_t* human);
// The nearest living human car to the point (x, z at position) but skip; 0 when none.
int32_t ai_nearest_player(const ai_env* env, uint32_t position, int32_t skip);
// The car nearest to human car h, or 0.
uint32_t car_nearest_to_human(int32_t h, uint8_t* human, const ai_env* env);
int ai_should_chase_direct(uint32_t car, int32_t limit, const ai_env* env);
void ai_boss_jump_check(uint32_t car, const ai_env* env);
int32_t car_type_top_speed(int16_t car_type);
int car_has_melee_special(int16_t car_type);

// A target's fields by its layout.
struct ai_target_ref {
    uint32_t car;
    bool human;
    car_record record() const { return {car, human}; }
    // The ground zone: a human car's shared zone, a computer car's wheel zone.
    guest::ref<int16_t> zone() const { return human ? human_car(car).shared_zone() : ai_car(car).wheel_zone(); }
    motion_block motion() const { return record().motion(); }
    stats_block stats() const { return record().stats(); }
};
ai_target_ref ai_target_of(const ai_env* env, uint32_t car);
