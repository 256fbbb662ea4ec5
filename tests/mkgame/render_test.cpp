// The synthetic game's 3D constants as the pipeline uses them: effect sprites
// keep the size they have in the world, and a group that tests its sphere is
// drawn as far off as the polygons' far plane.
#include "game/render/free_polygons.h"
#include "game/render/ordering_table.h"
#include "game/render/primitives.h"
#include "game/render/scene_draw.h"
#include "game/render/views.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"
#include "kit/poly.h"
#include "mkgame/game.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace render_test {
namespace {

constexpr uint32_t REC = 0x1180400, PROJECTION_FACTOR = 0x4e2d6c;
constexpr prim_record rec{REC};

// The drawn packet's extent across the screen: its outline's largest x less
// its smallest, in 1/32 pixel.
double drawn_width(uint32_t outline)
{
    const uint32_t P = kit::POLY_PACKETS;
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (uint32_t k = 0; k < g_rd8(P + 6); k++) {
        const int32_t x = int32_t(g_rd32(P + outline + 8 * k));
        lo = x < lo ? x : lo;
        hi = x > hi ? x : hi;
    }
    return double(hi) - double(lo);
}

void draw()
{
    kit::ot_clear_forward(kit::POLY_R);
    ordering_table{kit::POLY_R}.packet_ptr() = kit::POLY_PACKETS;
    const uint32_t w[2] = {kit::POLY_R, REC};
    rt_call(0x491698, w, 2);
}

// View 0 with the horizontal projection scale 1490 (a 70-degree half angle
// over 4096); its camera matrix scales view x and y by 1490 / 4096, so 40
// world units at depth 1000 span 40 x 0.36377 x 47680 / 999.76 = 694 of the
// kit's sub-pixels. A sprite of size 20 and a quad 40 units wide both do.
struct GameProjection : kit::guest_process {};

TEST_F(GameProjection, ASpriteIsAsWideAsItsSizeInTheWorld)
{
    start_program(mkgame::game_exe());
    bind_all();
    const uint64_t factor = g_rd64(PROJECTION_FACTOR);
    kit::poly_frame(1490);
    g_wr64(PROJECTION_FACTOR, factor); // the game's own, not the kit's
    const uint32_t render[4] = {kit::POLY_R, 0, 0, 0};
    rt_call(0x48e9b8, render, 4); // no instances: only the frame's projection scales
    const poly_xform camera = {{1490 / 4096.0f, 0, 0, 0, -1490 / 4096.0f, 0, 0, 0, 4095 / 4096.0f}, {0, 0, 0}};
    g_put(PC_XFORM, camera);

    g_fill(REC, 0, 0x80);
    en_prim_init(REC, 5);
    en_prim_set_corner_kind(REC, 0); // a billboard around corner 0
    rec.size_a() = 20;
    rec.size_b() = 20;
    rec.corners()[2] = 1000;
    draw();
    ASSERT_EQ(g_rd8(kit::POLY_PACKETS + 7), 0x90);
    EXPECT_NEAR(drawn_width(0x48), 694, 2);

    g_fill(REC, 0, 0x80);
    en_prim_init(REC, 3); // a flat quad of four corners
    const int32_t corners[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
    for (uint32_t k = 0; k < 4; k++) {
        rec.corners()[3 * k] = corners[k][0];
        rec.corners()[3 * k + 1] = corners[k][1];
        rec.corners()[3 * k + 2] = 1000;
    }
    draw();
    ASSERT_EQ(g_rd8(kit::POLY_PACKETS + 7), 0xB0);
    EXPECT_NEAR(drawn_width(8), 694, 2);
}

// The world's model under the render entity: a step switch whose current
// step is a group (radius 100, its sphere tested) holding one mesh. Seen
// straight ahead of a view whose planes stand 45 degrees off its axis, the
// group is drawn out to the far plane (20000 beyond its radius), not only
// within its radius; further off it is culled.
uint32_t listed; // the draw list's length the scene hands to its renderer

void record_draw(scene_ctx*, uint32_t, uint32_t count)
{
    listed = count;
}

TEST_F(GameProjection, AGroupStepIsDrawnOutToTheFarPlane)
{
    start_program(mkgame::game_exe());
    bind_all();
    constexpr uint32_t CAM = 0x1181000, SWITCH = 0x1181200, GROUP = 0x1181240, MESH = 0x1181280;
    g_fill(CAM, 0, 0x400);
    g_wr8(SWITCH, 9);
    g_wr8(SWITCH + 6, 1);
    g_wr32(SWITCH + 16, GROUP);
    g_wr8(GROUP, 1);
    g_wr32(GROUP + 16, 100);
    g_wr8(GROUP + 20, 1);
    g_wr32(GROUP + 24, MESH);
    g_wr8(MESH + 25, 0x20); // the mesh itself is not tested
    // Plane rows left, right, near and top, bottom, far, held transposed.
    const int32_t a[9] = {-2896, 2896, 0, 2896, 2896, 4095, 0, 0, 0};
    const int32_t b[9] = {0, 0, 0, 2896, 2896, -4095, -2896, 2896, 0};
    for (uint32_t i = 0; i < 9; i++) {
        g_wr32(CAM + 80 + 4 * i, uint32_t(a[i]));
        g_wr32(CAM + 128 + 4 * i, uint32_t(b[i]));
    }
    g_wr32(CAM + 348, SWITCH);
    g_wr32(PV_RENDER_ENTITY, CAM);
    struct {
        int32_t depth;
        uint32_t drawn;
    } const cases[] = {{50, 1}, {3000, 1}, {19000, 1}, {21000, 0}};
    for (const auto& c : cases) {
        g_wr32(CAM + 20 + 4, uint32_t(c.depth));
        scene_ctx s{};
        sc_in(&s);
        s.draw = record_draw;
        listed = 99;
        en_scene_draw(&s, 0, 0);
        EXPECT_EQ(listed, c.drawn) << c.depth;
    }
}

} // namespace
} // namespace render_test
