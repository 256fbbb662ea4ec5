// SDL keeps its mouse-button state apart from its event queue, so no pushed
// event changes it; while a test holds buttons here, SDL_GetMouseState reports
// them instead.
#pragma once
#include <cstdint>

namespace kit {

struct held_mouse_buttons {
    explicit held_mouse_buttons(uint32_t sdl_button_mask);
    ~held_mouse_buttons();
    held_mouse_buttons(const held_mouse_buttons&) = delete;
    held_mouse_buttons& operator=(const held_mouse_buttons&) = delete;
};

} // namespace kit
