/*
 * Checks the polygon path (transform, projection, clipping, winding and rounding) on host
 * structures, then through guest addresses on the same records in guest memory. A clip pass reads
 * one list of vertex pointers and fills the other, taking vertices for crossed edges from a pool.
 * The passes swap the two lists, so the number of passes decides where the result lies. The guest
 * tests lay out the pool, the lists and the next-free word by hand before a call, relying on the
 * sizes and offsets that the layout test pins.
 */
#include "game/render/clip.h"

#include "host/runtime/guest_mem.h"
#include "kit/host.h"
#include "kit/poly.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

void rt_bind_engine_clip();

namespace clip_test {
namespace {

using kit::poly_pool;

// The polygon path's guest records, its vertex fields and bounds, pinned
// whole.
TEST(ClipLayout, TheRecordsAndVertexFieldsWhole)
{
    // The sizes follow from the fields: 13 four-byte fields make the 52-byte vertex, a count and
    // 16 addresses the 68-byte list, 12 floats the 48-byte transform. The guest tests write byte
    // offsets such as 40, which is 4 * PV_NEAR, so moving a field means changing them too.
    const std::pair<uint32_t, uint32_t> words[] = {
        {PC_XFORM, 0x9f77d0},     {PC_PROJ, 0x9f7810},      {PC_POOL, 0x9f78b0},   {PC_POOL_SIZE, 20},
        {PC_LIST_B, 0x9f7d84},    {PC_LIST_A, 0x9f7ddc},    {PC_LIST_SIZE, 68},    {PC_CURRENT_LIST, 0x4e8290},
        {PC_NEXT_FREE, 0x9f7dd8}, {PC_MASK, 0x9f7d44},      {PC_NEW_VERTEX, 0x9f7d80}, {PC_FAR, 0x4e82b4},
        {gf::hw3d_flag, 0x4958ac}, {PL_LIST_MAX, 16},        {PV_X, 0},             {PV_Y, 1},
        {PV_Z, 2},                {PV_U, 3},                {PV_V, 4},             {PV_SX, 5},
        {PV_SY, 6},               {PV_R, 7},                {PV_G, 8},             {PV_B, 9},
        {PV_NEAR, 10},            {PV_FAR, 11},             {PV_W, 12},            {sizeof(poly_vertex), 52},
        {sizeof(poly_xform), 48},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
    EXPECT_EQ(PL_NEAR, 0.1f);
}

TEST(Transform, TheTranslationIsAddedBeforeTheRotation)
{
    // A quarter turn about z: (x, y, z) -> (-y, x, z).
    const poly_xform t = {{0, -1, 0, 1, 0, 0, 0, 0, 1}, {10, 20, 30}};
    // (1, 2, 3) + (10, 20, 30) = (11, 22, 33), which turns into (-22, 11, 33). Rotating first
    // would give (8, 21, 33), so x and y tell the two orders apart. The 100000 does not fit in the
    // 16 bits of the short form.
    poly_vertex a{}, b{};
    en_xform_short(&t, 1, 2, 3, &a);
    en_xform_int(&t, 100000, 2, 3, &b);
    EXPECT_EQ(a.f[PV_X], -22.0f);
    EXPECT_EQ(a.f[PV_Y], 11.0f);
    EXPECT_EQ(a.f[PV_Z], 33.0f);
    EXPECT_EQ(b.f[PV_Y], 100010.0f);
}

TEST(Project, ScreenPositionAndInverseDepth)
{
    // The screen offsets in x and y, then the scales: 10752 + 5 / 4 * 320 = 10752 + 400, and 8192
    // - 2 / 4 * 240 = 8192 - 120.
    const proj_params p = {10752, 8192, 320, 240};
    poly_vertex v{};
    v.f[PV_X] = 5;
    v.f[PV_Y] = -2;
    v.f[PV_Z] = 4;
    en_project(&p, &v);
    EXPECT_EQ(v.f[PV_W], 0.25f);
    EXPECT_EQ(v.f[PV_SX], 10752 + 400.0f);
    EXPECT_EQ(v.f[PV_SY], 8192 - 120.0f);
    // At z = 0 the depth becomes 1.
    v.f[PV_Z] = -0.0f;
    // Negative zero compares equal to zero, so it has to be replaced as well, or the division
    // would give an infinity.
    en_project(&p, &v);
    EXPECT_EQ(v.f[PV_Z], 1.0f);
    EXPECT_EQ(v.f[PV_SX], 10752 + 5 * 320.0f);
}

TEST(Clip, AVisibleTriangleGoesThroughAllSixPlanesUnchanged)
{
    poly_pool p({{-1, -1, 10}, {1, -1, 10}, {0, 1, 10}});
    clip_ctx c = p.clip();
    // A value the passes would not write themselves: finding 7 afterwards shows that the flag was
    // neither set nor cleared.
    c.new_vertex = 7;
    // The first pass goes from A to B, so five passes end in B and the sixth, the far pass, ends
    // in A. A caller has to use the returned pointer and not assume a list.
    poly_list* r = pl_clip_polygon(&c, &p.a, &p.b, true);
    ASSERT_EQ(r, &p.a); // the far pass ends in list A
    ASSERT_EQ(r->count, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(r->v[i], &p.v[i]);
    EXPECT_EQ(c.new_vertex, 7u);
    EXPECT_EQ(c.next, p.v + 3);
    poly_pool q({{-1, -1, 10}, {1, -1, 10}, {0, 1, 10}});
    clip_ctx d = q.clip();
    EXPECT_EQ(pl_clip_polygon(&d, &q.a, &q.b, false), &q.b); // without the far pass, list B
}

TEST(Clip, ACornerInFrontOfTheNearPlaneGivesTwoNewVerticesOnIt)
{
    poly_pool p({{0, 0, 0.05f}, {1, 0, 10}, {0, 1, 10}}, 500.0f);
    clip_ctx c = p.clip();
    // This pass keeps vertices whose z is not below their own near field. It takes the edge from
    // corner 2 to corner 0 first, then 0 to 1. Both cross 0.1, so two new vertices and the two
    // kept corners make four.
    ASSERT_EQ(en_clip_plane(&c, &p.a, &p.b, PV_Z, PV_NEAR, 1), 4);
    // A flag, not a number: it is 1 although two vertices were made.
    EXPECT_EQ(c.new_vertex, 1u);
    EXPECT_EQ(c.next, p.v + 5);
    // Where the edges from the last corner and to the second cross it, then the kept corners.
    EXPECT_EQ(p.b.v[0], &p.v[3]);
    EXPECT_EQ(p.b.v[1], &p.v[4]);
    EXPECT_EQ(p.b.v[2], &p.v[1]);
    EXPECT_EQ(p.b.v[3], &p.v[2]);
    // A new vertex needs both bounds because a pass compares a coordinate with a bound field of
    // the same vertex.
    for (int k : {3, 4}) {
        EXPECT_NEAR(p.v[k].f[PV_Z], 0.1f, 1e-6);
        EXPECT_EQ(p.v[k].f[PV_NEAR], 0.1f);
        EXPECT_EQ(p.v[k].f[PV_FAR], 500.0f);
    }
    EXPECT_NEAR(p.v[4].f[PV_X], 0.05f / 9.95f, 1e-6); // (0, 0) -> (1, 0) crossed at t = 0.05 / 9.95
}

TEST(Clip, AVertexOnThePlaneIsKeptOnceAndMakesNoVertex)
{
    poly_pool p({{0, 0, 0.1f}, {1, 0, 10}, {0, 1, 10}});
    clip_ctx c = p.clip();
    ASSERT_EQ(en_clip_plane(&c, &p.a, &p.b, PV_Z, PV_NEAR, 1), 3);
    EXPECT_EQ(c.new_vertex, 0u);
    EXPECT_EQ(p.b.v[0], &p.v[0]);
    // Followed by one behind the plane it still makes none: only the edge
    // from behind to in front crosses.
    poly_pool q({{0, 0, 0.1f}, {1, 0, 0.05f}, {0, 1, 10}});
    clip_ctx d = q.clip();
    // Corner 0 to 1 starts on the plane and adds nothing, 1 to 2 crosses it and gives entry 1, and
    // 2 to 0 ends on the plane. The result is corner 0, the new vertex, corner 2.
    ASSERT_EQ(en_clip_plane(&d, &q.a, &q.b, PV_Z, PV_NEAR, 1), 3);
    EXPECT_EQ(q.b.v[0], &q.v[0]);
    EXPECT_EQ(q.b.v[2], &q.v[2]);
}

TEST(Clip, ASegmentIsOneEdgeFromItsLastVertexToItsFirst)
{
    poly_pool p({{0, 0, 0.05f}, {0, 0, 10}});
    clip_ctx c = p.clip();
    // Walked as a closed loop, two vertices would have two crossing edges and give three entries.
    // As one edge they give the new vertex and the kept one.
    ASSERT_EQ(en_clip_plane(&c, &p.a, &p.b, PV_Z, PV_NEAR, 1), 2);
    EXPECT_EQ(p.b.v[0], &p.v[2]);
    EXPECT_EQ(p.b.v[1], &p.v[1]);
}

// A pass that would list more than 16 vertices, or need a vertex past the
// pool, drops the polygon instead of writing beyond either.
TEST(Clip, APassPastSixteenVerticesOrThePoolDropsThePolygon)
{
    poly_pool p({});
    for (int i = 0; i < 16; i++) {
        p.v[i].f[PV_Z] = i % 2 ? 10.0f : -1.0f; // every edge crosses the plane
        p.a.v[p.a.count++] = &p.v[i];
    }
    // Eight kept vertices and sixteen crossings would need 24 entries, more than a list can hold.
    clip_ctx c = p.clip();
    EXPECT_EQ(en_clip_plane(&c, &p.a, &p.b, PV_Z, PV_NEAR, 1), -1);
    EXPECT_LE(c.next, p.v + PC_POOL_SIZE);
    poly_pool q({{0, 0, 0.05f}, {1, 0, 10}, {0, 1, 10}});
    clip_ctx d = q.clip();
    d.end = d.next + 1; // room for one new vertex of the two
    EXPECT_EQ(en_clip_plane(&d, &q.a, &q.b, PV_Z, PV_NEAR, 1), -1);
    // The first new vertex was taken before the second found no room, and a dropped polygon does
    // not give it back.
    EXPECT_EQ(d.next, d.end);
}

TEST(Winding, BackFacesAndSliversAreDroppedOnTheSoftwareRoad)
{
    struct winding_case {
        const char* name;
        std::vector<std::pair<float, float>> points;
        int software, d3d;
    };
    // The doubled area is the cross product of the edges from the first point, so 25 by 20 gives
    // 500. The software road keeps only areas above 500: 500 itself is dropped, and the next
    // float, 500.0000305, is kept. The other road drops the back face but keeps the slivers.
    const winding_case cases[] = {
        {"clockwise on screen", {{0, 0}, {100, 0}, {0, 100}}, 1, 1},
        {"back face", {{0, 0}, {0, 100}, {100, 0}}, 0, 0},
        {"doubled area 400", {{0, 0}, {20, 0}, {0, 20}}, 0, 1},
        {"doubled area 500", {{0, 0}, {25, 0}, {0, 20}}, 0, 1},
        {"doubled area just above 500", {{0, 0}, {25, 0}, {0, 20.0001f}}, 1, 1},
        {"doubled area 502.5", {{0, 0}, {25, 0}, {0, 20.1f}}, 1, 1},
        {"doubled area one float step above 500", {{0, 0}, {1, 0}, {0, 500.0000305f}}, 1, 1},
    };
    for (const winding_case& k : cases) {
        poly_pool p({});
        for (size_t i = 0; i < k.points.size(); i++) {
            p.v[i].f[PV_SX] = k.points[i].first;
            p.v[i].f[PV_SY] = k.points[i].second;
            p.a.v[p.a.count++] = &p.v[i];
        }
        EXPECT_EQ(en_winding_check(&p.a, 0), k.software) << k.name;
        EXPECT_EQ(en_winding_check(&p.a, 1), k.d3d) << k.name;
    }
    // With no vertices the two roads give opposite answers, so a change that merges them has to
    // keep this case apart.
    poly_list empty{};
    EXPECT_EQ(en_winding_check(&empty, 0), 1);
    EXPECT_EQ(en_winding_check(&empty, 1), 0);
}

TEST(Rounding, TiesGoToEvenAndOutOfRangeGivesTheIntegerIndefinite)
{
    EXPECT_EQ(pl_round_i32(2.5), 2);
    EXPECT_EQ(pl_round_i32(-3.5), -4);
    // 3e9 is above the largest int32_t, 2147483647, and 0.0 / 0.0 is NaN. A caller cannot tell
    // either result from a true -2147483648.
    EXPECT_EQ(pl_round_i32(3e9), int32_t(0x80000000u));
    EXPECT_EQ(pl_round_i32(0.0 / 0.0), int32_t(0x80000000u));
}

// Bound in place of gf::hw3d_flag; 0 is the value that selects the software road in
// en_winding_check.
uint64_t d3d_off(const uint32_t*, int)
{
    return 0;
}

struct ClipGuest : kit::guest_process {
    ClipGuest()
    {
        bind({rt_bind_engine_clip});
        rt_bind(gf::hw3d_flag, d3d_off, "test_hw3d_flag");
    }
    // Leaves the far bound at byte 44 unset; new vertices get theirs from PC_FAR. Floats are
    // stored as their bit patterns because guest memory is written in words.
    static void vertex(uint32_t i, float x, float y, float z)
    {
        const uint32_t at = PC_POOL + 52 * i;
        g_wr32(at, kit::bits32(x));
        g_wr32(at + 4, kit::bits32(y));
        g_wr32(at + 8, kit::bits32(z));
        g_wr32(at + 40, kit::bits32(PL_NEAR));
    }
    static uint64_t call(uint32_t a, std::initializer_list<uint32_t> words)
    {
        std::vector<uint32_t> w(words);
        return rt_call(a, w.data(), int(w.size()));
    }
};

TEST_F(ClipGuest, TheBoundPassWorksOnTheStateBlockInGuestMemory)
{
    vertex(0, 0, 0, 0.05f);
    vertex(1, 1, 0, 10);
    vertex(2, 0, 1, 10);
    // A guest list is a count word followed by guest addresses, hence the 4 added before the first
    // entry.
    g_wr32(PC_LIST_A, 3);
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(PC_LIST_A + 4 + 4 * i, PC_POOL + 52 * i);
    g_wr32(PC_NEXT_FREE, PC_POOL + 52 * 3);
    g_wr32(PC_MASK, 7);
    g_wr32(PC_FAR, kit::bits32(800.0f));
    call(0x48f59c, {PC_LIST_A, PC_LIST_B, PV_Z, PV_NEAR, 1});
    EXPECT_EQ(g_rd32(PC_LIST_B), 4u);
    EXPECT_EQ(g_rd32(PC_LIST_B + 4), PC_POOL + 52 * 3);
    EXPECT_EQ(g_rd32(PC_LIST_B + 8), PC_POOL + 52 * 4);
    EXPECT_EQ(g_rd32(PC_NEXT_FREE), PC_POOL + 52 * 5);
    EXPECT_EQ(g_rd32(PC_NEW_VERTEX), 1u);
    EXPECT_EQ(kit::f32(g_rd32(PC_POOL + 52 * 3 + 44)), 800.0f);
    // A next-free word at the pool's last slot leaves room for one vertex, not two.
    g_wr32(PC_NEXT_FREE, PC_POOL + 52 * 19);
    call(0x48f59c, {PC_LIST_A, PC_LIST_B, PV_Z, PV_NEAR, 1});
    // The drop that the host function reports as -1 appears here as a count of 0 in the output
    // list.
    EXPECT_EQ(g_rd32(PC_LIST_B), 0u);
    EXPECT_EQ(g_rd32(PC_NEXT_FREE), PC_POOL + 52 * 20);
}

TEST_F(ClipGuest, TheBoundTransformProjectionAndWindingUseTheGuestCopies)
{
    // Nine rotation words, here the identity, then the translation: z 5 becomes z 10, and y and x
    // stay.
    const float xform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5};
    for (uint32_t i = 0; i < 12; i++)
        g_wr32(PC_XFORM + 4 * i, kit::bits32(xform[i]));
    const float proj[4] = {1000, 2000, 100, 100};
    for (uint32_t i = 0; i < 4; i++)
        g_wr32(PC_PROJ + 4 * i, kit::bits32(proj[i]));
    const uint32_t vec = 0x1100000;
    const int16_t corners[3][3] = {{0, 0, 5}, {10, 0, 5}, {0, 10, 5}};
    // The three corners pass through the same input words one after another, each ending in its
    // own pool vertex. Projection works in place on what the transform left there, so it has to
    // come second.
    for (uint32_t k = 0; k < 3; k++) {
        for (uint32_t i = 0; i < 3; i++)
            g_wr16(vec + 2 * i, uint16_t(corners[k][i]));
        call(0x48c62c, {vec, PC_POOL + 52 * k});
        call(0x48c890, {PC_POOL + 52 * k});
        g_wr32(PC_LIST_A + 4 + 4 * k, PC_POOL + 52 * k);
    }
    EXPECT_EQ(kit::f32(g_rd32(PC_POOL + 52 + 20)), 1000 + 100.0f); // x 10 at z 10
    // Three 32-bit integers into vertex 5, through the same transform.
    const int32_t ints[3] = {10, -20, 30};
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(0x1100100 + 4 * i, uint32_t(ints[i]));
    call(0x48c6b8, {0x1100100, PC_POOL + 52 * 5});
    EXPECT_EQ(kit::f32(g_rd32(PC_POOL + 52 * 5)), 10.0f);
    EXPECT_EQ(kit::f32(g_rd32(PC_POOL + 52 * 5 + 4)), -20.0f);
    EXPECT_EQ(kit::f32(g_rd32(PC_POOL + 52 * 5 + 8)), 35.0f);
    g_wr32(PC_LIST_A, 3);
    // The winding row takes no arguments and finds its polygon through this word.
    g_wr32(PC_CURRENT_LIST, PC_LIST_A);
    // The corners lie at (1000, 2000), (1100, 2000) and (1000, 2100) on screen, a doubled area of
    // 10000.
    EXPECT_EQ(call(0x491ee4, {}), 1u);
    // Byte 24 is the screen y. Moving it from 2100 to 1900 turns the area to -10000 without
    // changing its size.
    g_wr32(PC_POOL + 52 * 2 + 24, kit::bits32(2000 - 100.0f)); // the third corner above: a back face
    EXPECT_EQ(call(0x491ee4, {}), 0u);
}

} // namespace
} // namespace clip_test
