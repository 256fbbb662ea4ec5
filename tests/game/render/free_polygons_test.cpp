#include "game/render/free_polygons.h"

#include "game/render/clip.h"
#include "game/render/ordering_table.h"
#include "game/render/primitives.h"
#include "game/render/submit.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "kit/poly.h"
#include "kit/raster.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

void rt_bind_gen_t();
void rt_bind_engine_clip();
void rt_bind_engine_quads();
void rt_bind_engine_submit();
void rt_bind_engine_render();
void rt_bind_engine_d3d();

namespace free_polygons_test {
namespace {

constexpr uint32_t SETUP = 0x491698, REC = 0x1180400;
constexpr prim_record rec{REC};
constexpr int32_t Z = 1000;

struct FreePoly : kit::guest_process {
    FreePoly()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_gen_t, rt_bind_engine_clip, rt_bind_engine_quads, rt_bind_engine_submit, rt_bind_engine_render,
              rt_bind_engine_d3d});
        kit::poly_frame();
        const poly_xform identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
        g_put(PC_XFORM, identity);
        raster_test::make_page(0, 16, 16, [](int x, int y) { return uint8_t(x ^ y); }, [](int, int t) { return uint16_t(t); });
        raster_test::make_page(1, 16, 16, [](int x, int y) { return uint8_t(x ^ y); }, [](int, int t) { return uint16_t(t); });
        g_wr32(0xa30c48 + 48 * 1 + 16, 1); // page 1: texel 255 transparent
    }
    // A record of the template kind with corners around (0, 0, z), textured
    // ones over page `page`; the start of its texture-coordinate entries.
    static uint32_t record(uint32_t kind, int32_t z = Z, uint32_t page = 0)
    {
        g_fill(REC, 0, 0x80);
        en_prim_init(REC, kind);
        const uint32_t n = rec.flags() >> 16 & 7;
        const int32_t xy[4][2] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
        for (uint32_t k = 0; k < n; k++) {
            const int32_t c[3] = {xy[k][0], n == 2 ? 0 : xy[k][1], z};
            for (uint32_t i = 0; i < 3; i++)
                rec.corners()[3 * k + i] = c[i];
        }
        const uint32_t E = rec.colour(rec.flags() >> 28 & 7).address();
        const uint32_t entries = rec.entries() & 0x7fu;
        for (uint32_t k = 0; k < entries; k++)
            g_wr32(E + 4 * k, (k & 1 ? 15u : 0u) | (k & 2 ? 15u : 0u) << 16);
        if (entries)
            g_wr16(E + 4 * entries, uint16_t(page | 1u << 12));
        return E;
    }
    static void draw()
    {
        kit::ot_clear_forward(kit::POLY_R);
        ordering_table{kit::POLY_R}.packet_ptr() = kit::POLY_PACKETS;
        const uint32_t w[2] = {kit::POLY_R, REC};
        rt_call(SETUP, w, 2);
    }
    // The first packet hung on an entry, and the entry.
    static std::pair<uint32_t, uint32_t> first_hung()
    {
        for (uint32_t e = 0; e < 4096; e++) {
            const uint32_t at = kit::POLY_ENTRIES + 4 * e, head = g_rd32(at);
            if (head != 0 && head != at + 4)
                return {e, head};
        }
        return {0, 0};
    }
};

// Every kind of the game's templates: the record its setter fills draws one
// packet of the road's kind on the entry of its depth.
TEST_F(FreePoly, EachTemplateKindPutsItsPacketOnTheTable)
{
    struct kind_case {
        uint32_t kind;
        uint8_t software, d3d;
        uint32_t flags;
    };
    const kind_case cases[] = {
        {0, 0x40, 0x40, 0x50}, {1, 0x40, 0x50, 0x50}, {2, 0xB0, 0x80, 0x50}, {3, 0xB0, 0x80, 0x50},
        {4, 0xA0, 0x80, 0x51}, {5, 0xA0, 0x80, 0x51}, {6, 0xB0, 0x80, 0x50}, {7, 0xB0, 0x80, 0x50},
        {8, 0xA0, 0x80, 0x51}, {9, 0xA0, 0x80, 0x51},
    };
    for (const kind_case& k : cases)
        for (uint32_t road : {0u, 1u}) {
            g_wr32(D3D_FLAG, road);
            record(k.kind);
            draw();
            const auto [entry, P] = first_hung();
            ASSERT_NE(P, 0u) << k.kind << " road " << road;
            EXPECT_EQ(P, kit::POLY_PACKETS) << k.kind;
            EXPECT_EQ(g_rd8(P + 7), road ? k.d3d : k.software) << k.kind << " road " << road;
            EXPECT_EQ(entry, uint32_t(Z)) << k.kind; // below 1024 a bucket is a unit of depth
            EXPECT_EQ(g_rd16(0xc846d8) & 0xff, k.flags) << k.kind << " road " << road;
            EXPECT_EQ(g_rd32(0x9f7d7c), k.flags & PF_TEXTURED ? 1u : 3u) << k.kind; // the blend mode
            EXPECT_EQ(ordering_table{kit::POLY_R}.packet_ptr().get(), g_rd32(0x9f7d78)) << k.kind;
            EXPECT_GT(g_rd32(0x9f7d78), kit::POLY_PACKETS) << k.kind;
        }
}

// The low 24 bits of a record's first colour word are the flat colour of its draw.
TEST_F(FreePoly, ARecordsFirstColourWordIsTheFlatColour)
{
    record(2);
    rec.colour(0).word() = 0xAB123456;
    draw();
    EXPECT_EQ(g_rd32(0x9f7d54), 0x123456u);
}

TEST_F(FreePoly, RecordsDroppedOrPlacedByTheirWords)
{
    struct way_case {
        const char* name;
        uint32_t kind;
        int32_t z;
        uint32_t draw; // the draw word
        uint32_t page;
        uint32_t entry; // 0: nothing drawn
        uint32_t flags;
    };
    const way_case cases[] = {
        {"behind the near plane", 2, -50, 0, 0, 0, 0},
        {"fixed depth, bias 0", 2, Z, 0x40, 0, 0, 0},
        {"fixed depth, bias 5", 2, Z, 0x40 | 5u << 7, 0, 5, 0x50},
        {"bias without fixed depth", 2, Z, 5u << 7, 0, Z + 5, 0x50},
        {"textured quad on a keyed page", 5, Z, 0, 1, Z, 0x59},
    };
    for (const way_case& k : cases) {
        record(k.kind, k.z, k.page);
        rec.draw_word() = k.draw;
        draw();
        const auto [entry, P] = first_hung();
        // The packet pointer goes back to the table whatever happened.
        EXPECT_EQ(ordering_table{kit::POLY_R}.packet_ptr().get(), g_rd32(0x9f7d78)) << k.name;
        if (!k.entry) {
            EXPECT_EQ(P, 0u) << k.name;
            EXPECT_EQ(g_rd32(0x9f7d78), kit::POLY_PACKETS) << k.name;
            continue;
        }
        EXPECT_EQ(entry, k.entry) << k.name;
        EXPECT_EQ(g_rd16(0xc846d8) & 0xff, k.flags) << k.name;
    }
}

// A line with one corner on an edge plane (x = z) and the other beyond it is
// left one vertex by that plane; one vertex is enough to go on, and the line
// goes out with its two corners.
TEST_F(FreePoly, ALineLeftOneVertexByAnEdgePlaneIsStillDrawn)
{
    for (uint32_t road : {0u, 1u}) {
        g_wr32(D3D_FLAG, road);
        record(0);
        rec.corners()[0] = Z;
        rec.corners()[3] = 3 * Z;
        draw();
        const auto [entry, P] = first_hung();
        ASSERT_NE(P, 0u) << "road " << road;
        EXPECT_EQ(entry, uint32_t(Z)) << "road " << road;
        EXPECT_EQ(g_rd8(P + 7), 0x40) << "road " << road;
    }
}

// Billboards and line quads are built around corner 0 by the quad builders.
TEST_F(FreePoly, QuadKindsAreBuiltAroundTheirFirstCorner)
{
    struct quad_case {
        const char* name;
        uint32_t mode; // en_prim_set_corner_kind: 0 billboard, 1 line quad, 2 line quad of two corners
        uint8_t command;
    };
    const quad_case cases[] = {
        {"billboard", 0, 0x90},
        {"line quad", 1, 0xA0},
        {"line quad of two corners", 2, 0xA0},
    };
    g_wr32(0x9f7ce0, kit::bits32(1.0f)); // the projection scales the renderer leaves
    g_wr32(0x9f7ce8, kit::bits32(1.0f));
    for (const quad_case& k : cases) {
        record(5);
        en_prim_set_corner_kind(REC, uint8_t(k.mode));
        rec.size_a() = 4;
        rec.size_b() = 60;
        rec.corners()[3] = 40; // corner 1 (two-corner line quads): 140 right of corner 0
        rec.corners()[5] = Z;
        rec.size_c() = 3;
        rec.corners()[0] = -100;
        draw();
        const auto [entry, P] = first_hung();
        ASSERT_NE(P, 0u) << k.name;
        EXPECT_EQ(g_rd8(P + 7), k.command) << k.name;
        EXPECT_EQ(g_rd8(P + 6), 4) << k.name;
        EXPECT_NE(g_rd16(0xc846d8) & 0x20, 0u) << k.name; // built as a quad
    }
}

} // namespace
} // namespace free_polygons_test
