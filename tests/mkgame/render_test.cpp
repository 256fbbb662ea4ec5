// The synthetic game's 3D constants as the pipeline uses them: effect sprites
// keep the size they have in the world.
#include "game/render/free_polygons.h"
#include "game/render/ordering_table.h"
#include "game/render/primitives.h"
#include "host/runtime/guest_mem.h"
#include "kit/host.h"
#include "kit/poly.h"
#include "mkgame/game.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace render_test {
namespace {

constexpr uint32_t REC = 0x1180400, PROJECTION_FACTOR = 0x4e2d6c;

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
    g_wr32(kit::POLY_R + OT_PACKET_PTR, kit::POLY_PACKETS);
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
    en_prim_set_mode36(REC, 0); // a billboard around corner 0
    g_wr32(REC + FP_SIZE_A, 20);
    g_wr32(REC + FP_SIZE_B, 20);
    g_wr32(REC + PR_CORNERS + 8, 1000);
    draw();
    ASSERT_EQ(g_rd8(kit::POLY_PACKETS + 7), 0x90);
    EXPECT_NEAR(drawn_width(0x48), 694, 2);

    g_fill(REC, 0, 0x80);
    en_prim_init(REC, 3); // a flat quad of four corners
    const int32_t corners[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
    for (uint32_t k = 0; k < 4; k++) {
        g_wr32(REC + PR_CORNERS + 12 * k, uint32_t(corners[k][0]));
        g_wr32(REC + PR_CORNERS + 12 * k + 4, uint32_t(corners[k][1]));
        g_wr32(REC + PR_CORNERS + 12 * k + 8, 1000);
    }
    draw();
    ASSERT_EQ(g_rd8(kit::POLY_PACKETS + 7), 0xB0);
    EXPECT_NEAR(drawn_width(8), 694, 2);
}

} // namespace
} // namespace render_test
