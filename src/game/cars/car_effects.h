// The effects the car code asks for, and the drive record: what the car code
// is handed of the rest of the game besides the car records.
#pragma once
#include <cstdint>

// The effects the car code asks for: (user, effect id, guest address of a car
// record or wheel probe, is_human, value).
struct car_fx_sink {
    void (*fx)(void* user, int id, uint32_t target, int is_human, int32_t value);
    void* user;
};
inline void car_effect(const car_fx_sink* s, int id, uint32_t target, bool human, int32_t value)
{
    if (s && s->fx)
        s->fx(s->user, id, target, human, value);
}
// The drive record: the effects and three guest values copied in before a call.
struct car_drive_env {
    car_fx_sink fx;
    int32_t camera_variant;
    uint8_t rumble[2]; // the first two slots' rumble flags
    int32_t difficulty;
};
