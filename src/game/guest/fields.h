// Signed reads and truncating writes of the game's record fields, and the
// game's integer steps, for the code that works on records where they lie in
// guest memory.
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
