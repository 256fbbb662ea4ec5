// The projectile hit test: whether a point touches a car, a registered target
// or an arena actor, and the freeze, fire and spin that three kinds bring at once.
#pragma once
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

// A registered target in the target pool.
struct target_entry : guest::record<target_entry, 20> {
    using record::record;
    // The world object's kind code (500..510, 519, 520).
    auto kind() const { return field<int16_t, 0>(); }
    // The world object's place in the target object list.
    auto object_index() const { return field<int16_t, 2>(); }
    auto hit_points() const { return field<int16_t, 4>(); }
    auto registered() const { return field<uint8_t, 6>(); }
    auto position() const { return fields<int32_t, 8, 3>(); }
};

// A moving arena actor that shots and fires can hit.
struct target_actor : guest::record<target_actor, 76> {
    using record::record;
    auto route() const { return field<uint8_t, 0>(); }
    auto route_end() const { return field<uint8_t, 1>(); }
    // 0 standing, 1 flung, 2 down (not hittable).
    auto state() const { return field<uint8_t, 2>(); }
    // 514, 516 or 517; -1: a free record.
    auto kind() const { return field<int16_t, 4>(); }
    auto slot() const { return field<int16_t, 6>(); }
    auto timer() const { return field<int16_t, 8>(); }
    auto fling_speed() const { return field<int16_t, 10>(); }
    auto target() const { return fields<int32_t, 12, 3>(); }
    auto fling_matrix() const { return fields<int32_t, 24, 12>(); }
    // Guest address of its scene object.
    auto object() const { return field<uint32_t, 72>(); }
};

// 0, the object id of the car hit, 500 + target entry or 6000 + actor.
int32_t projectile_hit_test(const phit_callbacks* cb, uint32_t position, int32_t owner, int32_t radius,
                                int32_t kind);
