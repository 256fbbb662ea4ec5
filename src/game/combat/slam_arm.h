// The slam arm of car type 192: the swing that cocks, rises and strikes, the
// grab that lifts and squeezes a held car, and the choice of their victim.
#pragma once
#include "game/cars/slam_record.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Refilled by the adapters before every call; cars, blocks and positions are guest addresses.
struct slam_callbacks {
    void* user;
    int32_t (*snd_mode)(void* user);
    void (*snd_loc0)(void* user, uint32_t position);
    void (*snd_loc1)(void* user, uint32_t position, int32_t minus_one);
    int32_t (*snd_vol)(void* user); // the listener volume cell
    int32_t (*snd_pan)(void* user); // the listener pan cell
    void (*snd_play)(void* user, int32_t sound, int32_t volume, int32_t pan, int32_t priority);
    void (*carry)(void* user, int32_t target_type, uint32_t stats, uint32_t motion, int32_t a, int32_t b);
    uint8_t (*find)(void* user, uint32_t car, uint8_t human);
    int32_t (*claw_get)(void* user);
    void (*claw_set)(void* user, int32_t angle);
    int32_t (*arm_get)(void* user);
    void (*arm_set)(void* user, int32_t angle);
    void (*spinout)(void* user, int32_t owner, int32_t kind, int32_t effects);
    void (*release)(void* user, int32_t target_type, int32_t angle, int32_t flag);
    uint32_t (*entity)(void* user, int32_t owner);
    int32_t (*entity_car)(void* user, uint32_t object, uint8_t* human, int32_t* index);
    uint32_t (*human_car)(void* user, int32_t index);
    uint32_t (*ai_car)(void* user, int32_t index);
    int32_t (*object_id)(void* user, int32_t index, uint8_t human);
    void (*damage)(void* user, int32_t object_id, int32_t amount, uint32_t direction, int32_t kind, int32_t attacker);
    uint32_t (*pool_get)(void* user); // swing only
    int32_t (*rand)(void* user);      // grab only
    void (*pool_hit)(void* user, int32_t object, int32_t kind, int32_t damage);
    uint32_t (*actors_get)(void* user);
    void (*actor_hit)(void* user, int32_t actor, const int32_t* direction);
};

// The target choice's own record: car counts and records by index.
struct slam_find_callbacks {
    void* user;
    int32_t (*human_count)(void* user);
    int32_t (*ai_count)(void* user);
    uint32_t (*human_car)(void* user, int32_t index);
    uint32_t (*ai_car)(void* user, int32_t index);
};

namespace slam {
constexpr int32_t REACH = 159, SLAM_CAR_TYPE = 192;
// The four records handed out to the cars in turn, and the index of the next
// (the world's hit code hands them out: world/weapon_hits.h holds the same two).
constexpr uint32_t RECORDS = 0x4ff85c;
constexpr guest::ref<int32_t> next_record{0x4ff8a4};
} // namespace slam

// 1 when a car in reach is too heavy to hold; 0 when none is, or it is now held.
uint8_t gp_slam_find_target(const slam_find_callbacks* cb, uint32_t car, bool human);
void slam_swing_update(const slam_callbacks* cb, uint32_t car, bool human, int16_t ticks60);
void slam_grab_update(const slam_callbacks* cb, uint32_t car, bool human, int16_t ticks60);
