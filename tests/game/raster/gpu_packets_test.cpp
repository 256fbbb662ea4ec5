/*
 * Draws small hand-built packets through the guest's entry points and compares the surface, pixel
 * by pixel, with a rule that gives the colour due at each position. The tests share two pieces of
 * state: the surface and the open masks, in which a drawn pixel is closed to later packets until
 * the next frame begins. The order of the draws inside a test is therefore part of what it checks.
 * The last tests leave the guest path: one calls the colour conversions directly, the other
 * repeats a frame in a large-grid context and expects the same bytes.
 */
#include "game/raster/gpu_packets.h"

#include "game/raster/gpu_fill.h"
#include "game/raster/gpu_grid.h"
#include "raster_fixture.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace raster_test {
namespace {

using RasterPackets = Raster;

std::vector<uint8_t> surface_copy()
{
    std::vector<uint8_t> s(size_t(PITCH) * SH);
    g_read(SURFACE, s.data(), s.size());
    return s;
}

// Both steps are needed before a second drawing: the fill clears only the pixels, and without the
// frame start the masks would still hold the first drawing's pixels closed.
void new_frame()
{
    g_fill(SURFACE, 0, size_t(PITCH) * SH);
    call(A_FRAME_BEGIN);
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
            // The cross product over the edge length is the signed distance from the pixel's
            // centre to the edge, positive inside for this clockwise order with y downwards. The
            // smallest of the three decides: for the first edge, pixel (150, 150) gives (100 *
            // 50.5 - 20 * 50.5) / 102, about 39.6.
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
    // The cross product is 11400, so the area is 5700 pixels. The checks above would let every
    // edge sit almost a pixel too far out, which adds about 348 pixels along this outline; the
    // count catches that.
    EXPECT_NEAR(drawn, 0.5 * (100 * 120 - 20 * 30), 300);
}

// The semi-transparency bit has no effect on the flat kinds.
TEST_F(RasterPackets, SemiTransparentFlatKindsDrawLikeTheOpaqueOnes)
{
    const bytes tri = flat(0x20, GREEN24, {{300, 50}, {420, 90}, {310, 200}});
    bytes semi = tri;
    // Byte 7 of a packet holds its command, so this turns 0x20 into 0x22 and leaves colour and
    // points alone.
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
    // With y downwards, going from (10, 10) down to (10, 60) and then to (60, 10) turns
    // counter-clockwise.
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
                  // The red test comes first because the overlap, x and y from 30 to 49, belongs
                  // to the packet drawn first.
                  if (in_rect(x, y, 10, 10, 50, 50))
                      return RED;
                  return in_rect(x, y, 30, 30, 90, 70) ? BLUE : 0;
              }),
              0);
}

TEST_F(RasterPackets, FlatPolygonTakesAtMostEightVerticesAndItsOwnColourWord)
{
    // Twelve claimed, eight given: a rectangle traced through eight points.
    draw(poly(0x1234, 12, {{20, 20}, {40, 20}, {60, 20}, {60, 40}, {60, 60}, {40, 60}, {20, 60}, {20, 40}}));
    EXPECT_EQ(mismatches([](int x, int y) { return in_rect(x, y, 20, 20, 60, 60) ? 0x1234 : 0; }), 0);

    // A count of zero draws nothing, yet the packet's colour word is still stored.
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
    // Both ends are drawn. Here y rises by a third per column, 0, 0.33, 0.67, 1, and lands on rows
    // 0, 0, 1, 1. The next line, with equal ends, still gives one pixel.
    draw(line(0x40, RED24, 0, 0, 3, 1));
    draw(line(0x42, GREEN24, 5, 5, 5, 5));
    bytes l50(20);
    l50[7] = 0x52;
    // In this kind the second point starts at byte 16, eight bytes after the first.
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
    // Command 0xC0 does not consult the open masks, so it replaces red pixels that the 0x40 line
    // had to leave.
    draw(flat(0xC0, BLUE24, {{0, 10}, {3, 10}}));
    for (int x = 0; x < 16; x++)
        EXPECT_EQ(px(x, 10), x < 4 ? BLUE : x < 8 ? RED : GREEN) << x;
}

TEST_F(RasterPackets, SinglePixelsAreTestedAndClaimedOnTheOpenMasks)
{
    // The answer is the pixel's bit within its tile row of eight, not a plain 1: for x = 13 it is
    // bit 5, or 32.
    EXPECT_EQ(call(A_PIXEL_OPEN, {13, 21}), 1u << (13 & 7));
    call(A_PIXEL_TAKE, {13, 21});
    EXPECT_EQ(call(A_PIXEL_OPEN, {13, 21}), 0u);
    EXPECT_NE(call(A_PIXEL_OPEN, {12, 21}), 0u);
    EXPECT_NE(call(A_PIXEL_OPEN, {13, 22}), 0u);
    // The rectangle covers exactly 2 x 2 tiles of 8 x 8 pixels, so even a tile that lies wholly
    // inside it must be filled around the claimed pixel.
    draw(rect(RED24, 8, 16, 24, 32));
    EXPECT_EQ(px(13, 21), 0); // a claimed pixel stays as it was
    EXPECT_EQ(px(12, 21), RED);
    EXPECT_EQ(call(A_PIXEL_OPEN, {12, 21}), 0u);
    EXPECT_EQ(call(A_PIXEL_OPEN, {100000, 100000}), 0u); // outside the grid: never open
}

TEST_F(RasterPackets, KindsOutsideTheTableOnlyAdvanceTheSequence)
{
    // Apart from the command byte the packet is a valid rectangle, so a kind drawn by mistake
    // would show on the surface.
    for (uint8_t command : {0x30, 0x60, 0xE0}) {
        uint32_t seq = g_rd32(0x4e85d4);
        bytes b = rect(RED24, 0, 0, 100, 100);
        b[7] = command;
        draw(b);
        EXPECT_EQ(g_rd32(0x4e85d4), seq + 1);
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
    // Row 100 has bytes 0 to 4: pixels 0 and 1 take the first four, and the last byte of memory
    // must stay zero because half a pixel is not written.
    EXPECT_EQ(g_rd8(GUEST_SIZE - 1), 0);

    // The raw line is used because the rectangle has already claimed this row; a 0x40 line would
    // leave it red.
    draw(flat(0xC0, GREEN24, {{0, 100}, {639, 100}}));
    EXPECT_EQ(at(1, 100), GREEN);
    EXPECT_EQ(g_rd8(GUEST_SIZE - 1), 0);
}

TEST_F(RasterPackets, PacketAtTheEndOfGuestMemoryReadsZerosPastIt)
{
    // Only the head and the first point fit: the second point reads (0, 0).
    bytes b = flat(0x40, RED24, {{5, 3}});
    // The packet is placed by hand so that its last byte is the last byte of guest memory, and it
    // is dispatched by address.
    const uint32_t at = GUEST_SIZE - uint32_t(b.size());
    g_write(at, b.data(), b.size());
    call(A_DISPATCH, {at});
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
    // The 16 rows below the surface are cleared so that a stray write shows. They take in the
    // overrun of the vertical line, which ends at y = 490, 11 rows past the last one.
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

TEST(RasterColours, ConvertToTheTargetFormat)
{
    EXPECT_EQ(gpu_rgb24_to_16(1, 0xFFFFFF), 0xFFFF);
    EXPECT_EQ(gpu_rgb24_to_16(0, 0xFFFFFF), 0x7FFF);
    EXPECT_EQ(gpu_rgb24_to_16(2, 0xFFFFFF), 0);
    // In mode 1 the lanes keep 5, 6 and 5 bits, so 0x08, 0x04 and 0x0F each become 1: 0x0800 +
    // 0x0020 + 0x0001. The low bits are dropped, not rounded: 0x0F gives 1. Mode 0 keeps 5 bits
    // per lane, and modes 2 and 3 give 0.
    EXPECT_EQ(gpu_rgb24_to_16(1, 0x08040F), 0x0821);
    EXPECT_EQ(gpu_rgb24_to_16(0, 0x08080F), 0x0421);
    EXPECT_EQ(gpu_rgb_to_16(1, 0x08, 0x04, 0x0F), 0x0821);
    EXPECT_EQ(gpu_rgb_to_16(0, 0x08, 0x08, 0x0F), 0x0421);
    EXPECT_EQ(gpu_rgb_to_16(3, 0xFF, 0xFF, 0xFF), 0);
}

// The large grid is the same code: a frame drawn by it matches the native one.
TEST_F(RasterPackets, LargeGridDrawsTheSamePixels)
{
    // The packets overlap on purpose: the blue rectangle meets the first two and the polygon meets
    // the line, so both grids must also agree on which pixels are already closed.
    const bytes frame[] = {rect(RED24, 10, 10, 50, 30), flat(0x20, GREEN24, {{100, 100}, {200, 120}, {130, 220}}),
                           rect(BLUE24, 30, 20, 150, 150), flat(0x40, RED24, {{0, 400}, {639, 479}}),
                           poly(0x1234, 5, {{300, 300}, {400, 310}, {420, 400}, {350, 460}, {290, 380}})};
    for (const bytes& b : frame)
        draw(b);
    auto native = surface_copy();

    // Clearing the pixels is enough here, since the new context has open masks of its own.
    g_fill(SURFACE, 0, size_t(PITCH) * SH);
    auto hi = std::make_unique<gpuhi_context>();
    gpuhi_context& c = *hi;
    c.regs.pixel_mode = 1;
    gpu_init(c, 1, nullptr, nullptr);
    gpu_set_pitch(c, PITCH);
    gpu_viewport_setup(c, 0, SW, SH, 0, SW - 1, 0, SH - 1);
    gpu_viewport_select(c, 2);
    gpu_frame_begin(c);
    c.target = g_ptr(SURFACE);
    // The room is the number of bytes from the target to the end of guest memory.
    c.target_room = GUEST_SIZE - SURFACE;
    c.target_pitch = PITCH;
    for (const bytes& b : frame) {
        // The view is zeroed so that fields past the end of a short packet read as zero. A packet
        // must not be longer than GPU_PACKET_BYTES, because its whole length is copied.
        uint8_t view[GPU_PACKET_BYTES] = {};
        memcpy(view, b.data(), b.size());
        gpu_dispatch(c, view);
    }
    EXPECT_EQ(surface_copy(), native);
}

} // namespace
} // namespace raster_test
