// The wrecked-car sequence: a destroyed car tumbles, burns and explodes,
// settles and levels its roll, and a computer wreck is finally blown apart.
#pragma once

#include <cstdint>

// Refilled by the adapter before every call. Positions are guest addresses,
// except the points of the explosions and smoke: three host words (x, z, height).
struct wreck_callbacks {
    void* user;
    uint32_t (*target)(void* user, int32_t ai_index, uint8_t* human);
    uint32_t (*flame)(void* user, uint32_t position, int32_t word);
    int32_t (*rand)(void* user);
    uint32_t (*jitter)(void* user, uint32_t position, int32_t x, int32_t z, int32_t h);
    void (*smoke_small)(void* user, uint32_t position, int32_t zero);
    void (*smoke_a2)(void* user, uint32_t position, int32_t zero);
    uint32_t (*frame)(void* user);
    void (*expl12)(void* user, const int32_t* point, int32_t zero);
    void (*expl16)(void* user, const int32_t* point, int32_t zero);
    void (*smoke)(void* user, const int32_t* point, int32_t zero);
    uint32_t (*entity)(void* user, int32_t owner);
    void (*damage)(void* user, int32_t object_id, int32_t amount, uint32_t direction, int32_t kind, int32_t attacker);
    int32_t (*mode)(void* user);
    void (*setup)(void* user, uint32_t car, int32_t car_type, int32_t one);
    uint32_t (*net_msg)(void* user, int32_t zero, int32_t player);
    void (*net_send)(void* user, uint32_t word);
    void (*net_flush)(void* user);
    int32_t (*approach)(void* user, int32_t angle, int32_t target, int32_t one);
};

constexpr int32_t WRECK_NEAR = 12320, WRECK_SETTLED = -960, WRECK_LAST = -1200;

// The roll a settling wreck is steered toward, or the angle itself when it is left alone.
int32_t wreck_level_target(int32_t roll);

void car_wreck_update(const wreck_callbacks* cb, uint32_t car, bool human, int16_t ticks60);
