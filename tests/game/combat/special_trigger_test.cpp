// The special-weapon trigger through its binding, with the launch, drop,
// spin, sound, network and projectile calls stood in.
#include "game/combat/special_trigger.h"

#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/weapon_block.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/cars.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <string>
#include <vector>

void rt_bind_combat_cb2();

namespace special_trigger_test {
namespace {

using namespace cb_trigger;
using vec = std::array<int32_t, 3>;
using lines = std::vector<std::string>;

// Scene objects are laid out 0x400 bytes apart from OBJECTS, and the four shield records 0x100
// apart from SHIELD_RECORDS.
constexpr uint32_t TRIGGER = 0x44342c, OBJECTS = 0x700000, SHIELD_RECORDS = 0x710000;

// What one projectile call was given. The vectors are copied out during the call, because the
// arguments hold just their guest addresses.
struct shot {
    uint32_t owner, target, colour;
    vec angles, point;
};

struct Trigger : kit::guest_process {
    kit::call_log log;
    std::vector<shot> shots;
    // Answers for the stood-in calls, read when the call comes in, so a test may change them
    // between two triggers.
    uint32_t flag = 0, round_over = 0, target = 0x5555;
    // Counted from 0 over the shots recorded so far; -1 lets every shot find a slot.
    int failing_shot = -1; // the colored shot that finds no free slot
    Trigger()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_combat_cb2});
        kit::stand_in_anyway(log,
                             {gf::carsys_human_object, gf::ai_car_object, gf::net_msg_ab, gf::weapon_launch_projectile,
                              gf::hud_msg_post, gf::queued_sound_set, gf::weapon_drop_place, gf::camera_variant,
                              gf::listener_locate, gf::listener_locate_with, gf::listener_volume, gf::listener_pan,
                              gf::sound_play, gf::car_spin_hit, gf::round_over, gf::weapon_target_front,
                              gf::proj_fire_colored, gf::proj_fire_freeze});
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            const uint32_t a = uint32_t(std::stoul(name, nullptr, 16));
            if (a == gf::carsys_human_object)
                return OBJECTS + 0x400 * w[0];
            // Computer cars follow eight human places, so computer car 3 has object 11.
            if (a == gf::ai_car_object)
                return OBJECTS + 0x400 * (8 + w[0]);
            if (a == gf::camera_variant)
                return flag;
            if (a == gf::round_over)
                return round_over;
            if (a == gf::listener_volume)
                return 77;
            if (a == gf::listener_pan)
                return 5;
            // The target goes back through the address in the second argument; the return value
            // stays 0.
            if (a == gf::weapon_target_front)
                g_wr32(w[1], target);
            if (a == gf::proj_fire_colored) {
                // The shot is recorded before the failure test, so a shot that finds no slot is
                // still in the list. 0xffff is the answer that says so.
                shots.push_back({w[0], w[1], w[5], read(w[2]), read(w[3])});
                return int(shots.size()) - 1 == failing_shot ? 0xffff : 3;
            }
            // The colour word sits one argument earlier than in the colored call. This call
            // answers 0 whatever failing_shot says.
            if (a == gf::proj_fire_freeze)
                shots.push_back({w[0], w[1], w[4], read(w[2]), read(w[3])});
            return 0;
        };
        // A computer car takes its cooldown of 90 from this word, while a human car takes the 30
        // that car_of puts in its stats.
        g_wr32(AI_COOLDOWN, 90);
        for (uint32_t i = 0; i < 4; i++)
            g_wr32(SHIELDS + 4 * i, SHIELD_RECORDS + 0x100 * i);
    }
    static vec read(uint32_t a) { return {int32_t(g_rd32(a)), int32_t(g_rd32(a + 4)), int32_t(g_rd32(a + 8))}; }
    // The trigger input is one byte, at a different offset in the two kinds of car record.
    static uint32_t input(uint32_t car, bool human) { return car + (human ? 233u : 93u); }
    static weapon_block weapons(uint32_t car, bool human) { return car_record{car, human}.weapons(); }
    // The kit's car at rest, its special armed and triggered.
    static uint32_t car_of(int id, bool human, char kind, int16_t energy)
    {
        // Each call sets the input byte and clears the cooldown, so a trigger right after it is
        // not held back by an earlier one. Tests that need a cooldown or a frozen car set it
        // afterwards.
        const uint32_t car = kit::car_at_rest(id, human);
        const uint32_t S = car_block_at(car, human, CAR_STATS);
        g_wr16(S + 220, 30);
        g_wr16(S + 68, 100);
        const weapon_block wb = weapons(car, human);
        wb.special_kind() = uint8_t(kind);
        wb.special_energy() = energy;
        wb.special_cooldown() = 0;
        g_wr8(input(car, human), 1);
        return car;
    }
    static void trigger(uint32_t car, bool human)
    {
        const uint32_t w[] = {car, human ? 1u : 0u};
        rt_call(TRIGGER, w, 2);
    }
};

TEST_F(Trigger, EachKindGoesOffWithItsCostAndNotOneBelow)
{
    // Each cost is tried exactly and one below: 'd' with 1200 goes down to 0, and with 1199 it
    // keeps its 1199.
    struct row {
        char kind;
        int16_t cost;
    } rows[] = {{'d', 1200}, {'f', 1200}, {'g', 1200}, {'i', 1200}, {'e', 360}, {'h', 360}, {'j', 2700}};
    for (const row& r : rows)
        for (bool human : {true, false})
            for (int16_t energy : {r.cost, int16_t(r.cost - 1)}) {
                SCOPED_TRACE(std::string(1, r.kind) + (human ? " human " : " ai ") + std::to_string(energy));
                const uint32_t car = car_of(1, human, r.kind, energy);
                g_wr8(car + 1, 2); // a computer car drops only in this state
                log.lines.clear();
                trigger(car, human);
                const bool paid = energy >= r.cost;
                EXPECT_EQ(weapons(car, human).special_energy().get(), paid ? 0 : energy);
                // A refusal for lack of energy still uses up the trigger and starts the cooldown,
                // as a paid special does. It differs in the energy kept and, for a human car, in
                // the 46fca0 call.
                EXPECT_EQ(g_rd8(input(car, human)), 0);
                EXPECT_EQ(weapons(car, human).special_cooldown().get(), human ? 30 : 90);
                EXPECT_EQ(log.starting("46fca0"), human && !paid ? lines{"46fca0(1)"} : lines{});
                // The same car number serves all the runs, so the effects of a paid special are
                // taken back before the next one.
                weapons(car, human).invisible() = 0;
                g_wr8(car + (human ? 168u : 118u), 0);
                for (uint32_t i = 0; i < 4; i++)
                    g_wr32(SHIELD_RECORDS + 0x100 * i + 8, 0);
            }
}

// A kind letter past the table (a peer's replayed special can carry any
// byte): nothing goes off and nothing is paid; the trigger ends as a refused
// one does, and no guest byte outside the car's trigger input and weapon
// block changes.
TEST_F(Trigger, ALetterPastTheTableOnlyEndsTheTrigger)
{
    // Letters on both sides of the table's range are tried, and the two byte extremes; '\xff' is
    // negative where char is signed. The 3000 energy would pay for the dearest special, 2700, so
    // keeping it shows that the letter was refused and not the price.
    for (const char kind : {'a', 'c', 'l', 'z', '\0', '\xff'})
        for (bool human : {true, false}) {
            SCOPED_TRACE(std::to_string(int(uint8_t(kind))) + (human ? " human" : " ai"));
            const uint32_t car = car_of(0, human, kind, 3000);
            log.lines.clear();
            // Created after the car is set up, so the setup's own writes are not counted.
            const kit::write_watch watch;
            trigger(car, human);
            EXPECT_EQ(weapons(car, human).special_energy().get(), 3000);
            EXPECT_EQ(g_rd8(input(car, human)), 0);
            EXPECT_EQ(weapons(car, human).special_cooldown().get(), human ? 30 : 90);
            EXPECT_EQ(log.lines, lines{kit::call_line(human ? "45ae24" : "45ae2c", {0})});
            // The ranges leave out their end address: one input byte, and the 72 bytes of the
            // weapon block.
            EXPECT_EQ(watch.outside({{input(car, human), input(car, human) + 1},
                                     {weapons(car, human).address(), weapons(car, human).address() + 72}}),
                      "");
            weapons(car, human).special_cooldown() = 0;
        }
}

TEST_F(Trigger, TheEarlyReturnsLeaveTheTriggerAsItWas)
{
    // Unlike a refusal for too little energy, none of these starts a cooldown. Zero energy, a
    // running cooldown and kind 'k' leave the input byte set, so the trigger stays pending; a
    // frozen car loses it.
    struct row {
        const char* name;
        char kind;
        int16_t energy, cooldown;
        uint8_t frozen, input_after;
    } rows[] = {
        {"energy 0 keeps the trigger pending", 'd', 0, 0, 0, 1},
        {"cooling down", 'd', 3000, 1, 0, 1},
        {"no special", 'k', 3000, 0, 0, 1},
        {"frozen clears the trigger", 'd', 3000, 0, 1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const uint32_t car = car_of(1, true, r.kind, r.energy);
        // This has to follow car_of, which sets the cooldown to 0.
        weapons(car, true).special_cooldown() = r.cooldown;
        g_wr8(car + 167, r.frozen);
        log.lines.clear();
        trigger(car, true);
        EXPECT_EQ(g_rd8(input(car, true)), r.input_after);
        EXPECT_EQ(weapons(car, true).special_energy().get(), r.energy);
        EXPECT_EQ(weapons(car, true).special_cooldown().get(), r.cooldown);
        // Only the car's scene object is looked up.
        EXPECT_EQ(log.lines, lines{kit::call_line("45ae24", {1})});
    }
}

TEST_F(Trigger, TheLocalCarAnnouncesItsSpecialAndPostsItsMessage)
{
    // Logged arguments are in hex: the first d in 473568(d,64) is 13 and not the kind, which is
    // 64, the letter 'd'. Computer car 0 announces its special too, but makes no 436040 call.
    struct row {
        char kind;
        bool human;
        lines calls;
    } rows[] = {
        {'d', true, {"473568(d,64)", kit::call_line("444004", {car_human_at(0), 'd', 1}), "436040(33,0)"}},
        {'f', false, {"473568(d,66)", kit::call_line("444004", {car_ai_at(0), 'f', 0})}},
        {'h', true, {"473568(d,68)", kit::call_line("421920", {car_human_at(0), 1, 7, 1}), "436040(37,0)"}},
        {'i', true, {"473568(d,69)", "436040(39,0)"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        const uint32_t car = car_of(0, r.human, r.kind, 3000);
        log.lines.clear();
        trigger(car, r.human);
        lines calls;
        // Keeps the announcement, launch, spin and message calls in the order they were made and
        // drops the rest, such as sounds and lookups.
        for (const std::string& l : log.lines)
            for (const char* p : {"473568", "444004", "421920", "436040"})
                if (l.rfind(p, 0) == 0)
                    calls.push_back(l);
        EXPECT_EQ(calls, r.calls);
    }
}

TEST_F(Trigger, AShieldTakesTheFirstFreeRecordAndCostsTheSameWhenNoneIsFree)
{
    g_wr32(SHIELD_RECORDS + 8, 1); // record 0 in use
    const uint32_t car = car_of(2, true, 'g', 3000);
    trigger(car, true);
    // Entries pair with records by index: record 1 is the first free one, so entry 1 is filled
    // with the time, the owner, the car's scene object and the record's address.
    const uint32_t entry = SHIELD_ENTRIES + SHIELD_ENTRY_SIZE;
    EXPECT_EQ(g_rd8(car + 168), 1);
    EXPECT_EQ(g_rd32(SHIELD_RECORDS + 0x100 + 8), 1u);
    EXPECT_EQ(g_rd16(entry), 540);
    EXPECT_EQ(g_rd16(entry + 2), 2);
    EXPECT_EQ(g_rd32(entry + 4), OBJECTS + 0x800);
    EXPECT_EQ(g_rd32(entry + 8), SHIELD_RECORDS + 0x100);
    EXPECT_EQ(weapons(car, true).special_energy().get(), 1800);

    // A computer car leaves the owner word as it was.
    g_wr16(entry + SHIELD_ENTRY_SIZE + 2, 0x4444);
    // This one takes record 2, the next free.
    const uint32_t other = car_of(3, false, 'g', 3000);
    trigger(other, false);
    EXPECT_EQ(g_rd32(SHIELD_RECORDS + 0x200 + 8), 1u);
    EXPECT_EQ(g_rd16(entry + SHIELD_ENTRY_SIZE + 2), 0x4444);

    // Records 0 to 2 are in use by now. Record 3 is marked as well and then its pointer is
    // cleared, so the search must pass over a null pointer and find nothing.
    g_wr32(SHIELD_RECORDS + 0x300 + 8, 1);
    g_wr32(SHIELDS + 4 * 3, 0); // and an unloaded one
    const uint32_t late = car_of(4, true, 'g', 1200);
    trigger(late, true);
    EXPECT_EQ(g_rd8(late + 168), 0);
    // The full 1200 is paid although no shield was raised.
    EXPECT_EQ(weapons(late, true).special_energy().get(), 0);
    // A search that followed the null pointer would have written its in-use mark at address 0 + 8.
    EXPECT_EQ(g_rd32(8), 0u);
}

// Only the record's word +8 tells whether it is in use, not the bytes beside it.
TEST_F(Trigger, AShieldRecordIsFreeByItsWordAt8Alone)
{
    // Bytes 7 and 12 touch the word at 8 to 11 on either side, so a read that is shifted or too
    // wide would take record 0 for used.
    g_wr8(SHIELD_RECORDS + 7, 0xff);
    g_wr8(SHIELD_RECORDS + 12, 0xff);
    const uint32_t car = car_of(2, true, 'g', 3000);
    trigger(car, true);
    EXPECT_EQ(g_rd32(SHIELD_RECORDS + 8), 1u);
    EXPECT_EQ(g_rd32(SHIELD_ENTRIES + 8), SHIELD_RECORDS);
}

TEST_F(Trigger, AComputerCarDropsOnlyInState2AndInvisibilityNeedsAPlayingRound)
{
    const uint32_t car = car_of(1, false, 'e', 3000);
    // In state 1 the drop is refused: the energy stays, but the computer car's cooldown of 90
    // still starts.
    g_wr8(car + 1, 1);
    trigger(car, false);
    EXPECT_TRUE(log.starting("448118").empty());
    EXPECT_EQ(weapons(car, false).special_energy().get(), 3000);
    EXPECT_EQ(weapons(car, false).special_cooldown().get(), 90);

    round_over = 1;
    // 100 is far below the cost of 1200, so an energy test made first would have shown up as a
    // 46fca0 call.
    const uint32_t human = car_of(1, true, 'i', 100);
    trigger(human, true);
    EXPECT_TRUE(log.starting("46fca0").empty()); // refused before the energy test
    EXPECT_EQ(weapons(human, true).special_cooldown().get(), 30);
    EXPECT_EQ(weapons(human, true).invisible().get(), 0);

    round_over = 0;
    // The refused trigger started a cooldown and cleared the input, so both are set by hand for
    // the second try. It then pays 1200 of the 1500 and leaves 300.
    weapons(human, true).special_cooldown() = 0;
    weapons(human, true).special_energy() = 1500;
    g_wr8(input(human, true), 1);
    trigger(human, true);
    EXPECT_EQ(weapons(human, true).invisible().get(), 1);
    EXPECT_EQ(weapons(human, true).invisible_timer().get(), 360);
    EXPECT_EQ(weapons(human, true).special_energy().get(), 300);
}

TEST_F(Trigger, TheDropAndTheSpinSoundAtTheCar)
{
    for (auto [kind, sound, call] : {std::tuple{'e', 20u, "448118"}, std::tuple{'h', 16u, "421920"}}) {
        SCOPED_TRACE(kind);
        const uint32_t car = car_of(2, true, kind, 3000);
        const uint32_t pos = car_block_at(car, true, CAR_MOTION) + 32;
        log.lines.clear();
        trigger(car, true);
        EXPECT_EQ(log.starting(call).size(), 1u);
        EXPECT_EQ(log.starting("46f974"), lines{kit::call_line("46f974", {pos})});
        // 77 and 5 are the answers given for listener volume and pan, so the sound of another
        // human's car is placed by the listener.
        EXPECT_EQ(log.starting("46f8b0"), lines{kit::call_line("46f8b0", {sound, 77, 5, 99})});
    }
}

TEST_F(Trigger, TheSalvoFiresThreeColoredShotsAndAFreezeShot)
{
    const uint32_t car = car_of(2, true, 'j', 2700);
    // The owner passed with the shots comes from this word of the scene object, not from the car's
    // number 2.
    g_wr32(OBJECTS + 0x800 + 344, 3);
    trigger(car, true);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(log.starting("448de4").size(), 1u);
    // The second and third colored shots leave from mirrored mounts, 40 to either side of x =
    // 1000. The freeze shot leaves from the third's mount, 200 higher.
    const vec points[4] = {{1030, 2000, 408}, {1040, 2050, 310}, {960, 2050, 310}, {960, 2050, 510}};
    const uint32_t colours[4] = {SALVO_COLOURS[0], SALVO_COLOURS[1], SALVO_COLOURS[2], 7};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(shots[i].point, points[i]) << i;
        EXPECT_EQ(shots[i].owner, 3u) << i;
        EXPECT_EQ(shots[i].target, target) << i;
        EXPECT_EQ(shots[i].colour, colours[i]) << i;
    }
    // Another human car's salvo sounds where the freeze shot leaves.
    EXPECT_EQ(log.starting("46f8b0"), lines{kit::call_line("46f8b0", {13, 77, 5, 99})});
    EXPECT_EQ(weapons(car, true).special_cooldown().get(), 30);
}

TEST_F(Trigger, AShotWithoutASlotKeepsTheUnmirroredMountAndTheHeight)
{
    // The second shot finds no slot, so the mount is not mirrored and the third shot leaves from x
    // = 1040 again. The third succeeds, so the freeze shot is still raised from 310 to 510.
    failing_shot = 1;
    const uint32_t car = car_of(0, false, 'j', 2700);
    g_wr8(car + 50, 0);
    trigger(car, false);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[2].point, (vec{1040, 2050, 310}));
    EXPECT_EQ(shots[3].point, (vec{1040, 2050, 510}));
    EXPECT_TRUE(log.starting("46f8b0").empty()); // a silent computer car 0

    // failing_shot counts from the start of the list, so the list must be emptied before the next
    // salvo.
    shots.clear();
    // Now the third shot fails: the mount was already mirrored to x = 960 after the second, but
    // the freeze shot stays at height 310. The salvo goes on to its fourth shot either way.
    failing_shot = 2;
    const uint32_t local = car_of(0, true, 'j', 2700);
    trigger(local, true);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[3].point, (vec{960, 2050, 310}));
    // For the local car the volume and pan words are 0, not the listener's 77 and 5.
    EXPECT_EQ(log.starting("46f8b0"), lines{kit::call_line("46f8b0", {13, 0, 0, 99})});
}

} // namespace
} // namespace special_trigger_test
