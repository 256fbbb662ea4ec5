// The platform library's movies, played through the game's MCI string
// import.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

constexpr uint32_t PF_MOVIE_AVAILABLE = 0xc8511c; // 1 when the device check succeeded
constexpr uint32_t PF_MOVIE_CHECK_TEXT = 0x4e3770; // the game's device check command
constexpr uint32_t PF_MCI_SEND_STRING_SLOT = 0xc90618;

// Sends the device check and records whether movies are available; the MCI
// result.
uint32_t pf2_movie_init(const rt_callbacks* cb);
