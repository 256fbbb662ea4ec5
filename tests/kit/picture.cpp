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

std::vector<std::vector<uint16_t>> read_bmp_rgb565(const std::string& path)
{
    std::vector<std::vector<uint16_t>> rows;
    SDL_Surface* file = SDL_LoadBMP(path.c_str());
    if (!file)
        return rows;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_RGB565, 0);
    SDL_FreeSurface(file);
    if (!s)
        return rows;
    for (int y = 0; y < s->h; y++) {
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        rows.emplace_back(row, row + s->w);
    }
    SDL_FreeSurface(s);
    return rows;
}

} // namespace kit
