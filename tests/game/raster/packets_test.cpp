#include "game/raster/packets.h"

#include "game/raster/fill.h"
#include "game/raster/tile_grid.h"
#include "kit/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace raster_test {
namespace packets_test {
namespace {

using RasterPackets = Raster;

std::vector<uint8_t> surface_copy()
{
    std::vector<uint8_t> s(size_t(PITCH) * SH);
    g_read(SURFACE, s.data(), s.size());
    return s;
}

void new_frame()
{
    g_fill(SURFACE, 0, size_t(PITCH) * SH);
    call(GPU_FRAME_BEGIN_AT);
}

TEST_F(RasterPackets, FlatQuadFillsExactlyItsRectangle)
{
    draw(rect(RED24, 10, 10, 50, 30));
    EXPECT_EQ(mismatches([](int x, int y) { return in_rect(x, y, 10, 10, 50, 30) ? RED : 0; }), 0);
}

// Pixel centres inside the triangle are drawn, and nothing more than a pixel
// outside its edges.
TEST_F(RasterPackets, FlatTriangleCoversItsInteriorAndNothingBeyondItsEdges)
{
    const double p[3][2] = {{100, 100}, {200, 120}, {130, 220}};
    draw(flat(0x20, RED24, {{100, 100}, {200, 120}, {130, 220}}));
    auto inside = [&](int x, int y) {
        double d = 1e9;
        for (int i = 0; i < 3; i++) {
            const double* a = p[i];
            const double* b = p[(i + 1) % 3];
            double ex = b[0] - a[0], ey = b[1] - a[1];
            d = std::min(d, (ex * (y + 0.5 - a[1]) - ey * (x + 0.5 - a[0])) / std::hypot(ex, ey));
        }
        return d;
    };
    int drawn = 0;
    for (int y = 0; y < SH; y++)
        for (int x = 0; x < SW; x++) {
            double d = inside(x, y);
            uint16_t c = px(x, y);
            if (c) {
                drawn++;
                ASSERT_TRUE(c == RED && d > -1) << x << ", " << y;
            } else {
                ASSERT_LE(d, 1) << x << ", " << y;
            }
        }
    EXPECT_NEAR(drawn, 0.5 * (100 * 120 - 20 * 30), 300);
}

// The semi-transparency bit has no effect on the flat kinds.
TEST_F(RasterPackets, SemiTransparentFlatKindsDrawLikeTheOpaqueOnes)
{
    const bytes tri = flat(0x20, GREEN24, {{300, 50}, {420, 90}, {310, 200}});
    bytes semi = tri;
    semi[7] = 0x22;
    draw(tri);
    auto plain = surface_copy();
    new_frame();
    draw(semi);
    EXPECT_EQ(surface_copy(), plain);

    new_frame();
    draw(rect(BLUE24, 5, 5, 20, 20, 0x2A));
    EXPECT_EQ(mismatches([](int x, int y) { return in_rect(x, y, 5, 5, 20, 20) ? BLUE : 0; }), 0);
}

TEST_F(RasterPackets, CounterClockwiseOutlinesDrawNothing)
{
    draw(flat(0x20, RED24, {{10, 10}, {10, 60}, {60, 10}}));
    draw(rect(RED24, 100, 10, 80, 50)); // mirrored
    draw(poly(RED, 4, {{200, 10}, {200, 50}, {250, 50}, {250, 10}}));
    EXPECT_EQ(mismatches([](int, int) { return uint16_t(0); }), 0);
}

TEST_F(RasterPackets, NearerPacketDrawnFirstKeepsTheOverlap)
{
    draw(rect(RED24, 10, 10, 50, 50));
    draw(rect(BLUE24, 30, 30, 90, 70));
    EXPECT_EQ(mismatches([](int x, int y) -> uint16_t {
                  if (in_rect(x, y, 10, 10, 50, 50))
                      return RED;
                  return in_rect(x, y, 30, 30, 90, 70) ? BLUE : 0;
              }),
              0);
}

// A vertex on a tile corner ends two sloped edges in the same tile: the
// coverage they leave there is spent by the triangle's own fill, so the
// full-screen rectangle after it still reaches every pixel it leaves open.
TEST_F(RasterPackets, OutlineEndingOnATileCornerLeavesNoCoverageBehind)
{
    draw(flat(0x20, RED24, {{500, 60}, {840, 200}, {560, 400}}));
    draw(rect(BLUE24, 0, 0, SW, SH));
    EXPECT_EQ(mismatches([](int x, int y) { return px(x, y) == RED ? RED : BLUE; }), 0);
}

TEST_F(RasterPackets, FlatPolygonTakesAtMostEightVerticesAndItsOwnColourWord)
{
    // Twelve claimed, eight given: a rectangle traced through eight points.
    draw(poly(0x1234, 12, {{20, 20}, {40, 20}, {60, 20}, {60, 40}, {60, 60}, {40, 60}, {20, 60}, {20, 40}}));
    EXPECT_EQ(mismatches([](int x, int y) { return in_rect(x, y, 20, 20, 60, 60) ? 0x1234 : 0; }), 0);

    draw(poly(0x4321, 0, {{100, 100}, {200, 100}, {200, 200}}));
    EXPECT_EQ(px(150, 150), 0);
    EXPECT_EQ(g_rd16(0xc8480e), 0x4321); // colour16 in the guest
}

TEST_F(RasterPackets, LinesPlotExactlyTheirPixels)
{
    auto line = [](uint8_t command, uint32_t rgb, int x0, int y0, int x1, int y1) {
        bytes b = flat(command, rgb, {{x0, y0}, {x1, y1}});
        return b;
    };
    draw(line(0x40, RED24, 0, 0, 3, 1));
    draw(line(0x42, GREEN24, 5, 5, 5, 5));
    bytes l50(20);
    l50[7] = 0x52;
    put16(l50, 8, 100), put16(l50, 10, 7), put16(l50, 16, 102), put16(l50, 18, 7);
    l50[4] = l50[5] = l50[6] = 0xFF; // the colour bytes are not read
    draw(l50);
    EXPECT_EQ(mismatches([](int x, int y) -> uint16_t {
                  if ((x == 0 && y == 0) || (x == 1 && y == 0) || (x == 2 && y == 1) || (x == 3 && y == 1))
                      return RED;
                  if (x == 5 && y == 5)
                      return GREEN;
                  return y == 7 && x >= 100 && x <= 102 ? 254 : 0;
              }),
              0);
}

TEST_F(RasterPackets, ClippedLineKeepsWrittenPixelsAndRawLineOverwritesThem)
{
    draw(rect(RED24, 0, 10, 8, 11));
    draw(flat(0x40, GREEN24, {{0, 10}, {15, 10}}));
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(px(x, 10), x < 8 ? RED : GREEN) << x;
    draw(flat(0xC0, BLUE24, {{0, 10}, {3, 10}}));
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(px(x, 10), x < 4 ? BLUE : x < 8 ? RED : GREEN) << x;
}

TEST_F(RasterPackets, SinglePixelsAreTestedAndClaimedOnTheOpenMasks)
{
    EXPECT_EQ(call(A_PIXEL_OPEN, {13, 21}), 1u << (13 & 7));
    call(A_PIXEL_TAKE, {13, 21});
    EXPECT_EQ(call(A_PIXEL_OPEN, {13, 21}), 0u);
    EXPECT_NE(call(A_PIXEL_OPEN, {12, 21}), 0u);
    EXPECT_NE(call(A_PIXEL_OPEN, {13, 22}), 0u);
    draw(rect(RED24, 8, 16, 24, 32));
    EXPECT_EQ(px(13, 21), 0); // a claimed pixel stays as it was
    EXPECT_EQ(px(12, 21), RED);
    EXPECT_EQ(call(A_PIXEL_OPEN, {12, 21}), 0u);
    EXPECT_EQ(call(A_PIXEL_OPEN, {100000, 100000}), 0u); // outside the grid: never open
}

// Only bit 1 of the command is cleared before the kind is chosen: 0x29 is no
// quad. The set-up still clears the touched word.
TEST_F(RasterPackets, KindsOutsideTheTableOnlyAdvanceTheSequence)
{
    for (uint8_t command : {0x30, 0x60, 0xE0, 0x29}) {
        uint32_t seq = g_rd32(0x4e85d4);
        g_wr32(0xc84704, 0xFF);
        bytes b = rect(RED24, 0, 0, 100, 100);
        b[7] = command;
        draw(b);
        EXPECT_EQ(g_rd32(0x4e85d4), seq + 1);
        EXPECT_EQ(g_rd32(0xc84704), 0u) << int(command);
    }
    EXPECT_EQ(mismatches([](int, int) { return uint16_t(0); }), 0);
}

// A surface whose last rows lie past the end of guest memory: the rows that
// fit are drawn, up to the last whole pixel, and nothing beyond.
TEST_F(RasterPackets, SurfaceRunningPastTheEndOfGuestMemoryIsCutThere)
{
    // Row 100 keeps 5 bytes: two whole pixels and one byte.
    const uint32_t target = GUEST_SIZE - 100 * PITCH - 5;
    g_wr32(DISPLAY_TARGET, target);
    draw(rect(RED24, 0, 90, 640, 120));
    auto at = [&](int x, int y) { return g_rd16(target + uint32_t(y) * PITCH + 2 * uint32_t(x)); };
    for (int y = 90; y < 100; y++)
        for (int x = 0; x < SW; x++)
            ASSERT_EQ(at(x, y), RED) << x << ", " << y;
    EXPECT_EQ(at(0, 100), RED);
    EXPECT_EQ(at(1, 100), RED);
    EXPECT_EQ(g_rd8(GUEST_SIZE - 1), 0);

    draw(flat(0xC0, GREEN24, {{0, 100}, {639, 100}}));
    EXPECT_EQ(at(1, 100), GREEN);
    EXPECT_EQ(g_rd8(GUEST_SIZE - 1), 0);
}

TEST_F(RasterPackets, PacketAtTheEndOfGuestMemoryReadsZerosPastIt)
{
    // Only the head and the first point fit: the second point reads (0, 0).
    bytes b = flat(0x40, RED24, {{5, 3}});
    const uint32_t at = GUEST_SIZE - uint32_t(b.size());
    g_write(at, b.data(), b.size());
    call(GPU_DISPATCH_AT, {at});
    EXPECT_EQ(mismatches([](int x, int y) -> uint16_t {
                  const pt line[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}};
                  for (pt p : line)
                      if (p.x == x && p.y == y)
                          return RED;
                  return 0;
              }),
              0);
}

// Tiles past the surface's last column and row have no place in it; the
// whole-surface viewport reaches them, but nothing lands at the top-left.
TEST_F(RasterPackets, NothingIsDrawnOutsideTheSurface)
{
    g_fill(SURFACE + PITCH * SH, 0, PITCH * 16);
    draw(rect(RED24, 600, 470, 700, 520));
    draw(flat(0x40, GREEN24, {{630, 5}, {660, 5}}));
    draw(flat(0x40, GREEN24, {{3, 470}, {3, 490}}));
    EXPECT_EQ(mismatches([](int x, int y) -> uint16_t {
                  if (in_rect(x, y, 600, 470, 640, 480))
                      return RED;
                  if (y == 5 && x >= 630)
                      return GREEN;
                  return x == 3 && y >= 470 ? GREEN : 0;
              }),
              0);
    for (uint32_t i = 0; i < PITCH * 16; i++)
        ASSERT_EQ(g_rd8(SURFACE + PITCH * SH + i), 0) << i;
}

struct off_screen_case {
    const char* what;
    bytes packet;
    std::vector<pt> outline; // clockwise on the screen, in pixels
};

off_screen_case tri(const char* what, pt a, pt b, pt c)
{
    return {what, flat(0x20, RED24, {a, b, c}), {a, b, c}};
}

// A quad strip: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
off_screen_case quad(const char* what, pt p0, pt p1, pt p2, pt p3)
{
    return {what, flat(0x28, RED24, {p0, p1, p2, p3}), {p0, p1, p3, p2}};
}

off_screen_case big_rect(const char* what, int x0, int y0, int x1, int y1)
{
    return quad(what, {x0, y0}, {x1, y0}, {x0, y1}, {x1, y1});
}

// The pixel centres x + 0.5 of row y that lie more than `margin` pixels inside
// every edge of a convex clockwise outline, measured along each edge's minor
// axis: lo < x + 0.5 < hi.
struct centre_range {
    double lo, hi;
    bool holds(int x) const { return lo < x + 0.5 && x + 0.5 < hi; }
};

centre_range centres_inside(const std::vector<pt>& outline, int y, double margin)
{
    centre_range r{-1e300, 1e300};
    for (size_t k = 0; k < outline.size(); k++) {
        const pt a = outline[k], b = outline[(k + 1) % outline.size()];
        const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
        // The distance (ex (y + 0.5 - a.y) - ey (x + 0.5 - a.x)) / max(|ex|, |ey|) > margin.
        const double c = ex * (y + 0.5 - a.y) - margin * std::max(std::abs(ex), std::abs(ey));
        if (ey > 0)
            r.hi = std::min(r.hi, a.x + c / ey);
        else if (ey < 0)
            r.lo = std::max(r.lo, a.x + c / ey);
        else if (c <= 0)
            r = {1e300, -1e300};
    }
    return r;
}

// Packets reaching past the surface, a little or far (beyond the grid's
// border, past 1024 pixels across, or with 32-bit points), draw exactly their
// part inside the selected viewport and leave every other pixel open for the
// packets after them.
TEST_F(RasterPackets, ShapesPastTheSurfaceDrawOnlyTheirPartInside)
{
    const off_screen_case cases[] = {
        tri("past the left", {-200, 100}, {150, 50}, {100, 300}),
        tri("past the right", {500, 60}, {840, 200}, {562, 403}),
        tri("past the top", {200, -200}, {400, 150}, {150, 100}),
        tri("past the bottom", {300, 300}, {500, 680}, {100, 600}),
        tri("past the top and left", {-200, -200}, {840, -200}, {-200, 680}),
        tri("past the right and bottom", {840, -200}, {840, 680}, {-200, 680}),
        tri("wholly left of the surface", {-300, 100}, {-100, 150}, {-250, 300}),
        tri("wholly below the surface", {100, 700}, {300, 720}, {150, 900}),
        tri("far past three sides", {-3000, -3000}, {5000, 200}, {-3000, 4000}),
        big_rect("past the left and bottom", -200, 400, 100, 680),
        big_rect("a band across the whole width", -200, 200, 840, 210),
        big_rect("over the whole surface", -200, -200, 840, 680),
        quad("slanted, past the top and left", {-150, 20}, {300, -100}, {-50, 400}, {700, 300}),
        {"32-bit points far away, crossing the surface",
         poly(RED, 3, {{-24680, -19760}, {25320, -19760}, {-24680, 20240}}),
         {{-24680, -19760}, {25320, -19760}, {-24680, 20240}}},
    };
    struct view {
        int index, x0, y0, x1, y1; // the pixels it covers, whole tiles
    };
    const view views[] = {{2, 0, 0, SW, SH}, {0, 64, 40, 576, 440}};
    call(GPU_VP_SETUP_AT, {0, SW, SH, 64, 575, 40, 439});
    constexpr uint32_t margin = 16 * PITCH;
    for (const view& v : views)
        for (const off_screen_case& k : cases) {
            g_fill(SURFACE - margin, 0, size_t(PITCH) * SH + 2 * margin);
            call(GPU_VP_SELECT_AT, {2});
            call(GPU_FRAME_BEGIN_AT);
            call(GPU_VP_SELECT_AT, {uint32_t(v.index)});
            draw(k.packet);
            draw(rect(GREEN24, 0, 0, SW, SH)); // takes every pixel left open
            const std::vector<uint8_t> s = surface_copy();
            int bad = 0;
            for (int y = 0; y < SH; y++) {
                // Closer to an edge than the masks' precision, either colour is
                // right. Centres beside edges through whole pixels at 0, 45 or
                // 90 degrees lie half a pixel away: those are exact.
                const centre_range inside = centres_inside(k.outline, y, 0.45);
                const centre_range near = centres_inside(k.outline, y, -0.45);
                for (int x = 0; x < SW; x++) {
                    const uint16_t c = uint16_t(s[size_t(y) * PITCH + 2 * x] | s[size_t(y) * PITCH + 2 * x + 1] << 8);
                    const bool ok = !in_rect(x, y, v.x0, v.y0, v.x1, v.y1) ? c == 0
                                    : inside.holds(x)                      ? c == RED
                                    : !near.holds(x)                       ? c == GREEN
                                                                           : c == RED || c == GREEN;
                    if (!ok && ++bad <= 3)
                        ADD_FAILURE() << k.what << ", viewport " << v.index << ": pixel (" << x << ", " << y
                                      << ") is 0x" << std::hex << c;
                }
            }
            EXPECT_EQ(bad, 0) << k.what << ", viewport " << v.index;
            std::vector<uint8_t> before(margin), after(margin);
            g_read(SURFACE - margin, before.data(), margin);
            g_read(SURFACE + PITCH * SH, after.data(), margin);
            EXPECT_EQ(std::count(before.begin(), before.end(), 0), margin) << k.what << ": before the surface";
            EXPECT_EQ(std::count(after.begin(), after.end(), 0), margin) << k.what << ": after the surface";
        }
}

// A large-grid context drawing into the test surface, set up as the native one.
std::unique_ptr<gpuhi_context> large_grid()
{
    auto hi = std::make_unique<gpuhi_context>();
    gpuhi_context& c = *hi;
    c.regs.pixel_mode = 1;
    gpu_init(c, 1, nullptr, nullptr);
    gpu_set_pitch(c, PITCH);
    gpu_viewport_setup(c, 0, SW, SH, 0, SW - 1, 0, SH - 1);
    gpu_viewport_select(c, 2);
    gpu_frame_begin(c);
    c.target = g_span(SURFACE, GUEST_SIZE - SURFACE).data();
    c.target_room = GUEST_SIZE - SURFACE;
    c.target_pitch = PITCH;
    return hi;
}

// Cuts a clockwise outline in sub-pixel units to a rectangle inside the
// large grid, wholly past the native grid's right and bottom and within its
// left and top border. The cases below meet its sides on whole units.
std::vector<gpu_point> clip_to_large_grid(std::vector<gpu_point> p)
{
    const int64_t lo[2] = {256, 256}, hi[2] = {65792, 60160};
    for (int side = 0; side < 4; side++) {
        const int axis = side / 2;
        const int64_t bound = side % 2 ? hi[axis] : lo[axis];
        auto along = [&](gpu_point q) -> int64_t { return axis == 0 ? q.x : q.y; };
        auto across = [&](gpu_point q) -> int64_t { return axis == 0 ? q.y : q.x; };
        auto in = [&](gpu_point q) { return side % 2 ? along(q) <= bound : along(q) >= bound; };
        std::vector<gpu_point> out;
        for (size_t k = 0; k < p.size(); k++) {
            const gpu_point a = p[k], b = p[(k + 1) % p.size()];
            if (in(a))
                out.push_back(a);
            if (in(a) == in(b))
                continue;
            const __int128 num = __int128(bound - along(a)) * (across(b) - across(a));
            const int64_t den = along(b) - along(a);
            EXPECT_EQ(int64_t(num % den), 0) << "a cut between whole units";
            const int32_t at = int32_t(across(a) + int64_t(num / den));
            out.push_back(axis == 0 ? gpu_point{int32_t(bound), at} : gpu_point{at, int32_t(bound)});
        }
        p = out;
    }
    return p;
}

// Flat polygons whose points lie near +-2^31 sub-pixel units, 2^23 tiles
// away: their edges cost no more than their tiles in the grid (a walk over
// every tile of such an edge takes seconds here), and they draw exactly what
// the same polygons cut to the large grid draw there, where their edges stay
// inside the grid. Every edge's slope is exact in 16 bits, so the cut edges
// are the same lines to the last unit.
TEST_F(RasterPackets, FarOffPolygonsDrawWhatTheirPartNearTheScreenDraws)
{
    constexpr int32_t M = 2147418112; // 2^31 - 2^16
    struct far_case {
        const char* what;
        std::vector<gpu_point> outline; // clockwise on the screen
    };
    const far_case cases[] = {
        {"a square around everything", {{-M, -M}, {M, -M}, {M, M}, {-M, M}}},
        {"below a line falling 1 in 2", {{-M, -1073706240}, {M, 1073711872}, {M, M}, {-M, M}}},
        {"above a line rising 1 in 4", {{-M, -M}, {M, -M}, {M, -536843648}, {-M, 536865408}}},
        {"below a line rising 1 in 4", {{-M, 536865408}, {M, -536843648}, {M, M}, {-M, M}}},
        {"right of a steep line", {{-536845824, -M}, {M, -M}, {M, M}, {536863232, M}}},
        {"left of a steep line", {{-M, -M}, {536867328, -M}, {-536841728, M}, {-M, M}}},
        {"two edges meeting 2^21 tiles to the left",
         {{-536870656, -134213632}, {2147418368, 536858624}, {2147418368, 536899583}}},
        {"a wedge from the screen to the right", {{5120, 4096}, {2147480576, 536872960}, {2147480576, 1073741824}}},
        {"a wedge from the screen upwards", {{16384, 12288}, {-536854528, -2147471360}, {-268419072, -2147471360}}},
    };
    struct picture {
        std::vector<uint8_t> pixels;
        std::vector<bool> open;
    };
    auto take = [](auto& c) {
        picture p{surface_copy(), {}};
        for (int y = 0; y < SH; y++)
            for (int x = 0; x < SW; x++)
                p.open.push_back(gpu_pixel_open(c, x, y) != 0);
        return p;
    };
    call(GPU_VP_SETUP_AT, {0, SW, SH, 64, 575, 40, 439});
    auto large = large_grid();
    gpu_viewport_setup(*large, 0, SW, SH, 64, 575, 40, 439);
    for (const far_case& k : cases) {
        const std::vector<gpu_point> near = clip_to_large_grid(k.outline);
        ASSERT_LE(near.size(), size_t(PK_POLY_MAX)) << k.what;
        for (uint32_t view : {2u, 0u}) {
            new_frame();
            call(GPU_VP_SELECT_AT, {view});
            draw(spoly(RED, k.outline));
            const picture far = take(G);
            EXPECT_NE(std::count(far.open.begin(), far.open.end(), false), 0) << k.what << ", viewport " << view;

            g_fill(SURFACE, 0, size_t(PITCH) * SH);
            gpu_viewport_select(*large, 2);
            gpu_frame_begin(*large);
            gpu_viewport_select(*large, view);
            const bytes b = spoly(RED, near);
            uint8_t packet[GPU_PACKET_BYTES] = {};
            memcpy(packet, b.data(), b.size());
            gpu_dispatch(*large, packet);
            const picture cut = take(*large);
            EXPECT_TRUE(far.pixels == cut.pixels) << k.what << ", viewport " << view;
            EXPECT_TRUE(far.open == cut.open) << k.what << ", viewport " << view;
        }
        call(GPU_VP_SELECT_AT, {2});
    }
}

TEST(RasterColours, ConvertToTheTargetFormat)
{
    EXPECT_EQ(gpu_rgb24_to_16(1, 0xFFFFFF), 0xFFFF);
    EXPECT_EQ(gpu_rgb24_to_16(0, 0xFFFFFF), 0x7FFF);
    EXPECT_EQ(gpu_rgb24_to_16(2, 0xFFFFFF), 0);
    EXPECT_EQ(gpu_rgb24_to_16(1, 0x08040F), 0x0821);
    EXPECT_EQ(gpu_rgb24_to_16(0, 0x08080F), 0x0421);
    EXPECT_EQ(gpu_rgb_to_16(1, 0x08, 0x04, 0x0F), 0x0821);
    EXPECT_EQ(gpu_rgb_to_16(0, 0x08, 0x08, 0x0F), 0x0421);
    EXPECT_EQ(gpu_rgb_to_16(3, 0xFF, 0xFF, 0xFF), 0);
}

// The large grid is the same code: a frame drawn by it matches the native one.
TEST_F(RasterPackets, LargeGridDrawsTheSamePixels)
{
    const bytes frame[] = {rect(RED24, 10, 10, 50, 30), flat(0x20, GREEN24, {{100, 100}, {200, 120}, {130, 220}}),
                           rect(BLUE24, 30, 20, 150, 150), flat(0x40, RED24, {{0, 400}, {639, 479}}),
                           poly(0x1234, 5, {{300, 300}, {400, 310}, {420, 400}, {350, 460}, {290, 380}})};
    for (const bytes& b : frame)
        draw(b);
    auto native = surface_copy();

    g_fill(SURFACE, 0, size_t(PITCH) * SH);
    auto hi = large_grid();
    gpuhi_context& c = *hi;
    for (const bytes& b : frame) {
        uint8_t view[GPU_PACKET_BYTES] = {};
        memcpy(view, b.data(), b.size());
        gpu_dispatch(c, view);
    }
    EXPECT_EQ(surface_copy(), native);
}

} // namespace
} // namespace packets_test
} // namespace raster_test
