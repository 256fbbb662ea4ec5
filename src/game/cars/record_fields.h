// Signed reads and truncating writes of the game's record fields, and the
// game's integer steps, for the car and terrain code that works on records
// where they lie in guest memory.
#pragma once
#include "host/runtime/guest_mem.h"

#include <cstdint>

inline int32_t g_s8(uint32_t a) { return int8_t(g_rd8(a)); }
inline int32_t g_s16(uint32_t a) { return int16_t(g_rd16(a)); }
inline int32_t g_s32(uint32_t a) { return int32_t(g_rd32(a)); }
inline void g_put8(uint32_t a, int64_t v) { g_wr8(a, uint8_t(v)); }
inline void g_put16(uint32_t a, int64_t v) { g_wr16(a, uint16_t(v)); }
inline void g_put32(uint32_t a, int64_t v) { g_wr32(a, uint32_t(v)); }

// Products are taken in 64 bits and kept to the game's 32 where it stores
// them; a quotient truncates toward zero and is 0 for a zero divisor.
inline int32_t i32(int64_t v) { return int32_t(v); }
inline int64_t quot(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }
inline int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

#include "game/cars/car.h"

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
    int32_t flag_520e90;
    uint8_t rumble[2]; // the first two slots' rumble flags
    int32_t difficulty;
};
