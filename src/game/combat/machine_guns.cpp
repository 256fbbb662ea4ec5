#include "game/combat/machine_guns.h"

#include "game/cars/record_fields.h"
#include "game/cars/weapon_block.h"
#include "game/guest/calls.h"
#include "host/gamelib/kx5math.h"

namespace {

using namespace cb_guns;

// Vectors handed to the guest, each in a frame of its own for the call.
struct guest_vectors {
    uint32_t at;
    explicit guest_vectors(const kx5_vector& a, const kx5_vector& b) : at(rt_frame_push(32))
    {
        for (uint32_t k = 0; k < 3; k++) {
            g_put32(at + 4 * k, a.v[k]);
            g_put32(at + 16 + 4 * k, b.v[k]);
        }
    }
    ~guest_vectors() { rt_frame_pop(32); }
    guest_vectors(const guest_vectors&) = delete;
    guest_vectors& operator=(const guest_vectors&) = delete;
};

void shoot(const cb_env* e, int32_t owner, int32_t kind, const kx5_vector& dir, const kx5_vector& muzzle,
           int32_t power)
{
    guest_vectors v(dir, muzzle);
    cb_call(e, gf::bullet_spawn, uint32_t(owner), uint32_t(kind), v.at, v.at + 16, uint32_t(power));
    cb_call(e, gf::fx_explosion_quiet8, v.at + 16, 0);
}

void gun_sound(const cb_env* e, const car_view& c, int32_t id)
{
    const uint32_t pos = c.M + car_motion::POSITION;
    if (cb_call(e, gf::camera_variant))
        cb_call(e, gf::listener_locate_with, pos, uint32_t(-1));
    else
        cb_call(e, gf::listener_locate, pos);
    if (c.human && id == 0) {
        cb_call(e, gf::rumble_play, GUN_SOUND, 0, 0, PRIORITY, 0);
    } else if (c.human) {
        const uint32_t volume = cb_call(e, gf::listener_volume), pan = cb_call(e, gf::listener_pan);
        cb_call(e, gf::rumble_play, GUN_SOUND, volume, pan, PRIORITY, uint32_t(id));
    } else {
        const uint32_t volume = cb_call(e, gf::listener_volume);
        const uint32_t pan = cb_call(e, gf::camera_variant) ? 0 : cb_call(e, gf::listener_pan);
        cb_call(e, gf::sound_loop, GUN_SOUND, volume, pan, PRIORITY, uint32_t(id));
    }
}

} // namespace

kx5_vector cb_car_point(const car_view& c, const kx5_vector& offset)
{
    kx5_matrix m;
    for (uint32_t k = 0; k < 9; k++)
        m.m[k] = g_s32(c.M + car_motion::BODY_MATRIX + 4 * k);
    kx5_vector turned;
    kx5_mat_vec_mul_row(&m, &offset, &turned);
    kx5_vector out;
    for (uint32_t k = 0; k < 3; k++)
        out.v[k] = i32(int64_t(g_s32(c.M + car_motion::POSITION + 4 * k)) + turned.v[k]);
    return out;
}

int32_t cb_update_guns(const cb_env* e, uint32_t car, bool human)
{
    using namespace weapon_fields;
    const car_view c(car, human);
    const uint32_t wb = c.weapons();
    const int32_t id = g_s16(car + (human ? car_field::SLOT : car_field::AI_INDEX));
    const uint32_t record =
        (human ? cb_call(e, gf::carsys_human_get, uint32_t(id)) : cb_call(e, gf::carsys_ai_get, uint32_t(id)));
    const int32_t type = g_s16(record + car_type_at(human));
    const bool locked = c.on(13);
    if (!c.on(0) && !locked)
        gun_sound(e, c, id);
    if (g_s16(wb + GUN_COOLDOWN) > 0 || locked) {
        g_put16(wb + GUN_COOLDOWN, g_s16(wb + GUN_COOLDOWN) - 1);
        return g_s16(wb + GUN_COOLDOWN);
    }
    uint8_t side = g_rd8(wb + GUN_SIDE);
    if (human && id == 0)
        cb_call(e, gf::net_msg_ab, NET_GUN_SHOT, side);
    const uint32_t mount = c.S + 212;
    const int32_t mx = g_s16(mount), my = g_s16(mount + 2), mz = g_s16(mount + 4);
    const kx5_vector front = {{side == 1 ? -mx : mx, my, mz}};
    side = uint8_t(1 - side);
    g_wr8(wb + GUN_SIDE, side);
    const int32_t yaw = g_s32(c.M + car_motion::BODY_ANGLES + 8), pitch = g_s32(c.M + car_motion::BODY_ANGLES);
    const uint32_t shake = c.shake();
    const int32_t aim_pitch = g_s16(shake + 40), aim_yaw = g_s16(shake + 44);
    const kx5_vector dir = {{kx5_sin(yaw - aim_yaw), kx5_cos(yaw - aim_yaw), -kx5_sin(pitch - aim_pitch)}};
    const int32_t owner = id + (human ? 1 : 50);
    const bool heavy = g_rd8(wb + GUN_VARIANT) != 0;
    shoot(e, owner, heavy ? 4 : 0, dir, cb_car_point(c, front), heavy ? 3 : 1);
    if (type == REAR_GUN_TYPE && side == 1) {
        const kx5_vector rear = {{0, -my, mz}};
        const kx5_vector back = {{-dir.v[0], -dir.v[1], -dir.v[2]}};
        shoot(e, owner, 4, back, cb_car_point(c, rear), 3);
    }
    g_put16(wb + GUN_COOLDOWN, human ? COOLDOWN_HUMAN : COOLDOWN_AI);
    return g_s16(wb + GUN_COOLDOWN);
}
