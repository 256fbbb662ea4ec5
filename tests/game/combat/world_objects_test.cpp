/*
 * Drives two groups of bound game routines in a simulated guest process and checks what they call
 * or leave in guest memory. For the world-object loader, a table of guest addresses is replaced by
 * recorders, so one load becomes a list of text lines to compare with the calls expected for its
 * type number. Guest memory is kept between the loads of one test, which is how the tests follow
 * counters and once-only flags. The second group runs the zone-tile and route-node routines on
 * tables written word by word, then reads those tables back.
 */
#include "game/combat/world_objects.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_gameplay();
void rt_bind_gameplay2();

namespace world_objects_test {
namespace
{

// The addresses lie far apart, so an argument in the wrong place shows up in the log. Objects are
// handed out 0x200 apart from OBJ, so the five that type 681 takes end at 0x630a00, still below
// ROOT.
constexpr uint32_t N = 0x620000, P = 0x620100, OBJ = 0x630000, ROOT = 0x631000;
// The hierarchy scan hands the loader four words: the object id, its node, the
// group node it met last and the object's world position.
constexpr uint32_t GROUP = 0x620200;

// Each word is cast to uint32_t so that addresses, type numbers and small ints can be mixed in one
// call; the brace list would otherwise refuse the narrowing. The recorded lines must have the form
// kit::call_line gives, because the tests compare them as plain text.
template <class... W> std::string L(const std::string& name, W... words)
{
    return kit::call_line(name, {uint32_t(words)...});
}

// The world-object loader through its binding on a synthetic node, every
// game function it reaches a recording stand-in.
struct WorldObjects : kit::guest_process {
    kit::call_log log;
    // mode is what the recorded game_mode answers, 1 until a test changes it. objects counts the
    // allocations of the current load and so picks the address of the next one.
    uint32_t mode = 1, objects = 0;

    WorldObjects()
    {
        write_data(mkgame::game_image());
        bind({rt_bind_gameplay2});
        const std::pair<uint32_t, const char*> doubles[] = {{0x492d90, "alloc"},
                                                            {0x492c4c, "list_add"},
                                                            {0x492de4, "set_model"},
                                                            {0x492c44, "get_root"},
                                                            {0x469b60, "scene_event"},
                                                            {0x494c3c, "viewer0"},
                                                            {0x46ff40, "registry_add"},
                                                            {0x457428, "car_register"},
                                                            {0x447dbc, "weapon_asset"},
                                                            {0x453400, "part_a"},
                                                            {0x4534a0, "part_e"},
                                                            {0x453450, "part_c"},
                                                            {0x453428, "part_b"},
                                                            {0x453478, "part_d"},
                                                            {0x4706c4, "scene_choice_add"},
                                                            {0x453e60, "slam_arm"},
                                                            {0x453e90, "slam_claw"},
                                                            {0x453c5c, "body_register"},
                                                            {0x453f50, "car_object"},
                                                            {0x470964, "car_choice"},
                                                            {0x499b9c, "clut_anim"},
                                                            {0x45c338, "game_mode"},
                                                            {0x449888, "entity_add"},
                                                            {0x470770, "pickup_add"},
                                                            {0x470bc0, "target_register"},
                                                            {0x455ec0, "track_attach"},
                                                            {0x4724c4, "target_timed"},
                                                            {0x47274c, "target_level"},
                                                            {0x472a14, "target_player"},
                                                            {0x4712c8, "actor_spawn"},
                                                            {0x451498, "store_flame"},
                                                            {0x4514e8, "store_blast"},
                                                            {0x4573d4, "target_hit_object"},
                                                            {0x451604, "debris_animation"},
                                                            {0x4573e4, "pool_register"},
                                                            {0x457118, "splash"},
                                                            {0x4570a0, "nothing"},
                                                            {0x470938, "car_template"},
                                                            {0x454aa4, "warp_create"},
                                                            {0x435934, "hud_dash_icons"},
                                                            {0x435c50, "hud_nullsub"},
                                                            {0x436ff4, "hud_radar_arrows"},
                                                            {0x412670, "proj_store_model"},
                                                            {0x411dc8, "burn_point_set"},
                                                            {0x4119e4, "burn_set"},
                                                            {0x454fb8, "collapse_register"},
                                                            {0x4570a4, "set_502f5c"},
                                                            {0x4a14c0, "model_remove"},
                                                            {0x4a14a0, "model_add"},
                                                            {0x412564, "mount_set"},
                                                            {0x4125a8, "mount_part_set"},
                                                            {0x472b70, "target_nop"},
                                                            {0x4107f4, "landmark_a_add"},
                                                            {0x4112a4, "landmark_b_add"},
                                                            {0x411de8, "debris_point_set"}};
        // The name beside an address becomes the text of its log line. Renaming one means changing
        // the expected lines too, and for alloc, get_root, game_mode and registry_add also the
        // answer function, which compares names.
        for (auto [address, name] : doubles)
            log.stand_in(address, name);
        // Four of the recorded functions need more than a return of 0. alloc yields OBJ, then OBJ
        // + 0x200, then OBJ + 0x400; get_root and game_mode give the loader a value to act on;
        // registry_add changes guest memory and still returns 0.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "alloc")
                return OBJ + 0x200 * objects++;
            if (name == "get_root")
                return ROOT;
            if (name == "game_mode")
                return mode;
            // The word at +4 of the node becomes 0x77. An expected call that carries 0x77
            // therefore shows that the loader read the word after registering, and one that
            // carries the earlier number shows that it read it before.
            if (name == "registry_add")
                g_wr32(w[0] + 4, 0x77); // what the registry leaves in the node
            return 0;
        };
    }
    // Clearing the log and the allocation count first makes each load's lines stand alone and
    // start again at OBJ. The loader's counters and the node are not reset, so a test that needs a
    // given starting value must write it before the call.
    std::vector<std::string> load(int32_t type)
    {
        log.lines.clear();
        objects = 0;
        const uint32_t w[4] = {uint32_t(type), N, GROUP, P};
        rt_call(0x44f20c, w, 4);
        return log.lines;
    }
    // The three calls that start every load of a type with a pooled object of its own. Type 2 does
    // not use this list, since it skips list_add, and neither does type 1, which takes its object
    // from get_root.
    static std::vector<std::string> object(uint32_t at = OBJ)
    {
        return {L("alloc"), L("list_add", at), L("set_model", at, N)};
    }
};

// The standard library has no + for vectors. The left side is taken by value, so it can be
// extended and returned while the caller's list stays as it was.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The loader's counters and the node word it reaches, pinned whole.
TEST(WorldObjectLayout, TheCountersTablesAndFieldsWhole)
{
    // Taking the node at address 0 turns a field's address into its offset, so the same table can
    // pin both kinds. number, number_word and index all lie at +4, which is why a write to one of
    // them is seen through the others.
    const std::pair<int64_t, int64_t> fields[] = {
        {WORLD_ROOT_LOADED, 0x500014}, {WORLD_LAST_CAR, 0x50001c}, {WORLD_PICKUPS, 0x500020}, {WORLD_TARGETS, 0x500024},
        {world_node(0).number().address(), 4}, {world_node(0).number_word().address(), 4},
        {world_node(0).kind().address(), 0}, {world_node(0).index().address(), 4},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(WorldObjects, EachTypeMakesItsRegistrations)
{
    using v = std::vector<std::string>;
    // Each row gives a type and its complete call list in order, so an extra call fails as surely
    // as a missing one. Rows with an empty list pin types that the loader accepts without calling
    // any recorded function.
    const struct {
        int32_t type;
        v calls;
    } cases[] = {
        {9000, {L("scene_event", N)}},
        {2, {L("alloc"), L("set_model", OBJ, N), L("viewer0", OBJ)}},
        {3, object()},
        {12, {L("registry_add", N, 12, 0)}},
        {32, object() + v{L("car_register", OBJ, 32)}},
        {160, object() + v{L("car_register", OBJ, 160), L("weapon_asset", N, 160)}},
        {0x22, {L("part_a", N)}},
        {0xb2, {L("part_e", N)}},
        {0xc2, {L("part_c", N)}},
        {0xe2, {L("part_b", N)}},
        {0xf2, {L("part_d", N)}},
        {0x52, {L("scene_choice_add", N)}},
        {201, {L("slam_arm", N)}},
        {202, {L("slam_claw", N)}},
        {0x13, {L("body_register", 0x13, N)}},
        {0x14, {L("registry_add", N, 0x14, 0)}},
        {0x16, {L("registry_add", N, 0x16, 0)}},
        {0x15, {L("car_object", 0x15, N)}},
        {0x18, {L("clut_anim", N, 2)}},
        {0x19, {}},
        {0x1f, {}},
        {0x11, {}},
        {514, {L("registry_add", N, 514, 0), L("actor_spawn", 514, 0x77, N)}}, // +4 as the registry left it
        {650, {L("store_flame", N)}},
        {687, {L("store_blast", N)}},
        {669, object() + v{L("target_hit_object", OBJ), L("registry_add", N, 669, 0)}},
        {671, {L("debris_animation", 671, N)}},
        {683, {L("splash", N)}},
        {688, {L("nothing")}},
        {692, {L("car_template", N)}},
        {693, {L("warp_create", N)}},
        {1260, {L("hud_dash_icons", N)}},
        {1270, {L("hud_nullsub")}},
        {1291, {L("hud_radar_arrows", 1291, N)}},
        {2209, {L("weapon_asset", N, 2209)}},
        {2326, {L("proj_store_model", N, 2326)}},
        {2208, {L("proj_store_model", N, 2208)}},
        {2205, {}},
        {4005, {L("registry_add", N, 4005, 0)}},
        {2325, {L("weapon_asset", N, 2325), L("registry_add", N, 2325, 0)}},
        {3003, {L("registry_add", N, 3003, 0), L("burn_point_set", P, 0x77)}},
        {3006, {L("burn_set", N, P)}},
        {3100, {L("collapse_register", N)}},
        {3103, object() + v{L("set_502f5c", OBJ), L("registry_add", N, 3103, 0), L("model_remove", N), L("model_add", N)}},
        {686, {L("registry_add", N, 686, 0), L("model_remove", N), L("model_add", N)}},
        {3201, {L("mount_set", N)}},
        {3202, {L("mount_part_set", N, 0)}},
        {3204, {L("mount_part_set", N, 2)}},
        {3503, object() + v{L("target_nop")}},
        {3504, object() + v{L("target_nop")}},
        {4003, {L("landmark_a_add", N, P, 3)}},
        {4009, {L("landmark_b_add", N, P, 4)}},
        {5001, {L("clut_anim", N, 3)}},
        {7, {}},
        {600, {}},
    };
    for (const auto& c : cases) {
        // An earlier row may have left 0x77 at +4, so the word is rewritten before each load.
        // Without this, type 514 or 3003 could pass with a number left over from the row before.
        g_wr16(N + 4, uint16_t(-7));
        EXPECT_EQ(load(c.type), c.calls) << c.type;
    }
    // Five pooled objects, each registered by its number.
    const v pool = load(681);
    // Each object takes four lines, the three of object() and its pool_register, so five objects
    // make 20. The last line is for the fifth object, at OBJ + 4 * 0x200 = OBJ + 0x800, with
    // number 4 because the numbering starts at 0.
    ASSERT_EQ(pool.size(), 20u);
    EXPECT_EQ(pool[19], L("pool_register", OBJ + 0x800, 4));
}

// The root is loaded once: the first load of type 1 sets the flag at WORLD_ROOT_LOADED and a
// second one makes no calls. The rest follows WORLD_LAST_CAR, which car types set to their node,
// with 240 as the exception.
TEST_F(WorldObjects, TheRootOnceAndTheLastCarNotTheBoss)
{
    EXPECT_EQ(load(1), (std::vector<std::string>{L("get_root"), L("set_model", ROOT, N)}));
    EXPECT_TRUE(load(1).empty());
    EXPECT_EQ(g_rd8(WORLD_ROOT_LOADED), 1);
    load(48);
    EXPECT_EQ(g_rd32(WORLD_LAST_CAR), N);
    // 0x1234 differs from N, so it tells a word left alone from one written again with the same
    // node. Type 240 still registers its car but must keep this value.
    g_wr32(WORLD_LAST_CAR, 0x1234);
    EXPECT_EQ(load(240), (std::vector<std::string>{L("alloc"), L("list_add", OBJ), L("set_model", OBJ, N),
                                                   L("car_register", OBJ, 240)}));
    EXPECT_EQ(g_rd32(WORLD_LAST_CAR), 0x1234u);
    // Type 0x17 hands the remembered word on to car_choice, so what it logs depends on which car
    // was loaded before it. Type 249 then shows that car numbers above 240 store their node again.
    EXPECT_EQ(load(0x17), (std::vector<std::string>{L("car_choice", 0x17, 0x1234)}));
    load(249);
    EXPECT_EQ(g_rd32(WORLD_LAST_CAR), N);
}

TEST_F(WorldObjects, PickupsCountAndGameMode4DisablesPickup418)
{
    g_wr8(N, 1); // kind 1: byte +20, counter at +22
    g_wr8(N + 20, 9);
    // The running count serves as the pickup's number before it goes up: entity_add receives 5,
    // the node's counter holds 5, and the total becomes 6.
    g_wr32(WORLD_PICKUPS, 5);
    EXPECT_EQ(load(418),
              (std::vector<std::string>{L("game_mode"), L("entity_add", P, 418, 5), L("pickup_add", N, 418)}));
    EXPECT_EQ(g_rd16(N + 22), 5);
    EXPECT_EQ(g_rd32(WORLD_PICKUPS), 6u);
    // In mode 4, type 418 makes no registration: its byte at +20 drops from 9 to 0 and the total
    // stays at 6. The mode stays 4 from here on, so the loads of 401 and the others also show that
    // only 418 reacts to it.
    mode = 4;
    EXPECT_EQ(load(418), (std::vector<std::string>{L("game_mode")}));
    EXPECT_EQ(g_rd8(N + 20), 0);
    EXPECT_EQ(g_rd32(WORLD_PICKUPS), 6u);
    g_wr8(N, 4); // kind 4: byte +18, counter at +16
    EXPECT_EQ(load(401),
              (std::vector<std::string>{L("game_mode"), L("entity_add", P, 401, 6), L("pickup_add", N, 401)}));
    EXPECT_EQ(g_rd16(N + 16), 6);
    // Each of the ten pickup kinds counts; the kinds beside them are not pickups.
    for (const int32_t t : {403, 404, 406, 411, 413, 417, 419, 430, 402, 420})
        EXPECT_EQ(load(t).size(), t == 402 || t == 420 ? 0u : 3u) << t;
    // With kind 2 in the node, type 401 stops before it even asks for the game mode.
    g_wr8(N, 2);
    EXPECT_TRUE(load(401).empty());
}

TEST_F(WorldObjects, TargetsTakeTheirNumbers)
{
    g_wr32(WORLD_TARGETS, 3);
    // 42 reaches target_player although registry_add has by then put 0x77 in the same word, while
    // target_register gets the 0x77. The loader must therefore take the number before it registers
    // the node, and read the word again afterwards.
    g_wr16(N + 4, 42);
    EXPECT_EQ(load(510), (std::vector<std::string>{L("registry_add", N, 510, 0), L("target_register", 510, 0x77, P),
                                                   L("target_player", N, 42)}));
    EXPECT_EQ(g_rd32(WORLD_TARGETS), 4u);
    g_wr32(N + 4, 0);
    // log.lines still holds this load's calls because load() clears the log at its start, not at
    // its end.
    load(500);
    EXPECT_EQ(log.lines[0], L("registry_add", N, 500, 0));
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(load(507).back(), L("track_attach", OBJ, 1));
    EXPECT_EQ(load(508).back(), L("target_timed", N));
    EXPECT_EQ(load(509).back(), L("target_level"));
}

TEST_F(WorldObjects, DebrisPointOnlyForANodeMarkedZero)
{
    // This word is passed on as the second argument of debris_point_set. It is the same in both
    // loads, so only the node's first byte decides whether the call is made.
    g_wr16(N + 20, 3);
    g_wr8(N, 0);
    EXPECT_EQ(load(5100), (std::vector<std::string>{L("clut_anim", N, 1), L("debris_point_set", P, 3)}));
    g_wr8(N, 1);
    EXPECT_EQ(load(5100), (std::vector<std::string>{L("clut_anim", N, 1)}));
}

// The zone edits and the route nodes through their bindings.
// The ramp tiles (225 of 28 bytes), the ground block's first and last tile
// per zone (+5962, +5997, 35 zones), the route-node count, the spawn table
// (count at +45) and the route nodes (24 bytes: links from +10, link count
// +22, zone +23).
constexpr uint32_t RAMP_TILES = 0x4fb17c, RAMP_TILE_COUNT = 225, ROUTE_COUNT = 0x4fe1b0, SPAWN_TABLE = 0x4fe1b4,
                   ROUTE_NODES = 0x4fe1e4;

struct ZoneTiles : kit::guest_process {
    // These routines come from the other binding function, and no call is recorded here: the tests
    // look only at guest memory before and after.
    ZoneTiles() { bind({rt_bind_gameplay}); }
    static uint32_t tile(uint32_t i) { return RAMP_TILES + 28 * i; }
    // First and last are inclusive tile indices held in one byte each. A byte reaches 255 while
    // the table ends at 224, so the routine itself has to stop at the table's end.
    static void zone_tiles(uint32_t zone, uint8_t first, uint8_t last)
    {
        g_wr8(0x4fca18 + 5962 + zone, first);
        g_wr8(0x4fca18 + 5997 + zone, last);
    }
    // Reads the four 16-bit corner values at +12, +14, +16 and +18 as signed numbers, so that a
    // stored 0xfffe compares as -2.
    static std::vector<int16_t> corners(uint32_t i)
    {
        std::vector<int16_t> v;
        for (uint32_t c = 0; c < 4; c++)
            v.push_back(int16_t(g_rd16(tile(i) + 12 + 2 * c)));
        return v;
    }
    static uint32_t node(uint32_t i) { return ROUTE_NODES + 24 * i; }
    // Reads only as many links as the count byte says; whatever is left behind the count in the
    // node does not appear.
    static std::vector<int16_t> links(uint32_t i)
    {
        std::vector<int16_t> v;
        for (uint32_t j = 0; j < g_rd8(node(i) + 22); j++)
            v.push_back(int16_t(g_rd16(node(i) + 10 + 2 * j)));
        return v;
    }
};

TEST_F(ZoneTiles, RaiseAndSetTheZonesRampTiles)
{
    for (uint32_t i = 0; i < RAMP_TILE_COUNT; i++) {
        // The word at +2 is the tile's zone. Tile 5 is given zone 9 inside the range 4 to 6 of
        // zone 3, so a routine that followed the range alone would change it too.
        g_wr16(tile(i) + 2, i == 5 ? 9 : 3);
        for (uint32_t c = 0; c < 4; c++)
            g_wr16(tile(i) + 12 + 2 * c, uint16_t(100 + c));
    }
    zone_tiles(3, 4, 6);
    // Only the low 16 bits of the amount count. 0x10007 raises by 7, so a corner of 100 becomes
    // 107, and 0xfffe sets a corner to -2.
    const uint32_t raise[2] = {3, 0x10007}, set[2] = {3, 0xfffe};
    rt_call(0x42f7d0, raise, 2);
    EXPECT_EQ(corners(4), (std::vector<int16_t>{107, 108, 109, 110}));
    EXPECT_EQ(corners(5), (std::vector<int16_t>{100, 101, 102, 103})); // another zone's tile in the range
    EXPECT_EQ(corners(7), (std::vector<int16_t>{100, 101, 102, 103}));
    rt_call(0x42f850, set, 2);
    EXPECT_EQ(corners(6), (std::vector<int16_t>{-2, -2, -2, -2}));
    // A range backwards, one past the tile table and a zone beyond the block are left alone.
    zone_tiles(3, 9, 8);
    rt_call(0x42f850, set, 2);
    EXPECT_EQ(corners(9), (std::vector<int16_t>{100, 101, 102, 103}));
    zone_tiles(3, uint8_t(RAMP_TILE_COUNT - 1), 255);
    // The pattern marks the memory behind the last tile, so a write beyond index 224 would show
    // when the word there is read back.
    g_fill(tile(RAMP_TILE_COUNT), 0x5a, 0x200);
    rt_call(0x42f850, set, 2);
    EXPECT_EQ(corners(RAMP_TILE_COUNT - 1), (std::vector<int16_t>{-2, -2, -2, -2}));
    EXPECT_EQ(g_rd32(tile(RAMP_TILE_COUNT) + 12), 0x5a5a5a5au);
    // Zones run from 0 to 34. For zone 35 the first-tile byte would be at +5962 + 35 = +5997,
    // which already belongs to zone 0's last tile.
    const uint32_t far[2] = {35, 5};
    rt_call(0x42f850, far, 2);
}

TEST_F(ZoneTiles, AreaNodesLeaveTheLinksAndTheSpawnList)
{
    g_wr32(ROUTE_COUNT, 4);
    const uint8_t zones[4] = {1, 7, 1, 7};
    // Links are node indices. With area 7 the nodes 1 and 3 go, so node 2 loses both of its links
    // and {1, 0, 1} shrinks to {0}, while node 1's own links to 0 and 2 stay because their targets
    // do.
    const std::vector<std::vector<int16_t>> before = {{1, 1, 2, 3}, {0, 2}, {3, 1}, {1, 0, 1}};
    for (uint32_t i = 0; i < 4; i++) {
        g_wr8(node(i) + 23, zones[i]);
        g_wr8(node(i) + 22, uint8_t(before[i].size()));
        for (uint32_t j = 0; j < before[i].size(); j++)
            g_wr16(node(i) + 10 + 2 * j, uint16_t(before[i][j]));
    }
    // The spawn list holds node indices as well and follows the same rule: the 1 goes, and of the
    // two 3s the second stays, which leaves {3, 0} and a count of 2.
    const int16_t spawns[4] = {3, 3, 0, 1};
    g_write(SPAWN_TABLE, spawns, sizeof spawns);
    g_wr8(SPAWN_TABLE + 45, 4);
    const uint32_t area = 7;
    rt_call(0x42f520, &area, 1);
    // Nodes 1 and 3 go; of two equal links in a row the second stays.
    EXPECT_EQ(links(0), (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(links(1), (std::vector<int16_t>{0, 2}));
    EXPECT_TRUE(links(2).empty());
    EXPECT_EQ(links(3), (std::vector<int16_t>{0}));
    EXPECT_EQ(g_rd8(SPAWN_TABLE + 45), 2);
    EXPECT_EQ((std::vector<int16_t>{int16_t(g_rd16(SPAWN_TABLE)), int16_t(g_rd16(SPAWN_TABLE + 2))}),
              (std::vector<int16_t>{3, 0}));
}

} // namespace
} // namespace world_objects_test
