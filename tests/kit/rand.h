// The game's seeded random numbers in tests: seeds whose first draw is wanted,
// and how many draws a step took.
#pragma once
#include <cstdint>

namespace kit {

// A seed whose first draw modulo m is r; the generator is left seeded with it.
uint32_t seed_for(int m, int r);
// The draws made since the generator was seeded with s (-1 past 64).
int draws_since(uint32_t s);

} // namespace kit
