// The arenas' features that KX5.EXE holds: what the game's set-up code stores
// for each level when its arena is entered. The set-up switches on the level
// number (the GameSetup level byte, which the arena set-up hands on), not on
// the terrain preset's index.
#pragma once
#include "mkgame/pe_builder.h"
#include "mkgame/x86.h"

#include <cstdint>
#include <vector>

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

// The target actors' tables of a level: the rows of two points its walkers
// go between (none where the actors do not walk) and the points its actors
// are put at (the code adds up to 80 units to x and y). ROOF (level 5) puts
// its slot-1 actor at a fixed point and splashes it at another.
struct actor_point {
    int32_t x, y, z;
};
struct level_actor_tables {
    std::vector<actor_point> routes; // two points a row
    std::vector<actor_point> places;
};
level_actor_tables actor_tables_of(int level);
// ROOF's slot-1 actor stands 1000 units on from warp 0's exit along the
// player's way, so that the car that comes out drives into it.
constexpr actor_point ROOF_ACTOR_POINT = {18115, 17465, 6400}, ROOF_SPLASH_POINT = {18115, 17665, 6400};

// The targets the level events fire at, each on the player's way where the
// round shows it struck: ROOF's kind-519 target 3400 units on from warp 0's
// exit along the player's way and its kind-509 target 600 beyond it (the first
// shields the second until the level event's first stage ends); DEN's
// kind-510 target of player 1 1500 units on from warp 0's exit, and player 2's
// at its event's place; SROOF's kind-500 target at pool slot 17 beside the
// south wall, where the player's car runs along it and the computer cars'
// ring does not come.
constexpr actor_point ROOF_FIRST_TARGET = {15985, 18572, 6400}, ROOF_SECOND_TARGET = {15453, 18849, 6400};
constexpr actor_point DEN_PLAYER1_TARGET = {3610, -1551, 0}, DEN_PLAYER2_TARGET = {3904, 3816, 0};
constexpr actor_point SROOF_TARGET_17 = {700, 66, 6400};

// FWY's set pieces on the player's way, off the line from its start (5960,
// 5999) along its heading, which the other rounds on level 1 drive and fire
// along: turned west of north-west, the car drives into warp 0's gate; it
// comes out by the south-west corner, the remote drop 300 units on along its
// way and the timed event's target (kind 508) 700 units on, and the
// kind-b landmarks' pillars beyond round the place their pieces are given (0,
// -42, 240).
constexpr actor_point FWY_DROP = {1208, 970, 0}, FWY_TIMED_TARGET = {819, 1063, 0};

// PARIS's tower, the mount that topples: the points its code throws blasts
// at, as game data. It turns about its pivot (0, -6144, 240) and falls
// toward +y, a long way over the floor.
struct tower_points {
    actor_point feet[4];   // blasts when it starts to fall
    actor_point fallen[5]; // blasts where it lies
    actor_point flare;     // jittered blasts while it tilts
    actor_point source;    // in the tower's own frame: the blasts along it
    int16_t part_directions[3][3];
};
extern const tower_points PARIS_TOWER;

// The actors' tables, the tower's points and the targets' debris directions
// into the image, at the guest addresses their code reads.
void arena_feature_data(pe_builder& pe);

// ICE's collapsing floor: 35 flat-topped hexagonal sections, one per ground
// zone, in five columns of seven. Odd columns lie half a section higher (+y);
// the sections are numbered up column 0, down column 1, up column 2, and so
// on. Sections 6, 13, 19, 22 and 26 carry the zones of their neighbours (7
// and 8; 14; 20; 23; 27) and have no node of their own for those; sections
// 29 to 34 never fall.
struct collapse_section {
    int column, row;
    int carrier;      // the section whose node carries this zone (itself when it has its own)
    uint8_t edges[6]; // far, upper right, lower right, near, lower left, upper left: 255 none
    int32_t weight;   // zones it takes down with it
    int32_t reroute;  // route node the computer drivers turn to when it starts
};
collapse_section ice_section(int section);

// The collapse reset's constant stores after its section loop, into its code.
x86& collapse_section_stores(x86& code);

} // namespace mkgame
