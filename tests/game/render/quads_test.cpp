#include "game/render/quads.h"

#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/host.h"
#include "kit/poly.h"

#include <gtest/gtest.h>

void rt_bind_engine_quads();

namespace quads_test {
namespace {

quad_ctx quad_over(kit::poly_pool& p)
{
    quad_ctx q{};
    q.pool = p.v;
    q.count = p.a.count;
    for (int i = 0; i < p.a.count; i++)
        q.v[i] = p.a.v[i];
    q.shift_scale = 1;
    q.scale_x = 1;
    return q;
}

TEST(Billboard, ACentreBeyondDepthOneBecomesFourCornersAroundIt)
{
    kit::poly_pool p({{4, 6, 1}, {}, {}, {}});
    quad_ctx q = quad_over(p);
    q.shift_scale = 0.5f;
    q.width = 3;
    q.height = 5;
    p.v[0].f[PV_Z] = 2; // 2 x 0.5: exactly 1
    EXPECT_EQ(en_billboard_quad(&q), 0);
    EXPECT_EQ(p.v[0].f[PV_Z], 1.0f);
    EXPECT_EQ(p.v[0].f[PV_X], 4.0f);
    EXPECT_EQ(q.z_max, 1.0f);
    EXPECT_EQ(q.width, 3.0f);
    p.v[0].f[PV_Z] = 4;
    q.flags = 0x11;
    ASSERT_EQ(en_billboard_quad(&q), 1);
    const float corners[4][2] = {{-1, -2}, {5, -2}, {5, 8}, {-1, 8}}; // centre (2, 3), half sizes 3 and 5
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(p.v[i].f[PV_X], corners[i][0]) << i;
        EXPECT_EQ(p.v[i].f[PV_Y], corners[i][1]) << i;
        EXPECT_EQ(p.v[i].f[PV_Z], 2.0f) << i;
    }
    EXPECT_EQ(q.width, 6.0f);
    EXPECT_EQ(q.height, 10.0f);
    EXPECT_EQ(q.z_min, 2.0f);
    EXPECT_EQ(q.flags, 0x21); // an affine packet when textured
}

TEST(LineQuad, ABandFacingTheCameraBetweenTwoPoints)
{
    kit::poly_pool p({{}, {}, {}, {}, {0, 0, 10}, {10, 0, 10}});
    quad_ctx q = quad_over(p);
    q.count = 4;
    q.width = 1;
    ASSERT_EQ(en_line_segment_quad(&q), 1);
    const float corners[4][3] = {{0, 1, 10}, {0, -1, 10}, {10, -1, 10}, {10, 1, 10}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(q.v[i]->f[k], corners[i][k]) << i;
    EXPECT_EQ(q.flags & 0x20, 0x20);
    // Two ends on one line through the camera give no band.
    kit::poly_pool r({{}, {}, {}, {}, {1, 2, 10}, {2, 4, 20}});
    quad_ctx s = quad_over(r);
    s.width = 1;
    EXPECT_EQ(en_line_segment_quad(&s), 0);
    // A band seen from above and in front: its side steps in y and z, (0, 30, -40) for a width of 50.
    kit::poly_pool t({{}, {}, {}, {}, {0, 4, 3}, {10, 4, 3}});
    quad_ctx u = quad_over(t);
    u.width = 50;
    ASSERT_EQ(en_line_segment_quad(&u), 1);
    const float tilted[4][3] = {{0, 34, -37}, {0, -26, 43}, {10, -26, 43}, {10, 34, -37}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(u.v[i]->f[k], tilted[i][k]) << i << " " << k;
}

TEST(ColourInterpolation, EndsAndHalfway)
{
    EXPECT_EQ(en_color_interpolate(5, 5, 9, 0x123456, 0xabcdef), 0x123456u);
    EXPECT_EQ(en_color_interpolate(9, 5, 9, 0x123456, 0xabcdef), 0xabcdefu);
    EXPECT_EQ(en_color_interpolate(5, 5, 9, 0x153759, 0xabcdef), 0x153759u); // odd channels keep their low bit
    EXPECT_EQ(en_color_interpolate(1, 0, 2, 0x000000, 0x0000ff), 0x000080u); // 127.5 to even
    EXPECT_EQ(en_color_interpolate(1, 0, 0, 0x000000, 0x0000ff), 0x000000u); // an infinite factor gives 0
}

struct Water : kit::guest_process {
    Water()
    {
        start_program(en_test::engine_image()); // the sine table
        kx5_math_ensure_loaded();
    }
};

TEST_F(Water, TheRippleMovesTextureCoordinatesWithThePhases)
{
    constexpr uint32_t RECORD = 0x1100000, VERTS = 0x1100100;
    kit::poly_pool p({{}, {}, {}});
    for (int i = 0; i < 3; i++) {
        p.v[i].f[PV_U] = 2048;
        p.v[i].f[PV_V] = 2048;
    }
    quad_ctx q = quad_over(p);
    q.record = RECORD;
    q.vertices = VERTS;
    // Corner 1 names vertex 1 at y = 1024: 9 y is a quarter turn, 23 y three quarters.
    g_wr16(RECORD + 4 + 2, 1);
    g_wr16(VERTS + 8 + 2, 1024);
    en_water_uv_animate(&q);
    EXPECT_EQ(p.v[0].f[PV_U], 2048.0f); // x = y = 0 at phases 0
    EXPECT_EQ(p.v[0].f[PV_V], 2048.0f);
    EXPECT_EQ(p.v[1].f[PV_U], float(2048 + 2.15 * 4096));
    EXPECT_EQ(p.v[1].f[PV_V], float(2048 - 1.9 * 4096));
    q.phase1 = 1024; // a quarter turn: the first sine of u and the second of v are whole
    en_water_uv_animate(&q);
    EXPECT_EQ(p.v[0].f[PV_U], float(2048 + 1.3 * 4096));
    EXPECT_EQ(p.v[0].f[PV_V], float(2048 + 1.9 * 4096));
}

TEST_F(Water, TheBoundBuildersWorkOnTheStateBlock)
{
    bind({rt_bind_engine_quads});
    for (uint32_t k = 0; k < 4; k++)
        g_wr32(PC_LIST_A + 4 + 4 * k, PC_POOL + 52 * k);
    g_wr32(PC_LIST_A, 4);
    g_wr32(PC_POOL + 8, kit::bits32(3));
    g_wr32(0x9f7d14, kit::bits32(1)); // shift scale
    g_wr32(0x9f7d00, kit::bits32(2)); // width
    g_wr32(0x9f7d30, kit::bits32(2)); // height
    EXPECT_EQ(rt_call(0x490780, nullptr, 0), 1u);
    EXPECT_EQ(kit::f32(g_rd32(0x9f7d00)), 4.0f);
    EXPECT_EQ(kit::f32(g_rd32(PC_POOL + 52 * 2)), 2.0f);
    EXPECT_EQ(g_rd8(0xc846d8), 0x20);
    const uint32_t w[5] = {kit::bits32(1), 0, kit::bits32(2), 0, 0xff};
    EXPECT_EQ(rt_call(0x492914, w, 5), 0x80u);
    // The ripple takes the corner's vertex number through the record word, its
    // position through the vertex word, and both phases (quarter turns here).
    constexpr uint32_t RECORD = 0x1100000, VERTS = 0x1100100;
    g_wr32(0x9f7cf4, RECORD);
    g_wr32(0x9f7cc4, VERTS);
    g_wr16(RECORD + 4, 1); // the first corner is vertex 1, at (0, 0)
    g_wr16(VERTS, 256);    // vertex 0 lies elsewhere
    g_wr32(0x9f7d04, 1024);
    g_wr32(0x9f7d08, 1024);
    g_wr32(PC_LIST_A, 1);
    g_wr32(PC_LIST_A + 4, PC_POOL);
    g_wr32(PC_POOL + 4 * PV_U, kit::bits32(2048));
    g_wr32(PC_POOL + 4 * PV_V, kit::bits32(2048));
    rt_call(0x490e74, nullptr, 0);
    EXPECT_EQ(kit::f32(g_rd32(PC_POOL + 4 * PV_U)), float(double(float(2048 + 1.3 * 4096)) + 2.15 * 4096));
    EXPECT_EQ(kit::f32(g_rd32(PC_POOL + 4 * PV_V)), float(double(float(2048 + 1.5 * 4096)) + 1.9 * 4096));
}

} // namespace
} // namespace quads_test
