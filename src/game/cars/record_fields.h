// A car's blocks by guest address, the effects the car code asks for and the
// drive record, over the record fields' signed reads and truncating writes.
#pragma once
#include "game/cars/car.h"
#include "game/guest/fields.h"

#include <cstdint>

// The blocks of one car, by guest address.
struct car_view {
    uint32_t car;
    bool human;
    uint32_t M, S, ctl, inp, P, contact;
    car_view(uint32_t car, bool human)
        : car(car), human(human), M(car_block_at(car, human, CAR_MOTION)), S(car_block_at(car, human, CAR_STATS)),
          ctl(car_block_at(car, human, CAR_CONTROLS)), inp(car_block_at(car, human, CAR_INPUTS)),
          P(car_block_at(car, human, CAR_PROBES)), contact(car_block_at(car, human, CAR_CONTACT))
    {
    }
    uint32_t W(int i) const { return P + 24 + 72 * uint32_t(i); }
    uint32_t shake() const { return car + car_shake_at(human); }
    uint32_t weapons() const { return car + car_weapons_at(human); }
    bool on(uint32_t byte) const { return g_rd8(ctl + byte) != 0; }
    void set(uint32_t byte, int v) const { g_wr8(ctl + byte, uint8_t(v)); }
    bool pressed(uint32_t byte) const { return g_rd8(inp + byte) != 0; }
};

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
