#include "game/render/debris_draw.h"

#include "game/render/debris.h"
#include "game/render/models.h"
#include "game/render/ordering_table.h"
#include "game/render/scene_objects.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "mkgame/model.h"
#include "kit/poly.h"
#include "kit/raster.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

void rt_bind_engine_poly();
void rt_bind_engine_render();
void rt_bind_engine_debris();
void rt_bind_gen_t();

namespace debris_draw_test {
namespace {

constexpr uint32_t MODEL = 0x1200000, ROOT = 0x1190000;

struct hung {
    uint32_t entry, packet;
};
std::vector<hung> hangs;

void record_insert(poly_ctx*, uint32_t entry, uint32_t packet)
{
    hangs.push_back({entry, packet});
}

void put_identity(uint32_t at)
{
    const int32_t m[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(at + 4 * i, uint32_t(m[i]));
}

constexpr uint32_t burst(uint32_t i) { return DB_BURSTS + DB_BURST_SIZE * i; }

struct DebrisDraw : kit::guest_process {
    std::unique_ptr<poly_ctx> c{new poly_ctx{}};
    uint32_t node = 0;

    DebrisDraw()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_gen_t, rt_bind_engine_poly, rt_bind_engine_render, rt_bind_engine_debris});
        kit::poly_frame();
        hangs.clear();
        raster_test::make_page(0, 16, 16, [](int x, int y) { return uint8_t(x + y); },
                               [](int, int t) { return uint16_t(t); });
        g_fill(DB_BURSTS, 0, DB_BURST_SIZE * DB_BURST_COUNT);
        g_fill(ROOT, 0, 0x60);
        put_identity(scene_object{ROOT}.transform().address());
        g_wr32(DB_ROOT_OBJECT, ROOT);
    }
    // A quad facing the camera as the mesh of a captured record, its polygon
    // carried by particle `quadrant`.
    void mesh(uint32_t quadrant, bool textured = true)
    {
        mesh({quad(quadrant, textured)});
    }
    static mkgame::dpc_poly_spec quad(uint32_t quadrant, bool textured)
    {
        mkgame::dpc_poly_spec p;
        p.kind = 4;
        p.corners = {0, 1, 2, 3};
        if (textured)
            p.uv = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
        p.fog = quadrant << 13;
        return p;
    }
    void mesh(const std::vector<mkgame::dpc_poly_spec>& polys)
    {
        mkgame::dpc_builder b;
        const uint32_t m = b.poly_mesh({{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}}, polys);
        b.roots = {m};
        std::vector<uint8_t> file = b.file();
        ASSERT_EQ(dpc_relocate(file.data(), file.size(), MODEL, 0), 1);
        g_write(MODEL, file.data(), file.size());
        node = MODEL + m;
    }
    // Burst i active with one captured mesh at (0, 0, z).
    void capture(uint32_t i, int32_t z, uint32_t shift = 0)
    {
        const debris_burst D{burst(i)};
        D.active() = 1;
        D.meshes() = 1;
        put_identity(D.matrix().address());
        const captured_mesh E = D.captured(0);
        E.node() = node;
        E.position()[2] = z;
        E.value() = shift;
    }
    void run()
    {
        poly_in(c.get(), kit::POLY_R);
        c->ot_insert = record_insert;
        en_poly_debris(c.get(), DB_BURSTS, ROOT);
    }
};

TEST_F(DebrisDraw, CapturedMeshesDrawOrNotByTheirBurstAndParticle)
{
    struct burst_case {
        const char* name;
        bool active, textured;
        uint32_t quadrant;
        int32_t particle_z; // of particle 1, carrying quadrant-1 polygons
        uint32_t shift;
        uint8_t command; // 0: nothing drawn
    };
    const burst_case cases[] = {
        {"textured", true, true, 0, 0, 0, 0xA0},
        {"untextured", true, false, 0, 0, 0, 0xB0},
        {"inactive burst", false, true, 0, 0, 0, 0},
        {"depth shifted to 0", true, true, 0, 0, 10, 0},
        {"its particle behind the viewer", true, true, 1, -2000, 0, 0},
        {"its particle nearer, still ahead", true, true, 1, -100, 0, 0xA0},
        {"a quadrant naming no particle", true, true, 5, 0, 0, 0},
    };
    for (const burst_case& k : cases) {
        hangs.clear();
        g_fill(DB_BURSTS, 0, DB_BURST_SIZE * DB_BURST_COUNT);
        mesh(k.quadrant, k.textured);
        capture(2, 1000, k.shift);
        debris_burst{burst(2)}.relative()[5] = k.particle_z;
        if (!k.active) { // an inactive burst reads nothing past its first word
            g_fill(burst(2), 0xff, DB_BURST_SIZE);
            g_wr32(burst(2), 0);
        }
        run();
        if (!k.command) {
            EXPECT_TRUE(hangs.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(hangs.size(), 1u) << k.name;
        EXPECT_EQ(g_rd8(hangs[0].packet + 7), k.command) << k.name;
        // Particles add up: a polygon of particle 1 sits at the mesh's z plus particles 0 and 1.
        EXPECT_EQ(hangs[0].entry, kit::POLY_ENTRIES + 4 * uint32_t(1000 + (k.quadrant ? k.particle_z : 0)))
            << k.name;
    }
}

// Each polygon of a captured mesh is drawn by its own record, the next
// record found from the word count of the one before: an untextured triangle
// of particle 0, then a textured quad of particle 1.
TEST_F(DebrisDraw, EachPolygonOfAMeshIsDrawnFromItsOwnRecord)
{
    mkgame::dpc_poly_spec triangle = quad(0, false);
    triangle.kind = 3;
    triangle.corners = {0, 1, 2};
    mesh({triangle, quad(1, true)});
    capture(0, 1000);
    debris_burst{burst(0)}.relative()[5] = -100;
    run();
    ASSERT_EQ(hangs.size(), 2u);
    EXPECT_EQ(hangs[0].entry, kit::POLY_ENTRIES + 4 * 1000u);
    EXPECT_EQ(g_rd8(hangs[0].packet + 7), 0xB0);
    EXPECT_EQ(hangs[1].entry, kit::POLY_ENTRIES + 4 * 900u);
    EXPECT_EQ(g_rd8(hangs[1].packet + 7), 0xA0);
}

// Debris goes out as software packets whatever the road, and the road is as
// it was afterwards; the bound call draws into the table and keeps the block.
TEST_F(DebrisDraw, OnTheDirect3DRoadDebrisStillGoesOutAsSoftwarePackets)
{
    mesh(0);
    capture(0, 1000);
    g_wr32(D3D_FLAG, 1);
    run();
    ASSERT_EQ(hangs.size(), 1u);
    EXPECT_EQ(g_rd8(hangs[0].packet + 7), 0xA0);
    EXPECT_EQ(c->d3d, 1u);

    g_wr32(D3D_FLAG, 0);
    const uint32_t w = kit::POLY_R;
    rt_call(0x489d20, &w, 1);
    const uint32_t entry = kit::POLY_ENTRIES + 4 * 1000u;
    EXPECT_EQ(g_rd32(entry), kit::POLY_PACKETS);
    EXPECT_EQ(g_rd32(0x9f7d78), ordering_table{kit::POLY_R}.packet_ptr().get());
    EXPECT_GT(g_rd32(0x9f7d78), kit::POLY_PACKETS);
}

} // namespace
} // namespace debris_draw_test
