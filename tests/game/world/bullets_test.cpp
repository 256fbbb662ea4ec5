// Bullets through their bindings: the step of a spawn, and the flight with
// the hit test and the world test stood in.
#include "game/world/bullets.h"

#include "game/terrain/model_collide.h"
#include "game/cars/weapon_pools.h"
#include "host/gamelib/core_rt.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

void rt_bind_weapons();

namespace bullets_test {
namespace {

using vec = std::array<int32_t, 3>;
constexpr uint32_t BULLET_SPAWN = 0x412dc4, BULLETS_MOVE = 0x412fb8, ENTRY = 0x9f7820, SCRATCH = 0x600000;

struct Bullets : kit::guest_process {
    kit::call_log log;
    // What the stand-ins report: the car test by sub-step (7 first), the world test's out-value and code.
    std::array<int32_t, 8> car_hits{};
    int32_t world_out = 0;
    int16_t world_code = 0;
    int sub_step = 7;
    std::vector<vec> sparks, car_points;
    Bullets()
    {
        bind({rt_bind_weapons});
        kit::stand_in(log, {gf::projectile_hit_test, gf::dpc_collide_entry});
        for (uint32_t a : std::initializer_list<uint32_t>{gf::weapon_apply_hit, gf::fx_bullet_spark,
                                                          gf::fx_bullet_smoke, gf::fx_ricochet}) {
            char name[16];
            snprintf(name, sizeof name, "%x", a);
            log.stand_in_over(a, name);
        }
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            const uint32_t a = uint32_t(std::stoul(name, nullptr, 16));
            if (a == gf::projectile_hit_test) {
                car_points.push_back(at(w[0]));
                // The post-decrement walks car_hits from its front: sub_step 7 reads entry 0 and
                // sub_step 0 reads entry 7. A ninth call finds -1, and (7 + 1) % 8 gives entry 0
                // again, which suits a second bullet only if the first made all eight tests.
                return uint32_t(car_hits[size_t(7 - sub_step--) % 8]); // the next bullet starts again at 7
            }
            if (a == gf::dpc_collide_entry) {
                // The world test answers in two places: the out-value through the address in its
                // fourth word, and the code in the result record. The code is written again on
                // every call, because the move clears it after a pass-through.
                g_wr32(w[3], uint32_t(world_out));
                collide_result_record(ENTRY).attribute_a() = world_code;
                return ENTRY;
            }
            if (a == gf::fx_bullet_spark)
                sparks.push_back({int32_t(g_rd32(w[0])), int32_t(g_rd32(w[0] + 4)), int32_t(g_rd32(w[0] + 8))});
            return 0;
        };
    }
    // Passes the direction and position by address, 16 bytes apart in SCRATCH so that they don't
    // overlap. The fixed 7 is only there to be found again as spawn_arg.
    static void spawn(int32_t owner, vec dir, vec pos = {0, 0, 0}, int32_t power = 1)
    {
        for (uint32_t k = 0; k < 3; k++) {
            g_wr32(SCRATCH + 4 * k, uint32_t(dir[k]));
            g_wr32(SCRATCH + 16 + 4 * k, uint32_t(pos[k]));
        }
        const uint32_t w[] = {uint32_t(owner), 7, SCRATCH, SCRATCH + 16, uint32_t(power)};
        rt_call(BULLET_SPAWN, w, 5);
    }
    static vec at(uint32_t a) { return {int32_t(g_rd32(a)), int32_t(g_rd32(a + 4)), int32_t(g_rd32(a + 8))}; }
    static vec at(guest::array<int32_t, 3> a) { return {a[0], a[1], a[2]}; }
    // Rewinds sub_step first, so that car_hits describes this tick from its first sub-step even if
    // the last tick stopped early at a hit.
    void move()
    {
        sub_step = 7;
        rt_call(BULLETS_MOVE, nullptr, 0);
    }
};

// The largest component is brought to 200 and the others follow in proportion, cut toward zero:
// (-30, 60, -90) gives -30 * 200 / 90 = -66 and 60 * 200 / 90 = 133. A zero direction stays zero.
// Owners 50 and 52 get 20 ticks of life, the lower ones 15.
TEST_F(Bullets, ASpawnScalesItsDirectionToAStepOf200AndLivesByOwner)
{
    struct row {
        int32_t owner;
        vec dir, step;
        int32_t life;
    } rows[] = {{1, {10, 0, 0}, {200, 0, 0}, 15},       {49, {100, 100, 50}, {200, 200, 100}, 15},
                {50, {0, 0, 0}, {0, 0, 0}, 20},         {52, {-30, 60, -90}, {-66, 133, -200}, 20},
                {3, {0, 0, 1}, {0, 0, 200}, 15}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.owner);
        // A life of 0 frees the record, so each row's bullet lands in record 0 again.
        bullet_record::at(0).life() = 0;
        spawn(r.owner, r.dir, {5, 6, 7}, 3);
        const bullet_record b = bullet_record::at(0);
        EXPECT_EQ(at(b.step()), r.step);
        EXPECT_EQ(b.life().get(), r.life);
        EXPECT_EQ(at(b.position()), (vec{5, 6, 7}));
        EXPECT_EQ(at(b.previous_position()), (vec{5, 6, 7}));
        EXPECT_EQ(b.owner().get(), r.owner);
        EXPECT_EQ(b.power().get(), 3);
        EXPECT_EQ(b.spawn_arg().get(), 7);
    }
    // A full pool takes no more.
    for (int i = 0; i < bullet_record::count; i++)
        bullet_record::at(i).life() = 1;
    // Record 0 still carries owner 3 from the last row; a spawn that overwrote a live record would
    // leave 9 there.
    spawn(9, {1, 0, 0});
    EXPECT_EQ(bullet_record::at(0).owner().get(), 3);
}

TEST_F(Bullets, AStillBulletTestsInPlaceUntilItsLifeRunsOut)
{
    // The car test's radius: 10 for a player's bullet, 5 for a computer car's.
    struct row {
        int32_t owner, life;
        const char* test_tail;
    } rows[] = {{1, 15, ",1,a,ffffffff)"}, {49, 15, ",31,a,ffffffff)"}, {50, 20, ",32,5,ffffffff)"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.owner);
        log.lines.clear();
        spawn(r.owner, {0, 0, 0}, {100, 200, 300});
        for (int tick = 0; tick < r.life; tick++)
            move();
        EXPECT_EQ(bullet_record::at(0).life().get(), 0);
        EXPECT_EQ(at(bullet_record::at(0).position()), (vec{100, 200, 300}));
        // Eight car tests are made per tick, even for a bullet that doesn't move, so 15 ticks log
        // 120 calls.
        const std::vector<std::string> tests = log.starting("4126b4");
        ASSERT_EQ(tests.size(), size_t(r.life) * 8);
        // Cutting at the first comma drops the point's address, leaving owner, radius and the last
        // word in hex: owner 49 shows as 31 and radius 10 as a.
        EXPECT_EQ(tests[0].substr(tests[0].find(',')), r.test_tail);
        EXPECT_TRUE(sparks.empty());
    }
}

TEST_F(Bullets, TheSubStepsWalkEighthsOfTheStepBackFromTheNewPosition)
{
    // Step (-66, 133, -200) from (1000, 2000, 3000): the points are the new position less (step x n) >> 3,
    // n = 7 down to 0, shifted arithmetically (-462 >> 3 is -58). A car hit of 1 sparks at its own point.
    const std::vector<vec> points = {{992, 2017, 2975}, {984, 2034, 2950}, {976, 2050, 2925}, {967, 2067, 2900},
                                     {959, 2084, 2875}, {951, 2100, 2850}, {943, 2117, 2825}, {934, 2133, 2800}};
    // An answer of -1 lets the bullet fly on, so all eight points of the tick are recorded.
    car_hits = {-1, -1, -1, -1, -1, -1, -1, -1};
    spawn(2, {-30, 60, -90}, {1000, 2000, 3000});
    move();
    EXPECT_EQ(car_points, points);
    EXPECT_TRUE(sparks.empty());

    car_points.clear();
    // The fourth entry is n = 4. The tick ends at (868, 2266, 2600), and taking back (step x 4) >>
    // 3 = (-33, 66, -100) gives (901, 2200, 2700). The hit ends the walk, hence four car tests and
    // not eight.
    car_hits = {-1, -1, -1, 1, -1, -1, -1, -1};
    move();
    ASSERT_EQ(car_points.size(), 4u);
    EXPECT_EQ(car_points[3], (vec{901, 2200, 2700}));
    EXPECT_EQ(sparks, (std::vector<vec>{{901, 2200, 2700}}));
}

TEST_F(Bullets, ACarTestNamingTheOwnerClearsOnlyThatBulletsHit)
{
    // Two bullets of one owner side by side; each car test finds the owner's own car and every world
    // test passes through. The second bullet must leave the first one's record whole.
    car_hits = {2, 2, 2, 2, 2, 2, 2, 2};
    world_out = 9;
    world_code = 401;
    spawn(2, {10, 0, 0}, {1000, 40, 500});
    // Record 0 is still alive, so this bullet takes record 1 and is moved after it in the same
    // tick.
    spawn(2, {0, 10, 0}, {0, 0, 0});
    move();
    EXPECT_EQ(at(bullet_record::at(0).position()), (vec{1200, 40, 500}));
    EXPECT_EQ(at(bullet_record::at(0).previous_position()), (vec{1000, 40, 500}));
    EXPECT_EQ(at(bullet_record::at(1).position()), (vec{0, 200, 0}));
    EXPECT_EQ(bullet_record::at(0).life().get(), 14);
    EXPECT_EQ(bullet_record::at(1).life().get(), 14);
    EXPECT_TRUE(sparks.empty());
}

TEST_F(Bullets, PassThroughCodesFlyOnEveryHitSparks)
{
    // Of the world's answers, a code of minus the owner (-2 here) passes, while -3 and plain 2
    // stop the bullet. An out-value of 12 adds a ricochet where 9 doesn't, and so does hitting
    // another car. A bullet that meets nothing makes seven world tests beside its eight car tests.
    struct row {
        const char* name;
        std::array<int32_t, 8> car_hits;
        int32_t out;
        int16_t code;
        bool hit, ricochet;
        int world_tests;
    } rows[] = {
        {"pickup code", {}, 9, 401, false, false, 7},
        {"last pickup code", {}, 9, 440, false, false, 7},
        {"gate", {}, 9, 3505, false, false, 7},
        {"own object", {}, 9, -2, false, false, 7},
        {"arena", {}, 9, 5, true, false, 1},
        {"object", {}, 12, 5, true, true, 1},
        {"car at the first sub-step", {3, 0, 0, 0, 0, 0, 0, 0}, 0, 0, true, true, 0},
        {"car test passes", {-1, -1, -1, -1, -1, -1, -1, -1}, 9, 5, false, false, 0},
        {"own car then arena", {2, 0, 0, 0, 0, 0, 0, 0}, 9, 5, true, false, 1},
        {"car at n = 1", {0, 0, 0, 0, 0, 0, 4, 0}, 0, 0, true, true, 6},
        {"own car at n = 1 skips the world", {-1, -1, -1, -1, -1, -1, 2, -1}, 9, 5, false, false, 0},
        // Each pass-through code and its neighbours on both sides.
        {"400", {}, 9, 400, true, false, 1},
        {"441", {}, 9, 441, true, false, 1},
        {"666", {}, 9, 666, true, false, 1},
        {"667", {}, 9, 667, false, false, 7},
        {"668", {}, 9, 668, false, false, 7},
        {"669", {}, 9, 669, true, false, 1},
        {"3300", {}, 9, 3300, true, false, 1},
        {"3301", {}, 9, 3301, false, false, 7},
        {"3302", {}, 9, 3302, true, false, 1},
        {"3499", {}, 9, 3499, true, false, 1},
        {"3500", {}, 9, 3500, false, false, 7},
        {"3509", {}, 9, 3509, false, false, 7},
        {"3510", {}, 9, 3510, true, false, 1},
        {"another owner's object", {}, 9, -3, true, false, 1},
        {"the owner id itself", {}, 9, 2, true, false, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Bullets that flew on in the row before are still alive; without this the new one would
        // land in a later record than the one checked.
        for (int i = 0; i < bullet_record::count; i++)
            bullet_record::at(i).life() = 0;
        log.lines.clear();
        sparks.clear();
        car_hits = r.car_hits;
        world_out = r.out;
        world_code = r.code;
        spawn(2, {10, 0, 0}, {1000, 0, 0});
        move();
        const bullet_record b = bullet_record::at(0);
        EXPECT_EQ(log.starting("48df8c").size(), size_t(r.world_tests));
        EXPECT_EQ(sparks.size(), r.hit ? 1u : 0u);
        EXPECT_EQ(b.life().get(), r.hit ? 0 : 14);
        if (!r.hit && r.world_tests) {
            EXPECT_EQ(collide_result_record(ENTRY).attribute_a().get(), 0) << "the code word is cleared";
        }
        if (r.hit) { // the spark sits where the bullet was before this tick's step
            EXPECT_EQ(sparks[0], (vec{1000, 0, 0}));
        }
        EXPECT_EQ(log.starting("4513c8").size(), r.ricochet ? 1u : 0u);
    }
}

TEST_F(Bullets, DamageOnlyOnAnOddSecondDraw)
{
    int damaged = 0, spared = 0;
    for (uint32_t seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        // Draws the two numbers ahead of the move, then seeds again so that the move meets the
        // same two: the first decides the smoke, the second the damage.
        kx5_srand(seed);
        const bool smoke = kx5_rand() & 1, damage = kx5_rand() & 1;
        kx5_srand(seed);
        log.lines.clear();
        car_hits = {};
        world_out = 9;
        world_code = 5;
        collide_result_record(ENTRY).attribute_b() = 6;
        spawn(2, {10, 0, 0}, {1000, 0, 0}, 4);
        move();
        EXPECT_EQ(log.starting("450fd4").size(), smoke ? 1u : 0u);
        EXPECT_EQ(log.starting("450718").size(), 1u);
        const std::vector<std::string> hits = log.starting("415d1c");
        const uint32_t step = bullet_record::at(0).step().address();
        // The words are the out-value, the code, attribute_b, the power, the address of the step
        // in the record and the owner.
        if (damage)
            EXPECT_EQ(hits, std::vector<std::string>{kit::call_line("415d1c", {9, 5, 6, 4, step, 2})});
        else
            EXPECT_TRUE(hits.empty());
        (damage ? damaged : spared)++;
    }
    // Both outcomes must turn up among the twelve seeds, or one branch above would go unchecked.
    EXPECT_GT(damaged, 0);
    EXPECT_GT(spared, 0);
}

} // namespace
} // namespace bullets_test
