/*
 * Exercises surface copies, fills, flips and device contexts by calling surface methods through
 * guest objects, then comparing the resulting pixels with pictures worked out by hand or by a
 * plain reference loop. The Blit fixture has a screenshot written at every present, so the mere
 * existence of that file tells whether a call showed anything. SurfaceDc repeats GDI drawing for
 * two 16-bit pixel forms, and BlitReports swaps the internal-scale layer for doubles that record
 * what they are handed. Those doubles write into one global record, so it is cleared before use
 * and the hooks are taken out again afterwards.
 */
#include "host/dx/dx_blit.h"

#include "kit/dx.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "kit/env.h"
#include "mkgame/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace dx_blit_test {
namespace {

using namespace dxkit;
using picture_rows = std::vector<std::vector<uint16_t>>;

struct Blit : Dx {
    std::string shot;
    void SetUp() override
    {
        // A screenshot at every present shows whether something was presented.
        shot = env.root.file("every.bmp");
        // These are set before the base SetUp runs. A test that changes KX5_INTERNAL_SCALE later
        // has to call settings_reset() after it for the new value to count.
        env.set("KX5_SCALE", "1");
        env.set("KX5_SHOT", shot.c_str());
        env.set("KX5_SHOT_FRAME", "-1");
        Dx::SetUp();
    }
    // Builds the effects record in guest memory and returns its guest address. The first word
    // holds the record's own size, 100 bytes, and apart from that only the fill colour is written.
    uint32_t fx(uint32_t colour)
    {
        uint32_t a = alloc(100);
        g_wr32(a, 100);
        g_wr32(a + DDBLTFX_dwFillColor, colour);
        return a;
    }
    // Gives the surface an inclusive colour-key range and returns the same surface. Setting the
    // key alone changes no copy: each call still has to ask for keying through its flags.
    uint32_t key(uint32_t surf, uint16_t low, uint16_t high)
    {
        EXPECT_EQ(call(surf, S_SET_COLOR_KEY, {8, words({low, high})}), DX_OK);
        return surf;
    }
    uint32_t filled(int32_t w, int32_t h, uint16_t v)
    {
        uint32_t s = offscreen(w, h);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                put(s, x, y, v);
        return s;
    }
    // Source pixels numbered 1, 2, 3 ... row by row.
    uint32_t numbered(int32_t w, int32_t h)
    {
        uint32_t s = offscreen(w, h);
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                put(s, x, y, uint16_t(1 + y * w + x));
        // Numbering starts at 1 so that a 0 in a target filled with 0 means that nothing was
        // copied there. In a 5 x 2 source the second row starts at 1 + 1 * 5 + 0 = 6.
        return s;
    }
};

TEST_F(Blit, StretchRepeatsEachSourcePixel)
{
    uint32_t src = numbered(2, 2), dst = filled(4, 4, 0);
    // The words of a Blt are target rectangle, source, source rectangle, flags and effects; a zero
    // rectangle stands for the whole surface. Target column c reads source column c * 2 / 4, so
    // columns 0 to 3 read 0, 0, 1, 1.
    EXPECT_EQ(call(dst, S_BLT, {0, src, 0, 0, 0}), DX_OK);
    EXPECT_EQ(picture(dst), (picture_rows{{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}}));
    // Shrinking takes every other pixel.
    uint32_t small = filled(2, 2, 0);
    EXPECT_EQ(call(small, S_BLT, {0, numbered(4, 4), 0, 0, 0}), DX_OK);
    // Columns 0 and 1 read source columns 0 and 2, and rows do the same, so the second row starts
    // with 1 + 2 * 4 = 9.
    EXPECT_EQ(picture(small), (picture_rows{{1, 3}, {9, 11}}));
}

TEST_F(Blit, KeyedCopiesSkipTheKeyRange)
{
    // Both ends of a key range belong to it: 5..10 drops 5, 7 and 10 but keeps 4 and 11. A dropped
    // pixel leaves the target's 0xaaaa showing, a value that does not occur in the source.
    struct {
        uint16_t low, high;
        bool blt_fast;
        uint32_t flags; // Blt flags, or BltFast trans
        std::vector<uint16_t> want;
    } cases[] = {
        {0, 0, false, DDBLT_KEYSRC, {0xaaaa, 4, 5, 7, 10, 11}},
        {5, 10, false, DDBLT_KEYSRC, {0, 4, 0xaaaa, 0xaaaa, 0xaaaa, 11}},
        {5, 10, false, 0, {0, 4, 5, 7, 10, 11}}, // the key is on, but not asked for
        {5, 10, true, DDBLTFAST_SRCCOLORKEY, {0, 4, 0xaaaa, 0xaaaa, 0xaaaa, 11}},
        {5, 10, true, 0, {0, 4, 5, 7, 10, 11}},
    };
    const uint16_t source[] = {0, 4, 5, 7, 10, 11};
    for (const auto& c : cases) {
        uint32_t src = offscreen(6, 1), dst = filled(6, 1, 0xaaaa);
        for (int x = 0; x < 6; x++)
            put(src, x, 0, source[x]);
        key(src, c.low, c.high);
        if (c.blt_fast)
            EXPECT_EQ(call(dst, S_BLTFAST, {0, 0, src, 0, c.flags}), DX_OK);
        else
            EXPECT_EQ(call(dst, S_BLT, {0, src, 0, c.flags, 0}), DX_OK);
        EXPECT_EQ(picture(dst)[0], c.want) << c.low << ".." << c.high << (c.blt_fast ? " BltFast" : " Blt");
    }
}

// A corner and a size, unlike the guest rectangles, which hold four edges. The fields are 64 bits
// wide so the products in the scaling below have ample room.
struct box {
    int64_t x, y, w, h;
};

// A copy done pixel by pixel, rows and columns in order, reading the source
// as it stands at each pixel: a copy within one surface sees its own writes.
void copy_by_pixel(picture_rows& to, const picture_rows& from, box d, box s, uint16_t low, uint16_t high)
{
    const int64_t to_w = int64_t(to[0].size()), to_h = int64_t(to.size());
    const int64_t from_w = int64_t(from[0].size()), from_h = int64_t(from.size());
    // Clipping moves only where the loops start and stop. Source positions are still measured from
    // the unclipped corner, so with d.x = -5 the first visible column, 0, reads source column 5.
    for (int64_t r = std::max<int64_t>(d.y, 0); r < std::min(d.y + d.h, to_h); r++)
        for (int64_t c = std::max<int64_t>(d.x, 0); c < std::min(d.x + d.w, to_w); c++) {
            // The division rounds down, and neither r - d.y nor c - d.x can be negative here.
            // Stretching 35 columns to 70 makes column 69 read 69 * 35 / 70 = 34. An empty target
            // box never reaches the division because its loop does not run.
            const int64_t sr = s.y + (r - d.y) * s.h / d.h, sc = s.x + (c - d.x) * s.w / d.w;
            // A position outside the source leaves the target pixel as it was; it is neither
            // cleared nor taken from the nearest edge.
            if (sr < 0 || sr >= from_h || sc < 0 || sc >= from_w)
                continue;
            const uint16_t v = from[size_t(sr)][size_t(sc)];
            // Copies what lies outside the inclusive range. When low is above high every value
            // passes one of the two tests, so such a range keys nothing.
            if (v < low || v > high)
                to[size_t(r)][size_t(c)] = v;
        }
}

// Rows long enough for whole vector registers and a tail, clipped on every
// side, overlapping within one surface and stretched, for key ranges at both
// ends of the pixel values and across the sign bit.
TEST_F(Blit, KeyedCopiesMatchACopyPixelByPixel)
{
    // 70 leaves a remainder of 6 when divided by 8, 16 or 32, so a row ends in a tail for each of
    // those group sizes.
    constexpr int32_t W = 70, H = 5;
    const struct {
        // A signed comparison would put 0x8100 below 0x7fff and get the third range wrong. The
        // last range covers every value, so a copy under it must leave the target untouched.
        uint16_t low, high;
    } keys[] = {{0, 0}, {5, 10}, {0x7fff, 0x8100}, {0xfffe, 0xffff}, {0, 0xffff}};
    const struct {
        const char* what;
        bool same;      // within the source surface
        bool blt_fast;  // BltFast to d's corner, else Blt from s to d
        // In the BltFast rows d must have the same size as s: the call receives only d's corner,
        // while the reference copy uses the whole box.
        box d, s;
    } shapes[] = {
        {"whole surface", false, false, {0, 0, W, H}, {0, 0, W, H}},
        {"past the left and top", false, true, {-5, -1, W, H}, {0, 0, W, H}},
        {"past the right and bottom", false, true, {37, 2, W, H}, {0, 0, W, H}},
        {"source past its left", false, false, {0, 0, 63, H}, {-3, 0, 63, H}},
        {"stretched", false, false, {0, 0, W, H}, {0, 0, 35, 3}},
        {"one surface, a pixel right", true, true, {1, 0, W - 1, H}, {0, 0, W - 1, H}},
        {"one surface, nine pixels left", true, true, {0, 0, W - 9, H}, {9, 0, W - 9, H}},
        {"one surface, a row down", true, true, {0, 1, W, H - 1}, {0, 0, W, H - 1}},
        {"one surface, a row up and 3 right", true, true, {3, 0, W - 3, H - 1}, {0, 1, W - 3, H - 1}},
    };
    // The values sit on the ends of the key ranges and just beside them, so an end that is off by
    // one changes the picture.
    const uint16_t values[] = {0, 4, 5, 7, 10, 11, 0x7ffe, 0x7fff, 0x8000, 0x8100, 0x8101, 0xfffe, 0xffff};
    picture_rows source(H), target(H);
    for (int32_t y = 0; y < H; y++)
        for (int32_t x = 0; x < W; x++) {
            // 5 and 13 share no factor, so any 13 neighbouring pixels of a row hold each value
            // once. Row 0 begins with indices 0, 5, 10, 2, which mixes keyed and copied pixels
            // within short runs. The 3 * y term shifts the pattern from row to row.
            source[size_t(y)].push_back(values[(5 * x + 3 * y) % 13]);
            // Every target pixel is different, since x stays below 128, and the range 0x4000 to
            // 0x4245 contains none of the source values. A pixel wrongly written or wrongly
            // skipped therefore cannot pass unnoticed.
            target[size_t(y)].push_back(uint16_t(0x4000 + 128 * y + x));
        }
    const uint32_t src = offscreen(W, H), dst = offscreen(W, H);
    for (const auto& shape : shapes)
        for (const auto& k : keys) {
            const uint32_t to = shape.same ? src : dst;
            // Restored for every case, because the copies within one surface overwrite their own
            // source.
            set_picture(src, source);
            if (!shape.same)
                set_picture(dst, target);
            picture_rows want = shape.same ? source : target;
            // For one surface the reference reads from the picture it is writing. Moving a pixel
            // right, column 2 reads what column 1 has just received, so keyed copies are expected
            // to run forward and repeat pixels. The unkeyed overlapping copies tested further down
            // must not do that.
            copy_by_pixel(want, shape.same ? want : source, shape.d, shape.s, k.low, k.high);
            key(src, k.low, k.high);
            const uint32_t from = rect(int32_t(shape.s.x), int32_t(shape.s.y), int32_t(shape.s.x + shape.s.w),
                                       int32_t(shape.s.y + shape.s.h));
            if (shape.blt_fast)
                EXPECT_EQ(call(to, S_BLTFAST, {uint32_t(shape.d.x), uint32_t(shape.d.y), src, from, DDBLTFAST_SRCCOLORKEY}),
                          DX_OK);
            else
                EXPECT_EQ(call(to, S_BLT, {rect(int32_t(shape.d.x), int32_t(shape.d.y), int32_t(shape.d.x + shape.d.w),
                                                int32_t(shape.d.y + shape.d.h)),
                                           src, from, DDBLT_KEYSRC, 0}),
                          DX_OK);
            EXPECT_EQ(picture(to), want) << shape.what << ", key " << k.low << ".." << k.high;
        }
    // SetColorKey never leaves an empty range, but the copy takes one as keying nothing.
    set_picture(src, source);
    set_picture(dst, target);
    // Calls the copy directly, since the surface method cannot produce the range 10..5. A 7 is
    // below 10 and is therefore copied, although it lies between the two numbers.
    dd_copy(rec(dst), {0, 0, W, H}, rec(src), {0, 0, W, H}, true, 10, 5);
    EXPECT_EQ(picture(dst), source);
}

TEST_F(Blit, NegativePositionsLeaveOutWhatFallsOff)
{
    uint32_t src = numbered(5, 2), dst = filled(4, 3, 0);
    // Guest words are unsigned, so a negative position travels as its two's complement. At x = -3
    // source columns 3 and 4 land on columns 0 and 1, giving 4, 5 and 9, 10.
    EXPECT_EQ(call(dst, S_BLTFAST, {uint32_t(-3), 0, src, 0, 0}), DX_OK);
    EXPECT_EQ(picture(dst), (picture_rows{{4, 5, 0, 0}, {9, 10, 0, 0}, {0, 0, 0, 0}}));
    dst = filled(4, 3, 0);
    EXPECT_EQ(call(dst, S_BLTFAST, {2, uint32_t(-1), src, rect(0, 0, 5, 2), 0}), DX_OK);
    EXPECT_EQ(picture(dst), (picture_rows{{0, 0, 6, 7}, {0, 0, 0, 0}, {0, 0, 0, 0}}));
    // A source rectangle reaching outside its surface copies only what exists.
    dst = filled(4, 3, 0);
    // The sizes match, so nothing is scaled: target column 0 would read source column -1 and row 2
    // would read row 2 of a source with two rows. Both keep their 0.
    EXPECT_EQ(call(dst, S_BLT, {rect(0, 0, 3, 3), src, rect(-1, 0, 2, 3), 0, 0}), DX_OK);
    EXPECT_EQ(picture(dst), (picture_rows{{0, 1, 2, 0}, {0, 6, 7, 0}, {0, 0, 0, 0}}));
}

TEST_F(Blit, OverlappingCopiesWithinOneSurface)
{
    uint32_t s = numbered(3, 3);
    EXPECT_EQ(call(s, S_BLT, {rect(0, 1, 3, 3), s, rect(0, 0, 3, 2), 0, 0}), DX_OK);
    EXPECT_EQ(picture(s), (picture_rows{{1, 2, 3}, {1, 2, 3}, {4, 5, 6}})); // shifted down, not smeared
    s = numbered(3, 3);
    EXPECT_EQ(call(s, S_BLTFAST, {0, 0, s, rect(0, 1, 3, 3), 0}), DX_OK);
    EXPECT_EQ(picture(s), (picture_rows{{4, 5, 6}, {7, 8, 9}, {7, 8, 9}}));
    s = numbered(3, 3);
    EXPECT_EQ(call(s, S_BLTFAST, {1, 0, s, rect(0, 0, 2, 3), 0}), DX_OK);
    // Column 2 receives the original column 1. Had the copy read its own writes, the first row
    // would be 1, 1, 1.
    EXPECT_EQ(picture(s), (picture_rows{{1, 1, 2}, {4, 4, 5}, {7, 7, 8}}));
}

TEST_F(Blit, ColourFillsAreClippedToTheSurface)
{
    // Edges are left, top, right, bottom, with right and bottom excluded. Reversed edges fill
    // nothing. The widest case spans 2^32 - 1 columns, more than a signed 32-bit width can hold,
    // so the edges have to be clipped before a width is formed from them.
    struct {
        int32_t l, t, r, b;
        picture_rows want;
    } cases[] = {
        {1, 1, 2, 3, {{0, 0, 0}, {0, 7, 0}, {0, 7, 0}}},
        {-2, 2, 9, 9, {{0, 0, 0}, {0, 0, 0}, {7, 7, 7}}},
        {3, 0, 5, 3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {2, 2, 1, 1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}},
        {INT_MAX, INT_MAX, INT_MIN, INT_MIN, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const auto& c : cases) {
        // The second surface is allocated right after the one being filled and must stay 0, so
        // that a write running past the first one's pixels can be caught.
        uint32_t s = filled(3, 3, 0), after = filled(3, 3, 0);
        // The colour is wider than a pixel: only the low 16 bits of 0x10007 are stored, which
        // gives 7.
        EXPECT_EQ(call(s, S_BLT, {rect(c.l, c.t, c.r, c.b), 0, 0, DDBLT_COLORFILL, fx(0x10007)}), DX_OK);
        EXPECT_EQ(picture(s), c.want) << c.l << "," << c.t << "," << c.r << "," << c.b;
        EXPECT_EQ(picture(after), (picture_rows{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    }
}

TEST_F(Blit, RectanglesOutsideTheSurfaceNeverWritePastItsPixels)
{
    const int32_t edges[][4] = {{2, 2, 40, 40}, {-40, -40, 5, 5}, {0, 0, INT_MAX, 3}, {INT_MIN, 0, INT_MAX, INT_MAX},
                                {3, 0, 9, 3}, {0, 5, 3, 9}};
    for (const auto& e : edges) {
        uint32_t src = numbered(3, 3), dst = filled(3, 3, 0), after = filled(3, 3, 0);
        uint32_t r = rect(e[0], e[1], e[2], e[3]);
        // The same rectangle serves as target, then as source, then as both corner and source of a
        // BltFast. Each call must succeed; the test leaves open what dst ends up holding and
        // checks only its neighbour.
        EXPECT_EQ(call(dst, S_BLT, {r, src, 0, 0, 0}), DX_OK);
        EXPECT_EQ(call(dst, S_BLT, {0, src, r, 0, 0}), DX_OK);
        EXPECT_EQ(call(dst, S_BLTFAST, {uint32_t(e[0]), uint32_t(e[1]), src, r, 0}), DX_OK);
        EXPECT_EQ(picture(after), (picture_rows{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}})) << e[0] << "," << e[1];
    }
}

TEST_F(Blit, BadArgumentsAreRefused)
{
    // The released surface keeps its old guest address, so the calls below pass a stale pointer
    // both as source and as the object itself. A live object that is not a surface, dd, is refused
    // as well.
    uint32_t s = filled(2, 2, 0), dead = filled(2, 2, 0);
    call(dead, RELEASE);
    EXPECT_EQ(call(s, S_BLT, {0, dead, 0, 0, 0}), DX_E_INVALIDARG);
    EXPECT_EQ(call(s, S_BLTFAST, {0, 0, dead, 0, 0}), DX_E_INVALIDARG);
    EXPECT_EQ(call(s, S_BLTFAST, {0, 0, dd, 0, 0}), DX_E_INVALIDARG);
    EXPECT_EQ(call(dead, S_BLT, {0, s, 0, 0, 0}), DX_E_INVALIDARG);
    EXPECT_EQ(call(s, S_BLT, {0, 0, 0, DDBLT_COLORFILL, 0}), DX_E_INVALIDARG);
    EXPECT_EQ(call(s, S_FLIP, {0, 0}), DX_E_INVALIDARG);
    testing::internal::CaptureStderr();
    // A Blt with neither source nor fill succeeds and only logs. The message is printed once per
    // distinct text, so the repeated flags add nothing while the different flags add a second
    // message.
    EXPECT_EQ(call(s, S_BLT, {0, 0, 0, 0x1000000, 0}), DX_OK);
    EXPECT_EQ(call(s, S_BLT, {0, 0, 0, 0x1000000, 0}), DX_OK);
    EXPECT_EQ(call(s, S_BLT, {0, 0, 0, 0, 0}), DX_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kx5 host: IDirectDrawSurface::Blt: flags 01000000 without a source (ignored)\n"
              "kx5 host: IDirectDrawSurface::Blt: flags 00000000 without a source (ignored)\n");
}

TEST_F(Blit, FlipExchangesPixelBlocksAndPresents)
{
    uint32_t front = primary(2);
    uint32_t b1 = back_of(front);
    uint32_t out = alloc(4);
    // The second back buffer is reached from the first one, as the surfaces hang together in a
    // chain.
    call(b1, S_GET_ATTACHED, {words({0}), out});
    uint32_t b2 = g_rd32(out);
    uint32_t pf = rec(front)->pixels, p1 = rec(b1)->pixels, p2 = rec(b2)->pixels;
    EXPECT_FALSE(kit::file_exists(shot));
    EXPECT_EQ(call(front, S_FLIP, {0, 0}), DX_OK);
    EXPECT_TRUE(kit::file_exists(shot));
    // The surface objects stay where they are and only their pixel addresses move round: front
    // takes the first back buffer's, that one takes the second's, and the second takes the
    // front's. With three surfaces, three flips bring every address back.
    EXPECT_EQ(rec(front)->pixels, p1);
    EXPECT_EQ(rec(b1)->pixels, p2);
    EXPECT_EQ(rec(b2)->pixels, pf);
    call(front, S_FLIP, {0, 0});
    call(front, S_FLIP, {0, 0});
    EXPECT_EQ(rec(front)->pixels, pf);
    EXPECT_EQ(call(b1, S_FLIP, {0, 0}), DX_E_INVALIDARG); // only the front buffer flips
}

TEST_F(Blit, FillWithoutEffectsPresentsNothing)
{
    uint32_t front = primary(0);
    // The refused fill has to come first: once the valid fill has presented, the screenshot exists
    // and its absence can no longer be checked.
    EXPECT_EQ(call(front, S_BLT, {0, 0, 0, DDBLT_COLORFILL, 0}), DX_E_INVALIDARG);
    EXPECT_FALSE(kit::file_exists(shot));
    EXPECT_EQ(call(front, S_BLT, {rect(0, 0, 2, 2), 0, 0, DDBLT_COLORFILL, fx(5)}), DX_OK);
    EXPECT_TRUE(kit::file_exists(shot));
    EXPECT_EQ(get(front, 1, 1), 5);
}

TEST_F(Blit, WindowedPlayDrawsAtTheCornerAndGrowsTheShownExtent)
{
    uint32_t front = primary(0);
    ASSERT_EQ(rec(front)->width, 640);
    uint32_t src = numbered(2, 2);
    // The game aims at the window's place on the screen.
    EXPECT_EQ(call(front, S_BLT, {rect(300, 200, 302, 202), src, 0, 0, 0}), DX_OK);
    EXPECT_EQ(get(front, 0, 0), 1);
    EXPECT_EQ(get(front, 1, 1), 4);
    EXPECT_EQ(get(front, 300, 200), 0);
    // The shown extent reaches to the right and bottom edge of what was drawn, here 2 x 2 from the
    // corner. A BltFast keeps its position, so drawing at 100, 50 makes it 102 x 52.
    EXPECT_EQ(rec(front)->used_width, 2);
    EXPECT_EQ(rec(front)->used_height, 2);
    EXPECT_EQ(call(front, S_BLTFAST, {100, 50, src, 0, 0}), DX_OK);
    EXPECT_EQ(get(front, 100, 50), 1);
    EXPECT_EQ(rec(front)->used_width, 102);
    EXPECT_EQ(rec(front)->used_height, 52);
    call(front, S_BLTFAST, {0, 0, src, 0, 0}); // never shrinks
    EXPECT_EQ(rec(front)->used_width, 102);
    // Drawing past the surface shows no more than the surface.
    call(front, S_BLTFAST, {700, 600, src, 0, 0});
    EXPECT_EQ(rec(front)->used_width, 640);
    EXPECT_EQ(rec(front)->used_height, 480);
}

TEST_F(Blit, FullScreenPrimaryIsShownWhole)
{
    // Setting a display mode before the primary is created is what separates this case from the
    // windowed one.
    EXPECT_EQ(call(dd, DD_SET_MODE, {320, 240, 16}), DX_OK);
    uint32_t front = primary(1);
    EXPECT_EQ(call(front, S_BLTFAST, {0, 0, numbered(2, 2), 0, 0}), DX_OK);
    EXPECT_EQ(get(front, 0, 0), 1);
    EXPECT_EQ(rec(front)->used_width, 0); // the extent is a windowed matter
    EXPECT_TRUE(kit::file_exists(shot));
}

TEST_F(Blit, DeviceContextIsOneValuePerSurface)
{
    uint32_t s = filled(4, 4, 0), out = alloc(4);
    EXPECT_EQ(call(s, S_GET_DC, {out}), DX_OK);
    uint32_t dc = g_rd32(out);
    EXPECT_NE(dc, 0u);
    EXPECT_EQ(call(s, S_RELEASE_DC, {dc}), DX_OK);
    EXPECT_EQ(call(s, S_GET_DC, {out}), DX_OK);
    EXPECT_EQ(g_rd32(out), dc);
    // The refused call comes while the device context is still held, and it must not disturb it:
    // the release that follows succeeds.
    EXPECT_EQ(call(s, S_GET_DC, {0}), DX_E_INVALIDARG);
    EXPECT_EQ(call(s, S_RELEASE_DC, {dc}), DX_OK);
}

TEST_F(Blit, InternalScaleWithoutTheCompositionStillPresents)
{
    // Internal scale is on but no hooks are installed, so releasing the device context must leave
    // no snapshot behind and the primary must be presented without a composed frame.
    env.set("KX5_INTERNAL_SCALE", "2");
    settings_reset();
    uint32_t s = filled(4, 4, 0), out = alloc(4);
    EXPECT_EQ(call(s, S_GET_DC, {out}), DX_OK);
    put(s, 1, 1, 9);
    EXPECT_EQ(call(s, S_RELEASE_DC, {g_rd32(out)}), DX_OK);
    EXPECT_EQ(rec(s)->snapshot, nullptr);
    uint32_t front = primary(0);
    EXPECT_EQ(call(front, S_BLT, {0, s, 0, 0, 0}), DX_OK);
    EXPECT_TRUE(kit::file_exists(shot));
}

// GDI drawing through a surface's device-context value, in each 16-bit form.
struct surface_form {
    const char* pixel;
    // A COLORREF keeps red in its lowest byte, so 0x336699 has red 0x99, green 0x66 and blue 0x33.
    // In 565 these shrink to 19, 25 and 6, packed as 0x9B26; in 555 green becomes 12 and the
    // result is 0x4D86.
    uint16_t ink, paper, fill; // COLORREF 0x336699, white, 0xCC3311 packed
};

struct SurfaceDc : Blit, testing::WithParamInterface<surface_form> {
    static constexpr uint16_t BACK = 0x0841;
    void SetUp() override
    {
        // The pixel form has to be chosen before the base SetUp. The font is written into the
        // test's own directory, which KX5_DATA then names as the place of the game's data.
        env.set("KX5_PIXEL", GetParam().pixel);
        Blit::SetUp();
        env.set("KX5_DATA", env.root.path.c_str());
        ASSERT_TRUE(mkgame::write_vga_font(env.root.file("VGA8X8.FNT")));
    }
    uint64_t gdi(uint64_t (*fn)(const uint32_t*, int), std::vector<uint32_t> w) { return fn(w.data(), int(w.size())); }
    // The guest buffer is 32 bytes, so the text and its terminator must fit in that.
    uint32_t text(const char* t)
    {
        uint32_t a = alloc(32);
        g_strput(a, t, strlen(t) + 1);
        return a;
    }
    // Pixels of the surface outside every box keep BACK; inside, one of the given values.
    void expect_only(uint32_t s, const std::vector<std::vector<int32_t>>& boxes, std::vector<uint16_t> inside)
    {
        int wrong = 0;
        for (int32_t y = 0; y < rec(s)->height; y++)
            for (int32_t x = 0; x < rec(s)->width; x++) {
                bool in = false;
                for (const auto& b : boxes)
                    in = in || (x >= b[0] && x < b[2] && y >= b[1] && y < b[3]);
                uint16_t v = get(s, x, y);
                bool ok = in ? std::find(inside.begin(), inside.end(), v) != inside.end() : v == BACK;
                // Reports at most four wrong pixels per call, so that one misplaced box does not
                // flood the output.
                if (!ok && wrong++ < 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " = " << std::hex << v;
            }
    }
    int count(uint32_t s, uint16_t v)
    {
        int n = 0;
        for (const auto& row : picture(s))
            n += int(std::count(row.begin(), row.end(), v));
        return n;
    }
};

TEST_P(SurfaceDc, TextOutDrawsIntoTheSurfaceInItsPixelForm)
{
    uint32_t s = filled(64, 16, BACK), out = alloc(4);
    ASSERT_EQ(call(s, S_GET_DC, {out}), DX_OK);
    uint32_t dc = g_rd32(out);
    gdi(gdi_set_text_color, {dc, 0x336699});
    EXPECT_EQ(gdi(gdi_text_out, {dc, 10, 4, text("Hi"), 2}), 1u);
    EXPECT_EQ(call(s, S_RELEASE_DC, {dc}), DX_OK);
    // The default device context draws opaque: the text's box holds ink on white paper.
    int32_t right = 10 + mkgame::font_width('H') + 1 + mkgame::font_width('i') + 1;
    // Each letter takes its own width plus one column of spacing, which belongs to the opaque box
    // and is painted as paper.
    expect_only(s, {{10, 4, right, 4 + 11}}, {GetParam().ink, GetParam().paper});
    EXPECT_GT(count(s, GetParam().ink), 0);
    EXPECT_GT(count(s, GetParam().paper), 0);
    // Once released, the value draws nothing.
    auto before = picture(s);
    gdi(gdi_text_out, {dc, 30, 4, text("Hi"), 2});
    EXPECT_EQ(picture(s), before);
}

TEST_P(SurfaceDc, FillRectIsClippedToTheSurface)
{
    uint32_t s = filled(64, 16, BACK), out = alloc(4);
    ASSERT_EQ(call(s, S_GET_DC, {out}), DX_OK);
    uint32_t dc = g_rd32(out);
    uint32_t brush = uint32_t(gdi(gdi_create_solid_brush, {0xCC3311}));
    EXPECT_EQ(gdi(w32dlg_FillRect, {dc, rect(2, 1, 6, 3), brush}), 1u);
    // Only columns 60 to 63 and rows 14 and 15 exist, so 4 * 2 pixels are filled and the call
    // still returns 1.
    EXPECT_EQ(gdi(w32dlg_FillRect, {dc, rect(60, 14, 70, 20), brush}), 1u);
    EXPECT_EQ(call(s, S_RELEASE_DC, {dc}), DX_OK);
    expect_only(s, {{2, 1, 6, 3}, {60, 14, 64, 16}}, {GetParam().fill});
    EXPECT_EQ(count(s, GetParam().fill), 4 * 2 + 4 * 2);
}

INSTANTIATE_TEST_SUITE_P(Forms, SurfaceDc,
                         testing::Values(surface_form{"565", 0x9B26, 0xFFFF, 0x1199},
                                         surface_form{"555", 0x4D86, 0x7FFF, 0x08D9}),
                         [](const testing::TestParamInfo<surface_form>& i) {
                             // Test names may hold only letters, digits and underscores, which a
                             // form such as 565 with a prefix satisfies.
                             return std::string("Rgb") + i.param.pixel;
                         });

// What the presenter handed a stand-in for the internal-scale layer.
struct scale_calls {
    std::vector<std::vector<int32_t>> overwritten;
    int32_t composed_w = 0, composed_h = 0;
    bool give_frame = true;
    uint16_t frame[8 * 6] = {};
} scaled;

// Records the picture size it was asked to compose and always answers with an 8 x 6 frame. The
// pitch is in bytes: 8 pixels of 2 bytes make 16. The sizes are set even when no frame is
// returned.
const uint16_t* compose_double(const uint16_t*, int32_t width, int32_t height, int32_t, int32_t* out_w,
                               int32_t* out_h, int32_t* out_pitch)
{
    scaled.composed_w = width;
    scaled.composed_h = height;
    *out_w = 8;
    *out_h = 6;
    *out_pitch = 16;
    return scaled.give_frame ? scaled.frame : nullptr;
}

void overwritten_double(int32_t x, int32_t y, int32_t w, int32_t h, int32_t surf_w, int32_t surf_h)
{
    scaled.overwritten.push_back({x, y, w, h, surf_w, surf_h});
}

const dd_scale_hooks scale_doubles = {compose_double, overwritten_double};

TEST_F(Blit, InternalScaleHandsTheScalingLayerCoveredRectanglesAndThePicture)
{
    env.set("KX5_INTERNAL_SCALE", "2");
    settings_reset();
    scaled = {};
    dd_set_scale_hooks(&scale_doubles);
    uint32_t s = filled(4, 4, 0), out = alloc(4);
    EXPECT_EQ(call(s, S_GET_DC, {out}), DX_OK);
    put(s, 1, 2, 9);
    EXPECT_EQ(call(s, S_RELEASE_DC, {g_rd32(out)}), DX_OK);
    EXPECT_EQ(call(s, S_BLT, {rect(0, 0, 2, 3), numbered(2, 2), 0, 0, 0}), DX_OK);
    // The pixel at 1, 2 was put there without any drawing call, so the release has to find it from
    // the changed pixels and report a 1 x 1 rectangle. The Blt then reports its target rectangle.
    // Each entry ends with the surface's size.
    EXPECT_EQ(scaled.overwritten, (std::vector<std::vector<int32_t>>{{1, 2, 1, 1, 4, 4}, {0, 0, 2, 3, 4, 4}}));

    uint32_t front = primary(0);
    EXPECT_EQ(call(front, S_BLTFAST, {0, 0, numbered(3, 2), 0, 0}), DX_OK);
    EXPECT_EQ(scaled.composed_w, 3); // the shown extent of the windowed primary
    EXPECT_EQ(scaled.composed_h, 2);
    EXPECT_TRUE(kit::file_exists(shot));
    EXPECT_EQ(scaled.overwritten.size(), 2u); // drawing on the primary is composed, not reported
    // A composition that gives no frame leaves the picture to be shown as it is.
    scaled.give_frame = false;
    // The earlier present left its screenshot behind; without removing it the next check would
    // pass even if nothing were shown.
    std::remove(shot.c_str());
    EXPECT_EQ(call(front, S_BLTFAST, {0, 0, numbered(3, 2), 0, 0}), DX_OK);
    EXPECT_TRUE(kit::file_exists(shot));
    dd_set_scale_hooks(nullptr);
}

// Puts the doubles in place for every test of the group and takes them out afterwards, since the
// hooks outlive a single test.
struct BlitReports : Blit {
    void SetUp() override
    {
        Blit::SetUp();
        env.set("KX5_INTERNAL_SCALE", "2");
        settings_reset();
        scaled = {};
        dd_set_scale_hooks(&scale_doubles);
    }
    void TearDown() override { dd_set_scale_hooks(nullptr); }
};

TEST_F(BlitReports, TwoDimensionalDrawingReportsTheRectangleItCovered)
{
    using reports = std::vector<std::vector<int32_t>>;
    uint32_t front = primary(0);
    struct Case {
        const char* what;
        std::function<void(uint32_t dst)> draw; // on a fresh 4 x 4 surface
        // Rectangles are expected as the call gave them, not clipped: edges -2, 1, 3, 9 become x
        // -2, y 1, width 5 and height 8 on a 4 x 4 surface. An empty list means that the call must
        // report nothing.
        reports want; // x, y, width, height, surface width, surface height
    } cases[] = {
        {"fill, as given", [&](uint32_t d) { call(d, S_BLT, {rect(-2, 1, 3, 9), 0, 0, DDBLT_COLORFILL, fx(7)}); },
         {{-2, 1, 5, 8, 4, 4}}},
        {"copy without rectangles", [&](uint32_t d) { call(d, S_BLT, {0, numbered(2, 2), 0, 0, 0}); },
         {{0, 0, 4, 4, 4, 4}}},
        {"stretch", [&](uint32_t d) { call(d, S_BLT, {rect(1, 1, 3, 3), numbered(3, 3), 0, 0, 0}); },
         {{1, 1, 2, 2, 4, 4}}},
        {"no source", [&](uint32_t d) { call(d, S_BLT, {rect(0, 2, 1, 3), 0, 0, 0, 0}); }, {{0, 2, 1, 1, 4, 4}}},
        {"fill without fx", [&](uint32_t d) { call(d, S_BLT, {0, 0, 0, DDBLT_COLORFILL, 0}); }, {}},
        {"fast, off the left",
         [&](uint32_t d) { call(d, S_BLTFAST, {uint32_t(-3), 2, numbered(3, 3), rect(0, 0, 2, 1), 0}); },
         {{-3, 2, 2, 1, 4, 4}}},
        {"fast, whole source", [&](uint32_t d) { call(d, S_BLTFAST, {1, 1, numbered(3, 2), 0, 0}); },
         {{1, 1, 3, 2, 4, 4}}},
        {"device context, two pixels",
         [&](uint32_t d) {
             uint32_t out = alloc(4);
             call(d, S_GET_DC, {out});
             // Two separate pixels, at 0, 3 and 2, 1, yield one report of the box around both:
             // columns 0 to 2 and rows 1 to 3.
             put(d, 0, 3, 1);
             put(d, 2, 1, 1);
             call(d, S_RELEASE_DC, {g_rd32(out)});
         },
         {{0, 1, 3, 3, 4, 4}}},
        {"device context, nothing drawn",
         [&](uint32_t d) {
             uint32_t out = alloc(4);
             call(d, S_GET_DC, {out});
             call(d, S_RELEASE_DC, {g_rd32(out)});
         },
         {}},
        {"release without a device context", [&](uint32_t d) { call(d, S_RELEASE_DC, {0}); }, {}},
        {"onto the primary", [&](uint32_t) { call(front, S_BLTFAST, {0, 0, numbered(2, 2), 0, 0}); }, {}},
    };
    for (const Case& c : cases) {
        uint32_t d = filled(4, 4, 0);
        // Cleared after the surface is prepared, so only the drawing itself is compared.
        scaled.overwritten.clear();
        c.draw(d);
        EXPECT_EQ(scaled.overwritten, c.want) << c.what;
    }
    // Without internal scale nothing is reported.
    env.set("KX5_INTERNAL_SCALE", "1");
    settings_reset();
    scaled.overwritten.clear();
    // The doubles are still installed here, so the setting alone has to silence the reports.
    for (const Case& c : cases)
        c.draw(filled(4, 4, 0));
    EXPECT_EQ(scaled.overwritten, reports{});
}

TEST_F(BlitReports, GdiFillThroughTheDeviceContextIsReportedAtRelease)
{
    uint32_t s = filled(8, 8, 0), out = alloc(4);
    ASSERT_EQ(call(s, S_GET_DC, {out}), DX_OK);
    // White differs from the surface's 0, so the fill really changes pixels. The release reports
    // edges 2, 3, 5, 4 as a rectangle of 3 x 1 at 2, 3.
    std::vector<uint32_t> brush_words{0xffffff};
    uint32_t brush = uint32_t(gdi_create_solid_brush(brush_words.data(), 1));
    std::vector<uint32_t> fill{g_rd32(out), rect(2, 3, 5, 4), brush};
    w32dlg_FillRect(fill.data(), 3);
    EXPECT_EQ(scaled.overwritten.size(), 0u); // nothing before the release
    EXPECT_EQ(call(s, S_RELEASE_DC, {g_rd32(out)}), DX_OK);
    EXPECT_EQ(scaled.overwritten, (std::vector<std::vector<int32_t>>{{2, 3, 3, 1, 8, 8}}));
}

} // namespace
} // namespace dx_blit_test
