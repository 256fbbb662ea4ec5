/*
 * Answers questions about the match's cars and writes a few of its settings, with the tables
 * reached through pointers in the environment. Car counts are clamped to the record arrays before
 * a loop runs, so a negative count visits no car. Guest addresses go through resolve, and a null
 * answer ends the call without a write.
 */
#include "game/match/block_accessors.h"

#include "game/cars/car_record.h"
#include "host/gamelib/kx5math.h"

#include <cstring>

namespace {

int32_t human_id(int k) { return human_car_at(k).net_player(); }

// The counts come from the match set-up: only the record arrays' cars exist.
int clamp_count(int32_t n, int max) { return n < 0 ? 0 : n > max ? max : n; }

} // namespace

int32_t mt_cars_alive(const car_query_env* e)
{
    int32_t alive = 0;
    if ((e->is_multiplayer(e->user) & 0xff) != 0) {
        const int n = clamp_count(*e->human_count, mtc::HUMANS);
        for (int k = 1; k < n; k++)
            alive += car_record(human_car_at(k)).stats().health() > 0;
    } else {
        const int n = clamp_count(*e->ai_count, mtc::AIS);
        for (int k = 0; k < n; k++)
            alive += car_record{car_ai_at(k), false}.stats().health() > 0;
    }
    return alive;
}

int32_t mt_car_type_index(const car_query_env* e, int16_t type)
{
    // Compares the first 14 entries only; a type found in none of them gives 14, the last index.
    for (int i = 0; i < mtc::TYPES - 1; i++)
        if (e->type_ids[i] == type)
            return i;
    return mtc::TYPES - 1;
}

int32_t mt_human_car_by_id(const car_query_env* e, int32_t id)
{
    const int n = clamp_count(*e->human_count, mtc::HUMANS);
    for (int k = 0; k < n; k++)
        if (human_id(k) == id)
            return k;
    // An unknown id also gives 0, so the caller can't tell it from car 0.
    return 0;
}

void mt_counter_set_by_id(const car_query_env* e, int32_t* counters, int32_t id, int32_t value)
{
    const int n = clamp_count(*e->human_count, mtc::HUMANS);
    for (int k = 0; k < n; k++)
        if (human_id(k) == id)
            counters[k] = value;
}

void mt_spawn_point_set(const car_query_env* e, int32_t index, uint32_t position, uint32_t angles)
{
    uint8_t* slot = static_cast<uint8_t*>(e->resolve(e->user, mtc::LISTED_OBJECTS + 4 * uint32_t(index), 4));
    if (!slot)
        return;
    uint32_t o;
    memcpy(&o, slot, 4);
    if (o == 0)
        return;
    // 232 + 12 = 244 bytes take in the matrix at 176, the angles at 224 and the position at 232,
    // so one lookup covers the three writes below.
    uint8_t* obj = static_cast<uint8_t*>(e->resolve(e->user, o, mtc::OBJ_POSITION + 12));
    const uint8_t* p = static_cast<const uint8_t*>(e->resolve(e->user, position, 12));
    const uint8_t* a = static_cast<const uint8_t*>(e->resolve(e->user, angles, 6));
    if (!obj || !p || !a)
        return;
    kx5_angles ang;
    memcpy(ang.a, a, 6);
    memcpy(obj + mtc::OBJ_POSITION, p, 12);
    memcpy(obj + mtc::OBJ_ANGLES, ang.a, 6);
    kx5_matrix m;
    kx5_build_matrix(&ang, &m);
    memcpy(obj + mtc::OBJ_MATRIX, m.m, sizeof m.m);
}

void mt_game_set_mode(const car_query_env* e, int32_t mode)
{
    *e->game_mode = mode;
    *e->demo = mode == 0 ? 1 : 0;
}
