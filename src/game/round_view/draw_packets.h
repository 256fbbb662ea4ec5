// Writing the drawing packets of the HUD and the radar: colour and command
// bytes, and the 16- and 32-bit fields after them.
#pragma once
#include <cstdint>
#include <cstring>

namespace gp_prim {

struct rgb {
    uint8_t r, g, b;
};

inline void put16(uint8_t* p, int32_t v)
{
    const int16_t w = int16_t(v);
    memcpy(p, &w, 2);
}
inline int32_t get32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}
inline void put32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }
// The packet's colour and command bytes.
inline void paint(uint8_t* p, rgb c, uint8_t command)
{
    p[4] = c.r;
    p[5] = c.g;
    p[6] = c.b;
    p[7] = command;
}

} // namespace gp_prim
