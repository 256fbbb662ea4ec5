// The machine guns with the trigger held, through their binding, with the
// sound, network and bullet calls stood in.
#include "game/combat/machine_guns.h"

#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/cars/weapon_block.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/cars.h"
#include "kit/engine.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

void rt_bind_combat_a();

namespace machine_guns_test {
namespace {

using namespace cb_guns;
using vec = std::array<int32_t, 3>;

constexpr uint32_t UPDATE_GUNS = 0x443c9c;

struct shot {
    uint32_t owner, kind, power;
    vec dir, muzzle;
};

struct Guns : kit::guest_process {
    kit::call_log log;
    std::vector<shot> shots;
    uint32_t flag = 0;
    Guns()
    {
        start_program(en_test::engine_image());
        bind({rt_bind_combat_a});
        kit::stand_in(log, {gf::carsys_human_get, gf::carsys_ai_get, gf::camera_variant, gf::listener_locate,
                            gf::listener_locate_with, gf::listener_pan, gf::listener_volume, gf::rumble_play,
                            gf::sound_loop, gf::net_msg_ab, gf::bullet_spawn, gf::fx_explosion_quiet8});
        // The log names these calls by their address in hex, so the name is parsed back to a
        // number to pick the answer. Volume 77 and pan 5 differ from each other and from 0, so the
        // sound test can tell an answer that was used from a default or a swapped one.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            const uint32_t a = uint32_t(std::stoul(name, nullptr, 16));
            if (a == gf::carsys_human_get)
                return car_human_at(int(w[0]));
            if (a == gf::carsys_ai_get)
                return car_ai_at(int(w[0]));
            if (a == gf::camera_variant)
                return flag;
            if (a == gf::listener_volume)
                return 77;
            if (a == gf::listener_pan)
                return 5;
            // The two vectors are read while the call is still running, because the caller may use
            // that memory again afterwards.
            if (a == gf::bullet_spawn)
                shots.push_back({w[0], w[1], w[4], read(w[2]), read(w[3])});
            return 0;
        };
    }
    static vec read(uint32_t a) { return {int32_t(g_rd32(a)), int32_t(g_rd32(a + 4)), int32_t(g_rd32(a + 8))}; }
    // The kit's car at rest, of the type.
    static uint32_t car_of(int id, bool human, int16_t type)
    {
        const uint32_t car = kit::car_at_rest(id, human);
        g_wr16(car + car_type_at(human), uint16_t(type));
        return car;
    }
    static void update(uint32_t car, bool human)
    {
        const uint32_t w[] = {car, human ? 1u : 0u};
        rt_call(UPDATE_GUNS, w, 2);
    }
};

TEST_F(Guns, AHumanCarFiresEveryThirdCallAComputerCarEverySixthFromAlternateSides)
{
    for (bool human : {true, false}) {
        SCOPED_TRACE(human);
        shots.clear();
        const uint32_t car = car_of(2, human, 96);
        std::vector<int> fired;
        // Calls 0 to 12 take in the shot on the first call and whole intervals after it: 4 x 3 =
        // 12 for the human car, 2 x 6 = 12 for the computer car.
        for (int call = 0; call < 13; call++) {
            const size_t before = shots.size();
            update(car, human);
            if (shots.size() != before)
                fired.push_back(call);
        }
        EXPECT_EQ(fired, human ? (std::vector<int>{0, 3, 6, 9, 12}) : (std::vector<int>{0, 6, 12}));
        ASSERT_GE(shots.size(), 3u);
        const uint32_t owner = human ? 3 : 52;
        const vec dir = {kx5_sin(0), kx5_cos(0), 0};
        EXPECT_EQ(shots[0].owner, owner);
        EXPECT_EQ(shots[0].dir, dir);
        // The two muzzles lie 40 to either side of x 1000. The third shot is back at 1040, which
        // shows the side alternating and not just changing once.
        EXPECT_EQ(shots[0].muzzle, (vec{1040, 2050, 310}));
        EXPECT_EQ(shots[1].muzzle, (vec{960, 2050, 310}));
        EXPECT_EQ(shots[2].muzzle, (vec{1040, 2050, 310}));
        EXPECT_EQ(shots[0].kind, 0u);
        EXPECT_EQ(shots[0].power, 1u);
    }
}

TEST_F(Guns, TheRearGunTypeAddsARearShotOnEverySecondFrontShot)
{
    const uint32_t car = car_of(1, true, REAR_GUN_TYPE);
    // The front guns fire on calls 0, 3, 6 and 9. With the rear shots put in, the list runs front,
    // rear, front, front, rear, front, so the rear shots are entries 1 and 4.
    for (int call = 0; call < 12; call++)
        update(car, true);
    // Four front shots, a rear one after the first and the third.
    ASSERT_EQ(shots.size(), 6u);
    const vec dir = {kx5_sin(0), kx5_cos(0), 0};
    const vec back = {-dir[0], -dir[1], -dir[2]};
    for (int i : {1, 4}) {
        EXPECT_EQ(shots[size_t(i)].dir, back) << i;
        EXPECT_EQ(shots[size_t(i)].muzzle, (vec{1000, 1950, 310})) << i;
        EXPECT_EQ(shots[size_t(i)].kind, 4u);
        EXPECT_EQ(shots[size_t(i)].power, 3u);
    }
    for (int i : {0, 2, 3, 5})
        EXPECT_EQ(shots[size_t(i)].dir, dir) << i;
    EXPECT_EQ(log.starting("451430").size(), 6u);
}

TEST_F(Guns, TheHeavyVariantAndTheAimOffsetsShapeTheShot)
{
    const uint32_t car = car_of(3, false, 32);
    const uint32_t M = car_block_at(car, false, CAR_MOTION);
    g_wr32(M + 44, 100);  // pitch
    g_wr32(M + 52, 1000); // yaw
    // The offsets at +40 and +44 are taken off pitch and yaw: 100 - 30 = 70 and 1000 - 200 = 800.
    // The height part of the direction is the negated sine of the pitch.
    g_wr16(car + car_shake_at(false) + 40, 30);
    g_wr16(car + car_shake_at(false) + 44, 200);
    car_record{car, false}.weapons().gun_variant() = 1;
    update(car, false);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].dir, (vec{kx5_sin(800), kx5_cos(800), -kx5_sin(70)}));
    EXPECT_EQ(shots[0].kind, 4u);
    EXPECT_EQ(shots[0].power, 3u);
}

TEST_F(Guns, TheGunSoundByCar)
{
    // Human car 0 gets volume and pan 0, while the other cars get the listener's 77 and 5. With
    // the camera flag set, the pan stays 0 and the position goes to 46f980 with an extra word of
    // -1 instead of to 46f974.
    struct row {
        int id;
        bool human;
        uint32_t flag;
        std::vector<std::string> sound;
    } rows[] = {
        {0, true, 0, {kit::call_line("46f840", {9, 0, 0, 99, 0})}},
        {2, true, 0, {kit::call_line("46f840", {9, 77, 5, 99, 2})}},
        {4, false, 0, {kit::call_line("46f878", {9, 77, 5, 99, 4})}},
        {4, false, 1, {kit::call_line("46f878", {9, 77, 0, 99, 4})}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.id);
        flag = r.flag;
        const uint32_t car = car_of(r.id, r.human, 32);
        car_record{car, r.human}.weapons().gun_cooldown() = 1;
        log.lines.clear();
        update(car, r.human);
        std::vector<std::string> sound;
        for (const std::string& l : log.lines)
            if (l.rfind("46f840", 0) == 0 || l.rfind("46f878", 0) == 0)
                sound.push_back(l);
        EXPECT_EQ(sound, r.sound);
        // The listener is handed the address of the car's position, 32 bytes into its motion
        // block, so the address is compared and not the coordinates.
        const uint32_t pos = car_block_at(car, r.human, CAR_MOTION) + 32;
        EXPECT_EQ(log.starting(r.flag ? "46f980" : "46f974"),
                  std::vector<std::string>{r.flag ? kit::call_line("46f980", {pos, uint32_t(-1)})
                                                  : kit::call_line("46f974", {pos})});
    }
}

TEST_F(Guns, SilencedGunsStillFireAndLockedGunsCountDownWithoutFiring)
{
    const uint32_t car = car_of(0, true, 32);
    const weapon_block wb = car_record{car, true}.weapons();
    g_wr8(car + 154, 1); // control byte 0
    update(car, true);
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_TRUE(log.starting("46f840").empty());
    // The local player tells the others which side fired.
    EXPECT_EQ(log.starting("473568"), std::vector<std::string>{kit::call_line("473568", {7, 0})});

    g_wr8(car + 154, 0);
    // Byte 0 was cleared just above, so the silence checked below must come from the lock in byte
    // 13 alone.
    g_wr8(car + 167, 1); // control byte 13
    wb.gun_cooldown() = 0;
    log.lines.clear();
    for (int call = 0; call < 5; call++)
        update(car, true);
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_EQ(wb.gun_cooldown().get(), -5);
    EXPECT_TRUE(log.starting("46f840").empty());
    // The cooldown has no lower stop: one less than -32768 wraps in 16 bits to 32767.
    wb.gun_cooldown() = int16_t(0x8000);
    update(car, true);
    EXPECT_EQ(wb.gun_cooldown().get(), 0x7fff);
}

} // namespace
} // namespace machine_guns_test
