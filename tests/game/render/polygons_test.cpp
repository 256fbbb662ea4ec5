#include "game/render/polygons.h"

#include "game/render/models.h"
#include "game/render/ordering_table.h"
#include "game/render/primitives.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "kit/env.h"
#include "kit/host.h"
#include "mkgame/model.h"
#include "kit/poly.h"
#include "kit/raster.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

void rt_bind_engine_poly();
void rt_bind_engine_render();

namespace polygons_test {
namespace {

constexpr uint32_t BASE = 0x1200000, INST = 0x1100000, MATS = 0x1100400, OWNER = 0x1100800, VIEWER = 0x1100a00;

struct hung {
    uint32_t entry, packet;
};
std::vector<hung> hangs;

void record_insert(poly_ctx*, uint32_t entry, uint32_t packet)
{
    hangs.push_back({entry, packet});
}

std::vector<hung> links;

void record_link(poly_ctx*, uint32_t slot, uint32_t packet)
{
    links.push_back({slot, packet});
}

// A quad 200 units on a side facing the camera, textured with page 0.
mkgame::dpc_poly_spec facing_quad()
{
    mkgame::dpc_poly_spec p;
    p.kind = 4;
    p.corners = {0, 1, 2, 3};
    p.nz = -4096;
    p.uv = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
    p.tex_word = 0;
    return p;
}
const std::vector<std::vector<int16_t>> QUAD = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};

struct Render : kit::guest_process {
    std::unique_ptr<poly_ctx> c{new poly_ctx{}};
    uint32_t next = BASE;

    Render()
    {
        bind({rt_bind_engine_poly, rt_bind_engine_render});
        kit::poly_frame();
        hangs.clear();
        raster_test::make_page(0, 16, 16, [](int x, int y) { return uint8_t(x + y); },
                               [](int, int t) { return uint16_t(t); });
        const int32_t identity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
        for (uint32_t i = 0; i < 9; i++)
            g_wr32(MATS + 4 * i, uint32_t(identity[i]));
        g_wr32(0xa03acc, VIEWER);
    }
    // The mesh placed in guest memory; its node's address.
    uint32_t place(mkgame::dpc_builder& b, uint32_t mesh)
    {
        b.roots = {mesh};
        std::vector<uint8_t> file = b.file();
        EXPECT_EQ(dpc_relocate(file.data(), file.size(), next, 0), 1);
        g_write(next, file.data(), file.size());
        const uint32_t node = next + mesh;
        next += uint32_t(file.size() + 15) & ~15u;
        return node;
    }
    uint32_t mesh(const std::vector<mkgame::dpc_poly_spec>& polys, const std::vector<std::vector<int16_t>>& verts = QUAD,
                  uint16_t id = 0, uint32_t word = 0)
    {
        mkgame::dpc_builder b;
        return place(b, b.poly_mesh(verts, polys, 1000, id, word));
    }
    static void instance(uint32_t i, uint32_t node, int32_t x, int32_t y, int32_t z, uint32_t owner = OWNER)
    {
        const uint32_t e = INST + PI_SIZE * i;
        g_fill(e, 0, PI_SIZE);
        g_wr32(e + PI_MESH, node);
        g_wr32(e + PI_POS, uint32_t(x));
        g_wr32(e + PI_POS + 4, uint32_t(y));
        g_wr32(e + PI_POS + 8, uint32_t(z));
        g_wr32(e + PI_OWNER, owner);
    }
    void run(int32_t count)
    {
        poly_in(c.get(), kit::POLY_R);
        c->ot_insert = record_insert;
        c->ot_link = record_link;
        en_poly_render(c.get(), INST, count, MATS);
    }
    static uint8_t command(size_t i) { return g_rd8(hangs.at(i).packet + 7); }
};

TEST_F(Render, AFacingTexturedQuadBecomesOne3DPolygonPacket)
{
    instance(0, mesh({facing_quad()}), 0, 0, 1000);
    run(1);
    ASSERT_EQ(hangs.size(), 1u);
    const uint32_t P = hangs[0].packet;
    EXPECT_EQ(P, kit::POLY_PACKETS);
    EXPECT_EQ(hangs[0].entry, kit::POLY_ENTRIES + 4 * 1000u); // below 1024 a bucket is a unit of depth
    EXPECT_EQ(g_rd8(P + 7), 0xA0);
    EXPECT_EQ(g_rd8(P + 6), 4);
    EXPECT_EQ(g_rd16(P + 4), 0x51u); // textured, 3D, no fog
    // Corner 0 at (-100, -100, 1000): 32 x 320 x -0.1 sub-pixels left of and above the centre.
    EXPECT_EQ(g_rd32(P + 0x78), uint32_t(10752 - 1024) | 1);
    EXPECT_EQ(g_rd32(P + 0x7c), uint32_t(8192 - 1024) | 1);
    EXPECT_EQ(c->packet, P + 0x78 + 32);
    EXPECT_EQ(c->last_packet, P);
}

TEST_F(Render, PolygonsDroppedOrChangedOnTheirWay)
{
    struct way_case {
        const char* name;
        std::function<void(mkgame::dpc_poly_spec&)> edit;
        int32_t z;
        uint8_t command; // 0: nothing drawn
        std::function<void(uint32_t record)> patch = nullptr;
        std::function<void()> setting = nullptr;
    };
    const auto three_colours = [](mkgame::dpc_poly_spec& p) {
        p.uv.clear();
        p.colours = {0x102030, 0x405060, 0x708090}; // 36 bytes, 9 words
    };
    const way_case cases[] = {
        {"facing", [](mkgame::dpc_poly_spec&) {}, 1000, 0xA0},
        {"back face", [](mkgame::dpc_poly_spec& p) { p.nz = 4096; }, 1000, 0},
        {"no normal, turning away on the screen", [](mkgame::dpc_poly_spec& p) { p.nz = 0x2000; p.corners = {3, 2, 1, 0}; },
         1000, 0},
        {"no normal, turning the right way", [](mkgame::dpc_poly_spec& p) { p.nz = 0x2000; }, 1000, 0xA0},
        {"behind z = 1", [](mkgame::dpc_poly_spec&) {}, -500, 0},
        {"untextured", [](mkgame::dpc_poly_spec& p) { p.uv.clear(); }, 1000, 0xB0},
        {"beyond the texture limit", [](mkgame::dpc_poly_spec&) {}, 1000, 0xB0, nullptr,
         [] {
             RENDER_CONFIG.tex_limit_on() = 1;
             RENDER_CONFIG.tex_limit() = 900.0f;
         }},
        {"beyond the fog", [](mkgame::dpc_poly_spec& p) { p.fog = 2 << 1; }, 1000, 0xB0, nullptr,
         [] { g_wr32(0x4e85f8, 1); }},
        {"a line quad", [](mkgame::dpc_poly_spec& p) { p.kind = 1; p.corners = {0, 10, 50}; }, 1000, 0xA0},
        {"a billboard", [](mkgame::dpc_poly_spec& p) { p.kind = 0; p.corners = {0, 10, 10}; }, 1000, 0x90},
        {"corner kind 2", [](mkgame::dpc_poly_spec& p) { p.kind = 2; }, 1000, 0},
        {"colour words past the record", [](mkgame::dpc_poly_spec&) {}, 1000, 0,
         [](uint32_t r) { g_wr32(r + 16, g_rd32(r + 16) | 7u << 28); }},
        {"texture pairs past the record", [](mkgame::dpc_poly_spec&) {}, 1000, 0,
         [](uint32_t r) { g_wr8(r, 9); }},
        {"untextured, three colour words filling the record", three_colours, 1000, 0xB0},
        {"untextured, a fourth colour word past the record", three_colours, 1000, 0,
         [](uint32_t r) { g_wr32(r + 16, (g_rd32(r + 16) & 0x0fffffff) | 4u << 28); }},
    };
    for (const way_case& k : cases) {
        hangs.clear();
        RENDER_CONFIG.tex_limit_on() = 0;
        g_wr32(0x4e85f8, 0);
        mkgame::dpc_poly_spec p = facing_quad();
        k.edit(p);
        const uint32_t node = mesh({p});
        if (k.patch)
            k.patch(g_rd32(node + DM_POLYS));
        if (k.setting)
            k.setting();
        instance(0, node, 0, 0, k.z);
        run(1);
        if (!k.command) {
            EXPECT_TRUE(hangs.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(hangs.size(), 1u) << k.name;
        EXPECT_EQ(command(0), k.command) << k.name;
    }
}

TEST_F(Render, TexturesBeyondTheLimitOrTheFogGoOutFlat)
{
    RENDER_CONFIG.tex_limit_on() = 1;
    RENDER_CONFIG.tex_limit() = 900.0f;
    instance(0, mesh({facing_quad()}), 0, 0, 1000);
    run(1);
    EXPECT_EQ(c->flags & 0x11, 0x10u); // flat, but the 3D bit kept
    RENDER_CONFIG.tex_limit_on() = 0;
    g_wr32(0x4e85f8, 1);
    g_wr32(0x4e8608, 0x336699);
    mkgame::dpc_poly_spec p = facing_quad();
    p.fog = 2 << 1; // 2 x 100 units
    instance(0, mesh({p}), 0, 0, 1000);
    hangs.clear();
    run(1);
    ASSERT_EQ(hangs.size(), 1u);
    EXPECT_EQ(c->flat_colour, 0x336699u);
    EXPECT_EQ(c->flags & 0x11, 0u);
    EXPECT_EQ(g_rd16(hangs[0].packet + 4), gpu_rgb24_to_16(1, 0x336699));
}

// A floor 50 below the eye from behind the camera to z = 500: the near pass
// cuts it, and the bottom plane leaves it starting at z = 50.
TEST_F(Render, AFloorFromBehindTheCameraIsClippedAndDrawn)
{
    mkgame::dpc_poly_spec p;
    p.corners = {0, 1, 2};
    p.nz = 0x2000;
    const uint32_t node = mesh({p}, {{0, 50, -1100}, {-200, 50, -500}, {200, 50, -500}});
    instance(0, node, 0, 0, 1000);
    run(1);
    ASSERT_EQ(hangs.size(), 1u);
    EXPECT_EQ(command(0), 0xB0);
    EXPECT_EQ(c->new_vertex, 1u);
    EXPECT_NEAR(c->z_min, 50.0f, 1e-3);
    EXPECT_EQ(c->z_max, 500.0f);
    EXPECT_EQ(hangs[0].entry, kit::POLY_ENTRIES + 4 * 500u);
}

TEST_F(Render, TheViewersOwnObjectAndMeshesOnRequestAreDrawnOnlyWhenAsked)
{
    struct ask_case {
        const char* name;
        uint32_t owner;
        uint16_t id;
        uint32_t draw_viewer, draw_on_request;
        size_t packets;
        uint32_t flags; // of the packet drawn
    };
    const ask_case cases[] = {
        {"the viewer's object", VIEWER, 0, 0, 0, 0, 0},
        {"the viewer's object, asked for", VIEWER, 0, 1, 0, 1, 0x51}, // no fog
        {"a mesh on request", OWNER, 700, 0, 0, 0, 0},
        {"a mesh on request, asked for", OWNER, 700, 0, 1, 1, 0x53},
    };
    for (const ask_case& k : cases) {
        hangs.clear();
        RENDER_CONFIG.draw_viewer() = k.draw_viewer;
        RENDER_CONFIG.draw_700() = k.draw_on_request;
        g_wr32(0x4e85f8, 1);
        mkgame::dpc_poly_spec p = facing_quad();
        p.nz = 4096; // facing away: meshes on request skip the normal test
        if (k.id != 700)
            p.nz = -4096;
        p.fog = 0x3f << 1;
        instance(0, mesh({p}, QUAD, k.id), 0, 0, 1000, k.owner);
        run(1);
        ASSERT_EQ(hangs.size(), k.packets) << k.name;
        if (k.packets) {
            EXPECT_EQ(g_rd16(hangs[0].packet + 4), k.flags) << k.name;
        }
        if (k.owner == VIEWER && k.packets) {
            EXPECT_EQ(c->far_clip, 0u) << k.name;
        }
    }
}

// The clock in microseconds, 2441 to a hundredth of a tick: phase 1 steps
// every 20, phase 2 every 29, both wrapping at 4095.
TEST_F(Render, TheShimmerPhasesFollowTheClock)
{
    const struct {
        uint32_t clock, phase1, phase2;
    } cases[] = {
        {2441 * 1000, 905, 3448}, {2441 * 1000 + 2440, 905, 3448}, {2441 * 1, 5, 3}, {0, 0, 0},
        {2441u * 1637, 4090, 1549},
    };
    for (const auto& k : cases) {
        poly_in(c.get(), kit::POLY_R);
        c->clock = k.clock;
        en_poly_render(c.get(), INST, 0, MATS);
        EXPECT_EQ(c->phase1, k.phase1) << k.clock;
        EXPECT_EQ(c->phase2, k.phase2) << k.clock;
    }
}

// Fog of an untextured polygon: its colour goes toward the fog colour by its
// nearest depth over the fog distance; an owner's divisor sets the distance.
TEST_F(Render, FogDistancesAndTheColourOfUntexturedPolygons)
{
    const struct {
        const char* name;
        uint32_t steps; // bits 1..6 of the fog word: fog units
        int16_t divisor;
        float distance;
        uint32_t colour;
    } cases[] = {
        {"a quarter of the way", 8, 0, 4000.0f, 0x203c58},
        {"half way", 4, 0, 2000.0f, 0x305880},
        {"at the fog distance", 2, 0, 1000.0f, 0x5090d0},
        {"an owner's divisor", 8, 4, 250.0f, 0x102030},
        {"a negative divisor", 8, -8, -125.0f, 0x102030},
    };
    g_wr32(0x4e85f8, 1);                   // fog for every object
    g_wr32(0x4e85fc, kit::bits32(1000.0f)); // fog unit
    const double half = 0.5;
    g_write(0x4e2d74, &half, 8); // fog factor
    g_wr32(0x4e8608, 0x5090d0);
    for (const auto& k : cases) {
        mkgame::dpc_poly_spec p = facing_quad();
        p.uv.clear();
        p.fog = k.steps << 1;
        p.colours = {0x102030};
        instance(0, mesh({p}), 0, 0, 1000);
        g_wr32(OWNER, 0);
        g_wr16(OWNER + 0x164, uint16_t(k.divisor));
        g_wr16(OWNER + 0x166, 3);
        g_wr16(OWNER + 0x162, 5);
        hangs.clear();
        run(1);
        ASSERT_EQ(hangs.size(), 1u) << k.name;
        EXPECT_EQ(c->fog_distance, k.distance) << k.name;
        EXPECT_EQ(c->flat_colour, k.colour) << k.name << std::hex << " " << c->flat_colour;
    }
}

TEST_F(Render, FixedDepthsComeFromTheMeshWordOrTheOwner)
{
    instance(0, mesh({facing_quad()}, QUAD, 0, 77u << 19), 0, 0, 1000);
    g_wr32(OWNER, 0);
    run(1);
    ASSERT_EQ(hangs.size(), 1u);
    EXPECT_EQ(hangs[0].entry, kit::POLY_ENTRIES + 4 * 77u);
    hangs.clear();
    instance(0, mesh({facing_quad()}), 0, 0, 1000);
    g_wr32(OWNER, 5000);
    run(1);
    EXPECT_EQ(hangs.at(0).entry, kit::POLY_ENTRIES + 4 * 4094u);
}

// Bits 7..12 of a record's fog word are a signed depth bias, added to depths
// below 1024; bit 6 beside them belongs to the fog steps.
TEST_F(Render, TheFogWordsDepthBiasMovesThePolygonsEntry)
{
    const struct {
        uint32_t fog;
        uint32_t entry;
    } cases[] = {
        {3u << 7, 1003}, {0x3eu << 7, 998}, {1u << 12, 968}, {1u << 6, 1000},
    };
    for (const auto& k : cases) {
        hangs.clear();
        mkgame::dpc_poly_spec p = facing_quad();
        p.fog = k.fog;
        instance(0, mesh({p}), 0, 0, 1000);
        run(1);
        ASSERT_EQ(hangs.size(), 1u) << k.fog;
        EXPECT_EQ(hangs[0].entry, kit::POLY_ENTRIES + 4 * k.entry) << std::hex << k.fog;
    }
}

TEST_F(Render, TheBoundRendererKeepsTheStateBlockAndHangsOnTheTable)
{
    g_wr32(PC_MASK, 0x39f); // a Direct3D road's mask, left from before
    instance(0, mesh({facing_quad()}), 0, 0, 1000);
    instance(1, mesh({facing_quad()}), 300, 0, 1000);
    const uint32_t w[4] = {kit::POLY_R, INST, 2, MATS};
    rt_call(0x48e9b8, w, 4);
    EXPECT_EQ(g_rd32(PC_MASK), 7u);
    const uint32_t end = kit::POLY_PACKETS + 2 * (0x78 + 32);
    EXPECT_EQ(ordering_table{kit::POLY_R}.packet_ptr().get(), end);
    EXPECT_EQ(g_rd32(0x9f7d78), end);
    EXPECT_EQ(g_rd32(PC_CURRENT_LIST), PC_LIST_A); // the far pass leaves its result in list A
    // Both packets hang on the entry of depth 1000, in the order they came.
    const uint32_t entry = kit::POLY_ENTRIES + 4 * 1000u;
    EXPECT_EQ(g_rd32(entry), kit::POLY_PACKETS);
    EXPECT_EQ(g_rd32(kit::POLY_PACKETS), kit::POLY_PACKETS + 0x78 + 32);
    EXPECT_EQ(g_rd32(kit::POLY_PACKETS + 0x78 + 32), entry + 4);
}

// On the Direct3D road a polygon becomes one packet of ready vertices, linked
// at the head of its entry's chain; per-corner colours ride through clipping.
TEST_F(Render, OnTheDirect3DRoadPolygonsAreLinkedAsReadyVertexPackets)
{
    struct road_case {
        const char* name;
        uint8_t shading;
        uint32_t mask, colour0, flags;
    };
    const road_case cases[] = {
        {"one flat colour", 1, 0x1f, 0xffffffff, 0x51},
        {"a colour per corner", 2, 0x39f, 0xff102030, 0x1051},
    };
    g_wr32(D3D_FLAG, 1);
    for (const road_case& k : cases) {
        links.clear();
        hangs.clear();
        mkgame::dpc_poly_spec p = facing_quad();
        p.colours = {0x102030, 0x405060, 0x708090, 0xa0b0c0};
        const uint32_t node = mesh({p});
        g_wr8(g_rd32(node + DM_POLYS) + 1, k.shading);
        instance(0, node, 0, 0, 1000);
        run(1);
        EXPECT_TRUE(hangs.empty()) << k.name;
        ASSERT_EQ(links.size(), 1u) << k.name;
        const uint32_t P = links[0].packet;
        EXPECT_EQ(links[0].entry, kit::POLY_ENTRIES + 4 * 1000u) << k.name;
        EXPECT_EQ(g_rd8(P + 7), 0x80) << k.name;
        EXPECT_EQ(g_rd8(P + 6), 4) << k.name;
        EXPECT_EQ(g_rd16(P + 4), k.flags) << k.name;
        EXPECT_EQ(g_rd32(P + 0x14 + 0x10), k.colour0) << k.name;
        EXPECT_EQ(c->mask, k.mask) << k.name;
        EXPECT_EQ(c->packet, P + 0x14 + 4 * 32) << k.name;
        poly_out(c.get(), 0); // the state block as guest code reads it
        EXPECT_EQ(g_rd32(0x9f7d34), k.shading) << k.name;
    }
}

// ---- Faults mended: an empty texture page and the vertex array's bounds ----

// The vertex array has no end of its own: a corner past its last vertex reads
// what follows, a negative one what lies before. Only a corner outside guest
// memory is refused. A polygon naming an empty texture page still draws:
// textured near, flat beyond the texture limit and the fog.
TEST_F(Render, CornersAndEmptyPagesDrawAsTheGameDrawsThem)
{
    struct draw_case {
        const char* name;
        std::function<void(mkgame::dpc_poly_spec&)> edit;
        uint8_t command; // 0: nothing drawn
        std::function<void(uint32_t node)> patch = nullptr;
        std::function<void()> setting = nullptr;
        std::vector<std::vector<int16_t>> verts = QUAD;
    };
    const draw_case cases[] = {
        // Corner 4 reads the polygon record after the array: (4, 11, 0).
        {"a corner past the vertex array", [](mkgame::dpc_poly_spec& p) { p.corners = {0, 1, 2, 4}; }, 0xA0},
        // The array starts one vertex later: -1 reads the vertex before it.
        {"a negative corner", [](mkgame::dpc_poly_spec& p) { p.corners = {0, 1, 2, -1}; }, 0xA0,
         [](uint32_t node) { g_wr32(node + DM_VERTS, g_rd32(node + DM_VERTS) + 8); }, nullptr,
         {{-100, 100, 0}, {-100, -100, 0}, {100, -100, 0}, {100, 100, 0}}},
        {"a corner outside guest memory", [](mkgame::dpc_poly_spec&) {}, 0,
         [](uint32_t node) { g_wr32(node + DM_VERTS, GUEST_SIZE - 16); }},
        {"a negative corner below guest memory", [](mkgame::dpc_poly_spec& p) { p.corners = {0, 1, 2, -1}; }, 0,
         [](uint32_t node) { g_wr32(node + DM_VERTS, 0); }},
        {"a texture word naming an empty page", [](mkgame::dpc_poly_spec& p) { p.tex_word = 3; }, 0xA0},
        {"an empty page beyond the texture limit", [](mkgame::dpc_poly_spec& p) { p.tex_word = 3; }, 0xB0, nullptr,
         [] {
             RENDER_CONFIG.tex_limit_on() = 1;
             RENDER_CONFIG.tex_limit() = 900.0f;
         }},
        {"an empty page beyond the fog",
         [](mkgame::dpc_poly_spec& p) {
             p.tex_word = 3;
             p.fog = 2 << 1;
         },
         0xB0, nullptr, [] { g_wr32(0x4e85f8, 1); }},
    };
    for (const draw_case& k : cases) {
        hangs.clear();
        RENDER_CONFIG.tex_limit_on() = 0;
        g_wr32(0x4e85f8, 0);
        mkgame::dpc_poly_spec p = facing_quad();
        k.edit(p);
        const uint32_t node = mesh({p}, k.verts);
        if (k.patch)
            k.patch(node);
        if (k.setting)
            k.setting();
        instance(0, node, 0, 0, 1000);
        run(1);
        EXPECT_EQ(hangs.size(), k.command ? 1u : 0u) << k.name;
        if (k.command && hangs.size() == 1)
            EXPECT_EQ(command(0), k.command) << k.name;
    }
}

// A corner outside guest memory is refused, said once with the crash guards on.
TEST_F(Render, AVertexOutsideGuestMemoryIsRefusedAndSaidOnce)
{
    kit::test_env env;
    env.set("KX5_FIX_CRASHES", "1");
    settings_reset();
    const uint32_t node = mesh({facing_quad()});
    g_wr32(node + DM_VERTS, GUEST_SIZE - 16);
    instance(0, node, 0, 0, 1000);
    instance(1, node, 0, 0, 1000);
    testing::internal::CaptureStderr();
    run(2);
    const std::string log = testing::internal::GetCapturedStderr();
    settings_reset();
    EXPECT_TRUE(hangs.empty());
    const std::string line = "pellvane: fix_crashes: polygon_renderer 0x0048e9b8: vertex outside guest memory\n";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("fix_crashes", at + line.size()), std::string::npos) << log;
}

} // namespace
} // namespace polygons_test
