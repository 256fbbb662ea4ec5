// The world's small services through their bindings, every game function they
// reach a recording stand-in.
#include "game/world/services.h"

#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/car_system.h"
#include "game/cars/player_input.h"
#include "game/cars/weapon_pools.h"
#include "game/guest/fields.h"
#include "game/shell/object_registries.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/route_node.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/platform.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The tests run the world's small routines by address through their bindings: look-ups, list
// removal, resets, the demo camera, scene choices and random debris. The fixture loads the game
// image and the maths library and logs the functions the routines call. A test plants values in
// guest memory, calls a routine, then compares the changed fields or the logged arguments. The log
// and the guest words persist through a test, so the log is cleared where a later step compares it
// whole.
void rt_bind_world();

namespace services_test {
namespace {

using namespace world;
using lines = std::vector<std::string>;
using kit::call_line;
constexpr uint32_t POS = 0x600000, DATA = 0x600100, NODE = 0x600200;

using pf_test::call;

struct WorldServices : kit::guest_process {
    kit::call_log log;
    WorldServices()
    {
        write_data(mkgame::game_image());
        kx5_math_ensure_loaded();
        bind({rt_bind_world});
        kit::stand_in(log, {gf::car_set_view_mode, gf::obj_registry_choice_state, gf::x_rotation_matrix,
                            gf::obj_registry_set_step, gf::player_car_setup, gf::grutils_parse_sprite_rects,
                            gf::debug_printf, gf::cs_list_add, gf::cs_alloc, gf::fx_impact_debris, gf::fx_smoke_a2,
                            gf::fx_smoke_c3, gf::fx_smoke_c2});
    }
};

// The route, spawn, tower, claw, demo and debris words the services reach,
// and their step kinds, pinned whole.
TEST(WorldServiceLayout, TheWordsTablesAndStepsWhole)
{
    // Rows pair an address or constant taken from the accessors with its expected number. Link
    // count and zone are neighbouring bytes, +22 and +23 of a 24-byte route node, so a write of
    // two bytes to the first would damage the second.
    const std::pair<int64_t, int64_t> fields[] = {
        {grp_data(TERRAIN_GRP).route_speeds().address(), 0x4fdc99},
        {route_node_record::at(0).address(), 0x4fe1e4},
        {route_node_record::size, 24},
        {route_node_record::at(1).link_count().address(), 0x4fe1e4 + 24 + 22},
        {route_node_record::at(1).zone().address(), 0x4fe1e4 + 24 + 23},
        {ROUTE_COLUMNS, 35},
        {SPAWN_LIST, 0x4fe1b4},
        {spawn_table_record(SPAWN_LIST).count().address(), 0x4fe1b4 + 45},
        {tower.node().address(), 0x4f08ec},
        {claw_node.address(), 0x502e94},
        {claw_angle.address(), 0x502e9c},
        {CLAW_ANGLE_SET, 739},
        {hit_marker.address(), 0x502f60},
        {human_slot_bytes.address(), 0x502f80},
        {watched_computer_index.address(), 0x502f90},
        {computer_difficulty.address(), 0x502f98},
        {demo_cleared.address(), 0x502fac},
        {demo_hold.address(), 0x502fb0},
        {demo_mode.address(), 0x502fd8},
        {DEBRIS_STORE, 0x501f26},
        {DEBRIS_ENTRY, 32},
        {DEBRIS_FIRST, 670},
        {DEBRIS_LAST, 673},
        {int64_t(car_record(human_car_at(1)).stats().state().address()) - car_human_at(1), 317},
        {gf::fx_smoke_a2, 0x451014},
        {gf::fx_smoke_c3, 0x4512b4},
        {gf::fx_smoke_c2, 0x451274},
        {STEP_TOWER, 3200},
        {STEP_HIT_MARKER, 669},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(WorldServices, LookUpsAndScales)
{
    // The speed lies in row 2, column 3 of a table 35 wide. The result divides before the last
    // multiplication: 10 * 19 * 2 = 380, 380 / 100 = 3, 3 * 32 = 96. Multiplying first would give
    // 121. The swapped pair (3, 2) reads another cell and gives 0.
    grp_data(TERRAIN_GRP).route_speeds()[2 * 35 + 3] = 10;
    g_wr16(GAME_TICKS60, 2);
    struct row {
        uint32_t address;
        std::vector<uint32_t> words;
        int32_t difficulty;
        uint32_t result;
    } rows[] = {
        {0x415b3c, {0}, 0, 0x4f11dc},
        {0x415b3c, {15}, 0, 0x4f11dc + 15 * 1212},
        {0x415b3c, {16}, 0, 0},
        {0x415b3c, {uint32_t(-1)}, 0, 0},
        {0x45b488, {}, 0, 75},
        {0x45b488, {}, 1, 120},
        {0x45b488, {}, 2, 140},
        {0x45b488, {}, 3, 75},
        {0x430414, {2, 3}, 0, 10 * 19 * 2 / 100 * 32},
        {0x430414, {3, 2}, 0, 0},
    };
    for (const row& r : rows) {
        g_wr32(0x502f98, uint32_t(r.difficulty));
        EXPECT_EQ(call(r.address, r.words), r.result) << std::hex << r.address << " " << r.difficulty;
    }
}

TEST_F(WorldServices, RemovingFromTheSpawnListSkipsTheEntryThatMovedUp)
{
    // Removal closes the gap and then steps on, so the entry that moved into the gap is not looked
    // at. From 5, 5, 7 the second 5 moves to place 0 while the search goes on at place 1, and it
    // survives. In 7, 5, 8, 5 the matches are apart and both go.
    struct row {
        std::vector<int16_t> list;
        int32_t index;
        std::vector<int16_t> left;
    } rows[] = {
        {{5, 5, 7}, 5, {5, 7}},
        {{1, 2, 3}, 9, {1, 2, 3}},
        {{4}, 4, {}},
        {{7, 5, 8, 5}, 5, {7, 8}},
    };
    for (const row& r : rows) {
        const spawn_table_record list{SPAWN_LIST};
        g_fill(SPAWN_LIST, 0, 46);
        for (size_t i = 0; i < r.list.size(); i++)
            list.nodes()[i] = r.list[i];
        list.count() = int8_t(r.list.size());
        call(0x43bd74, {uint32_t(r.index)});
        std::vector<int16_t> left;
        for (int i = 0; i < list.count(); i++)
            left.push_back(list.nodes()[size_t(i)]);
        EXPECT_EQ(left, r.left) << r.list.size();
    }
}

TEST_F(WorldServices, DebrisAnimationsAndTheGamesOwnMessage)
{
    call(0x451604, {671, DATA});
    call(0x451604, {674, DATA});
    EXPECT_EQ(log.lines, lines{call_line("496d04", {DATA, DEBRIS_STORE + 32, 4})});
    // A bad fragment prints nothing while the image lacks the message.
    log.lines.clear();
    g_wr8(DATA, 1);
    call(0x451604, {670, DATA});
    EXPECT_TRUE(log.lines.empty());
    // The reset comes between the failed look-up and the message being written. The routine is
    // never told TEXT, so the address in the expected line shows that it found the message by
    // searching the guest image.
    world_services_reset();
    constexpr uint32_t TEXT = 0x4e2fa1;
    g_write(TEXT, DEBRIS_ERROR, sizeof DEBRIS_ERROR);
    call(0x451604, {672, DATA});
    EXPECT_EQ(log.lines, lines{call_line("4a1f1e", {TEXT, 672})});
}

// Debris animations 670..673 fill the four 32-byte entries of the store at 0x501f26; other ids none.
TEST_F(WorldServices, DebrisAnimationIdsFillTheirEntries)
{
    const struct {
        uint32_t id;
        int entry; // -1: none
    } rows[] = {{669, -1}, {670, 0}, {671, 1}, {672, 2}, {673, 3}, {674, -1}};
    for (const auto& r : rows) {
        log.lines.clear();
        call(0x451604, {r.id, DATA});
        EXPECT_EQ(log.lines, r.entry < 0 ? lines{} : lines{call_line("496d04", {DATA, 0x501f26 + 32u * r.entry, 4})})
            << r.id;
    }
}

// The sprite reset frees all 150 sprites (48 bytes each from 0x500304): its index, no frames, no passes left.
TEST_F(WorldServices, TheSpriteResetClearsEveryFieldItOwns)
{
    // The first and last of the 150 sprites stand for the range, so a loop that starts late or
    // stops early fails here.
    for (uint32_t i : {0u, 149u}) {
        const fx_sprite_record s = fx_sprite_record::at(int(i));
        s.tick_counter() = 3;
        s.frames() = 0x1234;
        s.passes() = 7;
    }
    call(0x451458);
    for (uint32_t i : {0u, 149u}) {
        SCOPED_TRACE(i);
        const fx_sprite_record s = fx_sprite_record::at(int(i));
        EXPECT_EQ(s.tick_counter().get(), -1);
        EXPECT_EQ(s.index().get(), i);
        EXPECT_EQ(s.frames().get(), 0u);
        EXPECT_EQ(s.passes().get(), 0);
    }
}

TEST_F(WorldServices, SceneChoicesStepAndWrapBothWays)
{
    // Choice 4 has three node words, 12 bytes per choice. The middle one is 0 and must be skipped
    // without ending the walk, or the third node would not step.
    const uint32_t nodes[3] = {NODE, 0, NODE + 16};
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(REG_SCENE_CHOICE + 12 * 4 + 4 * k, nodes[k]);
    g_wr8(NODE + ANIM_STEPS, 3);
    g_wr8(NODE + ANIM_STEP, 2);
    g_wr8(NODE + 16 + ANIM_STEPS, 4);
    g_wr8(NODE + 16 + ANIM_STEP, 0);
    call(0x47070c, {4, 1});
    EXPECT_EQ(g_rd8(NODE + ANIM_STEP), 0);
    EXPECT_EQ(g_rd8(NODE + 16 + ANIM_STEP), 1);
    // A count of -5 steps back by one, not by five. Over the two calls the first node goes 0, 2, 1
    // with its three steps, and the second goes 1, 0, 3 with its four.
    call(0x47070c, {4, uint32_t(-5)});
    call(0x47070c, {4, uint32_t(-5)});
    EXPECT_EQ(g_rd8(NODE + ANIM_STEP), 1);
    EXPECT_EQ(g_rd8(NODE + 16 + ANIM_STEP), 3);
    // Choice 16 is refused: a valid node waits in its place, yet its step stays at 1 instead of
    // moving to 2.
    g_wr32(REG_SCENE_CHOICE + 12 * 16, NODE);
    call(0x47070c, {16, 1});
    EXPECT_EQ(g_rd8(NODE + ANIM_STEP), 1);
}

TEST_F(WorldServices, TheDemoCameraRidesAlongOrAims)
{
    const uint32_t camera = car_human_at(0), cm = camera + CAR_PLAYER.at[CAR_MOTION];
    g_wr32(CAR_AI_COUNT, 2);
    const uint32_t m1 = car_ai_at(1) + CAR_AI.at[CAR_MOTION];
    // The camera keeps its angles in 16 bits, so 0x12345 arrives as 0x2345, while the position is
    // copied as full words. The car's motion holds angles at +44 and position at +32.
    const int32_t pose[6] = {0x12345, -300, 77, 1000, 2000, 50};
    for (uint32_t k = 0; k < 3; k++) {
        g_wr32(m1 + 44 + 4 * k, uint32_t(pose[k]));
        g_wr32(m1 + 32 + 4 * k, uint32_t(pose[3 + k]));
    }
    watched_computer_index = 0;
    demo_cleared = 9;
    call(0x45c350);
    EXPECT_EQ(watched_computer_index.get(), 1);
    EXPECT_EQ(demo_cleared.get(), 0);
    EXPECT_EQ(g_rd16(camera + 12), 0x2345);
    EXPECT_EQ(int16_t(g_rd16(camera + 14)), -300);
    EXPECT_EQ(g_rd16(camera + 16), 77);
    EXPECT_EQ(g_rd32(camera + 20), 1000u);
    EXPECT_EQ(g_rd32(camera + 28), 50u);
    EXPECT_EQ(log.lines, lines{call_line("4225a0", {camera, 7})});
    // With two computer cars the index goes from 1 back to 0.
    call(0x45c350);
    EXPECT_EQ(watched_computer_index.get(), 0);

    // Aiming: from the camera car at (1000, 1300, 50) the watched car lies 700 ahead and 400 up.
    demo_mode = 1;
    watched_computer_index = 0;
    // The aim starts from the camera car's motion and not from the camera position at +20. Against
    // the watched car at (1000, 2000, 50) the differences are 0 in x, 2000 - 1300 = 700 in y and
    // 50 + 350 = 400 in z, the numbers given to the two arctangents below.
    g_wr32(cm + 32, 1000);
    g_wr32(cm + 32 + 4, 1300);
    g_wr32(cm + 32 + 8, uint32_t(-350));
    g_wr16(camera + 14, 0x7777); // the aim clears the roll
    call(0x45c350);
    EXPECT_EQ(watched_computer_index.get(), 1);
    EXPECT_EQ(g_rd8(camera + 262), 5);
    EXPECT_EQ(int16_t(g_rd16(camera + 12)), int16_t(-kx5_atan2(400, 700)));
    EXPECT_EQ(g_rd16(camera + 14), 0);
    EXPECT_EQ(int16_t(g_rd16(camera + 16)), int16_t(kx5_atan2(0, 700)));
    demo_hold = 1;
    call(0x45c350);
    EXPECT_EQ(watched_computer_index.get(), 1);
}

TEST_F(WorldServices, ObjectsMarkersAndResets)
{
    // The answers are 368 bytes apart and the first is already 368 past the base, so record 15
    // must hold the sixteenth, 0x610000 + 16 * 368.
    uint32_t next = 0x610000;
    log.answer = [&](const std::string& name, const std::vector<uint32_t>&) {
        return name == "492d90" ? (next += 368) : 0u;
    };
    call(0x413960);
    EXPECT_EQ(log.starting("492c4c(").size(), 16u);
    EXPECT_EQ(missile_record::at(15).object().get(), 0x610000u + 16 * 368);
    EXPECT_EQ(g_rd32(0x610000 + 368 + 344), 10u);
    EXPECT_EQ(missile_record::at(15).slot().get(), 15);
    EXPECT_EQ(missile_record::at(15).life().get(), -15);

    fx_sprite_record::at(149).tick_counter() = 3;
    impact_particle_record::at(19).life() = 9;
    call(0x451458);
    EXPECT_EQ(fx_sprite_record::at(149).tick_counter().get(), -1);
    EXPECT_EQ(fx_sprite_record::at(149).index().get(), 149);
    EXPECT_EQ(impact_particle_record::at(19).life().get(), 0);

    // The marker follows the point only when it exists; the claw only on a transform node.
    log.lines.clear();
    g_wr32(POS, 5);
    g_wr32(POS + 8, 7);
    call(0x457398, {POS});
    hit_marker = NODE;
    call(0x457398, {POS});
    EXPECT_EQ(g_rd32(NODE + 232), 5u);
    EXPECT_EQ(g_rd32(NODE + 240), 7u);
    // A first byte of 4 and a null node are both ignored; 5 is accepted. The single 48c50c line in
    // the log proves that the two earlier calls built no matrix.
    g_wr8(NODE + 0x100, 4);
    call(0x453e90, {NODE + 0x100});
    call(0x453e90, {0});
    g_wr8(NODE + 0x100, 5);
    call(0x453e90, {NODE + 0x100});
    EXPECT_EQ(claw_node.get(), NODE + 0x100);
    EXPECT_EQ(claw_angle.get(), 739);
    EXPECT_EQ(log.lines, (lines{call_line("470320", {669, 0, 1}), call_line("48c50c", {739, NODE + 0x104})}));

    log.lines.clear();
    const uint32_t car = car_human_at(1);
    // The car's slot, 3, differs from its human number, 1. The 6 in the set-up call shows that the
    // byte at 0x502f80 is picked by slot.
    g_wr16(car, 3); // its slot
    g_wr16(car + 144, 0x30);
    g_wr8(0x502f80 + 3, 6);
    g_wr8(car + 317, 1);
    call(0x45ba64, {1});
    EXPECT_EQ(log.lines, (lines{call_line("437850", {car, 0x30, 6}), call_line("47068c", {0x30, 0})}));
    EXPECT_EQ(g_rd8(car + 317), 0);
}

TEST_F(WorldServices, TheTowerStandsAgainAndItsRoutesOpen)
{
    tower.node() = NODE;
    tower.state() = 1;
    tower.pivot()[1] = 5;
    g_wr32(NODE + 48, 9);
    g_wr32(NODE + 4, 123);
    call(0x4125b0);
    EXPECT_EQ(tower.state().get(), 0);
    EXPECT_EQ(tower.pivot()[1].get(), -6144);
    EXPECT_EQ(tower.pivot()[2].get(), 240);
    EXPECT_EQ(g_rd32(NODE + 48), 0u);
    EXPECT_EQ(g_rd32(NODE + 4), 4096u); // the matrix of angles 0
    EXPECT_EQ(log.lines, lines{call_line("470320", {3200, 0, 0})});
    // The patch writes the link count byte; the zone byte after it stays.
    for (int n : {90, 91, 92, 106})
        route_node_record::at(n).zone() = uint8_t(n - 80);
    call(0x4325c8);
    for (int n : {90, 92, 106}) {
        EXPECT_EQ(route_node_record::at(n).link_count().get(), 2) << n;
        EXPECT_EQ(route_node_record::at(n).zone().get(), n - 80) << n;
    }
    EXPECT_EQ(route_node_record::at(91).link_count().get(), 0);
    EXPECT_EQ(route_node_record::at(91).zone().get(), 11);
}

TEST_F(WorldServices, ARandomBurstThrowsDebrisAndSometimesSmoke)
{
    for (uint32_t seed = 1; seed < 40; seed++) {
        kx5_srand(seed);
        // The test makes the routine's two draws first, then seeds again so that the routine sees
        // the same ones. Their order matters: the first gives the debris kind, 0 to 3, the second
        // a number from 0 to 15 for the smoke.
        const int kind = kx5_rand() & 3, r = kx5_rand() & 15;
        kx5_srand(seed);
        log.lines.clear();
        call(0x430b5c, {POS});
        lines want{call_line("4516bc", {uint32_t(kind), POS})};
        // Smoke follows the debris for 6 of the 16 values: 0 and 1 have a kind of their own, 2 to
        // 5 share the third, and 6 to 15 give none.
        if (r <= 5)
            want.push_back(call_line(r == 0 ? "451014" : r == 1 ? "4512b4" : "451274", {POS, 0}));
        EXPECT_EQ(log.lines, want) << seed;
    }
}

} // namespace
} // namespace services_test
