#include "game/cars/car.h"
#include "game/combat/blast.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_combat_a();

namespace blast_test {
namespace {

using kit::call_line;

// The address of the routine under test, then the places in guest memory where the fixture keeps
// the point, the two pools and the actors' objects.
constexpr uint32_t AREA = 0x449f10, POINT = 0x720000, POOL = 0x730000, ACTORS = 0x740000, ACTOR_OBJECTS = 0x750000;
constexpr int32_t X = 10000, Y = 20000, Z = 300;

struct AreaDamage : kit::guest_process {
    kit::call_log log;
    uint32_t humans = 0, ais = 0;
    std::vector<std::vector<int32_t>> explosions, actor_hits;

    AreaDamage()
    {
        bind({rt_bind_combat_a});
        const struct {
            uint32_t a;
            const char* name;
        } callees[] = {{gf::carsys_human_count, "human_count"}, {gf::carsys_human_get, "human_get"},
                       {gf::carsys_ai_count, "ai_count"},       {gf::carsys_ai_get, "ai_get"},
                       {gf::car_spin_hit, "spin"},           {gf::carsys_object_id, "object_id"},
                       {gf::car_damage, "damage"},           {gf::fx_explosion16, "explosion"},
                       {gf::target_pool_get, "pool"},           {gf::target_damage, "target_damage"},
                       {gf::carsys_target_actors, "actors"},           {gf::target_actor_hit, "actor_hit"}};
        for (const auto& c : callees)
            log.stand_in(c.a, c.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            const auto vec = [](uint32_t a) {
                return std::vector<int32_t>{int32_t(g_rd32(a)), int32_t(g_rd32(a + 4)), int32_t(g_rd32(a + 8))};
            };
            if (name == "human_count")
                return humans;
            if (name == "ai_count")
                return ais;
            if (name == "human_get")
                return car_human_at(int(w[0]));
            if (name == "ai_get")
                return car_ai_at(int(w[0]));
            // Gives each car its own id: human car 0 gets 0x50 and AI car 1 gets 0x41.
            if (name == "object_id")
                return 0x40 + w[0] + (w[1] ? 0x10 : 0);
            if (name == "pool")
                return POOL;
            if (name == "actors")
                return ACTORS;
            if (name == "explosion")
                explosions.push_back(vec(w[0]));
            if (name == "actor_hit")
                actor_hits.push_back(vec(w[1]));
            return 0;
        };
        g_wr32(POINT, uint32_t(X));
        g_wr32(POINT + 4, uint32_t(Y));
        g_wr32(POINT + 8, uint32_t(Z));
        // The six actor records are 76 bytes apart. Those left at 0xffff are not expected to be
        // hit; a test writes 0 here to put an actor in play.
        for (uint32_t a = 0; a < 6; a++)
            g_wr16(ACTORS + 76 * a + 4, 0xffff);
    }
    // A car dx, dy, dz world units from the point.
    static uint32_t car(bool human, int i, int32_t dx, int32_t dy, int32_t dz, bool ctl10 = false, uint8_t state = 0)
    {
        const uint32_t c = human ? car_human_at(i) : car_ai_at(i);
        const uint32_t m = car_block_at(c, human, CAR_MOTION);
        g_wr32(m + 32, uint32_t(X + dx));
        g_wr32(m + 36, uint32_t(Y + dy));
        g_wr32(m + 40, uint32_t(Z + dz));
        // Both bytes are written on each call, so a car placed again for a new case keeps nothing
        // from the last one.
        g_wr8(car_block_at(c, human, CAR_CONTROLS) + 10, ctl10 ? 1 : 0);
        g_wr8(car_block_at(c, human, CAR_STATS) + 5, state);
        return c;
    }
    static void blast(uint32_t attacker, uint32_t wide)
    {
        const uint32_t w[3] = {POINT, attacker, wide};
        rt_call(AREA, w, 3);
    }
    // The parenthesis ends the name, so that a longer name with the same beginning does not match.
    std::vector<std::string> of(const std::string& name) const { return log.starting(name + "("); }
};

TEST_F(AreaDamage, CarsWithinTheRadiusAreSpunAndDamaged)
{
    // Damage starts at 25, or 50 with ctl10 set, and loses a quarter of the distance rounded down:
    // 74 / 4 = 18 leaves 7, and 99 / 4 = 24 leaves 26 or 1. The radius itself is outside, at 75
    // units normally and 100 when wide. A wide word of 0x10000 still counts as normal, and state 4
    // spares a car even at the point.
    const struct {
        int32_t units; // distance in blast units along one axis
        uint32_t wide;
        bool ctl10;
        uint8_t state;
        int32_t damage; // 0: not hit
    } cases[] = {
        {74, 0, false, 0, 25 - 18}, {75, 0, false, 0, 0},  {75, 0x10000, false, 0, 0}, {99, 1, true, 0, 26},
        {99, 1, false, 0, 1},       {100, 1, true, 0, 0},  {0, 0, true, 0, 50},        {0, 0, true, 4, 0},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        humans = 1;
        ais = 0;
        // The car is moved straight down, so these cases also show that height counts towards the
        // distance.
        const uint32_t car0 = car(true, 0, 0, 0, -8 * c.units, c.ctl10, c.state);
        blast(0x8000, c.wide);
        if (c.damage == 0) {
            EXPECT_TRUE(of("spin").empty()) << c.units << " " << c.wide;
            EXPECT_TRUE(of("damage").empty()) << c.units;
            EXPECT_TRUE(of("explosion").empty()) << c.units;
            continue;
        }
        EXPECT_EQ(of("spin"), std::vector<std::string>{call_line("spin", {car0, 1, 5, 0})}) << c.units;
        // The attacker is passed on as a signed 16-bit number, so 0x8000 arrives as 0xffff8000.
        EXPECT_EQ(of("damage"), std::vector<std::string>{call_line(
                                    "damage", {0x50, uint32_t(c.damage), 0x4e6a38, 2, 0xffff8000})})
            << c.units << " " << c.wide;
    }
}

TEST_F(AreaDamage, HumanCarsComeFirstAndTheExplosionSitsAboveTheCar)
{
    humans = 2;
    ais = 2;
    car(true, 0, 0, 0, 0);
    // 5000 world units are 625 blast units, far outside either radius.
    car(true, 1, 5000, 0, 0); // far away
    // This car is 2 and 1 units off, a distance of about 2.2. A quarter of that rounds down to 0,
    // so it takes the full 25.
    const uint32_t a1 = car(false, 1, 16, -8, 0);
    car(false, 0, 0, 0, 0, false, 4);
    blast(3, 0);
    // Ids are looked up only for the two cars that are hit, the human one first.
    EXPECT_EQ(of("object_id"), (std::vector<std::string>{call_line("object_id", {0, 1}), call_line("object_id", {1, 0})}));
    EXPECT_EQ(of("spin").back(), call_line("spin", {a1, 0, 5, 0}));
    EXPECT_EQ(of("damage").back(), call_line("damage", {0x41, 25, 0x4e6a38, 2, 3}));
    EXPECT_EQ(explosions, (std::vector<std::vector<int32_t>>{{X, Y, Z + 200}, {X + 16, Y - 8, Z + 200}}));
}

TEST_F(AreaDamage, DestructiblesAndActorsUseTheFixedNearRadius)
{
    // Fills one 20-byte pool record, placed along the x axis from the point.
    const auto target = [](uint32_t t, int16_t object, int16_t kind, int16_t hp, int32_t units) {
        const uint32_t e = POOL + 20 * t;
        g_wr16(e, uint16_t(object));
        g_wr16(e + 2, uint16_t(kind));
        g_wr16(e + 4, uint16_t(hp));
        g_wr32(e + 8, uint32_t(X + 8 * units));
        g_wr32(e + 12, uint32_t(Y));
        g_wr32(e + 16, uint32_t(Z));
    };
    // The near radius is 50 although the blast below is wide: 49 is hit on either side and 50 is
    // not. Target 2 lies on the point but has no hp and is passed over. Target 49 shows that the
    // search gets as far as that record.
    target(0, 7, 2, 10, 49);
    target(1, 8, 2, 10, 50);
    target(2, 9, 3, 0, 0);
    target(49, 11, 1, 1, -49);
    // An actor's position is not in its record but in the object that +72 points to, at +232 to
    // +240.
    const auto actor = [](uint32_t a, int32_t units) {
        g_wr16(ACTORS + 76 * a + 4, 0);
        g_wr32(ACTORS + 76 * a + 72, ACTOR_OBJECTS + 0x200 * a);
        g_wr32(ACTOR_OBJECTS + 0x200 * a + 232, uint32_t(X));
        g_wr32(ACTOR_OBJECTS + 0x200 * a + 236, uint32_t(Y + 8 * units));
        g_wr32(ACTOR_OBJECTS + 0x200 * a + 240, uint32_t(Z));
    };
    actor(1, 49);
    actor(2, 50);
    actor(5, 0);
    // Recognisable numbers, which must be what the pointer given to actor_hit leads to.
    g_wr32(cba::HIT_VECTOR, 1);
    g_wr32(cba::HIT_VECTOR + 4, 2);
    g_wr32(cba::HIT_VECTOR + 8, 3);
    blast(0, 1);
    // Both targets take the full 25 at 49 units, so distance does not reduce the damage here as it
    // does for cars.
    EXPECT_EQ(of("target_damage"), (std::vector<std::string>{call_line("target_damage", {7, 2, 25}),
                                                               call_line("target_damage", {11, 1, 25})}));
    const std::vector<std::string> hits = of("actor_hit");
    ASSERT_EQ(hits.size(), 2u);
    // The second word is an address, so only the actor's number is compared here and the vector
    // behind it is checked below.
    EXPECT_EQ(hits[0].rfind("actor_hit(1,", 0), 0u);
    EXPECT_EQ(hits[1].rfind("actor_hit(5,", 0), 0u);
    EXPECT_EQ(actor_hits, (std::vector<std::vector<int32_t>>(2, {1, 2, 3})));
}

} // namespace
} // namespace blast_test
