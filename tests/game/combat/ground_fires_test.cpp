/*
 * Checks the update that runs fires burning on the ground and the burning of cars. A fire ages,
 * and once it is old enough it sets cars in reach alight, hits nearby actors and lights nearby
 * markers; at the end of its life it is switched off and its sprites are cleared. The same update
 * then moves on the burn time of burning cars and takes their health. The fixture answers the
 * called functions from its own members and from areas of guest memory, starting with nothing near
 * the fire. Tests place a fire and bring objects into reach, then call update() and compare the
 * results.
 */
#include "game/cars/car_record.h"
#include "game/guest/fields.h"
#include "game/combat/flame.h"
#include "game/combat/ground_fires.h"
#include "game/combat/projectile_hits.h"
#include "game/cars/weapon_block.h"
#include "game/cars/weapon_pools.h"
#include "kit/calls.h"
#include "kit/cars.h"
#include "kit/host.h"
#include "kit/signed_fields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_combat_cb2();

namespace ground_fires_test {
namespace {

// The burning control byte and the computer car's in-range byte.
constexpr uint32_t CTL_BURNING = 26, AI_IN_RANGE = 50;

using kit::call_line;
using namespace cbg;

constexpr uint32_t UPDATE = 0x44a59c, OBJECTS = 0x700000, ACTOR_TABLE = 0x710000, ACTOR_OBJECT_AT = 0x720000,
                   MARKERS = 0x730000, SPRITE_AT = 0x740000;
constexpr int32_t FX = 10000, FY = 20000, FZ = 0;

struct Fires : kit::guest_process {
    kit::call_log log;
    // Counts and results handed to the update. A random value of 0 is one that costs a burning car
    // health, so health falls on each tick unless a test changes it.
    uint32_t humans = 1, ais = 1, ticks = 1, rand_value = 0;
    // One entry per actor hit: the actor's number, then the three words of the vector passed with
    // it.
    std::vector<std::vector<int32_t>> actor_hits;

    Fires()
    {
        bind({rt_bind_combat_cb2});
        const std::pair<uint32_t, const char*> callees[] = {{gf::carsys_human_count, "human_count"},
                                                            {gf::carsys_ai_count, "ai_count"},
                                                            {gf::carsys_human_object, "human_object"},
                                                            {gf::carsys_human_get, "human_get"},
                                                            {gf::ai_car_object, "ai_object"},
                                                            {gf::carsys_ai_get, "ai_get"},
                                                            {gf::carsys_target_actors, "actors"},
                                                            {gf::carsys_flame_marker, "marker"},
                                                            {gf::frame_ticks, "ticks"},
                                                            {gf::crt_rand, "rand"},
                                                            {gf::fx_flame5, "flame5"},
                                                            {gf::target_actor_hit, "actor_hit"},
                                                            {gf::fx_flame_pair, "flame_pair"},
                                                            {gf::fx_explosion16, "expl16"},
                                                            {gf::game_get_event_type, "event_type"},
                                                            {gf::clut_anim_start_sweep, "sweep"}};
        for (auto [address, name] : callees)
            kit::stand_in_anyway(log, address, name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "human_count")
                return humans;
            if (name == "ai_count")
                return ais;
            // Scene objects are kept 0x400 apart, with the computer cars 0x4000 above the human
            // ones. object() below uses the same sums, and the two must stay in step.
            if (name == "human_object")
                return OBJECTS + 0x400 * w[0];
            if (name == "ai_object")
                return OBJECTS + 0x4000 + 0x400 * w[0];
            if (name == "human_get")
                return car_human_at(int(w[0]));
            if (name == "ai_get")
                return car_ai_at(int(w[0]));
            if (name == "actors")
                return ACTOR_TABLE;
            if (name == "marker")
                return MARKERS + 20 * w[0];
            if (name == "ticks")
                return ticks;
            if (name == "rand")
                return rand_value;
            if (name == "flame5")
                return SPRITE_AT;
            if (name == "actor_hit")
                actor_hits.push_back({int32_t(w[0]), g_s32(w[1]), g_s32(w[1] + 4), g_s32(w[1] + 8)});
            return 0;
        };
        // A kind of -1 marks an actor record as empty. Zero is a real kind, so a record that was
        // merely cleared would count as an actor.
        for (uint32_t a = 0; a < uint32_t(ACTORS); a++)
            target_actor(ACTOR_TABLE + 76 * a).kind() = -1;
        for (uint32_t n = 1; n <= 3; n++)
            g_put32(MARKERS + 20 * n + 8, -100000);
        // Both counted cars start 100000 away, because the update looks at them in all tests,
        // including those about actors or markers.
        object(true, 0, 100000);
        object(false, 0, 100000);
    }
    // Writes an active fire at the fixed spot with the given age. Tests that need no waiting use
    // 30, which is past the age at which a fire begins to burn things.
    static void fire(int i, int16_t age)
    {
        const ground_fire f = guest::element<ground_fire>(0x4ff308, i);
        f.active() = 1;
        f.age() = age;
        f.position()[0] = FX;
        f.position()[1] = FY;
        f.position()[2] = FZ;
        // The third of the five sprites is left null, so clearing the sprites of a finished fire
        // has to step over an empty entry.
        for (uint32_t k = 0; k < 5; k++)
            f.sprites()[k] = k == 2 ? 0 : SPRITE_AT + 0x40 * k;
    }
    // The car's scene object dx away from the fire along x.
    static void object(bool human, int i, int32_t dx)
    {
        const uint32_t o = OBJECTS + (human ? 0 : 0x4000) + 0x400 * uint32_t(i);
        g_put32(o + 232, FX + dx);
        g_put32(o + 232 + 4, FY);
        g_put32(o + 232 + 8, FZ);
    }
    // Reads the burning byte of the first car of either kind; a test about another car has to read
    // it itself.
    static bool burning(bool human)
    {
        return car_record{human ? car_human_at(0) : car_ai_at(0), human}.controls().byte(CTL_BURNING) != 0;
    }
    static void update() { rt_call(UPDATE, nullptr, 0); }
};

// The fire records, their lives and reaches and the fields of cars and actors
// they touch, pinned whole.
TEST(FireLayout, TheRecordsReachesAndFieldsWhole)
{
    // The record accessors are built on the real address of the fires, so the expected values are
    // that address plus the offset. Both sides are written out separately, so changing a constant
    // in the header fails here.
    const std::pair<int64_t, int64_t> fields[] = {
        {FIRES, 0x4ff308}, {ground_fire::size, 40}, {COUNT, 30}, {SPRITES, 5}, {ACTORS, 6},
        {ground_fire(0x4ff308).active().address(), 0x4ff308}, {ground_fire(0x4ff308).age().address(), 0x4ff308 + 4},
        {ground_fire(0x4ff308).position().address(), 0x4ff308 + 8}, {ground_fire(0x4ff308).sprites().address(), 0x4ff308 + 20},
        {fx_sprite_record(0).passes().address(), 12}, {LIFE, 299}, {FRESH, 20}, {HUMAN_REACH, 199}, {AI_REACH, 279},
        {REACH, 279}, {BURN_TIME, 299}, {LOWEST_HEALTH, 5}, {target_actor::size, 76},
        {target_actor(0x1000).kind().address(), 0x1000 + 4}, {target_actor(0x1000).object().address(), 0x1000 + 72},
        {HIT_VECTOR, 0x4e6a5c}, {AI_IN_RANGE, 50},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(Fires, AFireLives300TicksAndBurnsNothingForItsFirst21)
{
    fire(0, 0);
    object(true, 0, 0);
    // The age goes up before it is judged: after 20 updates it is 20 and the car is still spared,
    // and the 21st makes it 21, above FRESH.
    for (int tick = 1; tick <= 20; tick++)
        update();
    EXPECT_FALSE(burning(true));
    update();
    EXPECT_TRUE(burning(true));
    for (int tick = 22; tick <= 299; tick++)
        update();
    // At age 299 the fire is still active. The next update takes it to 300, past LIFE, and ends
    // it.
    EXPECT_EQ(g_rd8(FIRES + 0), 1);
    // The second sprite is used because the car, now burning, holds the first one. The 9 must fall
    // to 0 when the fire ends.
    g_wr16(SPRITE_AT + 0x40 + 12, 9);
    update();
    EXPECT_EQ(g_rd8(FIRES + 0), 0);
    EXPECT_EQ(g_rd16(SPRITE_AT + 0x40 + 12), 0);
}

TEST_F(Fires, HumanCarsCatchWithin199AndComputerCarsWithin279)
{
    // The limits are inclusive and differ by kind. The human case at -200 also shows that the
    // distance counts on either side of the fire.
    const struct {
        bool human;
        int32_t dx;
        bool burns;
    } cases[] = {{true, 199, true}, {true, -200, false}, {false, 279, true}, {false, 280, false}};
    for (const auto& c : cases) {
        const car_record v{c.human ? car_human_at(0) : car_ai_at(0), c.human};
        v.controls().byte(CTL_BURNING) = 0;
        // The 50 is an old burn time. Catching fire has to reset it, or the burn would be cut
        // short by that much.
        g_put16(v.stats().address() + 34, 50);
        // Both cars are moved away first, so that the car left near by the row before cannot catch
        // fire in this one.
        object(true, 0, 100000);
        object(false, 0, 100000);
        object(c.human, 0, c.dx);
        fire(0, 30);
        log.lines.clear();
        update();
        EXPECT_EQ(burning(c.human), c.burns) << c.human << " " << c.dx;
        if (c.burns) {
            EXPECT_EQ(g_s16(v.stats().address() + 34), 1); // from 0, then one tick of burning
            EXPECT_EQ(weapon_block(v.weapons()).burn_sprite().get(), SPRITE_AT);
            EXPECT_EQ(log.starting("flame5("),
                      std::vector<std::string>{call_line("flame5", {v.motion().address() + 32, 1})});
        }
    }
}

// The reach holds in height as on the ground: a fire 1000 up sets alight a
// car 199 above it, not one 200 above it or one on the ground below it.
TEST_F(Fires, AFireReachesAsFarUpAsAcross)
{
    const struct {
        int32_t car_z;
        bool burns;
    } cases[] = {{1199, true}, {1200, false}, {0, false}};
    for (const auto& c : cases) {
        const car_record v{car_human_at(0), true};
        v.controls().byte(CTL_BURNING) = 0;
        object(true, 0, 0);
        // Has to follow object(), which puts the car at the height of the ground.
        g_put32(OBJECTS + 232 + 8, c.car_z);
        fire(0, 30);
        // Raises the fire after fire() has placed it at height 0; the third word of the position
        // is at +16 of the record.
        g_put32(FIRES + 8 + 8, 1000);
        update();
        EXPECT_EQ(burning(true), c.burns) << c.car_z;
    }
}

// Who a fire spares: control bytes 14 (human cars only), 33 and 35, and a
// human car holding input 3 with a reserve above 49. Control bytes at +154
// (human) and +104 (computer), input byte 3 at +207, the reserve at +2170.
TEST_F(Fires, TheSparedCarsDoNotCatchFire)
{
    const struct {
        bool human;
        int control; // a control byte set, or -1
        uint8_t input;
        int16_t reserve;
        // Rows with byte 34 set do burn, which separates it from its neighbours 33 and 35. Byte 14
        // guards a human car but not a computer one, and a reserve of 200 is no help while input 3
        // is off.
        bool burns;
    } cases[] = {
        {true, -1, 0, 200, true},  {true, 14, 0, 0, false}, {true, 33, 0, 0, false}, {true, 35, 0, 0, false},
        {true, -1, 1, 50, false},  {true, -1, 1, 49, true}, {true, 34, 0, 0, true},  {false, -1, 0, 0, true},
        {false, 14, 0, 0, true},   {false, 33, 0, 0, false}, {false, 35, 0, 0, false}, {false, 34, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.human << " control " << c.control << " input " << int(c.input) << " reserve "
                                        << c.reserve);
        // The control bytes are reached by plain offsets instead of car_record, so a wrong offset
        // in the accessors cannot hide itself by being wrong on both sides.
        const uint32_t car = c.human ? car_human_at(0) : car_ai_at(0), ctl = car + (c.human ? 154 : 104);
        // Byte 26 is the burning byte. Left set by an earlier row, it would pass for a car that
        // caught fire in this one.
        for (uint32_t b : {14u, 26u, 33u, 34u, 35u})
            g_wr8(ctl + b, 0);
        if (c.control >= 0)
            g_wr8(ctl + uint32_t(c.control), 1);
        if (c.human) {
            g_wr8(car + 207, c.input);
            g_wr16(car + 2170, uint16_t(c.reserve));
        }
        object(true, 0, 100000);
        object(false, 0, 100000);
        object(c.human, 0, 0);
        fire(0, 30);
        update();
        EXPECT_EQ(g_rd8(ctl + 26), c.burns ? 1u : 0u);
    }
}

TEST_F(Fires, ABurningCarBurns300TicksAndNeverBelowHealth5)
{
    const car_record h{car_human_at(0), true}, a{car_ai_at(0), false};
    for (const car_record* v : {&h, &a}) {
        v->controls().byte(CTL_BURNING) = 1;
        g_put16(v->stats().address() + 34, 0);
        weapon_block(v->weapons()).burn_sprite() = uint32_t(SPRITE_AT);
    }
    // These settings let the burn cost health: the word at +476 for the human car and the in-range
    // byte for the computer car. Healths of 8 and 7 are soon down to the floor of 5.
    g_put32(car_human_at(0) + 476, 1);
    g_put32(car_human_at(0) + 472, 8);
    g_put32(car_ai_at(0) + 1420, 7);
    g_wr8(car_ai_at(0) + AI_IN_RANGE, 1);
    g_wr16(SPRITE_AT + 12, 40);
    // A fire under both cars does not start their burn time again.
    fire(0, 100);
    object(true, 0, 0);
    object(false, 0, 0);
    for (int tick = 1; tick <= 299; tick++)
        update();
    // With 299 ticks that each could take one health, a missing floor would have sent both values
    // well below zero.
    EXPECT_EQ(g_s32(car_human_at(0) + 472), 5);
    EXPECT_EQ(g_s32(car_ai_at(0) + 1420), 5);
    EXPECT_TRUE(burning(true));
    EXPECT_TRUE(burning(false));
    update();
    EXPECT_FALSE(burning(true));
    EXPECT_FALSE(burning(false));
    EXPECT_EQ(g_rd16(SPRITE_AT + 12), 0);
    // Going out does not clear the pointer in the weapon block; it still holds the old sprite.
    EXPECT_EQ(weapon_block(h.weapons()).burn_sprite().get(), SPRITE_AT);
}

TEST_F(Fires, OnlyDrawnNumbersWithLowBitsClearBurnHealth)
{
    const car_record h{car_human_at(0), true}, a{car_ai_at(0), false};
    h.controls().byte(CTL_BURNING) = 1;
    a.controls().byte(CTL_BURNING) = 1;
    g_put32(car_human_at(0) + 472, 50);
    g_put32(car_ai_at(0) + 1420, 50);
    // Values 4, 8 and 0 have their two low bits clear and cost one health; 5 does not. Health
    // carries over from row to row, so 50 goes to 49, stays there for 5, and so on. The last
    // column shows a difference between the kinds: a human car with its word at 0 draws no number,
    // while a computer car out of range draws one and just loses nothing.
    const struct {
        int32_t human_burns;
        uint8_t ai_damageable;
        uint32_t rand;
        int32_t human_health, ai_health;
        size_t draws;
    } cases[] = {{1, 1, 4, 49, 49, 2}, {1, 1, 5, 49, 49, 2}, {0, 1, 8, 49, 48, 1}, {1, 0, 0, 48, 48, 2}};
    for (const auto& c : cases) {
        log.lines.clear();
        g_put32(car_human_at(0) + 476, c.human_burns);
        g_wr8(car_ai_at(0) + AI_IN_RANGE, c.ai_damageable);
        // Sets the burn times back so that the cars are equally early in their burn in each row.
        g_put16(h.stats().address() + 34, 0);
        g_put16(a.stats().address() + 34, 0);
        rand_value = c.rand;
        update();
        EXPECT_EQ(g_s32(car_human_at(0) + 472), c.human_health) << c.rand;
        EXPECT_EQ(g_s32(car_ai_at(0) + 1420), c.ai_health) << c.rand;
        EXPECT_EQ(log.starting("rand(").size(), c.draws);
    }
}

TEST_F(Fires, AFireHitsNearActorsAndLightsNearMarkers)
{
    // Three different values, one of them negative, show that the vector reaches the hit in order
    // and with its sign.
    g_put32(HIT_VECTOR, 7);
    g_put32(HIT_VECTOR + 4, -8);
    g_put32(HIT_VECTOR + 8, 9);
    for (uint32_t a : {1u, 4u}) {
        g_put16(ACTOR_TABLE + 76 * a + 4, 3);
        g_wr32(ACTOR_TABLE + 76 * a + 72, ACTOR_OBJECT_AT + 0x400 * a);
    }
    // Actor 1 stands at the limit of 279 and is hit. Actor 4, one unit further out along y, is
    // not.
    g_put32(ACTOR_OBJECT_AT + 0x400 + 232, FX + 279);
    g_put32(ACTOR_OBJECT_AT + 0x400 + 232 + 4, FY);
    g_put32(ACTOR_OBJECT_AT + 0x1000 + 232, FX);
    g_put32(ACTOR_OBJECT_AT + 0x1000 + 232 + 4, FY + 280);
    // The record just past the six actors is no actor, though it stands in the fire.
    g_put16(ACTOR_TABLE + 76 * 6 + 4, 3);
    g_wr32(ACTOR_TABLE + 76 * 6 + 72, ACTOR_OBJECT_AT + 0x1800);
    g_put32(ACTOR_OBJECT_AT + 0x1800 + 232, FX);
    g_put32(ACTOR_OBJECT_AT + 0x1800 + 232 + 4, FY);
    // Marker 1 is 279 short of the fire along y, so the limit holds in the negative direction too.
    g_put32(MARKERS + 20 + 8, FX);
    g_put32(MARKERS + 20 + 8 + 4, FY - 279);
    g_put32(MARKERS + 20 + 8 + 8, FZ);
    fire(0, 30);
    update();
    EXPECT_EQ(actor_hits, (std::vector<std::vector<int32_t>>{{1, 7, -8, 9}}));
    EXPECT_EQ(g_rd32(MARKERS + 20), 1u);
    EXPECT_EQ(log.starting("sweep("), std::vector<std::string>{call_line("sweep", {5100, 1, 2})});
}

// A fire touches only the counted cars, and the actors from the first: with
// one car of each kind counted, a second human car in the fire does not catch
// fire and a second computer car already burning does not burn on; actor 0
// in the fire is hit.
TEST_F(Fires, OnlyTheCountedCarsAndEveryActorFromTheFirstAreTouched)
{
    // The second car of each kind stands right in the fire, so only the counts of 1 keep the
    // update from touching it.
    object(true, 1, 0);
    object(false, 1, 0);
    const car_record h1{car_human_at(1), true}, a1{car_ai_at(1), false};
    h1.controls().byte(CTL_BURNING) = 0;
    a1.controls().byte(CTL_BURNING) = 1;
    // A car that burned on would have its time raised to 8 by the update.
    g_put16(a1.stats().address() + 34, 7);
    g_put32(HIT_VECTOR, 1);
    g_put32(HIT_VECTOR + 4, 2);
    g_put32(HIT_VECTOR + 8, 3);
    // Kind 0 in record 0 is the lowest valid pair, and it must be treated as an actor like any
    // other.
    g_put16(ACTOR_TABLE + 4, 0);
    g_wr32(ACTOR_TABLE + 72, ACTOR_OBJECT_AT);
    g_put32(ACTOR_OBJECT_AT + 232, FX);
    g_put32(ACTOR_OBJECT_AT + 232 + 4, FY);
    g_put32(ACTOR_OBJECT_AT + 232 + 8, FZ);
    fire(0, 30);
    update();
    EXPECT_EQ(h1.controls().byte(CTL_BURNING).get(), 0);
    EXPECT_EQ(g_s16(a1.stats().address() + 34), 7);
    EXPECT_EQ(actor_hits, (std::vector<std::vector<int32_t>>{{0, 1, 2, 3}}));
}

} // namespace
} // namespace ground_fires_test
