#include "game/combat/projectile_kinds.h"

#include "game/combat/car_record.h"
#include "game/combat/distances.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <initializer_list>

namespace
{

using namespace missile;

constexpr int32_t KIND_WANDER = 41, KIND_GHOST = 49, KIND_RETURNING = 51;
constexpr int32_t FAR_FROM_LAUNCH = 2407, HOME_REACH = 159, LOSE_TARGET = 341;

// The goal taken within half a turn of the current angle.
int32_t near_goal(int32_t goal, int32_t current)
{
    while (goal - current > 2048)
        goal -= 4096;
    while (goal - current < -2048)
        goal += 4096;
    return goal;
}

int32_t into_turn(int32_t a)
{
    if (a >= 4096)
        a -= 4096;
    if (a < 0)
        a += 4096;
    return a;
}

// A random wobble of up to span either way; none when the step is too small to wobble.
int32_t wobble(int32_t span)
{
    return span > 0 ? kx5_rand() % (2 * span) - span : 0;
}

// Moves current toward goal by at most step; true when it took the goal.
bool turn(int32_t& current, int32_t goal, int32_t step)
{
    const int32_t d = goal - current;
    if (step < (d < 0 ? -d : d)) {
        current += d < 0 ? -step : step;
        return false;
    }
    current = goal;
    return true;
}

int64_t box_distance(const guest_region_table* m, uint32_t a, uint32_t b)
{
    int64_t d = 0;
    for (uint32_t k = 0; k < 12; k += 4)
        d = std::max(d, gp_abs64(int64_t(gp_rd32(m, a + k)) - gp_rd32(m, b + k)));
    return d;
}

} // namespace

int32_t gp_proj_turn_step(int32_t rate, int32_t fps) { return rate * 20 / (fps == 0 ? 1 : fps); }

void gp_proj_steer(const proj_steer_env* env, uint32_t rec)
{
    const guest_region_table* m = env->mem;
    const uint32_t object = uint32_t(gp_rd32(m, rec + OBJECT));
    const uint32_t position = object + OBJ_POSITION;
    const int32_t kind = gp_rd8(m, rec + KIND);
    const int32_t a = gp_proj_turn_step(gp_rd8(m, rec + TURN), kx5_frame_fps());
    int32_t pitch = gp_rd16(m, object + OBJ_PITCH), roll = gp_rd16(m, object + OBJ_ROLL),
            yaw = gp_rd16(m, object + OBJ_YAW);
    int32_t yaw_goal = yaw;
    bool took_yaw = true;
    int32_t yaw_turn = 0;
    if (const uint32_t target = uint32_t(gp_rd32(m, rec + TARGET))) {
        const int32_t dx = gp_rd32(m, target) - gp_rd32(m, position),
                      dz = gp_rd32(m, target + 4) - gp_rd32(m, position + 4),
                      dh = gp_rd32(m, target + 8) - gp_rd32(m, position + 8);
        const int32_t ax = dx < 0 ? -dx : dx, az = dz < 0 ? -dz : dz;
        const int32_t o = (kx5_atan2(dx, dz) + 4096) % 4096;
        const int32_t p = kx5_atan2(dh, std::max(ax, az) + std::min(ax, az) / 2);
        int32_t b = ((4096 - p) % 4096 + 4096) % 4096;
        if (b >= 1025 && b <= 3071)
            b = 5120 - b;
        yaw_goal = near_goal(o, yaw);
        const int32_t d = yaw_goal - yaw;
        if (kind == KIND_WANDER && (d < 0 ? -d : d) > LOSE_TARGET)
            gp_wr32(m, rec + TARGET, 0);
        const int32_t before = yaw;
        took_yaw = turn(yaw, yaw_goal, a);
        yaw_turn = yaw - before;
        if (kind == KIND_WANDER) {
            yaw += wobble(2 * a);
            if (box_distance(m, position, rec + LAUNCH) > FAR_FROM_LAUNCH) {
                gp_wr16(m, rec + VALUE, int16_t(std::max(gp_rd16(m, rec + VALUE) - 1, 2)));
                const uint32_t model = uint32_t(gp_rd32(m, env->models + ((kx5_rand() & 1) ? 8 : 4)));
                gp_wr32(m, object + OBJ_MODEL, int32_t(model));
            }
        } else if (kind == KIND_GHOST) {
            yaw += wobble(2 * a);
        }
        yaw = into_turn(yaw);
        turn(pitch, near_goal(b, pitch), a);
        if (kind == KIND_WANDER || kind == KIND_GHOST)
            pitch += wobble(a);
        pitch = into_turn(pitch);
    }
    if (kind == KIND_RETURNING) {
        const uint32_t owner = uint32_t(gp_rd32(m, rec + OWNER_OBJECT)) + OBJ_POSITION;
        if (box_distance(m, position, rec + LAUNCH) > FAR_FROM_LAUNCH) {
            const uint32_t target = uint32_t(gp_rd32(m, rec + TARGET));
            if (target && gp_rd32(m, target) != gp_rd32(m, owner)) {
                gp_wr16(m, rec + PARAM, 50);
                gp_wr8(m, rec + TURN, 30);
                gp_wr16(m, rec + VALUE, int16_t(gp_rd16(m, rec + VALUE) * 4));
            }
            gp_wr32(m, rec + TARGET, int32_t(owner));
        }
        const uint32_t target = uint32_t(gp_rd32(m, rec + TARGET));
        if (target && gp_rd32(m, target) == gp_rd32(m, owner) && gp_rd32(m, target + 4) == gp_rd32(m, owner + 4)) {
            if (box_distance(m, position, owner) <= HOME_REACH) {
                gp_wr16(m, rec + LIFE, -1);
                gp_wr32(m, object + OBJ_VISIBLE, 0);
            }
            yaw = kx5_angle_step(yaw, yaw_goal, 9);
        }
        if (took_yaw)
            roll = kx5_angle_step(roll, 0, 5);
        else
            roll = kx5_angle_step(roll, yaw_turn < 0 ? 1024 : -1024, 13);
    }
    gp_wr16(m, object + OBJ_PITCH, int16_t(pitch));
    gp_wr16(m, object + OBJ_ROLL, int16_t(roll));
    gp_wr16(m, object + OBJ_YAW, int16_t(yaw));
    const kx5_angles angles{{int16_t(pitch), int16_t(roll), int16_t(yaw)}};
    kx5_matrix matrix;
    kx5_build_matrix(&angles, &matrix);
    for (uint32_t k = 0; k < 9; k++)
        gp_wr32(m, object + OBJ_MATRIX + 4 * k, matrix.m[k]);
}

namespace
{

uint32_t record_at(const proj_launch_env* e, int32_t index) { return e->missiles + MISSILE_RECORD_SIZE * uint32_t(index); }

int32_t free_slot(const proj_launch_env* e)
{
    for (uint32_t i = 0; i < MISSILE_RECORDS; i++)
        if (gp_rd16(e->mem, e->missiles + MISSILE_RECORD_SIZE * i + LIFE) <= 0)
            return int32_t(i);
    return -1;
}

void set_model(const proj_launch_env* e, uint32_t rec, uint32_t entry)
{
    const uint32_t object = uint32_t(gp_rd32(e->mem, rec + OBJECT));
    gp_wr32(e->mem, object + OBJ_MODEL, gp_rd32(e->mem, e->models + entry));
}

void set_kind(const proj_launch_env* e, uint32_t rec, int kind) { gp_wr16(e->mem, rec + KIND, int16_t(kind)); }

void start_trail(const proj_launch_env* e, int32_t index, uint32_t rec)
{
    const proj_engine* g = e->engine;
    g->trail_start(g->user, index);
    g->trail_uvs(g->user, rec);
    g->trail_step(g->user, rec);
}

// A homing launch turned into another kind: the shared first step of three launchers.
int32_t homing(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles, uint32_t position,
               int16_t extra)
{
    const proj_engine* g = e->engine;
    return g->fire_homing(g->user, owner, target, angles, position, extra);
}

void quadruple_life(const proj_launch_env* e, uint32_t rec)
{
    gp_wr16(e->mem, rec + LIFE, int16_t(gp_rd16(e->mem, rec + LIFE) * 4));
}

int32_t fire_0f(const proj_launch_env* e, int32_t owner, uint32_t target, uint32_t angles, uint32_t position,
                int16_t extra, bool second)
{
    const guest_region_table* m = e->mem;
    const int32_t index = free_slot(e);
    if (index < 0)
        return -1;
    const uint32_t rec = record_at(e, index);
    gp_wr8(m, rec + SLOT, uint8_t(index));
    set_kind(e, rec, 15);
    e->engine->object_init(e->engine->user, rec, angles, position);
    gp_wr16(m, rec + LIFE, 150);
    if (second) {
        gp_wr32(m, rec + PARAM, 0x32004b);
    } else {
        gp_wr16(m, rec + PARAM, 30);
        gp_wr8(m, rec + TURN, owner < 50 ? 15 : 7);
        gp_wr8(m, rec + TURN + 1, 0);
    }
    gp_wr16(m, rec + REACH, 100);
    gp_wr32(m, rec + TARGET, int32_t(target));
    gp_wr16(m, rec + VALUE, extra);
    gp_wr16(m, rec + OWNER_CODE, int16_t(owner));
    set_model(e, rec, 8);
    start_trail(e, index, rec);
    const uint32_t object = uint32_t(gp_rd32(m, rec + OBJECT));
    gp_wr8(m, object + OBJ_VISIBLE, gp_rd32(m, object + OBJ_MODEL) != 0 ? 1 : 0);
    for (uint32_t b : {9u, 10u, 11u})
        gp_wr8(m, object + b, 0);
    return index;
}

} // namespace

int32_t gp_proj_fire_type0a(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra)
{
    const int32_t index = homing(e, owner, target, angles, position, extra);
    if (index < 0)
        return -1;
    const uint32_t rec = record_at(e, index);
    gp_wr16(e->mem, rec + TURN, 10);
    set_kind(e, rec, 10);
    return index;
}

int32_t gp_proj_fire_type33(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra, uint32_t owner_object)
{
    const int32_t index = homing(e, owner, target, angles, position, extra);
    if (index < 0)
        return -1;
    const uint32_t rec = record_at(e, index);
    if (gp_rd32(e->mem, e->models + 24) != 0)
        set_model(e, rec, 24);
    gp_wr32(e->mem, rec + PARAM, 0x5004b);
    set_kind(e, rec, 51);
    gp_wr8(e->mem, rec + MARK, 3);
    gp_wr32(e->mem, rec + OWNER_OBJECT, int32_t(owner_object));
    quadruple_life(e, rec);
    return index;
}

int32_t gp_proj_fire_type3d(const proj_launch_env* e, int16_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra)
{
    const int32_t index = homing(e, owner, target, angles, position, extra);
    if (index < 0)
        return -1;
    const uint32_t rec = record_at(e, index);
    gp_wr32(e->mem, rec + PARAM, 0xf0025);
    set_kind(e, rec, 61);
    quadruple_life(e, rec);
    set_model(e, rec, 32);
    return index;
}

int32_t gp_proj_spawn_type0c(const proj_launch_env* e, int16_t owner, uint32_t angles, uint32_t position,
                             int16_t extra)
{
    const guest_region_table* m = e->mem;
    const int32_t index = free_slot(e);
    if (index < 0)
        return -1;
    const uint32_t rec = record_at(e, index);
    gp_wr8(m, rec + SLOT, uint8_t(index));
    set_model(e, rec, 0);
    set_kind(e, rec, 10);
    e->engine->object_init(e->engine->user, rec, angles, position);
    gp_wr16(m, rec + OWNER_CODE, owner);
    gp_wr32(m, rec + LIFE, 0x960032);
    gp_wr32(m, rec + TARGET, 0);
    gp_wr16(m, rec + VALUE, extra);
    start_trail(e, index, rec);
    set_kind(e, rec, 12);
    return index;
}

int32_t gp_proj_fire_type0f(const proj_launch_env* e, int32_t owner, uint32_t target, uint32_t angles,
                            uint32_t position, int16_t extra)
{
    return fire_0f(e, owner, target, angles, position, extra, false);
}

int32_t gp_proj_fire_type0f_b(const proj_launch_env* e, int32_t owner, uint32_t target, uint32_t angles,
                              uint32_t position, int16_t extra)
{
    return fire_0f(e, owner, target, angles, position, extra, true);
}
