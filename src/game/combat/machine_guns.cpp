/*
 * Runs a car's guns for one call with the trigger held. cb_update_guns starts the sound, counts
 * the cooldown down and, once it has run out, builds a direction and a muzzle point with
 * cb_car_point and passes both to shoot. The cooldown and the next side live in the car's weapon
 * block, so they carry over between calls and change only when this is called.
 */
#include "game/combat/machine_guns.h"

#include "game/guest/fields.h"
#include "game/guest/calls.h"
#include "host/gamelib/kx5math.h"

namespace {

using namespace cb_guns;

// Vectors handed to the guest, each in a frame of its own for the call.
struct guest_vectors {
    uint32_t at;
    // Lays out a at words 0 to 2 and b at words 4 to 6, so b starts 16 bytes in; words 3 and 7 are
    // left unwritten. The destructor pops the frame, and a copy would pop it twice.
    explicit guest_vectors(const kx5_vector& a, const kx5_vector& b) : at(rt_frame_push(32))
    {
        const guest::array<int32_t, 8> words(at);
        for (size_t k = 0; k < 3; k++) {
            words[k] = a.v[k];
            words[4 + k] = b.v[k];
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

// The car's position is passed on before volume and pan are asked for. Human car 0 skips both
// queries and plays with zeros.
void gun_sound(const cb_env* e, const car_record& c, int32_t id)
{
    const uint32_t pos = c.motion().position().address();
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

kx5_vector cb_car_point(const car_record& car, const kx5_vector& offset)
{
    const motion_block m = car.motion();
    kx5_matrix m33;
    for (size_t k = 0; k < 9; k++)
        m33.m[k] = m.body_matrix()[k];
    kx5_vector turned;
    kx5_mat_vec_mul_row(&m33, &offset, &turned);
    kx5_vector out;
    // Added in 64 bits, so the sum itself cannot overflow before it is narrowed.
    for (size_t k = 0; k < 3; k++)
        out.v[k] = i32(int64_t(m.position()[k]) + turned.v[k]);
    return out;
}

int32_t cb_update_guns(const cb_env* e, uint32_t car_at, bool human)
{
    const car_record c{car_at, human};
    const weapon_block wb = c.weapons();
    const int32_t id = c.number();
    const uint32_t record =
        (human ? cb_call(e, gf::carsys_human_get, uint32_t(id)) : cb_call(e, gf::carsys_ai_get, uint32_t(id)));
    const int32_t type = int16_t(car_record{record, human}.type());
    const bool locked = c.controls().timed() != 0;
    if (c.controls().wrecked() == 0 && !locked)
        gun_sound(e, c, id);
    // A human's cooldown of 2 returns 1, then 0, and the next call fires: one shot in three calls,
    // or one in six for an AI car. A locked car never fires but still counts down, even below
    // zero.
    if (wb.gun_cooldown() > 0 || locked) {
        wb.gun_cooldown() -= 1;
        return wb.gun_cooldown();
    }
    uint8_t side = wb.gun_side();
    // Sent before the side flips, so the message names the side that fires now.
    if (human && id == 0)
        cb_call(e, gf::net_msg_ab, NET_GUN_SHOT, side);
    const auto mount = c.stats().launch_offsets();
    const int32_t mx = mount[0], my = mount[1], mz = mount[2];
    const kx5_vector front = {{side == 1 ? -mx : mx, my, mz}};
    side = uint8_t(1 - side);
    wb.gun_side() = side;
    const motion_block m = c.motion();
    const int32_t yaw = m.heading(), pitch = m.body_angles()[0];
    const shake_block shake = c.shake();
    const int32_t aim_pitch = shake.sway_offset()[0], aim_yaw = shake.aim_yaw();
    const kx5_vector dir = {{kx5_sin(yaw - aim_yaw), kx5_cos(yaw - aim_yaw), -kx5_sin(pitch - aim_pitch)}};
    // Keeps the two groups apart: human 0 becomes owner 1, AI car 0 becomes owner 50.
    const int32_t owner = id + (human ? 1 : 50);
    const bool heavy = wb.gun_variant() != 0;
    shoot(e, owner, heavy ? 4 : 0, dir, cb_car_point(c, front), heavy ? 3 : 1);
    // side has already flipped, so 1 here means this shot came from side 0. The rear shot leaves
    // the centre line with kind 4 and power 3, whatever the gun variant.
    if (type == REAR_GUN_TYPE && side == 1) {
        const kx5_vector rear = {{0, -my, mz}};
        const kx5_vector back = {{-dir.v[0], -dir.v[1], -dir.v[2]}};
        shoot(e, owner, 4, back, cb_car_point(c, rear), 3);
    }
    wb.gun_cooldown() = human ? COOLDOWN_HUMAN : COOLDOWN_AI;
    return wb.gun_cooldown();
}
