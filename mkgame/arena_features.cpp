// The arenas' features in KX5.EXE, level by level.
#include "mkgame/arena_features.h"

namespace mkgame {

namespace {

constexpr uint32_t WARPS = 0x502ea0, WARP_BYTES = 40;
constexpr uint32_t PAIRED = 2, GATE = 8, EXIT = 20;

// Warp 0 carries a car one way; warps 1 and 2 are the two ways between two
// gates, each the other's pair. An exit lies 800 units clear of every gate,
// so that a car that comes out is not taken again.
const level_warps LEVEL_WARPS[13] = {
    {},
    // 1 FWY: one warp across the floor, past the ramp.
    {1, {{{1000, 7000, 0}, {7000, 1000, 0}, 0}}},
    // 2 DISH: none.
    {},
    // 3 PARIS
    {3,
     {{{1200, 1200, 0}, {6800, 6800, 0}, 0},
      {{1200, 6800, 0}, {6000, 1200, 0}, 2},
      {{6800, 1200, 0}, {2000, 6800, 0}, 1}}},
    // 4 LAVA
    {3,
     {{{6800, 6800, 0}, {1200, 1200, 0}, 0},
      {{6800, 1200, 0}, {2000, 6800, 0}, 2},
      {{1200, 6800, 0}, {6000, 1200, 0}, 1}}},
    // 5 ROOF
    {3,
     {{{1000, 4000, 0}, {7000, 4000, 0}, 0},
      {{4000, 1000, 0}, {4000, 6200, 0}, 2},
      {{4000, 7000, 0}, {4000, 1800, 0}, 1}}},
    // 6 ICE
    {3,
     {{{7000, 4000, 0}, {1000, 4000, 0}, 0},
      {{4000, 7000, 0}, {4000, 1800, 0}, 2},
      {{4000, 1000, 0}, {4000, 6200, 0}, 1}}},
    // 7 DEN (level 7's model)
    {3,
     {{{1500, 1500, 0}, {6500, 6500, 0}, 0},
      {{1500, 6500, 0}, {5700, 1500, 0}, 2},
      {{6500, 1500, 0}, {2300, 6500, 0}, 1}}},
    // 8 HKONG: inside the track vehicles' course, round its middle (0, -2400).
    {3,
     {{{-6000, -2400, 0}, {6000, -2400, 0}, 0},
      {{-2000, 1000, 0}, {1200, -5800, 0}, 2},
      {{2000, -5800, 0}, {-1200, 1000, 0}, 1}}},
    // 9 DEN (level 9's model), 10 SWAMP, 11 CYB, 12 SROOF: none; the
    // extractor takes constants only for levels 1 to 8.
    {},
    {},
    {},
    {},
};

} // namespace

level_warps warps_of_level(int level)
{
    return level >= 1 && level <= 12 ? LEVEL_WARPS[level] : level_warps{};
}

x86& warp_setup_stores(x86& code, int level)
{
    const level_warps w = warps_of_level(level);
    for (int k = 0; k < w.count; k++) {
        const uint32_t r = WARPS + WARP_BYTES * uint32_t(k);
        const arena_warp& a = w.warp[k];
        code.mov8_abs(r + PAIRED, a.paired);
        for (uint32_t i = 0; i < 3; i++) {
            code.mov32_abs(r + GATE + 4 * i, uint32_t(a.gate[i]));
            code.mov32_abs(r + EXIT + 4 * i, uint32_t(a.exit[i]));
        }
    }
    return code;
}

} // namespace mkgame
