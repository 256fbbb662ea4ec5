// The first-free search of each pool of weapon traces.
#include "game/cars/weapon_pools.h"

#include "host/runtime/guest_mem.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <type_traits>
#include <utility>

namespace weapon_pools_test {
namespace {

// Adds nothing to the guest process; it is there because the pool records live in guest memory.
struct Pools : kit::guest_process {};

// Fills each pool with busy records, then frees the last, the fourth and the first in turn, asking
// for the first free one as it goes.
TEST_F(Pools, EachPoolGivesItsFirstFreeRecordOrNoneWhenFull)
{
    // The first-free field of record i of each pool, set to a busy or a free value.
    struct pool {
        const char* name;
        int (*first_free)();
        // Writes the one field that this pool's search looks at, cast to the field's own width.
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*put)(int i, int32_t v);
        int count;
        // What counts as free differs by pool. Missiles, bullets and particles are busy at 1 and
        // free at 0 or at the negative values tried here; a sprite is busy at 0 and free at -1.
        // Missiles have two rows so that both 0 and a negative life are tried.
        int32_t busy, free_;
    } pools[] = {
        {"missile", missile_first_free, [](int i, int32_t v) { missile_record::at(i).life() = int16_t(v); }, 16, 1,
         -5},
        {"missile at 0", missile_first_free, [](int i, int32_t v) { missile_record::at(i).life() = int16_t(v); }, 16,
         1, 0},
        {"bullet", bullet_first_free, [](int i, int32_t v) { bullet_record::at(i).life() = v; }, 40, 1, 0},
        {"sprite", fx_sprite_first_free, [](int i, int32_t v) { fx_sprite_record::at(i).tick_counter() = int8_t(v); }, 150,
         0, -1},
        {"particle", impact_particle_first_free, [](int i, int32_t v) { impact_particle_record::at(i).life() = v; }, 20, 1,
         -3},
    };
    for (const pool& p : pools) {
        SCOPED_TRACE(p.name);
        // Also undoes the row before: "missile at 0" uses the same 16 records, of which the first
        // row left 0, 3 and 15 free.
        for (int i = 0; i < p.count; i++)
            p.put(i, p.busy);
        // A full pool answers -1, so the search has to stop at the count and not take a record
        // beyond it.
        EXPECT_EQ(p.first_free(), -1);
        // The last record is freed along with record 3. For missiles 15 and 3 are then both free,
        // and 3 must win, which a search from the end would get wrong.
        p.put(p.count - 1, p.free_);
        p.put(3, p.free_);
        EXPECT_EQ(p.first_free(), 3);
        // Index 0 is a valid answer, to be told apart from the -1 of a full pool.
        p.put(0, p.free_);
        EXPECT_EQ(p.first_free(), 0);
    }
}

// at(count) is the first address past a pool. It is only worked out, not read, so no guest process
// is needed.
TEST(PoolLayout, RecordsFollowEachOtherWithoutOverlap)
{
    // 40 bullets of 56 bytes from 0x4f0910 end at 0x4f11d0, 8 bytes before contrail_frames.
    EXPECT_LE(bullet_record::at(bullet_record::count).address(), contrail_frames.address());
    // The 4-byte contrail_frames word sits directly in front of the missiles, hence the exact
    // match.
    EXPECT_EQ(contrail_frames.address() + 4, missile_record::pool);
    // 16 missiles of 1212 bytes from 0x4f11dc end at 0x4f5d9c, exactly where the model table
    // starts, so one byte more in a record would break this.
    EXPECT_LE(missile_record::at(missile_record::count).address(), projectile_models.address());
    // 20 particles of 36 bytes from 0x500034 end at 0x500304, the first sprite's own address.
    EXPECT_LE(impact_particle_record::at(impact_particle_record::count).address(), fx_sprite_record::pool);
    // 150 sprites of 48 bytes end at 0x501f24, two bytes before SPRITE_STORE.
    EXPECT_LE(fx_sprite_record::at(fx_sprite_record::count).address(), SPRITE_STORE);
}

// The pools' addresses, records and fields, pinned whole: each field's
// offset from its record, width and signedness.
template <class R>
int64_t off(const R& r, uint32_t field)
{
    // Both addresses are widened before the subtraction, so a field placed in front of its record
    // gives a negative offset and not a huge unsigned one.
    return int64_t(field) - int64_t(r.address());
}

// Packs width and signedness into one number: int16_t gives -2, uint32_t gives 4. A field that
// changes from signed to unsigned at the same width still fails the table.
template <class T>
constexpr int64_t kind_of()
{
    return int64_t(sizeof(T)) * (std::is_signed_v<T> ? -1 : 1);
}

// The parameter has no name because only its type matters: T is deduced from the accessor's result
// and the field is not read.
template <class T>
int64_t kind(const guest::ref<T>&)
{
    return kind_of<T>();
}
// Picked for array fields. Three int32_t give -(4 * 100 + 3) = -403 and three uint8_t give 103;
// width and count stay apart as long as the count is below 100.
template <class T, size_t N>
int64_t kind(const guest::array<T, N>&)
{
    return (int64_t(sizeof(T)) * 100 + int64_t(N)) * (std::is_signed_v<T> ? -1 : 1);
}

TEST(PoolLayout, ThePoolsRecordsKindsAndModelTableWhole)
{
    // Records at index 1, so the expected addresses include one record's size, while off() takes
    // it out again for the fields.
    const missile_record m = missile_record::at(1);
    const bullet_record b = bullet_record::at(1);
    const fx_sprite_record s = fx_sprite_record::at(1);
    // Its frame() and frame_word() share offset 24: the first is a byte, the second the whole
    // 4-byte word around it.
    const impact_particle_record q = impact_particle_record::at(1);
    // Segment 1, polygon 2: a segment is three polygons of 48 bytes, so the offset is 348 + 144 +
    // 96 = 588.
    const trail_polygon tp = m.trail_polygon_at(1, 2);
    // The last trail vertex: seven rings of three make 21, numbered from 0. It lies at 72 + 20 * 8
    // = 232 and ends at 240, where trail_object starts.
    const trail_vertex tv = m.trail_vertex_at(20);
    // Frame 2 of a list at an arbitrary base: rectangles take 8 bytes, so it must lie at 0x1000 +
    // 16.
    const sprite_rect r = sprite_frame(0x1000, 2);
    // off() asks only for an address(), so the model table can be measured like a record: nine
    // words of 4 bytes, 36 in all.
    const projectile_model_table& t = projectile_models;
    // {value, expected}: an offset and a kind (bytes, negative when signed; arrays: kind x 100 + count).
    const std::pair<int64_t, int64_t> fields[] = {
        {missile_record::pool, 0x4f11dc}, {missile_record::size, 1212}, {missile_record::count, 16},
        {m.address(), 0x4f11dc + 1212},
        {off(m, m.slot().address()), 0}, {kind(m.slot()), 1},
        {off(m, m.kind().address()), 2}, {kind(m.kind()), -2},
        {off(m, m.life().address()), 4}, {kind(m.life()), -2},
        {off(m, m.speed().address()), 6}, {kind(m.speed()), -2},
        {off(m, m.turn_rate().address()), 8}, {kind(m.turn_rate()), 1},
        {off(m, m.zero_byte().address()), 9}, {kind(m.zero_byte()), 1},
        {off(m, m.power().address()), 10}, {kind(m.power()), -2},
        {off(m, m.hit().address()), 12}, {kind(m.hit()), -4},
        {off(m, m.launch().address()), 40}, {kind(m.launch()), -403},
        {off(m, m.object().address()), 52}, {kind(m.object()), 4},
        {off(m, m.target().address()), 56}, {kind(m.target()), 4},
        {off(m, m.return_object().address()), 60}, {kind(m.return_object()), 4},
        {off(m, m.trail_newest().address()), 64}, {kind(m.trail_newest()), 1},
        {off(m, m.trail_head().address()), 65}, {kind(m.trail_head()), 1},
        {off(m, m.owner().address()), 66}, {kind(m.owner()), -2},
        {off(m, m.trail_segments().address()), 68}, {kind(m.trail_segments()), 1},
        {off(m, m.trail_countdown().address()), 69}, {kind(m.trail_countdown()), 1},
        {off(m, m.descent().address()), 70}, {kind(m.descent()), -2},
        {off(m, tv.address()), 72 + 160}, {trail_vertex::size, 8}, {kind(tv.xyz()), -203},
        {off(m, m.trail_object().address()), 240}, {kind(m.trail_object()), 4},
        {off(m, m.trail_vertex_list().address()), 248}, {kind(m.trail_vertex_list()), 4},
        {off(m, m.trail_polygon_list().address()), 256}, {kind(m.trail_polygon_list()), 4},
        {off(m, m.trail_vertex_count().address()), 260}, {kind(m.trail_vertex_count()), -4},
        {off(m, tp.address()), 348 + 144 + 96}, {trail_polygon::size, 48},
        {off(tp, tp.vertex_indexes().address()), 4}, {kind(tp.vertex_indexes()), 204},
        {off(tp, tp.texture_uv().address()), 28}, {kind(tp.texture_uv()), -208},
        {off(tp, tp.texture_page().address()), 44}, {kind(tp.texture_page()), 2},
        {off(tp, tp.page_high().address()), 46}, {kind(tp.page_high()), 2},
        {missile_record::trail_rings, 7}, {missile_record::life_created, -15}, {missile_record::trail_fade_end, -12},
        {missile_kind::TYPE0A, 10}, {missile_kind::HOMING, 11}, {missile_kind::TYPE0C, 12},
        {missile_kind::FREEZE, 14}, {missile_kind::TYPE0F, 15}, {missile_kind::COLORED, 41},
        {missile_kind::PLAIN, 43}, {missile_kind::GHOST, 49}, {missile_kind::TYPE33, 51}, {missile_kind::BOSS, 61},
        {missile_object::DRAW, 8}, {missile_object::WORD_9, 9}, {missile_object::BYTE_11, 11},
        {missile_object::MATRIX, 176}, {missile_object::PITCH, 224}, {missile_object::ROLL, 226},
        {missile_object::YAW, 228}, {missile_object::POSITION, 232}, {missile_object::ID, 344},
        {missile_object::MODEL, 348}, {missile_object::PROJECTILE_ID, 10},
        {bullet_record::pool, 0x4f0910}, {bullet_record::size, 56}, {bullet_record::count, 40},
        {b.address(), 0x4f0910 + 56},
        {off(b, b.position().address()), 0}, {kind(b.position()), -403},
        {off(b, b.previous_position().address()), 12}, {kind(b.previous_position()), -403},
        {off(b, b.step().address()), 24}, {kind(b.step()), -403},
        {off(b, b.owner().address()), 36}, {kind(b.owner()), -4},
        {off(b, b.life().address()), 40}, {kind(b.life()), -4},
        {off(b, b.power().address()), 44}, {kind(b.power()), -4},
        {off(b, b.hit().address()), 48}, {kind(b.hit()), -4},
        {off(b, b.spawn_arg().address()), 52}, {kind(b.spawn_arg()), 1},
        {off(b, b.zero_byte().address()), 53}, {kind(b.zero_byte()), 1},
        {bullet_record::step_largest, 200}, {bullet_record::life_human, 15}, {bullet_record::life_ai, 20},
        {fx_sprite_record::pool, 0x500304}, {fx_sprite_record::size, 48}, {fx_sprite_record::count, 150}, {s.address(), 0x500304 + 48},
        {off(s, s.blend().address()), 0}, {kind(s.blend()), 1},
        {off(s, s.follow().address()), 1}, {kind(s.follow()), 1},
        {off(s, s.coloured().address()), 2}, {kind(s.coloured()), 1},
        {off(s, s.rgb().address()), 3}, {kind(s.rgb()), 103},
        {off(s, s.draw_mode().address()), 6}, {kind(s.draw_mode()), -1},
        {off(s, s.index().address()), 7}, {kind(s.index()), 1},
        {off(s, s.size_code().address()), 8}, {kind(s.size_code()), 1},
        {off(s, s.ticks_per_frame().address()), 9}, {kind(s.ticks_per_frame()), 1},
        {off(s, s.tick_counter().address()), 10}, {kind(s.tick_counter()), -1},
        {off(s, s.ticks_per_pass().address()), 11}, {kind(s.ticks_per_pass()), 1},
        {off(s, s.passes().address()), 12}, {kind(s.passes()), -2},
        {off(s, s.second_word().address()), 14}, {kind(s.second_word()), -2},
        {off(s, s.frames().address()), 16}, {kind(s.frames()), 4},
        {off(s, s.position().address()), 20}, {kind(s.position()), -403},
        {off(s, s.drift().address()), 32}, {kind(s.drift()), -402},
        {off(s, s.rise().address()), 40}, {kind(s.rise()), -4},
        {off(s, s.source().address()), 44}, {kind(s.source()), 4},
        {fx_sprite_record::raised_size, 96}, {fx_sprite_record::raise, 120},
        {impact_particle_record::pool, 0x500034}, {impact_particle_record::size, 36}, {impact_particle_record::count, 20},
        {q.address(), 0x500034 + 36},
        {off(q, q.position().address()), 0}, {kind(q.position()), -403},
        {off(q, q.velocity().address()), 12}, {kind(q.velocity()), -403},
        {off(q, q.frame().address()), 24}, {kind(q.frame()), 1},
        {off(q, q.frame_word().address()), 24}, {kind(q.frame_word()), 4},
        {off(q, q.life().address()), 28}, {kind(q.life()), -4},
        {off(q, q.animation().address()), 32}, {kind(q.animation()), 4},
        {SPRITE_STORE, 0x501f26}, {r.address(), 0x1000 + 16}, {sprite_rect::size, 8},
        {off(r, r.u().address()), 0}, {kind(r.u()), 1}, {off(r, r.v().address()), 1}, {kind(r.v()), 1},
        {off(r, r.width().address()), 2}, {kind(r.width()), 1}, {off(r, r.height().address()), 3},
        {kind(r.height()), 1}, {off(r, r.page().address()), 4}, {kind(r.page()), 2},
        {contrail_frames.address(), 0x4f11d8}, {kind(contrail_frames), 4},
        {t.address(), 0x4f5d9c}, {projectile_model_table::size, 36},
        {off(t, t.homing().address()), 0}, {off(t, t.freeze().address()), 4}, {off(t, t.kind_15().address()), 8},
        {off(t, t.unused().address()), 12}, {off(t, t.colored().address()), 16}, {off(t, t.ghost().address()), 20},
        {off(t, t.kind_51().address()), 24}, {off(t, t.plain().address()), 28}, {off(t, t.boss().address()), 32},
        {kind(t.boss()), 4},
    };
    // The pairs carry no names, so the index is printed to find the one that failed.
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

} // namespace
} // namespace weapon_pools_test
