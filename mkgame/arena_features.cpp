// The arenas' features in KX5.EXE, level by level.
#include "mkgame/arena_features.h"

#include <iterator>

namespace mkgame {

namespace {

constexpr uint32_t WARPS = 0x502ea0, WARP_BYTES = 40;
constexpr uint32_t PAIRED = 2, GATE = 8, EXIT = 20;

// Warp 0 carries a car one way; warps 1 and 2 are the two ways between two
// gates, each the other's pair. An exit lies 800 units clear of every gate,
// so that a car that comes out is not taken again.
const level_warps LEVEL_WARPS[13] = {
    {},
    // 1 FWY: one warp across the floor, from the player's way toward the
    // north-west corner to the south-west one, near enough the kind-b
    // landmarks' place (0, -42, 240) that a drop set off by the west wall
    // beyond breaks them.
    {1, {{{2300, 7147, 0}, {1500, 900, 0}, 0}}},
    // 2 DISH: none.
    {},
    // 3 PARIS: round the tower, whose pivot (0, -6144) the game fixes; its
    // floor is taken as x -4000..4000, y -8000..0.
    {3,
     {{{-2800, -6800, 0}, {2800, -1200, 0}, 0},
      {{-2800, -1200, 0}, {2000, -6800, 0}, 2},
      {{2800, -6800, 0}, {-2000, -1200, 0}, 1}}},
    // 4 LAVA: warp 0's gate on the player's way from its start (node 14)
    // toward the far wall, its exit in the burning corner beyond; 1 and 2
    // between the two near corners, off the route's ring.
    {3,
     {{{3700, 7600, 0}, {700, 7650, 0}, 0},
      {{6800, 1200, 0}, {2200, 1200, 0}, 2},
      {{1200, 1200, 0}, {5800, 1200, 0}, 1}}},
    // 5 ROOF (floor x 13000..20000, y 16000..23000): warp 0's gate on the
    // player's way from its start (node 17) toward the far wall, its exit
    // across the floor, where the car drives on into the slot-1 actor; 1 and
    // 2 between two far corners, off the route's ring.
    {3,
     {{{16050, 22500, 6400}, {19000, 17000, 6400}, 0},
      {{14000, 17000, 6400}, {18300, 22300, 6400}, 2},
      {{19300, 22300, 6400}, {15000, 17000, 6400}, 1}}},
    // 6 ICE: on its sections' floor, 4800 up (the height their shaking holds).
    {3,
     {{{7000, 4000, 4800}, {1000, 4000, 4800}, 0},
      {{4000, 7000, 4800}, {4000, 1800, 4800}, 2},
      {{4000, 1000, 4800}, {4000, 6200, 4800}, 1}}},
    // 7 DEN (level 7's model; floor x 0..9000, y -4500..4500): warp 0's gate
    // on the player's way from its start (node 2) toward the far wall, its
    // exit across the floor; 1 and 2 between the corners of the near side,
    // off the route's ring.
    {3,
     {{{6820, 3500, 0}, {4000, -3000, 0}, 0},
      {{700, -2500, 0}, {7000, -3500, 0}, 2},
      {{8000, -3500, 0}, {1700, -2500, 0}, 1}}},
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

constexpr uint32_t SECTIONS = 0x502988, SECTION_BYTES = 36;
constexpr uint32_t WEIGHT = 16, REROUTE = 20, EDGES = 28;
constexpr int COLUMNS = 5, ROWS = 7, FALLING = 29; // sections 0 .. 28 can fall

int section_at(int column, int row)
{
    if (column < 0 || column >= COLUMNS || row < 0 || row >= ROWS)
        return 255;
    return ROWS * column + (column % 2 ? ROWS - 1 - row : row);
}

int carrier_of(int section)
{
    switch (section) {
    case 7:
    case 8:
        return 6;
    case 14:
    case 20:
    case 23:
    case 27:
        return section - 1;
    default:
        return section;
    }
}

// The node the computer drivers turn to when a section starts: a start point
// on the sections that never fall.
constexpr int32_t SAFE_NODE = 8;

// Where each level's actor tables lie, and their rows: walkers go back and
// forth across open floor, the others stand where a car passes.
struct actor_tables_at {
    int level;
    uint32_t routes, places;
    std::vector<actor_point> route_points, place_points;
};
const actor_tables_at ACTOR_TABLES[] = {
    {1,
     0x4e7d58,
     0x4e7da0,
     {{2000, 2000, 0}, {2000, 6000, 0}, {6000, 6000, 0}, {6000, 2000, 0}, {1500, 1500, 0}, {6500, 1500, 0}},
     {{1500, 6500, 0}, {6500, 6500, 0}, {2500, 2500, 0}, {5500, 5500, 0}, {4000, 7000, 0}}},
    {3,
     0x4e7cc8,
     0x4e7d28,
     {{-3000, -5000, 0},
      {-3000, -2000, 0},
      {3000, -2000, 0},
      {3000, -5000, 0},
      {-2000, -1000, 0},
      {2000, -1000, 0},
      {2000, -7000, 0},
      {-2000, -7000, 0}},
     {{-2000, -6000, 0}, {2000, -6000, 0}, {-2000, -2000, 0}, {2000, -2000, 0}}},
    {5,
     0,
     0x4e7e60,
     {},
     {{14500, 17500, 6400}, {18500, 18500, 6400}, {14500, 21500, 6400}, {18500, 21000, 6400}, {16500, 21000, 6400}}},
    {6,
     0x4e7ddc,
     0x4e7e0c,
     {{7600, 1500, 4800}, {7600, 6500, 4800}, {8400, 6500, 4800}, {8400, 1500, 4800}},
     {{8000, 2000, 4800}, {8000, 3500, 4800}, {8000, 5000, 4800}, {8000, 6500, 4800}}},
    {8,
     0x4e7e9c,
     0x4e7f14,
     {{-6000, 0, 0},
      {-6000, -4800, 0},
      {6000, -4800, 0},
      {6000, 0, 0},
      {-3000, 1500, 0},
      {3000, 1500, 0},
      {3000, -6300, 0},
      {-3000, -6300, 0},
      {0, -1000, 0},
      {0, -3800, 0}},
     {{-7000, -2400, 0},
      {7000, -2400, 0},
      {-4000, 500, 0},
      {4000, 500, 0},
      {-4000, -5300, 0},
      {4000, -5300, 0},
      {-1500, -2400, 0},
      {1500, -2400, 0},
      {0, 1200, 0},
      {0, -6000, 0}}},
    // CYB (floor 0..6000): every point on the player's way from its start
    // (node 8) to the west wall, y 1003, so that the car meets its standing
    // actor; west of x 1500, where the computer cars' ring does not pass.
    {11,
     0,
     0x4e7f8c,
     {},
     {{300, 960, 0},
      {450, 960, 0},
      {600, 960, 0},
      {750, 960, 0},
      {900, 960, 0},
      {1050, 960, 0},
      {1200, 960, 0},
      {1350, 960, 0}}},
};
constexpr uint32_t ROOF_ACTOR_AT = 0x4e7e48, ROOF_SPLASH_AT = 0x4e7e54;
constexpr uint32_t TARGET_DEBRIS_DIRECTION = 0x4e7fec, LEVEL_EVENT_DEBRIS_DIRECTION = 0x4e7ff4;
constexpr uint32_t TOWER_FEET = 0x4e6644, TOWER_FALLEN = 0x4e6674, TOWER_FLARE = 0x4e66b0,
                   TOWER_PART_DIRECTIONS = 0x4e66bc, TOWER_SOURCE = 0x4e66d4;

void put_points(pe_builder& pe, uint32_t at, const std::vector<actor_point>& points)
{
    for (const actor_point& p : points) {
        pe.poke32(at, uint32_t(p.x));
        pe.poke32(at + 4, uint32_t(p.y));
        pe.poke32(at + 8, uint32_t(p.z));
        at += 12;
    }
}

} // namespace

level_actor_tables actor_tables_of(int level)
{
    for (const actor_tables_at& t : ACTOR_TABLES)
        if (t.level == level)
            return {t.route_points, t.place_points};
    return {};
}

const tower_points PARIS_TOWER = {
    {{-300, -6444, 0}, {300, -6444, 0}, {-300, -5844, 0}, {300, -5844, 0}},
    {{0, -5544, 0}, {0, -4944, 0}, {0, -4344, 0}, {0, -3744, 0}, {0, -3144, 0}},
    {0, -6144, 100},
    {0, 0, 1500},
    {{-512, 1024, 4095}, {0, 1024, 4095}, {512, 1024, 4095}},
};

void arena_feature_data(pe_builder& pe)
{
    for (const actor_tables_at& t : ACTOR_TABLES) {
        if (t.routes)
            put_points(pe, t.routes, t.route_points);
        put_points(pe, t.places, t.place_points);
    }
    put_points(pe, ROOF_ACTOR_AT, {ROOF_ACTOR_POINT});
    put_points(pe, ROOF_SPLASH_AT, {ROOF_SPLASH_POINT});
    // The direction a destroyed target's pieces fly (the target damage's
    // debris block and the level event's scratch): straight up.
    for (uint32_t at : {TARGET_DEBRIS_DIRECTION, LEVEL_EVENT_DEBRIS_DIRECTION})
        pe.poke(at, {0, 0, 0, 0, 0xff, 0x0f, 0, 0});

    const tower_points& t = PARIS_TOWER;
    put_points(pe, TOWER_FEET, {std::begin(t.feet), std::end(t.feet)});
    put_points(pe, TOWER_FALLEN, {std::begin(t.fallen), std::end(t.fallen)});
    put_points(pe, TOWER_FLARE, {t.flare});
    put_points(pe, TOWER_SOURCE, {t.source});
    for (uint32_t i = 0; i < 3; i++)
        for (uint32_t k = 0; k < 3; k++)
            pe.poke(TOWER_PART_DIRECTIONS + 8 * i + 2 * k,
                    {uint8_t(t.part_directions[i][k]), uint8_t(uint16_t(t.part_directions[i][k]) >> 8)});
}

collapse_section ice_section(int s)
{
    collapse_section c{};
    c.column = s / ROWS;
    c.row = c.column % 2 ? ROWS - 1 - s % ROWS : s % ROWS;
    c.carrier = carrier_of(s);
    c.weight = s == 6 ? 3 : s == 13 || s == 19 || s == 22 || s == 26 ? 2 : 1;
    c.reroute = SAFE_NODE;
    // A neighbour half a row up or down in the next column: for an even
    // column the same row or the one below, for an odd one the one above or the same.
    const int up = c.column % 2 ? c.row + 1 : c.row, down = up - 1;
    const int around[6][2] = {{c.column, c.row + 1},     {c.column + 1, up}, {c.column + 1, down},
                              {c.column, c.row - 1},     {c.column - 1, down}, {c.column - 1, up}};
    for (int e = 0; e < 6; e++) {
        const int n = section_at(around[e][0], around[e][1]);
        const int m = n == 255 ? 255 : carrier_of(n);
        c.edges[e] = uint8_t(m == c.carrier ? 255 : m);
    }
    return c;
}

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

x86& collapse_section_stores(x86& code)
{
    for (int s = 0; s < FALLING; s++) {
        const collapse_section c = ice_section(s);
        if (c.carrier != s)
            continue;
        const uint32_t r = SECTIONS + SECTION_BYTES * uint32_t(s);
        code.mov32_abs(r + EDGES, uint32_t(c.edges[0] | c.edges[1] << 8 | c.edges[2] << 16 | c.edges[3] << 24));
        code.mov16_abs(r + EDGES + 4, uint16_t(c.edges[4] | c.edges[5] << 8));
        code.mov32_abs(r + REROUTE, uint32_t(c.reroute));
        if (c.weight != 1)
            code.mov32_abs(r + WEIGHT, uint32_t(c.weight));
    }
    return code;
}

} // namespace mkgame
