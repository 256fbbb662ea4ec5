#include "game/raster/tile_grid.h"

#include "game/raster/context.h"
#include "game/raster/fill.h"
#include "kit/raster.h"

#include <vector>

namespace raster_test {
namespace tile_grid_test {
namespace {

using RasterGrid = Raster;

TEST(RasterMasks, HalfPlanesOfTheMaskTable)
{
    std::vector<uint64_t> m(GPU_MASKS);
    gpu_build_masks(m.data());
    EXPECT_EQ(m[0], ~uint64_t(0));                // slope 0 through the tile's top: every pixel below
    EXPECT_EQ(m[63], 0u);                         // the line below the tile: no pixel
    EXPECT_EQ(m[8], 0xFFFFFFFFFFFF0000ull);       // two pixels down: rows 2..7
    EXPECT_EQ(m[3 * 4096 + 8], 0x000000000000FFFFull); // the same edge run leftwards: rows 0..1
    EXPECT_EQ(m[4 * 4096 + 8], 0x0303030303030303ull); // steep downwards: the columns left of it
}

struct edge_case {
    gpu_point a, b;
    int octant, slope, upward;
};

TEST(RasterEdges, SetUpByDirection)
{
    const edge_case cases[] = {
        {{512, 512}, {3712, 512}, 0, 0, 0},       // horizontal, rightwards
        {{512, 512}, {512, 3712}, 4, 0, 0},       // vertical, downwards
        {{512, 512}, {3712, 3712}, 0, 0xFFFF, 0}, // 45 degrees down-right
        {{900, 900}, {900, 900}, 0, 0, 0},        // a point
        {{512, 3712}, {512, 512}, 6, 0, 1},       // vertical, upwards: swapped
        {{0, 0}, {1600, 800}, 0, 0x8000, 0},
        {{0, 0}, {-800, 1600}, 5, 0x8000, 0},
        {{512, 512}, {40512, 512}, 0, 0, 0},         // 1250 pixels: bit 15 of the difference is set
        {{0, 0}, {-50000, -20000}, 3, 0x6666, 1},    // far up-left: the signs, not bit 15
        {{0, 0}, {300000, 4000000}, 4, 0x1333, 0},   // 32-bit points: the slope in 64 bits
        {{0, 0}, {-1600, 800}, 1, 0x8000, 0},
        {{0, 0}, {1600, -800}, 2, 0x8000, 1},        // shallow, up-right: swapped
        {{0, 0}, {-800, -1600}, 7, 0x8000, 1},       // steep, up-left: swapped
    };
    for (const edge_case& c : cases) {
        gpu_edge e{};
        gpu_edge_setup<gpu_grid_native>(e, c.a, c.b);
        EXPECT_EQ(e.octant, c.octant) << c.b.x << ", " << c.b.y;
        EXPECT_EQ(e.slope, c.slope) << c.b.x << ", " << c.b.y;
        EXPECT_EQ(e.upward, c.upward) << c.b.x << ", " << c.b.y;
        EXPECT_EQ(e.y0, std::min(c.a.y, c.b.y) >> 8); // the upper end first
        EXPECT_EQ(e.end_tile, e.y1 * 84 + e.x1);
    }
}

TEST_F(RasterGrid, EdgeOfOnePointMarksOneTile)
{
    G.regs.prim_seq++;
    G.regs.touched = 0;
    gpu_edge e{};
    gpu_edge_setup<gpu_grid_native>(e, {1000, 1000}, {1000, 1000});
    gpu_edge_walk(G, e);
    int marked = 0;
    for (const gpu_tile& t : G.tiles)
        marked += t.cover != ~uint64_t(0);
    EXPECT_EQ(marked, 1);
    EXPECT_NE(G.tiles[(1000 >> 8) * 84 + (1000 >> 8)].cover, ~uint64_t(0));
    EXPECT_EQ(G.regs.touched, 0xFF);
}

// A shallow edge whose walk, at its sub-tile start, reaches its end column a
// row early runs on one column past it and turns down there: the walk's
// column count allows as many steps as the edge has columns.
TEST_F(RasterGrid, AShallowEdgeWalksOneColumnPastItsEndBeforeTurningDown)
{
    G.regs.prim_seq++;
    G.marked_count = 0;
    gpu_edge e{};
    gpu_edge_setup<gpu_grid_native>(e, {1024, 1024 + 245}, {1024 + 1534, 1024 + 256});
    gpu_edge_walk(G, e);
    const std::vector<uint32_t> want = {4 * 84 + 4, 4 * 84 + 5, 4 * 84 + 6, 4 * 84 + 7,
                                        4 * 84 + 8, 4 * 84 + 9, 4 * 84 + 10, 5 * 84 + 10};
    EXPECT_EQ(std::vector<uint32_t>(G.marked, G.marked + G.marked_count), want);
    for (uint32_t t : want)
        G.tiles[t].cover = ~uint64_t(0);
    G.marked_count = 0;
}

// An outline leaves the tiles, row spans, rows and list of marks that walking
// its edges one by one leaves: within one tile inside the viewport, in a tile
// outside it, in the grid's corner tiles; across two; and across many, up to
// the grid's second and first column on either side and its top and bottom row.
TEST_F(RasterGrid, OutlineWalksAsItsEdges)
{
    call(GPU_VP_SETUP_AT, {0, SW, SH, 100, 400, 50, 300});
    gpu_viewport_select(G, 0);
    auto at = [](int tx, int ty, int x, int y) { return gpu_point{tx * 256 + x, ty * 256 + y}; };
    struct outline_case {
        const char* name;
        std::vector<gpu_point> p;
        bool in_viewport;
    };
    const outline_case cases[] = {
        {"triangle", {at(20, 10, 10, 20), at(20, 10, 200, 40), at(20, 10, 60, 230)}, true},
        {"quad", {at(20, 10, 5, 5), at(20, 10, 250, 5), at(20, 10, 250, 250), at(20, 10, 5, 250)}, true},
        {"steep sliver", {at(21, 11, 100, 0), at(21, 11, 110, 255), at(21, 11, 99, 255)}, true},
        {"shallow sliver", {at(21, 11, 0, 100), at(21, 11, 255, 101), at(21, 11, 0, 104)}, true},
        {"outside the viewport", {at(2, 2, 10, 20), at(2, 2, 200, 40), at(2, 2, 60, 230)}, false},
        {"first tile", {at(0, 0, 10, 20), at(0, 0, 200, 40), at(0, 0, 60, 230)}, false},
        {"last tile", {at(83, 63, 10, 20), at(83, 63, 200, 40), at(83, 63, 60, 230)}, false},
        {"across two tiles", {at(20, 10, 10, 20), at(21, 10, 40, 40), at(20, 10, 60, 230)}, true},
        {"from column 1", {at(1, 10, 10, 20), at(30, 10, 200, 40), at(1, 11, 60, 230)}, true},
        {"from column 0", {at(0, 10, 10, 20), at(30, 10, 200, 40), at(0, 11, 60, 230)}, true},
        {"to column 82", {at(60, 20, 10, 20), at(82, 21, 200, 40), at(60, 22, 60, 230)}, false},
        {"to column 83", {at(60, 20, 10, 20), at(83, 21, 200, 40), at(60, 22, 60, 230)}, false},
        {"top row to bottom row", {at(30, 0, 10, 20), at(31, 63, 200, 40), at(29, 63, 60, 230)}, true},
        {"quad across rows", {at(40, 9, 5, 5), at(44, 9, 250, 5), at(44, 12, 250, 250), at(40, 12, 5, 250)}, true},
    };
    struct walked {
        std::vector<uint64_t> cover;
        std::vector<uint32_t> marked;
        std::vector<int32_t> spans;
        int32_t row_min, row_max, touched;
        bool operator==(const walked&) const = default;
    };
    auto fresh = [] {
        for (gpu_tile& t : G.tiles)
            t.cover = ~uint64_t(0);
        for (gpu_span& s : G.row_spans)
            s = {-7, -7, 0, 0};
        G.marked_count = 0;
        G.regs.prim_seq = 5;
        G.regs.row_min = 1000;
        G.regs.row_max = 0;
        G.regs.touched = 0;
    };
    auto taken = [] {
        walked w{{}, {G.marked, G.marked + G.marked_count}, {}, G.regs.row_min, G.regs.row_max, G.regs.touched};
        for (const gpu_tile& t : G.tiles)
            w.cover.push_back(t.cover);
        for (const gpu_span& s : G.row_spans)
            w.spans.insert(w.spans.end(), {s.left, s.right, int32_t(s.left_seq), int32_t(s.right_seq)});
        return w;
    };
    for (const outline_case& k : cases) {
        const int n = int(k.p.size());
        fresh();
        ASSERT_TRUE(gpu_walk_outline(G, k.p.data(), n)) << k.name;
        const walked outline = taken();
        fresh();
        for (int i = 0; i < n; i++) {
            gpu_edge e{};
            gpu_edge_setup<gpu_grid_native>(e, k.p[size_t(i)], k.p[size_t((i + 1) % n)]);
            gpu_edge_walk(G, e);
        }
        EXPECT_TRUE(outline == taken()) << k.name;
        EXPECT_EQ(outline.touched, k.in_viewport ? 0xFF : 0) << k.name;
    }
    for (gpu_tile& t : G.tiles)
        t.cover = ~uint64_t(0);
    G.marked_count = 0;
}

// Only an outline run counter-clockwise on the screen is refused; one of no
// area is walked. The far square's doubled area is 2^63, past 64 bits.
TEST_F(RasterGrid, OutlineRunCounterClockwiseIsRefused)
{
    constexpr int32_t F = 1 << 30;
    struct wound_case {
        const char* name;
        std::vector<gpu_point> p;
        bool walked;
    };
    const wound_case cases[] = {
        {"clockwise", {{266, 2580}, {7880, 2600}, {316, 3046}}, true},
        {"counter-clockwise", {{316, 3046}, {7880, 2600}, {266, 2580}}, false},
        {"on one line", {{1000, 1000}, {3000, 2000}, {5000, 3000}}, true},
        {"far square", {{-F, -F}, {F, -F}, {F, F}, {-F, F}}, true},
        {"far square reversed", {{-F, F}, {F, F}, {F, -F}, {-F, -F}}, false},
    };
    for (const wound_case& k : cases) {
        G.regs.prim_seq++;
        EXPECT_EQ(gpu_walk_outline(G, k.p.data(), int(k.p.size())), k.walked) << k.name;
    }
    for (gpu_tile& t : G.tiles)
        t.cover = ~uint64_t(0);
    G.marked_count = 0;
}

// The collection clears every tile the walks marked, also outside the rows
// it visits, and also when more were marked than its list holds.
TEST_F(RasterGrid, CollectionClearsEveryMarkEvenPastItsList)
{
    G.regs.prim_seq++;
    G.regs.touched = 0;
    G.regs.fill_count = 0;
    gpu_edge e{};
    gpu_edge_setup<gpu_grid_native>(e, gpu_subpixel(0, 0), gpu_subpixel(470, 470));
    for (int walks : {1, 20}) {
        for (int k = 0; k < walks; k++)
            gpu_edge_walk(G, e);
        ASSERT_EQ(G.marked_count > gpu_native::MARK_MAX, walks == 20);
        // No rows to visit: only the list of marks can clear them.
        G.regs.row_min = 1000;
        G.regs.row_max = 0;
        gpu_flat_collect(G);
        for (const gpu_tile& t : G.tiles)
            ASSERT_EQ(t.cover, ~uint64_t(0)) << walks;
        EXPECT_EQ(G.marked_count, 0);
    }
}

TEST_F(RasterGrid, SlopeOfTheBoundAdapter)
{
    struct {
        int32_t a, b, flag;
        uint32_t slope;
    } cases[] = {
        {1, 2, 0, 0x8000}, {5, 0, 1, 0xFFFF}, {5, 0, 0, 0}, {3, 3, 1, 0}, {3, 3, 0, 0xFFFF},
        {-1, 2, 0, 0xFFFF8000}, {0x8000, -1, 0, 0x80000000},
    };
    for (auto& c : cases)
        EXPECT_EQ(call(A_SLOPE, {uint32_t(c.a), uint32_t(c.b), uint32_t(c.flag)}), c.slope) << c.a << " " << c.b;
}

uint32_t vp(int index, int field)
{
    return g_rd32(GPU_VIEWPORTS + 6488 * index + field);
}

TEST_F(RasterGrid, ViewportRecordsAppearAtTheirGuestAddresses)
{
    call(GPU_VP_SETUP_AT, {1, 640, 480, 16, 335, 24, 263});
    const uint32_t one[] = {640, 480, 5, 34, 4, 43, 40, 424, 2899, 16, 335, 24, 263, 1024, 11232, 1280, 8928};
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(vp(1, 4 * i), one[i]) << "viewport 1 field +" << 4 * i;
    EXPECT_EQ(vp(1, VP_ROW_BOUNDS), 44u);
    EXPECT_EQ(vp(1, VP_ROW_BOUNDS + 4), 3u);
    EXPECT_EQ(vp(1, VP_ROW_BOUNDS + 16 * 10), 884u);
    EXPECT_EQ(vp(1, VP_ROW_BOUNDS + 16 * 10 + 4), 843u);
    const uint32_t flags = GPU_VIEWPORTS + 6488 + 1108;
    EXPECT_EQ(g_rd8(flags + 5 * 84 + 4), 1);
    EXPECT_EQ(g_rd8(flags + 34 * 84 + 43), 1);
    EXPECT_EQ(g_rd8(flags + 4 * 84 + 4), 0);
    EXPECT_EQ(g_rd8(flags + 5 * 84 + 3), 0);
    EXPECT_EQ(g_rd8(flags + 35 * 84 + 43), 0);

    // Viewport 2 is the whole surface, one tile column and row past it.
    const uint32_t two[] = {640, 480, 2, 62, 2, 82, 81, 170, 5290, 0, 640, 0, 480, 512, 20992, 512, 15872};
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(vp(2, 4 * i), two[i]) << "viewport 2 field +" << 4 * i;
    EXPECT_EQ(g_rd32(0xc7fa84), 0u); // the clip rectangle the game reads: viewport 0's x0

    // The selection registers point into the tables.
    EXPECT_EQ(g_rd32(0xc847d0), 2u);
    EXPECT_EQ(g_rd32(0xc847e8), GPU_VIEWPORTS + 2 * 6488);
    EXPECT_EQ(g_rd32(0xc846e4), GPU_VIEWPORTS + 2 * 6488 + 1108);
    EXPECT_EQ(g_rd32(0xc846e0), GPU_VIEWPORTS + 2 * 6488 + 68);
    call(GPU_INIT_AT); // selects viewport 1's record and leaves the index
    EXPECT_EQ(g_rd32(0xc847e8), GPU_VIEWPORTS + 6488);
    EXPECT_EQ(g_rd32(0xc847d0), 2u);

    // An index outside 0..2 is refused.
    std::vector<uint8_t> before(3 * 6488), after(3 * 6488);
    g_read(GPU_VIEWPORTS, before.data(), before.size());
    call(GPU_VP_SETUP_AT, {3, 320, 200, 0, 319, 0, 199});
    call(GPU_VP_SELECT_AT, {7});
    g_read(GPU_VIEWPORTS, after.data(), after.size());
    EXPECT_EQ(before, after);
    EXPECT_EQ(g_rd32(0xc847d0), 2u);
}

TEST_F(RasterGrid, PitchRegisters)
{
    call(GPU_SET_PITCH_AT, {1600});
    const uint32_t at[] = {0xc846f0, 0xc846a0, 0xc84694, 0xc84688, 0xc84690, 0xc846b4, 0xc8469c, 0xc84698};
    const uint32_t want[] = {800, 1600, 1584, 400, 200, 792, 3200, 6400};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(g_rd32(at[i]), want[i]) << std::hex << at[i];
    EXPECT_EQ(G.tiles[170 + 84 + 1].offset, 8 * 1600 + 16);
    EXPECT_EQ(G.tiles[170 + 59 * 84 + 79].placed, 1u);
    EXPECT_EQ(G.tiles[170 + 80].placed, 0u); // column 82: past a 640-pixel row
    EXPECT_EQ(G.tiles[170 + 60 * 84].placed, 0u);
}

TEST_F(RasterGrid, FrameBeginOpensTheSurfaceAndFlipsParity)
{
    const uint32_t parity = g_rd32(0x4e85ec);
    call(GPU_FRAME_BEGIN_AT);
    EXPECT_EQ(g_rd32(0x4e85ec), ~parity);
    call(GPU_FRAME_BEGIN_AT);
    EXPECT_EQ(g_rd32(0x4e85ec), parity);

    for (uint8_t mode : {1, 0, 2}) {
        g_wr8(GPU_PIXEL_MODE, mode);
        call(GPU_FRAME_BEGIN_AT);
        EXPECT_EQ(g_rd16(0xc8480c), mode == 1 ? 0xF7DE : 0x7BDE);
    }

    for (int y = 0; y < SH; y++)
        for (int x = 0; x < SW; x++)
            ASSERT_NE(gpu_pixel_open(G, x, y), 0u) << x << ", " << y;
    EXPECT_EQ(call(A_PIXEL_OPEN, {640, 0}), 0u);
    EXPECT_EQ(call(A_PIXEL_OPEN, {0, 480}), 0u);

    call(GPU_VP_SETUP_AT, {0, 636, 477, 0, 635, 0, 476});
    call(A_FRAME_CLEAR);
    EXPECT_NE(call(A_PIXEL_OPEN, {635, 476}), 0u);
    EXPECT_EQ(call(A_PIXEL_OPEN, {636, 10}), 0u);
    EXPECT_EQ(call(A_PIXEL_OPEN, {10, 477}), 0u);
}

// The clear opens the pixels of the surface that lie in the grid and nothing
// else, also when the surface is wider or taller than the grid reaches.
TEST_F(RasterGrid, FrameClearOpensTheSurfaceWithinItsRows)
{
    const struct {
        int32_t w, h;
    } sizes[] = {{640, 480}, {636, 477}, {656, 20}, {671, 50}, {1000, 96}, {1000, 100}, {4000, 600}};
    constexpr int X_END = 8 * (84 - 2), Y_END = 8 * (64 - 2); // past the grid's last tile column and row
    for (const auto& s : sizes) {
        for (gpu_tile& t : G.tiles)
            t.open = 0;
        call(GPU_VP_SETUP_AT, {0, uint32_t(s.w), uint32_t(s.h), 0, uint32_t(s.w - 1), 0, uint32_t(s.h - 1)});
        call(A_FRAME_CLEAR);
        int bad = 0;
        for (int y = -16; y < Y_END; y++)
            for (int x = -16; x < X_END; x++) {
                const bool inside = x >= 0 && x < s.w && y >= 0 && y < s.h;
                if ((gpu_pixel_open(G, x, y) != 0) != inside && ++bad <= 3)
                    ADD_FAILURE() << s.w << " x " << s.h << ": pixel (" << x << ", " << y << ") is "
                                  << (inside ? "closed" : "open");
            }
        EXPECT_EQ(bad, 0) << s.w << " x " << s.h;
    }
}

} // namespace
} // namespace tile_grid_test
} // namespace raster_test
