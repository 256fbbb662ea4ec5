// The car-system services of the world through their bindings.
#include "game/world/car_services.h"

#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_game_carsys();

namespace car_services_test {
namespace {

using namespace carsys_world;
using lines = std::vector<std::string>;

uint32_t call(uint32_t address, std::vector<uint32_t> w)
{
    return uint32_t(rt_call(address, w.data(), int(w.size())));
}

struct CarsysWorld : kit::guest_process {
    kit::call_log log;
    CarsysWorld()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_game_carsys});
        kit::stand_in(log, {BULLETS_MOVE, ANIM_SET_STEP, PARTICLES_UPDATE, TURBO_SET});
    }
};

// The opponent select's validator reads the set-up block from its first byte:
// the player count at +1, the opponent count at +2, the player cars from +5,
// the opponents' from +13.
// The words and tables the car services' records point at, pinned whole.
TEST(CarServiceLayout, TheRecordsWordsWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {SPRITE_CLOCK, 0x500030}, {LONG_ANIMS[0], 0x502246}, {LONG_ANIMS[1], 0x5022c6}, {LONG_ANIMS[2], 0x502346},
        {UNLOCKS, 0x9f6c1c}, {GAME_SETUP, 0x624ea8}, {TRACK_VEHICLES, 0x502f18}, {PICKUPS, 0x621388},
        {PLAYER_ONE, 0x4ffff4}, {AI_OBJECTS, 0x5075e8}, {AI_ENTRIES, 0x50c28c}, {SLOT_CAR, 0x502fec},
        {SLOT_KIND, 0x502fdc}, {OBJECT_LIST, 0x503048}, {EVENT_BYTE, 0x4f07f9}, {FLAME_MARKERS, 0x4f087c},
        {BULLET_TOGGLE, 0x4f11d0}, {BULLET_OBJECT, 0x4f11d4}, {RAMP_TILE_COUNT, 0x4fb174}, {FIRST_TILE, 0x4fe162},
        {LAST_TILE, 0x4fe185}, {TEXT_POSITION, 0x5024d0}, {BODY_OBJECTS, 0x502910}, {SLAM_ARM, 0x502e98},
        {SLAM_CLAW, 0x502e9c}, {GAME_MODE, 0x502fa4}, {BOSS_MUSIC, 0x621181}, {SHARED_LOOP, 0x621188},
        {FREEZE_RECORDS, 0x621640}, {FREEZE_SIZE, 264}, {FREEZE_OBJECTS, 0x62129c}, {TARGET_ACTORS, 0x622b58},
        {WORLD_MODELS, 0xa81c4c}, {FREEZE_COUNT, 16}, {WORLD_MODEL_SLOTS, 20},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(CarsysWorld, ACarThatAPlayerOrAnOpponentDrivesCannotBeChosen)
{
    constexpr uint32_t SETUP = 0x624ea8;
    for (uint32_t k = 0; k < 52; k++)
        g_wr8(SETUP + k, 255);
    g_wr8(SETUP + 0, 3);  // a single arena
    g_wr8(SETUP + 1, 1);  // one player
    g_wr8(SETUP + 2, 2);  // two opponents
    g_wr8(SETUP + 5, 1);  // the player's car
    g_wr8(SETUP + 6, 4);  // a car beyond the player count
    g_wr8(SETUP + 13, 2); // the opponents' cars
    g_wr8(SETUP + 14, 7);
    g_wr8(SETUP + 15, 9); // beyond the opponent count
    const struct {
        uint32_t car, selectable;
    } cases[] = {{0, 1}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {6, 1}, {7, 0}, {9, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(call(0x47766c, {c.car}), c.selectable) << c.car;
}

TEST_F(CarsysWorld, PickupsShowByKindWithinTheirCodesAndIndexes)
{
    constexpr uint32_t RECORD = 0x600000;
    struct row {
        uint32_t id, index;
        uint8_t kind;
        uint8_t byte18, byte20;
    } rows[] = {{401, 0, 1, 0, 7}, {430, 49, 4, 7, 0}, {400, 3, 1, 0, 0},
                {431, 3, 1, 0, 0}, {405, 50, 1, 0, 0}, {405, 3, 2, 0, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        for (uint32_t i = 0; i <= 50; i++)
            g_wr32(PICKUPS + 4 * i, RECORD);
        g_wr8(RECORD, r.kind);
        g_wr8(RECORD + 18, 0);
        g_wr8(RECORD + 20, 0);
        call(0x4707b0, {r.id, r.index, 7});
        EXPECT_EQ(g_rd8(RECORD + 18), r.byte18);
        EXPECT_EQ(g_rd8(RECORD + 20), r.byte20);
    }
}

TEST_F(CarsysWorld, TheBulletFrameTogglesMovesAndKeepsThePlayersObject)
{
    g_wr32(BULLET_TOGGLE, 1);
    call(0x4133a8, {});
    EXPECT_EQ(g_rd32(BULLET_TOGGLE), 0u);
    EXPECT_EQ(log.lines, lines{"412fb8()"});
    EXPECT_EQ(g_rd32(BULLET_OBJECT), call(0x45ae24, {0}));
}

// The first human car's record starts at 0x5030a8; the player-one block is the 32 bytes at 0x4ffff4.
TEST_F(CarsysWorld, ThePlayerOneResetClearsItsBlockAndTheFirstHumanCarsWords)
{
    constexpr uint32_t car = 0x5030a8, block = 0x4ffff4;
    for (uint32_t k = 0; k < 34; k++)
        g_wr8(block - 1 + k, 0x5a);
    g_wr32(car + 476, 7);
    g_wr32(car + 2120, 7);
    g_wr32(car + 2128, 0x70007);
    g_wr32(car - 476, 9);
    call(0x44ee0c, {});
    EXPECT_EQ(g_rd8(block - 1), 0x5a);
    for (uint32_t k = 0; k < 32; k++)
        EXPECT_EQ(g_rd8(block + k), 0) << k;
    EXPECT_EQ(g_rd8(block + 32), 0x5a);
    EXPECT_EQ(g_rd32(car + 476), 1u);
    EXPECT_EQ(g_rd32(car + 2120), 0u);
    EXPECT_EQ(g_rd32(car + 2128), 0x70000u) << "a 16-bit clear";
    EXPECT_EQ(g_rd32(car - 476), 9u);
    EXPECT_EQ(log.lines, lines{kit::call_line("43ac5c", {car, 0})});
}

TEST_F(CarsysWorld, FreezeStatesWorldModelsAndGetters)
{
    call(0x470940, {37, 2});
    call(0x470940, {256, 2});
    EXPECT_EQ(log.lines, lines{kit::call_line("4a0c94", {FREEZE_RECORDS + 2 * FREEZE_SIZE, 2})});
    for (uint32_t k = 0; k < 20; k++)
        call(0x4a14a0, {0x1000 + k});
    call(0x4a14a0, {0x9999});
    for (uint32_t k = 0; k < 20; k++)
        EXPECT_EQ(g_rd32(WORLD_MODELS + 4 * k), 0x1000 + k);
    call(0x4a14c0, {0x1003});
    call(0x4a14a0, {0x9999});
    EXPECT_EQ(g_rd32(WORLD_MODELS + 12), 0x9999u);
    EXPECT_EQ(call(0x4a28a8, {}), 0u);
    g_wr32(RAMP_TILE_COUNT, 40);
    EXPECT_EQ(call(0x43b4b0, {5}), 34u);
    EXPECT_EQ(call(0x411e14, {2}), FLAME_MARKERS + 40);
}

} // namespace
} // namespace car_services_test
