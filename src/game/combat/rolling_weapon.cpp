#include "game/combat/rolling_weapon.h"

#include "game/combat/car_record.h"
#include "game/combat/distances.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <algorithm>

namespace
{

using namespace roller;

constexpr uint32_t OBJ_ID = 344, OBJ_HEADING = 228, OBJ_MATRIX = 176;
constexpr uint32_t HUMAN_HEALTH = 472, AI_HEALTH = 1420, HUMAN_POSITION = 1764, AI_POSITION = 1832,
                   HUMAN_HEADING = 1784, AI_HEADING = 1852, HUMAN_SIDE_HIT = 184, AI_SIDE_HIT = 134;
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

int64_t chebyshev(const guest_region_table* m, uint32_t a, uint32_t b)
{
    int64_t d = 0;
    for (uint32_t k = 0; k < 12; k += 4)
        d = std::max(d, gp_abs64(int64_t(gp_rd32(m, a + k)) - gp_rd32(m, b + k)));
    return d;
}

bool ignored(int16_t code) { return code == 667 || code == 668 || (code >= 401 && code <= 440); }

void add3(const guest_region_table* m, uint32_t to, const int32_t* v, int sign)
{
    for (uint32_t k = 0; k < 3; k++)
        gp_wr32(m, to + 4 * k, int32_t(uint32_t(gp_rd32(m, to + 4 * k)) + uint32_t(sign * v[k])));
}

struct roll {
    const roller_context* c;
    const guest_region_table* m;
    uint32_t r, object;
    uint32_t position() const { return object + OBJ_POSITION; }

    void collide(uint8_t* contact) const
    {
        std::fill(contact, contact + CONTACT_SIZE, 0);
        call_with(c, contact, CONTACT_SIZE, 1, gf::car_collide, object, 0, 1, object + OBJ_MATRIX, r + BEFORE);
    }

    int32_t velocity(uint32_t k) const { return gp_rd32(m, r + VELOCITY + 4 * k); }

    void bounce(uint8_t* contact) const
    {
        int32_t n[3], v[3] = {velocity(0), velocity(1), velocity(2)};
        for (uint32_t k = 0; k < 3; k++) {
            int32_t w;
            memcpy(&w, contact + C_NORMAL + 4 * k, 4);
            n[k] = w / 41;
        }
        const int64_t d = int64_t(v[0]) * n[0] + int64_t(v[2]) * n[2] + int64_t(v[1]) * n[1];
        const int32_t vx = int32_t(v[0] - 2 * (n[0] * d / 10000));
        int32_t vy = int32_t(v[1] - 2 * (d * n[1] / 10000));
        if (vy == 0)
            vy = 1;
        gp_wr16(m, object + OBJ_HEADING, int16_t(kx5_atan2(vx, vy)));
        const int16_t bounces = int16_t(gp_rd16(m, r + BOUNCES) + 1);
        gp_wr16(m, r + BOUNCES, bounces);
        if (bounces == 1) {
            gp_wr8(m, r + DAMAGE, uint8_t(gp_rd8(m, r + DAMAGE) << 1));
            call(c, gf::light_flicker_start, object, 100, c->colour);
        }
        int32_t depth;
        memcpy(&depth, contact + C_DEPTH, 4);
        const int64_t p = int64_t(depth) + 20;
        int32_t out[3];
        for (uint32_t k = 0; k < 3; k++) {
            int32_t w;
            memcpy(&w, contact + C_NORMAL + 4 * k, 4);
            out[k] = int32_t(w * p / 4095);
        }
        add3(m, position(), out, -1);
        collide(contact);
        int16_t code;
        memcpy(&code, contact + C_CODE, 2);
        int32_t hit;
        memcpy(&hit, contact + C_HIT, 4);
        if (code == 667 || code == 668 || !hit)
            return;
        add3(m, position(), v, -1);
        gp_wr16(m, object + OBJ_HEADING, int16_t(gp_rd16(m, object + OBJ_HEADING) + 2048));
    }
};

} // namespace

int8_t gp_roller_damage(int16_t life)
{
    const int8_t d = int8_t((LIFE_AT_LAUNCH - life) / 40);
    return d <= 15 ? int8_t(15) : d;
}

void kill(const roller_context* c, uint32_t record)
{
    const guest_region_table* m = c->mem;
    const uint32_t object = uint32_t(gp_rd32(m, record + OBJECT));
    gp_wr8(m, object + OBJ_VISIBLE, 0);
    gp_wr32(m, object + OBJ_POSITION + 8, gp_rd32(m, object + OBJ_POSITION + 8) + 80);
    call(c, gf::fx_explosion12, object + OBJ_POSITION, 0);
}

void hit_car(const roller_context* c, uint32_t record, uint32_t car, uint32_t object, bool human)
{
    const guest_region_table* m = c->mem;
    gp_wr16(m, record + LIFE, 0);
    kill(c, record);
    call(c, gf::weapon_apply_hit, uint32_t(gp_rd32(m, object + OBJ_ID)), 0, 0,
         uint32_t(int32_t(int8_t(gp_rd8(m, record + DAMAGE)))), record + VELOCITY,
         uint32_t(int32_t(gp_rd16(m, record + OWNER))));
    call(c, gf::car_spin_hit, car, human ? 1u : 0u, 4, 1);
    const uint32_t self = uint32_t(gp_rd32(m, record + OBJECT));
    int16_t d = int16_t(gp_rd16(m, self + OBJ_HEADING) - gp_rd16(m, car + (human ? HUMAN_HEADING : AI_HEADING)));
    kx5_angle_wrap16(&d);
    const int32_t side = human ? d : (d < 0 ? -d : d);
    if (side >= 513 && side <= 1535)
        gp_wr8(m, car + (human ? HUMAN_SIDE_HIT : AI_SIDE_HIT), 1);
    int32_t u[3] = {};
    call_with(c, u, 12, 1, gf::vec_normalize_4096, record + VELOCITY, 0);
    call_with(c, u, 12, 2, gf::carsys_knock_back, car, human ? 1u : 0u, 0, 800);
}

void roller_update(const roller_context* c)
{
    const guest_region_table* m = c->mem;
    const int32_t humans = int32_t(call(c, gf::carsys_human_count)), ais = int32_t(call(c, gf::carsys_ai_count));
    for (uint32_t i = 0; i < COUNT; i++) {
        const uint32_t r = c->records + SIZE * i;
        if (gp_rd16(m, r + LIFE) <= 0)
            continue;
        const roll w{c, m, r, uint32_t(gp_rd32(m, r + OBJECT))};
        const uint32_t object = w.object;
        int16_t life = int16_t(gp_rd16(m, r + LIFE) - int16_t(kx5_frame_ticks60()));
        gp_wr16(m, r + LIFE, life);
        gp_wr8(m, r + DAMAGE, uint8_t(gp_roller_damage(life)));
        const kx5_angles angles{{0, 0, gp_rd16(m, object + OBJ_HEADING)}};
        kx5_matrix mat;
        kx5_build_matrix(&angles, &mat);
        for (uint32_t k = 0; k < 9; k++)
            gp_wr32(m, object + OBJ_MATRIX + 4 * k, mat.m[k]);
        const kx5_vector local{
            {gp_rd32(m, r + LOCAL_VELOCITY), gp_rd32(m, r + LOCAL_VELOCITY + 4), gp_rd32(m, r + LOCAL_VELOCITY + 8)}};
        kx5_vector world;
        kx5_mat_vec_mul_row(&mat, &local, &world);
        for (uint32_t k = 0; k < 3; k++) {
            gp_wr32(m, r + VELOCITY + 4 * k, world.v[k]);
            gp_wr32(m, r + BEFORE + 4 * k, gp_rd32(m, w.position() + 4 * k));
        }
        add3(m, w.position(), world.v, 1);
        uint8_t contact[CONTACT_SIZE];
        w.collide(contact);
        int16_t code;
        memcpy(&code, contact + C_CODE, 2);
        int32_t hit;
        memcpy(&hit, contact + C_HIT, 4);
        if (!ignored(code) && hit) {
            if (gp_rd16(m, r + OWNER) < 50 && code >= 500 && code <= 520) {
                int16_t key;
                memcpy(&key, contact + C_KEY, 2);
                call(c, gf::target_damage, uint32_t(int32_t(code)), uint32_t(int32_t(key)),
                     uint32_t(int32_t(int8_t(gp_rd8(m, r + DAMAGE)))));
                gp_wr16(m, r + LIFE, 0);
                kill(c, r);
            }
            w.bounce(contact);
        }
        const int32_t ground = int32_t(call(c, gf::grp_ground_height, w.position())) + 16;
        const uint32_t height = w.position() + 8;
        if (ground > gp_rd32(m, height))
            gp_wr32(m, height, ground);
        else
            gp_wr32(m, height, kx5_angle_step(gp_rd32(m, height), ground, 13));
        const int16_t owner = gp_rd16(m, r + OWNER);
        for (int32_t k = 0; k < humans; k++) {
            const uint32_t obj = call(c, gf::carsys_human_object, uint32_t(k));
            const uint32_t car = call(c, gf::carsys_human_get, uint32_t(k));
            if (gp_rd32(m, car + HUMAN_HEALTH) <= 0 ||
                (gp_rd32(m, obj + OBJ_ID) == owner && gp_rd16(m, r + LIFE) > 1020))
                continue;
            if (chebyshev(m, w.position(), car + HUMAN_POSITION) <= CAR_REACH)
                hit_car(c, r, car, obj, true);
        }
        for (int32_t k = 0; k < ais; k++) {
            const uint32_t obj = call(c, gf::ai_car_object, uint32_t(k));
            const uint32_t car = call(c, gf::carsys_ai_get, uint32_t(k));
            if (gp_rd32(m, car + AI_HEALTH) <= 0 || (gp_rd32(m, obj + OBJ_ID) == owner && gp_rd16(m, r + LIFE) > 1195))
                continue;
            if (chebyshev(m, w.position(), car + AI_POSITION) <= CAR_REACH)
                hit_car(c, r, car, obj, false);
        }
        const uint32_t actors = call(c, gf::carsys_target_actors);
        for (uint32_t k = 0; k < 6; k++) {
            const uint32_t a = actors + 76 * k;
            if (gp_rd16(m, a + 4) == -1 ||
                chebyshev(m, w.position(), uint32_t(gp_rd32(m, a + 72)) + OBJ_POSITION) >= ACTOR_REACH)
                continue;
            uint8_t push[12];
            memcpy(push, gp_host(m, c->push, 12), 12);
            call_with(c, push, 12, 1, gf::target_actor_hit, k, 0);
        }
        life = gp_rd16(m, r + LIFE);
        if (life == 100)
            call(c, gf::light_flicker_start, object, 100, c->colour);
        if (life <= 0 && gp_rd8(m, object + OBJ_VISIBLE))
            kill(c, r);
    }
}
