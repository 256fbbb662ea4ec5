#include "game/ai/weapon_fire.h"

#include "game/ai/car_type_fire.h"
#include "game/combat/car_record.h"
#include "game/combat/rolling_weapon.h"
#include "host/runtime/game_functions.h"

namespace
{

using namespace fn;

constexpr uint32_t RADIUS_CAR = 0x4fef58;

// Weapon block fields.
constexpr uint32_t W_REAR = 5, W_DROP_ARMED = 6, W_SLOT = 13, W_COUNTS = 14, W_TOTAL = 34, W_COOLDOWN = 38;
// Input bytes: the fire request and its re-arm since the last shot.
constexpr uint32_t IN_FIRE = 27, IN_ARMED = 30;
constexpr uint32_t OBJ_ANGLES = 224, OBJ_ID = 344, OBJ_FLAG_12 = 12, AI_HEALTH = 1420;
constexpr uint32_t MOTION_PITCH = 44, MOTION_HEADING = 52;
constexpr int MSG_REAR = 12, MSG_SHOT = 8;

struct car_view {
    uint32_t car, weapons, motion, controls, input, stats, body;
    bool human;
    int16_t index, body_slot, type;
};

uint32_t count_at(int slot) { return W_COUNTS + 2 * uint32_t(slot); }
// Counts are kept for slots 0..8 only; a peer's replayed shot can name any byte.
bool has_count(int slot) { return slot >= 0 && slot <= 8; }

void add16(const weapon_context* c, uint32_t a, int v) { weapon_wr16(c, a, int16_t(weapon_rd16(c, a) + v)); }

void drop_toggle(const weapon_context* c, const car_view& v, int slot)
{
    if (weapon_rd8(c, v.weapons + W_DROP_ARMED) == 0) {
        weapon_wr8(c, v.weapons + W_DROP_ARMED, 1);
        weapon_wr16(c, v.weapons + W_COOLDOWN, 1);
        add16(c, v.weapons + count_at(3), 1);
        add16(c, v.weapons + W_TOTAL, 1);
        snd_play(c, v.motion + MOTION_POSITION, 19);
    } else {
        weapon_wr8(c, v.weapons + W_DROP_ARMED, 0);
    }
    weapon_call(c, gf::weapon_drop_place, v.car, uint32_t(slot), v.human ? 1u : 0u);
    weapon_wr8(c, v.weapons + W_REAR, 0);
}

void roller_launch(const weapon_context* c, const car_view& v)
{
    using namespace weapon_fire;
    for (uint32_t i = 0; i < roller::COUNT; i++) {
        const uint32_t obj = uint32_t(weapon_rd32(c, ROLLER_OBJECTS + 4 * i));
        if (weapon_rd32(c, obj + OBJ_VISIBLE) != 0)
            continue;
        const uint32_t r = ROLLERS + roller::SIZE * i;
        weapon_wr16(c, r + roller::OWNER, int16_t(weapon_rd32(c, v.body + OBJ_ID)));
        weapon_wr32(c, obj + OBJ_MODEL,
                 weapon_rd32(c, uint16_t(v.type) == BOSS_CAR_TYPE ? BOSS_ROLLER_MODEL : ROLLER_MODEL));
        weapon_wr32(c, obj + OBJ_VISIBLE, 1);
        weapon_wr32(c, obj + OBJ_FLAG_12, 0);
        int16_t heading = weapon_rd16(c, v.motion + MOTION_HEADING);
        if (weapon_rd8(c, v.weapons + W_REAR))
            heading = int16_t((heading + 2048) & 4095);
        weapon_wr16(c, obj + OBJ_ANGLES, weapon_rd16(c, v.motion + MOTION_PITCH));
        weapon_wr16(c, obj + OBJ_ANGLES + 2, 0);
        weapon_wr16(c, obj + OBJ_ANGLES + 4, heading);
        weapon_wr16(c, obj + OBJ_ANGLES + 6, int16_t(c->angle_pad));
        for (uint32_t k = 0; k < 12; k += 4)
            weapon_wr32(c, obj + OBJ_POSITION + k, weapon_rd32(c, v.motion + MOTION_POSITION + k));
        weapon_wr32(c, obj + OBJ_POSITION + 8, weapon_rd32(c, obj + OBJ_POSITION + 8) + 40);
        weapon_wr16(c, r + roller::BOUNCES, 0);
        weapon_wr32(c, r + roller::LOCAL_VELOCITY + 4, 100);
        weapon_wr32(c, r + roller::OBJECT, int32_t(obj));
        weapon_wr16(c, r + roller::LIFE, roller::LIFE_AT_LAUNCH);
        snd_play(c, v.motion + MOTION_POSITION, 18);
        return;
    }
}

// Arcs from the landmark source to every car standing in a landmark's zone.
void landmark_arcs(const weapon_context* c, int32_t humans, int32_t ais)
{
    const auto arcs = [&](bool human, int32_t i) {
        const uint32_t obj = (human ? weapon_call(c, gf::carsys_human_object, uint32_t(i))
            : weapon_call(c, gf::ai_car_object, uint32_t(i)));
        const int32_t code = weapon_rd32(c, obj + OBJ_ID);
        const uint32_t position =
            (human ? weapon_call(c, gf::carsys_human_get, uint32_t(i))
                : weapon_call(c, gf::carsys_ai_get, uint32_t(i))) + (human ? 1764 : 1832);
        weapon_wr32(c, RADIUS_CAR, int32_t(position));
        const int16_t zone = int16_t(weapon_call(c, gf::grp_find_zone, uint32_t(weapon_rd32(c, obj + OBJ_POSITION)),
                                               uint32_t(weapon_rd32(c, obj + OBJ_POSITION + 4)),
                                               uint32_t(weapon_rd32(c, obj + OBJ_POSITION + 8))));
        for (uint32_t j = 1; j <= 4; j++) {
            if (weapon_rd16(c, weapon_call(c, gf::landmark_a_addr, j) + 12) != zone)
                continue;
            const int32_t k = link_find(c, human ? i : 100 + i);
            if (k < 0)
                continue;
            link_set(c, k, code, position, weapon_fire::LANDMARK_SOURCE);
            weapon_call(c, gf::fx_lightning, obj + OBJ_POSITION, 1);
            if (!human) {
                weapon_call(c, gf::car_spin_hit, weapon_call(c, gf::carsys_ai_get, uint32_t(i)), 0, 6, 0);
                weapon_call(c, gf::fx_explosion16, position, 0);
            }
        }
    };
    for (int32_t i = 0; i < humans; i++)
        arcs(true, i);
    for (int32_t i = 0; i < ais; i++)
        if (weapon_rd32(c, weapon_call(c, gf::carsys_ai_get, uint32_t(i)) + AI_HEALTH) > 0)
            arcs(false, i);
    const int32_t k = link_find(c, -1);
    if (k >= 0)
        link_set(c, k, -1, 0, weapon_fire::LANDMARK_SOURCE);
}

// False when the strike is refused and no shot is taken.
bool lightning(const weapon_context* c, const car_view& v)
{
    const int32_t event = int32_t(weapon_call(c, gf::game_get_event_type));
    if (event == 2 && uint8_t(weapon_call(c, gf::carsys_event_byte)) == 1 && v.human) {
        weapon_call(c, gf::queued_sound_set, 1);
        return false;
    }
    weapon_wr8(c, v.weapons + W_REAR, 0);
    if (event != 1 && event != 2 && event != 8) {
        if (v.human)
            weapon_call(c, gf::queued_sound_set, 1);
        return !v.human;
    }
    const int32_t humans = int32_t(weapon_call(c, gf::carsys_human_count)),
                  ais = int32_t(weapon_call(c, gf::carsys_ai_count));
    if (event == 2)
        landmark_arcs(c, humans, ais);
    else
        slot7_radius(c, humans, ais);
    weapon_call(c, gf::screen_flash_start, 5, 250, 200, 200);
    snd_pos(c, v.motion + MOTION_POSITION);
    const uint32_t pan = weapon_call(c, gf::listener_pan);
    weapon_call(c, gf::sound_play, 64, 0, pan, 99);
    return true;
}

// The close-range special of a computer car: slot 0 whenever its target lies
// near and ahead, and a shot at once when the cooldown has nearly run out.
int close_range_aim(const weapon_context* c, const car_view& v, int32_t reload, int slot)
{
    if (uint8_t(weapon_call(c, gf::car_has_melee_special, uint32_t(int32_t(v.type)))) == 0)
        return slot;
    const uint32_t flag = c->scratch + weapon_scratch::FLAG;
    const uint32_t target = weapon_call(c, gf::ai_target_car, uint32_t(int32_t(v.index)), flag);
    const int16_t target_slot = weapon_rd16(c, target + (weapon_rd8(c, flag) ? 2 : 6));
    const uint32_t pair[2] = {uint32_t(int32_t(v.body_slot)), uint32_t(int32_t(target_slot))};
    if (int32_t(weapon_call(c, gf::car_pair_distance, pair[0], pair[1])) >= 400)
        return slot;
    const int16_t angle = int16_t(weapon_call(c, gf::car_pair_bearing, pair[0], pair[1]));
    // A plain difference, not wrapped, as the game takes it.
    const int64_t d = int64_t(weapon_rd32(c, v.motion + MOTION_HEADING)) - angle;
    if (d > 226 || d < -226)
        return slot;
    if (weapon_rd16(c, v.weapons + W_COOLDOWN) < int64_t(reload) - 10) {
        weapon_wr16(c, v.weapons + W_COOLDOWN, 0);
        weapon_wr8(c, v.input + IN_FIRE, 1);
        weapon_wr8(c, v.input + IN_ARMED, 1);
        if (weapon_rd16(c, v.weapons + count_at(0)) < 1)
            weapon_wr16(c, v.weapons + count_at(0), 1);
    }
    return 0;
}

} // namespace

void fire_special_weapon(const weapon_context* c, uint32_t car, uint8_t human)
{
    const bool h = human != 0;
    const combat_car_layout& L = combat_layout(h);
    car_view v{car,
               car + L.weapon,
               car + L.motion,
               car + L.control,
               car + (h ? 204u : 64u),
               car + L.stats,
               0,
               h,
               weapon_rd16(c, car + (h ? 0 : 4)),
               weapon_rd16(c, car + (h ? 2 : 6)),
               weapon_rd16(c, car + L.type)};
    int slot = int8_t(weapon_rd8(c, v.weapons + W_SLOT));
    const int32_t reload = h ? weapon_fire::HUMAN_RELOAD : weapon_rd32(c, weapon_fire::AI_RELOAD);
    v.body = (h ? weapon_call(c, gf::carsys_human_object, uint32_t(int32_t(v.index)))
        : weapon_call(c, gf::ai_car_object, uint32_t(int32_t(v.index))));
    if (!h)
        slot = close_range_aim(c, v, reload, slot);
    const int16_t cooldown = weapon_rd16(c, v.weapons + W_COOLDOWN);
    if (cooldown > 0) {
        weapon_wr16(c, v.weapons + W_COOLDOWN, int16_t(cooldown - int16_t(weapon_call(c, gf::frame_ticks))));
        return;
    }
    if (!h || weapon_rd8(c, v.input + IN_FIRE) == 0)
        weapon_wr8(c, v.input + IN_ARMED, 1);
    if (h) {
        if (slot == 8) {
            weapon_call(c, gf::weapon_select, v.weapons, uint32_t(-1), 8);
            if (weapon_rd8(c, v.input + IN_ARMED) && weapon_rd8(c, v.input + IN_FIRE) &&
                weapon_rd8(c, v.controls + CTL_FROZEN) == 0) {
                weapon_call(c, gf::queued_sound_set, 1);
                weapon_wr8(c, v.input + IN_ARMED, 0);
                weapon_wr8(c, v.weapons + W_REAR, 0);
            }
            return;
        }
        // A slot without a count holds nothing to fire.
        if (!has_count(slot) || weapon_rd16(c, v.weapons + count_at(slot)) < 1) {
            weapon_call(c, gf::weapon_select, v.weapons, uint32_t(-1), 8);
            return;
        }
    }
    if (weapon_rd8(c, v.controls + CTL_FROZEN) || weapon_rd8(c, v.input + IN_FIRE) == 0 ||
        weapon_rd8(c, v.input + IN_ARMED) == 0) {
        weapon_wr8(c, v.input + IN_FIRE, 0);
        return;
    }
    weapon_wr16(c, v.weapons + W_COOLDOWN, int16_t(reload));
    special_launch launch{};
    launch.car = car;
    launch.motion = v.motion;
    launch.weapons = v.weapons;
    launch.controls = v.controls;
    launch.is_human = human;
    switch (slot) {
    case 0:
        launch.stats = v.stats;
        launch.body = v.body;
        launch.index = v.index;
        launch.body_slot = v.body_slot;
        launch.owner = int16_t(h ? v.index + 1 : v.index + 50);
        launch.car_type = v.type;
        special(c, &launch);
        break;
    case 1:
    case 2:
    case 4:
    case 5:
        weapon_call(c, gf::weapon_launch_projectile, car, uint32_t(slot), h ? 1u : 0u);
        break;
    case 3:
        drop_toggle(c, v, slot);
        break;
    case 6:
        roller_launch(c, v);
        break;
    case 7:
        if (!lightning(c, v))
            return;
        break;
    default:
        break;
    }
    weapon_wr8(c, v.input + IN_FIRE, 0);
    weapon_wr8(c, v.input + IN_ARMED, 0);
    if (has_count(slot)) {
        add16(c, v.weapons + count_at(slot), -1);
        if (slot != 0)
            add16(c, v.weapons + W_TOTAL, -1);
    }
    if (h && v.index == 0) {
        if (weapon_rd8(c, v.weapons + W_REAR))
            weapon_call(c, gf::net_msg_ab, MSG_REAR, uint32_t(slot));
        weapon_call(c, gf::net_msg_ab, MSG_SHOT, uint32_t(slot));
    }
    weapon_wr8(c, v.weapons + W_REAR, 0);
}
