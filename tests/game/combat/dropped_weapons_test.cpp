#include "game/cars/car_record.h"
#include "game/guest/fields.h"
#include "game/combat/dropped_weapons.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/signed_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_combat_a();

namespace dropped_weapons_test {
namespace {

using kit::call_line;
using namespace cbd;

constexpr uint32_t OBJECT_BASE = 0x700000, OBJECT_SIZE = 0x200, PLACE = 0x448118, UPDATE = 0x448b1c;

// The fields below are read by the answer function at the moment of each call, so a test can
// change them between two updates and the next call sees the new value.
struct Drops : kit::guest_process {
    kit::call_log log;
    // With ticks at 1, one update takes one tick off a drop's life, so counts of updates and
    // counts of ticks agree. A hit of 0 means that the hit test found nothing.
    uint32_t ticks = 1, hit = 0, event_type = 0, camera_variant = 0;
    int32_t ground = 100;
    std::vector<uint32_t> exclusions;
    std::vector<int32_t> ground_heights; // the height of each point asked about
    std::vector<std::string> points;     // each point call with the point's three words in place of its address

    Drops()
    {
        bind({rt_bind_combat_a});
        const std::pair<uint32_t, const char*> callees[] = {{gf::grp_ground_height, "ground"},
                                                            {gf::camera_variant, "flag"},
                                                            {gf::listener_locate_with, "music"},
                                                            {gf::listener_locate, "music0"},
                                                            {gf::game_get_event_type, "event_type"},
                                                            {gf::landmark_a_blast, "landmark_a"},
                                                            {gf::landmark_b_blast, "landmark_b"},
                                                            {gf::landmark_tower_start_fall, "tower"},
                                                            {gf::area_damage, "area"},
                                                            {gf::fx_explosion48, "expl48"},
                                                            {gf::math_angle_step, "angle_step"},
                                                            {gf::frame_ticks, "ticks"},
                                                            {gf::projectile_hit_test, "hit_test"},
                                                            {gf::fx_explosion12, "expl12"},
                                                            {gf::fx_explosion16, "expl16"},
                                                            {gf::weapon_apply_hit, "apply_hit"},
                                                            {gf::carsys_human_get, "human_get"}};
        for (auto [address, name] : callees)
            kit::stand_in_anyway(log, address, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // These calls get the address of a point, which alone tells nothing of the place. The
            // three words are read during the call, while the point still holds what the caller
            // put there.
            if (name == "ground" || name == "music" || name == "music0") {
                std::string line = name;
                for (uint32_t k = 0; k < 3; k++)
                    line += " " + std::to_string(g_s32(w[0] + 4 * k));
                if (name == "music")
                    line += " " + std::to_string(int32_t(w[1]));
                points.push_back(line);
            }
            if (name == "ground") {
                ground_heights.push_back(g_s32(w[0] + 8));
                return uint32_t(ground);
            }
            if (name == "flag")
                return camera_variant;
            if (name == "ticks")
                return ticks;
            if (name == "event_type")
                return event_type;
            if (name == "human_get")
                return car_human_at(int(w[0]));
            if (name == "angle_step")
                return w[1]; // lands at once
            // The second word is the car the hit test must pass over: the owner's number while the
            // owner is spared, 0 afterwards. Keeping one entry per call lets the tests count the
            // spared frames.
            if (name == "hit_test") {
                exclusions.push_back(w[1]);
                return hit;
            }
            return 0;
        };
        // The routines reach objects through this table of pointers, so it must be filled before
        // the first placing. Entry 23, the first remote object, becomes 0x700000 + 23 x 0x200 =
        // 0x702e00.
        for (uint32_t i = 0; i < uint32_t(COUNT); i++)
            g_wr32(OBJECTS + 4 * i, OBJECT_BASE + OBJECT_SIZE * i);
        car(0, 1000, 2000, 100);
    }
    // Fills in just what a drop needs from a human car: the index word, the word after it, and the
    // position 32 bytes into the motion block. The index is zero-based, while a drop's owner is
    // index + 1, which leaves 0 free to mean no car.
    static uint32_t car(int slot, int32_t x, int32_t y, int32_t z)
    {
        const uint32_t c = car_human_at(slot);
        g_put16(c, slot);
        g_put16(c + 2, 16 + slot);
        const uint32_t m = car_block_at(c, true, CAR_MOTION) + 32;
        g_put32(m, x);
        g_put32(m + 4, y);
        g_put32(m + 8, z);
        return c;
    }
    // The last word is 1 for a human car; the test of a computer car makes the call itself with 0
    // there.
    static void place(int32_t kind, int slot = 0)
    {
        const uint32_t w[3] = {car_human_at(slot), uint32_t(kind), 1};
        rt_call(PLACE, w, 3);
    }
    static void update()
    {
        const uint32_t w[2] = {0, 0};
        rt_call(UPDATE, w, 2);
    }
    // Gives a view onto guest memory, not a copy: assigning to slot(0).life() changes the record
    // that the next update reads. Slots are 28 bytes apart, so slot 1 lies at 0x4ffb78.
    static drop_slot slot(int i) { return guest::element<drop_slot>(0x4ffb5c, i); }
    static uint32_t object(int i) { return OBJECT_BASE + OBJECT_SIZE * uint32_t(i); }
    static uint8_t dropped(int car_slot) { return g_rd8(car_block_at(car_human_at(car_slot), true, CAR_CONTROLS) + 9); }
};

// The drop slots' layout and constants that these tests reach by name,
// pinned whole.
TEST(DropLayout, TheSlotsAndObjectsWhole)
{
    // Only addresses are taken from this view and nothing is read through it, so the base needs no
    // memory behind it and the test runs without the fixture.
    const drop_slot d(0x600000);
    const auto at = [](uint32_t a) { return int64_t(a) - 0x600000; };
    const std::pair<int64_t, int64_t> fields[] = {
        {cbd::SLOTS, 0x4ffb5c}, {drop_slot::size, 28},  {cbd::OBJECTS, 0x4ffaf8},  {cbd::COUNT, 25},
        {cbd::MINE_OBJECTS, 23}, {cbd::REMOTE_A, 23},   {cbd::REMOTE_B, 24},       {at(d.kind().address()), 0},
        {at(d.armed().address()), 1}, {at(d.mark().address()), 2}, {at(d.owner().address()), 4},
        {at(d.attacker().address()), 6}, {at(d.life().address()), 8}, {at(d.ground().address()), 10},
        {at(d.position().address()), 12}, {at(d.z().address()), 20}, {at(d.object().address()), 24},
        {cbd::KIND_MINE, 20},   {cbd::KIND_REMOTE, 19}, {cbd::MINE_LIFE, 900},     {cbd::REMOTE_LIFE, 32767},
        {cbd::MINE_SAFE_UNTIL, 780}, {cbd::REMOTE_SAFE_UNTIL, 32647}, {cbd::drop_objects.address(), 0x4ffaf8},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// A computer car (third word 0) owns its drop as its index + 50.
TEST_F(Drops, AComputerCarsDropIsOwnedByItsIndexPlus50)
{
    // Index and attacker number are written at +4 and +6 here, against +0 and +2 for a human car.
    // Index 2 gives owner 2 + 50 = 52, clear of the human owners 1 to 8.
    const uint32_t ai = car_ai_at(2);
    g_put16(ai + 4, 2);
    g_put16(ai + 6, 40);
    const uint32_t w[3] = {ai, uint32_t(PLACE_MINE), 0};
    rt_call(PLACE, w, 3);
    EXPECT_EQ(slot(0).kind(), KIND_MINE);
    EXPECT_EQ(slot(0).owner(), 52);
    EXPECT_EQ(slot(0).attacker(), 40);
}

TEST_F(Drops, ATimedMineSparesItsOwnerFor120Ticks)
{
    place(PLACE_MINE);
    EXPECT_EQ(slot(0).kind(), KIND_MINE);
    EXPECT_EQ(slot(0).life(), MINE_LIFE);
    EXPECT_EQ(slot(0).owner(), 1);
    EXPECT_EQ(slot(0).ground(), 100);
    EXPECT_EQ(slot(0).object(), object(0));
    EXPECT_EQ(g_rd32(object(0) + 8), 1u);
    EXPECT_EQ(g_s32(object(0) + 232), 1000);
    EXPECT_EQ(dropped(0), 1);
    // The ground height is asked 24 units above the car.
    EXPECT_EQ(ground_heights, std::vector<int32_t>{124});
    // The mine starts with a life of 900 and spares its owner down to 780, which is 120 updates at
    // one tick each. The extra update shows the exclusion falling to 0.
    for (int i = 0; i < 121; i++)
        update();
    ASSERT_EQ(exclusions.size(), 121u);
    for (size_t i = 0; i < 120; i++)
        ASSERT_EQ(exclusions[i], 1u) << i;
    EXPECT_EQ(exclusions[120], 0u);
}

TEST_F(Drops, TheDropPointIs24AboveTheCarAndTheSoundIsPlacedThereByTheCamera)
{
    struct row {
        uint32_t camera;
        const char* sound;
    };
    for (const row& r : {row{0, "music0 1000 2000 124"}, row{1, "music 1000 2000 124 -1"}}) {
        points.clear();
        camera_variant = r.camera;
        place(PLACE_REMOTE);
        EXPECT_EQ(points, (std::vector<std::string>{"ground 1000 2000 124", r.sound})) << r.camera;
    }
}

TEST_F(Drops, AMineGoesOffOnACarButNeverOnTheArena)
{
    place(PLACE_MINE);
    // Neither code may use the mine up, so the same mine serves both rounds and is still live for
    // the car hit that follows.
    for (uint32_t code : {0u, 9u}) {
        hit = code;
        update();
        EXPECT_TRUE(log.starting("expl12(").empty()) << code;
        EXPECT_GT(slot(0).life(), 0) << code;
    }
    hit = 0x23;
    update();
    EXPECT_EQ(log.starting("apply_hit("), std::vector<std::string>{call_line("apply_hit", {0x23, 0, 0, 15, 0x4e6a38, 1})});
    EXPECT_EQ(log.starting("expl12("), std::vector<std::string>{call_line("expl12", {slot(0).position().address(), 0})});
    EXPECT_EQ(slot(0).life(), 0);
    EXPECT_EQ(g_rd32(object(0) + 8), 0u);
    EXPECT_EQ(slot(0).z(), 100 + 30); // raised for the blast
}

TEST_F(Drops, ASecondRemotePressSetsTheOldestOff)
{
    // Event type 2 sends the blast to the first landmark as well; the test with type 3 expects the
    // tower instead.
    event_type = 2;
    car(1, 0, 0, 0);
    place(PLACE_REMOTE);
    place(PLACE_REMOTE, 1);
    EXPECT_EQ(slot(0).object(), object(REMOTE_A));
    EXPECT_EQ(slot(1).object(), object(REMOTE_B));
    EXPECT_EQ(slot(1).life(), REMOTE_LIFE);
    // The first placing left this byte at 1. It is put back to 0 before the second press, and the
    // last check shows that a press sets it again even when it only sets off an older drop.
    g_wr8(car_block_at(car_human_at(0), true, CAR_CONTROLS) + 9, 0);
    place(PLACE_REMOTE); // sets off slot 0, places nothing
    EXPECT_EQ(log.starting("area("), std::vector<std::string>{call_line("area", {slot(0).position().address(), 16, 1})});
    EXPECT_EQ(log.starting("landmark_a("), std::vector<std::string>{call_line("landmark_a", {slot(0).position().address()})});
    EXPECT_EQ(log.starting("expl48("), std::vector<std::string>{call_line("expl48", {slot(0).position().address(), 0})});
    EXPECT_EQ(slot(0).z(), 100 + 240);
    EXPECT_EQ(slot(0).life(), 0);
    EXPECT_EQ(slot(0).armed(), 0);
    EXPECT_EQ(g_rd32(object(REMOTE_A) + 8), 0u);
    // The other car's drop must survive, and slot 2 with no life shows that the press did not
    // place a new one.
    EXPECT_EQ(slot(1).armed(), 1);
    EXPECT_EQ(slot(2).life(), 0);
    EXPECT_EQ(dropped(0), 1);
}

TEST_F(Drops, WithBothRemoteObjectsOutAPressPlacesNothing)
{
    car(1, 0, 0, 0);
    // Car 1 goes first, so the two remote objects are held by cars 1 and 0 when car 2 presses. Car
    // 2 has no drop of its own to set off, yet its drop byte is still set.
    place(PLACE_REMOTE, 1);
    place(PLACE_REMOTE, 0);
    g_wr8(car_block_at(car_human_at(0), true, CAR_CONTROLS) + 9, 0);
    car(2, 0, 0, 0);
    place(PLACE_REMOTE, 2);
    EXPECT_EQ(slot(2).life(), 0);
    EXPECT_EQ(dropped(2), 1);
    EXPECT_TRUE(log.starting("area(").empty());
}

TEST_F(Drops, ARemoteDropRunIntoUsesUpItsOwnersAmmunition)
{
    // The counts start above 1 so that a single use shows as a step: the total goes from 5 to 4
    // and the slot's own count from 2 to 1, while the remote mark drops to 0.
    const weapon_block wb = car_record{car_human_at(0), true}.weapons();
    wb.remote_drop() = 1;
    wb.ammo_total() = 5;
    wb.slot_ammo()[3] = 2;
    event_type = 3;
    place(PLACE_REMOTE);
    hit = 0x31;
    update();
    EXPECT_EQ(exclusions, std::vector<uint32_t>{1}); // the owner is spared at first
    EXPECT_EQ(log.starting("expl16("), std::vector<std::string>{call_line("expl16", {slot(0).position().address(), 0})});
    EXPECT_EQ(log.starting("tower("), std::vector<std::string>{call_line("tower", {slot(0).position().address()})});
    EXPECT_EQ(wb.remote_drop(), 0);
    EXPECT_EQ(wb.ammo_total(), 4);
    EXPECT_EQ(wb.slot_ammo()[3], 1);
    EXPECT_EQ(slot(0).armed(), 0);
    EXPECT_EQ(g_rd32(object(REMOTE_A) + 8), 0u);
}

TEST_F(Drops, TheEighthHumanCarsRemoteDropUsesItsAmmunitionToo)
{
    // Index 7 gives owner 8, the highest human owner tested, so an owner check that stopped one
    // short would leave this ammunition untouched.
    car(7, 0, 0, 0);
    const weapon_block wb = car_record{car_human_at(7), true}.weapons();
    wb.remote_drop() = 1;
    wb.ammo_total() = 5;
    wb.slot_ammo()[3] = 2;
    place(PLACE_REMOTE, 7);
    EXPECT_EQ(slot(0).owner(), 8);
    hit = 0x31;
    update();
    EXPECT_EQ(wb.remote_drop(), 0);
    EXPECT_EQ(wb.ammo_total(), 4);
    EXPECT_EQ(wb.slot_ammo()[3], 1);
}

TEST_F(Drops, ARemoteDropThatTimesOutStaysShownAndArmed)
{
    place(PLACE_REMOTE);
    // A life of 1 runs out in the first update; the second shows what becomes of a drop whose life
    // is already 0.
    slot(0).life() = 1;
    update();
    update();
    EXPECT_EQ(slot(0).life(), 0);
    EXPECT_EQ(slot(0).armed(), 1);
    EXPECT_EQ(g_rd32(object(REMOTE_A) + 8), 1u);
    // A timed-out mine is put away on the next frame.
    place(PLACE_MINE);
    // The mine lands in slot 0 although the remote drop there is still armed: a life of 0 is
    // enough for the slot to be taken again, and its object pointer is replaced.
    EXPECT_EQ(slot(0).object(), object(0));
    slot(0).life() = 1;
    update();
    update();
    EXPECT_EQ(g_rd32(object(0) + 8), 0u);
    EXPECT_EQ(slot(0).object(), 0u);
}

} // namespace
} // namespace dropped_weapons_test
