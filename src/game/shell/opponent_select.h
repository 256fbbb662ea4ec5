// The opponent select of a single-arena game: the computer opponents' cars
// taken one by one from a turntable, until the level's count or the done
// button after at least one.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t SH_AI_SELECT_FRAME = 2400;
// Frame records the screen's own work touches.
constexpr uint32_t AS_LABEL = 308, AS_DONE = 404, AS_TAKE = 488, AS_INFO = 572, AS_HIDDEN_CAR = 656, AS_CAR = 816,
                   AS_SHOWN_CAR = 1216;
// The car before the one a run shows first.
constexpr uint32_t SH_OPPONENT_BEFORE_FIRST = 0x4e8022;
constexpr guest::ref<uint8_t> opponent_before_first{SH_OPPONENT_BEFORE_FIRST};

// Runs the opponent select in the frame F; first: the result before any run.
uint32_t ai_select(const ShellContext* c, uint32_t frame, uint32_t first);
