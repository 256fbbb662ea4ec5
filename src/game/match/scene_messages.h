// Messages to the shell Scene's entries and the model items of its screens.
#pragma once
#include "game/guest/calls.h"
#include "host/runtime/game_functions.h"

#include <cstdint>

namespace ui_scene {
constexpr uint32_t FALLBACK = 0x510a70; // {word, handler}
} // namespace ui_scene

// Hands the message to every entry of the shell Scene whose id is its target;
// to the fallback handler when none is.
void ui_scene_dispatch(uint32_t message, const cb_env* e);
// Draws a model item into the ordering table; the draw's result, or the model
// word when nothing is drawn.
uint32_t ui_scene_model_item(uint32_t item, uint32_t ot, const cb_env* e);
