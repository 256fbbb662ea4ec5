// The four fixed pools of weapon traces in guest memory: projectiles with
// their trails, machine-gun bullets, sprite effects and impact particles, the
// animation store of sprite rectangles and the projectile model table. A pool
// is searched from its first record for the first free one; a full pool
// spawns nothing.
#pragma once
#include <cstdint>

namespace missile {
constexpr uint32_t POOL = 0x4f11dc, SIZE = 1212;
constexpr int COUNT = 16;
constexpr uint32_t SLOT = 0;           // uint8 0..15
constexpr uint32_t KIND = 2;           // int16
constexpr uint32_t LIFE = 4;           // int16: > 0 flying, 0 running out, -1..-11 trail fading
constexpr uint32_t SPEED = 6;          // int16: step per tick = speed x 20 / fps
constexpr uint32_t TURN_RATE = 8;      // uint8
constexpr uint32_t BYTE_9 = 9;         // uint8
constexpr uint32_t POWER = 10;         // int16: negative hides the impact effects
constexpr uint32_t HIT = 12;           // int32 hit code of the last test
constexpr uint32_t LAUNCH = 40;        // int32 x 3
constexpr uint32_t OBJECT = 52;        // uint32 scene object
constexpr uint32_t TARGET = 56;        // uint32 guest address of 3 x int32, or 0
constexpr uint32_t RETURN_OBJECT = 60; // uint32, kind 51
constexpr uint32_t TRAIL_NEWEST = 64;  // uint8
constexpr uint32_t TRAIL_HEAD = 65;    // uint8 ring 0..6
constexpr uint32_t OWNER = 66;         // int16
constexpr uint32_t TRAIL_SEGMENTS = 68; // uint8
constexpr uint32_t TRAIL_COUNTDOWN = 69; // uint8
constexpr uint32_t DESCENT = 70;       // int16
constexpr uint32_t TRAIL_VERTS = 72;   // 7 rings x 3 x {int16 x, y, z, pad}
constexpr uint32_t TRAIL_OBJECT = 240; // uint32
constexpr uint32_t TRAIL_VERT_LIST = 248, TRAIL_POLY_LIST = 256, TRAIL_VERT_COUNT = 260;
constexpr uint32_t TRAIL_POLYS = 348;  // 18 x 48
constexpr int TRAIL_RINGS = 7, TRAIL_POLY_SIZE = 48, TRAIL_SEGMENT_SIZE = 144;
constexpr int16_t LIFE_CREATED = -15, TRAIL_FADE_END = -12;
constexpr uint32_t at(int i) { return POOL + SIZE * uint32_t(i); }
// Trail vertex v (0..20) of a record: ring v / 3.
constexpr uint32_t trail_vert(uint32_t rec, int v) { return rec + TRAIL_VERTS + 8 * uint32_t(v); }
} // namespace missile

// Projectile kinds.
namespace missile_kind {
constexpr int16_t TYPE0A = 10, HOMING = 11, TYPE0C = 12, FREEZE = 14, TYPE0F = 15, COLORED = 41, PLAIN = 43,
                  GHOST = 49, TYPE33 = 51, BOSS = 61;
}

// Fields of the scene objects of a projectile and of its trail.
namespace missile_object {
constexpr uint32_t DRAW = 8, WORD_9 = 9, BYTE_11 = 11, MATRIX = 176, PITCH = 224, ROLL = 226, YAW = 228,
                   POSITION = 232, ID = 344, MODEL = 348;
constexpr int32_t PROJECTILE_ID = 10;
} // namespace missile_object

namespace bullet {
constexpr uint32_t POOL = 0x4f0910, SIZE = 56;
constexpr int COUNT = 40;
constexpr uint32_t POSITION = 0, PREV_POSITION = 12, STEP = 24, OWNER = 36, LIFE = 40, POWER = 44, HIT = 48,
                   SPAWN_ARG = 52, BYTE_53 = 53;
constexpr int32_t STEP_LARGEST = 200, LIFE_HUMAN = 15, LIFE_AI = 20;
constexpr uint32_t at(int i) { return POOL + SIZE * uint32_t(i); }
} // namespace bullet

namespace fx_sprite {
constexpr uint32_t POOL = 0x500304, SIZE = 48;
constexpr int COUNT = 150;
constexpr uint32_t BLEND = 0, FOLLOW = 1, COLOURED = 2, RGB = 3, DRAW_MODE = 6, INDEX = 7, SIZE_CODE = 8,
                   TICKS_PER_FRAME = 9, COUNTER = 10, TICKS_PER_PASS = 11, PASSES = 12, WORD_14 = 14, FRAMES = 16,
                   POSITION = 20, DRIFT = 32, RISE = 40, SOURCE = 44;
constexpr uint8_t RAISED_SIZE = 96;
constexpr int32_t RAISE = 120;
constexpr uint32_t at(int i) { return POOL + SIZE * uint32_t(i); }
} // namespace fx_sprite

namespace impact_particle {
constexpr uint32_t POOL = 0x500034, SIZE = 36;
constexpr int COUNT = 20;
constexpr uint32_t POSITION = 0, VELOCITY = 12, FRAME = 24, LIFE = 28, ANIMATION = 32;
constexpr uint32_t at(int i) { return POOL + SIZE * uint32_t(i); }
} // namespace impact_particle

// The sprite rectangles (uint8 u, v, width, height, uint16 page) of every
// effect animation; the first 128 bytes are four four-frame debris animations.
constexpr uint32_t SPRITE_STORE = 0x501f26, SPRITE_RECT_SIZE = 8;
// Model addresses of the projectile kinds, by table slot.
namespace projectile_models {
constexpr uint32_t TABLE = 0x4f5d9c;
constexpr uint32_t HOMING = 0, FREEZE = 4, TYPE0F = 8, UNUSED = 12, COLORED = 16, GHOST = 20, TYPE33 = 24,
                   PLAIN = 28, BOSS = 32;
} // namespace projectile_models
// Guest address of the first contrail frame in the sprite store.
constexpr uint32_t CONTRAIL_FRAMES = 0x4f11d8;

// The first free record of each pool, or -1 when all are busy.
int missile_first_free();
int bullet_first_free();
int fx_sprite_first_free();
int impact_particle_first_free();
