/*
 * Spawns the short-lived sprite effects and impact debris in fixed pools of guest records. Most
 * effects are rows of a preset table: fx_preset plays the row's sound, takes a sprite through
 * fx_sprite_spawn and then overwrites the defaults that the row changes. Fires and flame pairs
 * combine several presets at scattered points, while debris particles have their own pool, filled
 * by fx_impact_debris and moved by fx_impact_particles_update. When a pool is full, the new effect
 * is dropped and running ones are left alone. The sprite frames must have been stored with
 * cb_fx_anim_store for the animations to show.
 */
#include "game/world/sprite_effects.h"

#include "game/cars/car_record.h"
#include "game/guest/calls.h"
#include "game/platform/sound_listener.h"
#include "game/round_view/chase_camera.h"
#include "game/cars/weapon_pools.h"
#include "host/gamelib/core_rt.h"

namespace fx {

// Fills the colours of the rows that are not tinted; it equals the full tint that fx_sprite_spawn
// sets by default.
constexpr uint8_t W = 255;
// The address in front is the key by which preset_at finds a row, so it must stay unique. The
// order of the rows has no meaning to that search.
const preset PRESETS[] = {
    {0x450718, 5, 1, 4, SPARK, 1, true, 255, 117, 0, 3, 0, volume::none, 0, 0, 0, false},
    {0x45075c, 5, 1, 4, SPARK, 1, true, 0, 20, 100, 3, 0, volume::none, 0, 0, 0, true},
    {0x4507a0, 5, 1, 4, PUFF, 1, false, W, W, W, 3, 0, volume::none, 0, 0, 0, false},
    {0x450864, 8, 2, 16, EXPLOSION, 1, false, W, W, W, 0, 8, volume::full, 75, 0, 0, false},
    {0x4508f4, 12, 2, 16, EXPLOSION, 1, false, W, W, W, 0, 8, volume::full, 99, 0, 0, false},
    {0x450984, 16, 2, 16, EXPLOSION, 1, false, W, W, W, 0, 7, volume::full, 75, 0, 0, false},
    {0x450a10, 24, 1, 16, EXPLOSION, 1, false, W, W, W, 0, 7, volume::half, 99, 0, 0, false},
    {0x450aa0, 48, 1, 16, EXPLOSION, 8, false, W, W, W, 0, 7, volume::tenth, 99, 0, 0, false},
    {0x450b94, 12, 2, 16, BLAST, 1, false, W, W, W, 0, 0, volume::none, 0, 0, 0, true},
    {0x450be0, 24, 1, 16, BLAST, 1, false, W, W, W, 0, 0, volume::none, 0, 0, 0, true},
    {0x450c08, 8, 2, 16, FREEZE, 1, true, 0, 0, 100, 6, 0, volume::none, 0, 0, 0, true},
    {0x450c50, 8, 2, 16, SMOKE_BURST, 1, true, 255, 0, 150, 6, 8, volume::full, 75, 0, 0, true},
    {0x450de4, 5, 1, 8, FLAME, 1, false, W, W, W, 0, 0, volume::none, 0, 50, 100, true},
    {0x450e24, 10, 1, 8, FLAME, 1, false, W, W, W, 0, 0, volume::none, 0, 50, 200, true},
    {0x450e64, 10, 1, 8, FLAME, 1, false, W, W, W, 0, 0, volume::none, 0, 50, 300, true},
    {0x450f04, 10, 1, 8, FLAME, 1, false, W, W, W, 0, 0, volume::none, 0, 50, 300, true},
    {0x450fd4, 1, 1, 16, SMOKE_A, 1, true, 64, 64, 64, 3, 0, volume::none, 0, 0, 0, false},
    {0x451014, 2, 1, 16, SMOKE_A, 1, true, 64, 64, 64, 6, 0, volume::none, 0, 0, 0, true},
    {0x451058, 3, 2, 16, SMOKE_A, 0, true, 64, 64, 64, 10, 0, volume::none, 0, 0, 0, false},
    {0x45109c, 5, 2, 16, SMOKE_A, 0, true, 64, 64, 64, 15, 0, volume::none, 0, 0, 0, false},
    {0x4510e0, 8, 2, 16, SMOKE_A, 0, true, 64, 64, 64, 15, 0, volume::none, 0, 0, 0, true},
    {0x451164, 2, 1, 16, SMOKE_B, 1, true, 128, 128, 128, 6, 0, volume::none, 0, 0, 0, true},
    {0x4511a8, 3, 2, 16, SMOKE_B, 0, true, 128, 128, 128, 10, 0, volume::none, 0, 0, 0, true},
    {0x4511ec, 5, 2, 16, SMOKE_B, 0, true, 128, 128, 128, 15, 0, volume::none, 0, 0, 0, true},
    {0x451230, 1, 2, 16, SMOKE_C, 1, true, 16, 16, 16, 1, 0, volume::none, 0, 0, 0, true},
    {0x451274, 2, 2, 16, SMOKE_C, 1, true, 16, 16, 16, 3, 0, volume::none, 0, 0, 0, true},
    {0x4512b4, 3, 2, 16, SMOKE_C, 1, true, 16, 16, 16, 6, 0, volume::none, 0, 0, 0, true},
    {0x4512f8, 4, 2, 16, SMOKE_C, 1, true, 16, 16, 16, 10, 0, volume::none, 0, 0, 0, false},
    {0x45133c, 8, 1, 10, LIGHTNING, 1, true, 255, 200, 50, 0, 0, volume::none, 0, 5, 0, true},
    {0x451430, 8, 1, 2, EXPLOSION, 0, false, W, W, W, 0, 0, volume::none, 0, 0, 0, true},
};
const int PRESET_COUNT = int(sizeof PRESETS / sizeof PRESETS[0]);

// Returns null for an unknown address. The flame pair and the ground fire use the result
// unchecked, so the rows they name must remain in the table.
const preset* preset_at(uint32_t address)
{
    for (const preset& p : PRESETS)
        if (p.address == address)
            return &p;
    return nullptr;
}

} // namespace fx

namespace {

using namespace fx;

// Changes how sounds are placed: with the variant on, the listener call gets -1 in place of 0, and
// effect sounds are played with pan 0.
bool camera_variant()
{
    return camera_variant_word != 0;
}

// Effect sounds play at most once while the frame counter climbs past the quiet count.
void throttled_sound(const cb_env* e, const preset& p, uint32_t position)
{
    // A silent preset leaves without touching the counter, so it does not delay the next audible
    // one.
    if (p.loudness == volume::none || effect_throttle <= THROTTLE_QUIET)
        return;
    // Must come before the listener's values are read, since they are this call's result for the
    // effect's position.
    cb_call(e, gf::sound_listener_locate, position, camera_variant() ? uint32_t(-1) : 0);
    // The value read here serves as the volume. A reading of 100 becomes 50 for half and 10 for
    // tenth.
    int32_t v = THE_LISTENER.distance();
    if (p.loudness == volume::half)
        v >>= 1;
    else if (p.loudness == volume::tenth)
        v /= 10;
    const uint32_t pan = camera_variant() ? 0 : uint32_t(THE_LISTENER.lateral().get());
    cb_call(e, gf::sound_play, uint32_t(p.sound), uint32_t(v), pan, uint32_t(p.priority));
    // Starts the quiet time anew, so effects that follow at once make no sound.
    effect_throttle = 0;
}

uint32_t anim_at(anim a, uint32_t frame = 0)
{
    return sprite_frame(SPRITE_STORE + ANIM_OFFSET[a], int32_t(frame)).address();
}

void tint(fx_sprite_record s, uint8_t r, uint8_t g, uint8_t b)
{
    s.coloured() = 1;
    s.rgb()[0] = r;
    s.rgb()[1] = g;
    s.rgb()[2] = b;
}

} // namespace

// Takes a free sprite and sets it to white, still and opaque, with no repeats; callers then change
// what they need. Returns the record's address, or 0 when none is free.
uint32_t fx_sprite_spawn(uint32_t position, uint8_t size, uint8_t ticks, uint8_t frames, uint32_t animation,
                         int8_t draw_mode, uint8_t follow)
{
    const int i = fx_sprite_first_free();
    if (i < 0)
        return 0;
    const fx_sprite_record s = fx_sprite_record::at(i);
    s.ticks_per_frame() = ticks;
    s.tick_counter() = 0;
    s.passes() = 0;
    s.blend() = 0;
    // Kept in one byte, so ticks times frames must not exceed 255. Two ticks for each of 16 frames
    // give 32.
    s.ticks_per_pass() = uint8_t(ticks * frames);
    tint(s, 255, 255, 255);
    s.drift()[0] = 0;
    s.drift()[1] = 0;
    s.rise() = 0;
    s.frames() = animation;
    s.size_code() = size;
    s.draw_mode() = draw_mode;
    const guest::array<int32_t, 3> from{position};
    s.position()[0] = from[0];
    s.position()[1] = from[1];
    // Large sprites are lifted by a fixed amount; the sum is made in 64 bits so that it cannot
    // overflow before it is stored.
    s.position()[2] = int64_t(from[2]) + (size >= fx_sprite_record::raised_size ? fx_sprite_record::raise : 0);
    // The guest address itself is kept beside the copied coordinates, so the record still refers
    // to the caller's position.
    s.source() = position;
    s.follow() = follow;
    return s.address();
}

// The sound comes first and does not depend on the sprite: it can play even when the pool is full
// and 0 is returned. Zero fields in the preset leave the spawn's defaults in place.
uint32_t fx_preset(const cb_env* e, const preset& p, uint32_t position, uint8_t follow)
{
    throttled_sound(e, p, position);
    const fx_sprite_record s{
        fx_sprite_spawn(position, p.size, p.ticks, p.frames, anim_at(p.animation), p.draw_mode, follow)};
    if (!s)
        return 0;
    if (p.tinted)
        tint(s, p.red, p.green, p.blue);
    if (p.rise)
        s.rise() = p.rise;
    if (p.repeats) {
        // The flames are the semi-transparent ones; the lightning repeats opaque.
        if (p.animation == FLAME)
            s.blend() = 1;
        s.passes() = p.repeats;
    }
    if (p.word14)
        s.second_word() = p.word14;
    return s.address();
}

// Starts at a random frame from 0 to 5, with a length of three frames.
uint32_t fx_ricochet(uint32_t position, uint8_t follow)
{
    const uint32_t frame = uint32_t(kx5_rand() % 6);
    return fx_sprite_spawn(position, 8, 1, 3, anim_at(RICOCHET, frame), 1, follow);
}

// A small glowing piece cut from the explosion's frames 1 to 4, with a random sideways drift of -3
// to 4 on both axes.
uint32_t fx_flame_bit(uint32_t position)
{
    const uint32_t frame = 1 + uint32_t(kx5_rand() & 3);
    const fx_sprite_record s{fx_sprite_spawn(position, 3, 1, 2, anim_at(EXPLOSION, frame), 0, 0)};
    if (!s)
        return 0;
    s.drift()[0] = (kx5_rand() & 7) - 3;
    s.drift()[1] = (kx5_rand() & 7) - 3;
    const int r = kx5_rand();
    // Ten draws in sixteen give no rise. The others draw again for a value from -5 to 10, so some
    // pieces sink.
    s.rise() = (r & 15) > 5 ? 0 : (kx5_rand() & 15) - 5;
    tint(s, 198, 66, 33);
    return s.address();
}

// Scatters a point around the position. The arguments are divisors, so larger ones scatter less: a
// draw of 32767 moves the point by 80 with 409, but by 24 with 1365. A zero leaves that component
// of the shared point unwritten. The next call overwrites the result, so it must be used before
// then.
uint32_t fx_jitter(uint32_t position, int32_t dx, int32_t dy, int32_t dz)
{
    const int32_t d[3] = {dx, dy, dz};
    for (uint32_t k = 0; k < 3; k++) {
        if (d[k] == 0)
            continue;
        const int s = kx5_rand(), m = kx5_rand();
        const int64_t base = guest::array<int32_t, 3>(position)[k];
        jitter_point[k] = int32_t((s & 1) ? base + m / d[k] : base - m / d[k]);
    }
    return jitter_point.address();
}

// Each flame is spawned before the next jitter overwrites the shared point. The return value
// belongs to the second flame and is 0 if that one failed.
uint32_t fx_flame_pair(const cb_env* e, uint32_t position)
{
    const preset& p = *preset_at(0x450e64);
    uint32_t s = 0;
    for (int k = 0; k < 2; k++)
        s = fx_preset(e, p, fx_jitter(position, 409, 409, 1365), 0);
    return s;
}

// Takes the first inactive fire and returns; with every place in use nothing is lit.
void ground_fire_spawn(const cb_env* e, uint32_t position)
{
    for (int i = 0; i < GROUND_FIRE_COUNT; i++) {
        const ground_fire f = guest::element<ground_fire>(cbg::FIRES, i);
        if (f.active())
            continue;
        f.active() = 1;
        f.age() = 0;
        const guest::array<int32_t, 3> at{position};
        for (uint32_t k = 0; k < 3; k++)
            f.position()[k] = at[k];
        const preset& flame = *preset_at(0x450f04);
        const preset& smoke = *preset_at(0x45109c);
        for (uint32_t k = 0; k < GROUND_FIRE_FLAMES; k++) {
            // Flame and smoke share one jittered point, so the smoke stands over its flame. The
            // fire remembers only the flame's sprite, which may be 0.
            const uint32_t p = fx_jitter(position, 204, 204, 1365);
            f.sprites()[k] = fx_preset(e, flame, p, 0);
            fx_preset(e, smoke, p, 0);
        }
        return;
    }
}

// Throws out up to count pieces, fewer when the pool runs out. More than two also make a sound,
// which ignores the effect throttle and gets the higher priority from seven on.
void fx_impact_debris(const cb_env* e, int32_t count, uint32_t position)
{
    if (count > 2) {
        cb_call(e, gf::sound_listener_locate, position, camera_variant() ? uint32_t(-1) : 0);
        cb_call(e, gf::sound_play, 6, uint32_t(THE_LISTENER.distance().get()), uint32_t(THE_LISTENER.lateral().get()),
                count >= 7 ? 99u : 75u);
    }
    for (int32_t n = 0; n < count; n++) {
        const int i = impact_particle_first_free();
        if (i < 0)
            return;
        const impact_particle_record q = impact_particle_record::at(i);
        q.life() = PARTICLE_LIFE;
        q.frame_word() = 0;
        const guest::array<int32_t, 3> from{position};
        for (uint32_t k = 0; k < 3; k++)
            q.position()[k] = from[k];
        // Sideways speeds run from -32 to 31 on both axes. The upward speed is 16 to 47, so every
        // piece starts by rising.
        q.velocity()[0] = (kx5_rand() & 63) - 32;
        q.velocity()[1] = (kx5_rand() & 63) - 32;
        q.velocity()[2] = (kx5_rand() & 31) + 16;
        q.animation() = SPRITE_STORE + 32 * uint32_t(kx5_rand() & 1);
    }
}

// Moves each live particle by its present velocity, then takes 4 off the vertical speed. Height 0
// is the ground, and the life falls by one per call.
void fx_impact_particles_update()
{
    for (int i = 0; i < impact_particle_record::count; i++) {
        const impact_particle_record q = impact_particle_record::at(i);
        if (q.life() <= 0)
            continue;
        for (uint32_t k = 0; k < 3; k++)
            q.position()[k] = int64_t(q.position()[k]) + q.velocity()[k];
        const int32_t old_vz = q.velocity()[2], vz = old_vz - 4;
        q.velocity()[2] = vz;
        // The test for falling keeps a particle that is still below ground, but already rising,
        // from bouncing twice.
        if (q.position()[2] <= 0 && vz < 0) {
            // A slow fall ends the particle; a faster one turns back at about half speed. An old
            // speed of -20 becomes -24 and then 14, while -1 becomes -5 and stops.
            if (vz >= -5) {
                q.life() = 0;
                continue;
            }
            q.velocity()[2] = (4 - int64_t(vz)) / 2;
        }
        q.life() = q.life() - 1;
        q.frame() = uint8_t((q.frame() + 1) & 3);
    }
}

// Parses a model's frames into the place reserved for animation n and returns the parser's result.
// An n out of range returns 0 before either table is read.
uint32_t cb_fx_anim_store(const cb_env* e, int n, uint32_t model)
{
    if (n < 0 || n >= ANIMS)
        return 0;
    const uint32_t dest = SPRITE_STORE + ANIM_OFFSET[n];
    // The contrail's frames are stored like any other; only its result is the trails'.
    const uint32_t parsed = cb_call(e, gf::grutils_parse_sprite_rects, model, dest, ANIM_FRAMES[n]);
    return n == CONTRAIL ? cb_call(e, gf::trail_frames_set, dest) : parsed;
}
