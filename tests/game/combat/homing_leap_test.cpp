#include "game/guest/fields.h"
#include "host/gamelib/kx5math.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "kit/signed_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void rt_bind_combat_a();

namespace homing_leap_test {
namespace {

using kit::call_line;

// The leap record and its fields, and the functions the update calls.
constexpr uint32_t RECORD = 0x4ffe34;
// GUARD, WATCHED, BODY_POS, BODY_ANGLES and TARGET_POS hold guest addresses, while the other
// fields hold values, so a test changes the guard through GUARD_WORD and not through the record.
// VELOCITY is three 32-bit words from 32 to 43, and FORWARD is its middle one at 36.
constexpr uint32_t ACTIVE = 0, GUARD = 4, ATTACKER = 12, FLIGHT = 14, VICTIM = 16, CRUISE = 20, WATCHED = 24,
                   WATCHED_START = 28, VELOCITY = 32, FORWARD = 36, BODY_POS = 44, BODY_ANGLES = 48, TARGET_POS = 52;
constexpr uint32_t F_TICKS = 0x4931d4, F_SET_STEP = 0x470320, F_EXPLOSION12 = 0x4508f4, F_SMOKE_SMALL = 0x451058,
                   F_DAMAGE = 0x4210e4;
constexpr uint32_t UPDATE = 0x44cee0, GUARD_WORD = 0x700000, WATCHED_WORD = 0x700010, BODY = 0x700020,
                   ANGLES = 0x700040, TARGET = 0x700060;

struct Leap : kit::guest_process {
    kit::call_log log;
    std::vector<std::vector<int32_t>> damage; // victim, amount, push x y z, kind, attacker

    Leap()
    {
        const std::string exe = write_data(mkgame::game_image());
        EXPECT_EQ(kx5_math_load_tables(data.file("SINTAB.DAT").c_str(), exe.c_str()), 0);
        bind({rt_bind_combat_a});
        const std::pair<uint32_t, const char*> callees[] = {{F_TICKS, "ticks"},
                                                            {F_SET_STEP, "set_step"},
                                                            {F_EXPLOSION12, "expl12"},
                                                            {F_SMOKE_SMALL, "smoke"},
                                                            {F_DAMAGE, "damage"}};
        for (auto [address, name] : callees)
            kit::stand_in_anyway(log, address, name);
        // One tick per call makes FLIGHT rise by 1 on each update, which the tests use to count
        // frames. The push arrives as an address in w[2], so its three numbers are read here,
        // during the call; the log would show the pointer alone.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "ticks")
                return 1;
            if (name == "damage")
                damage.push_back({int32_t(w[0]), int32_t(w[1]), g_s32(w[2]), g_s32(w[2] + 4), g_s32(w[2] + 8),
                                  int32_t(w[3]), int32_t(w[4])});
            return 0;
        };
        g_wr16(0x4e8300, 1); // ticks per frame
        g_wr32(0x4e8304, 60); // frames per second
        g_wr8(RECORD + ACTIVE, 1);
        g_wr32(RECORD + GUARD, GUARD_WORD);
        // A guard of 50 and a watched value equal to its start keep the leap going, so a test that
        // leaves them alone sees no early end.
        g_put16(GUARD_WORD, 50);
        g_wr32(RECORD + WATCHED, WATCHED_WORD);
        g_put32(WATCHED_WORD, 1000);
        g_put32(RECORD + WATCHED_START, 1000);
        g_put16(RECORD + ATTACKER, 17);
        g_put16(RECORD + VICTIM, 33);
        g_put32(RECORD + CRUISE, 100);
        g_wr32(RECORD + BODY_POS, BODY);
        g_wr32(RECORD + BODY_ANGLES, ANGLES);
        g_wr32(RECORD + TARGET_POS, TARGET);
    }
    static void at(uint32_t a, int32_t x, int32_t y, int32_t z)
    {
        g_put32(a, x);
        g_put32(a + 4, y);
        g_put32(a + 8, z);
    }
    static void update() { rt_call(UPDATE, nullptr, 0); }
};

TEST_F(Leap, AContactWithin119UnitsHits)
{
    // The contact is a box test by axis, not a distance: (0, -119, 119) hits although it lies
    // about 168 units away, and 120 on one axis misses even with the other two near zero.
    const struct {
        int32_t dx, dy, dz;
        bool hits;
    } cases[] = {{119, 0, 0, true}, {120, 0, 0, false}, {0, -119, 119, true}, {-120, 5, 5, false}, {3, 4, -120, false}};
    for (const auto& c : cases) {
        damage.clear();
        log.lines.clear();
        g_wr8(RECORD + ACTIVE, 1);
        g_put16(RECORD + FLIGHT, 0); // still turning: the body does not move
        at(BODY, 5000, 5000, 100);
        at(TARGET, 5000 + c.dx, 5000 + c.dy, 100 + c.dz);
        update();
        EXPECT_EQ(g_s32(BODY), 5000);
        if (c.hits) {
            EXPECT_EQ(damage, (std::vector<std::vector<int32_t>>{{33, 20, 0, 0, 0, 2, 17}})) << c.dx;
            EXPECT_EQ(g_rd8(RECORD + ACTIVE), 0);
            EXPECT_EQ(log.starting("expl12("), std::vector<std::string>{call_line("expl12", {TARGET, 0})});
            EXPECT_EQ(log.starting("set_step("), std::vector<std::string>{call_line("set_step", {102, 0, 0})});
        } else {
            EXPECT_TRUE(damage.empty()) << c.dx;
            EXPECT_EQ(g_rd8(RECORD + ACTIVE), 1);
        }
    }
}

TEST_F(Leap, TheBodyTurnsAtOnceButMovesOnlyAfterSixTicks)
{
    at(BODY, 0, 0, 0);
    at(TARGET, 0, 10000, 0); // straight ahead along y
    at(ANGLES, 0, 0, 0);
    for (int frame = 1; frame <= 6; frame++) {
        update();
        ASSERT_EQ(g_s32(BODY + 4), 0) << frame;
        ASSERT_TRUE(log.starting("set_step(").empty());
    }
    update();
    EXPECT_EQ(g_s16(RECORD + FLIGHT), 7);
    EXPECT_EQ(g_s32(RECORD + FORWARD), 5); // 5 % of the way to 100
    EXPECT_GT(g_s32(BODY + 4), 0);
    EXPECT_EQ(log.starting("set_step("), std::vector<std::string>{call_line("set_step", {102, 0, 1})});
}

// The body climbs toward a target above it and dives toward one below: the
// rotation is built from (-pitch, 0, yaw) and turns the velocity (0, 500, 0).
TEST_F(Leap, TheBodyPitchesTowardATargetAboveOrBelow)
{
    const struct {
        int32_t dz;
    } cases[] = {{4000}, {-4000}, {0}};
    for (const auto& c : cases) {
        at(BODY, 0, 0, 0);
        at(TARGET, 0, 8000, c.dz);
        at(ANGLES, 0, 0, 0);
        at(RECORD + VELOCITY, 0, 0, 0);
        // Five per cent of the way from 0 to 10000 gives the forward speed of 500 used in v below.
        // The velocity is zeroed above because the case before leaves its own 500 there.
        g_put32(RECORD + CRUISE, 10000);
        // One tick takes FLIGHT to 7, so a single update already moves the body.
        g_put16(RECORD + FLIGHT, 6);
        g_wr8(RECORD + ACTIVE, 1);
        update();
        const int32_t pitch = kx5_atan2(c.dz, 8000);
        const kx5_angles a = {{int16_t(-pitch), 0, 0}};
        kx5_matrix m;
        kx5_build_matrix(&a, &m);
        const kx5_vector v = {{0, 500, 0}};
        kx5_vector step;
        kx5_mat_vec_mul_row(&m, &v, &step);
        EXPECT_EQ(g_s32(BODY + 4), step.v[1]) << c.dz;
        EXPECT_EQ(g_s32(BODY + 8), step.v[2]) << c.dz;
        if (c.dz != 0)
            EXPECT_EQ(g_s32(BODY + 8) > 0, c.dz > 0) << "toward the target, " << c.dz;
    }
}

TEST_F(Leap, ALeapEndsWhenInterruptedOrTooLong)
{
    // Each row breaks one condition: a flight of 301, a guard of 1, or a watched value of 994,
    // which is 6 below its start of 1000. The guard's end is the one that blasts, and it does so
    // at the body.
    const struct {
        int16_t flight, guard;
        int32_t watched;
        bool blast;
    } cases[] = {{301, 50, 1000, false}, {10, 1, 1000, true}, {10, 50, 994, false}};
    for (const auto& c : cases) {
        log.lines.clear();
        g_wr8(RECORD + ACTIVE, 1);
        g_put16(RECORD + FLIGHT, c.flight);
        g_put16(GUARD_WORD, c.guard);
        g_put32(WATCHED_WORD, c.watched);
        at(BODY, 0, 0, 0);
        // Body and target coincide, which would count as a contact, so the empty damage list shows
        // that the endings are tested before the hit.
        at(TARGET, 0, 0, 0);
        update();
        EXPECT_EQ(g_rd8(RECORD + ACTIVE), 0);
        EXPECT_TRUE(damage.empty());
        EXPECT_EQ(log.starting("expl12(").size(), c.blast ? 1u : 0u) << c.flight;
        if (c.blast) {
            EXPECT_EQ(log.starting("expl12("), std::vector<std::string>{call_line("expl12", {BODY, 0})});
        }
    }
    // A watched value 5 below its start does not end it.
    g_wr8(RECORD + ACTIVE, 1);
    g_put16(RECORD + FLIGHT, 10);
    g_put16(GUARD_WORD, 2);
    g_put32(WATCHED_WORD, 995);
    // The target moves 5000 away, since a contact would also clear ACTIVE and hide the result.
    at(TARGET, 0, 5000, 0);
    update();
    EXPECT_EQ(g_rd8(RECORD + ACTIVE), 1);
}

// One frame of flight: the yaw word alone turns toward the target, the forward
// speed steps from where it was toward the cruise speed, and the body moves by
// the whole velocity (side, forward, up) turned toward the target.
TEST_F(Leap, TheBodyTurnsFromItsYawAndMovesByItsWholeTurnedVelocity)
{
    at(BODY, 100, 200, 300);
    // The offset is (3000, 4000, 500), so the flat distance is exactly 5000 and the pitch is taken
    // from 500 over 5000.
    at(TARGET, 3100, 4200, 800);
    // The odd values around the yaw at +8 must survive the update; a write to a neighbouring word
    // would change them.
    at(ANGLES, 0x1111, 0x2222, 100);
    g_put32(ANGLES + 12, 0x3333);
    at(RECORD + VELOCITY, 30, 2000, 70);
    g_put32(RECORD + CRUISE, 10000);
    g_put16(RECORD + FLIGHT, 6);
    update();
    const int32_t yaw = kx5_atan2(3000, 4000), pitch = kx5_atan2(500, 5000);
    EXPECT_EQ(g_s32(ANGLES + 8), kx5_angle_interp(100, yaw, 11));
    EXPECT_EQ(g_s32(ANGLES), 0x1111);
    EXPECT_EQ(g_s32(ANGLES + 4), 0x2222);
    EXPECT_EQ(g_s32(ANGLES + 12), 0x3333);
    const int32_t forward = kx5_angle_step(2000, 10000, 5);
    EXPECT_EQ(g_s32(RECORD + FORWARD), forward);
    EXPECT_EQ(g_s32(RECORD + VELOCITY), 30);
    EXPECT_EQ(g_s32(RECORD + VELOCITY + 8), 70);
    // The movement uses the full yaw to the target, not the eased yaw just stored in ANGLES, so
    // the body can travel in a direction it does not face yet.
    const kx5_angles a = {{int16_t(-pitch), 0, int16_t(yaw)}};
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    const kx5_vector v = {{30, forward, 70}};
    kx5_vector step;
    kx5_mat_vec_mul_row(&m, &v, &step);
    EXPECT_EQ(g_s32(BODY), 100 + step.v[0]);
    EXPECT_EQ(g_s32(BODY + 4), 200 + step.v[1]);
    EXPECT_EQ(g_s32(BODY + 8), 300 + step.v[2]);
}

} // namespace
} // namespace homing_leap_test
