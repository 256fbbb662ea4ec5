/*
 * Runs guest routines by address through rt_call and checks what they leave in guest memory and
 * which other routines they call. Most tests use the PickupCollect fixture, which lays out three
 * human cars and one computer car, then answers and logs the outgoing calls. A typical test sets a
 * car's weapon block and an entity, collects the pickup, then compares slots, totals, health,
 * entity state and log lines. The log and guest memory persist within a test, so loops clear the
 * log and rebuild the car between cases. The last two tests cover the typed-code flags and the
 * routines that reset them.
 */
#include "game/cars/car.h"
#include "game/combat/pickups.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_b();
void rt_bind_combat_level();

namespace pickups_test {
namespace {

using kit::call_line;

// Guest addresses handed to rt_call. COLLECT takes four words, COUNTER_TAKE takes one, and the
// other two take none.
constexpr uint32_t COLLECT = 0x4499ac, GAME_DATA_INIT = 0x44e060, COUNTERS_RESET = 0x44edb0, COUNTER_TAKE = 0x44eee4;

// Shared ground for the collect and flag tests. Each logged callee gets its return value from the
// answer function, so a test can steer a branch by changing camera_variant before the call.
struct PickupCollect : kit::guest_process {
    kit::call_log log;
    uint32_t camera_variant = 0;

    PickupCollect()
    {
        bind({rt_bind_combat_b, rt_bind_combat_level});
        const struct {
            uint32_t a;
            const char* name;
        } callees[] = {{gf::carsys_human_get, "human_get"},
                       {gf::net_msg_abc, "net"},
                       {gf::hud_msg_post, "hud"},
                       {gf::camera_variant, "variant"},
                       {gf::listener_locate, "locate"},
                       {gf::listener_locate_with, "locate2"},
                       {gf::listener_pan, "pan"},
                       {gf::listener_volume, "volume"},
                       {gf::sound_play, "sound"},
                       {gf::carsys_pickup_set_visible, "visible"},
                       {gf::queued_sound_set, "full_flag"},
                       {gf::car_turbo_set, "turbo"},
                       {gf::key_sequences_build, "key_sequences"}};
        for (const auto& c : callees)
            // the turbo is the weapon block's, answered here
            kit::stand_in_anyway(log, c.a, c.name);
        // These results feed back into the routine under test: the 80 for volume and the
        // 0xfffffff0 for pan reappear as arguments of the expected sound call. A callee without a
        // branch here returns 0.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "human_get")
                return car_human_at(int(w.empty() ? 0 : w[0]));
            if (name == "variant")
                return camera_variant;
            if (name == "volume")
                return 80;
            if (name == "pan")
                return 0xfffffff0;
            return 0;
        };
        // Seven consecutive words hold the amounts that ammunition pickups add. Setting each to 2
        // is why a plain ammunition pickup adds 2 in the tests that leave them alone.
        for (uint32_t a = 0x4ff2e4; a <= 0x4ff2fc; a += 4)
            g_wr32(a, 2);
        for (int k = 0; k < 3; k++)
            car(car_human_at(k), true, 24, {0, 0, 0, 0, 0, 0, 0, 0});
        car(car_ai_at(0), false, 24, {0, 0, 0, 0, 0, 0, 0, 0});
    }
    // A car with a capacity and slot ammunition, no slot selected, health 50 of 120.
    static void car(uint32_t r, bool human, int16_t capacity, std::vector<int16_t> slots)
    {
        // The weapon block starts at a different offset in the two record types, 2120 for a human
        // car and 2100 otherwise, so the flag must match the record. The slots vector needs eight
        // entries, because the loop indexes it unchecked.
        const uint32_t w = r + (human ? 2120 : 2100), s = car_block_at(r, human, CAR_STATS);
        int16_t total = 0;
        for (uint32_t k = 0; k < 8; k++) {
            g_wr16(w + 14 + 2 * k, uint16_t(slots[k]));
            // Slot 0 is stored but left out of the total, which must agree with slots 1 to 7. For
            // {3, 4, 5, 0, ...} the total is 9, not 12.
            total = int16_t(total + (k ? slots[k] : 0));
        }
        g_wr16(w + 34, uint16_t(total));
        g_wr16(w + 36, uint16_t(capacity));
        // Valid slots run from 0 to 7, so 8 means that none is selected.
        g_wr8(w + 13, 8);
        g_wr16(w + 50, 200);
        g_wr16(s + 58, 120);
        g_wr32(s + 160, 50);
    }
    // Entities are 16-byte records with the kind in the first halfword and a nonzero active mark
    // in the next. active() reads that second halfword back.
    static void entity(uint32_t e, int16_t kind)
    {
        g_wr16(cbp::ENTITIES + 16 * e, uint16_t(kind));
        g_wr16(cbp::ENTITIES + 16 * e + 2, 1);
    }
    static bool active(uint32_t e) { return g_rd16(cbp::ENTITIES + 16 * e + 2) != 0; }
    // The argument order is car record, human flag, kind, entity slot. The kind is passed
    // separately from the one stored in the entity, so a test can make the two differ.
    static void collect(uint32_t r, bool human, int32_t kind, uint32_t slot)
    {
        const uint32_t w[4] = {r, human ? 1u : 0u, uint32_t(kind), slot};
        rt_call(COLLECT, w, 4);
    }
    // The cast to a signed halfword matters for slots that ran below zero: 0xffff must come back
    // as -1.
    static int16_t slot_ammo(uint32_t r, bool human, int k)
    {
        return int16_t(g_rd16(r + (human ? 2120 : 2100) + 14 + 2 * uint32_t(k)));
    }
    // The opening bracket ends the name, so asking for "locate" does not also pick up "locate2"
    // lines.
    std::vector<std::string> of(const std::string& name) const { return log.starting(name + "("); }
};

// The entities, the typed-code flags, the weapon, stats and motion fields
// and the messages of the pickups, pinned whole.
TEST(PickupLayout, TheWordsFieldsAndMessagesWhole)
{
    // Each pair sets a named constant against its literal value, and the index printed on failure
    // tells which pair drifted.
    const std::pair<int64_t, int64_t> fields[] = {
        {cbp::ENTITIES, 0x4fefbc}, {cbp::ENTITY_COUNT, 50},
        {cbp::CODE_FLAGS, 0x4ffedc}, {cbp::EXTRA_WORDS, 0x4ffff4}, {cbp::CODE_FLAG_COUNT, 39}, {cbp::RESET_FLAGS, 31},
        {cbp::EXTRA_WORD_COUNT, 8}, {cbp::CODE_HANDLER, 0x44e1cc}, {cbp::KEY_SEQUENCES, 0x4e6a84},
        {cbp::KEY_SEQUENCES_SIZE, 349}, {cbp::MSG_FULL, 35}, {cbp::MSG_REPAIR, 19}, {cbp::MSG_RESERVE, 21},
        {cbp::PICKUP_SOUND, 24},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(PickupCollect, AFullLocalCarIsRefusedAndThePickupStays)
{
    const uint32_t r = car_human_at(0);
    // The slots hold 5 + 5 = 10 against a capacity of 10, leaving no room. The refusal must come
    // before the network message and before the entity is touched, so both are checked as absent.
    car(r, true, 10, {0, 5, 5, 0, 0, 0, 0, 0});
    entity(3, 401);
    collect(r, true, 401, 3);
    EXPECT_EQ(of("hud"), std::vector<std::string>{call_line("hud", {35, 3})});
    EXPECT_EQ(of("full_flag"), std::vector<std::string>{call_line("full_flag", {1})});
    EXPECT_TRUE(of("net").empty());
    EXPECT_TRUE(of("visible").empty());
    EXPECT_TRUE(active(3));
    EXPECT_EQ(slot_ammo(r, true, 1), 5);
}

TEST_F(PickupCollect, AmmunitionFillsItsSlotUpToTheRoom)
{
    const uint32_t r = car_human_at(0);
    // Slots 1 and 2 hold 4 + 5 = 9 of 10, so one of the two offered rounds fits and slot 2 goes
    // from 5 to 6.
    car(r, true, 10, {3, 4, 5, 0, 0, 0, 0, 0});
    entity(7, 403);
    collect(r, true, 403, 7);
    EXPECT_EQ(slot_ammo(r, true, 2), 6); // room 1 of the amount 2
    EXPECT_EQ(g_rd8(r + 2120 + 13), 2);
    EXPECT_EQ(g_rd16(r + 2120 + 34), 10); // slot 0 is not counted
    // The whole sequence is compared, so order counts. The network code is the kind less 400, here
    // 3. The "full" message and flag come last because this pickup brought the total to the
    // capacity.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             call_line("human_get", {0}), call_line("net", {10, 3, 7}), call_line("hud", {14, 10}),
                             call_line("variant"), call_line("locate", {r + 1732 + 32}), call_line("volume"),
                             call_line("pan"), call_line("sound", {24, 80, 0xfffffff0, 99}),
                             call_line("visible", {403, 7, 0}), call_line("hud", {35, 3}), call_line("full_flag", {1})}));
    EXPECT_FALSE(active(7));
    log.lines.clear();
    collect(r, true, 403, 8); // now full: refused
    EXPECT_EQ(slot_ammo(r, true, 2), 6);
    EXPECT_TRUE(of("net").empty());
}

// Every ammunition kind fills its own slot with the amount at its own word
// and posts its own message: the rows whole.
TEST_F(PickupCollect, EachAmmunitionKindFillsItsSlotFromItsWord)
{
    // Kind order is not slot order: 404 fills slot 4 and 406 fills slot 3, and their amount words
    // are swapped in the same way.
    const struct {
        int16_t kind;
        uint32_t amount_at;
        int slot;
        uint32_t message;
    } rows[] = {{401, 0x4ff2e4, 1, 13}, {403, 0x4ff2e8, 2, 14}, {404, 0x4ff2f0, 4, 15}, {406, 0x4ff2ec, 3, 16},
                {411, 0x4ff2f4, 5, 17}, {413, 0x4ff2f8, 6, 18}, {419, 0x4ff2fc, 7, 20}};
    const uint32_t r = car_human_at(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        // Each word holds a different amount, so a row reading its neighbour's shows.
        for (uint32_t a = 0x4ff2e4; a <= 0x4ff2fc; a += 4)
            g_wr32(a, (a - 0x4ff2e4) / 4 + 1);
        log.lines.clear();
        // A capacity of 60 exceeds the largest amount, 7, so nothing is clipped and no "full"
        // message joins the one expected hud line.
        car(r, true, 60, {0, 0, 0, 0, 0, 0, 0, 0});
        entity(5, row.kind);
        collect(r, true, row.kind, 5);
        for (int k = 1; k < 8; k++)
            EXPECT_EQ(slot_ammo(r, true, k), k == row.slot ? int16_t((row.amount_at - 0x4ff2e4) / 4 + 1) : 0) << k;
        EXPECT_EQ(g_rd8(r + 2120 + 13), row.slot);
        EXPECT_EQ(of("hud"), std::vector<std::string>{call_line("hud", {row.message, 10})});
    }
}

// Runs one collect per row and checks slots, selection, reserve, health, network code and removal
// together. A human car's selection moves to the slot of the ammunition taken, while the computer
// car keeps its own: it stays on 5 although slot 7 was filled.
TEST_F(PickupCollect, KindsAndCarsTakeTheirShare)
{
    struct pick {
        bool human;
        int car;
        int32_t kind;
        int16_t capacity;
        int16_t reserve;
        int32_t health;
        int selected_slot_before;
    };
    // Kind 417 lifts health from 50 to the maximum of 120. Kind 418 adds 40, so 50 becomes 90 and
    // 100 stops at 120. A car at health 0 is not revived, though the pickup still goes. The
    // reserve stops at 999. Rows with capacity 0 show that a lack of ammunition room does not
    // block repairs.
    const struct {
        pick p;
        int16_t slot_after[8];
        int selected_after;
        int16_t reserve_after;
        int32_t health_after;
        uint32_t net_code;
        bool stays;
    } cases[] = {
        // a full non-local car takes the pickup, adding nothing
        {{true, 1, 401, 0, 200, 50, 8}, {0, 0, 0, 0, 0, 0, 0, 0}, 1, 200, 50, 1, false},
        {{false, 0, 419, 24, 200, 50, 5}, {0, 0, 0, 0, 0, 0, 0, 2}, 5, 200, 50, 19, false},
        {{true, 0, 406, 24, 200, 50, 8}, {0, 0, 0, 2, 0, 0, 0, 0}, 3, 200, 50, 6, false},
        {{true, 0, 417, 0, 200, 50, 8}, {0}, 8, 200, 120, 17, false},
        {{true, 0, 418, 0, 200, 50, 8}, {0}, 8, 200, 90, 18, false},
        {{true, 0, 418, 0, 200, 100, 8}, {0}, 8, 200, 120, 18, false},
        {{true, 0, 417, 24, 200, 0, 8}, {0}, 8, 200, 0, 17, false},
        {{true, 0, 430, 24, 950, 50, 8}, {0}, 8, 999, 50, 30, false},
        {{true, 0, 430, 24, 989, 50, 8}, {0}, 8, 999, 50, 30, false},
        {{true, 1, 430, 24, 995, 50, 8}, {0}, 8, 999, 50, 30, false},
        {{true, 0, 445, 24, 200, 50, 8}, {0}, 8, 200, 50, 5, true},
        {{true, 0, 443, 24, 200, 50, 8}, {0, 0, 2, 0, 0, 0, 0, 0}, 2, 200, 50, 3, true},
        {{true, 0, 412, 24, 200, 50, 8}, {0}, 8, 200, 50, 12, false},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        const uint32_t r = c.p.human ? car_human_at(c.p.car) : car_ai_at(c.p.car);
        car(r, c.p.human, c.p.capacity, {0, 0, 0, 0, 0, 0, 0, 0});
        const uint32_t w = r + (c.p.human ? 2120 : 2100);
        // These writes replace the reserve, selection and health that car() has just set, so they
        // must follow it.
        g_wr16(w + 50, uint16_t(c.p.reserve));
        g_wr8(w + 13, uint8_t(c.p.selected_slot_before));
        g_wr32(car_block_at(r, c.p.human, CAR_STATS) + 160, uint32_t(c.p.health));
        // Kinds above 440 are the base kind plus 40: 443 acts on an entity of kind 403 and fills
        // slot 2. Such a collect still sends code 3 but leaves the entity active and visible.
        entity(4, int16_t(c.p.kind > 440 ? c.p.kind - 40 : c.p.kind));
        collect(r, c.p.human, c.p.kind, 4);
        for (int k = 0; k < 8; k++)
            EXPECT_EQ(slot_ammo(r, c.p.human, k), c.slot_after[k]) << c.p.kind << " slot " << k;
        EXPECT_EQ(g_rd8(w + 13), c.selected_after) << c.p.kind;
        EXPECT_EQ(int16_t(g_rd16(w + 50)), c.reserve_after) << c.p.kind;
        EXPECT_EQ(int32_t(g_rd32(car_block_at(r, c.p.human, CAR_STATS) + 160)), c.health_after) << c.p.kind;
        EXPECT_EQ(of("net"), std::vector<std::string>{call_line("net", {10, c.net_code, 4})}) << c.p.kind;
        EXPECT_EQ(active(4), c.stays) << c.p.kind;
        EXPECT_EQ(of("visible").empty(), c.stays) << c.p.kind;
    }
}

// A touched object's hit code from a damaged level file, a car whose slots
// ran below zero (a computer car fires an empty slot): nothing is added for a
// kind without a row, a count below zero takes the amount on top, and no
// guest byte outside the car's weapon block and the level's entities changes.
TEST_F(PickupCollect, KindsWithoutARowAndCountsBelowZeroStayInTheCarsRecords)
{
    // For 404 the total starts at -3 + -2 = -5, and adding 2 gives slot 4 = -1 and total -3. For
    // 444 slot 4 goes from -1 to 1 and the total from 4 to 6.
    const struct {
        int32_t kind;
        int16_t slot4_before, slot1_before;
        int16_t slot4_after, total_after;
        int32_t health_after;
        bool stays;
    } cases[] = {
        {400, 0, 0, 0, 0, 50, false},   {402, 0, 0, 0, 0, 50, false},  {412, 0, 0, 0, 0, 50, false},
        {431, 0, 0, 0, 0, 50, false},   {440, 0, 0, 0, 0, 50, false},  {479, 0, 0, 0, 0, 50, true},
        {480, 3, 0, 3, 3, 50, true},    {404, -3, -2, -1, -3, 50, false}, {444, -1, 5, 1, 6, 50, true},
        {417, -3, -2, -3, -5, 120, false},
    };
    const uint32_t r = car_ai_at(0), w = r + 2100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        car(r, false, 24, {0, c.slot1_before, 0, 0, c.slot4_before, 0, 0, 0});
        entity(9, int16_t(c.kind > 440 ? c.kind - 40 : c.kind));
        // The watch is created after the car and entity are written, so the set-up does not count
        // as a stray write.
        const kit::write_watch watch;
        collect(r, false, c.kind, 9);
        EXPECT_EQ(slot_ammo(r, false, 4), c.slot4_after);
        EXPECT_EQ(int16_t(g_rd16(w + 34)), c.total_after);
        EXPECT_EQ(g_rd16(w + 50), 200);
        EXPECT_EQ(int32_t(g_rd32(car_block_at(r, false, CAR_STATS) + 160)), c.health_after);
        EXPECT_EQ(active(9), c.stays);
        // The permitted ranges are the 72 bytes of the weapon block, the four bytes of health and
        // the 50 entity records. An empty string means nothing else was written.
        EXPECT_EQ(watch.outside({{w, w + 72},
                                 {car_block_at(r, false, CAR_STATS) + 160,
                                  car_block_at(r, false, CAR_STATS) + 160 + 4},
                                 {cbp::ENTITIES, cbp::ENTITIES + 16 * 50}}),
                  "");
    }
}

TEST_F(PickupCollect, AReserveAboveNineEightyNineIsRefusedOnlyForTheLocalCar)
{
    const uint32_t r = car_human_at(0);
    // 990 is the first refused value: the table above has the same car accept 989 and end at 999,
    // and another car accept 995.
    g_wr16(r + 2120 + 50, 990);
    collect(r, true, 430, 2);
    EXPECT_EQ(g_rd16(r + 2120 + 50), 990);
    EXPECT_EQ(of("hud"), std::vector<std::string>{call_line("hud", {35, 3})});
}

TEST_F(PickupCollect, OnlyAudibleCarsSoundAndTheCameraVariantLocatesWithTwoWords)
{
    const uint32_t ai = car_ai_at(0);
    // The byte at offset 50 of the computer car decides whether the pickup is heard. The log is
    // kept across both collects, so the single sound expected below belongs to the second one.
    collect(ai, false, 401, 1);
    EXPECT_TRUE(of("sound").empty());
    g_wr8(ai + 50, 1);
    camera_variant = 1;
    collect(ai, false, 401, 1);
    // The position is read at 1800 + 32 in a computer car, against 1732 + 32 in a human one.
    EXPECT_EQ(of("locate2"), std::vector<std::string>{call_line("locate2", {ai + 1800 + 32, 0xffffffff})});
    EXPECT_EQ(of("sound").size(), 1u);
    EXPECT_TRUE(of("hud").empty()); // not local, not human
}

// The local car's repairs and reserve post their own messages at priority 10.
TEST_F(PickupCollect, RepairsAndTheReservePostTheirMessages)
{
    const uint32_t r = car_human_at(0);
    for (const auto& [kind, message] : {std::pair<int32_t, uint32_t>{417, 19}, {418, 19}, {430, 21}}) {
        log.lines.clear();
        // Rebuilding the car puts health back to 50 and the reserve to 200, so the 417 repair does
        // not leave a fully repaired car for 418.
        car(r, true, 24, {0, 0, 0, 0, 0, 0, 0, 0});
        collect(r, true, kind, 6);
        EXPECT_EQ(of("hud"), std::vector<std::string>{call_line("hud", {message, 10})}) << kind;
    }
}

// The table's first and last entities are taken like any other.
TEST_F(PickupCollect, TheFirstAndLastEntitiesAreRemoved)
{
    const uint32_t r = car_human_at(1);
    for (uint32_t slot : {0u, 49u}) {
        entity(slot, 401);
        collect(r, true, 401, slot);
        EXPECT_FALSE(active(slot)) << slot;
    }
    EXPECT_EQ(of("visible"), (std::vector<std::string>{call_line("visible", {401, 0, 0}),
                                                       call_line("visible", {401, 49, 0})}));
}

TEST_F(PickupCollect, EntitySlotsOutsideTheTableAreLeftAlone)
{
    const uint32_t r = car_human_at(1);
    // Index 50 is the first record past the table, and its 16 bytes overlap the first two
    // ammunition amounts. The nonzero marker would show a cleared active halfword. The second call
    // passes -1 as an unsigned word to cover the other end.
    g_wr32(cbp::ENTITIES + 16 * 50, 0x12345678);
    collect(r, true, 401, 50);
    collect(r, true, 401, 0xffffffff);
    EXPECT_EQ(g_rd32(cbp::ENTITIES + 16 * 50), 0x12345678u);
    EXPECT_TRUE(of("visible").empty());
}

TEST_F(PickupCollect, CodeFlagsAreReadOnceWhereOneShot)
{
    // Each flag holds its own number plus 100, so a read from the wrong index gives a recognisable
    // value.
    for (uint32_t n = 0; n < 39; n++)
        g_wr32(cbp::CODE_FLAGS + 4 * n, n + 100);
    // Flags 18, 19, 22 and 30 are cleared by the first read, while 20, 31 and 38 keep their value.
    // Flag 34 reads as 0 although 134 is stored. Indexes 39 and 0xffffffff lie outside the table
    // and give 0.
    const struct {
        uint32_t flag, first, second;
    } cases[] = {{22, 122, 0}, {18, 118, 0}, {19, 119, 0}, {30, 130, 0}, {20, 120, 120},
                 {31, 131, 131}, {34, 0, 0},   {38, 138, 138}, {39, 0, 0},    {0xffffffff, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(uint32_t(rt_call(COUNTER_TAKE, &c.flag, 1)), c.first) << c.flag;
        EXPECT_EQ(uint32_t(rt_call(COUNTER_TAKE, &c.flag, 1)), c.second) << c.flag;
    }
}

TEST_F(PickupCollect, GameDataInitRegistersTheCodesAndResetsTheFirstCar)
{
    // Everything expected to be cleared starts nonzero, otherwise a reset that did nothing would
    // pass.
    for (uint32_t n = 0; n < 39; n++)
        g_wr32(cbp::CODE_FLAGS + 4 * n, 1);
    for (uint32_t k = 0; k < 8; k++)
        g_wr32(cbp::EXTRA_WORDS + 4 * k, 7);
    const uint32_t r = car_human_at(0), w = r + 2120;
    g_wr32(w, 5);
    g_wr8(w + 8, 1);
    g_wr8(w + 9, 1);
    rt_call(GAME_DATA_INIT, nullptr, 0);
    // Registering the key sequences must be the first call made, with the table address, its size
    // and the handler address.
    EXPECT_EQ(log.lines.front(), call_line("key_sequences", {0x4e6a84, 349, 0x44e1cc}));
    EXPECT_EQ(of("turbo"), (std::vector<std::string>(2, call_line("turbo", {r, 0}))));
    // The reset covers flags 0 to 30, and the last eight, 31 to 38, must survive it.
    for (uint32_t n = 0; n < 39; n++)
        EXPECT_EQ(g_rd32(cbp::CODE_FLAGS + 4 * n), n < 31 ? 0u : 1u) << n;
    for (uint32_t k = 0; k < 8; k++)
        EXPECT_EQ(g_rd32(cbp::EXTRA_WORDS + 4 * k), 0u);
    EXPECT_EQ(g_rd32(w), 0u);
    EXPECT_EQ(g_rd8(w + 8) + g_rd8(w + 9), 0);
    EXPECT_EQ(g_rd32(r + 476), 1u);
    log.lines.clear();
    // Called alone, this routine makes one turbo call instead of the two seen during
    // initialisation, and does not register the key sequences again.
    rt_call(COUNTERS_RESET, nullptr, 0);
    EXPECT_EQ(of("turbo").size(), 1u);
    EXPECT_TRUE(of("key_sequences").empty());
}

} // namespace
} // namespace pickups_test
