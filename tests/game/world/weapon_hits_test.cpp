// Weapon hits by hit code, shields, the screen flash, the pickup respawn,
// the slam-move records and the pooled blasts, through their bindings.
#include "game/world/weapon_hits.h"

#include "game/world/placed_effects.h"

#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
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

void rt_bind_weapons();

namespace weapon_hits_test {
namespace {

using namespace weapon_hit;
using lines = std::vector<std::string>;
constexpr uint32_t APPLY_HIT = 0x415d1c, SHIELDS_UPDATE = 0x44bb18, FLASH_START = 0x415bc4,
                   RESPAWN_TICK = 0x4498d8, SLAM_RESET = 0x44c7e4, SLAM_INIT = 0x44c81c, BLAST_STEP = 0x470640;
constexpr uint32_t POOL = 0x610000, VELOCITY = 0x611000;

// Calls a guest address with its arguments as 32-bit words and keeps the low 32 bits of the
// answer. The list is taken by value because rt_call wants a pointer it may write through.
uint32_t call(uint32_t address, std::vector<uint32_t> w)
{
    return uint32_t(rt_call(address, w.data(), int(w.size())));
}

// Binds the weapons code and plays the rest of the game through log.answer: look-ups get usable
// guest addresses, and a car damage call has its words and direction copied for the cases to
// check.
struct Hits : kit::guest_process {
    kit::call_log log;
    // Copied while the damage call is running, since damage_words keeps only the direction's
    // address and what lies there may change once the call returns.
    std::array<int32_t, 3> damage_direction{};
    std::vector<uint32_t> damage_words;
    Hits()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_weapons});
        kit::stand_in(log, {gf::carsys_find_by_id, gf::carsys_human_get, gf::carsys_ai_get, gf::target_pool_get,
                            gf::target_actor_hit, gf::car_damage, gf::target_damage, gf::burn_countdown,
                            gf::target_event_nop, gf::carsys_pickup_set_visible, gf::net_msg_abc});
        // The log names a function by its address in hex, so the name is parsed back to compare it
        // with the gf constants.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            const uint32_t a = uint32_t(std::stoul(name, nullptr, 16));
            // Id 3 is the one owner that is found: the answer goes out through the two pointers, 1
            // as a byte and car number 2 as a word. Other ids fall through to 0 with nothing
            // written.
            if (a == gf::carsys_find_by_id && w[0] == 3) { // the owner of id 3 is human car 2
                g_wr8(w[1], 1);
                g_wr32(w[2], 2);
                return 0x101;
            }
            if (a == gf::carsys_human_get)
                return car_human_at(int(w[0]));
            if (a == gf::target_pool_get)
                return POOL;
            if (a == gf::car_damage)
                damage_words = w;
            if (a == gf::car_damage)
                for (uint32_t k = 0; k < 3; k++)
                    damage_direction[k] = int32_t(g_rd32(w[2] + 4 * k));
            return 0;
        };
        // The slot that a hit by owner 3 must report: id 3 leads to human car 2, and that car's
        // record gives 6.
        g_wr16(car_human_at(2) + 2, 6); // its object slot
        // Entry 5 has code 519 and object index 7, the pair expected when hit 505 reaches it.
        g_wr16(POOL + 20 * 5, 519);
        g_wr16(POOL + 20 * 5 + 2, 7);
        g_wr16(POOL + 20 * 49, 505);
        // One entry past the 50 of the pool, with the same code as the last real one, so a search
        // that ran too far would show up as a logged hit.
        g_wr16(POOL + 20 * 50, 505);
        // A 3-4-5 triangle: (300, 0, -400) has length 500, which makes the unit direction easy to
        // work out.
        g_wr32(VELOCITY, 300);
        g_wr32(VELOCITY + 4, 0);
        g_wr32(VELOCITY + 8, uint32_t(-400));
    }
    // The calls that took the hit, less the look-ups.
    lines taken() const
    {
        lines out;
        // rfind from position 0 gives 0 only when the line starts with that address, so a line is
        // kept when it starts with none of the three.
        for (const std::string& l : log.lines)
            if (l.rfind("45b178", 0) && l.rfind("45afbc", 0) && l.rfind("470d08", 0))
                out.push_back(l);
        return out;
    }
};

// The targets, shields, flash packets, pickups, slam records and blast
// states the hits reach, pinned whole.
TEST(WeaponHitLayout, TheEntriesPacketsAndRecordsWhole)
{
    // Bases such as 0x1000 or 0 turn an address into an offset: object_index() of an entry at
    // 0x1000 must be at 0x1002. Only addresses are worked out, so this case needs no guest
    // process.
    const std::pair<int64_t, int64_t> fields[] = {
        {TARGETS, 50}, {target_entry::size, 20}, {target_entry(0x1000).object_index().address(), 0x1002},
        {cb_trigger::SHIELD_ENTRIES, 0x4ffac8}, {shield_entry::size, 12}, {SHIELD_COUNT, 4},
        {shield_entry(0x1000).life().address(), 0x1000}, {shield_entry(0x1000).owner().address(), 0x1002},
        {shield_entry(0x1000).object().address(), 0x1004}, {shield_entry(0x1000).shield().address(), 0x1008},
        {int64_t(car_record(human_car_at(1)).controls().shielded().address()) - car_human_at(1), 168}, {FLASH, 0x4f5dc0},
        {FLASH_PACKET, 24}, {flash_duration.address(), 0x4f5df0},
        {pickup_counter.address(), 0x4fef6c}, {pickup_interval.address(), 0x4e6a30}, {cbl::entity_count.address(), 0x4ff2dc},
        {cbl::entity_at(1).kind().address(), 0x4fefbc + 16}, {cbl::entity_at(1).active().address(), 0x4fefbc + 18},
        {slam_state_at(1).address(), 0x4ff85c + 18}, {slam_record::size, 18}, {slam_next.address(), 0x4ff8a4},
        {slam_record(0).held().address(), 7}, {slam_record(0).halved().address(), 11},
        {slam_record(0).hold_ticks().address(), 16}, {blast_states.address(), 0x621370},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Hits, EachHitCodeReachesWhatItNames)
{
    using kit::call_line;
    // Hits from 500 on name a pool entry: 505 is entry 5, 549 is entry 49, and 550 is past the end
    // and answers 0. 6003 is actor 3, and 3503 and 3504 are target events 0 and 1. In the event
    // entry row the code picks the event branch but the number passed is still hit - 3503, so 9
    // gives a negative number wrapped to 32 bits.
    struct row {
        const char* name;
        int32_t hit, code, word, power, owner;
        uint32_t result;
        lines calls;
    } rows[] = {
        {"world target, player's shot", 9, 505, 2, 30, 40, 1, {call_line("470d3c", {505, 2, 30})}},
        {"world target, computer's shot", 9, 505, 2, 30, 60, 1, {}},
        {"target entry 5", 505, 0, 0, 30, 40, 1, {call_line("470d3c", {519, 7, 30})}},
        {"last target entry", 549, 0, 0, 30, 40, 1, {call_line("470d3c", {505, 0, 30})}},
        {"past the target pool", 550, 505, 0, 30, 40, 0, {}},
        {"actor 3 then a burning object", 6003, 3005, 0, 12, 40, 1,
         {call_line("4723bc", {3, VELOCITY}), call_line("411b30", {12})}},
        {"actor 3 alone", 6003, 0, 0, 12, 40, 0, {call_line("4723bc", {3, VELOCITY})}},
        {"burning object", 9, 3006, 0, 8, 60, 1, {call_line("411b30", {8})}},
        {"target event 0", 3503, 505, 0, 8, 60, 1, {call_line("472b70", {0, 8})}},
        {"target event 1", 3504, 505, 0, 8, 60, 1, {call_line("472b70", {1, 8})}},
        {"event entry", 9, 3504, 0, 8, 60, 1, {call_line("472b70", {uint32_t(9 - 3503), 8})}},
        {"nothing", 0, 0, 0, 8, 60, 0, {}},
        {"code 120", 120, 17, 0, 8, 60, 0, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The log outlives a row, so it is emptied for taken() to hold this row's calls alone.
        log.lines.clear();
        EXPECT_EQ(call(APPLY_HIT, {uint32_t(r.hit), uint32_t(r.code), uint32_t(r.word), uint32_t(r.power), VELOCITY,
                                   uint32_t(r.owner)}),
                  r.result);
        EXPECT_EQ(taken(), r.calls);
    }
}

TEST_F(Hits, ACarHitDamagesTheCarAlongTheUnitVelocityForTheOwnersTeam)
{
    // Owner 3 belongs to a car and owner 60 is not found, so the last damage word is slot 6 for
    // the first and -1 for the second.
    for (uint32_t owner : {3u, 60u}) {
        SCOPED_TRACE(owner);
        log.lines.clear();
        EXPECT_EQ(call(APPLY_HIT, {4, 0, 0, 25, VELOCITY, owner}), 1u);
        ASSERT_EQ(taken().size(), 1u);
        // An assertion that stops the case, because the lines below index damage_words up to 4.
        ASSERT_EQ(damage_words.size(), 5u);
        EXPECT_EQ(damage_words[0], 4u);
        EXPECT_EQ(damage_words[1], 25u);
        EXPECT_EQ(damage_words[3], 1u);
        EXPECT_EQ(damage_words[4], owner == 3 ? 6u : uint32_t(-1));
        // In units of 4096 the exact direction is 2457.6 and -3276.8; the integer arithmetic ends
        // a little nearer zero, at 2456 and -3276.
        EXPECT_EQ(damage_direction, (std::array<int32_t, 3>{2456, 0, -3276}));
    }
}

// One update of 4 ticks over two shields: the timer of 3 stops at 0 and does not go negative, the
// timer of 10 drops to 6. Both shields are still placed on the car object, the ended one for the
// last time.
TEST_F(Hits, AShieldRunsOutPlacedOnceMore)
{
    constexpr uint32_t CAR_OBJ = 0x612000, SHIELD_A = 0x613000, SHIELD_B = 0x614000;
    g_wr32(CAR_OBJ + 232, 100);
    g_wr32(CAR_OBJ + 236, 200);
    g_wr32(CAR_OBJ + 240, 300);
    g_wr16(CAR_OBJ + 228, 1024);
    const struct {
        int16_t timer, car;
        uint32_t shield;
    } shields[] = {{3, 1, SHIELD_A}, {10, 2, SHIELD_B}};
    // The shield's word at 8 and the car's shielded byte start at 1 for both, so the update has to
    // clear the pair of the ended shield and leave the other pair set.
    for (uint32_t i = 0; i < 2; i++) {
        const shield_entry s = guest::element<shield_entry>(0x4ffac8, int(i));
        s.life() = shields[i].timer;
        s.owner() = shields[i].car;
        s.object() = CAR_OBJ;
        s.shield() = shields[i].shield;
        g_wr32(shields[i].shield + 8, 1);
        g_wr8(car_human_at(shields[i].car) + 168, 1);
    }
    g_wr16(GAME_TICKS60, 4);
    call(SHIELDS_UPDATE, {});
    EXPECT_EQ(guest::element<shield_entry>(0x4ffac8, 0).life().get(), 0);
    EXPECT_EQ(g_rd32(SHIELD_A + 8), 0u);
    EXPECT_EQ(g_rd8(car_human_at(1) + 168), 0);
    EXPECT_EQ(guest::element<shield_entry>(0x4ffac8, 1).life().get(), 6);
    EXPECT_EQ(g_rd32(SHIELD_B + 8), 1u);
    EXPECT_EQ(g_rd8(car_human_at(2) + 168), 1);
    // The expected matrix comes from the same library call with the object's angle 1024 as the
    // only turn, and all nine words are compared.
    kx5_matrix m;
    const kx5_angles a = {{0, 0, 1024}};
    kx5_build_matrix(&a, &m);
    for (uint32_t shield : {SHIELD_A, SHIELD_B}) {
        // The third position word is 64 below the car object's 300, while the first is copied
        // unchanged as 100.
        EXPECT_EQ(g_rd32(shield + 240), 236u);
        EXPECT_EQ(g_rd32(shield + 232), 100u);
        EXPECT_EQ(g_rd16(shield + 228), 1024);
        for (uint32_t k = 0; k < 9; k++)
            EXPECT_EQ(int32_t(g_rd32(shield + 176 + 4 * k)), m.m[k]) << k;
    }
    // An ended shield is left alone.
    g_wr32(SHIELD_A + 232, 5);
    // The first position word now holds 5. An update that still placed this shield would put the
    // car object's 100 back.
    call(SHIELDS_UPDATE, {});
    EXPECT_EQ(g_rd32(SHIELD_A + 232), 5u);
}

TEST_F(Hits, AFlashLastsTwiceAsLongWithTheCameraVariant)
{
    for (uint32_t variant : {0u, 1u}) {
        g_wr32(0x520e90, variant);
        // The last colour, 0x180, is wider than a byte: only its low byte 0x80 may reach the
        // packet, without spilling into the command above it.
        call(FLASH_START, {10, 255, 0, 0x180});
        EXPECT_EQ(flash_duration.get(), variant ? 20 : 10);
        for (uint32_t p = 0; p < 2; p++) {
            const uint32_t at = FLASH + 24 * p;
            // Colour and command read as one little-endian word: 0xff, 0, 0x80, then command 0x2a
            // in the first packet and 0x28 in the second.
            EXPECT_EQ(g_rd32(at + 4), (p ? 0x28000000u : 0x2a000000u) | 0x800000u | 0xff);
            EXPECT_EQ(g_rd16(at + 8 + 2 * 2), 320);
            EXPECT_EQ(g_rd16(at + 8 + 2 * 7), 240);
        }
    }
}

// Both flash packets (24 bytes from 0x4f5dc0) take the three colour bytes apart, their command, and the whole
// screen's four corners (0, 0), (320, 0), (0, 240), (320, 240); the bytes before each packet's colour stay.
TEST_F(Hits, TheFlashPacketsTakeEachColourAndTheScreensCorners)
{
    // Fills both 24-byte packets with a pattern, so bytes the flash start does not write can be
    // told from bytes it sets to 0.
    g_fill(FLASH, 0x55, 48);
    call(FLASH_START, {10, 0x11, 0x22, 0x33});
    for (uint32_t p = 0; p < 2; p++) {
        SCOPED_TRACE(p);
        const uint32_t at = 0x4f5dc0 + 24 * p;
        EXPECT_EQ(g_rd32(at), 0x55555555u);
        EXPECT_EQ(g_rd8(at + 4), 0x11);
        EXPECT_EQ(g_rd8(at + 5), 0x22);
        EXPECT_EQ(g_rd8(at + 6), 0x33);
        EXPECT_EQ(g_rd8(at + 7), p ? 0x28 : 0x2a);
        // Four x, y pairs of 16 bits, in the order top left, top right, bottom left, bottom right.
        const int16_t corners[8] = {0, 0, 320, 0, 0, 240, 320, 240};
        for (uint32_t k = 0; k < 8; k++)
            EXPECT_EQ(int16_t(g_rd16(at + 8 + 2 * k)), corners[k]) << k;
    }
}

TEST_F(Hits, APickupRespawnsEveryIntervalTicks)
{
    pickup_interval = 600;
    cbl::entity_count = 3;
    // Kinds 401 to 403 differ, so the logged call shows which entity was drawn.
    for (int i = 0; i < 3; i++)
        cbl::entity_at(i).kind() = int16_t(401 + i);
    // Two ticks short of the interval: the first tick only counts to 599, the second reaches 600,
    // sets the counter to 0 and respawns.
    pickup_counter = 598;
    EXPECT_EQ(call(RESPAWN_TICK, {}), 0u) << "the tick answers 0";
    EXPECT_EQ(pickup_counter.get(), 599);
    EXPECT_TRUE(log.lines.empty());
    // Draws the number in advance to learn which of the three entities will be picked, then seeds
    // again so that the tick draws the same one.
    kx5_srand(7);
    const uint32_t c = uint32_t(kx5_rand() % 3);
    kx5_srand(7);
    call(RESPAWN_TICK, {});
    EXPECT_EQ(pickup_counter.get(), 0);
    EXPECT_EQ(cbl::entity_at(int32_t(c)).active().get(), 1);
    // The message carries only the low byte of the kind: 401 is 0x191, so entity 0 sends 0x91.
    EXPECT_EQ(log.lines, (lines{kit::call_line("4707b0", {401 + c, c, 1}), kit::call_line("4735fc", {11, (401 + c) & 0xff, c})}));
    // Half the respawns of codes 417 and 418 are skipped.
    int shown = 0, skipped = 0;
    for (uint32_t seed = 1; seed <= 16; seed++) {
        for (int i = 0; i < 3; i++)
            cbl::entity_at(i).kind() = 417;
        kx5_srand(seed);
        // The first draw picks the entity, so it is thrown away here; the second decides, and
        // above 16383 the respawn is skipped. All three entities have kind 417, so the pick itself
        // does not matter.
        kx5_rand();
        const bool skip = kx5_rand() > 16383;
        kx5_srand(seed);
        log.lines.clear();
        pickup_counter = 599;
        call(RESPAWN_TICK, {});
        EXPECT_EQ(log.lines.empty(), skip) << seed;
        (skip ? skipped : shown)++;
    }
    // Both outcomes must turn up among the 16 seeds, or the loop would have tested only one
    // branch.
    EXPECT_GT(shown, 0);
    EXPECT_GT(skipped, 0);
}

// Hands records to six blocks in turn. Word 72 of a block holds its record's address, and with
// four records of 18 bytes the fifth block gets the first record again.
TEST_F(Hits, SlamRecordsCycleThroughTheFirstFour)
{
    constexpr uint32_t BLOCKS = 0x615000;
    call(SLAM_RESET, {});
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 6; i++) {
        const uint32_t block = BLOCKS + 80 * i;
        call(SLAM_INIT, {block});
        got.push_back(g_rd32(block + 72));
    }
    const uint32_t r0 = 0x4ff85c;
    EXPECT_EQ(got, (std::vector<uint32_t>{r0, r0 + 18, r0 + 36, r0 + 54, r0, r0 + 18}));
    // The index word is never handed out as a record.
    EXPECT_EQ(slam_next.get(), 2);
    // Record 1 after its set-up: its first two half words are 0x100 each.
    EXPECT_EQ(g_rd32(0x4ff85c + 18), 0x1000100u);
    // A block with a record keeps it and the turn stays.
    const slam_record first = slam_state_at(0);
    // Dirties three fields of the record that the first block already holds; the call must clear
    // them although it assigns nothing new.
    first.held() = 9;
    first.hold_ticks() = 9;
    first.halved() = 9;
    call(SLAM_INIT, {BLOCKS});
    EXPECT_EQ(g_rd32(BLOCKS + 72), r0);
    EXPECT_EQ(first.held() + first.hold_ticks() + first.halved(), 0);
    EXPECT_EQ(slam_next.get(), 2);
    // An index word out of the cycle starts it again.
    slam_next = 4;
    // Record 4 would start at r0 + 72, which is the index word itself, so a turn of 4 has to fall
    // back to record 0.
    call(SLAM_INIT, {BLOCKS + 80 * 7});
    EXPECT_EQ(g_rd32(BLOCKS + 80 * 7 + 72), r0);
}

TEST_F(Hits, ABlastsRunningByteIsReadThroughItsStateEntry)
{
    // Entry 2 holds a pointer, not the state. The step must follow it to 0x616000 and answer with
    // the byte at offset 7.
    blast_states[2] = 0x616000;
    g_wr8(0x616007, 5);
    EXPECT_EQ(call(BLAST_STEP, {2}), 5u);
}

} // namespace
} // namespace weapon_hits_test
