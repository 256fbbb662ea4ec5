/*
 * Fires one projectile from a car and does the follow-up work for it. cb_weapon_launch turns the
 * weapon kind into a launcher, power and sound with row_of, builds the target, angles and start
 * point in a temporary guest frame, and passes their addresses to fire, which calls the launcher
 * with the arguments it takes. The slot that comes back picks the sound variant and the record
 * that receives the descent. A kind without a launcher, or a negative slot, ends the launch before
 * any of that.
 */
#include "game/combat/launch.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/combat/special_trigger.h"
#include "game/guest/calls.h"
#include "game/guest/fields.h"
#include "game/render/scene_objects.h"
#include "game/cars/weapon_pools.h"

namespace {

using namespace cb_launch;

struct launch_row {
    uint32_t launcher;
    int32_t power;
    int32_t sound;
};

// The kind's launcher, power and sound; a launcher of 0 for a kind that launches nothing.
launch_row row_of(uint8_t kind, bool variant)
{
    switch (kind) {
    case 1:
        return {gf::proj_fire_type0a, 7, 10};
    case 2:
        return {gf::proj_fire_homing, 10, 11};
    case 4:
        return {gf::proj_spawn_type0c, 15, 12};
    case 5:
    case KIND_SPECIAL_F:
        // Both kinds share this row: the variant changes the launcher and raises the power from 10
        // to 30, while the sound stays 15.
        return variant ? launch_row{gf::proj_fire_type0f_b, 30, 15} : launch_row{gf::proj_fire_type0f, 10, 15};
    case KIND_FREEZE:
        return {gf::proj_fire_freeze, 7, 14};
    default:
        return {0, 0, 0};
    }
}

// The launcher's shot: the projectile's slot, or -1. The spawn takes no target.
int16_t fire(const cb_env* e, uint32_t launcher, uint32_t owner, uint32_t target, uint32_t angles, uint32_t position,
             int32_t power)
{
    const uint32_t p = uint32_t(power);
    if (launcher == gf::proj_spawn_type0c)
        return int16_t(cb_call(e, gf::proj_spawn_type0c, owner, angles, position, p));
    // Read only after the spawn case has returned, because the caller leaves the target word
    // unfilled for that launcher.
    const uint32_t t = guest::ref<uint32_t>{target};
    if (launcher == gf::proj_fire_type0a)
        return int16_t(cb_call(e, gf::proj_fire_type0a, owner, t, angles, position, p));
    if (launcher == gf::proj_fire_homing)
        return int16_t(cb_call(e, gf::proj_fire_homing, owner, t, angles, position, p));
    if (launcher == gf::proj_fire_type0f)
        return int16_t(cb_call(e, gf::proj_fire_type0f, owner, t, angles, position, p));
    if (launcher == gf::proj_fire_type0f_b)
        return int16_t(cb_call(e, gf::proj_fire_type0f_b, owner, t, angles, position, p));
    return int16_t(cb_call(e, gf::proj_fire_freeze, owner, t, angles, position, p));
}

} // namespace

void cb_weapon_launch(const cb_env* e, uint32_t car_at, uint8_t kind, bool human)
{
    const car_record car{car_at, human};
    const weapon_block wb = car.weapons();
    const motion_block m = car.motion();
    const int32_t id = car.number();
    const uint32_t object =
        (human ? cb_call(e, gf::carsys_human_object, uint32_t(id)) : cb_call(e, gf::ai_car_object, uint32_t(id)));
    const launch_row row = row_of(kind, wb.missile_variant() != 0);
    if (row.launcher == 0)
        return;
    const cb_launch_frame f;
    const uint32_t target = f.at + cb_launch_frame::TARGET, angles = f.at + cb_launch_frame::ANGLES,
                   position = f.at + cb_launch_frame::POINT;
    const guest::array<int32_t, 3> point(position), turn(angles);
    point[0] = m.x();
    point[1] = m.y();
    // Summed in 64 bits and then cut to 32, so an extreme height wraps instead of overflowing a
    // signed int.
    point[2] = int32_t(int64_t(m.height()) + car.stats().launch_height() + 8);
    const bool rear = wb.rear_fire() != 0;
    // The spawn launcher takes no target, so neither finder runs for it.
    if (row.launcher != gf::proj_spawn_type0c && rear)
        cb_call(e, gf::weapon_target_rear, uint32_t(id), target, human ? 1u : 0u);
    else if (row.launcher != gf::proj_spawn_type0c)
        cb_call(e, gf::weapon_target_front, uint32_t(id), target, human ? 1u : 0u);
    const auto body = m.body_angles();
    turn[0] = body[0];
    turn[1] = rear ? 0 : body[1].get();
    // A full turn is 4096, so a rear shot adds half a turn and wraps: 3000 becomes 5048, then 952.
    turn[2] = rear ? int32_t((uint32_t(body[2].get()) + 2048) & 4095) : body[2].get();
    const uint32_t owner = uint32_t(scene_object(object).kind());
    const int32_t slot = fire(e, row.launcher, owner, target, angles, position, row.power);
    if (slot < 0)
        return;
    // The human test comes first, so the record is read as an ai_car only when it is one.
    if (human || ai_car(car_at).in_range() != 0) {
        cb_sound_position(e, position);
        const uint32_t volume = cb_call(e, gf::listener_volume), pan = cb_call(e, gf::listener_pan);
        if (kind == KIND_FREEZE)
            cb_call(e, gf::sound_play, uint32_t(row.sound), volume, pan, PRIORITY);
        else
            cb_call(e, gf::sound_play_variant, uint32_t(row.sound), volume, pan, PRIORITY, uint32_t(slot + 1));
        if (kind == KIND_SPECIAL_F && human && id == 0)
            cb_call(e, gf::hud_msg_post, MSG_SPECIAL_F, 0);
    }
    car.controls().human_frame() = 1;
    const uint32_t record = cb_call(e, gf::fx_record_get, uint32_t(slot));
    // Held at 0 from below: a ride height of 20 gives -4 and stores 0, while 60 stores 36.
    const int32_t reach = car.stats().ride_height() - REACH_CUT;
    if (record != 0) // no record for a slot beyond the 16
        missile_record(record).descent() = int16_t(reach < 0 ? 0 : reach);
}
