// The game's integer steps, for the code that works on its records.
#pragma once
#include <cstdint>

// Products are taken in 64 bits and kept to the game's 32 where it stores
// them; a quotient truncates toward zero and is 0 for a zero divisor.
inline int32_t i32(int64_t v) { return int32_t(v); }
inline int64_t quot(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }
inline int64_t abs64(int64_t v) { return v < 0 ? -v : v; }
