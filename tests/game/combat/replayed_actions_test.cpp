// Replayed weapon actions through their bindings: the car's bytes as each
// action finds them, with the actions themselves stood in, and one replayed
// special through the real trigger.
#include "game/combat/replayed_actions.h"

#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/weapon_block.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_combat_a();
void rt_bind_combat_cb2();

namespace replayed_actions_test {
namespace {

using namespace cb_actions;
using lines = std::vector<std::string>;

constexpr uint32_t FIRE_SPECIAL_SLOT = 0x44df18, FIRE_GUNS = 0x44df78, FLAG_84D = 0x44dfe8, FIRE_342C = 0x44dff8;
// Byte offsets from the start of a human car record, which car_human_at gives. FROZEN is 154 + 13
// = 167.
constexpr uint32_t CTL = 154, FROZEN = CTL + 13, FREEZE_TIME = 338, INPUT = 204;

// What an action's callee found in the car when it was called.
struct seen {
    uint8_t frozen, selected, input27, input29, input30, kind;
    int16_t ammo, cooldown, energy, gun_cooldown, freeze_time;
    uint8_t gun_side;
};

// Runs the replay actions for real while their callees are stood in. The snapshots in found are
// taken inside those callees because an action changes some bytes only for the length of the call:
// the lock reads 0 during a shot and is back at 1 afterwards, so a check after the call alone
// would miss it.
struct Actions : kit::guest_process {
    kit::call_log log;
    std::vector<seen> found;
    Actions()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_combat_a, rt_bind_combat_cb2});
        kit::stand_in_anyway(log, {gf::carsys_human_get, gf::weapon_fire_special, gf::countdown_start, gf::UpdateGuns,
                                   gf::rumble_stop, gf::special_weapon_trigger});
        // The log names a call by its address in hex, so the name is parsed back to tell the
        // callees apart. The car lookup must return a real record address for the action to work
        // on. The three firing functions get the car as their first argument and leave a snapshot,
        // and they return 0 like the rest.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            const uint32_t a = uint32_t(std::stoul(name, nullptr, 16));
            if (a == gf::carsys_human_get)
                return car_human_at(int(w[0]));
            if (a == gf::weapon_fire_special || a == gf::UpdateGuns || a == gf::special_weapon_trigger)
                found.push_back(look(w[0]));
            return 0;
        };
    }
    static seen look(uint32_t car)
    {
        const weapon_block wb = car_record{car, true}.weapons();
        // Reported as stored, but masked with 7 when it indexes the ammo, so that a slot number
        // out of range still reads one of the eight entries: 0x0d would give the ammo of slot 5.
        const uint8_t selected = wb.selected_slot().get();
        return {g_rd8(car + FROZEN),
                selected,
                g_rd8(car + INPUT + 27),
                g_rd8(car + INPUT + 29),
                g_rd8(car + INPUT + 30),
                wb.special_kind().get(),
                wb.slot_ammo()[selected & 7].get(),
                wb.special_cooldown().get(),
                wb.special_energy().get(),
                wb.gun_cooldown().get(),
                int16_t(g_rd16(car + FREEZE_TIME)),
                wb.gun_side().get()};
    }
    // Human car slot 3, frozen for a while with its weapons locked and cooling down.
    static uint32_t locked_car()
    {
        const uint32_t car = car_human_at(3);
        const weapon_block wb = car_record{car, true}.weapons();
        // The record's first word carries the same index the actions are called with.
        g_wr16(car, 3);
        g_wr8(car + FROZEN, 1);
        g_wr16(car + FREEZE_TIME, 40);
        wb.special_cooldown() = 25;
        wb.gun_cooldown() = 2;
        wb.special_energy() = 10;
        return car;
    }
    static void act(uint32_t address, std::vector<uint32_t> w) { rt_call(address, w.data(), int(w.size())); }
};

TEST_F(Actions, AReplayedSlotShotLeavesOneRoundInTheSlotAndFiresWhileLocked)
{
    const uint32_t car = locked_car();
    const weapon_block wb = car_record{car, true}.weapons();
    // An empty slot is the case that matters: the snapshot must show one round, so a replayed shot
    // doesn't depend on the ammo counted here.
    wb.slot_ammo()[5] = 0;
    act(FIRE_SPECIAL_SLOT, {3, 5});
    // An ASSERT, because found[0] is read next and doesn't exist if the callee was never reached.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(log.starting("4401fc"), lines{kit::call_line("4401fc", {car, 1})});
    const seen& s = found[0];
    EXPECT_EQ(s.frozen, 0);
    EXPECT_EQ(s.selected, 5);
    EXPECT_EQ(s.ammo, 1);
    EXPECT_EQ(s.cooldown, 0);
    EXPECT_EQ(s.freeze_time, 0);
    EXPECT_EQ(s.input27, 1);
    EXPECT_EQ(s.input30, 1);
    // The lock is lifted for the shot only: 1 before, 0 in the snapshot, 1 again here.
    EXPECT_EQ(g_rd8(car + FROZEN), 1);
}

TEST_F(Actions, APeersSlotOutsideTheBlockIsIgnored)
{
    const uint32_t car = locked_car();
    const weapon_block wb = car_record{car, true}.weapons();
    wb.selected_slot() = 2;
    // The whole record is copied, so a write to any of its bytes by an ignored call shows up, not
    // just one to the selected slot.
    const std::vector<uint8_t> before(g_span(car, CAR_HUMAN_SIZE).begin(), g_span(car, CAR_HUMAN_SIZE).end());
    // 8 is the first number past the last slot. 0x80 and 0xff are negative when read as a signed
    // byte, and 0xffffff80 is the same byte with its sign extended, so both ends of the range are
    // tried.
    for (uint32_t n : {8u, 0x7fu, 0x80u, 0xffu, 0xffffff80u}) {
        SCOPED_TRACE(n);
        act(FIRE_SPECIAL_SLOT, {3, n});
        EXPECT_TRUE(found.empty());
        const std::vector<uint8_t> after(g_span(car, CAR_HUMAN_SIZE).begin(), g_span(car, CAR_HUMAN_SIZE).end());
        EXPECT_EQ(after, before);
    }
    act(FIRE_SPECIAL_SLOT, {3, 0x107}); // the low byte is the slot
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].selected, 7);
}

TEST_F(Actions, AReplayedGunShotFiresWhileLockedAndStopsTheLoopWhenItWasLocked)
{
    struct row {
        uint8_t locked, down;
        // The loop is stopped if the car was locked or its CTL byte was set; with both at 0 no
        // stop call may come.
        bool stops;
    } rows[] = {{1, 0, true}, {0, 1, true}, {0, 0, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.locked * 10 + r.down);
        found.clear();
        log.lines.clear();
        // Locking the car anew for each row puts back the cooldown of 2 and the freeze time of 40
        // that the row before cleared. The lock byte is then overwritten with the row's own value.
        const uint32_t car = locked_car();
        g_wr8(car + FROZEN, r.locked);
        g_wr8(car + CTL, r.down);
        act(FIRE_GUNS, {3, 1});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].frozen, 0);
        EXPECT_EQ(found[0].gun_cooldown, 0);
        EXPECT_EQ(found[0].gun_side, 1);
        EXPECT_EQ(found[0].freeze_time, 0);
        // The two addresses are gathered one after the other, so this compares how often each was
        // called and with what, not which came first.
        const lines calls = {kit::call_line("46fea4", {car}), kit::call_line("443c9c", {car, 1})};
        lines got = log.starting("46fea4");
        for (const std::string& l : log.starting("443c9c"))
            got.push_back(l);
        EXPECT_EQ(got, calls);
        EXPECT_EQ(log.starting("46f860"), r.stops ? lines{"46f860(9,3)"} : lines{});
        // The byte returns to what it was before the shot, so an unlocked car must not come out
        // locked.
        EXPECT_EQ(g_rd8(car + FROZEN), r.locked);
    }
}

TEST_F(Actions, AReplayedSpecialIsRefilledFirstAndTheRearFlagOnlySet)
{
    const uint32_t car = locked_car();
    const weapon_block wb = car_record{car, true}.weapons();
    act(FIRE_342C, {3, 'j'});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(log.starting("44342c"), lines{kit::call_line("44342c", {car, 1})});
    // The car started with an energy of 10 and a cooldown of 25, so both values were replaced
    // before the trigger was called.
    EXPECT_EQ(found[0].energy, 3000);
    EXPECT_EQ(found[0].cooldown, 0);
    EXPECT_EQ(found[0].kind, 'j');
    EXPECT_EQ(found[0].input29, 1);
    EXPECT_EQ(found[0].input30, 1);
    EXPECT_EQ(found[0].frozen, 0);
    EXPECT_EQ(found[0].freeze_time, 0);
    EXPECT_EQ(g_rd8(car + FROZEN), 1);

    // The second call must leave 1 as well, which a toggle would turn back to 0.
    for (int i = 0; i < 2; i++) {
        act(FLAG_84D, {3});
        EXPECT_EQ(wb.rear_fire().get(), 1);
    }
}

TEST_F(Actions, AReplayedSpecialGoesOffThroughTheTrigger)
{
    bind({rt_bind_combat_a, rt_bind_combat_cb2}); // the real trigger in the stand-in's place
    kit::stand_in_anyway(log, {gf::carsys_human_get, 0x45ae24u, 0x45c340u, 0x473568u, 0x436040u});
    const uint32_t car = locked_car();
    const weapon_block wb = car_record{car, true}.weapons();
    act(FIRE_342C, {3, 'i'});
    EXPECT_EQ(wb.invisible().get(), 1);
    // From the 10 the car started with, 1800 can't be reached by spending. The refill to 3000
    // comes first and this special takes 1200 of it.
    EXPECT_EQ(wb.special_energy().get(), 1800);
    EXPECT_EQ(wb.special_cooldown().get(), 30);
    // The trigger has used up the input that the action set for it.
    EXPECT_EQ(g_rd8(car + INPUT + 29), 0);
    EXPECT_EQ(g_rd8(car + FROZEN), 1);
}

} // namespace
} // namespace replayed_actions_test
