// Messages to the shell Scene's entries and the model items of its screens.
#pragma once
#include <cstdint>

// Where the two functions reach the game: a call of a guest address with up
// to three words.
struct ui_scene_env {
    uint32_t (*call)(void* user, uint32_t address, uint32_t a1, uint32_t a2, uint32_t a3);
    void* user;
};

namespace ui_scene {
constexpr uint32_t FALLBACK = 0x510a70; // {word, handler}
constexpr uint32_t CS_ALLOC = 0x492d90, LIGHT_GET_ENV = 0x495864, CS_SET_MODEL = 0x492de4,
                   BUILD_MATRIX = 0x48c360, VIEW_PROC = 0x4948b4, VIEW_FIXED_CAMERA = 0x494ec4,
                   DRAW_MODEL = 0x4a10fc;
} // namespace ui_scene

// Hands the message to every entry of the shell Scene whose id is its target;
// to the fallback handler when none is.
void mt2_ui_scene_dispatch(uint32_t message, const ui_scene_env* e);
// Draws a model item into the ordering table; the draw's result, or the model
// word when nothing is drawn.
uint32_t mt2_ui_scene_model_item(uint32_t item, uint32_t ot, const ui_scene_env* e);
