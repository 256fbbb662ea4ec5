// Car damage: every hit on a car goes through car_damage, which takes the
// health, credits the attacker, shows the hit and destroys the car at zero.
#pragma once

#include <cstddef>
#include <cstdint>

// Refilled by the adapter before every call. Guest records are passed as guest
// addresses; host pointers are the module's own locals, which the callbacks
// carry into guest memory for the call.
struct car_damage_callbacks {
    void* user;
    uint32_t (*attacker)(void* user, int32_t slot, uint8_t* human);
    int32_t (*find)(void* user, int32_t object_id, uint8_t* human, int32_t* index);
    uint32_t (*human_car)(void* user, int32_t index);
    uint32_t (*ai_car)(void* user, int32_t index);
    uint32_t (*human_obj)(void* user, int32_t index);
    uint32_t (*ai_obj)(void* user, int32_t index);
    void (*knock)(void* user, uint32_t car, uint8_t human, uint32_t direction, int32_t force);
    void (*freeze_burst)(void* user, uint32_t position, int32_t zero);
    void (*freeze_glow)(void* user, uint32_t position, int32_t zero);
    uint8_t (*flag_f94)(void* user);
    void (*flicker)(void* user, uint32_t object, int32_t duration, const uint8_t* rgb, int32_t amount);
    int32_t (*rand)(void* user);
    void (*spin_hit)(void* user, uint32_t car, uint8_t human, int32_t kind, int32_t extra);
    void (*debris)(void* user, int32_t count, uint32_t position);
    uint8_t (*single)(void* user);
    uint32_t (*multi)(void* user);
    void (*hide)(void* user, int32_t car_type, int32_t zero);
    int32_t (*alive)(void* user);
    void (*hud)(void* user, int32_t message, int32_t priority);
    uint8_t (*event)(void* user);
    int32_t (*mode)(void* user);
    int32_t (*nearest)(void* user, uint32_t position, int32_t excluded);
    uint8_t (*boss)(void* user, uint32_t car);
    uint32_t (*target_field)(void* user);
    uint32_t (*target_object)(void* user);
    void (*burst)(void* user, uint32_t model, uint32_t position, const int16_t* direction, const int16_t* spin,
                  const int32_t* offset, int32_t a, int32_t count, int32_t b, int32_t c);
    void (*explosion)(void* user, uint32_t position, int32_t zero);
    void (*smoke)(void* user, uint32_t position, int32_t zero);
    uint32_t (*car_object)(void* user, int32_t car_type);
    void (*break_model)(void* user, uint32_t object, uint32_t model, const int32_t* position, const int16_t* direction,
                        int32_t a, int32_t b);
    void (*choice)(void* user, int32_t car_type, int32_t state, int32_t value);
    void (*smoke_small)(void* user, uint32_t position, int32_t zero);
};
static_assert(sizeof(car_damage_callbacks) == 33 * 8);
static_assert(offsetof(car_damage_callbacks, smoke_small) == 32 * 8);

// One hit: attacker is a body slot, negative for none; direction a guest
// address of three 32-bit words (0 for none).
void car_damage(const car_damage_callbacks* cb, int32_t victim_id, int32_t amount, uint32_t direction, int32_t kind,
                    int16_t attacker);
