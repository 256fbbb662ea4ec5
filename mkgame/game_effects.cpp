// The sprite effects' frames: each animation a run of cells on one of two
// pages, drawn on the colour key 255 so that only the effect shows.
#include "mkgame/game_effects.h"

#include <algorithm>
#include <cmath>

namespace mkgame {

namespace {

constexpr int PAGE_W = 256, LARGE_H = 256, SMALL_H = 128, LARGE_CELL = 32, SMALL_CELL = 16;
constexpr uint8_t KEY = 255;
// Colour table entries: a fire ramp from white-hot to soot, a smoke ramp from
// light to dark grey, frost, the debris' four materials and lightning.
constexpr uint8_t FIRE = 1, FIRE_STEPS = 8, SMOKE = 16, SMOKE_STEPS = 8, FROST = 32, DEBRIS = 40, BOLT = 48;

enum class look { fire, ring, smoke, frost, spark, puff, ricochet, debris, contrail, flame, bolt };

// Each animation: its object, its frames, its page and first cell, and its look.
struct animation {
    uint16_t object;
    int frames;
    bool large;
    int first;
    look kind;
    int material; // debris only
};
// Smoke a, b and c and the smoke burst share one run of frames: their
// presets tint them apart. Lightning has the 10 frames its preset plays: the
// store reads up to 30, but past the 10th they would run into the fonts'
// block that follows the store.
constexpr animation ANIMATIONS[] = {
    {654, 16, true, 0, look::fire, 0},       {687, 16, true, 16, look::ring, 0},
    {663, 16, true, 32, look::smoke, 0},     {660, 16, true, 32, look::smoke, 0},
    {661, 16, true, 32, look::smoke, 0},     {662, 16, true, 32, look::smoke, 0},
    {664, 16, true, 48, look::frost, 0},     {653, 4, false, 0, look::spark, 0},
    {665, 4, false, 4, look::puff, 0},       {656, 8, false, 8, look::ricochet, 0},
    {670, 4, false, 16, look::debris, 0},    {671, 4, false, 20, look::debris, 1},
    {672, 4, false, 24, look::debris, 2},    {673, 4, false, 28, look::debris, 3},
    {652, 8, false, 32, look::contrail, 0},  {650, 10, false, 40, look::flame, 0},
    {658, 10, false, 50, look::bolt, 0},
};

std::vector<uint16_t> effects_clut()
{
    std::vector<uint16_t> clut(256, 0);
    const int fire[FIRE_STEPS][3] = {{255, 250, 210}, {255, 225, 90}, {250, 170, 40}, {235, 110, 25},
                                     {200, 60, 20},   {130, 35, 20},  {80, 60, 50},   {45, 40, 38}};
    for (int k = 0; k < FIRE_STEPS; k++)
        clut[size_t(FIRE + k)] = clut15(fire[k][0], fire[k][1], fire[k][2]);
    for (int k = 0; k < SMOKE_STEPS; k++) {
        const int g = 235 - 28 * k;
        clut[size_t(SMOKE + k)] = clut15(g, g, g);
    }
    const int frost[4][3] = {{235, 250, 255}, {175, 220, 255}, {110, 175, 240}, {60, 115, 205}};
    for (int k = 0; k < 4; k++)
        clut[size_t(FROST + k)] = clut15(frost[k][0], frost[k][1], frost[k][2]);
    // Metal, dark plate, rust, yellow paint, and the edge they share.
    const int debris[5][3] = {{160, 160, 170}, {85, 85, 92}, {160, 85, 40}, {225, 195, 55}, {35, 35, 38}};
    for (int k = 0; k < 5; k++)
        clut[size_t(DEBRIS + k)] = clut15(debris[k][0], debris[k][1], debris[k][2]);
    clut[BOLT] = clut15(235, 240, 255);
    clut[BOLT + 1] = clut15(140, 170, 255);
    return clut;
}

// A fixed scatter of 0..255 for ragged edges and fading holes.
int noise(int x, int y, int f)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(f + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return int(h >> 24);
}

// Distance from (x, y) to the segment (ax, ay)-(bx, by).
double to_segment(double x, double y, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.0, 1.0) : 0.0;
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// The texel of frame f of n at (x, y) of a cell of side s, KEY where the effect leaves the screen alone.
uint8_t texel(const animation& a, int f, int x, int y, int s)
{
    const double t = a.frames > 1 ? double(f) / (a.frames - 1) : 0.0, c = (s - 2) / 2.0;
    const double d = std::hypot(x - c, y - c);
    const int n = noise(x, y, f);
    switch (a.kind) {
    case look::fire: { // a fireball that swells, cools and breaks up
        const double r = 3 + 11 * t;
        if (d > r || (d > r - 2 && n & 1) || n < int((t - 0.45) * 400))
            return KEY;
        return uint8_t(FIRE + std::min(FIRE_STEPS - 1, int(d / r * 3 + t * 5)));
    }
    case look::ring: { // a shock ring running out
        const double r = 2 + 12 * t;
        if (std::abs(d - r) > 1.5 + t || n < int((t - 0.6) * 500))
            return KEY;
        return uint8_t(FIRE + std::min(FIRE_STEPS - 1, int(t * 5)));
    }
    case look::smoke: { // a puff of smoke that grows and thins
        const double r = 5 + 9 * t;
        if (d > r || (d > r - 2 && n & 1) || n < int(t * 170))
            return KEY;
        return uint8_t(SMOKE + std::min(SMOKE_STEPS - 1, int(d / r * 4 + t * 3)));
    }
    case look::frost: { // six arms of frost that grow out of a core
        const double len = 3 + 11 * t;
        bool on = d <= 2;
        for (int k = 0; k < 6 && !on; k++) {
            const double ang = k * 3.14159265 / 3;
            on = to_segment(x, y, c, c, c + len * std::cos(ang), c + len * std::sin(ang)) <= 0.9;
        }
        if (!on || n < int((t - 0.7) * 600))
            return KEY;
        return uint8_t(FROST + std::min(3, int(d / (len + 1) * 4)));
    }
    case look::spark: { // four rays that shrink
        const double len = 7 - 1.5 * f;
        const bool ray = (std::abs(x - c) <= 0.5 && std::abs(y - c) <= len) || (std::abs(y - c) <= 0.5 && std::abs(x - c) <= len);
        if (!ray && d > 1.5)
            return KEY;
        return uint8_t(FIRE + (d < 2 ? 0 : 1));
    }
    case look::puff: {
        const double r = 2 + 1.5 * f;
        if (d > r || n < 40 * f)
            return KEY;
        return uint8_t(SMOKE + std::min(SMOKE_STEPS - 1, 1 + int(d / r * 3)));
    }
    case look::ricochet: { // a streak that turns an eighth each frame, bright at its head
        const double ang = f * 3.14159265 / 4, hx = c + 6 * std::cos(ang), hy = c + 6 * std::sin(ang);
        if (to_segment(x, y, 2 * c - hx, 2 * c - hy, hx, hy) > 0.8)
            return KEY;
        return uint8_t(FIRE + (std::hypot(x - hx, y - hy) < 3 ? 0 : 1));
    }
    case look::debris: { // a chunk 7 x 3 that tumbles an eighth a frame
        const double ang = f * 3.14159265 / 4, ca = std::cos(ang), sa = std::sin(ang);
        const double along = (x - c) * ca + (y - c) * sa, across = -(x - c) * sa + (y - c) * ca;
        if (std::abs(along) > 3.5 || std::abs(across) > 1.5)
            return KEY;
        return uint8_t(std::abs(along) > 2.5 || std::abs(across) > 0.9 ? DEBRIS + 4 : DEBRIS + a.material);
    }
    case look::contrail: { // a soft puff that fades out
        const double r = 6 - 0.6 * f;
        if (d > r || n < 25 * f)
            return KEY;
        return uint8_t(SMOKE + std::min(2, int(d / r * 3)));
    }
    case look::flame: { // a tongue of flame on the cell's floor, flickering in height
        const int height = 9 + (f * 5) % 5, fy = s - 2 - y; // rows above the floor
        if (fy < 0 || fy >= height)
            return KEY;
        const double half = 4.5 * (1 - double(fy) / height) + 0.5;
        if (std::abs(x - c) > half)
            return KEY;
        return uint8_t(FIRE + std::min(5, 1 + fy * 4 / height + (std::abs(x - c) > half - 1 ? 1 : 0)));
    }
    case look::bolt: { // a bolt from the top to the bottom that zigzags anew each frame
        int bx = int(c);
        for (int row = 0; row < y; row++)
            bx = std::clamp(bx + noise(row, 0, f) % 3 - 1, 2, s - 4);
        if (x == bx)
            return BOLT;
        return std::abs(x - bx) == 1 ? uint8_t(BOLT + 1) : KEY;
    }
    }
    return KEY;
}

tpc_page page(bool large)
{
    tpc_page p;
    p.flags = 0x8 | 0x10 | 1; // own colour table, transparency, 8-bit
    p.width_units = PAGE_W / 2;
    p.height = large ? LARGE_H : SMALL_H;
    p.texels.assign(size_t(PAGE_W) * p.height, KEY);
    p.clut = effects_clut();
    const int s = large ? LARGE_CELL : SMALL_CELL, per_row = PAGE_W / s;
    for (const animation& a : ANIMATIONS) {
        if (a.large != large)
            continue;
        for (int f = 0; f < a.frames; f++) {
            const int cell = a.first + f, u = cell % per_row * s, v = cell / per_row * s;
            for (int y = 0; y < s - 1; y++)
                for (int x = 0; x < s - 1; x++)
                    p.texels[size_t((v + y) * PAGE_W + u + x)] = texel(a, f, x, y, s);
        }
    }
    return p;
}

} // namespace

tpc_page large_effects_page() { return page(true); }

tpc_page small_effects_page() { return page(false); }

void effect_animations(dpc_builder& m)
{
    for (const animation& a : ANIMATIONS) {
        const int s = a.large ? LARGE_CELL : SMALL_CELL, per_row = PAGE_W / s;
        std::vector<dpc_builder::sprite> frames;
        // A frame's rectangle leaves its cell's last column and row: the
        // reader takes the width as it stands, and u + width stays a byte.
        for (int f = 0; f < a.frames; f++) {
            const int cell = a.first + f;
            frames.push_back({uint8_t(cell % per_row * s), uint8_t(cell / per_row * s), uint8_t(s - 1), uint8_t(s - 1),
                              a.large ? LARGE_EFFECTS_PAGE : SMALL_EFFECTS_PAGE});
        }
        const uint32_t n = m.sprite_mesh(frames);
        m.u16(n + 2, a.object);
        m.roots.push_back(n);
    }
}

} // namespace mkgame
