// The handler of the hidden key sequences the player can type: each index
// toggles a flag word that other modules read, some also change the local
// car, post a HUD message and play an on or off sound.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// The 39 flag words W(i); W(0) is the single-player master, W(31) the
// network master and W(34) the group master of W(35..37).
constexpr guest::array<uint32_t, 39> code_flags{0x4ffedc};
// Cleared when the network master is switched off.
constexpr guest::array<uint32_t, 8> code_net_block{0x4ffff4};
constexpr guest::ref<uint32_t> code_gate{0x4e6be4};        // G
constexpr guest::ref<uint32_t> code_sound_count{0x4e6a80}; // the handler's sound sequence
constexpr uint32_t PF_CODE_HANDLER = 0x44e1cc;

// Fields of the local car the handler writes (the car's record lies in a
// folder above this one).
constexpr uint32_t CAR_CODE_1DC = 0x1dc, CAR_CODE_SPECIAL = 0x848, CAR_CODE_850 = 0x850, CAR_CODE_851 = 0x851;
constexpr uint32_t CAR_CODE_STATS[5] = {0x85a, 0x85e, 0x860, 0x85c, 0x862};

uint32_t typed_code_check(const rt_callbacks* cb, uint32_t index);
