/*
 * Checks how a spawn node is drawn from the arena's table, first by calling spawn_pick directly
 * and then through its guest entry. Seeded random draws make the drawn entry known beforehand, and
 * counting the draws shows which path a pick took. The last tests stand in for spawn_pick and the
 * session calls, and check the order in which the two round steps call them and what they store in
 * or read from the human car records.
 */
#include "bind/gameplay_bridge.h"
#include "game/combat/spawn_points.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/rand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

void rt_bind_game();
void rt_bind_gameplay();

namespace spawn_points_test {
namespace
{

// The table holds fifteen 16-bit nodes, then fifteen taken bytes from +30 and the count byte at
// +45. Human car records lie 2200 bytes apart.
constexpr uint32_t TABLE = 0x4fe1b4, HUMANS = 0x5030a8;

uint32_t human(int i) { return HUMANS + 2200 * uint32_t(i); }

struct Spawn : kit::guest_process {
    kit::call_log log;

    Spawn()
    {
        // Node 100 + i sits in entry i, so a result names its entry: 114 came from entry 14.
        for (uint32_t i = 0; i < 15; i++)
            g_wr16(TABLE + 2 * i, uint16_t(100 + i));
    }
    static void take(std::initializer_list<int> entries)
    {
        for (int e : entries)
            g_wr8(TABLE + 30 + uint32_t(e), 1);
    }
    static std::vector<int> taken()
    {
        std::vector<int> t;
        // Looks at the whole table and not just the count in use, so a mark set past the count
        // shows up too.
        for (int i = 0; i < 15; i++)
            if (g_rd8(TABLE + 30 + uint32_t(i)))
                t.push_back(i);
        return t;
    }
};

// From the drawn entry on, then from the start: the first free entry.
TEST_F(Spawn, TheSearchWraps)
{
    // A draw of 3 meets taken entries 3 and 4, wraps to entry 0 and gives node 100. Entry 0 is
    // then taken as well, and a draw of 1 finds entry 1 free at once.
    take({3, 4});
    const uint32_t s = kit::seed_for(5, 3);
    EXPECT_EQ(spawn_pick(TABLE, 5), 100);
    EXPECT_EQ(taken(), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(kit::draws_since(s), 1);
    kit::seed_for(5, 1);
    EXPECT_EQ(spawn_pick(TABLE, 5), 101);
}

TEST_F(Spawn, DistinctEntriesWhileAnyIsFree)
{
    std::vector<int> nodes;
    kx5_srand(42);
    for (int k = 0; k < 6; k++)
        nodes.push_back(spawn_pick(TABLE, 6));
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(nodes, (std::vector<int>{100, 101, 102, 103, 104, 105}));
}

// A full table: a second draw picks the node and nothing is marked.
TEST_F(Spawn, AFullTableDrawsTwiceAndMarksNothing)
{
    take({0, 1, 2, 3});
    // The generator is run ahead to learn its second draw, then seeded again so that spawn_pick
    // sees the same sequence.
    kx5_srand(7);
    kx5_rand();
    const int second = kx5_rand() % 4;
    kx5_srand(7);
    EXPECT_EQ(spawn_pick(TABLE, 4), 100 + second);
    EXPECT_EQ(taken(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(kit::draws_since(7), 2);
}

TEST_F(Spawn, AFreeEntryWithoutANodeIsMarkedAndTheSecondDrawAnswers)
{
    // Entry 2 is the one left free, so the search ends there whatever the first draw is. Its node
    // is -1, so a second draw picks again without regard to the marks, and may land on entry 2 and
    // return -1 after all.
    g_wr16(TABLE + 2 * 2, uint16_t(-1));
    take({0, 1});
    kx5_srand(8);
    kx5_rand();
    const int second = kx5_rand() % 3;
    kx5_srand(8);
    EXPECT_EQ(spawn_pick(TABLE, 3), second == 2 ? -1 : 100 + second);
    EXPECT_EQ(taken(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(kit::draws_since(8), 2);
}

// The count comes from the arena's preset: 0 draws nothing, above 15 is 15.
TEST_F(Spawn, CountsOutOfRange)
{
    kx5_srand(11);
    EXPECT_EQ(spawn_pick(TABLE, 0), 0);
    EXPECT_EQ(spawn_pick(TABLE, -3), 0);
    EXPECT_EQ(kit::draws_since(11), 0);
    EXPECT_TRUE(taken().empty());
    // Entry 14 is the one left free, so a count of 100 cut to 15 must find it from wherever the
    // search starts.
    take({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    kx5_srand(11);
    EXPECT_EQ(spawn_pick(TABLE, 100), 114); // entry 15 and on are never read
    EXPECT_EQ(kit::draws_since(11), 1);
}

// The game's own entry picks from the arena's table with the count word.
TEST_F(Spawn, TheGuestEntryPicksFromTheArenasTable)
{
    bind({rt_bind_game});
    take({3, 4});
    kit::seed_for(5, 3);
    const uint32_t five[1] = {5};
    EXPECT_EQ(rt_call(0x43289c, five, 1), 100u);
    EXPECT_EQ(taken(), (std::vector<int>{0, 3, 4}));
    // With the same node in the five entries the answer does not depend on the draw. The 16-bit
    // 0xfffe must come back as 0xfffffffe.
    for (uint32_t i = 0; i < 5; i++)
        g_wr16(TABLE + 2 * i, uint16_t(-2));
    EXPECT_EQ(uint32_t(rt_call(0x43289c, five, 1)), uint32_t(-2)) << "a negative node is widened";
    kx5_srand(11);
    EXPECT_EQ(rt_call(0x43289c, nullptr, 0), 0u) << "no count word draws nothing";
    EXPECT_EQ(kit::draws_since(11), 0);
}

// The round's spawn steps through their bindings.
struct SpawnSteps : Spawn {
    uint32_t humans = 2, players = 2;
    SpawnSteps()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_gameplay});
        for (auto [a, name] : std::initializer_list<std::pair<uint32_t, const char*>>{
                 {0x43bd60, "startNodesClearUsed"}, {0x45afb4, "carsys_human_count"},
                 {0x4632c8, "session_player_count"}, {0x45afbc, "carsys_human_get"}, {0x43289c, "spawn_pick"},
                 {0x464e84, "player_id_by_slot"}, {0x473650, "netMsgA16_32"}, {0x473568, "netMsgAB"}})
            log.stand_in(a, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "carsys_human_count")
                return humans;
            if (name == "session_player_count")
                return players;
            if (name == "carsys_human_get")
                return human(int(w[0]));
            // The call is already in the log when it is answered, so the first pick gives 21 and
            // the second 22.
            if (name == "spawn_pick")
                return 20 + uint32_t(log.starting("spawn_pick").size());
            return 0;
        };
        // Read as signed this is -3, which must reach spawn_pick as fffffffd.
        g_wr8(TABLE + 45, 0xfd); // a signed count byte
    }
};

TEST_F(SpawnSteps, EachHumanCarTakesItsPoint)
{
    // The used marks are cleared once, before the first pick; clearing between picks would let two
    // cars share a point.
    rt_call(0x4327fc, nullptr, 0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"startNodesClearUsed()", "carsys_human_count()",
                                                   "carsys_human_get(0)", "spawn_pick(fffffffd)",
                                                   "carsys_human_get(1)", "spawn_pick(fffffffd)"}));
    EXPECT_EQ(g_rd32(human(0) + 520), 21u);
    EXPECT_EQ(g_rd32(human(1) + 520), 22u);
}

TEST_F(SpawnSteps, EventsPerSessionPlayer)
{
    // The message carries just the low 16 bits of the node word, so 0x10005 is sent as 5. The
    // slots 33 and 34 appear in the log in hex, as 21 and 22.
    g_wr32(human(0) + 520, 0x10005);
    g_wr32(human(1) + 520, 7);
    g_wr32(human(0) + 2196, 33);
    g_wr32(human(1) + 2196, 34);
    // 0x101 adds the netMsgAB call and 0x100 does not, so bit 8 by itself does not count as the
    // flag.
    const uint32_t flag[1] = {0x101};
    rt_call(0x432838, flag, 1);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"session_player_count()", "carsys_human_get(0)", "player_id_by_slot(21)",
                                        "netMsgA16_32(1,5,0)", "netMsgAB(0,0)", "carsys_human_get(1)",
                                        "player_id_by_slot(22)", "netMsgA16_32(1,7,0)", "netMsgAB(0,0)"}));
    log.lines.clear();
    const uint32_t no_flag[1] = {0x100};
    // humans stays at 2 throughout: the loop runs over the session's players, not over the human
    // cars.
    players = 0;
    rt_call(0x432838, no_flag, 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"session_player_count()"});
    players = 1;
    log.lines.clear();
    rt_call(0x432838, no_flag, 1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"session_player_count()", "carsys_human_get(0)",
                                                   "player_id_by_slot(21)", "netMsgA16_32(1,5,0)"}));
}

} // namespace
} // namespace spawn_points_test
