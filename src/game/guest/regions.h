// How a gameplay module sees guest memory: a table of regions, each a guest
// range with the host memory behind it. Every field access is looked up with
// its whole width; an access that no region holds stops the program.
#pragma once
#include <cstdint>
#include <cstring>

struct guest_region {
    uint32_t base;
    uint32_t size;
    uint8_t* host; // host memory of guest address `base`
};

struct guest_region_table {
    uint32_t count;
    guest_region region[1];
};

// Host memory of the width bytes at guest address a; stops the program when no
// region holds all of them. Sums are taken in 64 bits, so nothing wraps into a region.
uint8_t* gp_host(const guest_region_table* t, uint32_t a, uint32_t width);

// A region table's fields by width, signed where the game reads them so.
inline uint8_t gp_rd8(const guest_region_table* t, uint32_t a) { return *gp_host(t, a, 1); }
inline int16_t gp_rd16(const guest_region_table* t, uint32_t a)
{
    int16_t v;
    memcpy(&v, gp_host(t, a, 2), 2);
    return v;
}
inline int32_t gp_rd32(const guest_region_table* t, uint32_t a)
{
    int32_t v;
    memcpy(&v, gp_host(t, a, 4), 4);
    return v;
}
inline void gp_wr8(const guest_region_table* t, uint32_t a, uint8_t v) { *gp_host(t, a, 1) = v; }
inline void gp_wr16(const guest_region_table* t, uint32_t a, int16_t v) { memcpy(gp_host(t, a, 2), &v, 2); }
inline void gp_wr32(const guest_region_table* t, uint32_t a, int32_t v) { memcpy(gp_host(t, a, 4), &v, 4); }
