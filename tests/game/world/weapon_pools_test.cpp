// The first-free search of each pool of weapon traces.
#include "game/world/weapon_pools.h"

#include "host/runtime/guest_mem.h"
#include "kit/host.h"

#include <gtest/gtest.h>

namespace weapon_pools_test {
namespace {

struct Pools : kit::guest_process {};

TEST_F(Pools, EachPoolGivesItsFirstFreeRecordOrNoneWhenFull)
{
    struct pool {
        const char* name;
        int (*first_free)();
        uint32_t (*at)(int);
        int count;
        uint32_t field, width;
        int32_t busy, free_;
    } pools[] = {
        {"missile", missile_first_free, missile::at, missile::COUNT, missile::LIFE, 2, 1, -5},
        {"missile at 0", missile_first_free, missile::at, missile::COUNT, missile::LIFE, 2, 1, 0},
        {"bullet", bullet_first_free, bullet::at, bullet::COUNT, bullet::LIFE, 4, 1, 0},
        {"sprite", fx_sprite_first_free, fx_sprite::at, fx_sprite::COUNT, fx_sprite::COUNTER, 1, 0, -1},
        {"particle", impact_particle_first_free, impact_particle::at, impact_particle::COUNT, impact_particle::LIFE, 4,
         1, -3},
    };
    auto put = [](uint32_t a, uint32_t width, int32_t v) {
        if (width == 1)
            g_wr8(a, uint8_t(v));
        else if (width == 2)
            g_wr16(a, uint16_t(v));
        else
            g_wr32(a, uint32_t(v));
    };
    for (const pool& p : pools) {
        SCOPED_TRACE(p.name);
        for (int i = 0; i < p.count; i++)
            put(p.at(i) + p.field, p.width, p.busy);
        EXPECT_EQ(p.first_free(), -1);
        put(p.at(p.count - 1) + p.field, p.width, p.free_);
        put(p.at(3) + p.field, p.width, p.free_);
        EXPECT_EQ(p.first_free(), 3);
    }
}

TEST(PoolLayout, RecordsFollowEachOtherWithoutOverlap)
{
    EXPECT_LE(bullet::at(bullet::COUNT), CONTRAIL_FRAMES);
    EXPECT_EQ(CONTRAIL_FRAMES + 4, missile::POOL);
    EXPECT_LE(missile::at(missile::COUNT), projectile_models::TABLE);
    EXPECT_LE(impact_particle::at(impact_particle::COUNT), fx_sprite::POOL);
    EXPECT_LE(fx_sprite::at(fx_sprite::COUNT), SPRITE_STORE);
}

} // namespace
} // namespace weapon_pools_test
