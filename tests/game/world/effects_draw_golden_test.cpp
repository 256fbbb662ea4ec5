// Sprite effects and impact particles drawn by fxSpritesDraw through the
// engine's primitive setters, the polygon set-up, the ordering table's flush
// and the rasterizer; the picture was reviewed once and is pinned by its hash.
#include "game/world/effects_draw.h"

#include "game/render/clip.h"
#include "game/render/ordering_table.h"
#include "game/render/primitives.h"
#include "game/cars/weapon_pools.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/picture.h"
#include "kit/poly.h"
#include "kit/raster.h"

#include <gtest/gtest.h>

#include <string>

// Renders one fixed scene of sprites and particles into a guest surface and pins the pixels by a
// hash. The fixture starts the engine image, runs the binding tables, binds adapters for the
// primitive setters, then writes a texture page and four animation frames into guest memory. The
// helpers fill pool records there, and the guest drawing routine reads them back. Drawing only
// queues packets in the ordering table; the flush afterwards sends them to the rasterizer, so
// clearing the table, drawing, flushing and hashing must keep that order.
void rt_bind_gen_t();
void rt_bind_engine_clip();
void rt_bind_engine_quads();
void rt_bind_engine_submit();
void rt_bind_engine_render();
void rt_bind_engine_d3d();
void rt_bind_combat_fx();

namespace raster_test {
namespace effects_draw_golden_test {
namespace {

constexpr uint32_t ANIM = 0x600000, SOURCE = 0x600200;

// The engine's primitive setters, which no table binds yet, as the drawing calls them.
uint32_t a(const uint32_t* w, int n, int i) { return rt_arg(w, n, i); }
// The adapters unpack guest words into a typed call; the comma expression drops the setter's
// result and hands 0 back to the guest.
uint64_t p_init(const uint32_t* w, int n) { return en_prim_init(a(w, n, 0), a(w, n, 1)), 0; }
uint64_t p_vec(const uint32_t* w, int n)
{
    return en_prim_set_vec(a(w, n, 0), a(w, n, 1), a(w, n, 2), a(w, n, 3), a(w, n, 4)), 0;
}
uint64_t p_mode(const uint32_t* w, int n) { return en_prim_set_corner_kind(a(w, n, 0), uint8_t(a(w, n, 1))), 0; }
uint64_t p_bias(const uint32_t* w, int n) { return en_prim_set_fixed_depth(a(w, n, 0), a(w, n, 1), a(w, n, 2)), 0; }
uint64_t p_rgb(const uint32_t* w, int n)
{
    return en_prim_set_rgb(a(w, n, 0), a(w, n, 1), a(w, n, 2), a(w, n, 3), a(w, n, 4)), 0;
}
uint64_t p_uv(const uint32_t* w, int n)
{
    return en_prim_set_uv_rect(a(w, n, 0), a(w, n, 1), a(w, n, 2), a(w, n, 3), a(w, n, 4)), 0;
}
uint64_t p_page(const uint32_t* w, int n) { return en_prim_set_word(a(w, n, 0), a(w, n, 1)), 0; }
uint64_t p_flag(const uint32_t* w, int n) { return en_prim_set_semi_transparent(a(w, n, 0), a(w, n, 1)), 0; }

void no_lock(void*) {}
void to_rasterizer(void*, uint32_t packet) { call(GPU_DISPATCH_AT, {packet}); }

struct FxDrawGolden : Raster {
    void SetUp() override
    {
        start_program(en_test::engine_image());
        Raster::SetUp();
        for (rt_table_fn t : {rt_bind_gen_t, rt_bind_engine_clip, rt_bind_engine_quads, rt_bind_engine_submit,
                              rt_bind_engine_render, rt_bind_engine_d3d, rt_bind_combat_fx})
            t();
        rt_bind(gf::prim_init, p_init, "test_prim_init");
        rt_bind(gf::prim_set_vec, p_vec, "test_prim_set_vec");
        rt_bind(gf::prim_set_corner_kind, p_mode, "test_prim_set_mode36");
        rt_bind(gf::prim_set_fixed_depth, p_bias, "test_prim_set_38");
        rt_bind(gf::prim_set_rgb, p_rgb, "test_prim_set_rgb");
        rt_bind(gf::prim_set_uv_rect, p_uv, "test_prim_set_uv_rect");
        rt_bind(gf::prim_set_word, p_page, "test_prim_set_word");
        rt_bind(gf::prim_set_semi_transparent, p_flag, "test_prim_set_flag3c");
        kit::poly_frame();
        // With no rotation or translation, record positions are already camera coordinates, so z =
        // -50 is behind the viewer.
        const poly_xform identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
        g_put(PC_XFORM, identity);
        g_wr32(0x9f7ce0, kit::bits32(1.0f)); // the projection scales the scene's renderer leaves
        g_wr32(0x9f7ce8, kit::bits32(1.0f));
        // Page 0: four 32 x 32 frames side by side, rings of texel values; the colour rows a warm ramp.
        make_page(
            0, 128, 32,
            [](int x, int y) {
                // The brightest texel is a corner of frame 3: dx = dy = -16 gives 512 / 4 + 120 =
                // 248, which still fits a byte, so the rings never wrap.
                const int dx = x % 32 - 16, dy = y - 16;
                return uint8_t((dx * dx + dy * dy) / 4 + 40 * (x / 32));
            },
            [](int, int t) { return uint16_t((t >> 3) << 11 | (255 - t) >> 2 << 5 | (t & 0x1f)); });
        for (uint32_t f = 0; f < 4; f++) {
            // Bytes are u, v, width and height; frame 3 starts at u = 96. The zeros after them
            // select page 0, where the texels were written.
            const uint8_t rect[8] = {uint8_t(32 * f), 0, 32, 32, 0, 0, 0, 0};
            g_write(ANIM + 8 * f, rect, 8);
        }
        // A counter of 0 is a live sprite, so idle slots need -1 or they would be drawn too.
        for (int i = 0; i < fx_sprite_record::count; i++)
            fx_sprite_record::at(i).tick_counter() = -1;
    }

    static void sprite(int i, int32_t x, int32_t y, int32_t z, uint8_t counter, uint8_t size, uint8_t draw_mode,
                       uint8_t blend, uint32_t rgb)
    {
        const fx_sprite_record s = fx_sprite_record::at(i);
        s.blend() = blend;
        // An rgb of 0 means no tint, so this helper cannot ask for a black one.
        s.coloured() = rgb ? 1 : 0;
        s.rgb()[0] = uint8_t(rgb >> 16);
        s.rgb()[1] = uint8_t(rgb >> 8);
        s.rgb()[2] = uint8_t(rgb);
        s.draw_mode() = draw_mode;
        s.size_code() = size;
        // Two ticks per frame make the counter choose the picture: 6 / 2 shows frame 3.
        s.ticks_per_frame() = 2;
        s.tick_counter() = counter;
        s.frames() = ANIM;
        const int32_t p[3] = {x, y, z};
        g_write(s.position().address(), p, 12);
    }

    static void particle(int i, int32_t x, int32_t y, int32_t z, uint8_t frame)
    {
        const impact_particle_record q = impact_particle_record::at(i);
        q.life() = 5;
        q.frame() = frame;
        q.animation() = ANIM;
        const int32_t p[3] = {x, y, z};
        g_write(q.position().address(), p, 12);
    }
};

TEST_F(FxDrawGolden, SpritesAndParticlesMatchTheirPinnedPicture)
{
    sprite(0, -300, -120, 1000, 0, 16, 1, 0, 0);
    sprite(2, 0, 0, 800, 2, 24, 1, 0, 0xff8040);
    // Slots are drawn in ascending order and rgb 0 sets no colour, so this sprite keeps slot 2's
    // 0xff8040. A coloured sprite in slot 3 or 4 would change it and the hash.
    sprite(5, 40, 30, 700, 4, 16, 0, 1, 0);      // blended over the one behind it, in the colour before it
    sprite(9, 250, -100, 1200, 6, 48, 8, 0, 0x40c0ff);
    sprite(11, 0, 0, -50, 0, 16, 1, 0, 0);       // behind the camera: nothing
    // One following a point that moves before the frame.
    sprite(20, 0, 0, 0, 0, 12, 1, 0, 0x80ff80);
    // The drawn position comes from SOURCE, not from the zeros passed above.
    fx_sprite_record::at(20).follow() = 1;
    fx_sprite_record::at(20).source() = SOURCE;
    const int32_t src[3] = {-200, 150, 600};
    g_write(SOURCE, src, 12);
    for (int i = 0; i < 6; i++)
        particle(i, -150 + 60 * i, 180 - 25 * i, 500 + 40 * i, uint8_t(i & 3));

    // The hash covers whole rows of PITCH bytes, so everything in them must start from zero.
    g_fill(SURFACE, 0, size_t(PITCH) * SH);
    call(GPU_FRAME_BEGIN_AT);
    kit::ot_clear_forward(kit::POLY_R);
    // Must be set before the draw, which takes its packet memory from this pointer.
    ordering_table{kit::POLY_R}.packet_ptr() = kit::POLY_PACKETS;
    // This call draws the particles as well as the sprites; the 0 turns off the flag that can skip
    // a sprite on its last pass.
    call(0x45052c, {kit::POLY_R, 0});
    const ot_window w{0, GUEST_SIZE, 0, kit::POLY_R, no_lock, no_lock, to_rasterizer, nullptr, nullptr, nullptr};
    en_ot_flush(w, kit::POLY_ENTRIES);

    const uint8_t* pixels = g_span(SURFACE, size_t(PITCH) * SH).data();
    int lit = 0;
    for (int y = 0; y < SH; y++)
        for (int x = 0; x < SW; x++)
            lit += px(x, y) != 0;
    // Guards against pinning an almost empty picture. It does not stop the test, so the hash is
    // still compared.
    EXPECT_GT(lit, 5000);
    const uint64_t got = fnv(pixels, size_t(PITCH) * SH);
    constexpr uint64_t WANT = 0xe1853b70262b879eull;
    if (got != WANT) {
        const std::string path = kit::write_rgb565_bmp("fx_sprites_golden", pixels, SW, SH, PITCH);
        ADD_FAILURE() << "hash 0x" << std::hex << got << ", picture written to " << path;
    }
}

} // namespace
} // namespace effects_draw_golden_test
} // namespace raster_test
