// The four fixed pools of weapon traces in guest memory: projectiles with
// their trails, machine-gun bullets, sprite effects and impact particles, the
// animation store of sprite rectangles and the projectile model table. A pool
// is searched from its first record for the first free one; a full pool
// spawns nothing.
#pragma once
#include "game/render/sprites.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

// A trail vertex: {x, y, z} relative to the launch position and two bytes
// nothing reads.
struct trail_vertex : guest::record<trail_vertex, 8> {
    using record::record;
    auto xyz() const { return fields<int16_t, 0, 3>(); }
};

// One of a trail segment's three polygons, as far as the trail writes it.
struct trail_polygon : guest::record<trail_polygon, 48> {
    using record::record;
    // The packet as 32-bit words, as the level's trail template lays them out.
    auto packet_words() const { return fields<uint32_t, 0, 12>(); }
    auto vertex_indexes() const { return fields<uint16_t, 4, 4>(); }
    // Four {u, v} pairs.
    auto texture_uv() const { return fields<int16_t, 28, 8>(); }
    auto texture_page() const { return field<uint16_t, 44>(); }
    auto page_high() const { return field<uint16_t, 46>(); }
};

// The model header of a projectile's trail, the trail object's model.
struct trail_model_header : guest::record<trail_model_header, 104> {
    using record::record;
    auto first_byte() const { return field<uint8_t, 0>(); }
    auto word_2() const { return field<int16_t, 2>(); }
    // Guest address of the trail vertices.
    auto vertex_list() const { return field<uint32_t, 4>(); }
    auto word_8() const { return field<uint32_t, 8>(); }
    // Guest address of the first trail polygon.
    auto polygon_list() const { return field<uint32_t, 12>(); }
    // The packet count at set-up, then 3 x the segment count.
    auto vertex_count() const { return field<int32_t, 16>(); }
    // The six words after the count, set once a level.
    auto template_words() const { return fields<uint32_t, 20, 6>(); }
};

// A projectile and its trail.
struct missile_record : guest::record<missile_record, 1212> {
    using record::record;
    static constexpr uint32_t pool = 0x4f11dc;
    static constexpr int count = 16;
    static constexpr missile_record at(int i) { return guest::element<missile_record>(pool, i); }

    auto slot() const { return field<uint8_t, 0>(); }
    auto kind() const { return field<int16_t, 2>(); }
    // > 0 flying, 0 running out, -1..-11 trail fading, -15 at creation.
    auto life() const { return field<int16_t, 4>(); }
    // Step per tick = speed x 20 / frames per second.
    auto speed() const { return field<int16_t, 6>(); }
    auto turn_rate() const { return field<uint8_t, 8>(); }
    auto zero_byte() const { return field<uint8_t, 9>(); }
    // Negative hides the impact effects of a car or object hit.
    auto power() const { return field<int16_t, 10>(); }
    auto hit() const { return field<int32_t, 12>(); }
    auto launch() const { return fields<int32_t, 40, 3>(); }
    auto object() const { return field<uint32_t, 52>(); }
    // Guest address of 3 x int32 to home on, or 0.
    auto target() const { return field<uint32_t, 56>(); }
    auto return_object() const { return field<uint32_t, 60>(); }
    auto trail_newest() const { return field<uint8_t, 64>(); }
    // Ring 0..6.
    auto trail_head() const { return field<uint8_t, 65>(); }
    auto owner() const { return field<int16_t, 66>(); }
    auto trail_segments() const { return field<uint8_t, 68>(); }
    auto trail_countdown() const { return field<uint8_t, 69>(); }
    auto descent() const { return field<int16_t, 70>(); }
    // Vertex v (0..20) of the 7 rings of 3: ring v / 3.
    trail_vertex trail_vertex_at(int v) const { return guest::element<trail_vertex>(address() + 72, v); }
    auto trail_object() const { return field<uint32_t, 240>(); }
    auto trail_model() const { return block<trail_model_header, 244>(); }
    auto trail_vertex_list() const { return trail_model().vertex_list(); }
    auto trail_polygon_list() const { return trail_model().polygon_list(); }
    auto trail_vertex_count() const { return trail_model().vertex_count(); }
    // Polygon j (0..2) of segment s (0..5).
    trail_polygon trail_polygon_at(int s, int j) const
    {
        return guest::element<trail_polygon>(address() + 348, 3 * s + j);
    }

    static constexpr int trail_rings = 7, trail_polygons = 18;
    static constexpr int16_t life_created = -15, trail_fade_end = -12;
};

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

// A machine-gun bullet.
struct bullet_record : guest::record<bullet_record, 56> {
    using record::record;
    static constexpr uint32_t pool = 0x4f0910;
    static constexpr int count = 40;
    static constexpr bullet_record at(int i) { return guest::element<bullet_record>(pool, i); }

    auto position() const { return fields<int32_t, 0, 3>(); }
    auto previous_position() const { return fields<int32_t, 12, 3>(); }
    // Largest component 200 units.
    auto step() const { return fields<int32_t, 24, 3>(); }
    auto owner() const { return field<int32_t, 36>(); }
    auto life() const { return field<int32_t, 40>(); }
    auto power() const { return field<int32_t, 44>(); }
    auto hit() const { return field<int32_t, 48>(); }
    auto spawn_arg() const { return field<uint8_t, 52>(); }
    auto zero_byte() const { return field<uint8_t, 53>(); }

    static constexpr int32_t step_largest = 200, life_human = 15, life_ai = 20;
};

// A sprite effect.
struct fx_sprite_record : guest::record<fx_sprite_record, 48> {
    using record::record;
    static constexpr uint32_t pool = 0x500304;
    static constexpr int count = 150;
    static constexpr fx_sprite_record at(int i) { return guest::element<fx_sprite_record>(pool, i); }

    auto blend() const { return field<uint8_t, 0>(); }
    // Non-zero: the position is read again from the source when drawn.
    auto follow() const { return field<uint8_t, 1>(); }
    auto coloured() const { return field<uint8_t, 2>(); }
    // Red, green, blue.
    auto rgb() const { return fields<uint8_t, 3, 3>(); }
    auto draw_mode() const { return field<int8_t, 6>(); }
    auto index() const { return field<uint8_t, 7>(); }
    auto size_code() const { return field<uint8_t, 8>(); }
    auto ticks_per_frame() const { return field<uint8_t, 9>(); }
    // -1 free, 0 at spawn, counted up once per frame.
    auto tick_counter() const { return field<int8_t, 10>(); }
    auto ticks_per_pass() const { return field<uint8_t, 11>(); }
    auto passes() const { return field<int16_t, 12>(); }
    auto second_word() const { return field<int16_t, 14>(); }
    // Guest address of the first frame's rectangle in the animation store.
    auto frames() const { return field<uint32_t, 16>(); }
    auto position() const { return fields<int32_t, 20, 3>(); }
    // x and y per tick.
    auto drift() const { return fields<int32_t, 32, 2>(); }
    auto rise() const { return field<int32_t, 40>(); }
    auto source() const { return field<uint32_t, 44>(); }

    static constexpr uint8_t raised_size = 96;
    static constexpr int32_t raise = 120;
};

// A particle of an impact burst.
struct impact_particle_record : guest::record<impact_particle_record, 36> {
    using record::record;
    static constexpr uint32_t pool = 0x500034;
    static constexpr int count = 20;
    static constexpr impact_particle_record at(int i) { return guest::element<impact_particle_record>(pool, i); }

    auto position() const { return fields<int32_t, 0, 3>(); }
    auto velocity() const { return fields<int32_t, 12, 3>(); }
    // 0..3.
    auto frame() const { return field<uint8_t, 24>(); }
    // The frame with the three zero bytes after it, as a spawn clears them.
    auto frame_word() const { return field<uint32_t, 24>(); }
    auto life() const { return field<int32_t, 28>(); }
    auto animation() const { return field<uint32_t, 32>(); }
};

// The sprite rectangles of every effect animation; the first 128 bytes are
// four four-frame debris animations.
constexpr uint32_t SPRITE_STORE = 0x501f26;
// Frame i of the animation whose first frame is at guest address first.
constexpr sprite_rect sprite_frame(uint32_t first, int i) { return guest::element<sprite_rect>(first, i); }

// Model addresses of the projectile kinds.
struct projectile_model_table : guest::record<projectile_model_table, 36> {
    using record::record;
    auto homing() const { return field<uint32_t, 0>(); }
    auto freeze() const { return field<uint32_t, 4>(); }
    auto kind_15() const { return field<uint32_t, 8>(); }
    auto unused() const { return field<uint32_t, 12>(); }
    auto colored() const { return field<uint32_t, 16>(); }
    auto ghost() const { return field<uint32_t, 20>(); }
    auto kind_51() const { return field<uint32_t, 24>(); }
    auto plain() const { return field<uint32_t, 28>(); }
    auto boss() const { return field<uint32_t, 32>(); }
};
constexpr projectile_model_table projectile_models{0x4f5d9c};
// Guest address of the first contrail frame in the sprite store.
constexpr guest::ref<uint32_t> contrail_frames{0x4f11d8};

// The old offset maps of three pools, still read by the benchmarks.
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

// The first free record of each pool, or -1 when all are busy.
int missile_first_free();
int bullet_first_free();
int fx_sprite_first_free();
int impact_particle_first_free();
