// The sound listener: a world position brought into a view's camera frame,
// halved and clamped, leaving its distance and lateral offset for the 3D
// play; and the defaults of the listener and sound-settings blocks.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t PF_LS_DISTANCE = 0xc8500c, PF_LS_DISTANCE1 = 0xc85010, PF_LS_MATRIX = 0xc85014,
                   PF_LS_TRANSLATION = 0xc85018, PF_LS_OFFSET = 0xc8501c, PF_LS_CAMERA = 0xc85028,
                   PF_LS_DIVISOR = 0xc85034, PF_LS_RANGE = 0xc85040, PF_LS_UPPER = 0xc85048,
                   PF_LS_LOWER = 0xc8504c, PF_LS_LATERAL = 0xc85058, PF_LS_LATERAL1 = 0xc8505c;

uint32_t sound_listener_defaults(const rt_callbacks* cb);
uint32_t sound_listener_locate(const rt_callbacks* cb, uint32_t position, uint32_t view);
uint32_t sound_settings_defaults(const rt_callbacks* cb);
// The floor of the square root of v, exactly.
uint32_t pf_isqrt(uint32_t v);

// fixed globals read elsewhere
constexpr guest::ref<int32_t> listener_distance{PF_LS_DISTANCE}, listener_lateral{PF_LS_LATERAL};
