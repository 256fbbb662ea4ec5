#include "game/shell/target_actors.h"

#include "game/shell/object_registries.h"
#include "game/shell/round_services.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>

namespace {

// Route tables (rows of two points) and place tables (single points) of the game, by event type.
constexpr uint32_t ROUTES_1 = 0x4e7d58, PLACES_1 = 0x4e7da0, ROUTES_3 = 0x4e7cc8, PLACES_3 = 0x4e7d28,
                   FIXED_5 = 0x4e7e48, PLACES_5 = 0x4e7e60, ROUTES_6 = 0x4e7ddc, PLACES_6 = 0x4e7e0c,
                   ROUTES_8 = 0x4e7e9c, PLACES_8 = 0x4e7f14, PLACES_11 = 0x4e7f8c, SPLASH_5 = 0x4e7e54;
constexpr uint32_t ROW = 24, POINT = 12;
constexpr int32_t NEAR = 80, ABOVE_GROUND = 200;

uint32_t rec(uint32_t i)
{
    return TA_TABLE + TA_SIZE * i;
}
int16_t kind_of(const ShellContext* c, uint32_t a)
{
    return int16_t(sh_rd16(c, a + TA_KIND));
}
int16_t slot_of(const ShellContext* c, uint32_t a)
{
    return int16_t(sh_rd16(c, a + TA_SLOT));
}
bool walker(int16_t kind)
{
    return kind == 514 || kind == 517;
}
int32_t rd_i32(const ShellContext* c, uint32_t a)
{
    return int32_t(sh_rd32(c, a));
}
void add_i32(const ShellContext* c, uint32_t a, int32_t by)
{
    sh_wr32(c, a, sh_rd32(c, a) + uint32_t(by));
}

void anim(const ShellContext* c, uint32_t a, uint32_t step)
{
    sh_call(c, gf::obj_registry_set_step, uint32_t(int32_t(kind_of(c, a))), uint32_t(int32_t(slot_of(c, a))), step);
}

void crowd(const ShellContext* c)
{
    const uint32_t pan = sh_call(c, gf::listener_pan), volume = sh_call(c, gf::listener_volume);
    sh_call(c, gf::sound_play, 25, 2 * volume, pan, 50);
}

void hit_effect(const ShellContext* c, uint32_t s)
{
    add_i32(c, s + SO_POS + 8, 40);
    sh_call(c, gf::fx_target_hit_at, s + SO_POS);
    add_i32(c, s + SO_POS + 8, -40);
}

bool near(const ShellContext* c, uint32_t f, uint32_t s)
{
    for (uint32_t i = 0; i < 3; i++)
        if (std::abs(int64_t(rd_i32(c, f + TF_OUT + 4 * i)) - rd_i32(c, s + SO_POS + 4 * i)) >= NEAR)
            return false;
    return true;
}

void place_fixed(const ShellContext* c, uint32_t a, uint32_t e, bool with_target)
{
    const uint32_t s = sh_rd32(c, a + TA_OBJECT);
    for (uint32_t i = 0; i < 3; i++) {
        sh_wr32(c, s + SO_POS + 4 * i, sh_rd32(c, e + 4 * i));
        sh_wr16(c, s + SO_ANGLES + 2 * i, 0);
    }
    if (with_target)
        for (uint32_t i = 0; i < 3; i++)
            sh_wr32(c, a + TA_TARGET + 4 * i, sh_rd32(c, e + POINT + 4 * i));
}

uint32_t place_jitter(const ShellContext* c, uint32_t a, uint32_t table, int n, uint32_t stride, bool with_target)
{
    const uint32_t k = uint32_t(kx5_rand() % n);
    const uint32_t e = table + stride * k, s = sh_rd32(c, a + TA_OBJECT);
    const int32_t dx = kx5_rand() / 409;
    const int32_t dy = kx5_rand() / 409;
    sh_wr32(c, s + SO_POS, uint32_t(rd_i32(c, e) + dx));
    sh_wr32(c, s + SO_POS + 4, uint32_t(rd_i32(c, e + 4) + dy));
    sh_wr32(c, s + SO_POS + 8, sh_rd32(c, e + 8));
    for (uint32_t i = 0; i < 3; i++)
        sh_wr16(c, s + SO_ANGLES + 2 * i, 0);
    if (with_target)
        for (uint32_t i = 0; i < 3; i++)
            sh_wr32(c, a + TA_TARGET + 4 * i, sh_rd32(c, e + POINT + 4 * i));
    return k;
}

// The route table of an event type whose walkers turn at their targets, or 0.
uint32_t routes(uint8_t t)
{
    switch (t) {
    case 1: return ROUTES_1;
    case 3: return ROUTES_3;
    case 6: return ROUTES_6;
    case 8: return ROUTES_8;
    default: return 0;
    }
}

// A car touched standing actor a: it is flung along the car's own matrix.
void flung_by(const ShellContext* c, uint32_t a, uint32_t s, uint32_t car_speed, uint32_t car_object)
{
    sh_wr8(c, a + TA_STATE, TA_FLUNG);
    sh_wr16(c, a + TA_TIMER, 0);
    sh_wr16(c, a + TA_FLING_SPEED, uint16_t(int16_t(sh_rd16(c, car_speed)) / 32));
    for (uint32_t i = 0; i < 12; i++)
        sh_wr32(c, a + TA_FLING + 4 * i, sh_rd32(c, car_object + SO_MATRIX + 4 * i));
    anim(c, a, 2);
    hit_effect(c, s);
}

// The human hit counter's tenth contact repairs the car that made it.
void tenth_contact(const ShellContext* c, uint32_t k)
{
    const int32_t room = int16_t(sh_rd16(c, k + 2156)) - int16_t(sh_rd16(c, k + 2154));
    sh_wr16(c, k + 2138, uint16_t(sh_rd16(c, k + 2138) + uint16_t(room < 5 ? room : 5)));
    const int32_t base = int16_t(sh_rd16(c, k + 370));
    int32_t health = rd_i32(c, k + 472) + base / 3;
    if (health > base)
        health = base;
    sh_wr32(c, k + 472, uint32_t(health));
    sh_call(c, gf::hud_msg_post, 33, 0);
    if (sh_rd16(c, k) == 0)
        sh_call(c, gf::sound_play, 24, 0, 0, 65);
}

// One actor's frame; false ends the whole update.
bool update_one(const ShellContext* c, uint32_t f, uint32_t a)
{
    const uint32_t s = sh_rd32(c, a + TA_OBJECT);
    const int16_t kind = kind_of(c, a);
    const int32_t h = int32_t(sh_call(c, gf::grp_ground_height, s + SO_POS));
    if (int64_t(rd_i32(c, s + SO_POS + 8)) - h > ABOVE_GROUND)
        anim(c, a, 0);

    if (walker(kind) && sh_rd8(c, a + TA_STATE) == TA_STANDING) {
        sh_wr32(c, f + TF_VECTOR, 0);
        sh_wr32(c, f + TF_VECTOR + 4, 7);
        sh_wr32(c, f + TF_VECTOR + 8, 0);
        sh_call(c, gf::math_mat_vec_mul_row, s + SO_MATRIX, f + TF_VECTOR, f + TF_OUT);
        for (uint32_t i = 0; i < 3; i++)
            add_i32(c, s + SO_POS + 4 * i, rd_i32(c, f + TF_OUT + 4 * i));
        const int32_t dx = rd_i32(c, a + TA_TARGET) - rd_i32(c, s + SO_POS);
        int32_t dy = rd_i32(c, a + TA_TARGET + 4) - rd_i32(c, s + SO_POS + 4);
        if (dy == 0)
            dy = 1;
        sh_wr16(c, s + SO_HEADING, uint16_t(sh_call(c, gf::math_atan2, uint32_t(dx), uint32_t(dy))));
        sh_call(c, gf::math_build_matrix, s + SO_ANGLES, s + SO_MATRIX);
        if (std::abs(int64_t(rd_i32(c, s + SO_POS)) - rd_i32(c, a + TA_TARGET)) < NEAR &&
            std::abs(int64_t(rd_i32(c, s + SO_POS + 4)) - rd_i32(c, a + TA_TARGET + 4)) < NEAR) {
            const uint8_t end = sh_rd8(c, a + TA_ROUTE_END) ^ 1;
            sh_wr8(c, a + TA_ROUTE_END, end);
            const uint8_t t = uint8_t(sh_call(c, gf::game_get_event_type));
            if (const uint32_t table = routes(t)) {
                const uint32_t point = table + ROW * sh_rd8(c, a + TA_ROUTE) + POINT * end;
                for (uint32_t i = 0; i < 3; i++)
                    sh_wr32(c, a + TA_TARGET + 4 * i, sh_rd32(c, point + 4 * i));
            } else if (t != 2 && t != 4) {
                return false;
            }
            sh_wr8(c, s + SO_HEADING + 1, uint8_t(sh_rd8(c, s + SO_HEADING + 1) + 8));
        }
    }

    if (sh_rd8(c, a + TA_STATE) == TA_STANDING) {
        sh_wr32(c, f + TF_HUMAN, 0);
        while (int32_t(sh_rd32(c, f + TF_HUMAN)) < int32_t(sh_call(c, gf::carsys_human_count))) {
            const uint32_t i = sh_rd32(c, f + TF_HUMAN);
            sh_call(c, gf::carsys_human_pos, i, f + TF_OUT);
            if (near(c, f, s)) {
                sh_sound_place(c, s + SO_POS);
                if (kind != 517)
                    crowd(c);
                const uint32_t pan = sh_call(c, gf::listener_pan), volume = sh_call(c, gf::listener_volume);
                sh_call(c, gf::sound_play, 3, volume, pan, 45);
                flung_by(c, a, s, sh_call(c, gf::carsys_human_get, i) + 1742, sh_call(c, gf::carsys_human_object, i));
                const uint32_t n = sh_rd32(c, TA_HUMAN_HITS);
                sh_wr32(c, TA_HUMAN_HITS, n + 1);
                if (n == 9)
                    tenth_contact(c, sh_call(c, gf::carsys_human_get, i));
            }
            sh_wr32(c, f + TF_HUMAN, i + 1);
        }
        sh_wr32(c, f + TF_AI, 0);
        while (int32_t(sh_rd32(c, f + TF_AI)) < int32_t(sh_call(c, gf::carsys_ai_count))) {
            const uint32_t i = sh_rd32(c, f + TF_AI);
            sh_call(c, gf::carsys_ai_pos, i, f + TF_OUT);
            if (near(c, f, s)) {
                if (kind != 517) {
                    sh_sound_place(c, s + SO_POS);
                    crowd(c);
                }
                flung_by(c, a, s, sh_call(c, gf::carsys_ai_get, i) + 1810, sh_call(c, gf::ai_car_object, i));
            }
            sh_wr32(c, f + TF_AI, i + 1);
        }
    }

    if (sh_rd8(c, a + TA_STATE) == TA_FLUNG) {
        const bool still = uint8_t(sh_call(c, gf::game_get_event_type)) == 5 && slot_of(c, a) == 1;
        if (still) {
            for (uint32_t i = 0; i < 3; i++)
                sh_wr32(c, f + TF_OUT + 4 * i, 0);
        } else {
            sh_wr32(c, f + TF_VECTOR, 0);
            sh_wr32(c, f + TF_VECTOR + 4, uint32_t(int32_t(int16_t(sh_rd16(c, a + TA_FLING_SPEED))) + 5));
            sh_wr32(c, f + TF_VECTOR + 8, 0);
            sh_call(c, gf::math_mat_vec_mul_row, a + TA_FLING, f + TF_VECTOR, f + TF_OUT);
        }
        for (uint32_t i = 0; i < 3; i++)
            add_i32(c, s + SO_POS + 4 * i, rd_i32(c, f + TF_OUT + 4 * i));
        const int16_t timer = int16_t(sh_rd16(c, a + TA_TIMER));
        if (uint8_t(sh_call(c, gf::game_get_event_type)) == 5 && slot_of(c, a) == 1 && timer == 10)
            sh_call(c, gf::fx_splash_at, SPLASH_5, 0);
        sh_wr16(c, a + TA_TIMER, uint16_t(timer + 1));
        if (timer > 40)
            sh_wr8(c, a + TA_STATE, TA_DOWN);
    }

    if (sh_rd8(c, a + TA_STATE) == TA_DOWN) {
        const int16_t timer = int16_t(sh_rd16(c, a + TA_TIMER));
        sh_wr16(c, a + TA_TIMER, uint16_t(timer + 1));
        if (timer > 300) {
            sh_wr32(c, s + SO_SHOWN, 1);
            sh_wr8(c, a + TA_STATE, TA_STANDING);
            sh_call(c, gf::target_actor_place, a);
            anim(c, a, 1);
        }
    }
    return true;
}

} // namespace

void sh_target_actors_reset(const ShellContext* c)
{
    for (uint32_t i = 0; i < TA_MAX; i++) {
        sh_wr16(c, rec(i) + TA_KIND, 0xffff);
        sh_wr32(c, rec(i) + TA_OBJECT, 0);
    }
    sh_wr32(c, TA_HUMAN_HITS, 0);
    sh_wr32(c, TA_COUNT, 0);
}

void sh_target_actor_spawn(const ShellContext* c, uint32_t kind, int16_t slot, uint32_t node)
{
    const int32_t e = int32_t(sh_rd32(c, TA_COUNT));
    if (e < 0 || e >= int32_t(TA_MAX) || sh_rd8(c, node + NODE_TYPE) != NODE_ANIM)
        return;
    const uint32_t a = rec(uint32_t(e));
    const uint32_t s = c->cb_entity_alloc ? uint32_t(c->cb_entity_alloc(c->user, 0)) : 0;
    sh_wr32(c, a + TA_OBJECT, s);
    if (!s)
        return;
    sh_wr16(c, a + TA_FLING_SPEED, 0);
    sh_wr16(c, a + TA_KIND, uint16_t(kind));
    sh_wr16(c, a + TA_SLOT, uint16_t(slot));
    if (c->cb_entity_init)
        c->cb_entity_init(c->user, s, node);
    if (c->cb_entity_insert)
        c->cb_entity_insert(c->user, s);
    sh_wr32(c, s + SO_SHOWN, 1);
    sh_wr32(c, s + SO_WORD_12, 0);
    sh_wr32(c, s + SO_HIT_CODE, TA_HIT_CODE + uint32_t(e));
    sh_wr8(c, a + TA_STATE, TA_STANDING);
    if (c->cb_actor_place)
        c->cb_actor_place(c->user, a);
    sh_registry_set_step(c, kind, uint32_t(int32_t(slot)), 1);
    sh_wr32(c, TA_COUNT, uint32_t(e + 1));
}

void place_target_actor(ShellContext52* c52, uint32_t a)
{
    const ShellContext* c = &c52->base;
    const uint8_t t = uint8_t(sh_call(c, gf::game_get_event_type));
    const bool walks = walker(kind_of(c, a));
    uint32_t route = 0;
    switch (t) {
    case 1:
        if (walks) {
            route = uint32_t(kx5_rand() % 3);
            place_fixed(c, a, ROUTES_1 + ROW * route, true);
        } else {
            route = place_jitter(c, a, PLACES_1, 5, POINT, false);
        }
        break;
    case 2:
    case 4:
        break;
    case 3:
        route = walks ? place_jitter(c, a, ROUTES_3, 4, ROW, true) : place_jitter(c, a, PLACES_3, 4, POINT, false);
        break;
    case 5:
        if (slot_of(c, a) == 1)
            place_fixed(c, a, FIXED_5, false);
        else
            route = place_jitter(c, a, PLACES_5, 5, POINT, false);
        break;
    case 6:
        if (walks) {
            route = uint32_t(kx5_rand() & 1);
            place_fixed(c, a, ROUTES_6 + ROW * route, true);
        } else {
            route = place_jitter(c, a, PLACES_6, 4, POINT, false);
        }
        break;
    case 8:
        route = walks ? place_jitter(c, a, ROUTES_8, 5, ROW, true) : place_jitter(c, a, PLACES_8, 10, POINT, false);
        break;
    case 11:
        route = place_jitter(c, a, PLACES_11, 8, POINT, false);
        break;
    default:
        return;
    }
    sh_wr8(c, a + TA_ROUTE_END, 1);
    sh_wr16(c, a + TA_TIMER, 0);
    sh_wr8(c, a + TA_STATE, TA_STANDING);
    sh_wr8(c, a + TA_ROUTE, uint8_t(route));
}

void target_actors_update(const ShellContext* c, uint32_t f)
{
    sh_wr32(c, f + TF_ACTOR, 0);
    if (int32_t(sh_rd32(c, TA_COUNT)) <= 0)
        return;
    sh_wr32(c, f + TF_RECORD, TA_TABLE);
    while (int32_t(sh_rd32(c, f + TF_ACTOR)) < int32_t(sh_rd32(c, TA_COUNT)) &&
           sh_rd32(c, f + TF_ACTOR) < TA_MAX) {
        if (!update_one(c, f, sh_rd32(c, f + TF_RECORD)))
            return;
        sh_wr32(c, f + TF_RECORD, sh_rd32(c, f + TF_RECORD) + TA_SIZE);
        sh_wr32(c, f + TF_ACTOR, sh_rd32(c, f + TF_ACTOR) + 1);
    }
}

void sh_target_actor_hit(const ShellContext* c, uint32_t index, uint32_t d)
{
    // The weapon code names the actor by its hit code: an index of no actor present is ignored.
    if (int32_t(index) < 0 || int32_t(index) >= int32_t(sh_rd32(c, TA_COUNT)) || index >= TA_MAX)
        return;
    const uint32_t a = rec(index);
    if (sh_rd8(c, a + TA_STATE) != TA_STANDING)
        return;
    if (sh_rd32(c, d + 4) == 0)
        sh_wr32(c, d + 4, 1);
    const int32_t angle = kx5_atan2(rd_i32(c, d), rd_i32(c, d + 4));
    const uint32_t s = sh_rd32(c, a + TA_OBJECT);
    if (kind_of(c, a) != 517) {
        sh_sound_place(c, s + SO_POS);
        crowd(c);
    }
    sh_wr8(c, a + TA_STATE, TA_FLUNG);
    sh_wr16(c, a + TA_TIMER, 0);
    sh_wr16(c, a + TA_FLING_SPEED, 25);
    const kx5_angles angles = {{0, 0, int16_t(angle)}};
    kx5_matrix m;
    kx5_build_matrix(&angles, &m);
    for (uint32_t i = 0; i < 9; i++)
        sh_wr32(c, a + TA_FLING + 4 * i, uint32_t(m.m[i]));
    sh_registry_set_step(c, uint32_t(int32_t(kind_of(c, a))), uint32_t(int32_t(slot_of(c, a))), 2);
    hit_effect(c, s);
}
