/*
 * Collects the cars around each view as line packets in that view's record and paints them with a
 * cross, a backdrop and edge arrows. gp_radar_init must come first, as it sets the scale and the
 * packets' command bytes. During a frame gp_radar_blip either adds two lines to the record or
 * raises the flag of one side; gp_radar_draw then hands the packets over and clears the marks and
 * flags for the next frame.
 */
#include "game/round_view/radar.h"

#include "game/round_view/draw_packets.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

using namespace gp_prim;

constexpr uint8_t FLAT_QUAD = 0x28, LINE = 0x40, SPRITE = 0x7c, SEMI_TRANSPARENT = 2;
constexpr rgb GREEN{36, 150, 36};
// Limits in pixels from the centre. MARK_ROOM counts lines, two to a car: a blip is still taken at
// 22 lines, which makes 24, so a frame holds twelve cars.
constexpr int32_t HALF_WIDTH = 35, TOP = -22, BOTTOM = 21, MARK_ROOM = 22;

// Types not listed, such as 0 or 224, share the pale yellow at the end.
rgb type_colour(int32_t type)
{
    switch (type) {
    case 16:
        return {255, 144, 186};
    case 32:
        return {255, 0, 0};
    case 48:
        return {100, 100, 255};
    case 64:
        return {130, 202, 54};
    case 80:
        return {200, 0, 0};
    case 96:
        return {0, 255, 0};
    case 112:
        return {255, 0, 255};
    case 128:
        return {255, 255, 255};
    case 144:
        return {220, 100, 0};
    case 160:
        return {200, 200, 250};
    case 176:
        return {125, 125, 125};
    case 192:
        return {200, 200, 0};
    case 208:
        return {160, 5, 200};
    case 240:
        return {0, 0, 0};
    default:
        return {255, 240, 120};
    }
}

// Writes the end points alone; the colour and command at bytes 4 to 7 stay, so a packet can be
// placed again without painting it.
void line(uint8_t* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    put16(p + 8, x0);
    put16(p + 10, y0);
    put16(p + 12, x1);
    put16(p + 14, y1);
}

void quad(uint8_t* p, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const int32_t v[8] = {left, top, right, top, left, bottom, right, bottom};
    for (int i = 0; i < 8; i++)
        put16(p + 8 + 2 * i, v[i]);
}

int16_t ax(const radar_env* env) { return int16_t(*env->anchor_x); }
int16_t ay(const radar_env* env) { return int16_t(*env->anchor_y); }

} // namespace

void gp_radar_init(const radar_env* env)
{
    for (uint32_t v = 0; v < 2; v++) {
        uint8_t* r = env->records + RADAR_SIZE * v;
        paint(r + RR_WINDOW, {17, 38, 5}, FLAT_QUAD);
        paint(r + RR_FRAME, GREEN, FLAT_QUAD);
        // The command is written once here; a blip fills in just the colour and the points. The 48
        // marks end at offset 816, where the centre cross begins.
        for (uint32_t k = 0; k < RR_MARK_LIMIT; k++)
            r[RR_MARKS + RR_MARK_SIZE * k + 7] = LINE;
        uint8_t* across = r + RR_CENTRE;
        uint8_t* down = r + RR_CENTRE + RR_MARK_SIZE;
        paint(across, GREEN, LINE);
        paint(down, GREEN, LINE);
        if (env->split(env->user) == 0) {
            const int32_t x = ax(env), y = ay(env);
            // Leaves a margin of three pixels round the 73 x 45 window. On a split screen neither
            // the frame nor the cross is placed here.
            quad(r + RR_FRAME, x - 3, y - 3, x + 76, y + 48);
            // The wide cross spans the whole window; the other is a small plus, five pixels by
            // three, at its middle.
            if (env->wide(env->user)) {
                line(across, x, y + 22, x + 73, y + 22);
                line(down, x + 37, y, x + 37, y + 45);
            } else {
                line(across, x + 35, y + 23, x + 39, y + 23);
                line(down, x + 37, y + 22, x + 37, y + 24);
            }
        }
        put32(r + RR_COUNT, 0);
        put32(r + RR_868, 8000);
        // Rotated products are divided by this to give pixels: a sum of 13653330 is 10 pixels from
        // the centre.
        put32(r + RR_DIVISOR, 1365333);
        put32(r + RR_SELECTOR, 0);
    }
}

void gp_radar_blip(const radar_env* env, int32_t car_type, const int32_t* position, int32_t heading, int32_t view)
{
    if (view < 0 || view > 1)
        return;
    uint8_t* r = env->records + RADAR_SIZE * uint32_t(view);
    const int64_t d = get32(r + RR_DIVISOR);
    // A radar not set up has no scale.
    if (d == 0)
        return;
    // Turns the offset by the heading into h, to the right, and w, down the screen. The minus on w
    // puts a car in front above the centre: with sine 0 and a positive cosine, a larger z gives a
    // smaller w.
    const int64_t x = position[0], z = position[1], c = kx5_cos(heading), s = kx5_sin(heading);
    // Products in 64 bits: a far car lies beyond the window, never wrapped into it.
    const int64_t h64 = (x * c - z * s) / d, w64 = -(x * s + z * c) / d;
    // The lower bound is one above INT32_MIN, so that -h and abs(w) below cannot overflow.
    const int32_t h = int32_t(std::clamp<int64_t>(h64, INT32_MIN + 1, INT32_MAX));
    const int32_t w = int32_t(std::clamp<int64_t>(w64, INT32_MIN + 1, INT32_MAX));
    uint8_t* flags = r + RR_FLAGS;
    const uint8_t vertical = w <= 0 ? RADAR_AHEAD : RADAR_BEHIND;
    if (h < -HALF_WIDTH || h > HALF_WIDTH) {
        // The longer distance picks the arrow: h 50 with w -20 raises the right one, h 50 with w
        // -60 the one ahead. A tie goes to ahead or behind.
        if (h > 0 && h > std::abs(w))
            flags[RADAR_RIGHT] = 1;
        else if (h < 0 && -h > std::abs(w))
            flags[RADAR_LEFT] = 1;
        else
            flags[vertical] = 1;
        return;
    }
    const int32_t n = get32(r + RR_COUNT);
    // A car inside the window also ends up as an arrow when the list is full, so it still shows in
    // some form.
    if (w < TOP || w > BOTTOM || n < 0 || n > MARK_ROOM) {
        flags[vertical] = 1;
        return;
    }
    int32_t mx = h, my = w;
    // Unsplit, the mark moves from the centre to screen coordinates; split, it stays relative to
    // the centre.
    if (env->split(env->user) == 0) {
        mx += ax(env) + 37;
        my += ay(env) + 23;
    }
    uint8_t* first = r + RR_MARKS + RR_MARK_SIZE * uint32_t(n);
    uint8_t* second = first + RR_MARK_SIZE;
    // Wide marks are two rows of three pixels; the others are two crossing diagonals over a square
    // of two by two.
    if (env->wide(env->user)) {
        line(first, mx - 1, my - 1, mx + 1, my - 1);
        line(second, mx - 1, my, mx + 1, my);
    } else {
        line(first, mx - 1, my - 1, mx, my);
        line(second, mx - 1, my, mx, my - 1);
    }
    const rgb colour = type_colour(car_type);
    for (uint8_t* p : {first, second}) {
        p[4] = colour.r;
        p[5] = colour.g;
        p[6] = colour.b;
    }
    put32(r + RR_COUNT, n + 2);
}

void gp_radar_draw(const radar_env* env, int32_t view)
{
    if (view < 0 || view > 1)
        return;
    uint8_t* r = env->records + RADAR_SIZE * uint32_t(view);
    // The same record by its guest address: fields are written through r, but the packets are
    // handed over by g.
    const uint32_t g = env->records_guest + RADAR_SIZE * uint32_t(view);
    const bool hw = env->wide(env->user) != 0;
    const int32_t x = ax(env), y = ay(env);
    // A non-zero selector draws the frame packet as the backdrop instead of the window. It is
    // cleared at the end, so the choice lasts for one draw.
    const uint32_t window = get32(r + RR_SELECTOR) ? RR_FRAME : RR_WINDOW;
    const uint32_t centre[2] = {g + RR_CENTRE, g + RR_CENTRE + RR_MARK_SIZE};
    // Wide drawing hands over the backdrop and cross before the arrows and marks; otherwise they
    // follow the marks, cross first.
    if (hw) {
        quad(r + window, x, y, x + 73, y + 45);
        r[window + 7] |= SEMI_TRANSPARENT;
        env->prim(env->user, g + window);
        env->prim(env->user, centre[0]);
        env->prim(env->user, centre[1]);
    }
    static constexpr struct {
        uint8_t flag;
        int32_t dx, dy;
    } ARROWS[4] = {{RADAR_AHEAD, 31, -7}, {RADAR_BEHIND, 31, 44}, {RADAR_LEFT, -7, 17}, {RADAR_RIGHT, 72, 17}};
    for (uint32_t i = 0; i < 4; i++) {
        if (!r[RR_FLAGS + ARROWS[i].flag])
            continue;
        // Sprites are grouped by side, then view, 24 bytes each: view 1's left arrow is at 24 + 96
        // = 120, its rectangle at 32 + 8 = 40.
        const uint32_t at = 24 * uint32_t(view) + 48 * i;
        uint8_t* sprite = env->arrows + at;
        const uint8_t* rect = env->arrow_rects + 16 * i + 8 * uint32_t(view);
        // The arrow for cars behind is read one row lower in the texture than the others.
        const uint8_t down = i == 1 ? 1 : 0;
        paint(sprite, {255, 255, 255}, SPRITE);
        put16(sprite + 8, x + ARROWS[i].dx);
        put16(sprite + 10, y + ARROWS[i].dy);
        put16(sprite + 12, rect[2]);
        put16(sprite + 14, rect[3]);
        sprite[16] = uint8_t(rect[0] + 1);
        sprite[17] = uint8_t(rect[1] + down);
        sprite[18] = uint8_t(rect[0] + rect[2] + 1);
        sprite[19] = uint8_t(rect[1] + rect[3] + down);
        memcpy(sprite + 20, rect + 4, 2);
        env->prim(env->user, env->arrows_guest + at);
    }
    // The clamp keeps a bad count from running past the 48 marks into the cross.
    const int32_t count = std::clamp<int32_t>(get32(r + RR_COUNT), 0, RR_MARK_LIMIT);
    for (int32_t k = 0; k < count; k++)
        env->prim(env->user, g + RR_MARKS + RR_MARK_SIZE * uint32_t(k));
    if (!hw) {
        env->prim(env->user, centre[0]);
        env->prim(env->user, centre[1]);
        quad(r + window, x, y, x + 73, y + 45);
        env->prim(env->user, g + window);
    }
    // Cleared after the last packet has gone; without a draw, marks would pile up until the list
    // is full and arrows would stay lit.
    put32(r + RR_SELECTOR, 0);
    memset(r + RR_FLAGS, 0, 4);
    put32(r + RR_COUNT, 0);
}
