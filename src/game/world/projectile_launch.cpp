#include "game/world/projectile_launch.h"

#include "game/cars/record_fields.h"
#include "game/world/weapon_pools.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

namespace {

using namespace missile;
namespace obj = missile_object;

constexpr int32_t CROSS_SECTION[3][3] = {{0, 0, 8}, {8, 0, -8}, {-8, 0, -8}};
constexpr int16_t FIRST_INDEXES[3][4] = {{1, 1, 0, 0}, {2, 2, 1, 1}, {0, 0, 2, 2}};

uint32_t object_of(uint32_t rec)
{
    return g_rd32(rec + OBJECT);
}

uint32_t polygon(uint32_t rec, uint32_t segment, uint32_t j)
{
    return rec + TRAIL_POLYS + TRAIL_SEGMENT_SIZE * segment + TRAIL_POLY_SIZE * j;
}

void set_indexes(uint32_t poly, int32_t a, int32_t b, int32_t c, int32_t d)
{
    const int32_t v[4] = {a, b, c, d};
    for (uint32_t k = 0; k < 4; k++)
        g_put16(poly + 4 + 2 * k, v[k]);
}

kx5_matrix matrix_of(uint32_t object)
{
    kx5_matrix m;
    for (uint32_t k = 0; k < 9; k++)
        m.m[k] = g_s32(object + obj::MATRIX + 4 * k);
    return m;
}

void store_vertex(uint32_t rec, int v, const int32_t p[3])
{
    for (uint32_t k = 0; k < 3; k++)
        g_put16(trail_vert(rec, v) + 2 * k, p[k]);
}

void trail_head(uint32_t rec, int base)
{
    const uint32_t o = object_of(rec);
    const kx5_matrix m = matrix_of(o);
    for (int i = 0; i < 3; i++) {
        const kx5_vector p = {{CROSS_SECTION[i][0], CROSS_SECTION[i][1], CROSS_SECTION[i][2]}};
        kx5_vector t;
        kx5_mat_vec_mul_row(&m, &p, &t);
        int32_t v[3];
        for (uint32_t k = 0; k < 3; k++)
            v[k] = i32(int64_t(t.v[k]) + g_s32(o + obj::POSITION + 4 * k) - g_s32(rec + LAUNCH + 4 * k));
        store_vertex(rec, base + i, v);
    }
}

uint32_t model_at(uint32_t slot)
{
    return g_rd32(projectile_models::TABLE + slot);
}

void show_object(uint32_t o)
{
    g_wr8(o + obj::BYTE_11, 0);
    g_put32(o + obj::DRAW, g_rd32(o + obj::MODEL) ? 1 : 0);
    g_put16(o + obj::WORD_9, 0);
}

} // namespace

void proj_store_model(uint32_t model, int32_t type)
{
    using namespace projectile_models;
    switch (type) {
    case 2201:
        g_wr32(TABLE + HOMING, model);
        g_wr32(TABLE + COLORED, model);
        break;
    case 2202: g_wr32(TABLE + FREEZE, model); break;
    case 2208: g_wr32(TABLE + TYPE0F, model); break;
    case 2321: g_wr32(TABLE + TYPE33, model); break;
    case 2322: g_wr32(TABLE + PLAIN, model); break;
    case 2326: g_wr32(TABLE + GHOST, model); break;
    case 2301: g_wr32(TABLE + BOSS, model); break;
    default: break;
    }
}

void proj_obj_build_matrix(uint32_t object)
{
    kx5_angles a;
    for (uint32_t k = 0; k < 3; k++)
        a.a[k] = int16_t(g_rd16(object + obj::PITCH + 2 * k));
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (uint32_t k = 0; k < 9; k++)
        g_put32(object + obj::MATRIX + 4 * k, m.m[k]);
}

void proj_object_init(uint32_t rec, uint32_t angles, uint32_t position)
{
    g_wr32(rec + TARGET, 0);
    g_wr8(rec + TRAIL_NEWEST, 0);
    g_wr8(rec + TRAIL_HEAD, 1);
    g_wr8(rec + TRAIL_SEGMENTS, 6);
    g_wr8(rec + TRAIL_COUNTDOWN, 1);
    const uint32_t o = object_of(rec);
    int32_t pitch = int16_t(g_rd16(angles));
    const int32_t kind = g_s16(rec + KIND);
    if (kind == missile_kind::TYPE0F)
        pitch -= 512;
    else if (kind == missile_kind::FREEZE)
        pitch -= 170;
    g_put16(o + obj::PITCH, pitch);
    g_wr16(o + obj::ROLL, g_rd16(angles + 4));
    g_wr16(o + obj::YAW, g_rd16(angles + 8));
    for (uint32_t k = 0; k < 3; k++) {
        const uint32_t v = g_rd32(position + 4 * k);
        g_wr32(o + obj::POSITION + 4 * k, v);
        g_wr32(rec + LAUNCH + 4 * k, v);
    }
    show_object(o);
    proj_obj_build_matrix(o);
    g_put16(rec + DESCENT, 0);
}

void proj_trail_start(int32_t slot)
{
    if (slot < 0 || slot >= COUNT)
        return;
    const uint32_t rec = missile::at(slot), o = object_of(rec);
    const int segments = g_rd8(rec + TRAIL_SEGMENTS);
    g_put32(rec + TRAIL_VERT_COUNT, 3 * segments);
    for (int s = 0; s < segments && s < 6; s++)
        for (uint32_t j = 0; j < 3; j++)
            set_indexes(polygon(rec, uint32_t(s), j), FIRST_INDEXES[j][0], FIRST_INDEXES[j][1], FIRST_INDEXES[j][2],
                        FIRST_INDEXES[j][3]);
    const kx5_matrix m = matrix_of(o);
    const kx5_vector back = {{0, -200, 0}};
    kx5_vector t;
    kx5_mat_vec_mul_row(&m, &back, &t);
    const uint32_t trail = g_rd32(rec + TRAIL_OBJECT);
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(trail + obj::POSITION + 4 * k, g_rd32(o + obj::POSITION + 4 * k));
    for (int ring = 0; ring <= segments && ring < TRAIL_RINGS; ring++)
        for (int i = 0; i < 3; i++)
            store_vertex(rec, 3 * ring + i, t.v);
    g_put32(trail + obj::DRAW, 1);
}

void proj_trail_uvs(uint32_t rec)
{
    const int segments = g_rd8(rec + TRAIL_SEGMENTS);
    if (segments <= 0)
        return;
    const uint32_t frames = g_rd32(CONTRAIL_FRAMES);
    int s = g_rd8(rec + TRAIL_NEWEST);
    for (int i = 0; i < segments; i++) {
        const uint32_t r = frames + SPRITE_RECT_SIZE * uint32_t((segments / 2 + 8 * i) / segments);
        const int32_t u = g_rd8(r), v = g_rd8(r + 1), w = g_rd8(r + 2), h = g_rd8(r + 3);
        const int32_t corners[8] = {u + w, v, u, v, u, v + h, u + w, v + h};
        for (uint32_t j = 0; j < 3; j++) {
            const uint32_t p = polygon(rec, uint32_t(s % 6), j);
            for (uint32_t k = 0; k < 8; k++)
                g_put16(p + 28 + 2 * k, corners[k]);
            g_wr16(p + 44, g_rd16(r + 4));
            g_put16(p + 46, 0);
        }
        s = s == 0 ? segments - 1 : s - 1;
    }
}

void proj_trail_step(uint32_t rec)
{
    const uint8_t countdown = uint8_t(g_rd8(rec + TRAIL_COUNTDOWN) - 1);
    g_wr8(rec + TRAIL_COUNTDOWN, countdown);
    const int head = g_rd8(rec + TRAIL_HEAD) % TRAIL_RINGS, base = 3 * head;
    if (countdown != 0) {
        trail_head(rec, base);
        return;
    }
    const int segments = g_rd8(rec + TRAIL_SEGMENTS);
    int s = g_rd8(rec + TRAIL_NEWEST) + 1;
    if (s >= segments)
        s = 0;
    g_wr8(rec + TRAIL_NEWEST, uint8_t(s));
    const int ring = head + 1 > 6 ? 0 : head + 1, next = 3 * ring;
    g_wr8(rec + TRAIL_HEAD, uint8_t(ring));
    const uint32_t seg = uint32_t(s % 6);
    set_indexes(polygon(rec, seg, 0), next, base, base + 1, next + 1);
    set_indexes(polygon(rec, seg, 1), next + 1, base + 1, base + 2, next + 2);
    set_indexes(polygon(rec, seg, 2), next + 2, base + 2, base, next);
    trail_head(rec, next);
    g_wr8(rec + TRAIL_COUNTDOWN, 2);
    proj_trail_uvs(rec);
}

int32_t proj_fire(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power, bool coloured)
{
    const int slot = missile_first_free();
    if (slot < 0)
        return -1;
    const uint32_t rec = missile::at(slot), o = object_of(rec);
    g_put16(rec + KIND, coloured ? missile_kind::COLORED : missile_kind::HOMING);
    proj_object_init(rec, angles, position);
    g_put16(rec + LIFE, coloured ? 100 : 50);
    g_wr8(rec + TURN_RATE, coloured ? 35 : 50);
    g_put16(rec + SPEED, 150);
    g_wr8(rec + BYTE_9, 0);
    g_wr32(rec + TARGET, target);
    g_put16(rec + POWER, power);
    g_put16(rec + OWNER, owner);
    g_wr32(o + obj::MODEL, model_at(coloured ? projectile_models::COLORED : projectile_models::HOMING));
    proj_trail_start(slot);
    if (!coloured)
        proj_trail_uvs(rec);
    proj_trail_step(rec);
    show_object(o);
    return slot;
}

int32_t proj_fire_homing(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    return proj_fire(owner, target, angles, position, power, false);
}

int32_t proj_fire_colored(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    return proj_fire(owner, target, angles, position, power, true);
}

int32_t proj_fire_freeze(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    const int32_t slot = proj_fire(owner, target, angles, position, power, false);
    if (slot < 0)
        return slot;
    const uint32_t rec = missile::at(slot);
    g_wr8(rec + TURN_RATE, owner <= 49 ? 15 : 4);
    g_put16(rec + SPEED, 50);
    g_wr32(object_of(rec) + obj::MODEL, model_at(projectile_models::FREEZE));
    g_put16(rec + KIND, missile_kind::FREEZE);
    return slot;
}

int32_t proj_fire_morrowgast(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    const int32_t slot = proj_fire(owner, target, angles, position, power, false);
    if (slot < 0)
        return slot;
    const uint32_t rec = missile::at(slot);
    g_put16(rec + KIND, missile_kind::BOSS);
    g_wr8(rec + TURN_RATE, (kx5_rand() & 1) ? 99 : 20);
    g_put16(rec + SPEED, 37);
    g_put16(rec + LIFE, g_s16(rec + LIFE) * 5);
    g_wr32(object_of(rec) + obj::MODEL, model_at(projectile_models::BOSS));
    return slot;
}

int32_t proj_fire_ghost(int32_t owner, uint32_t target, uint32_t angles, uint32_t position, int32_t power)
{
    const int32_t slot = proj_fire(owner, target, angles, position, power, true);
    if (slot < 0)
        return slot;
    const uint32_t rec = missile::at(slot);
    g_put16(rec + KIND, missile_kind::GHOST);
    g_put16(rec + LIFE, 80);
    g_put16(rec + SPEED, 75);
    g_wr8(rec + TURN_RATE, 100);
    g_wr8(rec + BYTE_9, 0);
    if (const uint32_t m = model_at(projectile_models::GHOST))
        g_wr32(object_of(rec) + obj::MODEL, m);
    return slot;
}

void proj_spawn_plain(int32_t owner, uint32_t angles, uint32_t position, int32_t power)
{
    const int slot = missile_first_free();
    if (slot < 0)
        return;
    const uint32_t rec = missile::at(slot), o = object_of(rec);
    g_wr32(o + obj::MODEL, model_at(projectile_models::HOMING));
    g_put16(rec + KIND, missile_kind::TYPE0A);
    proj_object_init(rec, angles, position);
    g_put16(rec + OWNER, owner);
    g_put16(rec + LIFE, 50);
    g_put16(rec + SPEED, 150);
    g_wr32(rec + TARGET, 0);
    g_put16(rec + POWER, power);
    proj_trail_start(slot);
    proj_trail_uvs(rec);
    proj_trail_step(rec);
    if (const uint32_t m = model_at(projectile_models::PLAIN))
        g_wr32(o + obj::MODEL, m);
    g_wr8(rec + TRAIL_SEGMENTS, 1);
    g_put16(rec + SPEED, 150);
    g_put32(g_rd32(rec + TRAIL_OBJECT) + obj::DRAW, 0);
    g_put16(rec + KIND, missile_kind::PLAIN);
}
