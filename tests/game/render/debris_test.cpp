/*
 * Runs the debris functions at their guest addresses and checks the records they leave: groups
 * broken into flying chunks, bursts that move in phases and then fly apart, and meshes captured
 * into the current burst. Random numbers, vector normalising and the unculled draw are replaced by
 * fakes, with their queue and logs in globals, so results are exact. The fixture resets those
 * globals, loads the engine image, binds the functions and calls INIT last, as chunks use the
 * objects it allocates. Tests then build groups in scratch guest memory and step time with UPDATE.
 */
#include "game/render/debris.h"

#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <vector>

void rt_bind_engine_debris();
void rt_bind_gen_t();
void rt_bind_engine_view();

namespace debris_test {
namespace {

constexpr uint32_t INIT = 0x489a00, CLEAR = 0x489a70, UPDATE = 0x489ab0, BREAK = 0x48a488, BURST_AT = 0x48a738,
                   START = 0x48a8b8, CAPTURE = 0x48b3f8;

// The random numbers the game function hands out next; 1 once they run out.
std::deque<uint32_t> randoms;
std::vector<uint32_t> drawn_unculled;

uint64_t fake_rand(const uint32_t*, int)
{
    // Running dry gives 1, which is where the 1 + in the burst's expected velocities comes from.
    if (randoms.empty())
        return 1;
    const uint32_t r = randoms.front();
    randoms.pop_front();
    return r;
}

uint64_t fake_draw_unculled(const uint32_t* w, int n)
{
    drawn_unculled.push_back(rt_arg(w, n, 0));
    return 0;
}

// Every direction comes out as the x axis, so a chunk's velocity shows the
// scaling and the growing offset alone; the vectors asked for are kept.
std::vector<std::vector<int32_t>> normalized;

uint64_t fake_normalize(const uint32_t* w, int n)
{
    const uint32_t in = rt_arg(w, n, 0), out = rt_arg(w, n, 1);
    normalized.push_back({int32_t(g_rd32(in)), int32_t(g_rd32(in + 4)), int32_t(g_rd32(in + 8))});
    // One short of 4096, the unit of this fixed point, which lets rounding show: 4095 * 30 >> 12
    // is 29, where 4096 would give 30.
    g_wr32(out, 4095);
    g_wr32(out + 4, 0);
    g_wr32(out + 8, 0);
    return 0;
}

uint32_t call(uint32_t a, std::initializer_list<uint32_t> words = {})
{
    std::vector<uint32_t> w(words);
    return uint32_t(rt_call(a, w.data(), int(w.size())));
}

int32_t rd(uint32_t a)
{
    return int32_t(g_rd32(a));
}

// The debris block, its chunk, burst and captured-mesh records, and the
// guest functions debris calls, pinned whole.
TEST(DebrisLayout, TheBlockAndRecordsWhole)
{
    // Views placed at address 0 make each field's address equal to its offset in the record; no
    // guest memory is read.
    const debris_burst b{0};
    const captured_mesh m{0};
    const std::pair<uint32_t, uint32_t> words[] = {
        {DB_CHUNKS, 0x9f6d8c}, {DB_CHUNK_SIZE, 36}, {DB_CHUNK_COUNT, 8}, {DB_FIRST_OBJECT, 0x9f6eac},
        {DB_SECOND_OBJECT, 0x9f6eb0}, {DB_BURSTS, 0x9f6eb4}, {DB_BURST_SIZE, 568}, {DB_BURST_COUNT, 4},
        {DB_CURRENT, 0x9f7794}, {DC_VELOCITY, 0}, {DC_SPIN, 12}, {DC_OBJECT, 20}, {DC_ACTIVE, 24}, {DC_AGE, 28},
        {DC_LIFE, 32}, {b.active().address(), 0}, {b.meshes().address(), 4}, {b.age().address(), 8},
        {b.life().address(), 12}, {b.first_phase().address(), 16}, {b.velocities().address(), 20},
        {b.relative().address(), 68}, {b.world().address(), 116}, {b.burst_velocity().address(), 164},
        {b.random_spin().address(), 176}, {b.angles().address(), 184}, {b.first_spin().address(), 192},
        {b.matrix().address(), 200}, {b.captured(0).address(), 248}, {b.captured(1).address(), 268},
        {debris_burst::size, 568}, {DBR_PARTICLES, 4}, {DBR_CAPTURE_MAX, 16}, {m.node().address(), 0},
        {m.position().address(), 4}, {m.value().address(), 16}, {captured_mesh::size, 20},
        {gf::cs_alloc, 0x492d90}, {gf::cs_list_add, 0x492c4c}, {gf::cs_set_draw_enable, 0x492e50},
        {gf::cs_set_model, 0x492de4}, {gf::render_draw_object_unculled, 0x4a1194}, {gf::crt_rand, 0x4899c2},
        {gf::vec_normalize_4096, 0x48b5a0},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}
constexpr uint32_t chunk(uint32_t i) { return DB_CHUNKS + DB_CHUNK_SIZE * i; }
constexpr uint32_t burst(uint32_t i) { return DB_BURSTS + DB_BURST_SIZE * i; }

struct Debris : kit::guest_process {
    kit::guest_scratch scratch{0x1800000};
    Debris()
    {
        randoms.clear();
        drawn_unculled.clear();
        normalized.clear();
        start_program(en_test::engine_image());
        bind({rt_bind_engine_debris, rt_bind_gen_t, rt_bind_engine_view});
        // The fakes are bound after the real functions, so they are what debris reaches, and
        // before INIT runs.
        rt_bind(gf::crt_rand, fake_rand, "test_crt_rand");
        rt_bind(gf::render_draw_object_unculled, fake_draw_unculled, "test_renderDrawObjectUnculled");
        rt_bind(gf::vec_normalize_4096, fake_normalize, "test_vec_normalize_4096");
        call(INIT);
    }
    uint32_t direction(int16_t x, int16_t y)
    {
        // Each half goes through uint16_t first; otherwise a negative x would spread its sign over
        // y. (4096, -4096) packs to 0xf0001000.
        return scratch.words({uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16});
    }
    uint32_t vec(int32_t x, int32_t y, int32_t z) { return scratch.words({uint32_t(x), uint32_t(y), uint32_t(z)}); }
    // An offset group at the offset, with one mesh below it.
    uint32_t offset_group(int32_t x)
    {
        const uint32_t mesh = scratch.alloc(48);
        const uint32_t g = scratch.alloc(DO_LIST + 4);
        g_wr8(g + DN_KIND, DK_OFFSET);
        g_wr32(g + DO_OFFSET, uint32_t(x));
        g_wr8(g + DO_COUNT, 1);
        g_wr32(g + DO_LIST, mesh);
        return g;
    }
    uint32_t group(const std::vector<uint32_t>& children)
    {
        const uint32_t g = scratch.alloc(DG_LIST + 4 * children.size());
        g_wr8(g + DN_KIND, DK_GROUP);
        g_wr8(g + DG_COUNT, uint8_t(children.size()));
        for (size_t i = 0; i < children.size(); i++)
            g_wr32(g + DG_LIST + 4 * uint32_t(i), children[i]);
        return g;
    }
};

TEST_F(Debris, InitGivesEveryChunkAHiddenObjectOnTheDrawList)
{
    EXPECT_EQ(g_rd32(EN_POOL_USED), DB_CHUNK_COUNT + 2);
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++) {
        const uint32_t o = g_rd32(chunk(i) + DC_OBJECT);
        EXPECT_EQ(o, EN_POOL + EN_OBJ_SIZE * i);
        EXPECT_EQ(g_rd8(o + 8), 0);
    }
    EXPECT_EQ(g_rd32(EN_DRAW_HEAD), g_rd32(chunk(7) + DC_OBJECT));
    EXPECT_EQ(g_rd32(g_rd32(DB_SECOND_OBJECT) + 16), g_rd32(DB_FIRST_OBJECT));
}

TEST_F(Debris, BreakingTenOffsetGroupsUsesEightChunksAndEmptiesTheGroup)
{
    std::vector<uint32_t> children;
    for (int32_t i = 0; i < 10; i++)
        children.push_back(offset_group(100 * (i + 1)));
    const uint32_t g = group(children);
    const uint32_t object = call(gf::cs_alloc);
    // Sixteen bytes on is the next diagonal word of a 3 x 3 matrix, so this writes an identity
    // with 4096 as one.
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(object + 176 + 16 * i, 4096);
    g_wr32(object + 232, 5000);
    // All four bytes of this word are set, to show that breaking clears the whole word and not
    // just the draw byte.
    g_wr32(object + 8, 0x01010101);
    // Chunk 0 flies along the direction; the others toward the target, 3 faster each.
    randoms = {64};
    call(BREAK, {object, g, vec(9000, -300, 700), direction(4096, -4096), 10, 20});
    EXPECT_EQ(g_rd8(g + DG_COUNT), 0);
    for (uint32_t i = 0; i < DB_CHUNK_COUNT; i++) {
        const uint32_t c = chunk(i), o = g_rd32(c + DC_OBJECT);
        EXPECT_EQ(rd(c + DC_ACTIVE), 1);
        // A chunk shows the mesh below the offset group, with the group's offset moved into the
        // object's position: piece 0 sits at 5000 + 100.
        EXPECT_EQ(g_rd32(o + 348), g_rd32(children[i] + DO_LIST));
        EXPECT_EQ(g_rd8(o + 8), 1);
        // The identity matrix of a fresh object: the offset adds as it is.
        EXPECT_EQ(rd(o + 232), 5000 + 100 * int32_t(i + 1));
    }
    EXPECT_EQ(std::vector<int32_t>({rd(chunk(0)), rd(chunk(0) + 4), rd(chunk(0) + 8)}),
              std::vector<int32_t>({10, -10, 15}));
    EXPECT_EQ(g_rd16(chunk(0) + DC_SPIN), 15);
    for (uint32_t i = 1; i < DB_CHUNK_COUNT; i++) {
        // Offset k starts at 0 for chunk 1 and reaches 18 for chunk 7, so those velocities are
        // (29, 0, 15) and (47, 18, 33).
        const int32_t k = 3 * int32_t(i - 1);
        EXPECT_EQ(std::vector<int32_t>({rd(chunk(i)), rd(chunk(i) + 4), rd(chunk(i) + 8)}),
                  std::vector<int32_t>({((4095 * 30) >> 12) + k, k, 15 + k}))
            << i;
        EXPECT_EQ(g_rd16(chunk(i) + DC_SPIN), 16);
    }
    // Each of those flies toward the target from where its piece sits, all three axes.
    ASSERT_EQ(normalized.size(), 7u);
    // Chunk 0 takes its velocity from the direction and asks for no normalising, so entry i - 1
    // belongs to chunk i. Chunk 1 sits at 5200 and asks for 9000 - 5200 = 3800 on x.
    for (uint32_t i = 1; i < DB_CHUNK_COUNT; i++)
        EXPECT_EQ(normalized[i - 1], std::vector<int32_t>({9000 - 5000 - 100 * int32_t(i + 1), -300, 700})) << i;
    // The object stops drawing and bursts with its parent word kept.
    EXPECT_EQ(g_rd32(object + 8), 0u);
    EXPECT_EQ(drawn_unculled, std::vector<uint32_t>{object});
    EXPECT_EQ(g_rd32(DB_CURRENT), burst(0));
    EXPECT_EQ(g_rd32(object + 16), 0u);
}

TEST_F(Debris, AChunkOfLifeTwentyFallsFromItsTwelfthUpdateAndHidesAfterItsTwentySecond)
{
    const uint32_t g = group({offset_group(0)});
    const uint32_t object = call(gf::cs_alloc);
    call(BREAK, {object, g, vec(0, 0, 0), direction(0, 0), 10, 20});
    const uint32_t o = g_rd32(chunk(0) + DC_OBJECT);
    std::vector<int32_t> z_steps;
    int updates = 0;
    while (rd(chunk(0) + DC_ACTIVE) == 1 && updates < 100) {
        const int32_t z = rd(o + 232 + 8);
        EXPECT_EQ(g_rd8(o + 8), 1);
        call(UPDATE);
        z_steps.push_back(rd(o + 232 + 8) - z);
        updates++;
    }
    EXPECT_EQ(updates, 22);
    EXPECT_EQ(g_rd8(o + 8), 0);
    // The velocity drops after the move of the twelfth update.
    std::vector<int32_t> want(12, 15);
    // The steps after the twelve of 15 fall by one each, 14 down to 5, which makes 22 updates for
    // a life of 20.
    for (int32_t i = 1; i <= 10; i++)
        want.push_back(15 - i);
    EXPECT_EQ(z_steps, want);
    // Its spins turn it, and its matrix follows the angles.
    kx5_angles a;
    ASSERT_TRUE(g_get(o + 224, a));
    EXPECT_EQ(std::vector<int16_t>(a.a, a.a + 3), std::vector<int16_t>({22 * 16, 22 * 11, 22 * 11}));
    kx5_matrix m, got;
    // The expected matrix is rebuilt on the host from the angles just checked, so the guest's copy
    // must agree in all nine words.
    kx5_build_matrix(&a, &m);
    ASSERT_TRUE(g_get(o + 176, got));
    EXPECT_EQ(std::vector<int32_t>(got.m, got.m + 9), std::vector<int32_t>(m.m, m.m + 9));
}

TEST_F(Debris, ABurstTravelsStandsFliesAndEndsOnItsCounts)
{
    const uint32_t object = call(gf::cs_alloc);
    // The burst velocity is three words; the one after it is no part of the burst.
    const uint32_t burst_velocity = scratch.words({1, 2, 3, 0x00070009});
    // The spin words unpack to halfwords 1, 2 and 3. Then come 5 updates of the first phase, speed
    // 8 and life 30; the x velocity is 4096 * 8 >> 12 = 8.
    call(START, {object, direction(4096, 0), scratch.words({0x00020001, 3}), 5, 8, 30, 0, burst_velocity});
    const debris_burst b{burst(0)};
    ASSERT_EQ(b.active().get(), 1);
    EXPECT_EQ(drawn_unculled, std::vector<uint32_t>{object});
    EXPECT_EQ(b.velocities()[0].get(), 8);
    EXPECT_EQ(b.velocities()[2].get(), 1 + 8);       // random & 31, plus the speed
    EXPECT_EQ(b.velocities()[5].get(), 1 + 5);      // the second particle rises slowly
    // phase: 'w' whole, 's' still, 'f' flying.
    std::string phases;
    int updates = 0;
    while (b.active().get() == 1 && updates < 100) {
        const int32_t x0 = b.relative()[0].get(), z0 = b.relative()[2].get();
        call(UPDATE);
        const int32_t dx = b.relative()[0].get() - x0, dz = b.relative()[2].get() - z0;
        // While whole, the burst moves by its own velocity, 1 on x and 3 on z. In flight just x is
        // tested, against the particle's 8; an unexpected step adds '?' and spoils the string.
        phases += dx == 1 && dz == 3 ? 'w' : dx == 0 && dz == 0 ? 's' : dx == 8 ? 'f' : '?';
        updates++;
    }
    // Five whole, one still and 26 flying make 32 updates, two more than the life of 30, as a
    // chunk of life 20 took 22.
    EXPECT_EQ(phases, std::string(5, 'w') + "s" + std::string(26, 'f'));
    EXPECT_EQ(b.meshes().get(), 0);
    // The first phase turns by its spins, five times.
    EXPECT_EQ(b.angles()[0].get(), 5);
    EXPECT_EQ(b.angles()[1].get(), 10);
    EXPECT_EQ(b.angles()[2].get(), 15);
}

TEST_F(Debris, AFifthBurstStartsNothingAndKeepsTheCurrentOne)
{
    const uint32_t object = call(gf::cs_alloc);
    for (uint32_t i = 0; i < DB_BURST_COUNT; i++)
        call(START, {object, direction(0, 0), 0, 0, 1, 10, 0, 0});
    EXPECT_EQ(g_rd32(DB_CURRENT), burst(3));
    // The four extra bytes take in DB_CURRENT, which directly follows the last burst, so the
    // comparison covers the pointer too.
    const std::string before = kit::guest_bytes(DB_BURSTS, DB_BURST_SIZE * DB_BURST_COUNT + 4);
    call(START, {object, direction(0, 0), 0, 0, 1, 10, 1, 0});
    EXPECT_EQ(kit::guest_bytes(DB_BURSTS, DB_BURST_SIZE * DB_BURST_COUNT + 4), before);
    // A burst without an object stays inactive.
    call(CLEAR);
    // After CLEAR there is room again, so the missing object is what keeps burst 0 inactive.
    call(START, {0, direction(0, 0), 0, 0, 1, 10, 0, 0});
    EXPECT_EQ(debris_burst{burst(0)}.active().get(), 0);
}

TEST_F(Debris, ABurstAtAPositionStartsFromTheSecondObjectLessTheOffset)
{
    const uint32_t node = offset_group(100);
    call(BURST_AT, {node, vec(1000, 2000, 3000), direction(0, 0), 0, 0, 0, 1, 10, 0});
    const uint32_t o = g_rd32(DB_SECOND_OBJECT);
    // The node adds its own offset of 100 when drawn, so the object sits at 1000 - 100 = 900 for
    // the piece to appear at the position asked for.
    EXPECT_EQ(std::vector<int32_t>({rd(o + 232), rd(o + 232 + 4), rd(o + 232 + 8)}),
              std::vector<int32_t>({900, 2000, 3000}));
    EXPECT_EQ(g_rd32(o + 348), node);
    EXPECT_EQ(drawn_unculled, std::vector<uint32_t>{o});
    // Node 0 must return without a draw: the log still holds just the first burst's object.
    call(BURST_AT, {0, vec(1, 1, 1), direction(0, 0), 0, 0, 0, 1, 10, 0});
    EXPECT_EQ(drawn_unculled.size(), 1u);
}

TEST_F(Debris, CaptureFillsTheCurrentBurstAndNeverPassesSixteenRecords)
{
    const uint32_t object = call(gf::cs_alloc);
    call(START, {object, direction(0, 0), 0, 0, 1, 10, 0, 0});
    // Matrix 1 of the table doubles x.
    const uint32_t matrices = scratch.alloc(96);
    for (uint32_t i = 0; i < 3; i++)
        g_wr32(matrices + 48 + 16 * i, i == 0 ? 8192 : 4096);
    const uint32_t entries = scratch.alloc(32 * 20);
    // Entry j has its node at 0, position from 4, value at 16 and matrix index at 24, here 1 for
    // the doubling matrix.
    for (uint32_t j = 0; j < 20; j++) {
        const uint32_t e = entries + 32 * j;
        g_wr32(e, 0x5000 + j);
        g_wr32(e + 4, 10 * j);
        g_wr32(e + 8, 7);
        g_wr32(e + 16, j);
        g_wr32(e + 24, 1);
    }
    const debris_burst b{burst(0)};
    // Sixteen records of 20 bytes from offset 248 end at 568, the size of a burst, so a
    // seventeenth would overwrite this word.
    g_wr32(burst(1), 0xdeadbeef); // the next burst's first word
    call(CAPTURE, {entries, 3, matrices}); // the count is the second word
    EXPECT_EQ(b.meshes().get(), 3);
    call(CAPTURE, {entries, 20, matrices});
    EXPECT_EQ(b.meshes().get(), 16);
    const captured_mesh last = b.captured(15);
    // Record 15 comes from entry 15, not entry 12: a second capture does not append after the
    // first three. Its x of 150 is doubled to 300.
    EXPECT_EQ(last.node().get(), 0x500fu);
    EXPECT_EQ(last.position()[0].get(), 300);
    EXPECT_EQ(last.position()[1].get(), 7);
    EXPECT_EQ(last.value().get(), 15u);
    EXPECT_EQ(g_rd32(burst(1)), 0xdeadbeefu);
    call(CAPTURE, {entries, 4, matrices});
    EXPECT_EQ(b.meshes().get(), 16);
    // A current burst off a record boundary captures nothing.
    g_wr32(DB_CURRENT, burst(0) + 4);
    // Entry 1 has node 0x5001, so the 0x5000 still in record 0 shows that it was not taken there.
    call(CAPTURE, {entries + 32, 1, matrices});
    EXPECT_EQ(b.captured(0).node().get(), 0x5000u);
}

} // namespace
} // namespace debris_test
