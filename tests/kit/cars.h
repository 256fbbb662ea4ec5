// A game image whose car set-up code gives three car types stores of their
// own, so the car statistics table can be read out of it.
#pragma once
#include "kit/pe_builder.h"

namespace kit {

// Type 16: top speed 200 and track width 60; type 32: top speed 150;
// type 192: ride height 20. Every other type has no entry.
pe_builder car_stats_image();
// The same set-up code put into another image.
void add_car_stats(pe_builder& pe);

} // namespace kit
