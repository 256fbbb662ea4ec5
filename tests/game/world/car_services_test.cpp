// The car-system services of the world through their bindings.
#include "game/world/car_services.h"

#include "game/shell/object_registries.h"
#include "game/terrain/ground_probes.h"
#include "game/world/sprite_effects.h"
#include "game/world/track_vehicles.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <array>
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
        kit::stand_in(log, {gf::bullets_move, gf::anim_set_step, gf::fx_impact_particles_update, gf::car_turbo_set});
    }
};

// The opponent select's validator reads the set-up block from its first byte:
// the player count at +1, the opponent count at +2, the player cars from +5,
// the opponents' from +13.
// The words and tables the car services' records point at, pinned whole.
TEST(CarServiceLayout, TheRecordsWordsWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {effect_throttle.address(), 0x500030}, {LONG_ANIMS[0], 0x502246}, {LONG_ANIMS[1], 0x5022c6},
        {LONG_ANIMS[2], 0x502346},
        {UNLOCKS, 0x9f6c1c}, {GAME_SETUP, 0x624ea8}, {track_records.address(), 0x502f18}, {PICKUPS, 0x621388},
        {PLAYER_ONE, 0x4ffff4}, {AI_OBJECTS, 0x5075e8}, {AI_ENTRIES, 0x50c28c}, {SLOT_CAR, 0x502fec},
        {SLOT_KIND, 0x502fdc}, {OBJECT_LIST, 0x503048}, {EVENT_BYTE, 0x4f07f9}, {FLAME_MARKERS, 0x4f087c},
        {BULLET_TOGGLE, 0x4f11d0}, {BULLET_OBJECT, 0x4f11d4}, {terrain_tile_count.address(), 0x4fb174},
        {grp_data(TERRAIN_GRP).first_tiles().address(), 0x4fe162},
        {grp_data(TERRAIN_GRP).last_tiles().address(), 0x4fe185}, {TEXT_POSITION, 0x5024d0}, {BODY_OBJECTS, 0x502910}, {SLAM_ARM, 0x502e98},
        {SLAM_CLAW, 0x502e9c}, {GAME_MODE, 0x502fa4}, {BOSS_MUSIC, 0x621181}, {SHARED_LOOP, 0x621188},
        {car_choice_at(1).address(), 0x621640 + 264}, {FREEZE_OBJECTS, 0x62129c}, {TARGET_ACTORS, 0x622b58},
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

// The track-vehicle record (its address in the word at 0x502f18) has two halves of 56 bytes, each with its
// object at +52; a placed object gets its start position, heading and matrix, and its half's word +0 is cleared.
TEST_F(CarsysWorld, ATrackVehicleTakesItsStartPose)
{
    constexpr uint32_t record = 0x600000, objects[2] = {0x601000, 0x602000};
    struct row {
        int32_t which;
        std::array<int32_t, 3> at;
        uint16_t heading;
        std::array<int32_t, 9> matrix;
    } rows[] = {
        {0, {-11584, -3200, -64}, 0, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}},
        {1, {-11776, -1200, -64}, 2048, {-4096, 0, 0, 0, -4096, 0, 0, 0, 4096}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.which);
        for (uint32_t a = record; a < record + 112; a += 4)
            g_wr32(a, 0x55555555);
        for (uint32_t o : objects)
            for (uint32_t a = o + 176; a < o + 244; a += 4)
                g_wr32(a, 0x55555555);
        g_wr32(record + 52, objects[0]);
        g_wr32(record + 56 + 52, objects[1]);
        g_wr32(0x502f18, record);
        call(0x455ef0, {uint32_t(r.which)});
        const uint32_t o = objects[r.which], other = objects[1 - r.which];
        EXPECT_EQ(int32_t(g_rd32(o + 232)), r.at[0]);
        EXPECT_EQ(int32_t(g_rd32(o + 236)), r.at[1]);
        EXPECT_EQ(int32_t(g_rd32(o + 240)), r.at[2]);
        EXPECT_EQ(g_rd32(o + 224), 0u);
        EXPECT_EQ(g_rd16(o + 228), r.heading);
        EXPECT_EQ(g_rd16(o + 230), 0x5555) << "a 16-bit heading";
        for (uint32_t k = 0; k < 9; k++)
            EXPECT_EQ(int32_t(g_rd32(o + 176 + 4 * k)), r.matrix[k]) << k;
        EXPECT_EQ(g_rd32(record + 56 * uint32_t(r.which)), 0u);
        EXPECT_EQ(g_rd32(record + 56 * uint32_t(1 - r.which)), 0x55555555u);
        EXPECT_EQ(g_rd32(other + 232), 0x55555555u);
    }
    // No object in the half, a number other than 0 or 1, or no record: nothing is placed.
    for (uint32_t a = record; a < record + 112; a += 4)
        g_wr32(a, 0x55555555);
    g_wr32(record + 52, 0);
    g_wr32(record + 56 + 52, objects[1]);
    g_wr32(objects[1] + 232, 7);
    // Where a third half or the half before the first would keep its object.
    g_wr32(record + 2 * 56 + 52, objects[1]);
    g_wr32(record - 56 + 52, objects[1]);
    for (uint32_t which : {0u, 2u, 0xffffffffu})
        call(0x455ef0, {which});
    g_wr32(0x502f18, 0);
    call(0x455ef0, {1});
    EXPECT_EQ(g_rd32(record), 0x55555555u);
    EXPECT_EQ(g_rd32(record + 56), 0x55555555u);
    EXPECT_EQ(g_rd32(objects[1] + 232), 7u);
}

// A body object (first byte 5) is kept for car-type id t in the entry t / 16 - 1 of the 15 pointers at 0x502910.
TEST_F(CarsysWorld, ABodyObjectIsKeptByItsCarType)
{
    constexpr uint32_t body = 0x603000, other = 0x603100;
    g_wr8(body, 5);
    g_wr8(other, 4);
    struct row {
        uint32_t type, object;
        int entry; // 99: no entry changes
    } rows[] = {{16, body, 0}, {31, body, 0}, {32, body, 1}, {144, body, 8}, {240, body, 14}, {255, body, 14},
                {15, body, 99}, {256, body, 99}, {64, other, 99}, {64, 0, 99}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        for (uint32_t k = 0; k < 17; k++)
            g_wr32(0x50290c + 4 * k, 0x11);
        call(0x453c5c, {r.type, r.object});
        for (int k = -1; k < 16; k++)
            EXPECT_EQ(g_rd32(0x502910 + 4 * uint32_t(k)), k == r.entry ? body : 0x11u) << k;
    }
}

// The fallen tower's sections 13 and 15 take tiles 54 to 66: first-tile bytes at 0x4fe162, last-tile at 0x4fe185.
TEST_F(CarsysWorld, TheFallenTowersSectionsTakeTiles54To66)
{
    for (uint32_t s = 0; s < 35; s++) {
        g_wr8(0x4fe162 + s, 1);
        g_wr8(0x4fe185 + s, 2);
    }
    call(0x4325a8, {});
    for (uint32_t s = 0; s < 35; s++) {
        SCOPED_TRACE(s);
        const bool fallen = s == 13 || s == 15;
        EXPECT_EQ(g_rd8(0x4fe162 + s), fallen ? 54 : 1);
        EXPECT_EQ(g_rd8(0x4fe185 + s), fallen ? 66 : 2);
    }
}

TEST_F(CarsysWorld, FreezeStatesWorldModelsAndGetters)
{
    call(0x470940, {37, 2});
    call(0x470940, {256, 2});
    call(0x470940, {0, 5});
    call(0x470940, {0xffffffff, 2});
    EXPECT_EQ(log.lines,
              (lines{kit::call_line("4a0c94", {0x621640 + 2 * 264, 2}), kit::call_line("4a0c94", {0x621640, 5})}));
    for (uint32_t k = 0; k < 20; k++)
        call(0x4a14a0, {0x1000 + k});
    call(0x4a14a0, {0x9999});
    for (uint32_t k = 0; k < 20; k++)
        EXPECT_EQ(g_rd32(WORLD_MODELS + 4 * k), 0x1000 + k);
    call(0x4a14c0, {0x1003});
    call(0x4a14a0, {0x9999});
    EXPECT_EQ(g_rd32(WORLD_MODELS + 12), 0x9999u);
    EXPECT_EQ(call(0x4a28a8, {}), 0u);
    terrain_tile_count = 40;
    EXPECT_EQ(call(0x43b4b0, {5}), 34u);
    EXPECT_EQ(call(0x411e14, {2}), FLAME_MARKERS + 40);
}

} // namespace
} // namespace car_services_test
