// The arena table: the presets' counts and start points, and the synthetic
// game's shape of each arena (a square floor cut into its zones, a ring of
// route nodes, each zone's ramp and raised plate).
#include "mkgame/game_arenas.h"

#include "mkgame/arena_features.h"

#include <algorithm>
#include <cmath>

namespace mkgame {

// The levels: 1 FWY, 2 DISH, 3 PARIS, 4 LAVA, 5 ROOF, 6 ICE, 7 and 9 DEN (the
// arena set-up's default row), 8 HKONG, 10 SWAMP, 11 CYB, 12 SROOF.
const arena_def ARENAS[ARENA_COUNT] = {
    {"FWY", {1, 0}, 128, 0, 19, 1, 79, 10, {6, 10, 15, 21, 24, 28, 39, 50, 55, 64}, 8000, 0, 0, 300, 0, 0,
     {0x8c8069, 0x6e6455}},
    {"DISH", {2, 0}, 56, 0, 12, 12, 33, 10, {5, 6, 7, 12, 17, 19, 21, 23, 25, 27}, 6000, 0, 0, 150, 2, 0,
     {0x9a9a90, 0x7c7c74}},
    {"ICE", {6, 0}, 141, 0, 35, 35, 79, 15, {65, 63, 61, 59, 57, 54, 52, 51, 49, 40, 36, 31, 19, 14, 8}, 9000, 0, 0,
     120, 0, 0, {0xc8dcf0, 0xa0b8d0}, 4800},
    {"LAVA", {4, 0}, 206, 0, 23, 23, 94, 11, {2, 4, 6, 9, 11, 14, 37, 44, 55, 57, 82}, 8000, 0, 0, 200, 1, 2,
     {0x5a4632, 0x403228}},
    {"PARIS", {3, 0}, 67, 0, 22, 22, 118, 11, {0, 13, 15, 31, 36, 44, 58, 62, 72, 91, 96}, 10000, -5000, -10000, 150, 1, 0,
     {0xa09682, 0x827864}},
    {"HKONG", {8, 0}, 200, 2, 25, 25, 140, 14, {2, 4, 9, 11, 14, 20, 22, 28, 36, 49, 53, 13, 23, 48}, 24000, -12000, -12000, 200, 0, 0,
     {0x646e78, 0x4b555f}},
    {"ROOF", {5, 0}, 26, 0, 24, 24, 101, 10, {1, 17, 27, 37, 45, 55, 63, 67, 72, 78}, 7000, 13000, 16000, 250, 0, 0,
     {0x6e5a50, 0x54463c}, ROOF_HEIGHT},
    {"DEN", {7, 9}, 8, 0, 7, 7, 58, 15, {0, 2, 13, 15, 17, 19, 21, 25, 27, 30, 34, 43, 45, 46, 47}, 9000, 0, -4500, 150, 0, 0,
     {0x8c6e50, 0x6e5a3c}},
    {"SWAMP", {10, 0}, 50, 0, 2, 2, 8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 6000, 0, 0, 100, 0, 0, {0x5a6e46, 0x46563a}},
    {"CYB", {11, 0}, 46, 0, 2, 2, 10, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 6000, 0, 0, 150, 0, 0, {0x506478, 0x3c4a5a}},
    {"SROOF", {12, 0}, 10, 0, 14, 14, 9, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 5000, 0, 0, 250, 0, 0, {0x505a50, 0x3c463c},
     ROOF_HEIGHT},
};

int arena_of_level(int level)
{
    for (int a = 0; a < ARENA_COUNT; a++)
        for (int l : ARENAS[a].levels)
            if (l != 0 && l == level)
                return a;
    return -1;
}

namespace {

// The zones lie in rows: round(sqrt(zones)) rows, the first rows one zone
// longer where the count does not divide.
int zone_rows(int zones)
{
    return std::max(1, int(std::lround(std::sqrt(double(zones)))));
}

// ICE's floor sections: hexagons 2240 wide and 1200 deep, their columns
// 1680 apart (three quarters of a width, so that they fit into each other)
// from x = 20, the odd columns half a depth higher: the grid spans the floor.
constexpr int32_t ICE_WIDTH = 2240, ICE_DEPTH = 1200, ICE_COLUMN_STEP = 1680, ICE_LEFT = 20;

// The ring of route nodes: 0.35 side round the middle, but ICE's wider and
// turned, so that its first start points lie on the sections that fall first
// (column 0) and node 8, where the computer cars flee a collapse, on column 4;
// HKONG's an ellipse round (0, -1800) through vehicle 0's lanes x = -11584,
// x = 11584 and y = 2304, start point 11 on its first straight, inside zone
// 10 (which has moving surfaces) 1400 ahead of the vehicle's start.
struct ring_shape {
    int32_t rx, ry;   // its radii across and along
    int32_t cx, cy;   // its middle, from the floor's
    double turn;      // radians added to every node's angle
};
ring_shape ring_of(int arena)
{
    const int32_t r = ARENAS[arena].side * 35 / 100;
    switch (arena) {
    case ICE:
        return {3800, 3800, 0, 0, -68 * M_PI / 180};
    case HKONG:
        return {11584, 4104, 0, -1800, M_PI - 2 * M_PI * 11 / ARENAS[HKONG].nodes};
    default:
        return {r, r, 0, 0, 0};
    }
}

// Whether (x, y) lies in zone rectangle r of the given shape, by the zone
// lookup's own rule (a hexagon's pointed ends at x and x + width).
bool zone_holds(const zone_rect& r, uint8_t shape, int32_t x, int32_t y)
{
    const int32_t a = x - r.x, b = y - r.y;
    if (a < 0 || b < 0 || a > r.width || b > r.depth)
        return false;
    if (shape != 1)
        return true;
    const int32_t half = r.depth >> 1, q = r.width >> 2;
    if (a < q)
        return q * std::abs(b - half) / half < a;
    const int32_t p = b < half ? b : 2 * half - b;
    return a < r.width - q || a - 3 * r.width / 4 < q * p / half;
}

} // namespace

uint8_t arena_zone_shape(int arena)
{
    return arena == ICE ? 1 : 0;
}

zone_rect arena_zone(int arena, int zone)
{
    const arena_def& a = ARENAS[arena];
    if (arena == ICE) {
        const collapse_section s = ice_section(zone);
        return {a.x0 + ICE_LEFT + ICE_COLUMN_STEP * s.column,
                a.y0 + ICE_DEPTH * s.row + (s.column % 2 ? ICE_DEPTH / 2 : 0), ICE_WIDTH, ICE_DEPTH};
    }
    const int zones = a.file_zones, rows = zone_rows(zones);
    int first = 0;
    for (int r = 0; r < rows; r++) {
        const int in_row = zones / rows + (r < zones % rows ? 1 : 0);
        if (zone < first + in_row) {
            const int c = zone - first;
            const int32_t x0 = a.side * c / in_row, x1 = a.side * (c + 1) / in_row;
            const int32_t y0 = a.side * r / rows, y1 = a.side * (r + 1) / rows;
            return {a.x0 + x0, a.y0 + y0, x1 - x0, y1 - y0};
        }
        first += in_row;
    }
    return {0, 0, 0, 0};
}

int arena_zone_at(int arena, int32_t x, int32_t y)
{
    for (int z = 0; z < ARENAS[arena].file_zones; z++)
        if (zone_holds(arena_zone(arena, z), arena_zone_shape(arena), x, y))
            return z;
    return -1;
}

void arena_ring_point(int arena, double k, int32_t& x, int32_t& y)
{
    const arena_def& a = ARENAS[arena];
    const ring_shape r = ring_of(arena);
    const double angle = 2 * M_PI * k / a.nodes + r.turn;
    const int32_t half = a.side / 2;
    x = a.x0 + half + r.cx + int32_t(std::lround(r.rx * std::cos(angle)));
    y = a.y0 + half + r.cy + int32_t(std::lround(r.ry * std::sin(angle)));
}

void arena_node(int arena, int k, int32_t& x, int32_t& y)
{
    arena_ring_point(arena, k, x, y);
}

} // namespace mkgame
