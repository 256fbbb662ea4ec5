// A game image whose car set-up code gives three car types stores of their
// own, so the car statistics table can be read out of it.
#pragma once
#include "game/cars/car_record.h"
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
    const car_record c{human ? car_human_at(id) : car_ai_at(id), human};
    c.number() = int16_t(id);
    const int32_t pos[3] = {1000, 2000, 300};
    for (size_t k = 0; k < 3; k++)
        c.motion().position()[k] = pos[k];
    for (size_t k = 0; k < 9; k++)
        c.motion().body_matrix()[k] = k % 4 == 0 ? 4096 : 0;
    const int16_t guns[3] = {40, 50, 10};
    for (size_t k = 0; k < 3; k++)
        c.stats().launch_offsets()[k] = guns[k];
    return c.address();
}

} // namespace kit
