// The eleven arenas of the terrain presets, in the presets' order: what each
// one's files hold and which levels load it. The counts are the presets'
// (the game takes them from its own tables, never from the files); the
// shapes are the synthetic game's.
#pragma once
#include <cstdint>

namespace mkgame {

struct arena_def {
    const char* stem;      // TERRAIN\<stem>.RMP, .GRP and .PTS
    int levels[2];         // the levels (arena ids) whose row loads these files; 0: none
    int tiles, extra_tiles; // ramp tiles and, of them, the moving surfaces at the end
    int zones;             // ground zones (the preset's count)
    int file_zones;        // the zones the GRP file lays out (its own count byte)
    int nodes;             // route nodes
    int start_count;
    uint8_t starts[15];    // the start points' node indexes
    int32_t side;          // the floor's side in world units
    int32_t x0, y0;        // the floor's lower corner: it spans x0 .. x0 + side, y0 .. y0 + side
    int32_t raised;        // the height of each zone's raised plate
    uint8_t first_kind;    // the kind of each zone's first tile: 0 ramp, 1 triangle ramp, 2 bowl
    uint8_t corner_ground; // the ground kind of the zones no route node lies in
    uint32_t floor[2];     // the floor's two checker colours (RGB)
    int32_t z0 = 0;        // the floor's height: ICE's lies above the water its fallen cars sink in, ROOF's and
                           // SROOF's roofs above the height a car falls below
};

// The roofs' height (ROOF and SROOF): a car below 6000 in those levels has
// fallen off them and is lost.
constexpr int32_t ROOF_HEIGHT = 6400;

constexpr int ARENA_COUNT = 11;
enum { FWY, DISH, ICE, LAVA, PARIS, HKONG, ROOF, DEN, SWAMP, CYB, SROOF };
extern const arena_def ARENAS[ARENA_COUNT];

// The arena a level loads (levels 1 .. 12); -1 for none.
int arena_of_level(int level);

// Zone z's rectangle: the floor cut into rows of near-equal zones.
struct zone_rect {
    int32_t x, y, width, depth;
};
zone_rect arena_zone(int arena, int zone);
// The shape of the arena's zones as the GRP gives it: 0 rectangles, 1 hexagons
// pointed at both ends of x (ICE's floor sections).
uint8_t arena_zone_shape(int arena);
// The zone whose rectangle holds (x, y), the first in zone order.
int arena_zone_at(int arena, int32_t x, int32_t y);
// Route node k, on a ring of radius 0.35 side round the floor's middle (ICE's
// wider and turned: see ARENA_RINGS).
void arena_node(int arena, int k, int32_t& x, int32_t& y);
// The point of the ring at node k, a fraction of the way to the next node for
// fractional k.
void arena_ring_point(int arena, double k, int32_t& x, int32_t& y);

} // namespace mkgame
