// The camera variant flag of the game's data: the chase camera's offsets and
// pitch follow it, and so do the effects' sounds and flashes.
#pragma once
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr guest::ref<int32_t> camera_variant_word{0x520e90};
