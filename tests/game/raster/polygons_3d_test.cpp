// The 3D polygon packet: its set-up, the plain, fog and lit collections and
// the standard, fog, overlay and low-detail fills.
#include "game/raster/polygons_3d.h"

#include "kit/raster.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace raster_test {
namespace polygons_3d_test {
namespace {

constexpr uint32_t DEPTH_CUE = 0x4e85f8, LOW_DETAIL = 0x4e861c, FOG_FILL = 0x4e85f4, LIGHTS = 0xc85c68;

uint16_t row_colour(int k, int t)
{
    return uint16_t(0x4000 + 0x100 * k + t);
}
uint8_t texel_at(int x, int y)
{
    return uint8_t(x + 3 * y);
}

struct Raster3d : Raster {
    void SetUp() override
    {
        Raster::SetUp();
        make_page(0, 64, 64, texel_at, row_colour);
    }
    void new_frame()
    {
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        call(GPU_FRAME_BEGIN_AT);
    }
    static std::vector<uint8_t> surface()
    {
        std::vector<uint8_t> s(size_t(PITCH) * SH);
        g_read(SURFACE, s.data(), s.size());
        return s;
    }
    static std::vector<uint64_t> open_masks()
    {
        std::vector<uint64_t> m;
        for (const gpu_tile& t : G.tiles)
            m.push_back(t.open);
        return m;
    }
    static std::vector<pt> box(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }
};

// One texel per pixel: a 3D polygon draws exactly what the sprite over the
// same rectangle draws, pixels and open masks, at any depth.
TEST_F(Raster3d, FlatOnPolygonDrawsWhatTheSpriteDraws)
{
    make_page(
        1, 64, 64, [](int x, int y) { return uint8_t((x + y) % 7 == 0 ? 255 : x + 3 * y); }, row_colour);
    struct depth_case {
        float z;
        uint8_t command;
        uint16_t texture;
        std::vector<pt> outline;
    };
    const depth_case cases[] = {
        {1, 0xA0, 1, box(100, 50, 140, 83)},
        {2, 0xA2, 1, box(100, 50, 140, 83)},
        {0.5f, 0xA0, 0x1001, box(100, 50, 140, 83)}, // bit 12 of the index is not read
        {4, 0xA0, 1, box(101, 53, 160, 110)},
    };
    for (const depth_case& k : cases) {
        const pt o = k.outline[0], e = k.outline[2];
        new_frame();
        draw(sprite(o.x, o.y, e.x - o.x, e.y - o.y, 1));
        const auto pixels = surface();
        const auto open = open_masks();
        new_frame();
        poly3d p = flat_on(k.outline, o.x, o.y, k.z, 0x9, k.texture);
        p.command = k.command;
        draw(p.build());
        EXPECT_TRUE(surface() == pixels) << k.z;
        EXPECT_TRUE(open_masks() == open) << k.z;
    }
}

// With depth cueing each tile's corner shade picks one of 32 colour rows: 4096
// + (4096 / fog distance) x depth, rounded to even, 8191 at most, its bits 8..12.
TEST_F(Raster3d, DepthCueSelectsTheColourRowOfEveryTile)
{
    struct cue_case {
        const char* what;
        uint32_t depth_cue;
        uint16_t flags;
        float fog, z;
        int row;
    };
    const cue_case cases[] = {
        {"depth cue off", 0, 0x1, 4096, 1000, 16},
        {"no depth cue flag", 1, 0x41, 4096, 1000, 16},
        {"near", 1, 0x1, 4096, 1, 16},
        {"6000.5 rounds to even", 1, 0x1, 4096, 1904.5f, 23},
        {"4351.6 rounds up a row", 1, 0x1, 4096, 255.6f, 17},
        {"beyond 8191", 1, 0x1, 4096, 4904, 31},
        {"negative fog distance", 1, 0x1, -4096, 200, 15},
        {"negative shade", 1, 0x1, -4096, 5000, 28},
    };
    for (const cue_case& k : cases) {
        g_wr32(DEPTH_CUE, k.depth_cue);
        new_frame();
        poly3d p = flat_on(box(8, 8, 72, 56), 8, 8, k.z, k.flags);
        p.fog = k.fog;
        // Half a texel on: depths that floats do not hold exactly round within the texel.
        p.base[0] = p.base[1] = 2048.0f / k.z;
        draw(p.build());
        int bad = 0;
        for (int y = 8; y < 56; y++)
            for (int x = 8; x < 72; x++)
                if (px(x, y) != row_colour(k.row, texel_at(x - 8, y - 8)) && ++bad < 3)
                    ADD_FAILURE() << k.what << ": pixel " << x << ", " << y << " is 0x" << std::hex << px(x, y);
        EXPECT_EQ(bad, 0) << k.what;
    }
}

// Texture coordinates are divided by depth at every tile corner: a plane
// receding to the right shows the texel of u / w there, not a straight ramp.
TEST_F(Raster3d, CornersArePerspectiveCorrect)
{
    make_page(
        1, 256, 1, [](int x, int) { return uint8_t(x); }, [](int, int t) { return uint16_t(t + 1); });
    poly3d p;
    p.flags = 0x1;
    p.texture = 1;
    p.ref_x = 512;
    p.ref_y = 512;
    // w falls from 1 at x = 0 to 0.2 at x = 640 while u w grows evenly: u
    // runs from texel 0 to 250, most of it in the far part.
    const double w_gx = -0.8 / (640 * 32), u_gx = 10;
    p.gx[6] = float(w_gx);
    p.base[6] = 1;
    p.gx[0] = float(u_gx);
    for (pt q : box(0, 0, 640, 64))
        p.points.push_back(gpu_subpixel(q.x, q.y));
    draw(p.build());
    for (int x = 0; x < 640; x += 8) {
        const double w = 1 + w_gx * 32 * x, u = u_gx * 32 * x / w / 4096;
        EXPECT_NEAR(px(x, 8) - 1, std::floor(u), 1) << x;
    }
    // Halfway across a straight ramp would be at texel 125; the perspective puts it at 41.
    EXPECT_LT(px(320, 8) - 1, 60);
}

TEST_F(Raster3d, LowDetailRepeatsFullEvenRows)
{
    struct detail_case {
        const char* what;
        uint32_t low_detail;
        uint16_t flags;
        bool doubled;
    };
    const detail_case cases[] = {
        {"standard fill", 0, 0x1, false},
        {"low detail", 1, 0x1, true},
        {"low detail with the colour key", 1, 0x9, false},
    };
    for (const detail_case& k : cases) {
        g_wr32(LOW_DETAIL, k.low_detail);
        new_frame();
        draw(flat_on(box(0, 0, 64, 64), 0, 0, 1, k.flags).build());
        int bad = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                const uint16_t want = row_colour(16, texel_at(x, k.doubled ? y & ~1 : y));
                if (px(x, y) != want && ++bad < 3)
                    ADD_FAILURE() << k.what << ": pixel " << x << ", " << y;
            }
        EXPECT_EQ(bad, 0) << k.what;
    }
    // A sprite's fill hands over to the low-detail fill as well.
    g_wr32(LOW_DETAIL, 1);
    new_frame();
    make_page(1, 64, 64, texel_at, row_colour);
    draw(sprite(0, 0, 64, 64, 1));
    EXPECT_EQ(px(5, 4), row_colour(16, texel_at(5, 4))); // keyed: no rows doubled
    g_wr32(LOW_DETAIL, 0);
}

// A polygon with the overlay flag draws nothing but marks its opaque texels;
// a later, farther polygon of the plain collection is drawn at half
// intensity under the mark.
TEST_F(Raster3d, OverlayMarkHalvesALaterPolygonUnderIt)
{
    make_page(
        1, 64, 64, [](int x, int) { return uint8_t(x < 8 ? 255 : 1); }, [](int, int) { return uint16_t(0xffff); });
    // The marking polygon's left edge on a tile's edge, and inside a tile
    // where its texels are opaque (the tile's lower half marked as its upper).
    for (int left : {16, 26}) {
        new_frame();
        draw(flat_on(box(left, 16, 48, 48), 16, 16, 1, 0x3, 1).build());
        EXPECT_EQ(mismatches([](int, int) { return uint16_t(0); }), 0) << left;
        EXPECT_NE(call(A_PIXEL_OPEN, {20, 20}), 0u) << left; // marked pixels stay open
        draw(flat_on(box(0, 0, 64, 64), 0, 0, 1, 0x41).build());
        int bad = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                const uint16_t c = row_colour(16, texel_at(x, y));
                const bool marked = in_rect(x, y, left, 16, 48, 48) && x - 16 >= 8;
                if (px(x, y) != (marked ? uint16_t((c & 0xF7DE) >> 1) : c) && ++bad < 3)
                    ADD_FAILURE() << "left " << left << ": pixel " << x << ", " << y << " is 0x" << std::hex
                                  << px(x, y);
            }
        EXPECT_EQ(bad, 0) << left;
        EXPECT_EQ(call(A_PIXEL_OPEN, {30, 30}), 0u) << left;
    }
}

// Colour 0xffff at half intensity in RGB565 is 0x7bef; a fog-collected
// polygon ignores the marks and draws at full intensity.
TEST_F(Raster3d, OverlayFillHalvesEachChannel)
{
    make_page(
        1, 64, 64, [](int, int) { return uint8_t(1); }, [](int, int) { return uint16_t(0xffff); });
    for (uint16_t flags : {uint16_t(0x41), uint16_t(0x01)}) {
        new_frame();
        draw(flat_on(box(0, 0, 16, 16), 0, 0, 1, 0x3, 1).build());
        draw(flat_on(box(0, 0, 16, 16), 0, 0, 1, flags, 1).build());
        EXPECT_EQ(px(5, 5), flags == 0x41 ? 0x7bef : 0xffff);
    }
}

// The fog fill, which follows the lit collection when the game asks for it,
// never draws texel 255, with or without the colour key.
TEST_F(Raster3d, FogFillLeavesTexel255Open)
{
    make_page(
        1, 64, 64, [](int x, int) { return uint8_t(x < 32 ? 255 : 7); }, row_colour);
    for (uint32_t fog_fill : {0u, 1u}) {
        g_wr32(FOG_FILL, fog_fill);
        new_frame();
        draw(flat_on(box(0, 0, 64, 8), 0, 0, 1, 0x81, 1).build());
        draw(rect(GREEN24, 0, 0, SW, SH));
        EXPECT_EQ(px(4, 4), fog_fill ? GREEN : row_colour(16, 255)) << fog_fill;
        EXPECT_EQ(px(40, 4), row_colour(16, 7)) << fog_fill;
    }
    g_wr32(FOG_FILL, 0);
}

// A point light lowers the shade inside its radius by (1 - K d^2) I: at the
// light's own place by I.
TEST_F(Raster3d, PointLightLowersTheShadeAtItsPlace)
{
    struct light_case {
        const char* what;
        float radius, intensity, attenuation;
        float light_x; // the light vector's x, constant over the polygon
        float light_y_down; // the light vector's y step per sub-pixel unit down
        int x, y, row;
    };
    const light_case cases[] = {
        {"at the light", 100, 256, 0, 0, 0, 9, 9, 15},
        {"inside the radius", 100, 1024, 1.0f / 8192, 64, 0, 9, 9, 14}, // 4096 - (1 - 0.5) 1024
        {"outside the radius", 10, 512, 0, 64, 0, 9, 9, 16},
        // A tile's top-left pixel: y grows by 64 over eight rows of 32 units; z stays 0.
        {"a tile row down", 100, 1024, 1.0f / 8192, 0, 0.25f, 8, 8, 14},
        {"the top row", 100, 1024, 1.0f / 8192, 0, 0.25f, 8, 0, 12}, // 4096 - 1024
    };
    for (const light_case& k : cases) {
        const uint32_t rec = LIGHTS + 120 * 5;
        auto putf = [](uint32_t at, float f) {
            uint32_t v;
            memcpy(&v, &f, 4);
            g_wr32(at, v);
        };
        putf(rec, k.radius);
        putf(rec + 4, k.intensity);
        putf(rec + 12, k.attenuation);
        new_frame();
        poly3d p = flat_on(box(0, 0, 32, 32), 0, 0, 1, 0x4001);
        p.light = 5;
        p.base[2] = k.light_x;
        p.gy[3] = k.light_y_down;
        draw(p.build());
        EXPECT_EQ(px(k.x, k.y), row_colour(k.row, texel_at(k.x, k.y))) << k.what;
    }
}

// The packet's own limits: no vertex draws nothing, more than 8 are cut to
// 8, and a polygon outside the viewport changes no register.
TEST_F(Raster3d, VertexCountsAndPolygonsOutsideTheViewport)
{
    poly3d none = flat_on(box(0, 0, 32, 32), 0, 0, 1);
    none.count = 0;
    draw(none.build());
    EXPECT_EQ(mismatches([](int, int) { return uint16_t(0); }), 0);

    // Twelve claimed: the eight given trace a square.
    poly3d many = flat_on({{0, 0}, {16, 0}, {32, 0}, {32, 16}, {32, 32}, {16, 32}, {0, 32}, {0, 16}}, 0, 0, 1);
    many.count = 12;
    draw(many.build());
    EXPECT_EQ(mismatches([](int x, int y) {
                  return in_rect(x, y, 0, 0, 32, 32) ? row_colour(16, texel_at(x, y)) : uint16_t(0);
              }),
              0);

    call(GPU_VP_SETUP_AT, {0, SW, SH, 100, 300, 100, 300});
    call(GPU_VP_SELECT_AT, {0});
    const gpu_regs before = G.regs;
    const auto s3 = std::make_unique<gpu3d_state<gpu_grid_native>>(S3);
    draw(flat_on(box(400, 400, 500, 450), 400, 400, 2, 0x4089, 0x0205).build());
    EXPECT_EQ(G.regs.tex_flags, before.tex_flags);
    EXPECT_EQ(G.regs.tex_log2w, before.tex_log2w);
    EXPECT_EQ(G.regs.tex_base, before.tex_base);
    EXPECT_EQ(G.regs.tex_umask, before.tex_umask);
    EXPECT_EQ(memcmp(s3.get(), &S3, sizeof S3), 0);
}

// A polygon that encloses the viewport with every edge outside it fills the
// viewport, and nothing outside it.
TEST_F(Raster3d, APolygonEnclosingTheViewportFillsIt)
{
    call(GPU_VP_SETUP_AT, {0, SW, SH, 64, 575, 40, 439});
    call(GPU_VP_SELECT_AT, {0});
    draw(flat_on(box(-200, -200, 840, 680), 0, 0, 1).build());
    EXPECT_EQ(mismatches([](int x, int y) {
                  return in_rect(x, y, 64, 40, 576, 440) ? row_colour(16, texel_at(x & 63, y & 63)) : uint16_t(0);
              }),
              0);
}

// The texture registers a page gives: m is the row shift of its width.
TEST_F(Raster3d, TextureRegistersFollowThePageWidth)
{
    struct page_case {
        uint16_t index;
        uint32_t width, height;
        int m;
        uint32_t umask, vmask;
    };
    const page_case cases[] = {
        {2, 64, 32, 6, 63u << 12, (31u << 6) << 12},
        {3, 12, 8, 3, 11u << 12, (7u << 3) << 12},
        {0x0205, 0, 0, 8, 0xfffff000u, 0xfff00000u}, // bit 9: no page
    };
    for (const page_case& k : cases) {
        if (!(k.index & 0xE00))
            texture_page(k.index, TEXELS, k.width, k.height, CLUTS);
        draw(flat_on(box(0, 0, 16, 16), 0, 0, 1, 0x9, k.index).build());
        EXPECT_EQ(G.regs.tex_log2w, k.m) << k.index;
        EXPECT_EQ(G.regs.tex_log2w_b, k.m) << k.index;
        EXPECT_EQ(G.regs.tex_shift_u, 12 - k.m) << k.index;
        EXPECT_EQ(G.regs.tex_umask, k.umask) << k.index;
        EXPECT_EQ(G.regs.tex_vmask, k.vmask) << k.index;
        EXPECT_EQ(G.regs.tex_wmax, int32_t(k.width - 1)) << k.index;
    }
}

} // namespace
} // namespace polygons_3d_test
} // namespace raster_test
