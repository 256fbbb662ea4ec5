#include "kit/poly.h"

#include <cstring>

namespace kit {

poly_pool::poly_pool(std::initializer_list<vpos> corners, float far) : far_value(far)
{
    for (const vpos& p : corners) {
        poly_vertex& q = v[a.count];
        q.f[PV_X] = p.x;
        q.f[PV_Y] = p.y;
        q.f[PV_Z] = p.z;
        q.f[PV_NEAR] = PL_NEAR;
        q.f[PV_FAR] = far;
        a.v[a.count++] = &q;
    }
}

clip_ctx poly_pool::clip(uint32_t mask)
{
    return {v + a.count, mask, 0, far_value, v + PC_POOL_SIZE};
}

void poly_pool::screen(std::initializer_list<std::pair<float, float>> points)
{
    int i = 0;
    for (const auto& p : points) {
        v[i].f[PV_SX] = p.first;
        v[i].f[PV_SY] = p.second;
        if (i >= a.count)
            a.v[a.count++] = &v[i];
        i++;
    }
}

float f32(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

uint32_t bits32(float f)
{
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}

} // namespace kit
