// Sprite effects through their bindings: the spawn, the presets with their
// throttled sounds, impact debris, and the per-frame sprite step.
#include "game/world/sprite_effects.h"

#include "game/cars/weapon_pools.h"
#include "host/gamelib/core_rt.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// These are declared by hand because the fixture passes them by address to bind, which makes the
// guest addresses used below callable through rt_call.
void rt_bind_weapons();
void rt_bind_combat_fx();
void rt_bind_game_carsys();

namespace sprite_effects_test {
namespace {

using namespace fx;
using lines = std::vector<std::string>;
// Guest addresses: POS is the x, y, z triple the fixture fills, and the others are entry points
// reached through rt_call.
constexpr uint32_t POS = 0x600000, SPAWN = 0x450380, SPRITES_UPDATE = 0x450454, DEBRIS = 0x4516bc,
                   PARTICLES_UPDATE_AT = 0x4517e0;

// The word count comes from the vector, so a word left out of a list also changes the number of
// arguments the routine is given.
uint32_t call(uint32_t address, std::vector<uint32_t> w)
{
    return uint32_t(rt_call(address, w.data(), int(w.size())));
}

// The colour flag and red, green and blue as one little-endian word.
uint32_t colour_word(fx_sprite_record s)
{
    // Each byte is widened before its shift, so blue can reach bit 31 without touching the sign of
    // an int. A flag of 1 with 255, 117, 0 gives 0x0075ff01.
    return uint32_t(s.coloured()) | uint32_t(s.rgb()[0]) << 8 | uint32_t(s.rgb()[1]) << 16 |
           uint32_t(s.rgb()[2]) << 24;
}

struct FxSprites : kit::guest_process {
    kit::call_log log;
    FxSprites()
    {
        bind({rt_bind_weapons, rt_bind_combat_fx, rt_bind_game_carsys});
        // Calls to these routines end up in log as lines of address and words, which the tests
        // compare whole and in order.
        kit::stand_in(
            log, {gf::sound_listener_locate, gf::sound_play, gf::grutils_parse_sprite_rects, gf::trail_frames_set});
        // A negative tick counter marks a free sprite, while 0 is one that has just been spawned.
        // Without this loop, zeroed records would count as taken and no spawn would find room.
        for (int i = 0; i < fx_sprite_record::count; i++)
            fx_sprite_record::at(i).tick_counter() = -1;
        g_wr32(POS, 100);
        g_wr32(POS + 4, 200);
        g_wr32(POS + 8, 300);
        // These two words come back as the second and third arguments of the sound call. The odd
        // negative value tells rounding apart: -7 shifted right by one is -4, while a truncating
        // division by 2 would give -3.
        g_wr32(0xc8500c, uint32_t(-7));
        g_wr32(0xc85058, 12);
    }
};

TEST_F(FxSprites, ASpawnTakesTheFirstFreeSpriteAndRaisesTheLargeOnes)
{
    // Sprite 0 is made busy, so the spawn has to skip it and take sprite 1.
    fx_sprite_record::at(0).tick_counter() = 3;
    // Two ticks for each of 16 frames give the 32 ticks per pass. Size 96 lifts the sprite from
    // 300 to 420.
    const fx_sprite_record s{call(SPAWN, {POS, 96, 2, 16, 0x501fa6, 8, 1})};
    EXPECT_EQ(s.address(), fx_sprite_record::at(1).address());
    EXPECT_EQ(s.position()[2].get(), 420);
    EXPECT_EQ(s.position()[0].get(), 100);
    EXPECT_EQ(s.position()[1].get(), 200);
    EXPECT_EQ(s.ticks_per_pass().get(), 32);
    EXPECT_EQ(s.tick_counter().get(), 0);
    EXPECT_EQ(s.source().get(), POS);
    EXPECT_EQ(s.follow().get(), 1);
    // The shift drops the flag byte, leaving only the three colours, all 255.
    EXPECT_EQ(colour_word(s) >> 8, 0xffffffu);
    // Size 95 is one below the raised sizes, so the height stays at 300.
    EXPECT_EQ(fx_sprite_record{call(SPAWN, {POS, 95, 2, 16, 0, 8, 0})}.position()[2].get(), 300);
    // With every record live there is no free sprite, and both the spawn and a preset built on it
    // must answer 0.
    for (int i = 0; i < fx_sprite_record::count; i++)
        fx_sprite_record::at(i).tick_counter() = 1;
    EXPECT_EQ(call(SPAWN, {POS, 8, 2, 16, 0, 1, 0}), 0u);
    EXPECT_EQ(call(0x45075c, {POS, 0}), 0u);
}

TEST_F(FxSprites, AnExplosionSoundsAtMostOncePerThrottlePeriod)
{
    // Five is the last silent value and six the first that sounds. Sounding sets the counter back
    // to 0, so the second call at six adds nothing to the log.
    effect_throttle = 5;
    call(0x450864, {POS, 0});
    EXPECT_TRUE(log.lines.empty());
    effect_throttle = 6;
    call(0x450864, {POS, 0});
    call(0x450864, {POS, 0});
    EXPECT_EQ(log.lines, (lines{kit::call_line("4b8010", {POS, 0}), kit::call_line("46f8b0", {8, uint32_t(-7), 12, 75})}));
    EXPECT_EQ(effect_throttle.get(), 0);
    // All three calls spawned a sprite, the silent ones too: the throttle holds back the sound,
    // not the picture.
    EXPECT_EQ(fx_sprite_first_free(), 3);
    // The louder ones shift and divide the listener's volume; the camera variant centres them.
    struct row {
        uint32_t address, variant;
        lines sound;
    } rows[] = {
        {0x450a10, 0, {kit::call_line("4b8010", {POS, 0}), kit::call_line("46f8b0", {7, uint32_t(-4), 12, 99})}},
        {0x450aa0, 1, {kit::call_line("4b8010", {POS, uint32_t(-1)}), kit::call_line("46f8b0", {7, 0, 0, 99})}},
        {0x450c50, 0, {kit::call_line("4b8010", {POS, 0}), kit::call_line("46f8b0", {8, uint32_t(-7), 12, 75})}},
    };
    for (const row& r : rows) {
        log.lines.clear();
        // Each sound resets the throttle, so it is raised past six again before every row;
        // otherwise only the first row would be heard.
        effect_throttle = 9;
        g_wr32(0x520e90, r.variant);
        call(r.address, {POS, 0});
        EXPECT_EQ(log.lines, r.sound) << std::hex << r.address;
    }
}

TEST_F(FxSprites, PresetsTintRaiseAndRepeat)
{
    // One preset per row, with what it leaves in the sprite. The animation is a byte offset into
    // the store, so 640 here is animation 8 in the table test below.
    struct row {
        uint32_t address;
        uint32_t rgb; // colour flag and red, green, blue
        int32_t rise;
        uint8_t blend;
        int16_t passes, word14;
        uint32_t animation;
        // Some presets hand back the sprite's address and others answer 0, although both kinds
        // spawn one.
        bool returns;
    } rows[] = {
        {0x450718, 0x0075ff01, 3, 0, 0, 0, 640, false},   {0x45075c, 0x64140001, 3, 0, 0, 0, 640, true},
        {0x450c08, 0x64000001, 6, 0, 0, 0, 384, true},    {0x450f04, 0xffffff01, 0, 1, 50, 300, 1280, true},
        {0x450de4, 0xffffff01, 0, 1, 50, 100, 1280, true}, {0x45133c, 0x32c8ff01, 0, 0, 5, 0, 1368, true},
        {0x451164, 0x80808001, 6, 0, 0, 0, 928, true},    {0x45109c, 0x40404001, 15, 0, 0, 0, 800, false},
        {0x450aa0, 0xffffff01, 0, 0, 0, 0, 128, false},   {0x450be0, 0xffffff01, 0, 0, 0, 0, 512, true},
        {0x4512b4, 0x10101001, 6, 0, 0, 0, 1056, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.address);
        // The slot has to be looked up before the call, since the spawn takes the first free one.
        // Sprites are not freed between rows, so each row uses the next slot.
        const fx_sprite_record expected = fx_sprite_record::at(fx_sprite_first_free());
        EXPECT_EQ(call(r.address, {POS, 1}), r.returns ? expected.address() : 0u);
        EXPECT_EQ(colour_word(expected), r.rgb);
        EXPECT_EQ(int32_t(expected.rise().get()), r.rise);
        EXPECT_EQ(expected.blend().get(), r.blend);
        EXPECT_EQ(int16_t(expected.passes().get()), r.passes);
        EXPECT_EQ(int16_t(expected.second_word().get()), r.word14);
        EXPECT_EQ(expected.frames().get(), SPRITE_STORE + r.animation);
    }
}

// The preset table, every row: size, ticks per frame, frames, animation
// number (explosion 0 .. lightning 12), draw mode, tint (255s: white, the
// spawn's own colour) and rise; and the animation store's offsets and frames.
TEST(FxPresetTable, EveryRowWhole)
{
    // Size, ticks and frames are the numbers a preset gives the spawn. Lightning's 1 tick and 10
    // frames make the ten-tick pass that the freeing test counts on.
    const struct {
        uint32_t address;
        uint8_t size, ticks, frames;
        int animation;
        int8_t mode;
        bool tinted;
        uint8_t r, g, b;
        int32_t rise;
    } rows[] = {
        {0x450864, 8, 2, 16, 0, 1, false, 255, 255, 255, 0},   {0x4508f4, 12, 2, 16, 0, 1, false, 255, 255, 255, 0},
        {0x450984, 16, 2, 16, 0, 1, false, 255, 255, 255, 0},  {0x450a10, 24, 1, 16, 0, 1, false, 255, 255, 255, 0},
        {0x450aa0, 48, 1, 16, 0, 8, false, 255, 255, 255, 0},  {0x451430, 8, 1, 2, 0, 0, false, 255, 255, 255, 0},
        {0x450c50, 8, 2, 16, 1, 1, true, 255, 0, 150, 6},      {0x450c08, 8, 2, 16, 2, 1, true, 0, 0, 100, 6},
        {0x4512f8, 4, 2, 16, 6, 1, true, 16, 16, 16, 10},      {0x451058, 3, 2, 16, 4, 0, true, 64, 64, 64, 10},
        {0x45109c, 5, 2, 16, 4, 0, true, 64, 64, 64, 15},      {0x4507a0, 5, 1, 4, 9, 1, false, 255, 255, 255, 3},
        {0x450718, 5, 1, 4, 8, 1, true, 255, 117, 0, 3},       {0x450fd4, 1, 1, 16, 4, 1, true, 64, 64, 64, 3},
        {0x450f04, 10, 1, 8, 11, 1, false, 255, 255, 255, 0},  {0x45075c, 5, 1, 4, 8, 1, true, 0, 20, 100, 3},
        {0x450b94, 12, 2, 16, 3, 1, false, 255, 255, 255, 0},  {0x450be0, 24, 1, 16, 3, 1, false, 255, 255, 255, 0},
        {0x450de4, 5, 1, 8, 11, 1, false, 255, 255, 255, 0},   {0x450e24, 10, 1, 8, 11, 1, false, 255, 255, 255, 0},
        {0x450e64, 10, 1, 8, 11, 1, false, 255, 255, 255, 0},  {0x451014, 2, 1, 16, 4, 1, true, 64, 64, 64, 6},
        {0x4510e0, 8, 2, 16, 4, 0, true, 64, 64, 64, 15},      {0x451164, 2, 1, 16, 5, 1, true, 128, 128, 128, 6},
        {0x4511a8, 3, 2, 16, 5, 0, true, 128, 128, 128, 10},   {0x4511ec, 5, 2, 16, 5, 0, true, 128, 128, 128, 15},
        {0x451230, 1, 2, 16, 6, 1, true, 16, 16, 16, 1},       {0x451274, 2, 2, 16, 6, 1, true, 16, 16, 16, 3},
        {0x4512b4, 3, 2, 16, 6, 1, true, 16, 16, 16, 6},       {0x45133c, 8, 1, 10, 12, 1, true, 255, 200, 50, 0},
    };
    for (const auto& k : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << k.address);
        const preset* p = preset_at(k.address);
        // This must stop the test when the address has no preset, because the pointer is read
        // right after.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->size, k.size);
        EXPECT_EQ(p->ticks, k.ticks);
        EXPECT_EQ(p->frames, k.frames);
        EXPECT_EQ(int(p->animation), k.animation);
        EXPECT_EQ(p->draw_mode, k.mode);
        EXPECT_EQ(p->tinted, k.tinted);
        EXPECT_EQ(p->red, k.r);
        EXPECT_EQ(p->green, k.g);
        EXPECT_EQ(p->blue, k.b);
        EXPECT_EQ(p->rise, k.rise);
    }
    // A frame takes 8 bytes, so a part must end before the next begins: explosion starts at 128
    // and its 16 frames end at 256, where animation 1 starts. The order is by animation number,
    // not by offset, so 640 comes after 704.
    const uint32_t offsets[13] = {128, 256, 384, 512, 800, 928, 1056, 704, 640, 672, 1184, 1280, 1368};
    const uint32_t frames[13] = {16, 16, 16, 16, 16, 16, 16, 8, 4, 4, 8, 10, 30};
    for (int a = 0; a < 13; a++) {
        EXPECT_EQ(ANIM_OFFSET[a], offsets[a]) << a;
        EXPECT_EQ(ANIM_FRAMES[a], frames[a]) << a;
    }
}

// A flame bit shows the explosion animation (128 bytes into the store, 8 bytes a frame) from frame
// 1 + (rand & 3), so frames 1 to 4.
// A ricochet's sprite follows its source by the second word.
TEST_F(FxSprites, ARicochetFollowsItsSourceByItsSecondWord)
{
    // The third value has a bit above the low byte. Only that byte is kept, so 0x101 is stored as
    // 1.
    for (uint32_t follow : {1u, 0u, 0x101u}) {
        SCOPED_TRACE(follow);
        // Freeing sprite 0 makes every round reuse it, and the 0x55 shows that a follow of 0 is
        // really written rather than left over.
        fx_sprite_record::at(0).tick_counter() = -1;
        fx_sprite_record::at(0).follow() = 0x55;
        EXPECT_EQ(call(0x4513c8, {POS, follow}), 0u);
        EXPECT_EQ(fx_sprite_record::at(0).source().get(), POS);
        EXPECT_EQ(fx_sprite_record::at(0).follow().get(), follow & 0xff);
    }
}

TEST_F(FxSprites, AFlameBitStartsAtExplosionFrameOneToFour)
{
    bool seen[5] = {};
    for (uint32_t seed = 1; seed <= 40; seed++) {
        // The generator is seeded twice with the same number: first to predict the draw, then so
        // that the call makes that same draw. An extra draw between the second seeding and the
        // call would break the match.
        kx5_srand(seed);
        const uint32_t frame = 1 + uint32_t(kx5_rand() & 3);
        kx5_srand(seed);
        fx_sprite_record::at(0).tick_counter() = -1;
        call(0x450f44, {POS});
        // Frame 1 lies at 0x501f26 + 128 + 8 = 0x501fae, one frame past the start of the
        // explosion.
        EXPECT_EQ(fx_sprite_record::at(0).frames().get(), 0x501f26u + 128 + 8 * frame) << seed;
        seen[frame] = true;
    }
    // Confirms that the forty seeds reached all four frames, so none of them went untested.
    for (int f = 1; f <= 4; f++)
        EXPECT_TRUE(seen[f]) << f;
}

// A ground fire (records of 40 bytes from 0x4ff308) throws five flames, each at the fire's point jittered by
// a draw / 204 across and a draw / 1365 up or down, a sign draw before each. The seeds taken are those whose
// height draws a divisor of 1364 would round differently.
TEST_F(FxSprites, AGroundFiresFlamesStandJitteredAroundIt)
{
    std::vector<uint32_t> seeds;
    for (uint32_t seed = 1; seed < 5000 && seeds.size() < 3; seed++) {
        kx5_srand(seed);
        bool telling = false;
        // Five flames with three axes and two draws each make 30 draws. The sixth of every six is
        // a flame's height draw. A draw of 1364 is telling: divided by 1364 it gives 1, by 1365 it
        // gives 0.
        for (int draw = 0; draw < 30; draw++) {
            const int m = kx5_rand();
            if (draw % 6 == 5 && m / 1364 != m / 1365)
                telling = true;
        }
        if (telling)
            seeds.push_back(seed);
    }
    // With fewer seeds the loop below would check less, or nothing, and still pass.
    ASSERT_EQ(seeds.size(), 3u);
    for (uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        // Clears the first fire record so that the fire lands in it, and the loop after it frees
        // the sprites the previous seed used.
        g_fill(0x4ff308, 0, 40);
        for (int i = 0; i < fx_sprite_record::count; i++)
            fx_sprite_record::at(i).tick_counter() = -1;
        kx5_srand(seed);
        int32_t want[5][3];
        for (auto& flame : want) {
            const int32_t base[3] = {100, 200, 300}, div[3] = {204, 204, 1365};
            for (int k = 0; k < 3; k++) {
                // The sign is drawn before the size, as declarators are initialised from left to
                // right; swapping them would pair the wrong draws. An odd sign adds: a size of
                // 2040 moves x from 100 to 110.
                const int sign = kx5_rand(), m = kx5_rand();
                flame[k] = (sign & 1) ? base[k] + m / div[k] : base[k] - m / div[k];
            }
        }
        kx5_srand(seed);
        call(0x44a4cc, {POS});
        EXPECT_EQ(guest::element<ground_fire>(0x4ff308, 0).active().get(), 1);
        for (uint32_t k = 0; k < 5; k++) {
            // The fire record holds its flames as guest addresses of sprites. An address of 0
            // would mean no sprite, so it is ruled out before the position is read.
            const fx_sprite_record sprite{guest::element<ground_fire>(0x4ff308, 0).sprites()[k]};
            ASSERT_NE(sprite.address(), 0u) << k;
            for (uint32_t a = 0; a < 3; a++)
                EXPECT_EQ(int32_t(sprite.position()[a].get()), want[k][a]) << k << " " << a;
        }
    }
}

TEST_F(FxSprites, ASpriteIsFreedAfterItsLastPass)
{
    const fx_sprite_record s{call(0x45133c, {POS, 0})}; // lightning: 10 frames of one tick, 5 repeats
    // Two ticks by four frames make a pass of 8 ticks, and the frames address lies 800 bytes past
    // 0x501f26.
    const fx_sprite_record t{call(SPAWN, {POS, 8, 2, 4, 0x502246, 1, 0})};
    t.passes() = 2;
    s.rise() = 2;
    s.drift()[0] = 1;
    int ticks = 0;
    // The counter is read as a signed byte, since a freed sprite is a negative one. The limit of
    // 100 ends the loop if the sprite is never freed.
    while (int8_t(s.tick_counter().get()) >= 0 && ticks < 100) {
        call(SPRITES_UPDATE, {});
        ticks++;
    }
    // Five repeats come on top of the first pass. Rise and drift are added once a tick, giving 120
    // up and 60 across, and the throttle also counts one per update.
    EXPECT_EQ(ticks, 60); // six passes of ten ticks
    EXPECT_EQ(s.position()[2].get(), 300 + 2 * 60);
    EXPECT_EQ(s.position()[0].get(), 100 + 60);
    EXPECT_EQ(int16_t(s.passes().get()), -1);
    EXPECT_EQ(effect_throttle.get(), 60);
    // With two passes left, a long animation plays its next pass 16 ticks longer.
    EXPECT_EQ(t.ticks_per_pass().get(), 24);
}

TEST_F(FxSprites, DebrisSoundsFromThreeParticlesAndBouncesFromFasterFalls)
{
    // The first word is the number of particles. Two are thrown silently, and the seven after them
    // fill slots 2 to 8 and sound once.
    call(DEBRIS, {2, POS});
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(impact_particle_first_free(), 2);
    call(DEBRIS, {7, POS});
    EXPECT_EQ(log.lines, (lines{kit::call_line("4b8010", {POS, 0}), kit::call_line("46f8b0", {6, uint32_t(-7), 12, 99})}));
    EXPECT_EQ(impact_particle_first_free(), 9);
    const impact_particle_record q = impact_particle_record::at(0);
    EXPECT_EQ(q.life().get(), 40);
    const int32_t vz = int32_t(q.velocity()[2].get());
    EXPECT_GE(vz, 16);
    EXPECT_LE(vz, 47);
    // Falls onto the ground: the speed after this tick's pull decides.
    struct row {
        // The pull is 4 a tick, so the test stores the wanted speed plus 4. Falling at 6 bounces
        // to 5 and at 20 to 12, in both cases half the speed plus 2, and costs one tick of life.
        // At 5 or slower the particle keeps its speed and its life ends.
        int32_t vz_after_pull, vz, life;
    } rows[] = {{-6, 5, 39}, {-5, -5, 0}, {-1, -1, 0}, {-20, 12, 39}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.vz_after_pull);
        // The height is put back below the ground for each row, so that every update is a landing.
        q.position()[2] = -100;
        q.velocity()[2] = r.vz_after_pull + 4;
        q.life() = 40;
        call(PARTICLES_UPDATE_AT, {});
        EXPECT_EQ(int32_t(q.velocity()[2].get()), r.vz);
        EXPECT_EQ(int32_t(q.life().get()), r.life);
    }
}

TEST_F(FxSprites, TheAnimationStoreGetsEachPartAtItsOffset)
{
    call(0x4514ac, {0x700000});
    call(0x451594, {0x700000});
    call(0x451574, {0x700000});
    call(0x4514e8, {0x700000});
    call(0x451524, {0x700000});
    EXPECT_EQ(log.lines, (lines{kit::call_line("496d04", {0x700000, SPRITE_STORE + 128, 16}),
                               kit::call_line("496d04", {0x700000, SPRITE_STORE + 1368, 30}),
                               kit::call_line("496d04", {0x700000, SPRITE_STORE + 1184, 8}),
                               kit::call_line("412638", {SPRITE_STORE + 1184}),
                               kit::call_line("496d04", {0x700000, SPRITE_STORE + 512, 16}),
                               kit::call_line("496d04", {0x700000, SPRITE_STORE + 1056, 16})}));
}

} // namespace
} // namespace sprite_effects_test
