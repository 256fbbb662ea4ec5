// The arenas' features that KX5.EXE holds: what the game's set-up code stores
// for each level when its arena is entered. The set-up switches on the level
// number (the GameSetup level byte, which the arena set-up hands on), not on
// the terrain preset's index.
#pragma once
#include "mkgame/x86.h"

#include <cstdint>

namespace mkgame {

// One warp: the gate a car drives into (the level's model puts a volume with
// hit code 694 + its index there), where the car comes out, and the warp
// that may not start while this one runs (itself, or its way back).
struct arena_warp {
    int32_t gate[3]; // x, y, height
    int32_t exit[3];
    uint8_t paired;
};
struct level_warps {
    int count; // warps 0 .. count - 1
    arena_warp warp[3];
};

// The warps of a level 1..12 (none for any other number).
level_warps warps_of_level(int level);

// The warp set-up's constant stores for one level's case, into its code.
x86& warp_setup_stores(x86& code, int level);

} // namespace mkgame
