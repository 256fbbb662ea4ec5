// The shell's binding table over a guest process, with a recording stand-in
// for every game function of other subsystems that the shell's round
// services call (targets, actors, level events, the car-state packet).
#pragma once
#include "kit/calls.h"
#include "kit/host.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kit {

// Synthetic car records where the car simulation keeps them.
constexpr uint32_t HUMAN_CARS = 0x5030a8, HUMAN_CAR_SIZE = 2200, AI_CARS = 0x50760c, AI_CAR_SIZE = 2176;
inline uint32_t human_car(uint32_t i)
{
    return HUMAN_CARS + HUMAN_CAR_SIZE * i;
}
inline uint32_t ai_car(uint32_t i)
{
    return AI_CARS + AI_CAR_SIZE * i;
}

struct shell_round : guest_process {
    call_log log;
    shell_round();

    // A bound function called as the game calls it; fails the test when the
    // frame top moved.
    uint32_t call(uint32_t address, std::initializer_list<uint32_t> words = {});
    // The lines of calls of these names, in order.
    std::vector<std::string> of(std::initializer_list<const char*> names) const;
    size_t count(const std::string& name) const;
    // The game set-up block's event type, which game_get_event_type reads.
    static void set_event_type(uint8_t type);
};

} // namespace kit
