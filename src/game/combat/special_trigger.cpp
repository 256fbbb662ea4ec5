#include "game/combat/special_trigger.h"

#include "game/cars/record_fields.h"
#include "game/combat/car_record.h"
#include "game/combat/machine_guns.h"
#include "game/cars/weapon_block.h"
#include "game/guest/calls.h"
#include "host/gamelib/kx5math.h"

#include <initializer_list>

namespace {

using namespace cb_trigger;

void launch_point(const car_view& c, int32_t x, int32_t y, int32_t z, uint32_t out)
{
    const kx5_vector p = cb_car_point(c, {{x, y, z}});
    for (uint32_t k = 0; k < 3; k++)
        g_put32(out + 4 * k, p.v[k]);
}

void salvo(const cb_env* e, const car_view& c, int32_t id, uint32_t object)
{
    const cb_launch_frame f;
    const uint32_t target = f.at + cb_launch_frame::TARGET, angles = f.at + cb_launch_frame::ANGLES,
                   point = f.at + cb_launch_frame::POINT;
    cb_call(e, gf::weapon_target_front, uint32_t(id), target, c.human ? 1u : 0u);
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(angles + 4 * k, g_rd32(c.M + car_motion::BODY_ANGLES + 4 * k));
    const uint32_t owner = uint32_t(id + (c.human ? 1 : 50));
    const auto fire = [&](uint32_t colour) {
        return int16_t(cb_call(e, gf::proj_fire_colored, owner, g_rd32(target), angles, point, 10, colour)) >= 0;
    };
    const int32_t mx = g_s16(c.S + 212), my = g_s16(c.S + 214), mz = g_s16(c.S + 216);
    launch_point(c, g_s16(c.S + 220), 0, g_s16(c.S + 68) + 8, point);
    fire(SALVO_COLOURS[0]);
    launch_point(c, mx, my, mz, point);
    const bool second = fire(SALVO_COLOURS[1]);
    launch_point(c, second ? -mx : mx, my, mz, point);
    if (fire(SALVO_COLOURS[2]))
        g_put32(point + 8, int64_t(g_s32(point + 8)) + 200);
    cb_call(e, gf::proj_fire_freeze, g_rd32(object + OBJ_HIT_CODE), g_rd32(target), angles, point, 7);
    if (c.human && id == 0)
        cb_call(e, gf::sound_play, 13, 0, 0, PRIORITY);
    else if (c.human || g_rd8(c.car + AI_IN_RANGE) != 0 || id != 0)
        cb_positioned_sound(e, point, 13);
}

// The first free shield record goes to the car; none free starts nothing.
void shield_start(const car_view& c, int32_t id, uint32_t object)
{
    if (c.on(CTL_SHIELD))
        return;
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t record = g_rd32(SHIELDS + 4 * i);
        // An unloaded shield (address 0) is never handed out.
        if (record == 0 || g_rd32(record + 8) != 0)
            continue;
        c.set(CTL_SHIELD, 1);
        g_wr32(record + 8, 1);
        const uint32_t entry = SHIELD_ENTRIES + SHIELD_ENTRY_SIZE * i;
        g_put16(entry, SHIELD_LIFE);
        if (c.human)
            g_put16(entry + 2, id);
        g_wr32(entry + 4, object);
        g_wr32(entry + 8, record);
        return;
    }
}

// The energy a special of the kind costs; 0 for a letter that is no special.
int32_t cost_of(uint8_t kind)
{
    switch (kind) {
    case 'd':
    case 'f':
    case 'g':
    case 'i':
        return 1200;
    case 'e':
    case 'h':
        return 360;
    case 'j':
        return 2700;
    default:
        return 0;
    }
}

} // namespace

void cb_sound_position(const cb_env* e, uint32_t point)
{
    if (cb_call(e, gf::camera_variant))
        cb_call(e, gf::listener_locate_with, point, uint32_t(-1));
    else
        cb_call(e, gf::listener_locate, point);
}

void cb_positioned_sound(const cb_env* e, uint32_t point, int32_t sound)
{
    cb_sound_position(e, point);
    const uint32_t volume = cb_call(e, gf::listener_volume), pan = cb_call(e, gf::listener_pan);
    cb_call(e, gf::sound_play, uint32_t(sound), volume, pan, PRIORITY);
}

void cb_special_trigger(const cb_env* e, uint32_t car, bool human)
{
    using namespace weapon_fields;
    const car_view c(car, human);
    const uint32_t wb = c.weapons();
    const int32_t id = g_s16(car + (human ? car_field::SLOT : car_field::AI_INDEX));
    const uint32_t object =
        (human ? cb_call(e, gf::carsys_human_object, uint32_t(id)) : cb_call(e, gf::ai_car_object, uint32_t(id)));
    const int32_t cooldown = human ? HUMAN_COOLDOWN : g_s32(AI_COOLDOWN);
    const uint8_t kind = g_rd8(wb + SPECIAL_KIND);
    if (g_s16(wb + SPECIAL_COOLDOWN) > 0 || kind == KIND_NONE)
        return;
    if (c.on(CTL_FROZEN)) {
        g_wr8(c.inp + INPUT_TRIGGER, 0);
        return;
    }
    if (!c.pressed(INPUT_TRIGGER))
        return;
    const int32_t energy = g_s16(wb + SPECIAL_ENERGY);
    if (energy == 0)
        return;

    const auto end = [&] {
        g_wr8(c.inp + INPUT_TRIGGER, 0);
        g_put16(wb + SPECIAL_COOLDOWN, human ? cooldown / 2 : cooldown);
    };
    const auto local = [&](int32_t message) {
        if (human && id == 0)
            cb_call(e, gf::hud_msg_post, uint32_t(message), 0);
        end();
    };
    const auto announce = [&] {
        if (id == 0)
            cb_call(e, gf::net_msg_ab, NET_SPECIAL, kind);
    };
    const auto pay = [&](int32_t cost) { g_put16(wb + SPECIAL_ENERGY, g_s16(wb + SPECIAL_ENERGY) - cost); };
    const uint32_t position = c.M + car_motion::POSITION;

    if (kind == 'i' && (cb_call(e, gf::round_over) != 0 || g_rd8(wb + INVISIBLE_FLAG) != 0)) {
        end();
        return;
    }
    const int32_t cost = cost_of(kind);
    if (cost == 0) {
        end();
        return;
    }
    if (kind == 'e' && !human && g_rd8(car + AI_STATE) != 2) {
        end();
        return;
    }
    if (energy < cost) {
        if (human)
            cb_call(e, gf::queued_sound_set, 1);
        end();
        return;
    }
    announce();
    switch (kind) {
    case 'd':
    case 'f':
        cb_call(e, gf::weapon_launch_projectile, car, kind, human ? 1u : 0u);
        pay(cost);
        local(51);
        break;
    case 'e':
        cb_call(e, gf::weapon_drop_place, car, 101, human ? 1u : 0u);
        pay(cost);
        cb_positioned_sound(e, position, 20);
        local(52);
        break;
    case 'g':
        shield_start(c, id, object);
        pay(cost);
        local(54);
        break;
    case 'h':
        cb_call(e, gf::car_spin_hit, car, human ? 1u : 0u, 7, 1);
        pay(cost);
        cb_positioned_sound(e, position, 16);
        local(55);
        break;
    case 'i':
        pay(cost);
        g_put16(wb + INVISIBLE_TIMER, INVISIBLE_TIME);
        g_wr8(wb + INVISIBLE_FLAG, 1);
        local(57);
        break;
    default: // 'j'
        pay(cost);
        salvo(e, c, id, object);
        end();
        break;
    }
}
