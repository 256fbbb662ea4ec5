// The front-end screens' scene files (model and texture-page containers).
#pragma once
#include <cstdint>
#include <vector>

namespace mkgame {

// The screens in the order of SCREENS (game_names.h).
enum {
    SCREEN_TITLE,
    SCREEN_SINGLE,
    SCREEN_LEVEL_SELECT,
    SCREEN_CAR_SELECT,
    SCREEN_AI_SELECT,
    SCREEN_WAIT,
    SCREEN_OPTIONS,
    SCREEN_HISTORY,
};

struct scene_files {
    std::vector<uint8_t> model, pages;
};
scene_files scene_for(int screen);

} // namespace mkgame
