// Distances of the combat moves: truncated integer square roots of sums of
// squares taken in 64 bits, so far-apart points neither wrap nor overflow.
#pragma once
#include <cstdint>

inline uint32_t gp_isqrt64(uint64_t v)
{
    uint64_t r = 0, bit = uint64_t(1) << 62;
    while (bit > v)
        bit >>= 2;
    while (bit) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return uint32_t(r);
}

inline int32_t gp_flat_distance(int32_t ax, int32_t az, int32_t bx, int32_t bz)
{
    const int64_t dx = int64_t(ax) - bx, dz = int64_t(az) - bz;
    return int32_t(gp_isqrt64(uint64_t(dx * dx) + uint64_t(dz * dz)));
}

inline int64_t gp_abs64(int64_t v) { return v < 0 ? -v : v; }
