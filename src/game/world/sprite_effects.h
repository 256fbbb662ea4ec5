// Flat animated sprite effects: the spawn, every named preset with its tint,
// rise and throttled sound, the bouncing impact debris, ground fires and the
// animation store's parts.
#pragma once
#include "game/combat/round.h"
#include "host/runtime/game_functions.h"

#include "game/combat/ground_fires.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

namespace fx {
constexpr int32_t THROTTLE_QUIET = 5;
constexpr int GROUND_FIRE_COUNT = 30, GROUND_FIRE_FLAMES = 5;
constexpr int32_t PARTICLE_LIFE = 40;
enum anim : int {
    EXPLOSION, SMOKE_BURST, FREEZE, BLAST, SMOKE_A, SMOKE_B, SMOKE_C, RICOCHET, SPARK, PUFF, CONTRAIL,
    FLAME, LIGHTNING, ANIMS
};
constexpr uint32_t ANIM_OFFSET[ANIMS] = {128, 256, 384, 512, 800, 928, 1056, 704, 640, 672, 1184, 1280, 1368};
constexpr uint32_t ANIM_FRAMES[ANIMS] = {16, 16, 16, 16, 16, 16, 16, 8, 4, 4, 8, 10, 30};

// How a preset's sound takes the listener volume.
enum class volume { none, full, half, tenth };
struct preset {
    uint32_t address;
    uint8_t size, ticks, frames;
    anim animation;
    int8_t draw_mode;
    bool tinted;
    uint8_t red, green, blue;
    int32_t rise;
    int32_t sound;
    volume loudness;
    int32_t priority;
    int16_t repeats, word14; // the flames among them are drawn semi-transparent
    bool returns_sprite;     // the binding hands the sprite back
};
extern const preset PRESETS[];
extern const int PRESET_COUNT;
const preset* preset_at(uint32_t address);
} // namespace fx

// The effect throttle: counted up by every sprite update, reset by a preset's
// sound.
constexpr guest::ref<int32_t> effect_throttle{0x500030};
// The point the jitter writes and hands back.
constexpr guest::array<int32_t, 3> jitter_point{0x4fef70};

uint32_t fx_sprite_spawn(uint32_t position, uint8_t size, uint8_t ticks, uint8_t frames, uint32_t animation,
                         int8_t draw_mode, uint8_t follow);
// A preset at a position (guest address); the sprite or 0.
uint32_t fx_preset(const cb_env* e, const fx::preset& p, uint32_t position, uint8_t follow);
uint32_t fx_ricochet(uint32_t position, uint8_t follow);
uint32_t fx_flame_bit(uint32_t position);
uint32_t fx_jitter(uint32_t position, int32_t dx, int32_t dy, int32_t dz);
uint32_t fx_flame_pair(const cb_env* e, uint32_t position);
void ground_fire_spawn(const cb_env* e, uint32_t position);
void fx_impact_debris(const cb_env* e, int32_t count, uint32_t position);
void fx_impact_particles_update();
uint32_t cb_fx_anim_store(const cb_env* e, int n, uint32_t model);
