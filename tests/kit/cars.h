// A game image whose car set-up code gives three car types stores of their
// own, so the car statistics table can be read out of it.
#pragma once
#include "game/cars/car.h"
#include "host/runtime/guest_mem.h"
#include "mkgame/pe_builder.h"

namespace kit {

using mkgame::pe_builder;

// Type 16: top speed 200 and track width 60; type 32: top speed 150;
// type 192: ride height 20. Every other type has no entry.
pe_builder car_stats_image();
// The same set-up code put into another image.
void add_car_stats(pe_builder& pe);

// Car record id, human or computer, at (1000, 2000, 300) with its axes the
// world's and its guns 40 to the side, 50 ahead and 10 up; its address.
inline uint32_t car_at_rest(int id, bool human)
{
    const uint32_t car = human ? car_human_at(id) : car_ai_at(id);
    g_wr16(car + (human ? 0u : 4u), uint16_t(id));
    const uint32_t M = car_block_at(car, human, CAR_MOTION), S = car_block_at(car, human, CAR_STATS);
    const int32_t pos[3] = {1000, 2000, 300};
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(M + 32 + 4 * k, uint32_t(pos[k]));
    for (uint32_t k = 0; k < 9; k++)
        g_wr32(M + 80 + 4 * k, k % 4 == 0 ? 4096 : 0);
    g_wr16(S + 212, 40);
    g_wr16(S + 214, 50);
    g_wr16(S + 216, 10);
    return car;
}

// The blocks of one car, by guest address, for tests that set and read its
// fields at the offsets the car records' tables give.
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

} // namespace kit
