#include "kit/picture.h"

#include <SDL.h>

#include <filesystem>

namespace kit {

std::string test_output_dir()
{
    return PELLVANE_TEST_OUT;
}

std::string write_rgb565_bmp(const std::string& name, const void* pixels, int width, int height, int pitch)
{
    std::error_code ec;
    std::filesystem::create_directories(test_output_dir(), ec);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 16, pitch,
                                                        SDL_PIXELFORMAT_RGB565);
    if (!s)
        return "";
    std::string path = test_output_dir() + "/" + name + ".bmp";
    bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok ? path : "";
}

} // namespace kit
