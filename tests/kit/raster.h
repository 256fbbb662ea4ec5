// A 640 x 480 RGB565 surface in guest memory with the rasterizer set up on it
// through its bound entry points, as the game does at start-up, and packet
// builders.
#pragma once
#include "game/raster/context.h"
#include "game/raster/packets.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

void rt_bind_render();

namespace raster_test {

constexpr uint32_t A_PIXEL_TAKE = 0x4acfe0;
constexpr uint32_t A_PIXEL_OPEN = 0x4ad030;
constexpr uint32_t A_FRAME_CLEAR = 0x4ad084;
constexpr uint32_t A_RGB24 = 0x49653c;
constexpr uint32_t A_RGB = 0x496590;
constexpr uint32_t A_SLOPE = 0x4af118;
constexpr uint32_t A_EDGE_SETUP = 0x4af164;
constexpr uint32_t A_LINE = 0x4b17bc;
constexpr uint32_t A_LINE_RAW = 0x4b1934;
constexpr uint32_t CRT_RAND = 0x4899c2;

constexpr uint32_t SURFACE = 0x1000000;
constexpr int SW = 640, SH = 480, PITCH = 1280;
constexpr uint32_t PACKETS = 0x2000000;

inline uint64_t call(uint32_t address, std::initializer_list<uint32_t> words = {})
{
    std::vector<uint32_t> w(words);
    return rt_call(address, w.data(), int(w.size()));
}

// The game runtime's generator, started afresh by each test: the noise
// table that gpu_init makes from it dithers the fog fill.
inline uint32_t game_rand_state = 1;
inline uint64_t game_rand(const uint32_t*, int)
{
    game_rand_state = game_rand_state * 1103515245u + 12345u;
    return (game_rand_state >> 16) & 0x7fff;
}

using bytes = std::vector<uint8_t>;

inline void put16(bytes& b, int at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void put32(bytes& b, int at, uint32_t v)
{
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

struct pt {
    int x, y;
};

// A packet with a 24-bit colour and 16-bit points from +8.
inline bytes flat(uint8_t command, uint32_t rgb, std::initializer_list<pt> points)
{
    bytes b(8 + 4 * points.size());
    b[4] = uint8_t(rgb >> 16);
    b[5] = uint8_t(rgb >> 8);
    b[6] = uint8_t(rgb);
    b[7] = command;
    int at = 8;
    for (pt p : points) {
        put16(b, at, uint32_t(p.x));
        put16(b, at + 2, uint32_t(p.y));
        at += 4;
    }
    return b;
}

// A rectangle [x0, x1) x [y0, y1) as a flat quad strip.
inline bytes rect(uint32_t rgb, int x0, int y0, int x1, int y1, uint8_t command = 0x28)
{
    return flat(command, rgb, {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}});
}

// A 0xB0 polygon: a 16-bit colour, a count and sub-pixel points.
inline bytes poly(uint16_t colour, int count, std::initializer_list<pt> points)
{
    bytes b(8 + 8 * points.size());
    put16(b, 4, colour);
    b[6] = uint8_t(count);
    b[7] = 0xB0;
    int at = 8;
    for (pt p : points) {
        put32(b, at, uint32_t(32 * p.x + 512));
        put32(b, at + 4, uint32_t(32 * p.y + 512));
        at += 8;
    }
    return b;
}

// A 0xB0 polygon of points already in sub-pixel units, all of them counted.
inline bytes spoly(uint16_t colour, const std::vector<gpu_point>& points)
{
    bytes b(8 + 8 * points.size());
    put16(b, 4, colour);
    b[6] = uint8_t(points.size());
    b[7] = 0xB0;
    int at = 8;
    for (gpu_point p : points) {
        put32(b, at, uint32_t(p.x));
        put32(b, at + 4, uint32_t(p.y));
        at += 8;
    }
    return b;
}

// Many flat packets of every kind and size, from a pixel to a third of the
// screen, some partly off the surface and some counter-clockwise, from a
// fixed generator: the picture they leave pins the kernels.
inline std::vector<bytes> mixed_frame(int count, uint32_t seed)
{
    uint32_t s = seed;
    auto rnd = [&](int n) {
        s = s * 1664525u + 1013904223u;
        return int((s >> 8) % uint32_t(n));
    };
    std::vector<bytes> out;
    for (int i = 0; i < count; i++) {
        const int size = rnd(8) == 0 ? 40 + rnd(200) : 1 + rnd(30);
        const int x = rnd(SW + 120) - 60, y = rnd(SH + 120) - 60;
        const uint32_t rgb = uint32_t(rnd(1 << 24));
        const int kind = rnd(10);
        if (kind < 4) {
            // Mostly clockwise: a point to the right, then one below.
            const int x1 = x + rnd(size + 1), y1 = y + rnd(size + 1) - size / 4, x2 = x + rnd(size + 1) - size / 2;
            const int y2 = y + size;
            out.push_back(rnd(6) ? flat(0x20, rgb, {{x, y}, {x1 + size / 2, y1}, {x2, y2}})
                                 : flat(0x20, rgb, {{x, y}, {x2, y2}, {x1 + size / 2, y1}}));
        } else if (kind < 6) {
            const int w = 1 + rnd(size), h = 1 + rnd(size), k = rnd(size / 3 + 1);
            out.push_back(flat(0x28, rgb, {{x + k, y}, {x + w, y + k}, {x, y + h - k}, {x + w - k, y + h}}));
        } else if (kind < 8) {
            // A convex polygon of up to 12 vertices (8 are drawn) around (x, y).
            static const int cx[12] = {0, 50, 87, 100, 87, 50, 0, -50, -87, -100, -87, -50};
            static const int cy[12] = {-100, -87, -50, 0, 50, 87, 100, 87, 50, 0, -50, -87};
            const int n = rnd(13), step = 1 + rnd(3);
            bytes b(8 + 8 * 12);
            put16(b, 4, uint32_t(rnd(65536)));
            b[6] = uint8_t(n);
            b[7] = 0xB0;
            for (int k = 0; k < 12; k++) {
                const int j = (k * step) % 12;
                put32(b, 8 + 8 * k, uint32_t(32 * x + 512 + 32 * size * cx[j] / 200 + rnd(32)));
                put32(b, 12 + 8 * k, uint32_t(32 * y + 512 + 32 * size * cy[j] / 200 + rnd(32)));
            }
            out.push_back(b);
        } else {
            static const uint8_t lines[3] = {0x40, 0x50, 0xC0};
            const uint8_t command = lines[rnd(3)];
            bytes b = flat(command, rgb, {{x, y}, {x + rnd(2 * size) - size, y + rnd(2 * size) - size}});
            b.resize(20);
            put16(b, 16, b[12] | b[13] << 8);
            put16(b, 18, b[14] | b[15] << 8);
            out.push_back(b);
        }
    }
    return out;
}

// FNV-1a over bytes.
inline uint64_t fnv(const uint8_t* p, size_t n, uint64_t h = 0xcbf29ce484222325ull)
{
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

// Texture pages for the textured kinds: texels and colour tables in guest
// memory, entries in the game's texture-page table.
constexpr uint32_t TEXELS = 0x1800000;
constexpr uint32_t CLUTS = 0x1c00000; // 32 rows of 256 colours per table, the page's own row the 17th
constexpr uint32_t CLUT_ROWS = 32 * 512;

// Writes entry index of the texture-page table.
inline void texture_page(uint32_t index, uint32_t texels, uint32_t width, uint32_t height, uint32_t clut)
{
    const uint32_t e = TEXTURE_PAGE_TABLE + 48 * index;
    g_fill(e, 0, 48);
    g_wr32(e, texels);
    g_wr32(e + 4, width);
    g_wr32(e + 8, height);
    g_wr32(e + 12, clut);
    g_wr32(e + 32, 1);
}

// Page `index`: width x height texels from TEXELS + 0x40000 x index, texel
// (x, y) = texel(x, y); its 32 colour rows at CLUTS + CLUT_ROWS x index, row
// k holding colour(k, t) for texel t. Returns the address of its own row (16).
inline uint32_t make_page(uint32_t index, uint32_t width, uint32_t height,
                          const std::function<uint8_t(int, int)>& texel,
                          const std::function<uint16_t(int, int)>& colour)
{
    const uint32_t texels = TEXELS + 0x40000 * index, rows = CLUTS + CLUT_ROWS * index;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            g_wr8(texels + y * width + x, texel(int(x), int(y)));
    for (int k = 0; k < 32; k++)
        for (int t = 0; t < 256; t++)
            g_wr16(rows + 512 * uint32_t(k) + 2 * uint32_t(t), colour(k, t));
    texture_page(index, texels, width, height, rows + 16 * 512);
    return rows + 16 * 512;
}

// Sprites: 0x74 from the page's top-left texel, one texel per pixel; 0x7C
// over the texels u0..u1 across and v0..v1 down.
inline bytes sprite(int x, int y, int w, int h, uint32_t word)
{
    bytes b(20);
    b[7] = 0x74;
    put16(b, 8, uint32_t(x));
    put16(b, 10, uint32_t(y));
    put16(b, 12, uint32_t(w));
    put16(b, 14, uint32_t(h));
    put32(b, 16, word);
    return b;
}
inline bytes sprite_window(int x, int y, int w, int h, int u0, int v0, int u1, int v1, uint32_t word)
{
    bytes b(24);
    b[7] = 0x7C;
    put16(b, 8, uint32_t(x));
    put16(b, 10, uint32_t(y));
    put16(b, 12, uint32_t(w));
    put16(b, 14, uint32_t(h));
    b[16] = uint8_t(u0);
    b[17] = uint8_t(v0);
    b[18] = uint8_t(u1);
    b[19] = uint8_t(v1);
    put32(b, 20, word);
    return b;
}

struct tex_pt {
    int x, y, u, v;
};

// A textured triangle: 0x24, or 0x2C with its third point in the quad layout.
inline bytes tex_tri(tex_pt a, tex_pt b, tex_pt c, uint32_t word, uint8_t command = 0x24)
{
    const bool quad = (command & 0xFD) == 0x2C;
    bytes p(quad ? 44 : 36);
    p[7] = command;
    const tex_pt pts[3] = {a, b, c};
    const int at[3] = {8, 16, quad ? 32 : 24};
    for (int k = 0; k < 3; k++) {
        put16(p, at[k], uint32_t(pts[k].x));
        put16(p, at[k] + 2, uint32_t(pts[k].y));
        p[size_t(at[k] + 4)] = uint8_t(pts[k].u);
        p[size_t(at[k] + 5)] = uint8_t(pts[k].v);
    }
    put32(p, quad ? 40 : 32, word);
    return p;
}

// A 0x90 polygon: vertices in pixels, texture coordinates (12 fraction bits)
// given at three reference points in pixels.
struct tex_poly_ref {
    int x, y;
    int32_t u, v;
};
inline bytes tex_poly(uint16_t mode, int32_t shade, const tex_poly_ref (&ref)[3], uint32_t word,
                      const std::vector<pt>& points, int count = -1)
{
    bytes b(72 + 8 * points.size());
    put16(b, 4, mode);
    b[6] = uint8_t(count < 0 ? int(points.size()) : count);
    b[7] = 0x90;
    put32(b, 8, uint32_t(shade));
    for (int k = 0; k < 3; k++) {
        put32(b, 12 + 8 * k, uint32_t(ref[k].u));
        put32(b, 16 + 8 * k, uint32_t(ref[k].v));
        put32(b, 36 + 8 * k, uint32_t(32 * ref[k].x + 512));
        put32(b, 40 + 8 * k, uint32_t(32 * ref[k].y + 512));
    }
    put32(b, 68, word);
    for (size_t k = 0; k < points.size(); k++) {
        put32(b, 72 + 8 * int(k), uint32_t(32 * points[k].x + 512));
        put32(b, 76 + 8 * int(k), uint32_t(32 * points[k].y + 512));
    }
    return b;
}

// A 3D polygon packet. Attribute k (u w, v w, light x, y, z times w, light
// term times w, w) is base[k] + gx[k] (X - ref_x) + gy[k] (Y - ref_y) at the
// sub-pixel point (X, Y).
struct poly3d {
    uint16_t flags = 0x1;
    uint16_t texture = 0;
    uint16_t light = 0;
    float fog = 4096;
    float gx[7] = {}, gy[7] = {}, base[7] = {};
    float z_min = 1.0f / 65536, z_max = 65536;
    float ref_x = 512, ref_y = 512;
    std::vector<gpu_point> points;
    int count = -1; // -1: the number of points
    uint8_t command = 0xA0;

    bytes build() const
    {
        bytes b(120 + 8 * points.size());
        auto putf = [&](int at, float f) {
            uint32_t v;
            memcpy(&v, &f, 4);
            put32(b, at, v);
        };
        put16(b, 4, flags);
        b[6] = uint8_t(count < 0 ? int(points.size()) : count);
        b[7] = command;
        put16(b, 12, texture);
        put16(b, 14, light);
        putf(16, fog);
        for (int k = 0; k < 7; k++) {
            putf(20 + 4 * k, gx[k]);
            putf(48 + 4 * k, gy[k]);
            putf(76 + 4 * k, base[k]);
        }
        putf(104, z_min);
        putf(108, z_max);
        putf(112, ref_x);
        putf(116, ref_y);
        for (size_t k = 0; k < points.size(); k++) {
            put32(b, 120 + 8 * int(k), uint32_t(points[k].x));
            put32(b, 124 + 8 * int(k), uint32_t(points[k].y));
        }
        return b;
    }
};

// A flat-on 3D polygon at depth z over a pixel outline, texel (x - x0, y - y0)
// at pixel (x, y): one texel per pixel, as a 0x74 sprite from (x0, y0) draws.
inline poly3d flat_on(const std::vector<pt>& outline, int x0, int y0, float z, uint16_t flags = 0x9,
                      uint16_t texture = 0)
{
    poly3d p;
    p.flags = flags;
    p.texture = texture;
    p.ref_x = float(32 * x0 + 512);
    p.ref_y = float(32 * y0 + 512);
    // u w and v w in texels with 12 fraction bits, per sub-pixel unit (1/32 pixel).
    p.gx[0] = 128.0f / z;
    p.gy[1] = 128.0f / z;
    p.base[6] = 1.0f / z;
    for (pt q : outline)
        p.points.push_back(gpu_subpixel(q.x, q.y));
    return p;
}

constexpr uint16_t RED = 0xF800, GREEN = 0x07E0, BLUE = 0x001F;
constexpr uint32_t RED24 = 0xFF0000, GREEN24 = 0x00FF00, BLUE24 = 0x0000FF;

struct Raster : kit::guest_process {
    uint32_t next_packet = PACKETS;

    void SetUp() override
    {
        game_rand_state = 1;
        bind({rt_bind_render});
        rt_bind(CRT_RAND, game_rand, "crt_rand");
        g_wr8(GPU_PIXEL_MODE, 1);
        g_wr32(DISPLAY_TARGET, SURFACE);
        g_wr32(DISPLAY_PITCH, PITCH);
        call(GPU_INIT_AT);
        call(GPU_SET_PITCH_AT, {PITCH});
        call(GPU_VP_SETUP_AT, {0, SW, SH, 0, SW - 1, 0, SH - 1});
        call(GPU_VP_SELECT_AT, {2});
        call(GPU_FRAME_BEGIN_AT);
    }

    // Writes a packet into guest memory; returns its address.
    uint32_t place(const bytes& b)
    {
        uint32_t at = next_packet;
        g_write(at, b.data(), b.size());
        next_packet += uint32_t((b.size() + 15) & ~size_t(15));
        return at;
    }
    uint32_t draw(const bytes& b)
    {
        uint32_t at = place(b);
        call(GPU_DISPATCH_AT, {at});
        return at;
    }
    static uint16_t px(int x, int y) { return g_rd16(SURFACE + uint32_t(y) * PITCH + 2 * uint32_t(x)); }

    // Pixels of the surface that differ from the expected picture; the first
    // few are reported.
    static int mismatches(const std::function<uint16_t(int, int)>& expect)
    {
        int bad = 0;
        for (int y = 0; y < SH; y++)
            for (int x = 0; x < SW; x++)
                if (px(x, y) != expect(x, y) && ++bad <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << px(x, y)
                                  << ", expected 0x" << expect(x, y);
        return bad;
    }
    static bool in_rect(int x, int y, int x0, int y0, int x1, int y1) { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

} // namespace raster_test
