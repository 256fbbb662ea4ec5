// What the whole-program runs read off the HUD in a screenshot.
#pragma once
#include "kit/picture.h"
#include "mkgame/game_art.h"

#include <cstdint>

namespace e2e_hud {

// The selected weapon's count in the round's bottom right corner, as the HUD
// prints it with the level's digit pictures: whether the 5 x 7 cell at
// (612, 442) holds the light-green ink exactly where the digit's shape does.
inline bool shows_count_digit(const kit::bmp& b, char digit)
{
    uint8_t rows[7];
    if (!mkgame::letter_rows(digit, rows))
        return false;
    for (int y = 0; y < 7; y++)
        for (int x = 0; x < 5; x++)
            if (((b.rgb(612 + x, 442 + y) & 0xf8fcf8) == 0x98f898) != bool(rows[y] >> (4 - x) & 1))
                return false;
    return true;
}

} // namespace e2e_hud
