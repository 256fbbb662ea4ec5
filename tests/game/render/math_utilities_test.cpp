/*
 * Runs small game helpers, from fixed-point products and word copies to collision checks and a
 * menu label, and compares the guest memory they leave with values worked out by hand. The first
 * four tests go through bound guest addresses. The others call the C++ functions with a set of
 * callbacks, so that the functions they would call in the game are answered by the test and
 * logged, and both the results and the order of those calls can be checked.
 */
#include "game/render/math_utilities.h"

#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

void rt_bind_engine_math();

namespace math_utilities_test {
namespace {

constexpr uint32_t MAT_VEC = 0x48cca8, MAT_T_VEC_S16 = 0x48cd3c, COPY_WORDS = 0x48ce88, NAME_INIT = 0x4aab90,
                   MESH_QUADRANTS = 0x48b460;
constexpr uint32_t AT = 0x1100000; // the test's records
constexpr uint32_t FRAME = 0x3800000;

// The number of words goes along with them, so an empty list is a call with no arguments at all.
uint64_t call(uint32_t a, std::initializer_list<uint32_t> words)
{
    std::vector<uint32_t> w(words);
    return rt_call(a, w.data(), int(w.size()));
}

void put(uint32_t at, std::initializer_list<int32_t> words)
{
    for (int32_t w : words) {
        g_wr32(at, uint32_t(w));
        at += 4;
    }
}

std::vector<int32_t> words(uint32_t at, uint32_t n)
{
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < n; i++)
        out.push_back(int32_t(g_rd32(at + 4 * i)));
    return out;
}

std::string hex(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%x", v);
    return s;
}

// The log keeps a line for each callback, its address and arguments in hex, and log.answer plays
// the callee: it gives the return value and may write through the pointers passed to it. Scratch
// words handed to callees lie at FRAME.
struct Utilities : kit::guest_process {
    kit::call_log log;
    rt_callbacks cb{};
    Utilities()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_engine_math});
        cb = log.callbacks(FRAME);
    }
};

TEST_F(Utilities, MatrixVectorProductsWrapAndDivideTowardZero)
{
    struct product_case {
        std::array<int32_t, 9> m;
        std::array<int16_t, 3> v;
        std::vector<int32_t> rows, columns; // M v and M^T v
    };
    // The sums are in units of 1/4096. Row 0 of the first case is 2048 x 3 + 4096 x 5 = 26624, or
    // 6.5, and becomes 6. In the second, -6000 becomes -1 and -4095 becomes 0, where an arithmetic
    // shift would give -2 and -1.
    const product_case cases[] = {
        {{2048, 4096, 0, 0, 0, -4096, -1, 0, 0}, {3, 5, -7}, {6, 7, 0}, {1, 3, -5}},
        {{1, 0, 0, 0, -3, 0, 0, 0, 4096}, {-4095, 2000, -1}, {0, -1, -1}, {0, -1, -1}},
        {{0x20000, 0, 0, 0, 0, 0, 0, 0, 0}, {32767, 0, 0}, {-32, 0, 0}, {-32, 0, 0}}, // wraps to -131072
    };
    const uint32_t m = AT, v32 = AT + 64, v16 = AT + 96, out = AT + 128;
    for (const product_case& c : cases) {
        for (uint32_t i = 0; i < 9; i++)
            g_wr32(m + 4 * i, uint32_t(c.m[i]));
        put(v16, {0x7fff7fff, 0x7fff7fff}); // only three halves are read
        for (uint32_t i = 0; i < 3; i++) {
            g_wr32(v32 + 4 * i, uint32_t(int32_t(c.v[i])));
            g_wr16(v16 + 2 * i, uint16_t(c.v[i]));
        }
        call(MAT_VEC, {m, v32, out});
        EXPECT_EQ(words(out, 3), c.rows) << c.m[0];
        call(MAT_T_VEC_S16, {m, v16, out});
        EXPECT_EQ(words(out, 3), c.columns) << c.m[0];
    }
}

TEST_F(Utilities, CopyWordsGoesForwardOneWordAtATime)
{
    struct copy_case {
        int32_t to; // destination less source, bytes
        int32_t n;
        std::vector<int32_t> after; // the words from source - 4
    };
    // The copy must read back what it has just written: one word ahead, the first word spreads
    // over the whole range; two words ahead, the pair 1, 2 repeats. A copy that guarded against
    // overlap would carry 1 to 5 over unchanged. The count is signed, so -1 copies nothing.
    const copy_case cases[] = {
        {4, 5, {0, 1, 1, 1, 1, 1, 1, 7, 8}},
        {8, 5, {0, 1, 2, 1, 2, 1, 2, 1, 8}},
        {-4, 3, {1, 2, 3, 3, 4, 5, 6, 7, 8}},
        {4, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {4, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    const uint32_t src = AT + 4;
    for (const copy_case& c : cases) {
        put(src - 4, {0, 1, 2, 3, 4, 5, 6, 7, 8});
        call(COPY_WORDS, {src + uint32_t(c.to), src, uint32_t(c.n)});
        EXPECT_EQ(words(src - 4, 9), c.after) << c.to << " " << c.n;
    }
}

TEST_F(Utilities, NameInitClearsAWordAndAByte)
{
    put(AT, {-1, -1});
    EXPECT_EQ(call(NAME_INIT, {AT}), AT);
    // Only the low byte of the second word is cleared; the three bytes after it keep their 0xff.
    EXPECT_EQ(words(AT, 2), (std::vector<int32_t>{0, int32_t(0xffffff00)}));
    EXPECT_EQ(call(NAME_INIT, {}), 0u);
}

TEST_F(Utilities, MeshQuadrantsComeFromEachPolygonsFirstVertex)
{
    // The vertex array lies at the top of guest memory, so that vertex 100 is past its end.
    const uint32_t mesh = AT, polys = AT + 64, verts = GUEST_SIZE - 0x100;
    struct quadrant_case {
        int16_t vertex;
        uint8_t size, before, after;
    };
    // Polygons 2, 4 and 6 take 3 - q.
    const quadrant_case cases[] = {
        {0, 6, 0xff, 0x1f},   // (4, 6): 0
        {1, 8, 0x00, 0x40},   // (-3, 5): 2
        {1, 6, 0xe5, 0x25},   // (-3, 5): 3 - 2
        {2, 7, 0x1f, 0x3f},   // (0, -1): 1
        {3, 6, 0x60, 0x00},   // (-1, -1): 3 - 3
        {-1, 6, 0x01, 0x41},  // (-5, 9) before the array: 2
        {100, 6, 0x00, 0x60}, // unreadable: 3 - 0
        {1, 6, 0x00, 0x40},   // (-3, 5): 2
        {1, 6, 0x00, 0x40},   // the mask has eight bits: 2
    };
    // Entry 0 lies eight bytes before the array and is reached by index -1, so the index must be
    // read as signed. The quadrant is 2 for x below zero plus 1 for y below zero; x = 0 counts as
    // positive.
    const int16_t xy[5][2] = {{-5, 9}, {4, 6}, {-3, 5}, {0, -1}, {-1, -1}};
    for (uint32_t i = 0; i < 5; i++) {
        g_wr16(verts - 8 + 8 * i, uint16_t(xy[i][0]));
        g_wr16(verts - 8 + 8 * i + 2, uint16_t(xy[i][1]));
    }
    uint32_t p = polys;
    std::vector<uint32_t> at;
    for (const quadrant_case& c : cases) {
        at.push_back(p);
        g_wr8(p + DP_WORDS, c.size);
        g_wr16(p + DP_CORNERS, uint16_t(c.vertex));
        // The quadrant goes into bits 5 and 6, bit 7 is cleared and the low five bits stay: 0xe5
        // with quadrant 1 becomes 0x05 | 0x20 = 0x25.
        g_wr8(p + DP_FOG + 1, c.before);
        // The next polygon starts after this one's own size in four-byte words; the mixed sizes
        // catch a walk with a fixed step.
        p += 4 * uint32_t(c.size);
    }
    g_wr8(p + DP_WORDS, 6); // one past the count
    g_wr8(p + DP_FOG + 1, 0xff);
    g_wr32(mesh + DM_VERTS, verts);
    g_wr32(mesh + DM_POLYS, polys);
    g_wr32(mesh + DM_POLY_COUNT, uint32_t(std::size(cases)));
    call(MESH_QUADRANTS, {mesh});
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(g_rd8(at[i] + DP_FOG + 1), cases[i].after) << i;
    EXPECT_EQ(g_rd8(p + DP_FOG + 1), 0xff);

    // A polygon whose 24 bytes run past the end of guest memory is not written.
    const uint32_t last = GUEST_SIZE - 23;
    g_wr8(last + DP_WORDS, 6);
    g_wr16(last + DP_CORNERS, 0);
    g_wr8(last + DP_FOG + 1, 0xff);
    g_wr32(mesh + DM_POLYS, last);
    g_wr32(mesh + DM_POLY_COUNT, 1);
    call(MESH_QUADRANTS, {mesh});
    // Vertex 0 is (4, 6) and would give 0x1f, so 0xff shows that the byte was left alone.
    EXPECT_EQ(g_rd8(last + DP_FOG + 1), 0xff);
}

TEST_F(Utilities, CreateVectorIsARotationAboutX)
{
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (name == "48b8a0") { // math_sincos
            // 3755 of 4096 steps is about 330 degrees, with a cosine of 3547 / 4096 and a sine of
            // -2048 / 4096.
            g_wr32(w[1], 3547);
            g_wr32(w[2], uint32_t(-2048));
        }
        return 0;
    };
    EXPECT_EQ(math_create_vector(&cb, 3755, AT), AT);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"48b8a0(eab," + hex(FRAME + 4) + "," + hex(FRAME) + ")"}));
    // The sine goes into the second row as it is and into the third negated.
    EXPECT_EQ(words(AT, 9), (std::vector<int32_t>{4096, 0, 0, 0, 3547, -2048, 0, 2048, 3547}));
}

TEST_F(Utilities, PointCollisionEntryFillsTheResultBlock)
{
    constexpr uint32_t OBJECT = AT + 0x1000, POINT = AT, OUT = AT + 16;
    struct collide_case {
        uint32_t model, rejected, found;
        uint32_t result, out;
        std::vector<std::string> calls;
    };
    // The point is shifted right by 2 with its sign kept: 40 becomes 0xa, 1000 becomes 0xfa and
    // -17 becomes -5, where division toward zero would give -4.
    const std::string root = "492c44()", grid = "4bca88(fffffffb,a,fa)";
    const std::string collide = "48d0b8(" + hex(OBJECT) + "," + hex(POINT) + ",9f7820)";
    // Without a model the entry stops after the root call, and a nonzero grid answer ends it with
    // result 2. Only a hit gives 1 and copies the object's word at 344 to OUT.
    const collide_case cases[] = {
        {0, 0, 1, 0, 0, {root}},
        {0x5000, 1, 1, 2, 0, {root, grid}},
        {0x5000, 0, 1, 1, 0x77, {root, grid, collide}},
        {0x5000, 0, 0, 0, 0, {root, grid, collide}},
    };
    for (const collide_case& c : cases) {
        log.lines.clear();
        log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "492c44")
                return OBJECT;
            if (name == "4bca88")
                return c.rejected;
            if (name == "48d0b8")
                g_wr32(w[2], c.found);
            return 0;
        };
        put(POINT, {-17, 40, 1000});
        g_wr32(PM_SHIFT, 0x302); // the shift is the low byte
        g_wr32(OBJECT + 348, c.model);
        g_wr32(OBJECT + 344, 0x77);
        // The nines in words 1 and 3 must survive; the entry writes the other three words in all
        // four cases.
        put(PM_RESULT, {9, 9, 0x12341234, 9, 9});
        g_wr32(PM_RESULT_EXTRA, 9);
        // OUT is cleared even when nothing is hit, so 0x55 must be gone afterwards.
        g_wr32(OUT, 0x55);
        EXPECT_EQ(dpc_collide_entry(&cb, POINT, OUT), PM_RESULT);
        EXPECT_EQ(log.lines, c.calls) << c.model << " " << c.rejected;
        EXPECT_EQ(words(PM_RESULT, 5), (std::vector<int32_t>{int32_t(c.result), 9, -1, 9, 0})) << c.rejected;
        EXPECT_EQ(g_rd32(PM_RESULT_EXTRA), 0u);
        EXPECT_EQ(g_rd32(OUT), c.out);
    }
}

TEST_F(Utilities, SphereBandsMarkContactWithinFiftyShiftedUnits)
{
    constexpr uint32_t CELL = AT, GRID = AT + 32, POINT = AT + 64, RESULT = AT + 96;
    struct band_case {
        uint32_t found;
        int16_t nx, first, second; // plane normal x and the two layers' distances d
        uint8_t layers;
        uint32_t shift;
        int32_t r, contact;
    };
    // The point is (100, 0, 0): r = d + (nx x 100 >> 12).
    const band_case cases[] = {
        {0, 4096, -299, 0, 0, 2, 0, 0},       // no cell
        {1, 4096, -299, 0, 0, 2, -199, 1},    // within 50 << 2
        {1, 4096, -300, 0, 0, 2, -200, 0},    // not
        {1, 4096, -95, 0, 0, 2, 5, 0},        // in front
        {1, 4096, -95, -103, 1, 2, -3, 1},    // in front of the first layer, behind the second
        {1, 4096, -107, 500, 1, 2, -7, 1},    // behind the first: the second is not asked
        {1, 4096, -149, 0, 0, 0, -49, 1},     // within 50
        {1, 4096, -150, 0, 0, 0, -50, 0},     // not
        {1, -1, 0, 0, 0, 0, -1, 1},           // -100 >> 12 is -1, not 0
    };
    for (const band_case& c : cases) {
        log.lines.clear();
        log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name != "4bcb70")
                return 0;
            // The planes are filled in even when no cell is found. Using them in spite of the zero
            // answer would give the first case -199 and a contact.
            const int16_t planes[2][4] = {{c.nx, 0, 0, c.first}, {c.nx, 0, 0, c.second}};
            for (uint32_t i = 0; i < 4; i++) {
                g_wr16(w[3] + 2 * i, uint16_t(planes[0][i]));
                g_wr16(w[4] + 2 * i, uint16_t(planes[1][i]));
            }
            return c.found;
        };
        g_wr32(CELL + 4, GRID);
        // Bit 0 tells whether there is a second layer; the other bits are set to show that they do
        // not matter.
        g_wr8(GRID + 18, uint8_t(0xfe | c.layers));
        put(POINT, {100, 0, 0});
        put(RESULT, {0, 0, 0, 0, 0x5555});
        EXPECT_EQ(int32_t(sphere_bands(&cb, CELL, POINT, RESULT, c.shift)), c.r) << c.first << " " << c.shift;
        // The distance is returned either way, but the last word of the result receives it only on
        // contact.
        const int32_t stored = c.contact ? c.r : 0x5555;
        EXPECT_EQ(words(RESULT, 5), (std::vector<int32_t>{c.contact, 0, 0, 0, stored})) << c.first << " " << c.shift;
        EXPECT_EQ(log.lines, (std::vector<std::string>{"4bcb70(" + hex(CELL) + "," + hex(POINT) + "," + hex(c.shift) +
                                                       "," + hex(FRAME + 8) + "," + hex(FRAME) + ")"}));
        // The result address and the shift are also left in the frame, just above the two
        // eight-byte planes.
        EXPECT_EQ(words(FRAME + 16, 2), (std::vector<int32_t>{int32_t(RESULT), int32_t(c.shift)}));
    }
    // The normal's third word goes with the point's z: (0, 0, 100) against
    // {0, 0, 4096, -299} is -199 (the second layer, unasked, has another z).
    log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        const int16_t planes[2][4] = {{0, 0, 4096, -299}, {0, 0, 2048, 500}};
        for (uint32_t i = 0; i < 4; i++) {
            g_wr16(w[3] + 2 * i, uint16_t(planes[0][i]));
            g_wr16(w[4] + 2 * i, uint16_t(planes[1][i]));
        }
        return name == "4bcb70" ? 1 : 0;
    };
    g_wr8(GRID + 18, 0xfe);
    put(POINT, {0, 0, 100});
    EXPECT_EQ(int32_t(sphere_bands(&cb, CELL, POINT, RESULT, 2)), -199);
}

TEST_F(Utilities, CollideSetKeepsTheWordAndClearsTheByte)
{
    g_wr8(PM_COLLIDE_BYTE, 0xff);
    // The word is stored whole, while the returned copy has its second lowest byte, 0x56, cleared.
    EXPECT_EQ(collision_lists_set(&cb, 0x12345678), 0x12340078u);
    EXPECT_EQ(g_rd32(PM_COLLIDE_WORD), 0x12345678u);
    EXPECT_EQ(g_rd8(PM_COLLIDE_BYTE), 0u);
}

TEST_F(Utilities, AudioFocusLabelFollowsTheItem)
{
    constexpr uint32_t SCREEN = AT;
    struct focus_case {
        uint32_t item, enabled;
        int32_t label; // -1: no call
    };
    // The items lie 460 bytes apart. 3004 and 3464 get their own labels when the word at 4384 is 1
    // and fall back to 364, the label of 2084, when it is 0. An address that matches no item, even
    // by one byte, makes no call.
    const focus_case cases[] = {
        {1164, 0, 156}, {1624, 0, 280}, {2084, 0, 364}, {2544, 0, 448}, {3004, 1, 532},
        {3464, 1, 616}, {3004, 0, 364}, {3464, 0, 364}, {1165, 1, -1},  {0, 1, -1},
    };
    for (const focus_case& c : cases) {
        log.lines.clear();
        g_wr32(SCREEN + 4384, c.enabled);
        audio_focus_label(&cb, SCREEN, SCREEN + c.item);
        std::vector<std::string> want;
        if (c.label >= 0)
            want.push_back("4a6f80(" + hex(SCREEN + uint32_t(c.label)) + ")");
        EXPECT_EQ(log.lines, want) << c.item << " " << c.enabled;
    }
}

} // namespace
} // namespace math_utilities_test
