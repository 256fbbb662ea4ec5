// The car-system services through their bindings, on car records and world
// tables in guest memory.
#include "game/cars/car_system.h"

#include "game/cars/car.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Calls car services by their guest addresses and checks what they return, what they write to
// guest memory and which helper routines they call. A typical test writes fields into car records
// or world tables, runs the service through call(), then reads the same memory back. Helpers
// replaced by doubles leave a line in the fixture's log, named by address in hex, so a test can
// compare arguments and order as text. Memory and log carry over from one round of a loop to the
// next, so the loops rewrite the fields they depend on and clear the log before comparing it.
void rt_bind_game_carsys();

namespace car_system_test {
namespace {

// Takes the words by value because rt_call is handed a pointer to them, which lets callers pass a
// braced list. The result comes back unsigned, so a test of a negative answer must cast it to
// int32_t first.
uint32_t call(uint32_t address, std::vector<uint32_t> words)
{
    return uint32_t(rt_call(address, words.data(), int(words.size())));
}

// The program image is started before the car-system bindings are made. The four addresses given
// to stand_in are helpers that the services call; here they are recorded instead of run, so their
// effects are missing from memory and tests look for their log lines.
struct CarSystem : kit::guest_process {
    kit::call_log log;
    CarSystem()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_game_carsys});
        g_wr16(0x4e8300, 1);
        g_wr32(0x4e8304, 60);
        kit::stand_in(log, {0x43a944, 0x43bd74, 0x421920, 0x420be8});
    }
};

// The world section tables the disable clears, pinned whole.
TEST(CarSystemLayout, TheSectionTablesWhole)
{
    // The right-hand values are literals on purpose: a changed constant in the header fails here
    // instead of moving both the service and its test to a wrong address. The spacing agrees with
    // the count of 35: WORD_A and WORD_B lie 140 bytes apart, four per section, and FIRST_TILE and
    // LAST_TILE lie 35 bytes apart, one per section.
    const std::pair<int64_t, int64_t> fields[] = {
        {carsys_section::COUNT, 35}, {carsys_section::ZONES, 0x4fca2c}, {carsys_section::WORD_A, 0x4fcbc8},
        {carsys_section::WORD_B, 0x4fcc54}, {carsys_section::FIRST_TILE, 0x4fe162}, {carsys_section::LAST_TILE, 0x4fe185},
        {carsys_section::TILES, 0x4fb17c}, {carsys_section::TILE_COUNT, 0x4fb174}, {carsys_section::NODES, 0x4fe1e4},
        {carsys_section::NODE_COUNT, 0x4fe1b0}, {carsys_section::FLAGS, 0x4fdc0d},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(CarSystem, AComputerCarIndexPastTheArrayGivesTheFirstRecord)
{
    EXPECT_EQ(call(0x45b080, {3}), car_ai_at(3));
    // An index out of range falls back to record 0, so the caller still gets a usable record
    // address. The -1 arrives as 0xffffffff and must take the same path as 9.
    EXPECT_EQ(call(0x45b080, {9}), car_ai_at(0));
    EXPECT_EQ(call(0x45b080, {uint32_t(-1)}), car_ai_at(0));
}

// The nearest live computer car to a point, by x and z distances added: a
// dead car on the point does not count.
TEST_F(CarSystem, TheNearestLiveComputerCarByXAndZ)
{
    constexpr uint32_t POINT = 0x610000;
    // The number of computer cars in play, which bounds the search to the three records filled
    // below.
    g_wr32(0x50c2b0, 3);
    g_wr32(POINT, 1000);
    g_wr32(POINT + 4, 2000);
    // Distances from (1000, 2000): car 0 is at 0 but has no health, car 1 is at 300 + 0 and car 2
    // at 0 + 250, so car 2 wins. Moving car 2 to z 1650 makes its distance 350, and car 1 at 300
    // takes over.
    const struct {
        int32_t x, z, health;
    } cars[] = {{1000, 2000, 0}, {1300, 2000, 10}, {1000, 1750, 10}};
    for (uint32_t i = 0; i < 3; i++) {
        g_wr32(car_ai_at(i) + 1832, uint32_t(cars[i].x));
        g_wr32(car_ai_at(i) + 1836, uint32_t(cars[i].z));
        g_wr32(car_ai_at(i) + 1420, uint32_t(cars[i].health));
    }
    EXPECT_EQ(call(0x45ad38, {POINT}), 2u);
    g_wr32(car_ai_at(2) + 1836, 1650);
    EXPECT_EQ(call(0x45ad38, {POINT}), 1u);
}

// The body spin clear zeroes the motion block's word at +76 and nothing beside it.
TEST_F(CarSystem, TheBodySpinClearZeroesOnlyItsWord)
{
    const uint32_t motion = car_block_at(car_ai_at(0), false, CAR_MOTION);
    // Fills +72 to +83, the target word with a guard word on either side, so a clear that is too
    // wide or misplaced shows up in the guards.
    g_fill(motion + 72, 0x5a, 12);
    call(0x419160, {motion});
    const uint8_t want[12] = {0x5a, 0x5a, 0x5a, 0x5a, 0, 0, 0, 0, 0x5a, 0x5a, 0x5a, 0x5a};
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(g_rd8(motion + 72 + i), want[i]) << "+" << 72 + i;
}

// Control byte [11] stops the skid smoke: its flag (+24) cleared, no smoke.
TEST_F(CarSystem, NoSkidSmokeWithControlByte11)
{
    const uint32_t car = car_human_at(0);
    const uint32_t ctl = car_block_at(car, true, CAR_CONTROLS);
    for (uint8_t stop : {uint8_t(1), uint8_t(0)}) {
        g_wr8(ctl + 1, 1);
        g_wr8(ctl + 11, stop);
        // The flag is set again in each round, so the 1 expected without the stop byte cannot be
        // spoiled by the clear of the round before.
        g_wr8(ctl + 24, 1);
        call(0x417640, {car, 1});
        EXPECT_EQ(g_rd8(ctl + 24), stop ? 0 : 1) << int(stop);
    }
}

TEST_F(CarSystem, ViewMode7ShowsTheWatchedCarsSpeed)
{
    // The two cars get different speeds so that the answer tells whose record was read: 38 * 32
    // gives 200 and 19 * 32 gives 100. The word at 0x502f90 names computer car 2 as the watched
    // one, and mode 0 must ignore it.
    g_wr16(car_block_at(car_human_at(0), true, CAR_MOTION) + 10, 38 * 32);
    g_wr16(car_block_at(car_ai_at(2), false, CAR_MOTION) + 10, 19 * 32);
    g_wr32(0x502f90, 2);
    for (const auto& [mode, speed] : {std::pair<uint8_t, uint32_t>{0, 200}, {7, 100}}) {
        g_wr8(car_human_at(0) + 262, mode);
        EXPECT_EQ(call(0x45aee8, {0}), speed) << int(mode);
    }
}

TEST_F(CarSystem, EachDifficultySetsTheComputerCarsSpeedPercent)
{
    g_wr32(0x50c2b0, 2);
    // Difficulty 3 shares the 120 of difficulty 1, so the percentage does not identify the level;
    // the level itself is read back through the second service.
    const uint32_t want[4] = {75, 120, 140, 120};
    for (uint32_t d = 0; d < 4; d++) {
        // The check below compares the whole log, so lines left from the previous difficulty would
        // fail it. It expects one helper call per computer car, in index order, each with that
        // car's stats block.
        log.lines.clear();
        call(0x45b370, {d});
        EXPECT_EQ(call(0x45b3dc, {}), d);
        for (int i = 0; i < 2; i++) {
            const uint32_t stats = car_block_at(car_ai_at(i), false, CAR_STATS);
            EXPECT_EQ(g_rd16(stats + 118), want[d]) << d;
            EXPECT_EQ(g_rd16(stats + 120), want[d]) << d;
        }
        EXPECT_EQ(log.lines, (std::vector<std::string>{kit::call_line("43a944", {car_block_at(car_ai_at(0), false, CAR_STATS)}),
                                                       kit::call_line("43a944", {car_block_at(car_ai_at(1), false, CAR_STATS)})}));
    }
}

// An id that no object of the list carries is not found, and both out cells
// keep what they held.
TEST_F(CarSystem, AnIdNoObjectCarriesLeavesTheOutCells)
{
    constexpr uint32_t FLAG = 0x1100000, INDEX = 0x1100004;
    // Patterns that a default write of 0 or -1 would destroy. Callers must therefore test the
    // result before they use either cell, since a failed search leaves old contents there.
    g_wr8(FLAG, 0x5a);
    g_wr32(INDEX, 0x5a5a5a5a);
    EXPECT_EQ(call(0x45b178, {9, FLAG, INDEX}), 0u);
    EXPECT_EQ(g_rd8(FLAG), 0x5a);
    EXPECT_EQ(g_rd32(INDEX), 0x5a5a5a5au);
}

TEST_F(CarSystem, AListWriteBackChangesOnlyTheEntriesTheServiceChanged)
{
    constexpr uint32_t LIST = 0x1100000;
    const uint32_t before[4] = {0x1200000, 0x1200100, 0, 0x1200300};
    for (uint32_t i = 0; i < 4; i++)
        g_wr32(LIST + 4 * i, before[i]);
    // The load turns guest addresses into host pointers in work[], with null for 0. The write-back
    // stores just the entries whose pointer differs from the loaded one, which protects guest
    // changes made in between: writing back all four would put 0x1200100 over the 0x1200999 stored
    // below.
    carsys_list l;
    carsys_list_load(&l, LIST, 4);
    EXPECT_EQ(l.work[2], nullptr) << "a guest 0 is none";
    g_wr32(LIST + 4, 0x1200999); // changed by the game meanwhile
    // The two changes cover both directions: an empty entry gains an address, and a filled one
    // becomes null, which must be stored as guest 0.
    l.work[2] = g_span(0x1200200, 1).data();
    l.work[3] = nullptr;
    carsys_list_write_back(&l);
    EXPECT_EQ(g_rd32(LIST), 0x1200000u);
    EXPECT_EQ(g_rd32(LIST + 4), 0x1200999u) << "an entry the service left alone is not rewritten";
    EXPECT_EQ(g_rd32(LIST + 8), 0x1200200u);
    EXPECT_EQ(g_rd32(LIST + 12), 0u);
}

TEST_F(CarSystem, ADisabledSectionLeavesTheWorldAndSpinsTheCarsInIt)
{
    using namespace carsys_section;
    g_wr32(TILE_COUNT, 20);
    // Section 3 owns the tile range 10 to 12, but a tile also carries its own section number at
    // +2. Only tile 11 says 3, so the service has to check that number as well as the range.
    g_wr8(FIRST_TILE + 3, 10);
    g_wr8(LAST_TILE + 3, 12);
    for (uint32_t t = 10; t <= 12; t++) {
        g_wr16(TILES + 28 * t + 2, t == 11 ? 3 : 4);
        g_wr32(TILES + 28 * t + 4, 0x00400040);
        g_wr16(TILES + 28 * t + 12, 7);
        g_wr32(TILES + 28 * t + 20, 100);
    }
    g_wr8(FLAGS + 3, 1);
    g_wr32(NODE_COUNT, 3);
    // Nodes are 24 bytes long, with successor indexes from +10, their count at +22 and the section
    // at +23. Node 1 is the one in section 3, and nodes 0 and 2, both in section 4, lead to it.
    g_wr8(NODES + 24 * 1 + 23, 3);
    g_wr8(NODES + 24 * 0 + 23, 4);
    g_wr8(NODES + 24 * 2 + 23, 4);
    g_wr16(NODES + 10, 1); // node 0 leads to 1 and 2
    g_wr16(NODES + 12, 2);
    g_wr8(NODES + 22, 2);
    g_wr16(NODES + 48 + 10, 1);
    g_wr8(NODES + 48 + 22, 1);
    g_wr32(0x5075e0, 2);
    // Of the two human cars just car 0 stands in section 3, so the log below must hold a spin for
    // it and none for car 1.
    g_wr16(car_human_at(0) + 198, 3);
    g_wr16(car_human_at(1) + 198, 5);
    call(0x42f2dc, {3});
    // Zone entries are 12 bytes apart, so +36 belongs to section 3. The value 32000 replaces the
    // old zone and tile values.
    EXPECT_EQ(g_rd32(ZONES + 36), 32000u);
    EXPECT_EQ(g_rd16(TILES + 28 * 11 + 12), 32000);
    EXPECT_EQ(g_rd32(TILES + 28 * 11 + 20), 32000u);
    EXPECT_EQ(g_rd32(TILES + 28 * 11 + 4), 0u);
    EXPECT_EQ(g_rd16(TILES + 28 * 10 + 12), 7) << "a tile of another section stays";
    // Node 0 led to 1 and 2. With node 1 gone its count drops to 1 and the link to 2 moves down
    // into the first slot, keeping the list without gaps. Node 2 led to node 1 alone and ends with
    // no links.
    EXPECT_EQ(g_rd8(NODES + 22), 1);
    EXPECT_EQ(g_rd16(NODES + 10), 2);
    EXPECT_EQ(g_rd8(NODES + 48 + 22), 0);
    EXPECT_EQ(g_rd8(FLAGS + 3), 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{kit::call_line("43bd74", {1}),
                                                   kit::call_line("421920", {car_human_at(0), 1, 5, 0})}));
}

// A human car's position (its height also the result), a computer car's
// position and a human car's three body angles (the low halves of their
// words), copied out; session mode is always 0.
TEST_F(CarSystem, PositionsAndAnglesAreCopiedOut)
{
    const uint32_t human = car_block_at(car_human_at(1), true, CAR_MOTION),
                   ai = car_block_at(car_ai_at(2), false, CAR_MOTION), out = 0x2000000;
    for (uint32_t k = 0; k < 3; k++) {
        g_wr32(human + 32 + 4 * k, 0x1000 + k);
        g_wr32(ai + 32 + 4 * k, 0x2000 + k);
        // The upper halves are non-zero and differ from word to word, so copying whole words or
        // the wrong half would change the bytes compared below.
        g_wr32(human + 44 + 4 * k, 0x11110000u * (k + 1) + 0x100 + k);
    }
    g_fill(out, 0xaa, 16);
    EXPECT_EQ(call(0x45adac, {1, out}), 0x1002u);
    // The length is given explicitly because the expected bytes contain zeros, which would end a
    // plain C string. The last four 0xaa bytes show that exactly three words were written.
    EXPECT_EQ(kit::guest_bytes(out, 16), std::string("\x00\x10\0\0\x01\x10\0\0\x02\x10\0\0\xaa\xaa\xaa\xaa", 16));
    g_fill(out, 0xaa, 16);
    EXPECT_EQ(call(0x45add0, {2, out}), 0u);
    EXPECT_EQ(kit::guest_bytes(out, 16), std::string("\x00\x20\0\0\x01\x20\0\0\x02\x20\0\0\xaa\xaa\xaa\xaa", 16));
    g_fill(out, 0xaa, 16);
    EXPECT_EQ(call(0x45adf8, {1, out}), 0u);
    // Angles are packed as three 16-bit values, so they take 6 bytes and the next two keep their
    // fill, unlike the 12 bytes of a position.
    EXPECT_EQ(kit::guest_bytes(out, 8), std::string("\x00\x01\x01\x01\x02\x01\xaa\xaa", 8));
    EXPECT_EQ(call(0x4a28a8, {}), 0u);
}

TEST_F(CarSystem, ASectionOutsideTheTablesIsIgnored)
{
    using namespace carsys_section;
    g_wr32(0x5075e0, 1);
    // The car is placed in section 35, the first number past the tables. If the service accepted
    // 35 it would find this car there and spin it, which the empty log at the end rules out.
    g_wr16(car_human_at(0) + 198, 35);
    std::vector<uint8_t> before(0x4fe200 - ZONES), after(before.size());
    g_read(ZONES, before.data(), before.size());
    for (uint32_t s : {35u, 36u, uint32_t(-1)})
        EXPECT_EQ(call(0x42f2dc, {s}), 0u) << "a service without a result answers 0";
    // So does the spin-out of a car whose owner id no car has.
    EXPECT_EQ(call(0x432340, {0x7777, 0x100, 1}), 0u);
    g_read(ZONES, after.data(), after.size());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(CarSystem, AKnockBackTimesItsSlideByItsForce)
{
    // The pairs straddle the point where the slide timer goes from 120 to 300, a spent force of
    // 40. At weight 30 the force counts in full; at weight 51 it is halved with the remainder
    // dropped, so 79 gives 39 and stays short while 80 gives 40 and is long.
    const struct {
        int16_t weight, force;
        int16_t spent, timer;
    } cases[] = {{30, 40, 40, 300}, {30, 39, 39, 120}, {51, 79, 39, 120}, {51, 80, 40, 300}};
    for (const auto& c : cases) {
        const uint32_t car = car_human_at(0), cb = car_block_at(car, true, CAR_CONTACT);
        g_wr16(car_block_at(car, true, CAR_STATS) + 122, uint16_t(c.weight));
        g_wr32(0x1100000, 11);
        g_wr32(0x1100004, 22);
        g_wr32(0x1100008, 33);
        call(0x421800, {car, 1, 0x1100000, uint32_t(c.force)});
        EXPECT_EQ(int16_t(g_rd16(cb + 18)), c.spent) << c.weight << " " << c.force;
        EXPECT_EQ(int16_t(g_rd16(cb + 6)), c.timer) << c.weight << " " << c.force;
        // The second word of the vector passed in, 22, must arrive in the contact block.
        EXPECT_EQ(g_rd32(cb + 844 + 28), 22u);
    }
}

TEST_F(CarSystem, AWheelEffectKindOfFourOrMoreIsTheFreezeGlow)
{
    kit::stand_in(log, {0x44a40c, 0x451230, 0x451274, 0x4512b4, 0x4512f8});
    // Every double answers with this address. For the jitter helper it stands for the jittered
    // position, which the effect call must then receive as its first word.
    log.answer = [](const std::string&, const std::vector<uint32_t>&) { return 0x1100000u; };
    const struct {
        uint32_t kind;
        const char* fx;
    } cases[] = {{0, "451230"}, {1, "451274"}, {2, "4512b4"}, {3, "4512f8"}, {7, "4512f8"}};
    for (const auto& c : cases) {
        log.lines.clear();
        // Effects come in a random share of the calls, so one call proves nothing; 25 make it
        // likely that some appear. The jitter count must divide by 4 because a frame with effects
        // serves all four wheels.
        for (int i = 0; i < 25; i++)
            call(0x42b02c, {car_block_at(car_human_at(0), true, CAR_PROBES), c.kind});
        const size_t jitters = log.starting("44a40c(").size();
        EXPECT_GT(jitters, 0u) << "one frame in five or so";
        EXPECT_EQ(jitters % 4, 0u);
        // Each at the jittered position, with a zero second word.
        const std::vector<std::string> fx = log.starting(std::string(c.fx) + "(");
        EXPECT_EQ(fx.size(), jitters) << c.kind;
        for (const std::string& line : fx)
            EXPECT_EQ(line, kit::call_line(c.fx, {0x1100000, 0})) << c.kind;
    }
}

// The effects come in the calls whose random number is a multiple of 5, at
// each wheel's world position (+60 of its probe) jittered by 1365.
TEST_F(CarSystem, WheelEffectsComeWhenTheRandomNumberIsAMultipleOfFive)
{
    kit::stand_in(log, {0x44a40c, 0x451274});
    const uint32_t probes = car_block_at(car_human_at(0), true, CAR_PROBES);
    // The same seed is used twice, first to predict which calls produce effects and then to replay
    // the sequence. This works only while a call draws exactly one number: a second draw in the
    // service would shift every later prediction.
    kx5_srand(77);
    std::vector<bool> want;
    for (int i = 0; i < 40; i++)
        want.push_back(kx5_rand() % 5 == 0);
    // Guards against an empty test: the seed has to yield at least three calls with effects.
    ASSERT_GT(std::count(want.begin(), want.end(), true), 2);
    kx5_srand(77);
    for (int i = 0; i < 40; i++) {
        log.lines.clear();
        call(0x42b02c, {probes, 1});
        if (!want[size_t(i)]) {
            EXPECT_TRUE(log.lines.empty()) << i;
            continue;
        }
        ASSERT_EQ(log.starting("44a40c(").size(), 4u) << i;
        for (uint32_t j = 0; j < 4; j++)
            EXPECT_EQ(log.starting("44a40c(")[j], kit::call_line("44a40c", {probes + 24 + 72 * j + 60, 1365, 1365, 1365}));
        EXPECT_EQ(log.starting("451274(").size(), 4u) << i;
    }
}

TEST_F(CarSystem, SkidSmokeOfASlowCarNeitherStartsNorStops)
{
    kit::stand_in(log, {0x44a40c, 0x451230});
    const uint32_t car = car_human_at(0), ctl = car_block_at(car, true, CAR_CONTROLS);
    // With 200 here the limit lies at a speed of 100. Exactly 100 changes nothing, so a set flag
    // stays set without a puff, while 101 sets the flag and puffs four times.
    g_wr32(car_block_at(car, true, CAR_STATS) + 196, 200);
    g_wr8(ctl + 1, 1);
    const struct {
        int16_t speed;
        uint8_t before, after;
        size_t puffs;
    } cases[] = {{100, 0, 0, 0}, {100, 1, 1, 0}, {101, 0, 1, 4}};
    for (const auto& c : cases) {
        log.lines.clear();
        g_wr16(car_block_at(car, true, CAR_MOTION) + 10, uint16_t(c.speed));
        g_wr8(ctl + 24, c.before);
        call(0x417640, {car, 1});
        EXPECT_EQ(g_rd8(ctl + 24), c.after) << c.speed;
        EXPECT_EQ(log.starting("451230(").size(), c.puffs) << c.speed;
    }
}

// A skid puffs four times at the rear wheels, 2, 3, 2, 3, each position
// jittered by 1365.
TEST_F(CarSystem, SkidSmokePuffsAtTheRearWheelsInTurn)
{
    kit::stand_in(log, {0x44a40c, 0x451230});
    // Written with raw offsets of the human record instead of car_block_at, so the expected
    // addresses do not depend on that helper.
    const uint32_t car = car_human_at(0), ctl = car + 154, probes = car + 1420;
    g_wr32(car + 312 + 196, 200);
    g_wr8(ctl + 1, 1);
    // A negative speed beyond the limit smokes too, so the comparison must use the size of the
    // speed and not its sign.
    g_wr16(car + 1732 + 10, uint16_t(-150));
    call(0x417640, {car, 1});
    std::vector<std::string> want;
    for (uint32_t j : {2u, 3u, 2u, 3u})
        want.push_back(kit::call_line("44a40c", {probes + 24 + 72 * j + 60, 1365, 1365, 1365}));
    EXPECT_EQ(log.starting("44a40c("), want);
    EXPECT_EQ(g_rd8(ctl + 24), 1);
}

TEST_F(CarSystem, ABodyIsPosedOnlyForACarTypeWithABody)
{
    const uint32_t car = car_human_at(0), body = 0x1100000;
    // Body pointers are indexed by type / 16 - 1: type 16 takes entry 0 and type 240 takes entry
    // 14. Types 0 and 256 fall just outside either end.
    g_wr32(0x502910, body); // type 16's body
    g_wr32(car_block_at(car, true, CAR_MOTION) + 32, 1234);
    for (uint32_t i = 0; i < 9; i += 4)
        g_wr32(car_block_at(car, true, CAR_MOTION) + 80 + 4 * i, 4096);
    const int32_t at[4][2] = {{-50, 100}, {50, 100}, {-50, -100}, {50, -100}};
    for (uint32_t j = 0; j < 4; j++) { // every wheel 5 above the ground it found
        const uint32_t wheel = car_block_at(car, true, CAR_PROBES) + 24 + 72 * j;
        g_wr32(wheel + 60, uint32_t(at[j][0]));
        g_wr32(wheel + 64, uint32_t(at[j][1]));
        // Ground heights are 10, 12, 14 and 16 and wheel heights 15, 17, 19 and 21. The ground is
        // uneven but the gap is 5 at each wheel, so the body must stay level and sit at the mean
        // ground height, 13.
        g_wr16(wheel + 36, uint16_t(10 + 2 * j));
        g_wr32(wheel + 68, 15 + 2 * j);
    }
    // The type without a body is tried first, while the body record is still untouched; after a
    // successful pose its position would no longer show whether this call wrote to it.
    g_wr16(car + 144, 0);
    call(0x453c78, {car, 1});
    EXPECT_EQ(g_rd32(body + 40), 0u);
    g_wr16(car + 144, 16);
    call(0x453c78, {car, 1});
    EXPECT_EQ(g_rd32(body + 40), 1234u);
    EXPECT_EQ(g_rd32(body + 4), 4096u) << "a flat car's body stands level";
    EXPECT_EQ(g_rd32(body + 48), 13u) << "((12 + 16) / 2 + (10 + 14) / 2) / 2";
    // The last of the fifteen bodies is the boss car's (type 240); past it no type has one.
    const uint32_t boss_body = 0x1100400;
    g_wr32(0x502910 + 4 * 14, boss_body);
    g_wr16(car + 144, 240);
    call(0x453c78, {car, 1});
    EXPECT_EQ(g_rd32(boss_body + 40), 1234u);
    // Clears the 1234 left by type 240, so a write made for type 256 would be seen.
    g_wr32(boss_body + 40, 0);
    g_wr16(car + 144, 256);
    call(0x453c78, {car, 1});
    EXPECT_EQ(g_rd32(boss_body + 40), 0u);
    // A computer car (second word 0) is read through its own record: type at +48.
    const uint32_t ai = car_ai_at(1);
    g_wr16(ai + 48, 16);
    g_wr32(car_block_at(ai, false, CAR_MOTION) + 32, 4321);
    call(0x453c78, {ai, 0});
    EXPECT_EQ(g_rd32(body + 40), 4321u);
}

// A car on uneven ground: the body leans by the rise from wheel 2 to wheel 0
// (first angle) and against the rise from wheel 2 to wheel 3 (second).
TEST_F(CarSystem, ABodyTiltsWithTheWheelsHeights)
{
    const uint32_t car = car_human_at(0), body = 0x1100000, mb = car_block_at(car, true, CAR_MOTION);
    g_wr32(0x502910, body);
    g_wr16(car + 144, 16);
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(mb + 80 + 4 * i, i % 4 == 0 ? 4096 : 0);
    g_wr32(mb + 52, 0x70000 + 300); // only the low 16 bits are the heading
    const int32_t at[4][2] = {{-50, 100}, {50, 100}, {-50, -100}, {50, -100}};
    // The rises used are 45 - 5 = 40 from wheel 2 to wheel 0 and -25 - 5 = -30 from wheel 2 to
    // wheel 3. Wheel 1 is at 20, not the 15 that would put it in the plane of the other three, so
    // using it would give different angles.
    const int32_t e[4] = {45, 20, 5, -25}; // wheel height over the ground found
    for (uint32_t j = 0; j < 4; j++) {
        const uint32_t wheel = car_block_at(car, true, CAR_PROBES) + 24 + 72 * j;
        g_wr32(wheel + 60, uint32_t(at[j][0]));
        g_wr32(wheel + 64, uint32_t(at[j][1]));
        g_wr16(wheel + 36, 10);
        g_wr32(wheel + 68, uint32_t(10 + e[j]));
    }
    call(0x453c78, {car, 1});
    // va = W3 - W2 = (100, 0, -30), vb = W0 - W2 = (0, 200, 40).
    const kx5_angles a = {{int16_t(kx5_atan2(40, 200)), int16_t(-kx5_atan2(-30, 100)), 300}};
    // Both angles must be non-zero, or a service that ignored one of them could still match the
    // matrix.
    ASSERT_GT(a.a[0], 0);
    ASSERT_GT(a.a[1], 0);
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (uint32_t i = 0; i < 9; i++)
        EXPECT_EQ(int32_t(g_rd32(body + 4 + 4 * i)), m.m[i]) << i;
}

// The held car is drawn toward the arm's point 120 + K+78 ahead of it (and
// up or down with a raised arm), turns side-on to the arm, and a raised arm
// lifts its wheels.
TEST_F(CarSystem, TheSlamArmCarriesTheHeldCar)
{
    kit::stand_in(log, {0x44a40c, 0x451230});
    call(0x42b02c, {car_block_at(car_human_at(0), true, CAR_PROBES), 0}); // loads the math tables
    g_wr32(0x503084, 1); // object-list entry 0: human car 0 of type 48
    g_wr32(0x503048, 0x1100000);
    g_wr16(0x503028, 48);
    g_wr8(0x502fdc, 0);
    g_wr32(0x502fec, 0);
    const uint32_t car = car_human_at(0), mb = car_block_at(car, true, CAR_MOTION);
    const uint32_t probes = car_block_at(car, true, CAR_PROBES);
    constexpr uint32_t CLAW = 0x1100400, ARM = 0x1100800;
    g_fill(CLAW, 0x11, 96);
    // Gives a reach of 120 + 30 = 150, the offset used below. The rest of the block is filled with
    // 0x11 so that a read from a wrong field gives a wrong position.
    g_wr16(CLAW + 78, 30);
    g_wr16(CLAW + 72, 200);
    const int32_t turn[9] = {0, 4096, 0, -4096, 0, 0, 0, 0, 4096}; // not symmetric: row and column differ
    for (uint32_t i = 0; i < 9; i++)
        g_wr32(ARM + 80 + 4 * i, uint32_t(turn[i]));
    g_wr32(ARM + 32, 5000);
    g_wr32(ARM + 36, uint32_t(-7000));
    g_wr32(ARM + 52, 1000);
    g_wr32(0x502e98, 300); // the arm angle
    const int32_t s = kx5_sin(910 - 300);
    const struct {
        uint32_t raised, side;
        int32_t heading;
    } cases[] = {{1, 1, 1500}, {1, 0, 500}, {0, 0, 1500}, {0, 1, 500}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.raised << k.side << " " << k.heading);
        g_wr32(mb + 32, 0);
        g_wr32(mb + 36, 0);
        g_wr32(mb + 52, uint32_t(k.heading));
        for (uint32_t j = 0; j < 4; j++)
            g_wr16(probes + 24 + 72 * j + 26, 0x7777);
        EXPECT_EQ(call(0x4320d0, {48, CLAW, ARM, k.raised, k.side}), 0u);
        kx5_vector off = {{0, 150, 0}}, turned;
        if (k.raised)
            off.v[1] += (k.side ? -1 : 1) * (s * 120 / 4095);
        kx5_matrix m;
        memcpy(m.m, turn, sizeof turn);
        kx5_mat_vec_mul_row(&m, &off, &turned);
        const int32_t rate = k.raised ? 20 : 13;
        EXPECT_EQ(int32_t(g_rd32(mb + 32)), kx5_angle_step(0, 5000 + turned.v[0], rate));
        EXPECT_EQ(int32_t(g_rd32(mb + 36)), kx5_angle_step(0, -7000 + turned.v[1], rate));
        const int32_t d = k.heading - 1000;
        // The car turns toward the nearer of the two directions at right angles to the arm: from
        // 1500 the goal is 1000 + 1024 = 2024, from 500 it is 1000 - 1024 = -24.
        EXPECT_EQ(int32_t(g_rd32(mb + 52)), kx5_angle_interp(k.heading, d < 0 ? 1000 - 1024 : 1000 + 1024, 9));
        const int32_t h1 = s * 120 / 4095, h2 = h1 + 100 * s / 4095;
        ASSERT_NE(h1, h2);
        for (uint32_t j = 0; j < 4; j++) {
            // One pair of wheels is lifted higher than the other, and the pair depends on the
            // turn: with d at or above 0 the odd wheels get h1 and the even ones h2, otherwise the
            // reverse.
            const int32_t want = !k.raised ? 0x7777 : (j % 2 == 1) == (d >= 0) ? h1 : h2;
            EXPECT_EQ(int16_t(g_rd16(probes + 24 + 72 * j + 26)), int16_t(want)) << "wheel " << j;
        }
    }
    // Carried for a while, the car settles a few units short of the arm's
    // point, so that a unit off in the offset shows.
    g_wr32(mb + 32, 0);
    g_wr32(mb + 36, 0);
    int32_t x = 0, y = 0;
    const kx5_vector off = {{0, 150 + s * 120 / 4095, 0}};
    kx5_vector turned;
    kx5_matrix m;
    memcpy(m.m, turn, sizeof turn);
    kx5_mat_vec_mul_row(&m, &off, &turned);
    // The expected position goes through the same integer steps from the same start of 0, so
    // rounding builds up alike on both sides and the final values can be compared exactly.
    for (int i = 0; i < 60; i++) {
        call(0x4320d0, {48, CLAW, ARM, 1, 0});
        x = kx5_angle_step(x, 5000 + turned.v[0], 20);
        y = kx5_angle_step(y, -7000 + turned.v[1], 20);
    }
    EXPECT_EQ(int32_t(g_rd32(mb + 32)), x);
    EXPECT_EQ(int32_t(g_rd32(mb + 36)), y);
}

TEST_F(CarSystem, AHitPassedOnLandsInTheReceiversRecordForItsSide)
{
    constexpr uint32_t TARGET = 0x1100000, SOURCE = 0x1100100;
    g_wr16(TARGET + 20, 5); // object-list entry 5: human car 1
    g_wr8(0x502fdc + 5, 0);
    // The byte at 0x502fdc plus the entry number tells the kind of car, 0 for human, and the word
    // table at 0x502fec gives its index. Entry 5 with car 1 keeps the two numbers apart, so using
    // the entry number as the car index would fail.
    g_wr32(0x502fec + 4 * 5, 1);
    g_wr16(SOURCE + 10, 512);
    g_wr16(SOURCE + 14, 33);
    const uint32_t records = car_block_at(car_human_at(1), true, CAR_CONTACT) + 412;
    // The sum 3072 wraps by 4095, not 4096, which gives -1023.
    EXPECT_EQ(int32_t(call(0x41fa98, {TARGET, SOURCE})), -1023); // 2048 + 1024, wrapped as the game wraps
    // Hit records are 36 bytes each, one per side, and the side number 2 is stored again in the
    // record at +3.
    const uint32_t r = records + 2 * 36; // turned a quarter toward the car's right front
    EXPECT_EQ(g_rd8(r + 3), 2);
    EXPECT_EQ(g_rd8(r + 1), 1);
    EXPECT_EQ(g_rd16(r + 6), 224) << "at least the slow-hit speed";
    EXPECT_EQ(int16_t(g_rd16(r + 12)), -1023);
    EXPECT_EQ(g_rd16(r + 14), 33);
    g_wr8(0x502fdc + 5, 2); // an entry without a car
    EXPECT_EQ(call(0x41fa98, {TARGET, SOURCE}), 0u);
}

TEST_F(CarSystem, ASpinOutTurnsTheCarAroundOrRollsALightOne)
{
    constexpr uint32_t BODY = 0x1100000;
    g_wr32(0x503084, 1); // object-list entry 0: human car 0 of type 48
    g_wr32(0x503048, BODY);
    g_wr16(0x503028, 48);
    g_wr8(0x502fdc, 0);
    g_wr32(0x502fec, 0);
    const uint32_t car = car_human_at(0), mb = car_block_at(car, true, CAR_MOTION);
    const uint32_t ctl = car_block_at(car, true, CAR_CONTROLS), sb = car_block_at(car, true, CAR_STATS);
    const struct {
        uint32_t turn_around;
        int16_t weight;
        int32_t travel;
        int16_t speed;
        uint8_t roll;
        uint32_t spin;
    } cases[] = {{1, 30, 100 + 2048 - 4095, 1330 / 100 * 32 / 3, 0, 2}, {0, 30, 100, 1330 / 100 * 32, 1, 1},
                 {0, 35, 100, 1330 / 100 * 32, 0, 1}};
    // Turning around adds 2048 to the travel angle, 100 + 2048 - 4095 = -1947, and cuts the speed
    // to a third, 416 / 3 = 138. Without it the angle stays 100 and the speed 416. The roll needs
    // a light car and no turn: weight 30 rolls in the second case but not in the first, and 35
    // does not roll.
    for (const auto& c : cases) {
        // The roll flag is cleared before each case, since the second one sets it and the third
        // expects 0.
        g_wr8(ctl + 18, 0);
        g_wr16(sb + 122, uint16_t(c.weight));
        log.lines.clear();
        call(0x432340, {48, 100, c.turn_around});
        EXPECT_EQ(int32_t(g_rd32(mb + 64)), c.travel) << c.turn_around;
        EXPECT_EQ(int16_t(g_rd16(mb + 10)), c.speed) << c.turn_around;
        EXPECT_EQ(g_rd8(ctl + 18), c.roll) << c.weight;
        EXPECT_EQ(g_rd16(car_block_at(car, true, CAR_CONTACT) + 6), 180);
        EXPECT_EQ(log.lines, (std::vector<std::string>{kit::call_line("421920", {car, 1, c.spin, 0}),
                                                       kit::call_line("420be8", {car, 5, 2, 2, 1})}));
    }
    log.lines.clear();
    // No entry of the object list carries id 64, so the service must stop before it calls either
    // helper.
    call(0x432340, {64, 100, 0});
    EXPECT_TRUE(log.lines.empty()) << "an owner without an object";
}

} // namespace
} // namespace car_system_test
