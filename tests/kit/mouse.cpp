#include "kit/mouse.h"

#include <SDL.h>
#include <dlfcn.h>

namespace {

int64_t held = -1; // -1: SDL's own state

} // namespace

// Takes the place of SDL's function in the test program; SDL's own answers
// whenever no test holds buttons.
extern "C" Uint32 SDL_GetMouseState(int* x, int* y)
{
    using fn = Uint32 (*)(int*, int*);
    static const fn sdl = reinterpret_cast<fn>(dlsym(RTLD_NEXT, "SDL_GetMouseState"));
    if (held < 0)
        return sdl ? sdl(x, y) : 0;
    if (x)
        *x = 0;
    if (y)
        *y = 0;
    return Uint32(held);
}

namespace kit {

held_mouse_buttons::held_mouse_buttons(uint32_t sdl_button_mask)
{
    held = sdl_button_mask;
}

held_mouse_buttons::~held_mouse_buttons()
{
    held = -1;
}

} // namespace kit
