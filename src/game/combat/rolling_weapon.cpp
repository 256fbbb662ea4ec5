/*
 * Advances each live roller by one frame: it ages, moves along its heading, bounces off what it
 * touches, settles onto the ground and is then tested against human cars, AI cars and actors. The
 * life field ties the steps together, since it sets the damage, shields the firing car just after
 * launch and, at 0, drops the record from later frames. Reaching a car ends the life at once with
 * a burst; otherwise the burst comes when the life runs out. Game functions are reached through
 * the context's call.
 */
#include "game/combat/rolling_weapon.h"

#include "game/cars/car_record.h"
#include "game/combat/distances.h"
#include "game/combat/projectile_hits.h"
#include "game/render/scene_objects.h"
#include "host/runtime/guest_mem.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <algorithm>

namespace
{

using namespace roller;

// Raw box distances: a car at exactly 159 is reached, an actor at exactly 80 is not.
constexpr int32_t CAR_REACH = 159, ACTOR_REACH = 80;

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const roller_context* c, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return c->call(c->user, A, w.count, w.data(), nullptr, 0, 0);
}

// The same with a host buffer of size bytes standing in for word index.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call_with(const roller_context* c, void* buffer, uint32_t size, int index, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return c->call(c->user, A, w.count, w.data(), buffer, size, index);
}

int64_t chebyshev(uint32_t a, uint32_t b)
{
    const guest::array<int32_t, 3> p(a), q(b);
    int64_t d = 0;
    for (size_t k = 0; k < 3; k++)
        d = std::max(d, gp_abs64(int64_t(p[k]) - q[k]));
    return d;
}

// Contacts with these codes neither bounce the roller nor damage a target.
bool ignored(int16_t code) { return code == 667 || code == 668 || (code >= 401 && code <= 440); }

void add3(uint32_t to, const int32_t* v, int sign)
{
    const guest::array<int32_t, 3> p(to);
    // Added as unsigned words, so a sum beyond 32 bits wraps instead of being undefined.
    for (size_t k = 0; k < 3; k++)
        p[k] = int32_t(uint32_t(p[k].get()) + uint32_t(sign * v[k]));
}

struct roll {
    const roller_context* c;
    roller_record r;
    uint32_t object;
    scene_object body() const { return scene_object(object); }
    uint32_t position() const { return body().position().address(); }

    // The collision test fills the cleared hit slot.
    void collide(hit_slot contact) const
    {
        g_fill(contact.address(), 0, hit_slot::size);
        call(c, gf::car_collide, object, contact.address(), 1, body().rotation().address(), r.before().address());
    }

    int32_t velocity(size_t k) const { return r.velocity()[k]; }

    // Mirrors the velocity about the contact normal, keeps only the resulting heading, then pushes
    // the roller clear and tests again. The local velocity is untouched, so the next frame rolls
    // at the same speed in the new direction.
    void bounce(hit_slot contact) const
    {
        int32_t n[3], v[3] = {velocity(0), velocity(1), velocity(2)};
        // Scales a normal of length 4096 to about 100, which is why the products below are divided
        // by 10000. A velocity of 100 straight along the normal gives n = 99, d = 9900 and a
        // mirrored value of 100 - 2 * 98 = -96.
        for (size_t k = 0; k < 3; k++)
            n[k] = contact.normal()[k] / 41;
        const int64_t d = int64_t(v[0]) * n[0] + int64_t(v[2]) * n[2] + int64_t(v[1]) * n[1];
        const int32_t vx = int32_t(v[0] - 2 * (n[0] * d / 10000));
        int32_t vy = int32_t(v[1] - 2 * (d * n[1] / 10000));
        if (vy == 0)
            vy = 1;
        body().angles()[2] = int16_t(kx5_atan2(vx, vy));
        r.bounces() += 1;
        if (r.bounces() == 1) {
            // Counts for the hits tested later in this same frame; the next update works the
            // damage out from the life again.
            r.damage() = int8_t(uint8_t(r.damage()) << 1);
            call(c, gf::light_flicker_start, object, 100, c->colour);
        }
        // Moves it against the normal by the depth plus 20, so a depth of 30 shifts it about 50
        // units.
        const int64_t p = int64_t(contact.depth()) + 20;
        int32_t out[3];
        for (size_t k = 0; k < 3; k++)
            out[k] = int32_t(contact.normal()[k] * p / 4095);
        add3(position(), out, -1);
        collide(contact);
        const int16_t code = contact.code();
        if (code == 667 || code == 668 || !contact.state())
            return;
        // Still touching after the push: step back by this frame's movement and turn the heading
        // half a turn around.
        add3(position(), v, -1);
        body().angles()[2] = int16_t(body().angles()[2] + 2048);
    }
};

} // namespace

int8_t gp_roller_damage(int16_t life)
{
    // A life of 400 gives 800 / 40 = 20 and a life of 0 gives 30; the floor of 15 holds for lives
    // above 560.
    const int8_t d = int8_t((LIFE_AT_LAUNCH - life) / 40);
    return d <= 15 ? int8_t(15) : d;
}

// Leaves the life alone, so the caller must have brought it to 0. Clearing the draw flag tells the
// end of the update that the burst has been shown.
void kill(const roller_context* c, uint32_t record)
{
    const scene_object object{roller_record(record).object()};
    object.draw_enable() = 0;
    object.position()[2] = int32_t(int64_t(object.position()[2]) + 80);
    call(c, gf::fx_explosion12, object.position().address(), 0);
}

// The record's damage, velocity and owner stay readable after the burst, and the hit, the side
// test and the knock-back all draw on them.
void hit_car(const roller_context* c, uint32_t record, uint32_t car, uint32_t object, bool human)
{
    const roller_record r(record);
    const car_record target{car, human};
    r.life() = 0;
    kill(c, record);
    call(c, gf::weapon_apply_hit, uint32_t(scene_object(object).kind()), 0, 0, uint32_t(int32_t(r.damage())),
         r.velocity().address(), uint32_t(int32_t(r.owner())));
    call(c, gf::car_spin_hit, car, human ? 1u : 0u, 4, 1);
    const uint32_t self = r.object();
    // The heading words are read at 16 bits, as the game does.
    int16_t d = int16_t(scene_object(self).angles()[2] - int16_t(target.motion().heading().get()));
    kx5_angle_wrap16(&d);
    // A side hit is a heading difference within 511 of a quarter turn (1024). A human car is
    // tested with the signed value, an AI car with the absolute one, so -1024 counts only for the
    // AI car.
    const int32_t side = human ? d : (d < 0 ? -d : d);
    if (side >= 513 && side <= 1535)
        target.controls().landing_turn() = 1; // control byte 30: hit from the side
    int32_t u[3] = {};
    // The buffer takes the normalised velocity from this call and carries it into the knock-back,
    // so the two must stay in this order.
    call_with(c, u, 12, 1, gf::vec_normalize_4096, r.velocity().address(), 0);
    call_with(c, u, 12, 2, gf::carsys_knock_back, car, human ? 1u : 0u, 0, 800);
}

void roller_update(const roller_context* c)
{
    const int32_t humans = int32_t(call(c, gf::carsys_human_count)), ais = int32_t(call(c, gf::carsys_ai_count));
    for (uint32_t i = 0; i < COUNT; i++) {
        const roller_record r = guest::element<roller_record>(c->records, int32_t(i));
        if (r.life() <= 0)
            continue;
        const roll w{c, r, r.object()};
        const uint32_t object = w.object;
        // Aged in 60 Hz ticks, so the launch life of 1200 lasts 20 seconds at any frame rate.
        int16_t life = int16_t(r.life() - int16_t(kx5_frame_ticks60()));
        r.life() = life;
        r.damage() = gp_roller_damage(life);
        // Only the heading goes into the matrix, which then turns the local velocity into the
        // world velocity.
        const kx5_angles angles{{0, 0, w.body().angles()[2]}};
        kx5_matrix mat;
        kx5_build_matrix(&angles, &mat);
        for (size_t k = 0; k < 9; k++)
            w.body().rotation()[k] = mat.m[k];
        const kx5_vector local{{r.local_velocity()[0], r.local_velocity()[1], r.local_velocity()[2]}};
        kx5_vector world;
        kx5_mat_vec_mul_row(&mat, &local, &world);
        const guest::array<int32_t, 3> at(w.position());
        for (size_t k = 0; k < 3; k++) {
            r.velocity()[k] = world.v[k];
            // Taken before the move, as the collision test is given both the old and the new
            // position.
            r.before()[k] = at[k];
        }
        add3(w.position(), world.v, 1);
        // The contact lives in a guest frame, so it must not be used after the pop, and nothing in
        // between may leave the loop without popping.
        const uint32_t frame = rt_frame_push(hit_slot::size);
        const hit_slot contact{frame};
        w.collide(contact);
        const int16_t code = contact.code();
        if (!ignored(code) && contact.state()) {
            // Only a roller with an owner below 50 damages targets; for others these codes are a
            // plain bounce.
            if (r.owner() < 50 && code >= 500 && code <= 520) {
                const int16_t key = contact.parameter();
                call(c, gf::target_damage, uint32_t(int32_t(code)), uint32_t(int32_t(key)),
                     uint32_t(int32_t(r.damage())));
                r.life() = 0;
                kill(c, r.address());
            }
            w.bounce(contact);
        }
        rt_frame_pop(hit_slot::size);
        const int32_t ground = int32_t(call(c, gf::grp_ground_height, w.position())) + 16;
        // A view of the object's position in guest memory, so it holds the height after the move
        // and any bounce. Below the ground level plus 16 the roller is lifted at once; above it,
        // it comes down in steps.
        const auto height = at[2];
        if (ground > height)
            height = ground;
        else
            height = kx5_angle_step(height, ground, 13);
        const int16_t owner = r.owner();
        for (int32_t k = 0; k < humans; k++) {
            const uint32_t obj = call(c, gf::carsys_human_object, uint32_t(k));
            const car_record car{call(c, gf::carsys_human_get, uint32_t(k)), true};
            // The firing human car cannot be hit for the first 180 ticks, 1200 down to 1020, which
            // is three seconds.
            if (car.stats().health() <= 0 || (scene_object(obj).kind() == owner && r.life() > 1020))
                continue;
            if (chebyshev(w.position(), car.motion().position().address()) <= CAR_REACH)
                hit_car(c, r.address(), car.address(), obj, true);
        }
        for (int32_t k = 0; k < ais; k++) {
            const uint32_t obj = call(c, gf::ai_car_object, uint32_t(k));
            const car_record car{call(c, gf::carsys_ai_get, uint32_t(k)), false};
            // An AI car is spared from its own roller for only the first 5 ticks.
            if (car.stats().health() <= 0 || (scene_object(obj).kind() == owner && r.life() > 1195))
                continue;
            // The loop goes on after a hit, so two cars in reach are both struck in one frame.
            if (chebyshev(w.position(), car.motion().position().address()) <= CAR_REACH)
                hit_car(c, r.address(), car.address(), obj, false);
        }
        const uint32_t actors = call(c, gf::carsys_target_actors);
        for (uint32_t k = 0; k < 6; k++) {
            const target_actor a = guest::element<target_actor>(actors, int32_t(k));
            // Unlike a car hit, reaching an actor sets no life to 0 here.
            if (a.kind() == -1 || chebyshev(w.position(), scene_object(a.object()).position().address()) >= ACTOR_REACH)
                continue;
            uint8_t push[12];
            g_read(c->push, push, 12);
            call_with(c, push, 12, 1, gf::target_actor_hit, k, 0);
        }
        // Read again, because a target or car hit above may have set it to 0.
        life = r.life();
        if (life == 100)
            call(c, gf::light_flicker_start, object, 100, c->colour);
        // Bursts a roller that ran out of life; one that already burst has its draw flag cleared
        // and is passed over.
        if (life <= 0 && w.body().draw_enable())
            kill(c, r.address());
    }
}
