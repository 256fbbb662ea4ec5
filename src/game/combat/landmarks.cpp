/*
 * Breaks the arena's landmarks apart: the A and B groups, a burning object and a tower. Setup
 * calls register objects and points, a blast or countdown arms a record with random times, and the
 * update functions play it out by counting calls, not ticks. A landmark's record keeps its pieces
 * under 1 to 4, while the matching times, spins and landed flags sit in slots 0 to 3. Group A uses
 * records 1 to 4 in its blasts and updates, and group B adds 5 to its index in the same table, so
 * the two must not overlap.
 */
#include "game/combat/landmarks.h"

#include "game/render/models.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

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

// Checked before landmark_at wherever an index comes from a caller that could pass one outside the
// table.
bool is_record(int32_t k) { return k >= 0 && k < int32_t(LANDMARK_COUNT); }

// Guest memory and the game's effects of one call.
struct arena {
    const landmark_env* env;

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
        const guest::array<int32_t, 3> q{j};
        // The jittered point is lowered in place, because the effect is given its address and not
        // a copy.
        q[2] = q[2] - 400;
        fx(gf::fx_explosion24, j);
    }
    void flash() const { env->flash(env->user, 3, 255, 200, 200); }
    void crash(uint32_t point) const
    {
        // The listener is placed before the loop, since the volume and pan read there depend on
        // it. Both sounds play at half volume.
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
            dpc_offset(object).count() = 0;
    }
    // The rate byte settles alternating 4 and 5.
    static int32_t rate_step(guest::ref<int8_t> rate)
    {
        // From 30 the rate falls by one a frame to 4, then goes 5, 4, 5, 4. As chance divides by
        // it, blasts grow from about one frame in thirty to one in four or five, and the divisor
        // cannot be 0.
        const int32_t r = rate;
        const int32_t next = r <= 4 ? 5 : r - 1;
        rate = int8_t(next);
        return next;
    }
    static bool chance(int32_t rate) { return kx5_rand() % rate == 0; }
};

// Takes both numbers because position and object are kept by piece while direction, spin and
// duration are kept by slot; callers pass a slot one below the piece.
void slot_burst(const arena& a, landmark_record r, uint32_t piece, uint32_t slot, int32_t flag)
{
    a.burst(r.objects()[piece], r.position(piece).address(), r.direction(slot).address(), r.spin(slot).address(), 0,
            r.durations()[slot], 20, flag);
}

bool in_window(landmark_record r, uint32_t slot, int32_t t)
{
    // The landing lasts ten frames: a start of 50 and a duration of 20 give frames 70 to 79.
    const int32_t land = r.start_times()[slot] + r.durations()[slot];
    return land <= t && t <= land + 9;
}

// The last of the pieces down: the landmark stops breaking 20 frames on.
void end_byte(guest::ref<int8_t> end, guest::ref<uint8_t> flag, int32_t t)
{
    // 0 means that no end has been set, so the first call fixes it and later calls only compare. A
    // first call at frame 60 stores 80, and the flag is cleared at frame 80.
    if (end == 0)
        end = int8_t((t + 20) & 0xff);
    if (end <= t)
        flag = 0;
}

// A record with no piece added is not active and cannot break, and one that is breaking or done
// cannot be started again by another blast.
bool can_break(landmark_record r) { return r.active() && !r.breaking() && !r.done(); }

void start_breaking(landmark_record r)
{
    r.breaking() = 1;
    r.end_time() = 0;
    r.rate() = 30;
    r.done() = 0;
    r.counter() = 0;
}

void fall_slot(landmark_record r, uint32_t j, int32_t start_base)
{
    // The test and the shift use separate draws, so folding them into one would change both the
    // durations and the random sequence that follows.
    const int32_t duration = kx5_rand() > 10751 ? kx5_rand() >> 9 : 20;
    r.durations()[j] = int16_t(duration);
    // The direction is mostly upward: the third component is fixed at 4095 and the other two are
    // random and scaled down by 8.
    const guest::array<int16_t, 3> d = r.direction(j);
    d[0] = int16_t(kx5_rand() / 8);
    d[1] = int16_t(kx5_rand() / 8);
    d[2] = 4095;
    // The base delays every piece by at least that many frames, and the random part spreads the
    // starts. A draw of 5120 with a base of 40 gives frame 50.
    r.start_times()[j] = int16_t((kx5_rand() >> 9) + start_base);
    r.landed()[j] = 0;
}

void spin(landmark_record r, uint32_t j, int32_t x, int32_t y, int32_t z)
{
    const guest::array<int16_t, 3> s = r.spin(j);
    s[0] = int16_t(x);
    s[1] = int16_t(y);
    s[2] = int16_t(z);
}

// Each axis must differ by less than 800, so the reach is a box and a difference of exactly 800 is
// already outside.
bool near(const int32_t* p, guest::array<int32_t, 3> at)
{
    for (size_t i = 0; i < 3; i++)
        if (std::abs(int64_t(p[i]) - at[i]) >= BREAK_RANGE)
            return false;
    return true;
}

// A blast counts when it falls in the landmark's own section, wherever the pieces are, or else
// when it is near one of pieces 1 to the given number. Piece 0 is not looked at.
bool blasted(landmark_record r, int32_t zone, const int32_t* p, uint32_t pieces)
{
    if (!r.active())
        return false;
    if (zone == r.section())
        return true;
    for (uint32_t n = 1; n <= pieces; n++)
        if (near(p, r.position(n)))
            return true;
    return false;
}

void add_piece(uint32_t object, const int32_t* p, int32_t k)
{
    if (!is_record(k))
        return;
    const landmark_record r = landmark_at(k);
    // Any valid index makes the record active, even when the piece number read below turns out to
    // be too high to store.
    r.active() = 1;
    const uint16_t n = dpc_offset(object).collision_code();
    // A piece number beyond the record's five is ignored.
    if (n > 4)
        return;
    // The piece number is the object's collision code, so the order in which pieces are added does
    // not matter.
    r.objects()[size_t(n)] = object;
    for (size_t i = 0; i < 3; i++)
        r.position(uint32_t(n))[i] = p[i];
}

// Turns a jittered source point by the tower's current matrix and adds the pivot, so the effects
// follow the tower as it tilts. Without a node the matrix is all zeros and the result is the pivot
// itself.
void mount_point(const arena& a)
{
    const uint32_t j = a.jitter(MOUNT_SOURCE, 81, 81, 15);
    const uint32_t object = tower.node();
    kx5_matrix m;
    for (size_t i = 0; i < 9; i++)
        m.m[i] = object ? dpc_transform(object).matrix()[i] : 0;
    const guest::array<int32_t, 3> q{j};
    const kx5_vector v = {{q[0], q[1], q[2]}};
    kx5_vector out;
    kx5_mat_vec_mul_row(&m, &v, &out);
    for (size_t i = 0; i < 3; i++)
        mount_point_now[i] = tower.pivot()[i] + out.v[i];
}

void big_smoke(const arena& a, uint32_t point)
{
    a.fx(gf::fx_explosion48, point);
    a.fx(gf::fx_smoke, point);
}

} // namespace

void gp_landmarks_reset(const landmark_env*)
{
    for (int32_t k = 0; k < 10; k++) {
        const landmark_record r = landmark_at(k);
        // A section of -1 stands for none assigned. The words cleared next cover several byte
        // flags at once, so moving a field within the record can take it out of this reset.
        r.section() = -1;
        r.head_word() = 0;
        r.landed_word() = 0;
        r.flags_word() = 0;
    }
    burning_object.burning() = 0;
    burning_object.landed() = 0;
    burning_object.object() = 0;
    for (int32_t i = 0; i < 5; i++) {
        burn_point_at(i).word() = 0;
        debris_point_at(i).words()[0] = 0;
        debris_point_at(i).words()[1] = 0;
    }
}

void gp_landmark_a_add(const landmark_env*, uint32_t object, const int32_t* position, int32_t index)
{
    add_piece(object, position, index);
}

uint32_t gp_landmark_a_addr(int32_t index) { return landmark_at(index).address(); }

void gp_landmark_b_add(const landmark_env*, uint32_t object, int32_t, int32_t index)
{
    const int32_t at[3] = {0, -42, 240};
    // Each group B piece gets the same fixed position, and the position argument's place in the
    // signature is left unnamed. The offset of 5 puts the group behind the A records.
    add_piece(object, at, 5 + index);
}

void gp_landmark_a_break(const landmark_env* env, int32_t k)
{
    if (!is_record(k) || !can_break(landmark_at(k)))
        return;
    const landmark_record r = landmark_at(k);
    start_breaking(r);
    for (uint32_t j = 0; j < 4; j++)
        fall_slot(r, j, 40);
    // The top piece gets a later start than the 40 that fall_slot gave it. A draw of 5120 puts it
    // at frame 70, where a lower piece would have 50.
    r.start_times()[3] = int16_t((kx5_rand() >> 9) + 60);
    // The spin table has rows only for records 1 to 4; for another valid record the spins stay as
    // they were.
    if (k >= 1 && k <= 4)
        for (uint32_t j = 0; j < 4; j++)
            spin(r, j, SPINS_A[k - 1][j][0], SPINS_A[k - 1][j][1], SPINS_A[k - 1][j][2]);
    env->section(env->user, r.section());
}

void gp_landmark_b_break(const landmark_env* env, int32_t i)
{
    if (!is_record(5 + i) || !can_break(landmark_at(5 + i)))
        return;
    const landmark_record r = landmark_at(5 + i);
    start_breaking(r);
    for (uint32_t j = 0; j < 2; j++)
        fall_slot(r, j, 20);
    if (i == 1) {
        // One draw sets the sign for both pieces, so they always turn in opposite directions.
        const int32_t sign = (kx5_rand() & 1) ? 1 : -1;
        spin(r, 0, 7 * sign, 0, 0);
        spin(r, 1, -7 * sign, 0, 0);
    } else if (i == 2) {
        spin(r, 0, 0, 7, 0);
        spin(r, 1, 0, -7, 0);
    }
    env->section(env->user, r.section());
}

void gp_landmark_a_blast(const landmark_env* env, const int32_t* p)
{
    // The zone is looked up once for the blast and compared with every record's section, so one
    // blast can break several landmarks.
    const int32_t zone = env->zone(env->user, p[0], p[1], p[2]);
    for (int32_t k = 1; k <= 4; k++)
        if (blasted(landmark_at(k), zone, p, 4))
            gp_landmark_a_break(env, k);
}

void gp_landmark_b_blast(const landmark_env* env, const int32_t* p)
{
    const int32_t zone = env->zone(env->user, p[0], p[1], p[2]);
    for (int32_t i = 1; i <= 2; i++)
        if (blasted(landmark_at(5 + i), zone, p, 2))
            gp_landmark_b_break(env, i);
}

void gp_landmark_b_mark(const landmark_env*)
{
    // Only active records are marked, so this has to follow the adding of the pieces; a later
    // blast in section 6 then reaches them without being near.
    for (int32_t k = 5; k <= 9; k++)
        if (landmark_at(k).active())
            landmark_at(k).section() = 6;
}

void gp_landmark_a_update(const landmark_env* env)
{
    const arena a{env};
    for (int32_t k = 1; k <= 4; k++) {
        const landmark_record r = landmark_at(k);
        if (!r.breaking())
            continue;
        const int32_t rate = arena::rate_step(r.rate());
        const int32_t t = r.counter() + 1;
        r.counter() = int16_t(t);
        for (uint32_t piece = 1; piece <= 3; piece++) {
            const uint32_t j = piece - 1, p = r.position(piece).address();
            // The draw comes before the landed test, so a random number is used each frame even
            // for a piece that is already down.
            if (arena::chance(rate) && !r.landed()[j])
                a.small_blast(a.jitter(p, 55, 55, 327));
            // An exact match launches a lower piece once, as the counter rises by one per call.
            if (t == r.start_times()[j])
                slot_burst(a, r, piece, j, 1);
            if (in_window(r, j, t)) {
                if (arena::chance(3))
                    a.fx(gf::fx_explosion24, a.jitter(p, 55, 55, 327));
                a.crash(p);
                r.landed()[j] = 1;
            }
        }
        const uint32_t top = r.position(4).address();
        // Runs once, when the three lower pieces are all down. The done flag set at its end also
        // keeps can_break from accepting this landmark again.
        if (r.landed()[0] && r.landed()[1] && r.landed()[2] && !r.done()) {
            a.low_blast(r.position(1).address());
            a.low_blast(r.position(2).address());
            a.fx(gf::fx_explosion24, a.jitter(top, 327, 327, 55));
            a.flash();
            env->step(env->user, 4000, k, 1, 200);
            r.done() = 1;
        }
        if (arena::chance(rate) && !r.landed()[3])
            a.small_blast(a.jitter(top, 327, 327, 55));
        // The top keeps coming down every frame once its pieces below have started.
        if (t >= r.start_times()[3] && t >= r.start_times()[1] && t >= r.start_times()[2])
            slot_burst(a, r, 4, 3, 0);
        // The top's window comes from its stored start and duration and is not moved by the
        // repeated bursts above.
        if (in_window(r, 3, t)) {
            if (arena::chance(3))
                a.fx(gf::fx_explosion24, a.jitter(top, 327, 327, 55));
            r.landed()[3] = 1;
            a.crash(top);
        }
        // All four pieces must be down before the end is set, so breaking stays on while the top
        // is still falling.
        if (r.landed()[0] && r.landed()[1] && r.landed()[2] && r.landed()[3])
            end_byte(r.end_time(), r.breaking(), t);
    }
}

void gp_landmark_b_update(const landmark_env* env)
{
    const arena a{env};
    for (int32_t i = 1; i <= 2; i++) {
        const landmark_record r = landmark_at(5 + i);
        if (!r.breaking())
            continue;
        const int32_t rate = arena::rate_step(r.rate());
        const int32_t t = r.counter() + 1;
        r.counter() = int16_t(t);
        for (uint32_t piece = 1; piece <= 2; piece++) {
            const uint32_t j = piece - 1, p = r.position(piece).address();
            if (arena::chance(rate) && !r.landed()[j]) {
                const uint32_t q = a.jitter(p, 81, 81, 327);
                const guest::array<int32_t, 3> raised{q};
                // Raises the jittered point in place by 160 before the blast reads it, so these
                // blasts sit higher than the ones at landing.
                raised[2] = raised[2] + 160;
                a.small_blast(q);
            }
            if (t == r.start_times()[j])
                slot_burst(a, r, piece, j, 1);
            if (in_window(r, j, t)) {
                if (arena::chance(3))
                    a.fx(gf::fx_explosion24, a.jitter(p, 81, 81, 327));
                a.crash(p);
                r.landed()[j] = 1;
            }
        }
        if (r.landed()[0] && r.landed()[1]) {
            a.low_blast(r.position(1).address());
            a.low_blast(r.position(2).address());
            a.flash();
            env->step(env->user, 4005, i, 1, 200);
            r.done() = 1;
            end_byte(r.end_time(), r.breaking(), t);
        }
    }
}

void gp_burn_set(const landmark_env*, uint32_t object, const int32_t* p)
{
    const burn_record b = burning_object;
    b.object() = object;
    for (size_t i = 0; i < 3; i++)
        b.position()[i] = p[i];
    // With a countdown of 1, the first gp_burn_countdown call with an amount of 1 sets the object
    // off.
    b.countdown() = 1;
}

void gp_burn_countdown(const landmark_env*, uint8_t amount)
{
    const burn_record b = burning_object;
    b.countdown() = int8_t(uint8_t(b.countdown()) - amount);
    // Nothing starts while the countdown is above 0 or no object has been set.
    if (b.countdown() > 0 || b.object() == 0)
        return;
    b.burning() = 1;
    b.end_time() = 0;
    b.rate() = 30;
    b.done() = 0;
    b.landed() = 0;
    b.counter() = 0;
    // fall_time is a length, not a frame number: the update passes it as the burst's duration and
    // adds it to collapse_time to find the landing.
    b.fall_time() = int16_t((kx5_rand() >> 9) + 20);
    b.collapse_time() = int16_t((kx5_rand() >> 9) + 100);
    b.direction()[0] = int16_t(kx5_rand() / 8);
    b.direction()[1] = int16_t(kx5_rand() / 8);
    b.direction()[2] = 4095;
    for (size_t i = 0; i < 2; i++) {
        // The size and the sign come from two draws, so the object may turn either way about the
        // first two axes.
        const int32_t v = kx5_rand() / 6553;
        b.spin()[i] = int16_t((kx5_rand() & 1) ? -v : v);
    }
    b.spin()[2] = 0;
    b.velocity()[0] = 0;
    b.velocity()[1] = 0;
    // This is added to the height on each frame from the collapse on, so the object sinks by 6 a
    // frame.
    b.velocity()[2] = -6;
}

void gp_burn_update(const landmark_env* env)
{
    const arena a{env};
    const burn_record b = burning_object;
    const uint32_t p = b.position().address();
    if (!b.burning())
        return;
    const int32_t rate = arena::rate_step(b.rate());
    const int32_t t = b.counter() + 1;
    b.counter() = int16_t(t);
    const int32_t collapse = b.collapse_time(), fall = b.fall_time();
    if (arena::chance(rate)) {
        a.small_blast(a.jitter(p, 82, 82, 82));
        // The four burn points flare only before the collapse; after it only the object itself
        // goes on exploding.
        if (t < collapse)
            for (int32_t i = 1; i <= 4; i++)
                a.small_blast(a.jitter(burn_point_at(i).position().address(), 128, 128, 128));
    }
    // Reached on one frame only, which launches the object and sets off a last blast at each burn
    // point.
    if (t == collapse) {
        a.burst(b.object(), p, b.direction().address(), b.spin().address(), b.velocity().address(), fall, 20, 0);
        env->step(env->user, 3004, 0, 1, 200);
        a.flash();
        for (int32_t i = 1; i <= 4; i++) {
            env->step(env->user, 3003, i, 1, 128);
            a.fx(gf::fx_explosion24, a.jitter(burn_point_at(i).position().address(), 128, 128, 128));
        }
    }
    if (t >= collapse)
        b.position()[2] = b.position()[2] + b.velocity()[2];
    // With a collapse at 120 and a fall of 40, the object lands on frame 160, having sunk 41 times
    // 6, or 246.
    if (collapse + fall <= t && t <= collapse + fall + 9) {
        if (arena::chance(3))
            a.fx(gf::fx_explosion24, a.jitter(p, 82, 82, 82));
        b.landed() = 1;
    } else if (!b.landed()) {
        return;
    }
    if (!b.done()) {
        a.low_blast(p);
        a.flash();
        env->step(env->user, 3005, 0, 1, 200);
        b.done() = 1;
        b.burning() = 0;
    }
    end_byte(b.end_time(), b.burning(), t);
}

void gp_burn_point_set(const landmark_env*, const int32_t* p, int32_t index)
{
    if (index < 0 || index > 4)
        return;
    for (size_t i = 0; i < 3; i++)
        burn_point_at(index).position()[i] = p[i];
}

void gp_debris_point_set(const landmark_env*, const int32_t* p, int32_t index)
{
    if (index < 0 || index > 4)
        return;
    for (size_t i = 0; i < 3; i++)
        debris_point_at(index).position()[i] = p[i];
}

void gp_mount_set(const landmark_env*, uint32_t object)
{
    tower.node() = object;
    const int32_t offset[3] = {0, -6144, 240};
    // The pivot is the point that mount_point turns around, and the angles start at 0. The state
    // is not touched, so setting the tower does not start its fall.
    for (size_t i = 0; i < 3; i++)
        tower.pivot()[i] = offset[i];
    for (size_t i = 0; i < 3; i++)
        tower.angles()[i] = 0;
}

void gp_mount_part_set(const landmark_env*, uint32_t object, int32_t part)
{
    if (part < 0 || part > 2)
        return;
    // An object of 0 is stored like any other and is passed on as it is when the parts are thrown.
    tower.parts()[size_t(part)] = object;
}

void gp_trail_frames_set(const landmark_env*, int32_t count) { trail_frames = count; }

void gp_mount_update(const landmark_env* env)
{
    const arena a{env};
    // The tower's fall: tilt step, lift speed, frame counter and fall time.
    const auto tilt_step = tower.fall()[0], lift_speed = tower.fall()[1], counter = tower.fall()[2],
               fall_time_word = tower.fall()[3];
    // These are references like the four above, so assigning to them changes the tower's record,
    // which is read again when the matrix is built.
    const auto tilt = tower.angles()[0], third = tower.angles()[2];
    if (!tower.state())
        return;
    // The divisor drops by one a frame to a floor of 2, so the blasts grow denser until about
    // every second frame has one.
    const int32_t rate = std::max(tower.step() - 1, 2);
    tower.step() = uint8_t(rate);
    const int32_t t = counter + 1;
    counter = int16_t(t);
    const int32_t fall_time = fall_time_word;
    const uint32_t object = tower.node();
    const dpc_transform node{object};
    // Frames fall_time + 1 to + 11 push the node along and change its lift by -15 each, 165 in
    // all. Frames + 12 to + 15 only apply the lift and raise it by 4 each. After that the node
    // only tilts.
    if (t > fall_time) {
        const int32_t lift = lift_speed;
        if (t <= fall_time + 11) {
            if (object) {
                node.offset()[1] = node.offset()[1] + 5;
                node.offset()[2] = node.offset()[2] + lift;
            }
            lift_speed = int16_t(lift - 15);
        } else if (t <= fall_time + 15) {
            if (object)
                node.offset()[2] = node.offset()[2] + lift;
            lift_speed = int16_t(lift + 4);
        }
        third = int16_t(kx5_angle_interp(third, 91, 5));
        tilt = int16_t(tilt + tilt_step);
        // The tilt speeds up by one step every fifth frame, so the fall starts slowly and gathers
        // pace.
        if (t % 5 == 0)
            tilt_step = int16_t(tilt_step + 1);
        if (tilt > MOUNT_FALLEN_TILT) {
            // Clearing the state makes this the last update, so the tilt is clamped here and the
            // matrix below is still written once with the final angles. Locking also holds back
            // the random blasts further down.
            tower.state() = 0;
            tilt = int16_t(MOUNT_FALLEN_TILT);
            tower.locked() = 1;
            env->topple_a(env->user);
            env->topple_b(env->user);
            for (int i = 0; i < 8; i++) {
                // The point is drawn again on each of the eight rounds, which scatters the smoke
                // over the fallen tower.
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
        const kx5_angles angles = {{tower.angles()[0], tower.angles()[1], tower.angles()[2]}};
        kx5_matrix built;
        kx5_build_matrix(&angles, &built);
        if (object)
            for (size_t i = 0; i < 9; i++)
                node.matrix()[i] = built.m[i];
    }
    // The draw comes first, so it is made on every update, even on the frame that locks the tower.
    if (arena::chance(rate) && !tower.locked()) {
        for (int i = 0; i < 2; i++) {
            const uint32_t j = a.jitter(MOUNT_FLARE, 41, 81, 81);
            mount_jittered = j;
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
    // This frame comes just before the tilting starts, as the block above needs t to be greater.
    // The node jumps up by 200, smoke rises at four points, and the three parts are thrown off.
    if (t == fall_time) {
        if (object)
            node.offset()[2] = node.offset()[2] + 200;
        for (uint32_t k = 0; k < 4; k++)
            big_smoke(a, MOUNT_START_POINTS + 12 * k);
        // Directions are 8 bytes apart and offsets 12, while all three parts share one start
        // position and one spin. Each part draws its own duration.
        for (uint32_t i = 0; i < 3; i++)
            env->place(env->user, tower.parts()[i], MOUNT_PART_POSITION,
                       MOUNT_PART_DIRECTIONS + 8 * i, MOUNT_PART_SPIN, MOUNT_PART_OFFSETS + 12 * i, kx5_rand() / 1024,
                       75, 200, 0);
    }
}
