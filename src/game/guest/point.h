// A point handed to a guest function, in a guest frame of its own for the call.
#pragma once
#include "host/runtime/guest_mem.h"

#include <cstdint>

struct guest_point {
    uint32_t at;
    explicit guest_point(const int32_t v[3]) : at(rt_frame_push(16))
    {
        for (uint32_t k = 0; k < 3; k++)
            g_put32(at + 4 * k, uint32_t(v[k]));
    }
    ~guest_point() { rt_frame_pop(16); }
    guest_point(const guest_point&) = delete;
    guest_point& operator=(const guest_point&) = delete;
};
