// A point handed to a guest function, in a guest frame of its own for the call.
#pragma once
#include "host/runtime/guest_mem.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// Its x, y and z, as the game's world points hold them. (Not Win32's POINT,
// which is engine/win32_records.h's point: two words, x and y.)
struct guest_point {
    uint32_t at;
    explicit guest_point(const int32_t v[3]) : at(rt_frame_push(16))
    {
        const guest::array<int32_t, 3> xyz{at};
        for (uint32_t k = 0; k < 3; k++)
            xyz[k] = v[k];
    }
    ~guest_point() { rt_frame_pop(16); }
    guest_point(const guest_point&) = delete;
    guest_point& operator=(const guest_point&) = delete;
};
