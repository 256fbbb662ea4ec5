#include "game/cars/car.h"
#include "game/combat/effect_starts.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

void rt_bind_combat_b();

namespace effect_starts_test {
namespace {

using namespace cbfx;
using kit::call_line;

constexpr uint32_t WARP_START = 0x4543f8, OBJ4B_PLACE = 0x45723c, TRACK_DESTROY = 0x456fb0;
constexpr uint32_t EFFECT = 0x600000, POINT = 0x610000, TRACK = 0x620000, VEHICLE = 0x630000;

struct WorldFx : kit::guest_process {
    kit::call_log log;
    std::map<std::string, uint32_t> replies;

    WorldFx()
    {
        bind({rt_bind_combat_b});
        const struct {
            uint32_t a;
            const char* name;
        } callees[] = {{gf::camera_variant, "variant"},
                       {gf::listener_locate, "locate"},
                       {gf::listener_locate_with, "locate2"},
                       {gf::listener_volume, "volume"},
                       {gf::listener_pan, "pan"},
                       {gf::sound_play, "play"},
                       {gf::obj_registry_set_step, "step"},
                       {gf::carsys_track_surface_index, "surface"},
                       {gf::carsys_human_count, "count"},
                       {gf::carsys_human_get, "car"},
                       {gf::car_spin_hit, "spin"},
                       {gf::track_vehicle_surface_set, "surface_set"}};
        for (const auto& c : callees)
            log.stand_in(c.a, c.name);
        // These two values come back as arguments of the play call, which shows that the volume
        // and pan answers are handed on.
        replies = {{"pan", 7}, {"volume", 300}};
        // A car is computed from its index rather than looked up. For surface_set the three words
        // behind the second argument are copied during the call, since the log line holds the
        // pointer and not what it points at.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "car")
                return car_human_at(int(w[0]));
            if (name == "surface_set")
                surface_point = {g_rd32(w[1]), g_rd32(w[1] + 4), g_rd32(w[1] + 8)};
            auto it = replies.find(name);
            return it == replies.end() ? 0 : it->second;
        };
    }
    std::vector<uint32_t> surface_point;
    static void call(uint32_t a, std::vector<uint32_t> w) { rt_call(a, w.data(), int(w.size())); }
    // Warp records lie 40 bytes apart, so warp(2) is 0x502ea0 + 80 = 0x502ef0.
    static uint32_t warp(int k) { return 0x502ea0 + 40 * uint32_t(k); }
    // Fills in what a start reads: the number of the paired warp at +2, a word at +8 that differs
    // per warp (101 for warp 1), and the effect object at +36, with 0x200 bytes kept for each
    // object.
    static void own_warp(int k, uint8_t paired)
    {
        g_wr8(warp(k) + 2, paired);
        g_wr32(warp(k) + 8, 100 + k);
        g_wr32(warp(k) + 36, EFFECT + 0x200 * uint32_t(k));
    }
};

TEST_F(WorldFx, AWarpStartsUnlessItOrItsPairIsActive)
{
    own_warp(1, 2);
    own_warp(2, 1);
    const uint32_t car = car_human_at(0);
    // A leftover value, so that the zero expected later at +4 can only come from the start itself.
    g_wr16(warp(1) + 4, 33);
    g_wr8(warp(2), 1);
    call(WARP_START, {1, car, 1});
    EXPECT_EQ(g_rd8(warp(1)), 0) << "its pair runs";
    g_wr8(warp(2), 0);
    // The flag carries a second set bit above its low byte. The record must end up with 1 at +1,
    // which a test for any nonzero value alone would not pin down.
    call(WARP_START, {1, car, 0x101});
    EXPECT_EQ(g_rd8(warp(1)), 1);
    EXPECT_EQ(g_rd8(warp(1) + 1), 1) << "the low byte of the flag";
    EXPECT_EQ(g_rd16(warp(1) + 4), 0);
    EXPECT_EQ(g_rd32(warp(1) + 32), car);
    EXPECT_EQ(g_rd32(EFFECT + 0x200 + 8), 1u);
    // The 101 is the word own_warp put at +8 of the record, now at +232 of the effect object.
    EXPECT_EQ(g_rd32(EFFECT + 0x200 + 232), 101u);
    // The whole log is compared, so this also proves that the refused start above made no call.
    // The order matters too: volume and pan are asked for before play, which takes both answers.
    EXPECT_EQ(log.lines, (std::vector<std::string>{call_line("variant"), call_line("locate", {EFFECT + 0x200 + 232}),
                                                   call_line("volume"), call_line("pan"),
                                                   call_line("play", {23, 300, 7, 99})}));
}

TEST_F(WorldFx, TheBossSkipsWarpZeroAndSilentComputerCarsWarpQuietly)
{
    // Type 240 is refused at warp 0 for human and computer cars alike but may use warp 1. Index 3
    // is refused because the warps run from 0 to 2. The byte at +50 decides the sound for a
    // computer car only: the human car in the second row has it at 0 and is still heard.
    const struct {
        int32_t warp;
        bool human;
        int16_t type;
        uint8_t heard;
        bool starts, sounds;
    } rows[] = {{0, true, 240, 0, false, false}, {1, true, 240, 0, true, true}, {0, false, 240, 1, false, false},
                {2, false, 16, 0, true, false},  {2, false, 16, 1, true, true},  {3, true, 16, 0, false, false}};
    for (const auto& r : rows) {
        // A start leaves its warp active, so the records are wiped for each row. Each warp is
        // paired with itself here, so no other warp can hold it back.
        for (int k = 0; k < 3; k++) {
            g_fill(warp(k), 0, 40);
            own_warp(k, uint8_t(k));
        }
        log.lines.clear();
        const uint32_t car = r.human ? car_human_at(0) : car_ai_at(0);
        g_wr16(car + car_type_at(r.human), uint16_t(r.type));
        g_wr8(car + 50, r.heard);
        call(WARP_START, {uint32_t(r.warp), car, r.human});
        // The bound is tested first, so the row with warp 3 does not read a record that was never
        // set up.
        EXPECT_EQ(r.warp < 3 && g_rd8(warp(r.warp)) == 1, r.starts) << r.warp << " " << r.type;
        EXPECT_EQ(!log.starting("play(").empty(), r.sounds) << r.warp << " " << r.type;
    }
}

TEST_F(WorldFx, KindBObjectsCycleThroughSlotsOneToFour)
{
    // Slot 3 is left empty on purpose. The filler word at +16 lies just behind the position, which
    // takes up +4 to +15.
    for (uint32_t i = 0; i < 5; i++) {
        g_wr32(POOL_B + 4 * i, i == 3 ? 0 : EFFECT + 0x100 * i);
        g_wr32(EFFECT + 0x100 * i + 16, 0x5a5a5a5a); // past the position
    }
    g_wr32(POINT, 11);
    g_wr32(POINT + 4, 22);
    g_wr32(POINT + 8, 33);
    g_wr32(POOL_B_CURSOR, 1);
    // From cursor 1 the calls fill slots 1 and 2 and leave the cursor at 3. Slot 3 is empty, so
    // the third and fourth calls place nothing and the cursor stays.
    std::vector<uint32_t> cursor;
    for (int i = 0; i < 4; i++) {
        call(OBJ4B_PLACE, {POINT});
        cursor.push_back(g_rd32(POOL_B_CURSOR));
    }
    EXPECT_EQ(cursor, (std::vector<uint32_t>{2, 3, 3, 3})) << "an empty slot does not advance the cursor";
    g_wr32(POOL_B_CURSOR, 4);
    call(OBJ4B_PLACE, {POINT});
    call(OBJ4B_PLACE, {POINT});
    EXPECT_EQ(g_rd32(POOL_B_CURSOR), 2u) << "after slot 4 comes slot 1";
    EXPECT_EQ(g_rd32(EFFECT + 0x400 + 8), 22u);
    EXPECT_EQ(g_rd32(EFFECT + 0x400 + 12), 33u);
    EXPECT_EQ(g_rd32(EFFECT + 0x400 + 16), 0x5a5a5a5au) << "only the three words of the position";
    EXPECT_EQ(log.starting("step("), (std::vector<std::string>{call_line("step", {691, 1, 1}),
                                                               call_line("step", {691, 2, 1}),
                                                               call_line("step", {691, 4, 1}),
                                                               call_line("step", {691, 1, 1})}));
}

// A cursor past 4 is put back to 1 and stored so even when slot 1 is empty:
// the next placement tries slot 1 again, not slot 0.
TEST_F(WorldFx, ACursorPastFourIsStoredAsOneBeforeAnEmptySlot)
{
    g_wr32(POOL_B, EFFECT);
    g_wr32(POOL_B_CURSOR, 7);
    call(OBJ4B_PLACE, {POINT});
    EXPECT_EQ(g_rd32(POOL_B_CURSOR), 1u);
    EXPECT_TRUE(log.starting("step(").empty());
}

TEST_F(WorldFx, SlotZeroIsUsedWhileTheCursorHoldsZeroAndNoneBelow)
{
    g_wr32(POOL_B, EFFECT);
    g_wr32(POINT + 4, 22);
    // The cursor has to be compared as a signed number. Read as unsigned, -1 would be past 4 and
    // be put back to 1, but here it stays and nothing is placed.
    g_wr32(POOL_B_CURSOR, uint32_t(-1));
    call(OBJ4B_PLACE, {POINT});
    EXPECT_EQ(g_rd32(POOL_B_CURSOR), uint32_t(-1));
    g_wr32(POOL_B_CURSOR, 0);
    call(OBJ4B_PLACE, {POINT});
    EXPECT_EQ(g_rd32(POOL_B_CURSOR), 1u);
    EXPECT_EQ(g_rd32(EFFECT + 8), 22u);
    EXPECT_EQ(log.starting("step("), std::vector<std::string>{call_line("step", {691, 0, 1})});
}

TEST_F(WorldFx, AFarPlacementMakesNoSound)
{
    g_wr32(POOL_B + 4, EFFECT);
    // The volume answer is signed and its size decides: 1499 either way still plays, 1500 either
    // way does not.
    for (int32_t v : {1499, -1499, 1500, -1500}) {
        g_wr32(POOL_B_CURSOR, 1);
        replies["volume"] = uint32_t(v);
        // With variant answering 1 the point is located through locate2, with 0xffffffff as its
        // second word. That happens before the volume is judged, so it is logged for the silent
        // cases as well.
        replies["variant"] = 1;
        log.lines.clear();
        call(OBJ4B_PLACE, {POINT});
        EXPECT_EQ(log.starting("locate2("), std::vector<std::string>{call_line("locate2", {POINT, 0xffffffff})});
        EXPECT_EQ(log.starting("play(").size(), std::abs(v) < 1500 ? 1u : 0u) << v;
    }
}

TEST_F(WorldFx, ADestroyedVehicleThrowsOffTheCarsOnItsSurface)
{
    g_wr32(TRACK_WORD, TRACK);
    // Vehicle records are 56 bytes long, so this is record 1, whose word at +52 points to the
    // vehicle object.
    g_wr32(TRACK + 56 + 52, VEHICLE);
    g_wr32(VEHICLE + 8, 1);
    // A negative halfword, to show that it is sign-extended on its way to surface_set: -300
    // arrives as fffffed4.
    g_wr16(VEHICLE + 228, uint16_t(-300));
    // This replaces the whole map, so volume and pan now answer 0.
    replies = {{"surface", 3}, {"count", 3}};
    const uint32_t on = car_human_at(0), off_surface = car_human_at(1), airborne = car_human_at(2);
    // Being thrown off takes both a wheel in contact and the vehicle's surface number at +1458.
    // The first car has both, the second touches another surface, and the third has the right
    // surface but no contact.
    g_wr8(on + 1596, 1);
    g_wr16(on + 1458, 3);
    g_wr8(off_surface + 1452, 1);
    g_wr16(off_surface + 1458, 2);
    g_wr16(airborne + 1458, 3);
    g_wr8(airborne + 1740, 1); // where a fifth wheel's contact byte would lie: a car has four
    call(TRACK_DESTROY, {1});
    EXPECT_EQ(g_rd32(TRACK + 56 + 12), 1u);
    EXPECT_EQ(g_rd32(VEHICLE + 8), 0u);
    EXPECT_EQ(log.starting("spin("), std::vector<std::string>{call_line("spin", {on, 1, 4, 1})});
    const std::vector<std::string> set = log.starting("surface_set(");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_NE(set[0].find(",0,fffffed4)"), std::string::npos) << set[0];
    EXPECT_EQ(surface_point, (std::vector<uint32_t>{24000, 24000, 0}));
}

// Vehicle 0 is destroyed as vehicle 1 is, and a car standing on its surface
// with any one of its four wheels is thrown off.
TEST_F(WorldFx, VehicleZeroThrowsOffACarOnAnyOfItsWheels)
{
    g_wr32(TRACK_WORD, TRACK);
    g_wr32(TRACK + 52, VEHICLE);
    g_wr32(VEHICLE + 8, 1);
    replies = {{"surface", 5}, {"count", 4}};
    // The contact bytes of the wheels lie 72 apart, starting at +1452.
    const uint32_t wheel_contact[4] = {1452, 1524, 1596, 1668};
    std::vector<std::string> thrown;
    // Each car touches with a different wheel, so a check that skipped one wheel would lose
    // exactly one car. The surface number is at +1458 whichever wheel touches.
    for (int i = 0; i < 4; i++) {
        const uint32_t car = car_human_at(i);
        g_wr8(car + wheel_contact[i], 1);
        g_wr16(car + 1458, 5);
        thrown.push_back(call_line("spin", {car, 1, 4, 1}));
    }
    call(TRACK_DESTROY, {0});
    EXPECT_EQ(g_rd32(TRACK + 12), 1u);
    EXPECT_EQ(g_rd32(VEHICLE + 8), 0u);
    EXPECT_EQ(log.starting("spin("), thrown);
    EXPECT_EQ(log.starting("surface_set(").size(), 1u);
}

} // namespace
} // namespace effect_starts_test
