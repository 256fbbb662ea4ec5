#include "game/combat/spawn_points.h"

#include "game/cars/car_record.h"
#include "game/cars/spawn.h"
#include "host/gamelib/core_rt.h"

int32_t spawn_pick(const guest_region_table* mem, uint32_t table, int32_t count)
{
    if (count <= 0)
        return 0;
    count = count > spawn_table::POINTS ? spawn_table::POINTS : count;
    const int32_t n = kx5_rand() % count;
    int32_t found = -1;
    for (int32_t i = n; i < count && found < 0; i++)
        if (gp_rd8(mem, table + spawn_table::TAKEN + uint32_t(i)) == 0)
            found = i;
    for (int32_t i = 0; i < n && found < 0; i++)
        if (gp_rd8(mem, table + spawn_table::TAKEN + uint32_t(i)) == 0)
            found = i;
    if (found >= 0) {
        gp_wr8(mem, table + spawn_table::TAKEN + uint32_t(found), 1);
        const int16_t node = gp_rd16(mem, table + spawn_table::NODES + 2 * uint32_t(found));
        if (node >= 0)
            return node;
    }
    const int32_t other = kx5_rand() % count;
    return gp_rd16(mem, table + spawn_table::NODES + 2 * uint32_t(other));
}

void gp_cars_pick_spawns(const cars_env* env)
{
    env->spawn_reset(env->user);
    const int32_t count = env->count(env->user);
    for (int32_t i = 0; i < count; i++) {
        const uint32_t car = env->car(env->user, i);
        if (!car) // no record for that slot: nothing to write to
            continue;
        const int32_t point = env->pick(env->user, int8_t(gp_rd8(env->mem, env->spawn_count)));
        human_car(car).spawn_point() = point;
    }
}

void gp_cars_spawn_events(const cars_env* env, uint8_t flag, int32_t extra)
{
    const int32_t n = env->player_count(env->user);
    for (int32_t i = 0; i < n; i++) {
        const uint32_t car = env->car(env->user, i);
        if (!car)
            continue;
        const human_car record(car);
        env->reset(env->user, record.net_player());
        env->event(env->user, 1, int16_t(record.spawn_point().get()), extra);
        if (flag)
            env->flush(env->user, 0, 0);
    }
}
