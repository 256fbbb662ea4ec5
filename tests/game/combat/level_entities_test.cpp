#include "game/cars/car.h"
#include "game/combat/level_entities.h"
#include "game/cars/track_vehicle_record.h"
#include "game/cars/weapon_block.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_level();

namespace level_entities_test {
namespace {

using kit::call_line;

constexpr uint32_t STATS_PRESET = 0x43a6d8, WEAPON_SELECT = 0x4469bc, ENT_INIT = 0x449844, ENT_ADD = 0x449888;
constexpr uint32_t ENT_KINDS = 0x449eb4, ENT_SHOW = 0x449ebc, ENT_HIDE = 0x449ef4, COMBO_INIT = 0x44ef60;
constexpr uint32_t COMBO_TAPS = 0x44f11c, COMBO_COUNT = 0x44f120, FX_CLEAR = 0x45029c, FONT_COLOUR = 0x452d48;
// PART_A is the first of five part registrations lying 0x28 bytes apart; the others are called as
// PART_A plus a multiple of that.
constexpr uint32_t OBJS_CLEAR = 0x452d90, PART_A = 0x453400, FLICKER = 0x453b10, BODY_SHOW = 0x453c00;
constexpr uint32_t BODY_HIDE = 0x453c38, SLAM_ARM = 0x453e60, ARM_ROT = 0x453ed0, CLAW_ROT = 0x453f10;
constexpr uint32_t CAROBJ_REG = 0x453f50, CAROBJ_GET = 0x453f70, PLAT_H = 0x455fe8, PLAT_POS = 0x45600c;
constexpr uint32_t PLAT_VEC = 0x456f84, PLAT_ANG = 0x456f9c, SET_5C = 0x4570a4, OBJ4_A = 0x457118;
constexpr uint32_t TGT_REG = 0x4573d4, POOL_REG = 0x4573e4, POOL_FREE = 0x4573f8, SET_80 = 0x4575b8;
constexpr uint32_t OBJ = 0x700000, POS = 0x710000, BLOCK = 0x720000;

uint32_t call(uint32_t a, std::vector<uint32_t> w = {}) { return uint32_t(rt_call(a, w.data(), int(w.size()))); }

// Builds a zeroed record in scratch memory with its type in byte 0, part number at +52 and pool
// index at +16. Records are 0x200 bytes apart, so a test must give each live object its own k.
uint32_t object(uint32_t k, uint8_t type, uint16_t part = 0, uint16_t pool = 0)
{
    const uint32_t o = OBJ + 0x200 * k;
    g_fill(o, 0, 0x200);
    g_wr8(o, type);
    g_wr16(o + 52, part);
    g_wr16(o + 16, pool);
    return o;
}

struct LevelEntities : kit::guest_process {
    kit::call_log log;
    std::vector<int16_t> angles; // what the matrix builder was given

    LevelEntities()
    {
        bind({rt_bind_combat_level});
        const struct {
            uint32_t a;
            const char* name;
        } callees[] = {{gf::carsys_pickup_set_visible, "visible"}, {gf::carsys_world_model_remove, "remove"},
                       {gf::carsys_world_model_add, "add"},          {gf::x_rotation_matrix, "x_rotation"},
                       {gf::math_build_matrix, "matrix"}};
        for (const auto& c : callees)
            log.stand_in(c.a, c.name);
        // The matrix builder gets the address of three 16-bit angles. They are copied during the
        // call, since the caller's memory may be reused afterwards.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "matrix")
                angles = {int16_t(g_rd16(w[0])), int16_t(g_rd16(w[0] + 2)), int16_t(g_rd16(w[0] + 4))};
            return 0;
        };
    }
    static uint32_t entity(int slot) { return cbl::ENTITIES + 16 * uint32_t(slot); }
};

// The entity array, the world-object tables, the part groups and the object
// fields, pinned whole.
TEST(LevelEntityLayout, TheTablesRecordsAndPartGroupsWhole)
{
    // Each pair is the constant and its expected value, in 64 bits so that addresses and negative
    // angles both fit. A record placed at address 0 yields its field offsets as addresses.
    const std::pair<int64_t, int64_t> fields[] = {
        {cbl::ENTITIES, 0x4fefbc}, {cbl::ENTITY_COUNT, 0x4ff2dc}, {cbl::PICKUP_AMOUNTS, 0x4ff2e0},
        {cbl::ENTITIES_MAX, 50}, {level_entity::size, 16}, {cbl::entity_at(1).kind().address(), 0x4fefbc + 16},
        {cbl::entity_at(1).active().address(), 0x4fefbc + 18}, {cbl::entity_at(1).position()[0].address(), 0x4fefbc + 20},
        {cbl::entity_at(1).position()[2].address(), 0x4fefbc + 28}, {cbl::entity_count.address(), 0x4ff2dc},
        {cbl::pickup_amounts[3].address(), 0x4ff2ec}, {cbl::FONT_COLOURS, 0x502818}, {cbl::FLICKER, 0x5028c0},
        {cbl::CAR_BODIES, 0x50290c}, {cbl::CAR_OBJECTS, 0x502948}, {cbl::FLICKER_ROWS, 10}, {cbl::SLAM_ARM, 0x502e90},
        {cbl::SLAM_CLAW, 0x502e94}, {cbl::SLAM_ARM_ANGLE, 0x502e98}, {cbl::SLAM_CLAW_ANGLE, 0x502e9c},
        {cbl::TRACK_VEHICLES, 0x502f18}, {cbl::WORLD_OBJECTS_WORD, 0x502f1c}, {cbl::COLLAPSE_MARKER, 0x502f5c},
        {cbl::POOLS[0], 0x502f20}, {cbl::POOLS[1], 0x502f34}, {cbl::POOLS[2], 0x502f48}, {cbl::TARGET_HIT, 0x502f60},
        {cbl::POOLED, 0x502f64}, {cbl::FRESH_START, 0x502f80}, {cbl::FX_COUNTER, 0x500014}, {cbl::CURSORS[0], 0x4e7418},
        {cbl::CURSORS[1], 0x4e741c}, {cbl::CURSORS[2], 0x4e7414}, {cbl::SLAM_START_ANGLE, -113},
        {cbl::SLAM_CLEAR_ANGLE, 11}, {cbl::ENTITY_KINDS, 15}, {track_vehicle_record(0).heading_change().address(), 8},
        {track_vehicle_record(0).movement().address(), 40}, {cbl::TYPE_CAR, 1}, {cbl::TYPE_EFFECT, 4},
        {cbl::TYPE_PART, 5}, {cbl::PART_GROUPS[0].base, 0x502830}, {cbl::PART_GROUPS[0].max, 4},
        {cbl::PART_GROUPS[1].base, 0x502858}, {cbl::PART_GROUPS[1].max, 6}, {cbl::PART_GROUPS[2].base, 0x502848},
        {cbl::PART_GROUPS[2].max, 4}, {cbl::PART_GROUPS[3].base, 0x502870}, {cbl::PART_GROUPS[3].max, 4},
        {cbl::PART_GROUPS[4].base, 0x502840}, {cbl::PART_GROUPS[4].max, 2},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(LevelEntities, AddsCountOnlyIntoFreeSlotsAndShowsAndHidesThroughVisibility)
{
    // A stale active flag and count, which the initialisation has to clear.
    g_wr16(entity(3) + 2, 1);
    g_wr32(cbl::ENTITY_COUNT, 9);
    call(ENT_INIT);
    EXPECT_EQ(g_rd16(entity(3) + 2), 0);
    EXPECT_EQ(g_rd32(cbl::ENTITY_COUNT), 0u);
    EXPECT_EQ(g_rd32(cbl::PICKUP_AMOUNTS), 2u);
    EXPECT_EQ(g_rd32(0x4ff2ec), 1u);
    EXPECT_EQ(g_rd32(cbl::PICKUP_AMOUNTS + 36), 2u);
    g_wr32(POS, 10), g_wr32(POS + 4, 20), g_wr32(POS + 8, uint32_t(-30));
    call(ENT_ADD, {POS, 405, 49});
    // The source starts one word later, so a wrong overwrite would show 20 instead of 10 as the
    // first coordinate.
    call(ENT_ADD, {POS + 4, 406, 49}); // already active
    // Slots run from 0 to 49: 50 is the first past the end, and -1 tests the lower bound.
    call(ENT_ADD, {POS, 407, 50});
    call(ENT_ADD, {POS, 407, uint32_t(-1)});
    EXPECT_EQ(g_rd16(entity(49)), 405);
    EXPECT_EQ(g_rd32(entity(49) + 4), 10u);
    EXPECT_EQ(g_rd32(entity(49) + 8), 20u);
    EXPECT_EQ(int32_t(g_rd32(entity(49) + 12)), -30);
    EXPECT_EQ(g_rd32(cbl::ENTITY_COUNT), 1u);
    call(ENT_HIDE, {405, 49});
    // Slot 50 has no entity, so no active flag may change, yet the visibility call is still
    // expected in the log.
    call(ENT_SHOW, {405, 50});
    EXPECT_EQ(g_rd16(entity(49) + 2), 0);
    call(ENT_SHOW, {405, 49});
    EXPECT_EQ(g_rd16(entity(49) + 2), 1);
    EXPECT_EQ(g_rd32(cbl::ENTITY_COUNT), 1u); // shows and hides do not count
    EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("visible", {405, 49, 0}),
                                                    call_line("visible", {405, 50, 1}),
                                                    call_line("visible", {405, 49, 1})}));
    EXPECT_EQ(call(ENT_KINDS), 15u);
}

TEST_F(LevelEntities, RegistrationsTakeOnlyObjectsOfTheirTypeAndRange)
{
    // Parts count from 1 and are stored at base + 4 * part, so part 4 of the group at 0x502830
    // lands at 0x502840. That word is also the base of another group, which is harmless because
    // part 0 is refused. Pool indices count from 0 to 4: index 4 at 0x502f20 gives 0x502f30.
    const struct {
        uint32_t fn;
        uint8_t type;
        uint16_t part, pool;
        uint32_t slot; // 0: not registered
    } cases[] = {
        {PART_A, 5, 1, 0, 0x502834},     {PART_A, 5, 4, 0, 0x502840},     {PART_A, 5, 5, 0, 0},
        {PART_A, 5, 0, 0, 0},            {PART_A, 4, 1, 0, 0},            {PART_A + 0x28, 5, 6, 0, 0x502870},
        {PART_A + 0x50, 5, 4, 0, 0x502858}, {PART_A + 0x78, 5, 4, 0, 0x502880}, {PART_A + 0xa0, 5, 2, 0, 0x502848},
        {PART_A + 0xa0, 5, 3, 0, 0},     {OBJ4_A, 4, 0, 4, 0x502f30},     {OBJ4_A, 4, 0, 5, 0},
        {OBJ4_A, 5, 0, 0, 0},            {0x4572f4, 4, 0, 2, 0x502f50},   {0x45721c, 4, 0, 0, 0x502f34},
    };
    uint32_t k = 0;
    for (const auto& c : cases) {
        g_fill(0x502830, 0, 0x60);
        g_fill(0x502f20, 0, 0x3c);
        const uint32_t o = object(k++, c.type, c.part, c.pool);
        call(c.fn, {o});
        // A null object must be ignored and must not undo the registration just made.
        call(c.fn, {0});
        // Gathers each nonzero word of both table areas, so a store into a neighbouring table
        // shows up as well.
        std::vector<uint32_t> set;
        for (uint32_t a = 0x502830; a < 0x502890; a += 4)
            if (g_rd32(a))
                set.push_back(a);
        for (uint32_t a = 0x502f20; a < 0x502f5c; a += 4)
            if (g_rd32(a))
                set.push_back(a);
        EXPECT_EQ(set, c.slot ? std::vector<uint32_t>{c.slot} : std::vector<uint32_t>{}) << std::hex << c.fn << " " << c.part;
        if (c.slot) {
            EXPECT_EQ(g_rd32(c.slot), o);
        }
    }
    // Car objects by type, only of type byte 1 and below 256.
    const uint32_t car = object(20, 1);
    // The type is divided by 16 to index the table: 48 uses word 3, while 256 would use word 16,
    // just past the end, and is refused.
    call(CAROBJ_REG, {48, car});
    call(CAROBJ_REG, {64, object(21, 5)});
    call(CAROBJ_REG, {256, car});
    EXPECT_EQ(call(CAROBJ_GET, {48}), car);
    EXPECT_EQ(call(CAROBJ_GET, {64}), 0u);
    EXPECT_EQ(g_rd32(0x502948 + 4 * 16), 0u);
}

TEST_F(LevelEntities, ClearingEmptiesEveryTableAndSetsTheCursorsAndAngles)
{
    // Covers the tables with a pattern, so that a word the clear misses cannot pass as zero.
    for (uint32_t a = 0x502830; a < 0x502f80; a += 4)
        g_wr32(a, 0x5a5a5a5a);
    for (uint32_t a : cbl::CURSORS)
        g_wr32(a, 7);
    call(OBJS_CLEAR);
    for (uint32_t a = 0x502834; a < 0x502884; a += 4)
        EXPECT_EQ(g_rd32(a), 0u) << std::hex << a;
    // The ten flicker rows of 8 bytes, the body table and the car object table lie back to back.
    // Index 0 of the body table, 0x50290c, is the light word of the tenth row.
    for (uint32_t a = 0x5028c0; a < 0x502988; a += 4)
        EXPECT_EQ(g_rd32(a), 0u) << std::hex << a;
    for (uint32_t a : {0x502e90u, 0x502e94u, 0x502f1cu, 0x502f60u})
        EXPECT_EQ(g_rd32(a), 0u) << std::hex << a;
    for (uint32_t a = 0x502f20; a < 0x502f5c; a += 4)
        EXPECT_EQ(g_rd32(a), 0u) << std::hex << a;
    for (uint32_t a = 0x502f64; a < 0x502f78; a += 4)
        EXPECT_EQ(g_rd32(a), 0u) << std::hex << a;
    // Clearing sets both angles to 11; registering an arm later sets the arm's to -113.
    EXPECT_EQ(g_rd32(cbl::SLAM_ARM_ANGLE), 11u);
    EXPECT_EQ(g_rd32(cbl::SLAM_CLAW_ANGLE), 11u);
    EXPECT_EQ(g_rd32(0x502f5c), 0x5a5a5a5au); // the world word is not the clear's
    for (uint32_t a : cbl::CURSORS)
        EXPECT_EQ(g_rd32(a), 1u);
}

TEST_F(LevelEntities, FlickerRowsArePerLightAndFreedByZero)
{
    call(OBJS_CLEAR);
    call(FLICKER, {0x900, 5});
    call(FLICKER, {0x901, 6});
    call(FLICKER, {0x900, 0}); // its row stays the light's, now free
    EXPECT_EQ(g_rd32(cbl::FLICKER), 0u);
    EXPECT_EQ(g_rd32(cbl::FLICKER + 4), 0x900u);
    call(FLICKER, {0x902, 7}); // the first free row
    EXPECT_EQ(g_rd32(cbl::FLICKER), 7u);
    EXPECT_EQ(g_rd32(cbl::FLICKER + 4), 0x902u);
    // Rows 0 and 1 hold 0x902 and 0x901, so these eight lights fill rows 2 to 9 and the next new
    // light finds no room.
    for (uint32_t l = 0; l < 8; l++)
        call(FLICKER, {0xa00 + l, 1});
    call(FLICKER, {0xb00, 1}); // all ten in use
    for (uint32_t k = 0; k < 10; k++)
        EXPECT_NE(g_rd32(cbl::FLICKER + 8 * k + 4), 0xb00u);
    // The words after the tenth row are not a row, whatever they hold.
    g_wr32(cbl::FLICKER + 80, 0x1234);
    // A search running on to an eleventh row would find light 0xc00 here and replace 0x1234 with
    // 3.
    g_wr32(cbl::FLICKER + 84, 0xc00);
    call(FLICKER, {0xc00, 3});
    EXPECT_EQ(g_rd32(cbl::FLICKER + 80), 0x1234u);
}

TEST_F(LevelEntities, PooledObjectsAreHandedOutWhenNotDrawn)
{
    EXPECT_EQ(call(POOL_FREE), 0u);
    const uint32_t a = object(1, 4), b = object(2, 4);
    // Slots 0 and 2 stay empty, so the search has to pass over null entries. Index 5 is one past
    // the last slot and is refused.
    call(POOL_REG, {a, 1});
    call(POOL_REG, {b, 3});
    call(POOL_REG, {b, 5});
    EXPECT_EQ(g_rd32(cbl::POOLED + 4), a);
    EXPECT_EQ(call(POOL_FREE), a);
    // A nonzero word +8 marks the object as drawn, so the search must move on to the next one.
    g_wr32(a + 8, 1);
    EXPECT_EQ(call(POOL_FREE), b);
    g_wr32(b + 8, 1);
    EXPECT_EQ(call(POOL_FREE), 0u);
    // Type 9 shows that the target registration does not ask for type 4 or 5; it also sets the
    // drawn word itself.
    const uint32_t t = object(3, 9);
    call(TGT_REG, {t});
    EXPECT_EQ(g_rd32(cbl::TARGET_HIT), t);
    EXPECT_EQ(g_rd32(t + 8), 1u);
}

// Slots 0 to 4 take pooled objects, the last at 0x502f64 + 16; a light in a later row is set in its own row.
TEST_F(LevelEntities, TheLastPoolSlotAndALaterFlickerRowAreTheirOwn)
{
    const uint32_t a = object(1, 4);
    call(POOL_REG, {a, 4});
    EXPECT_EQ(g_rd32(0x502f64 + 16), a);
    call(FLICKER, {0x900, 5});
    call(FLICKER, {0x901, 6});
    // The repeated light must be found in row 1 and changed there, leaving row 0 at 5. The word 8
    // bytes before the table guards against stepping the wrong way.
    call(FLICKER, {0x901, 9});
    EXPECT_EQ(g_rd32(0x5028c0), 5u);
    EXPECT_EQ(g_rd32(0x5028c0 + 8), 9u);
    EXPECT_EQ(g_rd32(0x5028c0 - 8), 0u);
}

TEST_F(LevelEntities, BodiesAndTheSlamArmGoThroughTheWorldAndMatrixCalls)
{
    const uint32_t body = object(1, 5), other = object(2, 4);
    g_wr32(0x50290c + 4 * 3, body);  // type 48
    g_wr32(0x50290c + 4 * 4, other); // type 64: not a part object
    // Showing a body removes it from the world before adding it, and hiding only removes it, which
    // gives the remove, add, remove order checked below.
    call(BODY_SHOW, {48});
    call(BODY_HIDE, {48});
    call(BODY_SHOW, {64});
    call(BODY_HIDE, {80});
    call(ARM_ROT, {100}); // no arm yet
    const uint32_t arm = object(3, 5);
    // Refused for its type, so the x_rotation call logged later must carry the address of the
    // second object, arm + 4.
    call(SLAM_ARM, {object(4, 4)});
    call(SLAM_ARM, {arm});
    EXPECT_EQ(int32_t(g_rd32(cbl::SLAM_ARM_ANGLE)), -113);
    // The whole word is kept as the angle, but the matrix gets its low 16 bits: 0x10064 becomes
    // 100.
    call(ARM_ROT, {0x10064});
    EXPECT_EQ(angles, (std::vector<int16_t>{100, 0, 0}));
    EXPECT_EQ(g_rd32(cbl::SLAM_ARM_ANGLE), 0x10064u);
    // No claw was registered, so its angle stays 0 and no second matrix is built.
    call(CLAW_ROT, {5});
    EXPECT_EQ(g_rd32(cbl::SLAM_CLAW_ANGLE), 0u);
    EXPECT_EQ(log.starting("matrix(").size(), 1u);
    EXPECT_EQ(log.lines.at(0), call_line("remove", {body}));
    EXPECT_EQ(log.lines.at(1), call_line("add", {body}));
    EXPECT_EQ(log.lines.at(2), call_line("remove", {body}));
    EXPECT_EQ(log.lines.at(3), call_line("x_rotation", {uint32_t(-113), arm + 4}));
    // Three world calls, one x_rotation and one matrix: the refused objects and empty slots logged
    // nothing.
    EXPECT_EQ(log.lines.size(), 5u);
}

TEST_F(LevelEntities, TrackVehiclesAndSmallServicesReadAndWriteTheirWords)
{
    const uint32_t vehicles = 0x730000, vobj = object(1, 0);
    g_wr32(cbl::TRACK_VEHICLES, vehicles);
    // Vehicle records are 56 bytes, so this is word +52 of record 1, the link to its object.
    g_wr32(vehicles + 56 + 52, vobj);
    // The upper half is 0xfffe, which is -2 as a signed 16-bit height.
    g_wr32(vobj + 226, 0xfffe0000u);
    g_wr32(vehicles + 56 + 8, 17);
    EXPECT_EQ(int32_t(call(PLAT_H, {1})), -2);
    // Position and movement come back as addresses inside the object and the record, whereas the
    // angle is returned as a value.
    EXPECT_EQ(call(PLAT_POS, {1}), vobj + 232);
    EXPECT_EQ(call(PLAT_VEC, {1}), vehicles + 56 + 40);
    EXPECT_EQ(call(PLAT_ANG, {1}), 17u);
    call(SET_5C, {44});
    EXPECT_EQ(g_rd32(0x502f5c), 44u);
    // Index 2 selects the byte at 0x502f82, which takes the low byte of 0x301.
    call(SET_80, {0x301, 2});
    EXPECT_EQ(g_rd8(0x502f82), 1);
    g_wr32(0x500014, 9);
    call(FX_CLEAR);
    EXPECT_EQ(g_rd32(0x500014), 0u);
    // Eight bytes are patterned but the table has seven: index 7 is still returned, and its byte
    // must stay 0x55.
    for (uint32_t i = 0; i < 8; i++)
        g_wr8(cbl::FONT_COLOURS + i, 0x55);
    const int8_t want[7] = {-19, -10, -16, -11, -11, -7, -18};
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(call(FONT_COLOUR, {i}), i);
    for (uint32_t i = 0; i < 7; i++)
        EXPECT_EQ(int8_t(g_rd8(cbl::FONT_COLOURS + i)), want[i]);
    EXPECT_EQ(g_rd8(cbl::FONT_COLOURS + 7), 0x55);
    // The pattern tells cleared words from untouched ones: +36 and +52 must survive the
    // initialisation.
    g_fill(BLOCK, 0x77, 88);
    call(COMBO_INIT, {BLOCK, 3});
    EXPECT_EQ(g_rd32(BLOCK), 3u);
    for (uint32_t a : {BLOCK + 4, BLOCK + 32, BLOCK + 40, BLOCK + 44})
        EXPECT_EQ(g_rd32(a), 0u);
    EXPECT_EQ(g_rd32(BLOCK + 36), 0x77777777u);
    EXPECT_EQ(g_rd32(BLOCK + 48), 0xffffffffu);
    EXPECT_EQ(g_rd8(BLOCK + 84), 0);
    EXPECT_EQ(g_rd32(BLOCK + 52), 0x77777777u);
    g_wr32(BLOCK + 44, 5);
    // The taps call gives the address of +48, the count call the value at +44.
    EXPECT_EQ(call(COMBO_TAPS, {BLOCK}), BLOCK + 48);
    EXPECT_EQ(call(COMBO_COUNT, {BLOCK}), 5u);
    g_wr32(BLOCK + 160, 1);
    call(STATS_PRESET, {BLOCK});
    EXPECT_EQ(int16_t(g_rd16(BLOCK + 80)), -40);
    EXPECT_EQ(g_rd16(BLOCK + 58), 110);
    EXPECT_EQ(int16_t(g_rd16(BLOCK + 212)), -20);
    EXPECT_EQ(g_rd32(BLOCK + 160), 110u);
}

TEST_F(LevelEntities, WeaponSelectionStepsToSlotsWithAmmunition)
{
    // Direction -1 steps forward, 1 steps back, and 106 names slot 6 directly. The selection
    // becomes the slot count when nothing has ammunition, so none is 8 of 8 slots or 3 of 3. From
    // 0 going back, slots 7 and 6 are empty and 5 is taken.
    const struct {
        uint8_t selected;
        std::vector<int> ammo; // slots holding ammunition
        int32_t direction, slots;
        uint8_t want;
    } cases[] = {
        {7, {0, 5}, -1, 8, 0},    // forward from 7 wraps to 0
        {2, {0, 5}, -1, 8, 5},
        {2, {0, 5}, 1, 8, 0},     // back
        {0, {0, 5}, 1, 8, 5},     // back from 0 wraps to the last slot
        {3, {}, -1, 8, 8},        // nothing anywhere: none
        {3, {3}, 1, 8, 3},        // round to itself, which has some
        {9, {4}, -1, 8, 4},       // a selection past 7 starts from 0
        {2, {6}, 106, 8, 6},      // a direct choice
        {2, {2}, 106, 8, 2},      // of an empty slot keeps the selection
        {2, {}, 106, 8, 8},
        {6, {}, -1, 3, 3},        // a count that never comes round ends on none
    };
    for (const auto& c : cases) {
        const weapon_block wb(BLOCK);
        g_fill(BLOCK, 0, 72);
        wb.selected_slot() = c.selected;
        for (int k : c.ammo)
            wb.slot_ammo()[size_t(k)] = 4;
        // Slot 1 lies on the way in several rows, so treating -1 as ammunition would stop the step
        // there.
        wb.slot_ammo()[1] = -1; // negative counts are none
        call(WEAPON_SELECT, {BLOCK, uint32_t(c.direction), uint32_t(c.slots)});
        EXPECT_EQ(wb.selected_slot(), c.want)
            << int(c.selected) << " " << c.direction << " " << c.slots;
    }
}

} // namespace
} // namespace level_entities_test
