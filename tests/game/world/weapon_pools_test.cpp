// The first-free search of each pool of weapon traces.
#include "game/world/weapon_pools.h"

#include "host/runtime/guest_mem.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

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
        put(p.at(0) + p.field, p.width, p.free_);
        EXPECT_EQ(p.first_free(), 0);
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

// The pools' addresses, records and the fields the tests reach by name,
// pinned whole.
TEST(PoolLayout, ThePoolsRecordsKindsAndModelTableWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {missile::POOL, 0x4f11dc}, {missile::SIZE, 1212}, {missile::COUNT, 16}, {missile::SLOT, 0},
        {missile::KIND, 2}, {missile::LIFE, 4}, {missile::SPEED, 6}, {missile::TURN_RATE, 8}, {missile::BYTE_9, 9},
        {missile::POWER, 10}, {missile::HIT, 12}, {missile::LAUNCH, 40}, {missile::OBJECT, 52},
        {missile::TARGET, 56}, {missile::RETURN_OBJECT, 60}, {missile::TRAIL_NEWEST, 64}, {missile::TRAIL_HEAD, 65},
        {missile::OWNER, 66}, {missile::TRAIL_SEGMENTS, 68}, {missile::TRAIL_COUNTDOWN, 69},
        {missile::DESCENT, 70}, {missile::TRAIL_VERTS, 72}, {missile::TRAIL_OBJECT, 240},
        {missile::TRAIL_VERT_LIST, 248}, {missile::TRAIL_POLY_LIST, 256}, {missile::TRAIL_VERT_COUNT, 260},
        {missile::TRAIL_POLYS, 348}, {missile::TRAIL_RINGS, 7}, {missile::TRAIL_POLY_SIZE, 48},
        {missile::TRAIL_SEGMENT_SIZE, 144}, {missile::LIFE_CREATED, -15}, {missile::TRAIL_FADE_END, -12},
        {missile::at(3), 0x4f11dc + 3 * 1212}, {missile::trail_vert(0, 20), 72 + 160},
        {missile_kind::TYPE0A, 10}, {missile_kind::HOMING, 11}, {missile_kind::TYPE0C, 12},
        {missile_kind::FREEZE, 14}, {missile_kind::TYPE0F, 15}, {missile_kind::COLORED, 41},
        {missile_kind::PLAIN, 43}, {missile_kind::GHOST, 49}, {missile_kind::TYPE33, 51}, {missile_kind::BOSS, 61},
        {missile_object::DRAW, 8}, {missile_object::WORD_9, 9}, {missile_object::BYTE_11, 11},
        {missile_object::MATRIX, 176}, {missile_object::PITCH, 224}, {missile_object::ROLL, 226},
        {missile_object::YAW, 228}, {missile_object::POSITION, 232}, {missile_object::ID, 344},
        {missile_object::MODEL, 348}, {missile_object::PROJECTILE_ID, 10},
        {bullet::POOL, 0x4f0910}, {bullet::SIZE, 56}, {bullet::COUNT, 40}, {bullet::POSITION, 0},
        {bullet::PREV_POSITION, 12}, {bullet::STEP, 24}, {bullet::OWNER, 36}, {bullet::LIFE, 40},
        {bullet::POWER, 44}, {bullet::HIT, 48}, {bullet::SPAWN_ARG, 52}, {bullet::BYTE_53, 53},
        {bullet::STEP_LARGEST, 200}, {bullet::LIFE_HUMAN, 15}, {bullet::LIFE_AI, 20}, {bullet::at(2), 0x4f0910 + 112},
        {fx_sprite::POOL, 0x500304}, {fx_sprite::SIZE, 48}, {fx_sprite::COUNT, 150}, {fx_sprite::BLEND, 0},
        {fx_sprite::FOLLOW, 1}, {fx_sprite::COLOURED, 2}, {fx_sprite::RGB, 3}, {fx_sprite::DRAW_MODE, 6},
        {fx_sprite::INDEX, 7}, {fx_sprite::SIZE_CODE, 8}, {fx_sprite::TICKS_PER_FRAME, 9},
        {fx_sprite::COUNTER, 10}, {fx_sprite::TICKS_PER_PASS, 11}, {fx_sprite::PASSES, 12},
        {fx_sprite::WORD_14, 14}, {fx_sprite::FRAMES, 16}, {fx_sprite::POSITION, 20}, {fx_sprite::DRIFT, 32},
        {fx_sprite::RISE, 40}, {fx_sprite::SOURCE, 44}, {fx_sprite::RAISED_SIZE, 96}, {fx_sprite::RAISE, 120},
        {fx_sprite::at(2), 0x500304 + 96},
        {impact_particle::POOL, 0x500034}, {impact_particle::SIZE, 36}, {impact_particle::COUNT, 20},
        {impact_particle::POSITION, 0}, {impact_particle::VELOCITY, 12}, {impact_particle::FRAME, 24},
        {impact_particle::LIFE, 28}, {impact_particle::ANIMATION, 32}, {impact_particle::at(2), 0x500034 + 72},
        {SPRITE_STORE, 0x501f26}, {SPRITE_RECT_SIZE, 8}, {CONTRAIL_FRAMES, 0x4f11d8},
        {projectile_models::TABLE, 0x4f5d9c}, {projectile_models::HOMING, 0}, {projectile_models::FREEZE, 4},
        {projectile_models::TYPE0F, 8}, {projectile_models::UNUSED, 12}, {projectile_models::COLORED, 16},
        {projectile_models::GHOST, 20}, {projectile_models::TYPE33, 24}, {projectile_models::PLAIN, 28},
        {projectile_models::BOSS, 32},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

} // namespace
} // namespace weapon_pools_test
