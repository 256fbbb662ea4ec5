#include "game/combat/launch.h"

#include "game/cars/record_fields.h"
#include "game/combat/car_record.h"
#include "game/combat/special_trigger.h"
#include "game/cars/weapon_block.h"
#include "game/guest/calls.h"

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
    const uint32_t t = g_rd32(target);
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

void cb_weapon_launch(const cb_env* e, uint32_t car, uint8_t kind, bool human)
{
    using namespace weapon_fields;
    const car_view c(car, human);
    const uint32_t wb = c.weapons();
    const int32_t id = g_s16(car + (human ? car_field::SLOT : car_field::AI_INDEX));
    const uint32_t object =
        (human ? cb_call(e, gf::carsys_human_object, uint32_t(id)) : cb_call(e, gf::ai_car_object, uint32_t(id)));
    const launch_row row = row_of(kind, g_rd8(wb + MISSILE_VARIANT) != 0);
    if (row.launcher == 0)
        return;
    const cb_launch_frame f;
    const uint32_t target = f.at + cb_launch_frame::TARGET, angles = f.at + cb_launch_frame::ANGLES,
                   position = f.at + cb_launch_frame::POINT;
    const uint32_t pos = c.M + car_motion::POSITION;
    g_wr32(position, g_rd32(pos));
    g_wr32(position + 4, g_rd32(pos + 4));
    g_put32(position + 8, int64_t(g_s32(pos + 8)) + g_s16(c.S + 68) + 8);
    const bool rear = g_rd8(wb + REAR_FIRE_FLAG) != 0;
    if (row.launcher != gf::proj_spawn_type0c && rear)
        cb_call(e, gf::weapon_target_rear, uint32_t(id), target, human ? 1u : 0u);
    else if (row.launcher != gf::proj_spawn_type0c)
        cb_call(e, gf::weapon_target_front, uint32_t(id), target, human ? 1u : 0u);
    const uint32_t a = c.M + car_motion::BODY_ANGLES;
    g_wr32(angles, g_rd32(a));
    g_wr32(angles + 4, rear ? 0 : g_rd32(a + 4));
    g_wr32(angles + 8, rear ? (g_rd32(a + 8) + 2048) & 4095 : g_rd32(a + 8));
    const uint32_t owner = g_rd32(object + cb_trigger::OBJ_HIT_CODE);
    const int32_t slot = fire(e, row.launcher, owner, target, angles, position, row.power);
    if (slot < 0)
        return;
    if (human || g_rd8(car + AI_IN_RANGE) != 0) {
        cb_sound_position(e, position);
        const uint32_t volume = cb_call(e, gf::listener_volume), pan = cb_call(e, gf::listener_pan);
        if (kind == KIND_FREEZE)
            cb_call(e, gf::sound_play, uint32_t(row.sound), volume, pan, PRIORITY);
        else
            cb_call(e, gf::sound_play_variant, uint32_t(row.sound), volume, pan, PRIORITY, uint32_t(slot + 1));
        if (kind == KIND_SPECIAL_F && human && id == 0)
            cb_call(e, gf::hud_msg_post, MSG_SPECIAL_F, 0);
    }
    c.set(CTL_LAUNCHED, 1);
    const uint32_t record = cb_call(e, gf::fx_record_get, uint32_t(slot));
    const int32_t reach = g_s16(c.S + 66) - REACH_CUT;
    if (record != 0) // no record for a slot beyond the 16
        g_put16(record + MISSILE_REACH, reach < 0 ? 0 : reach);
}
