// A model on a turntable: once a frame the engine's scene object is brought up
// to date from a record in guest memory that its screen owns, and drawn.
#pragma once
#include "game/shell/context.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

// The turntable record.
constexpr uint32_t TT_PART_VALUE = 4, TT_ENABLE = 12, TT_OWN_CAMERA = 14, TT_FIRST_WORD = 16, TT_DISTANCE = 20,
                   TT_OBJECT = 24, TT_POSITION = 28, TT_ANGLE_Z = 40, TT_ANGLE_X = 44, TT_ANGLE_Y = 48, TT_MODEL = 80,
                   TT_PART_SHOWN = 190, TT_PART_WORD = 192, TT_PART_STEP = 24, TT_PART_COUNT = 556;
constexpr uint32_t TT_PARTS = 16;

void sh_model_display_update(const ShellContext* c, uint32_t record, uint32_t view);
