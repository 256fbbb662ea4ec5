// The projectile hit test: whether a point touches a car, a registered target
// or an arena actor, and the freeze, fire and spin that three kinds bring at once.
#pragma once
#include "game/shell/target_records.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Refilled by the adapter before every call; cars and objects are guest addresses.
struct phit_callbacks {
    void* user;
    int32_t (*human_count)(void* user);
    int32_t (*ai_count)(void* user);
    uint32_t (*human_obj)(void* user, int32_t index);
    uint32_t (*human_car)(void* user, int32_t index);
    uint32_t (*ai_obj)(void* user, int32_t index);
    uint32_t (*ai_car)(void* user, int32_t index);
    uint32_t (*multi)(void* user);
    void (*freeze)(void* user, int32_t car_type, int32_t state);
    uint32_t (*flame)(void* user, uint32_t position, int32_t word);
    void (*spin_hit)(void* user, uint32_t car, uint8_t human, int32_t kind, int32_t extra);
    uint32_t (*pool_get)(void* user);
    uint32_t (*actors_get)(void* user);
};

constexpr int32_t PHIT_TARGET_BASE = 500, PHIT_ACTOR_BASE = 6000;
constexpr int PHIT_TARGETS = 50, PHIT_ACTORS = 6;

// 0, the object id of the car hit, 500 + target entry or 6000 + actor.
int32_t projectile_hit_test(const phit_callbacks* cb, uint32_t position, int32_t owner, int32_t radius,
                                int32_t kind);
