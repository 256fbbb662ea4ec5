/*
 * Checks how the renderer turns a polygon into a packet in guest memory and hangs it in the
 * ordering table. Most tests fill a submit_ctx on the host: en_submit_prim picks a layout from the
 * corner count and flags, writes at s.packet, moves that pointer on and reports bucket and packet
 * through the ot callback. en_submit_gradients fills the plane fields of a 3D packet and has to
 * run first, while s.packet still points at it. The last test goes through the bound guest
 * functions instead, where the same inputs and results are guest words.
 */
#include "game/render/submit.h"

#include "game/render/lighting.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"
#include "kit/poly.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

void rt_bind_engine_submit();

namespace submit_test {
namespace {

constexpr uint32_t BUFFER = 0x1400000;

struct hung {
    int32_t bucket;
    uint32_t packet;
};
std::vector<hung> hangs;

void record_ot(void*, int32_t bucket, uint32_t packet)
{
    hangs.push_back({bucket, packet});
}

// Does nothing, so vertices keep the screen positions a test gives them.
void no_reproject(void*, poly_vertex*) {}

float rdf(uint32_t a)
{
    return kit::f32(g_rd32(a));
}

// A right triangle 320 sub-pixel units on a side at z = 2, u running 0..320
// texels across it, and a fourth vertex to make a quad.
struct Submit : kit::guest_process {
    kit::poly_pool pool{{{0, 0, 2}, {10, 0, 2}, {0, 10, 2}, {10, 10, 2}}};
    uint8_t lights[PL_LIGHT_COUNT * PL_LIGHT_SIZE] = {};
    submit_ctx s{};

    Submit()
    {
        hangs.clear();
        // The fourth corner has fractions, so quads also pass through the rounding of coordinates.
        pool.screen({{1000, 2000}, {1320, 2000}, {1000, 2320}, {1320.4f, 2320.6f}});
        // w is one over the depth: 1 / 2 = 0.5 for the z of 2 above.
        for (int i = 0; i < 4; i++)
            pool.v[i].f[PV_W] = 0.5f;
        pool.v[1].f[PV_U] = 320;
        s.poly = &pool.a;
        s.pool = pool.v;
        s.flat_colour = 0x102030;
        // Below 0x400 and with no bias a depth is its own bucket, which is why the tests expect
        // bucket 100.
        s.depth = 100;
        s.lights = lights;
        s.packet = BUFFER;
        s.packet_limit = GUEST_SIZE;
        s.ot = record_ot;
        s.reproject = no_reproject;
        // The halves differ so the tests can tell them apart; the packets are expected to hold the
        // upper one, 7.
        s.tex_word = 0x00070000 | 0x1234;
        s.fog_distance = 1000;
        s.z_min = 500;
        s.z_max = 600;
    }
};

TEST_F(Submit, DepthsFallIntoBucketsOfFallingResolution)
{
    // fixed, when set, takes the place of the depth, and is held to the range 1 to 4094.
    struct bucket_case {
        int32_t depth;
        uint32_t fixed, flags;
        int32_t bias, bucket;
    };
    // Below 0x400 the bias is added and the result is at least 1 for a positive depth: 1000 - 2000
    // gives 1. From 0x400 the bias no longer counts and four depths share a bucket: 0x400 + 0xbff
    // / 4 = 0x6ff. Larger depths are packed more tightly and stop at 0xffe.
    const bucket_case cases[] = {
        {1000, 0, 0, 5, 1005},     {1000, 0, 0, -2000, 1}, {0x400, 0, 0, 5, 0x400},  {0xfff, 0, 0, 0, 0x6ff},
        {0x1000, 0, 0, 0, 0x700},  {0x4000, 0, 0, 0, 0xd00}, {0x9fc0, 0, 0, 0, 0xffe}, {0x7fffffff, 0, 0, 0, 0xffe},
        {0, 1, 0, 0, 1},           {5000, 1, 0, 0, 4094},  {10, 0, PF_NO_BIAS, -20, 10},
        // Depths that no polygon of the renderer has still land inside the table.
        {0, 0, 0, 5, 0},           {-7, 0, 0, 5, 0},       {int32_t(0x80000000u), 0, 0, 0, 0},
    };
    for (const bucket_case& k : cases) {
        s.fixed_depth = k.fixed;
        s.flags = k.flags;
        s.bias = k.bias;
        EXPECT_EQ(en_depth_bucket(&s, k.depth), k.bucket) << k.depth;
    }
}

TEST_F(Submit, EachKindOfPolygonWritesItsPacket)
{
    struct kind_case {
        const char* name;
        int corners;
        uint32_t flags;
        uint8_t command;
        uint32_t size;
    };
    // Two corners make a line whatever the flags say: the first row has the same flags as the 3D
    // one. For the others the size is a fixed part plus 8 bytes per corner.
    const kind_case cases[] = {
        {"line", 2, 0x11, 0x40, 16},
        {"flat", 3, 0x10, 0xB0, 8 + 24},
        {"affine textured", 4, 0x01, 0x90, 0x48 + 32},
        {"3D", 3, 0x11, 0xA0, 0x78 + 24},
    };
    for (const kind_case& k : cases) {
        pool.a.count = k.corners;
        s.flags = k.flags;
        s.packet = BUFFER;
        hangs.clear();
        ASSERT_EQ(en_submit_prim(&s), 1) << k.name;
        EXPECT_EQ(g_rd8(BUFFER + 7), k.command) << k.name;
        EXPECT_EQ(s.packet, BUFFER + k.size) << k.name;
        EXPECT_EQ(s.packet_end, BUFFER + k.size) << k.name;
        EXPECT_EQ(s.written, BUFFER) << k.name;
        ASSERT_EQ(hangs.size(), 1u) << k.name;
        EXPECT_EQ(hangs[0].bucket, 100) << k.name;
        // The line packet has neither a corner count nor an outline, so these checks do not apply
        // to it.
        if (k.command != 0x40) {
            EXPECT_EQ(g_rd8(BUFFER + 6), k.corners) << k.name;
            // Every outline word is odd.
            const uint32_t at = BUFFER + k.size - 8 * uint32_t(k.corners);
            for (uint32_t i = 0; i < 2 * uint32_t(k.corners); i++)
                EXPECT_EQ(g_rd32(at + 4 * i) & 1, 1u) << k.name;
            EXPECT_EQ(g_rd32(at + 8), 1321u) << k.name; // vertex 1's x, rounded and made odd
        }
    }
}

TEST_F(Submit, TheFieldsOfEachLayout)
{
    pool.a.count = 2;
    en_submit_prim(&s);
    // In memory the colour comes as 0x10, 0x20, 0x30, followed by the command 0x40, so read as one
    // word it appears reversed.
    EXPECT_EQ(g_rd32(BUFFER + 4), 0x40302010u);
    // Line ends are whole pixels, 32 sub-pixels each, moved by 16: 1000 / 32 - 16 = 15 and 2000 /
    // 32 - 16 = 46.
    EXPECT_EQ(int16_t(g_rd16(BUFFER + 8)), 1000 / 32 - 16);
    EXPECT_EQ(int16_t(g_rd16(BUFFER + 14)), 2000 / 32 - 16);

    pool.a.count = 3;
    s.packet = BUFFER;
    s.flags = 0x10;
    s.pixel_format = 1;
    en_submit_prim(&s);
    // The colour is cut to 5, 6 and 5 bits: 2, 8 and 6 pack into 0x1106.
    EXPECT_EQ(g_rd16(BUFFER + 4), (0x10 >> 3) << 11 | (0x20 >> 2) << 5 | 0x30 >> 3);

    s.packet = BUFFER;
    s.flags = 0x01 | PF_LIT;
    s.fog_on = 1;
    s.fog_term = 100; // 4096 / 1000 x 500 - 100 = 1948
    pool.v[2].f[PV_V] = 77.6f;
    en_submit_prim(&s);
    // The level 1948 is 0x79c, and the packet keeps just its top four bits, 0x700.
    EXPECT_EQ(g_rd32(BUFFER + 8), 0x700u);
    // Corners are 8 bytes apart, with u from 0xc, v from 0x10 and screen x from 0x24. The x here
    // stays 1320, unlike the outline's odd 1321.
    EXPECT_EQ(g_rd32(BUFFER + 0xc + 8), 320u); // u of corner 1
    EXPECT_EQ(g_rd32(BUFFER + 0x10 + 16), 78u); // v of corner 2
    EXPECT_EQ(g_rd32(BUFFER + 0x24 + 8), 1320u);
    EXPECT_EQ(g_rd32(BUFFER + 0x44), 7u);
    s.packet = BUFFER;
    s.z_min = 1100; // 4096 / 1000 x 1100 - 100 = 4405: the level stops at 0xfff
    en_submit_prim(&s);
    EXPECT_EQ(g_rd32(BUFFER + 8), 0xf00u);
    s.z_min = 500;
    s.packet = BUFFER;
    s.fog_on = 0;
    en_submit_prim(&s);
    EXPECT_EQ(g_rd32(BUFFER + 8), 0u);

    s.packet = BUFFER;
    s.flags = 0x11;
    s.z_min = 10;
    s.z_max = 20;
    g_fill(BUFFER, 0, 0x100);
    // Both calls must hit the same packet: en_submit_prim moves s.packet past it, so gradients
    // written afterwards would land in the next one.
    en_submit_gradients(&s);
    en_submit_prim(&s);
    EXPECT_EQ(g_rd32(BUFFER + 8), 0x102030u);
    EXPECT_EQ(g_rd16(BUFFER + 0xc), 7u);
    EXPECT_EQ(rdf(BUFFER + 0x10), 1000.0f);
    EXPECT_EQ(rdf(BUFFER + 0x68), 8.0f);
    EXPECT_EQ(rdf(BUFFER + 0x6c), 24.0f);
    EXPECT_EQ(rdf(BUFFER + 0x64), 0.5f); // w at corner 0, flat across
    EXPECT_EQ(rdf(BUFFER + 0x2c), 0.0f);
    EXPECT_EQ(rdf(BUFFER + 0x14), 0.5f); // u w grows 320 x 0.5 over 320 units across
    EXPECT_EQ(rdf(BUFFER + 0x30), 0.0f);
    EXPECT_EQ(rdf(BUFFER + 0x70), 1000 - 16.0f);
    EXPECT_EQ(rdf(BUFFER + 0x74), 2000 - 16.0f);
    EXPECT_EQ(g_rd32(BUFFER + 0x60), 0u); // no light terms: their fields are not written
}

// Each attribute's plane over a triangle with no upright side: its value at
// corner 0 and its steps per sub-pixel across and down.
TEST_F(Submit, TheGradientPlanesOfATriangleWithNoUprightSide)
{
    pool.screen({{1000, 2000}, {1320, 2000}, {1160, 2320}, {0, 0}});
    // u is 16 plus the distance across and v is 64 plus the distance down, so after multiplying by
    // w each grows by 0.5 along one axis and not at all along the other.
    const float u[3] = {16, 336, 176}, v[3] = {64, 64, 384};
    for (int i = 0; i < 3; i++) {
        pool.v[i].f[PV_U] = u[i];
        pool.v[i].f[PV_V] = v[i];
    }
    pool.a.count = 3;
    // Light terms 2, 12, 2 and point light 1 at (100, 200, 300); the corners
    // lie at (0, 0, 2), (10, 0, 2), (0, 10, 2) in view space.
    s.flags = 0x11 | PF_LIT | PF_POINT_LIGHT;
    // Times w the terms are 1, 6 and 1. Across, that is 5 / 320 = 0.015625. The third corner lies
    // half way across, where the plane has risen by 2.5, so the step down is -2.5 / 320 =
    // -0.0078125.
    s.term[0] = 2;
    s.term[1] = 12;
    s.term[2] = 2;
    s.light = 1;
    const float at[3] = {100, 200, 300};
    // Light records are 120 bytes apart and the position sits at 0x50, so this fills light 1.
    memcpy(lights + 120 + 0x50, at, sizeof at);
    g_fill(BUFFER, 0, 0x100);
    en_submit_gradients(&s);
    EXPECT_EQ(g_rd16(BUFFER + 0xe), 1u);
    const struct {
        const char* name;
        uint32_t base, across, down;
        float at0, step_across, step_down;
    } planes[] = {
        {"w", 0x64, 0x2c, 0x48, 0.5f, 0, 0},
        {"u w", 0x4c, 0x14, 0x30, 8, 0.5f, 0},
        {"v w", 0x50, 0x18, 0x34, 32, 0, 0.5f},
        {"term w", 0x60, 0x28, 0x44, 1, 0.015625f, -0.0078125f},
        {"light x w", 0x54, 0x1c, 0x38, -50, 0.015625f, -0.0078125f},
        {"light y w", 0x58, 0x20, 0x3c, -100, 0, 0.015625f},
        {"light z w", 0x5c, 0x24, 0x40, -149, 0, 0},
    };
    for (const auto& k : planes) {
        // Exact comparison works because the expected values are sums of powers of two, which a
        // float holds without rounding.
        EXPECT_EQ(rdf(BUFFER + k.base), k.at0) << k.name;
        EXPECT_EQ(rdf(BUFFER + k.across), k.step_across) << k.name;
        EXPECT_EQ(rdf(BUFFER + k.down), k.step_down) << k.name;
    }
}

TEST_F(Submit, AFullPacketBufferDropsThePolygonAndWritesNothing)
{
    pool.a.count = 3;
    s.flags = 0x11;
    // One byte less than the 0x78 + 24 a 3D triangle needs.
    s.packet_limit = BUFFER + 0x78 + 23;
    g_fill(BUFFER, 0xaa, 0x100);
    EXPECT_EQ(en_submit_prim(&s), 0);
    EXPECT_EQ(s.packet, BUFFER);
    EXPECT_TRUE(hangs.empty());
    // The room is checked before the first byte goes out, so a dropped polygon leaves the marker
    // in place.
    EXPECT_EQ(g_rd32(BUFFER + 4), 0xaaaaaaaau);
    // Every kind is dropped a byte short of its room.
    const struct {
        const char* name;
        int corners;
        uint32_t flags, size;
    } kinds[] = {
        {"line", 2, 0x11, 16},
        {"flat quad", 4, 0x10, 8 + 32},
        {"affine textured quad", 4, 0x01, 0x48 + 32},
        {"3D quad", 4, 0x11, 0x78 + 32},
    };
    for (const auto& k : kinds) {
        pool.a.count = k.corners;
        s.flags = k.flags;
        s.packet_limit = BUFFER + k.size - 1;
        EXPECT_EQ(en_submit_prim(&s), 0) << k.name;
        EXPECT_EQ(s.packet, BUFFER) << k.name;
        EXPECT_TRUE(hangs.empty()) << k.name;
        EXPECT_EQ(g_rd32(BUFFER + 4), 0xaaaaaaaau) << k.name;
    }
    // The two packet buffers are 400000 bytes each and adjacent, the second starting where the
    // first ends. An address inside one gives that buffer's end, even from its last byte, and
    // BUFFER, which is in neither, gives the end of guest memory.
    EXPECT_EQ(pl_packet_limit(0x520e9c + 10), 0x520e9c + 400000u);
    EXPECT_EQ(pl_packet_limit(0x58291c + 399999), 0x58291c + 400000u);
    EXPECT_EQ(pl_packet_limit(BUFFER), GUEST_SIZE);
}

std::vector<std::pair<uint32_t, uint32_t>> inserts;
uint64_t ot_insert(const uint32_t* w, int n)
{
    inserts.emplace_back(rt_arg(w, n, 0), rt_arg(w, n, 1));
    return 0;
}

TEST_F(Submit, TheBoundWriterKeepsTheLastPacketOfEachKind)
{
    bind({rt_bind_engine_submit});
    inserts.clear();
    rt_bind(0x496680, ot_insert, "test_ot_insert");
    const uint32_t R = 0x1300000, ENTRIES = 0x1308000;
    // The first word of the table record points to its entries, which are four bytes per bucket.
    g_wr32(R, ENTRIES);
    const float xy[3][2] = {{1000, 2000}, {1320, 2000}, {1000, 2320}};
    for (uint32_t k = 0; k < 3; k++) {
        // Pool vertices are 52 bytes apart, with screen x at 20 and y at 24. The polygon list
        // below is a corner count followed by vertex pointers.
        g_wr32(PC_POOL + 52 * k + 20, kit::bits32(xy[k][0]));
        g_wr32(PC_POOL + 52 * k + 24, kit::bits32(xy[k][1]));
        g_wr32(PC_LIST_B + 4 + 4 * k, PC_POOL + 52 * k);
    }
    g_wr32(PC_LIST_B, 3);
    g_wr32(PC_CURRENT_LIST, PC_LIST_B);
    g_wr32(0x9f7d58, 2000); // depth
    g_wr32(0x9f7d78, BUFFER);
    const uint32_t last[4] = {PS_LAST_A0, PS_LAST_40, PS_LAST_90, PS_LAST_B0};
    // The marker shows which of the four words a submission touches; a flat triangle may change
    // just PS_LAST_B0.
    for (uint32_t a : last)
        g_wr32(a, 0xdead);
    g_wr32(0xc846d8, 0x10); // flat
    rt_call(0x48fd54, &R, 1);
    EXPECT_EQ(g_rd32(PS_LAST_B0), BUFFER);
    EXPECT_EQ(g_rd32(PS_LAST_A0), 0xdeadu);
    EXPECT_EQ(g_rd32(PS_LAST_90), 0xdeadu);
    EXPECT_EQ(g_rd32(PS_LAST_40), 0xdeadu);
    // The flat triangle takes 8 + 24 = 32 bytes, so the next packet starts there.
    EXPECT_EQ(g_rd32(0x9f7d78), BUFFER + 32);
    EXPECT_EQ(g_rd32(0x9f7cc8), BUFFER + 32);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].first, ENTRIES + 4 * 1268u); // (2000 - 1024) / 4 + 1024
    EXPECT_EQ(inserts[0].second, BUFFER);
    // The flat colour in the game's 16-bit format: byte 0xa2dba5 says 5-6-5.
    g_wr32(0x9f7d54, 0x102030);
    g_wr8(0xa2dba5, 1);
    g_wr8(0xa2dba6, 0);
    rt_call(0x48fd54, &R, 1);
    EXPECT_EQ(g_rd16(BUFFER + 32 + 4), 0x1106u);
    g_wr32(0xc846d8, 0x11); // 3D
    g_wr32(0x9f7d20, kit::bits32(1000.0f)); // the fog distance
    rt_call(0x48fd54, &R, 1);
    // The third packet follows two of 32 bytes, and the word for flat polygons still names the
    // second.
    EXPECT_EQ(g_rd32(PS_LAST_A0), BUFFER + 64);
    EXPECT_EQ(g_rd32(PS_LAST_B0), BUFFER + 32);
    EXPECT_EQ(rdf(BUFFER + 64 + 0x10), 1000.0f);
    // The lit gradients take the three light terms at 0x9f7d6c, 0x9f7d74 and
    // 0x9f7d68, each times its corner's w (0.5): 0.5, 1 and 2 across the triangle.
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(PC_POOL + 52 * k + 48, kit::bits32(0.5f));
    g_wr32(0x9f7d6c, kit::bits32(1.0f));
    g_wr32(0x9f7d74, kit::bits32(2.0f));
    g_wr32(0x9f7d68, kit::bits32(4.0f));
    g_wr32(0xc846d8, 0x80);
    rt_call(0x48f838, nullptr, 0);
    const uint32_t g = g_rd32(PS_LAST_A0);
    // The second corner is 320 to the right, so across is 0.5 / 320. The third is 320 straight
    // below the first, so down is 1.5 / 320. Neither is exact in a float, hence the looser
    // comparison.
    EXPECT_FLOAT_EQ(rdf(g + 0x60), 0.5f);
    EXPECT_FLOAT_EQ(rdf(g + 0x28), 0.0015625f); // per x sub-pixel
    EXPECT_FLOAT_EQ(rdf(g + 0x44), 0.0046875f); // per y sub-pixel
    g_wr32(0xc846d8, 0);
    // rt_call takes unsigned words, so the negative depth travels as its two's complement; it must
    // give bucket 0, as -7 does in the table of depths.
    const uint32_t d = uint32_t(-5);
    EXPECT_EQ(rt_call(0x48f798, &d, 1), 0u);
}

} // namespace
} // namespace submit_test
