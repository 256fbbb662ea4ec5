// A frame of the 3D extras end to end: a burst of debris, free polygons of
// several kinds and a two-digit sprite number go through the bound game
// functions onto the ordering table, are flushed nearest first into the
// rasterizer and give a 640 x 480 picture whose hash was taken once from a
// reviewed drawing; a frame that no longer matches is written under the
// tests' output folder. The game's calls are checked for their word counts.
#include "game/raster/internal_scale.h"
#include "game/raster/packets.h"
#include "game/render/debris.h"
#include "game/render/debris_draw.h"
#include "game/render/free_polygons.h"
#include "game/render/models.h"
#include "game/render/ordering_table.h"
#include "game/render/primitives.h"
#include "game/render/sprites.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/settings.h"
#include "kit/engine.h"
#include "mkgame/model.h"
#include "kit/picture.h"
#include "kit/poly.h"
#include "kit/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

void rt_bind_gen_t();
void rt_bind_engine_poly();
void rt_bind_engine_render();
void rt_bind_engine_debris();
void rt_bind_engine_clip();
void rt_bind_engine_quads();
void rt_bind_engine_submit();
void rt_bind_engine_d3d();

namespace raster_test {
namespace extras_frame_test {
namespace {

constexpr uint32_t MODEL = 0x1200000, RECORD = 0x1180400, SPRITES = 0x1180600, FONT = 0x1180700;

struct ExtrasFrame : Raster {
    void SetUp() override
    {
        env.set("KX5_ARITY", "1");
        settings_reset();
        qol_gpu_reset();
        start_program(en_test::engine_image());
        Raster::SetUp();
        for (rt_table_fn t : {rt_bind_gen_t, rt_bind_engine_poly, rt_bind_engine_render, rt_bind_engine_debris,
                              rt_bind_engine_clip, rt_bind_engine_quads, rt_bind_engine_submit, rt_bind_engine_d3d})
            t();
        kit::poly_frame();
        kit::scene_camera();
        make_page(0, 64, 64, [](int x, int y) { return uint8_t((x / 8 + y / 8) % 2 ? 200 : 40 + x + y); },
                  [](int, int t) { return uint16_t((t >> 3) << 11 | (t >> 2) << 5 | (255 - t) >> 3); });
        g_fill(DB_BURSTS, 0, DB_BURST_SIZE * DB_BURST_COUNT);
    }
    void TearDown() override
    {
        qol_gpu_reset();
        Raster::TearDown();
        settings_reset();
    }

    static void no_lock(void*) {}
    static void to_rasterizer(void*, uint32_t packet) { call(GPU_DISPATCH_AT, {packet}); }
    static void on_top(void*, uint32_t packet)
    {
        en_ot_insert(ot_guest_window(nullptr), kit::POLY_ENTRIES, packet);
    }

    // A burst of a cube's faces, turned by the burst's matrix, drawn left of the centre.
    static void debris()
    {
        mkgame::dpc_builder b;
        const uint32_t cube = b.cube(80, 0, 64);
        b.roots = {cube};
        std::vector<uint8_t> file = b.file();
        ASSERT_EQ(dpc_relocate(file.data(), file.size(), MODEL, 0), 1);
        g_write(MODEL, file.data(), file.size());
        const debris_burst D{DB_BURSTS};
        D.active() = 1;
        D.meshes() = 1;
        const int32_t turn[9] = {3547, 0, 2048, 1024, 3967, -1774, -1984, 1024, 3437};
        for (uint32_t i = 0; i < 9; i++)
            D.matrix()[i] = turn[i];
        D.captured(0).node() = MODEL + cube;
        const int32_t at[3] = {-260, -40, 700};
        for (uint32_t i = 0; i < 3; i++)
            D.captured(0).position()[i] = at[i];
        g_wr32(DB_ROOT_OBJECT, kit::SCENE_CAMERA);
        const uint32_t w = kit::POLY_R;
        rt_call(0x489d20, &w, 1);
    }

    // One record of the template kind with corners given in the view's axes.
    static void free_poly(uint32_t kind, std::initializer_list<std::array<int32_t, 3>> corners, uint32_t colour)
    {
        g_fill(RECORD, 0, 0x80);
        en_prim_init(RECORD, kind);
        const prim_record r{RECORD};
        uint32_t k = 0;
        for (const auto& c : corners) {
            for (uint32_t i = 0; i < 3; i++)
                r.corners()[3 * k + i] = c[i];
            k++;
        }
        for (uint32_t i = 0; i < 4; i++)
            r.colour(i).word() = (r.colour(i).word() & 0xff000000u) |
                                 ((colour << 8 * i | colour >> (24 - 8 * i)) & 0xffffff);
        const uint32_t E = r.colour(r.flags() >> 28 & 7).address();
        const uint32_t entries = r.entries() & 0x7fu;
        for (uint32_t e = 0; e < entries; e++)
            g_wr32(E + 4 * e, (e == 1 || e == 2 ? 63u : 0u) | (e >= 2 ? 63u : 0u) << 16);
        if (entries)
            g_wr16(E + 4 * entries, 0);
        const uint32_t w[2] = {kit::POLY_R, RECORD};
        rt_call(0x491698, w, 2);
    }

    static void free_polys()
    {
        const poly_xform identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
        g_put(PC_XFORM, identity);
        free_poly(5, {{60, -150, 800}, {260, -150, 800}, {260, 50, 800}, {60, 50, 800}}, 0x808080); // textured quad
        free_poly(6, {{-100, 120, 600}, {100, 120, 600}, {0, 220, 600}}, 0xff2040);             // shaded triangle
        free_poly(2, {{-300, 200, 700}, {-80, 260, 700}, {-200, 300, 700}}, 0x20c040);          // flat triangle
        free_poly(0, {{-300, -200, 500}, {300, -180, 500}}, 0xffff00);                         // line
    }

    // "42" in the corner, from a font of ten 6 x 10 rectangles on page 0.
    static void sprites()
    {
        for (int32_t d = 0; d < 10; d++) {
            const sprite_rect r = guest::element<sprite_rect>(FONT, d);
            r.u() = uint8_t(6 * d);
            r.v() = 0;
            r.width() = 6;
            r.height() = 10;
            r.page() = 0;
        }
        g_fill(SPRITES, 0, 2 * sprite_packet::size);
        for (uint32_t i = 0; i < 2; i++) {
            const sprite_packet p = guest::element<sprite_packet>(SPRITES, int32_t(i));
            p.head().red() = 0x80;
            p.head().green() = 0x80;
            p.head().blue() = 0x80;
            p.head().command() = 0x7C;
            p.x() = int16_t(600 + 8 * i);
            p.y() = 20;
        }
        const sprite_ctx ctx{on_top, nullptr};
        en_sprite_print_number(&ctx, 42, SPRITES, FONT);
    }

    static void frame()
    {
        g_fill(SURFACE, 0, size_t(PITCH) * SH);
        call(GPU_FRAME_BEGIN_AT);
        kit::ot_clear_forward(kit::POLY_R);
        ordering_table{kit::POLY_R}.packet_ptr() = kit::POLY_PACKETS;
        debris();
        free_polys();
        sprites();
        const ot_window w{0, GUEST_SIZE, 0, kit::POLY_R, no_lock, no_lock, to_rasterizer, nullptr, nullptr, nullptr};
        en_ot_flush(w, kit::POLY_ENTRIES);
    }
};

TEST_F(ExtrasFrame, DebrisFreePolygonsAndSpritesBecomeTheirPinnedFrame)
{
    testing::internal::CaptureStderr();
    frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("arity"), std::string::npos) << err;
    const uint8_t* pixels = g_span(SURFACE, size_t(PITCH) * SH).data();
    int lit = 0;
    for (int y = 0; y < SH; y++)
        for (int x = 0; x < SW; x++)
            lit += px(x, y) != 0;
    EXPECT_GT(lit, 15000); // the cube, the quad, the two triangles, the line and the digits
    const uint64_t want = 0xf0c5684e5ba6ac4aull;
    const uint64_t got = fnv(pixels, size_t(PITCH) * SH);
    if (got != want) {
        const std::string path = kit::write_rgb565_bmp("extras_frame", pixels, SW, SH, PITCH);
        ADD_FAILURE() << "extras frame: hash 0x" << std::hex << got << ", picture written to " << path;
    }
}

} // namespace
} // namespace extras_frame_test
} // namespace raster_test
