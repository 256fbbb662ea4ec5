// The front-end screens' scene files (model and texture-page containers).
#pragma once
#include <cstdint>
#include <vector>

#include "mkgame/model.h"
#include "mkgame/textures.h"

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
    SCREEN_GLOBE,
    SCREEN_LINEUP,
};

struct scene_files {
    std::vector<uint8_t> model, pages;
};
scene_files scene_for(int screen);

// A box of the given half sizes around (cx, cy, cz), one colour shaded by face.
struct box_spec {
    int16_t cx, cy, cz, hx, hy, hz;
    uint32_t colour;
};
// Boxes as one mesh of untextured quads, without fog, drawn by their winding.
uint32_t boxes(dpc_builder& m, const std::vector<box_spec>& list, uint16_t id = 0);
uint32_t rgb(int r, int g, int b);
// A texture container of one page: a checker in two colours with its own
// colour table (every scene registers one).
std::vector<uint8_t> checker_pages(uint16_t light, uint16_t dark);
tpc_page checker_page(uint16_t light, uint16_t dark);
// A car of the game's fleet as the front end shows it.
uint32_t shell_car(dpc_builder& m, int index);

} // namespace mkgame
