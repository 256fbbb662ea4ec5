// The handler of the hidden key sequences the player can type: each index
// toggles a flag word that other modules read, some also change the local
// car, post a HUD message and play an on or off sound.
#pragma once
#include "host/runtime/bind.h"

#include <cstdint>

// The 39 flag words W(i); W(0) is the single-player master, W(31) the
// network master and W(34) the group master of W(35..37).
constexpr uint32_t PF_CODE_FLAGS = 0x4ffedc, PF_CODE_COUNT = 39;
constexpr uint32_t PF_CODE_NET_BLOCK = 0x4ffff4, PF_CODE_NET_BLOCK_WORDS = 8;
constexpr uint32_t PF_CODE_GATE = 0x4e6be4;        // G
constexpr uint32_t PF_CODE_SOUND_COUNT = 0x4e6a80; // the handler's sound sequence
constexpr uint32_t PF_CODE_HANDLER = 0x44e1cc;

// Fields of the local car the handler writes.
constexpr uint32_t CAR_CODE_1DC = 0x1dc, CAR_CODE_SPECIAL = 0x848, CAR_CODE_850 = 0x850, CAR_CODE_851 = 0x851;
constexpr uint32_t CAR_CODE_STATS[5] = {0x85a, 0x85e, 0x860, 0x85c, 0x862};

uint32_t typed_code_check(const rt_callbacks* cb, uint32_t index);
