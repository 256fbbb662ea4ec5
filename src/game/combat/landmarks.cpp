#include "game/combat/landmarks.h"

#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <cstdlib>

namespace
{

constexpr uint32_t MOUNT_SOURCE = 0x4e66d4, MOUNT_FLARE = 0x4e66b0, MOUNT_FALL_POINTS = 0x4e6674,
                   MOUNT_START_POINTS = 0x4e6644, MOUNT_PART_DIRECTIONS = 0x4e66bc, MOUNT_PART_SPIN = 0x4f0034,
                   MOUNT_PART_OFFSETS = 0x4f0010, MOUNT_PART_POSITION = 0x4f08fc;
constexpr int32_t BREAK_RANGE = 800;
constexpr int16_t SPINS_A[4][4][3] = {{{-7, 0, 0}, {7, 0, 0}, {-15, 0, 0}, {-20, 0, 0}},
                                      {{0, 7, 0}, {0, -7, 0}, {0, 15, 0}, {0, 20, 0}},
                                      {{7, 0, 0}, {-7, 0, 0}, {15, 0, 0}, {20, 0, 0}},
                                      {{0, -7, 0}, {0, 7, 0}, {0, -15, 0}, {0, -20, 0}}};

uint32_t record(int32_t k) { return LANDMARK_RECORDS + LANDMARK_SIZE * uint32_t(k); }
bool is_record(int32_t k) { return k >= 0 && k < int32_t(LANDMARK_COUNT); }

// Guest memory and the game's effects of one call.
struct arena {
    const landmark_env* env;

    uint8_t u8(uint32_t a) const { return gp_rd8(env->mem, a); }
    int8_t s8(uint32_t a) const { return int8_t(gp_rd8(env->mem, a)); }
    int16_t s16(uint32_t a) const { return gp_rd16(env->mem, a); }
    int32_t s32(uint32_t a) const { return gp_rd32(env->mem, a); }
    void w8(uint32_t a, int32_t v) const { gp_wr8(env->mem, a, uint8_t(v)); }
    void w16(uint32_t a, int32_t v) const { gp_wr16(env->mem, a, int16_t(v)); }
    void w32(uint32_t a, int32_t v) const { gp_wr32(env->mem, a, v); }

    // An effect at a point: the point and a follow flag of 0.
    template <uint32_t A, int... C>
        requires game_fn_taking<game_fn<A, C...>, 2>
    void fx(game_fn<A, C...> f, uint32_t point) const
    {
        (void)game_args(f, point, 0);
        env->fx(env->user, A, point, 0);
    }
    uint32_t jitter(uint32_t point, int32_t dx, int32_t dy, int32_t dz) const
    {
        return env->jitter(env->user, point, dx, dy, dz);
    }
    void small_blast(uint32_t point) const
    {
        if (kx5_rand() & 1)
            fx(gf::fx_explosion12, point);
        else
            fx(gf::fx_explosion16, point);
    }
    // A big blast below a jittered point.
    void low_blast(uint32_t point) const
    {
        const uint32_t j = jitter(point, 327, 327, 55);
        w32(j + 8, s32(j + 8) - 400);
        fx(gf::fx_explosion24, j);
    }
    void flash() const { env->flash(env->user, 3, 255, 200, 200); }
    void crash(uint32_t point) const
    {
        if (env->split(env->user))
            env->locate_split(env->user, point, -1);
        else
            env->locate(env->user, point);
        for (int32_t id : {4, 19}) {
            const int32_t volume = env->volume(env->user) / 2;
            env->play(env->user, id, volume, env->pan(env->user), 99);
        }
    }
    void burst(uint32_t object, uint32_t position, uint32_t direction, uint32_t spin, uint32_t offset, int32_t duration,
               int32_t a, int32_t flag) const
    {
        env->place(env->user, object, position, direction, spin, offset, duration, a, 200, flag);
        // A piece without an object has nothing to hide.
        if (object)
            w8(object + 18, 0);
    }
    // The rate byte settles alternating 4 and 5.
    int32_t rate_step(uint32_t at) const
    {
        const int32_t r = s8(at);
        const int32_t next = r <= 4 ? 5 : r - 1;
        w8(at, next);
        return next;
    }
    static bool chance(int32_t rate) { return kx5_rand() % rate == 0; }
};

uint32_t piece_position(uint32_t r, uint32_t n) { return r + LM_POSITIONS + 12 * n; }

void slot_burst(const arena& a, uint32_t r, uint32_t piece, uint32_t slot, int32_t flag)
{
    a.burst(uint32_t(a.s32(r + LM_OBJECTS + 4 * piece)), piece_position(r, piece), r + LM_DIRECTIONS + 8 * slot,
            r + LM_SPINS + 8 * slot, 0, a.s16(r + LM_DURATION + 2 * slot), 20, flag);
}

bool in_window(const arena& a, uint32_t r, uint32_t slot, int32_t t)
{
    const int32_t land = a.s16(r + LM_START + 2 * slot) + a.s16(r + LM_DURATION + 2 * slot);
    return land <= t && t <= land + 9;
}

// The last of the pieces down: the landmark stops breaking 20 frames on.
void end_byte(const arena& a, uint32_t at_end, uint32_t at_flag, int32_t t)
{
    if (a.u8(at_end) == 0)
        a.w8(at_end, (t + 20) & 0xff);
    if (a.s8(at_end) <= t)
        a.w8(at_flag, 0);
}

bool can_break(const arena& a, uint32_t r)
{
    return a.u8(r + LM_ACTIVE) && !a.u8(r + LM_BREAKING) && !a.u8(r + LM_DONE);
}

void start_breaking(const arena& a, uint32_t r)
{
    a.w8(r + LM_BREAKING, 1);
    a.w8(r + LM_END, 0);
    a.w8(r + LM_RATE, 30);
    a.w8(r + LM_DONE, 0);
    a.w16(r + LM_COUNTER, 0);
}

void fall_slot(const arena& a, uint32_t r, uint32_t j, int32_t start_base)
{
    const int32_t duration = kx5_rand() > 10751 ? kx5_rand() >> 9 : 20;
    a.w16(r + LM_DURATION + 2 * j, duration);
    a.w16(r + LM_DIRECTIONS + 8 * j, kx5_rand() / 8);
    a.w16(r + LM_DIRECTIONS + 8 * j + 2, kx5_rand() / 8);
    a.w16(r + LM_DIRECTIONS + 8 * j + 4, 4095);
    a.w16(r + LM_START + 2 * j, (kx5_rand() >> 9) + start_base);
    a.w8(r + LM_LANDED + j, 0);
}

void spin(const arena& a, uint32_t r, uint32_t j, int32_t x, int32_t y, int32_t z)
{
    a.w16(r + LM_SPINS + 8 * j, x);
    a.w16(r + LM_SPINS + 8 * j + 2, y);
    a.w16(r + LM_SPINS + 8 * j + 4, z);
}

bool near(const arena& a, const int32_t* p, uint32_t at)
{
    for (uint32_t i = 0; i < 3; i++)
        if (std::abs(int64_t(p[i]) - a.s32(at + 4 * i)) >= BREAK_RANGE)
            return false;
    return true;
}

bool blasted(const arena& a, uint32_t r, int32_t zone, const int32_t* p, uint32_t pieces)
{
    if (!a.u8(r + LM_ACTIVE))
        return false;
    if (zone == a.s16(r + LM_SECTION))
        return true;
    for (uint32_t n = 1; n <= pieces; n++)
        if (near(a, p, piece_position(r, n)))
            return true;
    return false;
}

void add_piece(const arena& a, uint32_t object, const int32_t* p, int32_t k)
{
    if (!is_record(k))
        return;
    const uint32_t r = record(k);
    a.w8(r + LM_ACTIVE, 1);
    const int32_t n = a.s16(object + 16);
    // A piece number beyond the record's five is ignored.
    if (n < 0 || n > 4)
        return;
    a.w32(r + LM_OBJECTS + 4 * uint32_t(n), int32_t(object));
    for (uint32_t i = 0; i < 3; i++)
        a.w32(piece_position(r, uint32_t(n)) + 4 * i, p[i]);
}

void mount_point(const arena& a)
{
    const uint32_t j = a.jitter(MOUNT_SOURCE, 81, 81, 15);
    const uint32_t object = uint32_t(a.s32(MOUNT + MO_OBJECT));
    kx5_matrix m;
    for (uint32_t i = 0; i < 9; i++)
        m.m[i] = object ? a.s32(object + 4 + 4 * i) : 0;
    const kx5_vector v = {{a.s32(j), a.s32(j + 4), a.s32(j + 8)}};
    kx5_vector out;
    kx5_mat_vec_mul_row(&m, &v, &out);
    for (uint32_t i = 0; i < 3; i++)
        a.w32(MOUNT_POINT + 4 * i, a.s32(MOUNT + MO_OFFSET + 4 * i) + out.v[i]);
}

void big_smoke(const arena& a, uint32_t point)
{
    a.fx(gf::fx_explosion48, point);
    a.fx(gf::fx_smoke, point);
}

} // namespace

void gp_landmarks_reset(const landmark_env* env)
{
    const arena a{env};
    for (int32_t k = 0; k < 10; k++) {
        const uint32_t r = record(k);
        a.w16(r + LM_SECTION, -1);
        a.w16(r, 0);
        a.w16(r + 8, 0);
        a.w32(r + LM_DONE, 0);
    }
    a.w8(BURN_RECORD + BO_BURNING, 0);
    a.w8(BURN_RECORD + BO_LANDED, 0);
    a.w32(BURN_RECORD + BO_OBJECT, 0);
    for (uint32_t i = 0; i < 5; i++) {
        a.w32(BURN_POINTS + 16 * i, 0);
        a.w32(DEBRIS_POINTS + 20 * i, 0);
        a.w32(DEBRIS_POINTS + 20 * i + 4, 0);
    }
}

void gp_landmark_a_add(const landmark_env* env, uint32_t object, const int32_t* position, int32_t index)
{
    add_piece(arena{env}, object, position, index);
}

uint32_t gp_landmark_a_addr(int32_t index) { return record(index); }

void gp_landmark_b_add(const landmark_env* env, uint32_t object, int32_t, int32_t index)
{
    const int32_t at[3] = {0, -42, 240};
    add_piece(arena{env}, object, at, 5 + index);
}

void gp_landmark_a_break(const landmark_env* env, int32_t k)
{
    const arena a{env};
    if (!is_record(k) || !can_break(a, record(k)))
        return;
    const uint32_t r = record(k);
    start_breaking(a, r);
    for (uint32_t j = 0; j < 4; j++)
        fall_slot(a, r, j, 40);
    a.w16(r + LM_START + 6, (kx5_rand() >> 9) + 60);
    if (k >= 1 && k <= 4)
        for (uint32_t j = 0; j < 4; j++)
            spin(a, r, j, SPINS_A[k - 1][j][0], SPINS_A[k - 1][j][1], SPINS_A[k - 1][j][2]);
    env->section(env->user, a.s16(r + LM_SECTION));
}

void gp_landmark_b_break(const landmark_env* env, int32_t i)
{
    const arena a{env};
    if (!is_record(5 + i) || !can_break(a, record(5 + i)))
        return;
    const uint32_t r = record(5 + i);
    start_breaking(a, r);
    for (uint32_t j = 0; j < 2; j++)
        fall_slot(a, r, j, 20);
    if (i == 1) {
        const int32_t sign = (kx5_rand() & 1) ? 1 : -1;
        spin(a, r, 0, 7 * sign, 0, 0);
        spin(a, r, 1, -7 * sign, 0, 0);
    } else if (i == 2) {
        spin(a, r, 0, 0, 7, 0);
        spin(a, r, 1, 0, -7, 0);
    }
    env->section(env->user, a.s16(r + LM_SECTION));
}

void gp_landmark_a_blast(const landmark_env* env, const int32_t* p)
{
    const arena a{env};
    const int32_t zone = env->zone(env->user, p[0], p[1], p[2]);
    for (int32_t k = 1; k <= 4; k++)
        if (blasted(a, record(k), zone, p, 4))
            gp_landmark_a_break(env, k);
}

void gp_landmark_b_blast(const landmark_env* env, const int32_t* p)
{
    const arena a{env};
    const int32_t zone = env->zone(env->user, p[0], p[1], p[2]);
    for (int32_t i = 1; i <= 2; i++)
        if (blasted(a, record(5 + i), zone, p, 2))
            gp_landmark_b_break(env, i);
}

void gp_landmark_b_mark(const landmark_env* env)
{
    const arena a{env};
    for (int32_t k = 5; k <= 9; k++)
        if (a.u8(record(k) + LM_ACTIVE))
            a.w16(record(k) + LM_SECTION, 6);
}

void gp_landmark_a_update(const landmark_env* env)
{
    const arena a{env};
    for (int32_t k = 1; k <= 4; k++) {
        const uint32_t r = record(k);
        if (!a.u8(r + LM_BREAKING))
            continue;
        const int32_t rate = a.rate_step(r + LM_RATE);
        const int32_t t = a.s16(r + LM_COUNTER) + 1;
        a.w16(r + LM_COUNTER, t);
        for (uint32_t piece = 1; piece <= 3; piece++) {
            const uint32_t j = piece - 1, p = piece_position(r, piece);
            if (arena::chance(rate) && !a.u8(r + LM_LANDED + j))
                a.small_blast(a.jitter(p, 55, 55, 327));
            if (t == a.s16(r + LM_START + 2 * j))
                slot_burst(a, r, piece, j, 1);
            if (in_window(a, r, j, t)) {
                if (arena::chance(3))
                    a.fx(gf::fx_explosion24, a.jitter(p, 55, 55, 327));
                a.crash(p);
                a.w8(r + LM_LANDED + j, 1);
            }
        }
        const uint32_t top = piece_position(r, 4);
        if (a.u8(r + LM_LANDED) && a.u8(r + LM_LANDED + 1) && a.u8(r + LM_LANDED + 2) && !a.u8(r + LM_DONE)) {
            a.low_blast(piece_position(r, 1));
            a.low_blast(piece_position(r, 2));
            a.fx(gf::fx_explosion24, a.jitter(top, 327, 327, 55));
            a.flash();
            env->step(env->user, 4000, k, 1, 200);
            a.w8(r + LM_DONE, 1);
        }
        if (arena::chance(rate) && !a.u8(r + LM_LANDED + 3))
            a.small_blast(a.jitter(top, 327, 327, 55));
        // The top keeps coming down every frame once its pieces below have started.
        if (t >= a.s16(r + LM_START + 6) && t >= a.s16(r + LM_START + 2) && t >= a.s16(r + LM_START + 4))
            slot_burst(a, r, 4, 3, 0);
        if (in_window(a, r, 3, t)) {
            if (arena::chance(3))
                a.fx(gf::fx_explosion24, a.jitter(top, 327, 327, 55));
            a.w8(r + LM_LANDED + 3, 1);
            a.crash(top);
        }
        if (a.u8(r + LM_LANDED) && a.u8(r + LM_LANDED + 1) && a.u8(r + LM_LANDED + 2) && a.u8(r + LM_LANDED + 3))
            end_byte(a, r + LM_END, r + LM_BREAKING, t);
    }
}

void gp_landmark_b_update(const landmark_env* env)
{
    const arena a{env};
    for (int32_t i = 1; i <= 2; i++) {
        const uint32_t r = record(5 + i);
        if (!a.u8(r + LM_BREAKING))
            continue;
        const int32_t rate = a.rate_step(r + LM_RATE);
        const int32_t t = a.s16(r + LM_COUNTER) + 1;
        a.w16(r + LM_COUNTER, t);
        for (uint32_t piece = 1; piece <= 2; piece++) {
            const uint32_t j = piece - 1, p = piece_position(r, piece);
            if (arena::chance(rate) && !a.u8(r + LM_LANDED + j)) {
                const uint32_t q = a.jitter(p, 81, 81, 327);
                a.w32(q + 8, a.s32(q + 8) + 160);
                a.small_blast(q);
            }
            if (t == a.s16(r + LM_START + 2 * j))
                slot_burst(a, r, piece, j, 1);
            if (in_window(a, r, j, t)) {
                if (arena::chance(3))
                    a.fx(gf::fx_explosion24, a.jitter(p, 81, 81, 327));
                a.crash(p);
                a.w8(r + LM_LANDED + j, 1);
            }
        }
        if (a.u8(r + LM_LANDED) && a.u8(r + LM_LANDED + 1)) {
            a.low_blast(piece_position(r, 1));
            a.low_blast(piece_position(r, 2));
            a.flash();
            env->step(env->user, 4005, i, 1, 200);
            a.w8(r + LM_DONE, 1);
            end_byte(a, r + LM_END, r + LM_BREAKING, t);
        }
    }
}

void gp_burn_set(const landmark_env* env, uint32_t object, const int32_t* p)
{
    const arena a{env};
    a.w32(BURN_RECORD + BO_OBJECT, int32_t(object));
    for (uint32_t i = 0; i < 3; i++)
        a.w32(BURN_RECORD + BO_POSITION + 4 * i, p[i]);
    a.w8(BURN_RECORD + BO_COUNTDOWN, 1);
}

void gp_burn_countdown(const landmark_env* env, uint8_t amount)
{
    const arena a{env};
    const uint32_t b = BURN_RECORD;
    a.w8(b + BO_COUNTDOWN, a.u8(b + BO_COUNTDOWN) - amount);
    if (a.s8(b + BO_COUNTDOWN) > 0 || a.s32(b + BO_OBJECT) == 0)
        return;
    a.w8(b + BO_BURNING, 1);
    a.w8(b + BO_END, 0);
    a.w8(b + BO_RATE, 30);
    a.w8(b + BO_DONE, 0);
    a.w8(b + BO_LANDED, 0);
    a.w16(b + BO_COUNTER, 0);
    a.w16(b + BO_FALL, (kx5_rand() >> 9) + 20);
    a.w16(b + BO_COLLAPSE, (kx5_rand() >> 9) + 100);
    a.w16(b + BO_DIRECTION, kx5_rand() / 8);
    a.w16(b + BO_DIRECTION + 2, kx5_rand() / 8);
    a.w16(b + BO_DIRECTION + 4, 4095);
    for (uint32_t i = 0; i < 2; i++) {
        const int32_t v = kx5_rand() / 6553;
        a.w16(b + BO_SPIN + 2 * i, (kx5_rand() & 1) ? -v : v);
    }
    a.w16(b + BO_SPIN + 4, 0);
    a.w32(b + BO_VELOCITY, 0);
    a.w32(b + BO_VELOCITY + 4, 0);
    a.w32(b + BO_VELOCITY + 8, -6);
}

void gp_burn_update(const landmark_env* env)
{
    const arena a{env};
    const uint32_t b = BURN_RECORD, p = BURN_RECORD + BO_POSITION;
    if (!a.u8(b + BO_BURNING))
        return;
    const int32_t rate = a.rate_step(b + BO_RATE);
    const int32_t t = a.s16(b + BO_COUNTER) + 1;
    a.w16(b + BO_COUNTER, t);
    const int32_t collapse = a.s16(b + BO_COLLAPSE), fall = a.s16(b + BO_FALL);
    if (arena::chance(rate)) {
        a.small_blast(a.jitter(p, 82, 82, 82));
        if (t < collapse)
            for (uint32_t i = 1; i <= 4; i++)
                a.small_blast(a.jitter(BURN_POINTS + 16 * i + 4, 128, 128, 128));
    }
    if (t == collapse) {
        a.burst(uint32_t(a.s32(b + BO_OBJECT)), p, b + BO_DIRECTION, b + BO_SPIN, b + BO_VELOCITY, fall, 20, 0);
        env->step(env->user, 3004, 0, 1, 200);
        a.flash();
        for (int32_t i = 1; i <= 4; i++) {
            env->step(env->user, 3003, i, 1, 128);
            a.fx(gf::fx_explosion24, a.jitter(BURN_POINTS + 16 * uint32_t(i) + 4, 128, 128, 128));
        }
    }
    if (t >= collapse)
        a.w32(p + 8, a.s32(p + 8) + a.s32(b + BO_VELOCITY + 8));
    if (collapse + fall <= t && t <= collapse + fall + 9) {
        if (arena::chance(3))
            a.fx(gf::fx_explosion24, a.jitter(p, 82, 82, 82));
        a.w8(b + BO_LANDED, 1);
    } else if (!a.u8(b + BO_LANDED)) {
        return;
    }
    if (!a.u8(b + BO_DONE)) {
        a.low_blast(p);
        a.flash();
        env->step(env->user, 3005, 0, 1, 200);
        a.w8(b + BO_DONE, 1);
        a.w8(b + BO_BURNING, 0);
    }
    end_byte(a, b + BO_END, b + BO_BURNING, t);
}

void gp_burn_point_set(const landmark_env* env, const int32_t* p, int32_t index)
{
    if (index < 0 || index > 4)
        return;
    const arena a{env};
    for (uint32_t i = 0; i < 3; i++)
        a.w32(BURN_POINTS + 16 * uint32_t(index) + 4 + 4 * i, p[i]);
}

void gp_debris_point_set(const landmark_env* env, const int32_t* p, int32_t index)
{
    if (index < 0 || index > 4)
        return;
    const arena a{env};
    for (uint32_t i = 0; i < 3; i++)
        a.w32(DEBRIS_POINTS + 20 * uint32_t(index) + 8 + 4 * i, p[i]);
}

void gp_mount_set(const landmark_env* env, uint32_t object)
{
    const arena a{env};
    a.w32(MOUNT + MO_OBJECT, int32_t(object));
    const int32_t offset[3] = {0, -6144, 240};
    for (uint32_t i = 0; i < 3; i++)
        a.w32(MOUNT + MO_OFFSET + 4 * i, offset[i]);
    for (uint32_t i = 0; i < 3; i++)
        a.w16(MOUNT + MO_TILT + 2 * i, 0);
}

void gp_mount_part_set(const landmark_env* env, uint32_t object, int32_t part)
{
    if (part < 0 || part > 2)
        return;
    arena{env}.w32(MOUNT + MO_PARTS + 4 * uint32_t(part), int32_t(object));
}

void gp_trail_frames_set(const landmark_env* env, int32_t count) { arena{env}.w32(TRAIL_FRAMES, count); }

void gp_mount_update(const landmark_env* env)
{
    const arena a{env};
    const uint32_t m = MOUNT;
    if (!a.u8(m + MO_ACTIVE))
        return;
    const int32_t rate = std::max(a.s8(m + MO_RATE) - 1, 2);
    a.w8(m + MO_RATE, rate);
    const int32_t t = a.s16(m + MO_COUNTER) + 1;
    a.w16(m + MO_COUNTER, t);
    const int32_t fall_time = a.s16(m + MO_FALL_TIME);
    const uint32_t object = uint32_t(a.s32(m + MO_OBJECT));
    if (t > fall_time) {
        const int32_t lift = a.s16(m + MO_LIFT);
        if (t <= fall_time + 11) {
            if (object) {
                a.w32(object + 44, a.s32(object + 44) + 5);
                a.w32(object + 48, a.s32(object + 48) + lift);
            }
            a.w16(m + MO_LIFT, lift - 15);
        } else if (t <= fall_time + 15) {
            if (object)
                a.w32(object + 48, a.s32(object + 48) + lift);
            a.w16(m + MO_LIFT, lift + 4);
        }
        a.w16(m + MO_THIRD, kx5_angle_interp(a.s16(m + MO_THIRD), 91, 5));
        a.w16(m + MO_TILT, a.s16(m + MO_TILT) + a.s16(m + MO_TILT_STEP));
        if (t % 5 == 0)
            a.w16(m + MO_TILT_STEP, a.s16(m + MO_TILT_STEP) + 1);
        if (a.s16(m + MO_TILT) > MOUNT_FALLEN_TILT) {
            a.w8(m + MO_ACTIVE, 0);
            a.w16(m + MO_TILT, MOUNT_FALLEN_TILT);
            a.w8(m + MO_FALLEN, 1);
            env->topple_a(env->user);
            env->topple_b(env->user);
            for (int i = 0; i < 8; i++) {
                mount_point(a);
                big_smoke(a, MOUNT_POINT);
            }
            for (uint32_t k = 0; k < 5; k++)
                big_smoke(a, MOUNT_FALL_POINTS + 12 * k);
            a.flash();
            env->step(env->user, 3200, 0, 1, 99);
            env->play(env->user, 62, 0, -640, 99);
            env->play(env->user, 2, 0, -640, 99);
            env->play(env->user, 19, 0, 640, 99);
            env->play(env->user, 30, 0, 640, 99);
        }
        const kx5_angles angles = {{a.s16(m + MO_TILT), a.s16(m + MO_SECOND), a.s16(m + MO_THIRD)}};
        kx5_matrix built;
        kx5_build_matrix(&angles, &built);
        if (object)
            for (uint32_t i = 0; i < 9; i++)
                a.w32(object + 4 + 4 * i, built.m[i]);
    }
    if (arena::chance(rate) && !a.u8(m + MO_FALLEN)) {
        for (int i = 0; i < 2; i++) {
            const uint32_t j = a.jitter(MOUNT_FLARE, 41, 81, 81);
            a.w32(MOUNT_JITTERED, int32_t(j));
            big_smoke(a, j);
        }
        mount_point(a);
        if (kx5_rand() & 1)
            a.fx(gf::fx_explosion16, MOUNT_POINT);
        else
            a.fx(gf::fx_explosion24, MOUNT_POINT);
        a.fx(gf::fx_smoke, MOUNT_POINT);
        if (kx5_rand() & 1) {
            mount_point(a);
            big_smoke(a, MOUNT_POINT);
        }
    }
    if (t == fall_time) {
        if (object)
            a.w32(object + 48, a.s32(object + 48) + 200);
        for (uint32_t k = 0; k < 4; k++)
            big_smoke(a, MOUNT_START_POINTS + 12 * k);
        for (uint32_t i = 0; i < 3; i++)
            env->place(env->user, uint32_t(a.s32(m + MO_PARTS + 4 * i)), MOUNT_PART_POSITION,
                       MOUNT_PART_DIRECTIONS + 8 * i, MOUNT_PART_SPIN, MOUNT_PART_OFFSETS + 12 * i, kx5_rand() / 1024,
                       75, 200, 0);
    }
}
