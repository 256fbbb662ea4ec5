/*
 * Hands out spawn entries from a guest table and passes the results on to the round. spawn_pick
 * claims an entry by setting its taken byte, so picks differ until the table is reset.
 * gp_cars_pick_spawns has to run before gp_cars_spawn_events, which reads back the spawn point the
 * first one stored in each car's record.
 */
#include "game/combat/spawn_points.h"

#include "game/cars/car_record.h"
#include "game/terrain/route_node.h"
#include "host/gamelib/core_rt.h"

int32_t spawn_pick(uint32_t table, int32_t count)
{
    if (count <= 0)
        return 0;
    const spawn_table_record spawns{table};
    const int32_t points = int32_t(spawns.taken().size());
    count = count > points ? points : count;
    // The scan runs from n to the end and then wraps: with count 5 and n 3 it looks at 3, 4, 0, 1,
    // 2.
    const int32_t n = kx5_rand() % count;
    int32_t found = -1;
    for (int32_t i = n; i < count && found < 0; i++)
        if (spawns.taken()[size_t(i)] == 0)
            found = i;
    for (int32_t i = 0; i < n && found < 0; i++)
        if (spawns.taken()[size_t(i)] == 0)
            found = i;
    if (found >= 0) {
        spawns.taken()[size_t(found)] = 1;
        const int16_t node = spawns.nodes()[size_t(found)];
        // A negative node is not answered; its entry stays taken and the draw below decides.
        if (node >= 0)
            return node;
    }
    const int32_t other = kx5_rand() % count;
    return spawns.nodes()[size_t(other)];
}

void gp_cars_pick_spawns(const cars_env* env)
{
    env->spawn_reset(env->user);
    const int32_t count = env->count(env->user);
    for (int32_t i = 0; i < count; i++) {
        const uint32_t car = env->car(env->user, i);
        if (!car) // no record for that slot: nothing to write to
            continue;
        const int32_t point = env->pick(env->user, guest::ref<int8_t>{env->spawn_count});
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
