// The match loop: one round, frame by frame, until a queued event falls due.
#pragma once
#include "game/guest/calls.h"
#include "game/match/event_queue.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// The loop's view of guest memory and its one way out to other game functions.
struct main_loop_env {
    // Calls a game function with its words.
    cb_env call;
};

// Game functions the loop calls.
namespace loop_refs {
constexpr uint32_t DISPLAY_OBJECT = 0xc84840;
} // namespace loop_refs

// Frames a second the loop holds a display of this refresh rate to.
int32_t frame_cap_for_refresh(uint32_t refresh);
// Runs one round; the code of the event that ended it.
uint8_t rt_main_loop(const main_loop_env* env);
