#include "game/match/block_accessors.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

// Declared at global scope: inside the test namespace the same line would name a different
// function.
void rt_bind_match_cars();

namespace block_accessors_test {
namespace {

// Guest addresses of the routines under test, given to rt_call as numbers.
constexpr uint32_t SET_COUNT = 0x458034, AI_OBJECT = 0x45ae2c, SPAWN_SET = 0x45b1e8, VALUE_GET = 0x45b3f0;
constexpr uint32_t SET_ID = 0x45b978, BY_ID = 0x45b988, D4_GET = 0x45b9c4, B4_GET = 0x45b9cc, B4_INC = 0x45b9d4;
constexpr uint32_t B4_SET_BY_ID = 0x45b9dc, D4_SET_BY_ID = 0x45ba20, ALIVE = 0x45bab8, TYPE_INDEX = 0x45bb20;
constexpr uint32_t PAIR16 = 0x45c1f4, PAIR32 = 0x45c20c, SET_MODE = 0x45c328, SINGLE = 0x45c348;

struct MatchCars : kit::guest_process {
    kit::call_log log;
    uint32_t multiplayer = 0;

    MatchCars()
    {
        start_program(mkgame::game_image());
        bind({rt_bind_match_cars});
        log.stand_in(gf::net_is_multiplayer, "net_is_multiplayer");
        // The lambda reads the member at the time of the call, so a test can change multiplayer
        // between two calls without installing a new answer.
        log.answer = [this](const std::string&, const std::vector<uint32_t>&) { return multiplayer; };
    }
    static uint32_t call(uint32_t a, std::vector<uint32_t> w = {})
    {
        return uint32_t(rt_call(a, w.data(), int(w.size())));
    }
    // Records lie end to end, so human(1) is 0x5030a8 + 2200 = 0x503940.
    static uint32_t human(uint32_t k) { return mtc::HUMAN_CARS + mtc::HUMAN_SIZE * k; }
    static uint32_t ai(uint32_t k) { return mtc::AI_CARS + mtc::AI_SIZE * k; }
};

// The match block's words, the car records and tables the accessors read,
// pinned whole.
TEST(MatchBlockLayout, TheWordsRecordsAndTablesWhole)
{
    // Both sides are widened to int64_t so that addresses, sizes and offsets fit in one list; a
    // failure prints the row's index.
    const std::pair<int64_t, int64_t> fields[] = {
        {mtc::HUMAN_COUNT, 0x5075e0}, {mtc::HUMAN_CARS, 0x5030a8}, {mtc::AI_COUNT, 0x50c2b0}, {mtc::AI_CARS, 0x50760c},
        {mtc::AI_OBJECTS, 0x5075e8}, {mtc::HUMAN_WORDS, 0x507590}, {mtc::LISTED_OBJECTS, 0x50c2b8},
        {mtc::COUNTERS_B4, 0x50e0b4}, {mtc::COUNTERS_D4, 0x50e0d4}, {mtc::TYPE_IDS, 0x4e7428},
        {mtc::PAIR_BEARINGS, 0x50db64}, {mtc::PAIR_DISTANCES, 0x50dd28}, {mtc::GAME_MODE, 0x502fa4}, {mtc::DEMO, 0x502f9c},
        {mtc::ARENA_BYTE, 0x50c2c4}, {mtc::DEFAULT_ARENA, 0x502f7c}, {mtc::WATCHING, 0x502f88},
        {mtc::NO_AI_EVENT, 0x502f94}, {mtc::WATCHED_PLAYER, 0x502f8c}, {mtc::WATCHED_AI, 0x502f90},
        {mtc::ROUND_OVER, 0x502f78}, {gf::net_is_multiplayer, 0x4632b0}, {mtc::HUMAN_SIZE, 2200}, {mtc::AI_SIZE, 2176},
        {mtc::HUMAN_HEALTH, 472}, {mtc::AI_HEALTH, 1420}, {mtc::NET_ID, 2196}, {mtc::HUMANS, 8}, {mtc::AIS, 9},
        {mtc::TYPES, 15}, {mtc::PLAYERS, 8}, {mtc::OBJ_MATRIX, 176}, {mtc::OBJ_ANGLES, 224}, {mtc::OBJ_POSITION, 232},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// In single play the AI cars below AI_COUNT with health above zero are counted, so {5, 0, -1}
// gives 1. In a network game the human cars from 1 upwards are counted instead: {9, 0, -2} gives 0
// although car 0 has health 9.
TEST_F(MatchCars, AliveCarsAreCountedFromTheSideThatPlays)
{
    const struct {
        uint32_t multiplayer, humans, ais;
        std::vector<int32_t> human_health, ai_health;
        uint32_t alive;
    } cases[] = {
        {0, 0, 3, {}, {5, 0, -1}, 1},
        {0, 0, 2, {}, {5, 1, 7}, 2},     // only cars below the count
        {1, 1, 3, {9}, {5, 5, 5}, 0},    // one human car in a network game
        {1, 3, 0, {0, 4, 1}, {}, 2},     // the local car 0 is not counted
        {1, 3, 0, {9, 0, -2}, {}, 0},
        {0, 0, 0, {}, {}, 0},
    };
    for (const auto& c : cases) {
        multiplayer = c.multiplayer;
        g_wr32(mtc::HUMAN_COUNT, c.humans);
        g_wr32(mtc::AI_COUNT, c.ais);
        // Cars without a listed health get 100, so a count that ran past the limit, or took the
        // wrong side's cars, would come out too high.
        for (uint32_t k = 0; k < 8; k++)
            g_wr32(human(k) + mtc::HUMAN_HEALTH, k < c.human_health.size() ? uint32_t(c.human_health[k]) : 100);
        for (uint32_t k = 0; k < 9; k++)
            g_wr32(ai(k) + mtc::AI_HEALTH, k < c.ai_health.size() ? uint32_t(c.ai_health[k]) : 100);
        EXPECT_EQ(call(ALIVE), c.alive) << c.multiplayer << " " << c.humans << " " << c.ais;
    }
}

// A lookup and a set by id treat an unknown id differently: the lookup falls back to car 0, while
// the set writes no counter. A repeated id also differs, as the lookup returns the first match and
// the set reaches both.
TEST_F(MatchCars, NetworkIdsFindHumanCarsAndTheirCounters)
{
    call(SET_COUNT, {3});
    EXPECT_EQ(g_rd32(mtc::HUMAN_COUNT), 3u);
    call(SET_ID, {0, 40});
    call(SET_ID, {1, 41});
    call(SET_ID, {2, 41});
    call(SET_ID, {3, 43}); // beyond the count
    EXPECT_EQ(g_rd32(human(1) + mtc::NET_ID), 41u);
    EXPECT_EQ(call(BY_ID, {41}), human(1));
    EXPECT_EQ(call(BY_ID, {43}), human(0));
    EXPECT_EQ(call(BY_ID, {99}), human(0));
    // Cars 1 and 2 share id 41, so both get the 7.
    call(B4_SET_BY_ID, {41, 7});
    call(D4_SET_BY_ID, {40, 5});
    // Id 43 belongs to car 3, past the count of 3. If this set fell back to car 0 as the lookup
    // does, it would replace the 5 written just before, and the read of car 0 below would give 6.
    call(D4_SET_BY_ID, {43, 6});
    EXPECT_EQ(g_rd32(mtc::COUNTERS_B4 + 4), 7u);
    EXPECT_EQ(g_rd32(mtc::COUNTERS_B4 + 8), 7u);
    EXPECT_EQ(g_rd32(mtc::COUNTERS_B4), 0u);
    EXPECT_EQ(call(D4_GET, {0}), 5u);
    EXPECT_EQ(call(D4_GET, {3}), 0u);
    call(B4_INC, {1});
    EXPECT_EQ(call(B4_GET, {1}), 8u);
}

// Just the low 16 bits of the type are compared: 0xffff0010 matches 16 and gives 0, while 0x10000
// becomes 0 and matches nothing. Index 14 is both the place of 240 and the answer for an unknown
// type, so a caller cannot tell the two apart.
TEST_F(MatchCars, TypeIdsIndexTheTableWithFourteenForTheRest)
{
    for (uint32_t i = 0; i < 15; i++)
        g_wr16(mtc::TYPE_IDS + 2 * i, uint16_t(16 * (i + 1)));
    const struct {
        uint32_t type, index;
    } cases[] = {{16, 0}, {32, 1}, {224, 13}, {240, 14}, {7, 14}, {0xffff0010, 0}, {0x10000, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(call(TYPE_INDEX, {c.type}), c.index) << c.type;
}

TEST_F(MatchCars, IndexedTablesAndFlags)
{
    g_wr32(mtc::AI_OBJECTS + 8, 0x123);
    // The word before the table is entry -1, which the index 0x1ffff reaches because its low half
    // is 0xffff.
    g_wr32(mtc::HUMAN_WORDS - 4, 0x55);
    // A row holds 15 entries, which makes 30 bytes for the 16-bit table and 60 for the 32-bit one;
    // this is row 2, column 3.
    g_wr16(mtc::PAIR_BEARINGS + 30 * 2 + 2 * 3, 0xfff0);
    g_wr32(mtc::PAIR_DISTANCES + 60 * 2 + 4 * 3, 900);
    // The high bytes are set so that an answer carrying the whole word would not equal 1.
    g_wr32(mtc::DEMO, 0xffffff01);
    EXPECT_EQ(call(AI_OBJECT, {2}), 0x123u);
    EXPECT_EQ(call(VALUE_GET, {0x1ffff}), 0x55u); // the index is a signed 16-bit value
    // The halfword comes back zero-extended; sign extension would give 0xfffffff0.
    EXPECT_EQ(call(PAIR16, {2, 3}), 0xfff0u);
    EXPECT_EQ(call(PAIR32, {2, 3}), 900u);
    EXPECT_EQ(call(SINGLE), 1u);
    call(SET_MODE, {2});
    EXPECT_EQ(g_rd32(mtc::GAME_MODE), 2u);
    EXPECT_EQ(call(SINGLE), 0u);
    call(SET_MODE, {0});
    EXPECT_EQ(call(SINGLE), 1u);
}

TEST_F(MatchCars, ASpawnPointSetsTheListedObjectsPose)
{
    // The object table at 0x50c2b8; in the object, the matrix at +176, the
    // angles at +224 and the position at +232.
    const uint32_t obj = 0x700000, pos = 0x710000, ang = 0x710020;
    g_wr32(0x50c2b8 + 4, obj);
    // A known fill lets the end of the test show which bytes were left unwritten.
    g_fill(obj, 0x5a, 256);
    g_wr32(pos, 100);
    g_wr32(pos + 4, uint32_t(-200));
    g_wr32(pos + 8, 300);
    const int16_t angles[3] = {100, -300, 1024}; // tilted, so that the three angles tell apart
    for (uint32_t k = 0; k < 3; k++)
        g_wr16(ang + 2 * k, uint16_t(angles[k]));
    call(SPAWN_SET, {0, pos, ang}); // an empty entry
    call(SPAWN_SET, {1, pos, ang});
    EXPECT_EQ(g_rd32(obj + 232), 100u);
    EXPECT_EQ(g_rd32(obj + 236), uint32_t(-200));
    EXPECT_EQ(g_rd32(obj + 240), 300u);
    for (uint32_t k = 0; k < 3; k++)
        EXPECT_EQ(int16_t(g_rd16(obj + 224 + 2 * k)), angles[k]) << k;
    // The expected matrix is built by the host library from the same three angles, so the test
    // holds no matrix numbers of its own.
    kx5_angles a = {{angles[0], angles[1], angles[2]}};
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (uint32_t i = 0; i < 9; i++)
        EXPECT_EQ(int32_t(g_rd32(obj + 176 + 4 * i)), m.m[i]) << i;
    EXPECT_NE(m.m[1], 0); // a real tilt, not a turn about one axis
    // The words around the pose are left alone.
    for (uint32_t at : {172u, 212u, 216u, 220u, 230u, 244u})
        EXPECT_EQ(g_rd16(obj + at), 0x5a5au) << at;
}

// The listed object's whole address word is used, however high the object
// lies; a position or angles that would run past the end of guest memory
// change nothing.
TEST_F(MatchCars, ASpawnPointReachesAnyListedObjectAndSkipsPosesPastTheBlock)
{
    // The two addresses share their low 24 bits, so an address cut to 24 bits would land on low
    // instead of high.
    const uint32_t high = 0x2f00000, low = 0xf00000, pos = 0x710000, ang = 0x710020;
    // Guest memory ends at 0x4000000. A position takes 12 bytes and 8 are left here; the angles
    // take 6 and 4 are left.
    const uint32_t pos_cut = 0x4000000 - 8, ang_cut = 0x4000000 - 4;
    const struct {
        uint32_t position, angles;
        bool placed;
    } cases[] = {{pos, ang, true}, {pos_cut, ang, false}, {pos, ang_cut, false}};
    g_wr32(pos, 7);
    g_wr32(pos + 4, 8);
    g_wr32(pos + 8, 9);
    for (uint32_t k = 0; k < 3; k++)
        g_wr16(ang + 2 * k, uint16_t(100 * (k + 1)));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.position << " " << c.angles);
        // Both objects are refilled for each row, otherwise the pose placed by the first row would
        // still be there when the later rows expect no change.
        for (uint32_t o : {high, low})
            g_fill(o, 0x5a, 256);
        g_wr32(0x50c2b8 + 4 * 3, high);
        call(SPAWN_SET, {3, c.position, c.angles});
        // With cut angles the position must stay unwritten too, so both ranges have to be checked
        // before the first write.
        EXPECT_EQ(g_rd32(high + 232), c.placed ? 7u : 0x5a5a5a5au);
        EXPECT_EQ(g_rd16(high + 226), c.placed ? 200u : 0x5a5au);
        EXPECT_EQ(g_rd32(low + 232), 0x5a5a5a5au) << "the address's high byte is not dropped";
    }
}

} // namespace
} // namespace block_accessors_test
