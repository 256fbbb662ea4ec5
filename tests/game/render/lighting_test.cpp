/*
 * Checks what lights do to a polygon of three corners: a light of kind 0 is selected by distance
 * and reported by its table index, while lights of kind 1 add a sine ripple to the corners' terms.
 * The first four tests fill a table in host memory with set() and call en_light_terms directly.
 * The last two put the same kind of data into guest memory and call the bound address, which reads
 * its inputs from fixed words and leaves its results in others.
 */
#include "game/render/lighting.h"

#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "kit/poly.h"

#include <gtest/gtest.h>

void rt_bind_engine_light();

namespace lighting_test {
namespace {

constexpr uint32_t RECORD = 0x1100000, VERTS = 0x1100100;

struct light_spec {
    // set() copies this into two words of the entry, at 0x04 and 0x08, so a light is on in both or
    // off in both.
    uint8_t kind;
    uint32_t on = 1;
    uint32_t lit = 1; // a point light that lights polygons
    float x = 0, y = 0, z = 0, intensity = 0;
};

struct Lights : kit::guest_process {
    uint8_t table[PL_LIGHT_COUNT * PL_LIGHT_SIZE] = {};
    kit::poly_pool pool{{{0, 0, 10}, {10, 0, 10}, {0, 10, 10}}};
    light_terms_ctx c{};

    Lights()
    {
        start_program(en_test::engine_image()); // the sine table
        kx5_math_ensure_loaded();
        // Corners 0, 1, 2 on model vertices 0, 1, 2; vertex 1 at x = 60, vertex 2 at y = 100.
        for (uint32_t k = 0; k < 3; k++)
            g_wr16(RECORD + 4 + 2 * k, uint16_t(k));
        g_wr16(VERTS + 8, 60);
        g_wr16(VERTS + 16 + 2, 100);
        // The context holds the table's address, so set() may come after this or between two calls
        // without the context being rebuilt.
        c = {table, &pool.a, RECORD, VERTS, 0, 0, 0x11, 0, {}};
    }
    void set(uint32_t i, const light_spec& l)
    {
        uint8_t* p = table + PL_LIGHT_SIZE * i;
        p[0x00] = l.kind;
        memcpy(p + 0x04, &l.on, 4);
        memcpy(p + 0x08, &l.on, 4);
        memcpy(p + 0x0c, &l.lit, 4);
        const float f[3] = {l.x, l.y, l.z};
        memcpy(p + 0x50, f, 12);
        memcpy(p + 0x6c, &l.intensity, 4);
    }
};

TEST_F(Lights, WithEveryLightOffTheTermsAreZeroAndTheFlagsKept)
{
    set(0, {0, 0, 1, 0, 0, 10});
    set(1, {1, 0, 1, 0, 0, 0, 50});
    c.phase1 = 512;
    c.phase2 = 1024;
    en_light_terms(&c);
    EXPECT_EQ(c.flags, 0x11u);
    EXPECT_EQ(c.term[0], 0.0f);
    EXPECT_EQ(c.term[2], 0.0f);
}

TEST_F(Lights, TheNearestPointLightWithinAThousandUnitsIsSelected)
{
    struct pick_case {
        const char* name;
        light_spec a, b;
        uint32_t light, flags;
    };
    // The three corners lie at z = 10. A light at z = 1010 is exactly 1000 from corner 0, which is
    // already too far. In the tie both lights are 10 from a corner, the first from (0, 0, 10) and
    // the second from (10, 0, 10), and the lower index wins.
    const pick_case cases[] = {
        {"too far", {0, 1, 1, 0, 0, 1010}, {0, 0}, 0, 0x11},
        {"the second is nearer", {0, 1, 1, 0, 0, 40}, {0, 1, 1, 10, 0, 20}, 2, 0x4011},
        {"a tie keeps the first", {0, 1, 1, 0, 0, 20}, {0, 1, 1, 10, 0, 20}, 1, 0x4011},
        {"an unlit point light", {0, 1, 0, 0, 0, 20}, {0, 0}, 0, 0x11},
    };
    for (const pick_case& k : cases) {
        memset(table, 0, sizeof table);
        set(1, k.a);
        set(2, k.b);
        // A call adds 0x4000 to the flags it is given, so without this reset the last case would
        // still show the bit of the case before.
        c.flags = 0x11;
        c.light = 0;
        en_light_terms(&c);
        EXPECT_EQ(c.light, k.light) << k.name;
        EXPECT_EQ(c.flags, k.flags) << k.name;
    }
}

TEST_F(Lights, ShimmerRipplesWithThePhasesAndThePositions)
{
    set(3, {1, 1, 1, 0, 0, 0, 64});
    // Phases 0 over a vertex at x = y = 0: nothing.
    en_light_terms(&c);
    EXPECT_EQ(c.term[0], 0.0f);
    // Corner 0 takes twice phase 1: two quarter turns summed give 8192, capped at 8191/8192.
    c.phase1 = 512;
    c.phase2 = 1024;
    en_light_terms(&c);
    EXPECT_EQ(c.term[0], 64.0f * 8191 / 8192);
    const float f1 = float(kx5_sin((17 * 60 + 512) & 0xfff)) + float(kx5_sin(2048));
    EXPECT_EQ(c.term[1], f1 > 0 ? float(double(f1 / 8192) * 64) : 0.0f);
    EXPECT_EQ(c.flags, 0x91u);
    // Two lights add up.
    set(4, {1, 1, 1, 0, 0, 0, 64});
    en_light_terms(&c);
    // The cap holds for each light's ripple, not for the sum, which reaches almost 128. The terms
    // restart from zero in the call: what the call before left is not added in.
    EXPECT_EQ(c.term[0], float(2 * (64.0 * 8191 / 8192)));
}

TEST_F(Lights, ATermThatEndsAtZeroLeavesTheLitFlagClear)
{
    set(3, {1, 1, 1, 0, 0, 0, 0}); // visited, but of no intensity
    c.phase1 = 512;
    c.phase2 = 1024;
    en_light_terms(&c);
    EXPECT_EQ(c.flags, 0x11u);
}

TEST_F(Lights, TheBoundTermsReadAndWriteTheStateBlock)
{
    bind({rt_bind_engine_light});
    set(3, {1, 1, 1, 0, 0, 0, 64});
    set(5, {0, 1, 1, 0, 0, 12});
    g_write(PL_LIGHT_TABLE, table, sizeof table);
    for (uint32_t k = 0; k < 3; k++) {
        g_wr32(PC_POOL + 52 * k + 8, kit::bits32(10));
        g_wr32(PC_LIST_A + 4 + 4 * k, PC_POOL + 52 * k);
    }
    g_wr32(PC_LIST_A, 3);
    g_wr32(PC_CURRENT_LIST, PC_LIST_A);
    g_wr32(0x9f7cf4, RECORD);
    g_wr32(0x9f7cc4, VERTS);
    g_wr32(0x9f7d04, 512);
    g_wr32(0x9f7d08, 1024);
    g_wr32(0xc846d8, 0x11);
    // The terms' words and the words around them: three terms, none beyond.
    for (uint32_t a = 0x9f7d64; a <= 0x9f7d78; a += 4)
        g_wr32(a, 0x5a5a5a5a);
    rt_call(0x49024c, nullptr, 0);
    EXPECT_EQ(g_rd32(0xc846d8), 0x4091u);
    EXPECT_EQ(g_rd32(0x9f7ccc), 5u);
    EXPECT_EQ(kit::f32(g_rd32(0x9f7d6c)), 64.0f * 8191 / 8192);
    // Terms 1 and 2 are corners 1 and 2 of the record, on vertices 1 and 2: as
    // the direct call on the same record has them.
    c.phase1 = 512;
    c.phase2 = 1024;
    en_light_terms(&c);
    // If these two were equal, the check below could not tell one from the other.
    ASSERT_NE(c.term[1], c.term[0]);
    EXPECT_EQ(kit::f32(g_rd32(0x9f7d74)), c.term[1]);
    EXPECT_EQ(kit::f32(g_rd32(0x9f7d68)), c.term[2]);
    for (uint32_t a : {0x9f7d64u, 0x9f7d70u, 0x9f7d78u})
        EXPECT_EQ(g_rd32(a), 0x5a5a5a5au) << std::hex << a;
}

TEST_F(Lights, ABoundCallOnAListWithAVertexOutsideMemoryReturnsZeroAndWritesNothing)
{
    bind({rt_bind_engine_light});
    set(3, {1, 1, 1, 0, 0, 0, 64});
    g_write(PL_LIGHT_TABLE, table, sizeof table);
    g_wr32(PC_LIST_A, 1);
    // A 52-byte vertex here ends past 32 bits, at 0x24 after wrapping, so a bounds check on the
    // wrapped end would let it through.
    g_wr32(PC_LIST_A + 4, 0xfffffff0);
    g_wr32(PC_CURRENT_LIST, PC_LIST_A);
    g_wr32(0x9f7cf4, RECORD);
    g_wr32(0x9f7cc4, VERTS);
    g_wr32(0x9f7d04, 512);
    g_wr32(0xc846d8, 0x11);
    g_wr32(0x9f7d6c, 0x5a5a5a5a);
    EXPECT_EQ(uint32_t(rt_call(0x49024c, nullptr, 0)), 0u);
    EXPECT_EQ(g_rd32(0xc846d8), 0x11u);
    EXPECT_EQ(g_rd32(0x9f7d6c), 0x5a5a5a5au);
}

} // namespace
} // namespace lighting_test
