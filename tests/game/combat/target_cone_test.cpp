#include "game/cars/car.h"
#include "game/combat/target_cone.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_combat_b();

namespace target_cone_test {
namespace {

constexpr uint32_t FRONT = 0x448de4, REAR = 0x449048, OUT = 0x720000;
// Objects lie 0x200 bytes apart, so 128 human objects fit before they would run into the computer
// cars' objects.
constexpr uint32_t HUMAN_OBJECTS = 0x700000, AI_OBJECTS = 0x710000;

struct car_at {
    int32_t x, y, z, health;
    // When false, the object lookup answers 0 for this car, although place() still writes its
    // position and health.
    bool has_object = true;
};

uint32_t human_object(uint32_t i) { return HUMAN_OBJECTS + 0x200 * i; }
uint32_t ai_object(uint32_t i) { return AI_OBJECTS + 0x200 * i; }

struct TargetPicking : kit::guest_process {
    kit::call_log log;
    std::vector<car_at> humans, ais;
    uint32_t singleplayer = 1;

    TargetPicking()
    {
        bind({rt_bind_combat_b});
        log.stand_in(gf::is_singleplayer, "single");
        log.stand_in(gf::carsys_human_object, "human_object");
        log.stand_in(gf::ai_car_object, "ai_object");
        log.stand_in(gf::carsys_ai_count, "ai_count");
        log.stand_in(gf::carsys_ai_get, "ai_get");
        log.stand_in(gf::carsys_human_count, "human_count");
        log.stand_in(gf::carsys_human_get, "human_get");
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            // The first argument word is the car index; calls without arguments, such as the
            // counts, take 0 here.
            const uint32_t i = w.empty() ? 0 : w[0];
            if (name == "single")
                return singleplayer;
            if (name == "ai_count")
                return uint32_t(ais.size());
            if (name == "human_count")
                return uint32_t(humans.size());
            if (name == "ai_get")
                return car_ai_at(int(i));
            if (name == "human_get")
                return car_human_at(int(i));
            // An index past the list still gets an address; 0 is answered for a listed car without
            // an object.
            if (name == "ai_object")
                return i < ais.size() && !ais[i].has_object ? 0 : ai_object(i);
            if (name == "human_object")
                return i < humans.size() && !humans[i].has_object ? 0 : human_object(i);
            return 0;
        };
    }
    // Places the cars; every object faces along +y (an identity matrix).
    void place()
    {
        // Of the nine matrix words, k = 0, 4 and 8 form the diagonal, where 4096 stands for one.
        const auto put = [](uint32_t o, const car_at& c) {
            for (uint32_t k = 0; k < 9; k++)
                g_wr32(o + 176 + 4 * k, k % 4 == 0 ? 4096 : 0);
            g_wr32(o + 232, uint32_t(c.x));
            g_wr32(o + 232 + 4, uint32_t(c.y));
            g_wr32(o + 232 + 8, uint32_t(c.z));
        };
        for (uint32_t i = 0; i < humans.size(); i++) {
            put(human_object(i), humans[i]);
            // Health sits at a different offset in the two kinds of record: 472 for a human car,
            // 1420 for a computer car.
            g_wr32(car_human_at(int(i)) + 472, uint32_t(humans[i].health));
        }
        for (uint32_t i = 0; i < ais.size(); i++) {
            put(ai_object(i), ais[i]);
            g_wr32(car_ai_at(int(i)) + 1420, uint32_t(ais[i].health));
        }
    }
    static uint32_t pick(bool rear, uint32_t id, bool human)
    {
        // The marker tells a picker that stores 0 for no target from one that leaves the word
        // alone.
        g_wr32(OUT, 0xdeadbeef);
        const uint32_t w[3] = {id, OUT, human ? 1u : 0u};
        rt_call(rear ? REAR : FRONT, w, 3);
        return g_rd32(OUT);
    }
};

// A target is reported as the address of its position inside the object, so H(1) is 0x700000 +
// 0x200 + 232 = 0x7002e8.
uint32_t H(uint32_t i) { return human_object(i) + 232; }
uint32_t A(uint32_t i) { return ai_object(i) + 232; }

TEST_F(TargetPicking, TheNearestCarInTheConeIsPicked)
{
    const car_at shooter = {1000, 1000, 0, 100};
    // From the shooter at (1000, 1000), a car at (1100, 1100) is 100 aside and 100 ahead, just
    // inside; one more aside, 101 against 100, falls out. The distance ahead must lie between 12
    // and 8000, so y = 9001, which is 8001 ahead, is refused.
    const struct {
        const char* what;
        bool rear;
        std::vector<car_at> humans; // human 0 is the shooter
        std::vector<car_at> ais;
        uint32_t want;
    } cases[] = {
        {"computer cars take precedence", false, {shooter, {1000, 1020, 0, 100}}, {{1000, 8000, 0, 100}}, A(0)},
        {"the cone's edge is inside", false, {shooter}, {{1100, 1100, 0, 100}}, A(0)},
        {"just outside the edge", false, {shooter}, {{1101, 1100, 0, 100}}, 0},
        {"too near", false, {shooter}, {{1000, 1011, 0, 100}}, 0},
        {"nearest is 12", false, {shooter}, {{1000, 1012, 0, 100}}, A(0)},
        {"farther than 8000", false, {shooter}, {{1000, 9001, 0, 100}}, 0},
        {"a computer car above 400", false, {shooter}, {{1000, 2000, 401, 100}}, 0},
        {"a human car has no height limit", false, {shooter, {1000, 2000, 5000, 100}}, {}, H(1)},
        {"a dead computer car", false, {shooter, {1000, 3000, 0, 100}}, {{1000, 2000, 0, 0}}, H(1)},
        {"a computer car without object", false, {shooter}, {{1000, 2000, 0, 100, false}}, 0},
        {"a tie keeps the earlier", false, {shooter}, {{900, 2000, 0, 100}, {1100, 2000, 0, 100}}, A(0)},
        {"the nearer wins", false, {shooter}, {{1000, 3000, 0, 100}, {1000, 2000, 0, 100}}, A(1)},
        {"the front never picks a dead human", false, {shooter, {1000, 2000, 0, -5}}, {}, 0},
        {"the rear picks a dead human", true, {shooter, {1000, 0, 0, -5}}, {}, H(1)},
        {"the rear has no height limit", true, {shooter}, {{1000, 0, 900, 100}}, A(0)},
        {"the rear looks behind only", true, {shooter}, {{1000, 2000, 0, 100}}, 0},
        {"behind by 11 is too near", true, {shooter}, {{1000, 989, 0, 100}}, 0},
        {"the rear cone's edge is inside", true, {shooter}, {{1100, 900, 0, 100}}, A(0)},
        {"behind by 8000 is inside", true, {shooter}, {{1000, -7000, 0, 100}}, A(0)},
        {"behind by 8001 is outside", true, {shooter}, {{1000, -7001, 0, 100}}, 0},
        // Behind, the distance is how far back, not how far aside.
        {"the rear's nearer wins", true, {shooter}, {{1010, -2000, 0, 100}, {990, -1000, 0, 100}}, A(1)},
    };
    // All cases share one guest memory. The counts are answered from the current lists, so cars
    // left over from a longer case are not counted.
    for (const auto& c : cases) {
        humans = c.humans;
        ais = c.ais;
        place();
        EXPECT_EQ(pick(c.rear, 0, true), c.want) << c.what;
    }
}

TEST_F(TargetPicking, AComputerShooterNeverPicksItself)
{
    ais = {{0, 0, 0, 100}, {0, 500, 0, 100}};
    humans = {{0, 0, 0, 100}}; // beside the shooter
    place();
    // Car 1 is 500 straight ahead, while the human car at distance 0 is nearer than the minimum of
    // 12.
    EXPECT_EQ(pick(false, 0, false), A(1));
    // From y = 500 both other cars lie behind, so nothing is left to pick.
    EXPECT_EQ(pick(false, 1, false), 0u);
}

TEST_F(TargetPicking, OutsideSinglePlayerAComputerShooterGetsHumanCarZero)
{
    // Human car 0 is far outside the 8000 range and human car 1 is 100 ahead, so the answer H(0)
    // shows that no cone search took place.
    humans = {{50000, 50000, 0, 100}, {0, 100, 0, 100}};
    ais = {{0, 0, 0, 100}};
    place();
    singleplayer = 0;
    EXPECT_EQ(pick(false, 0, false), H(0));
    EXPECT_EQ(pick(true, 0, true), 0u); // a human shooter still looks
}

} // namespace
} // namespace target_cone_test
