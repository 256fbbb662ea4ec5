/*
 * Runs one car's weapon for a frame, from cooldown to shot. fire_special_weapon gathers the car's
 * blocks into a shooter, lets a computer car switch to slot 0 at close range, then counts the
 * cooldown down or, once it has run out, checks the request and dispatches on the slot. Some shot
 * routines change the cooldown, ammunition or rear flag that the caller has set or is about to
 * use, so the order around the switch matters. Ammunition is taken and the peers are told after
 * the shot.
 */
#include "game/ai/weapon_fire.h"

#include "game/ai/car_type_fire.h"
#include "game/cars/car_record.h"
#include "game/ai/driver_env.h"
#include "game/combat/landmarks.h"
#include "game/combat/level_objects.h"
#include "game/combat/rolling_weapon.h"
#include "game/combat/special_trigger.h"
#include "game/render/scene_objects.h"
#include "host/runtime/game_functions.h"

namespace
{

using namespace fn;

constexpr int MSG_REAR = 12, MSG_SHOT = 8;

// The firing car's blocks, looked up once per shot.
struct shooter {
    uint32_t car;
    weapon_block wb;
    motion_block motion;
    control_bytes controls;
    input_bytes input;
    stats_block stats;
    uint32_t body;
    bool human;
    int16_t index, body_slot, type;
};

// A reference into guest memory, so arithmetic on the result changes the car's ammunition. The
// slot must lie in 0..8; has_count tests it where it is not fixed.
guest::ref<int16_t> count_at(const shooter& v, int slot) { return v.wb.slot_ammo()[size_t(slot)]; }
// Counts are kept for slots 0..8 only; a peer's replayed shot can name any byte.
bool has_count(int slot) { return slot >= 0 && slot <= 8; }

// Alternates between two states. The first shot sets the flag, shortens the reload to 1 and adds
// one round, which the caller then takes back, so a pair of shots costs one round: 2 goes to 3 and
// back to 2, and the second shot leaves 1.
void drop_toggle(const weapon_context* c, const shooter& v, int slot)
{
    if (v.wb.remote_drop() == 0) {
        v.wb.remote_drop() = 1;
        v.wb.special_cooldown() = 1;
        count_at(v, 3) += 1;
        v.wb.ammo_total() += 1;
        snd_play(c, v.motion.position().address(), 19);
    } else {
        v.wb.remote_drop() = 0;
    }
    weapon_call(c, gf::weapon_drop_place, v.car, uint32_t(slot), v.human ? 1u : 0u);
    v.wb.rear_fire() = 0;
}

void roller_launch(const weapon_context* c, const shooter& v)
{
    using namespace weapon_fire;
    // Takes the first object whose draw flag is 0, together with the roller record of the same
    // index. With no such object nothing is launched.
    for (uint32_t i = 0; i < roller::COUNT; i++) {
        const uint32_t obj = cbw::roller_objects[i];
        if (scene_object(obj).draw() != 0)
            continue;
        const roller_record r = guest::element<roller_record>(ROLLERS, int32_t(i));
        r.owner() = int16_t(scene_object(v.body).kind());
        const scene_object body{obj};
        body.model() = v.type == AI_BOSS_TYPE ? cbw::boss_roller_model : cbw::roller_model;
        body.draw() = 1;
        body.solid() = 0;
        int16_t heading = int16_t(v.motion.heading());
        if (v.wb.rear_fire())
            heading = int16_t((heading + 2048) & 4095);
        body.angles()[0] = int16_t(v.motion.body_angles()[0]);
        body.angles()[1] = 0;
        body.angles()[2] = heading;
        body.angle_pad() = int16_t(c->angle_pad);
        for (uint32_t k = 0; k < 3; k++)
            scene_object(obj).position()[k] = v.motion.position()[k];
        scene_object(obj).position()[2] += 40;
        r.bounces() = 0;
        r.local_velocity()[1] = 100;
        r.object() = obj;
        r.life() = roller::LIFE_AT_LAUNCH;
        snd_play(c, v.motion.position().address(), 18);
        return;
    }
}

// Arcs from the landmark source to every car standing in a landmark's zone.
void landmark_arcs(const weapon_context* c, int32_t humans, int32_t ais)
{
    const auto arcs = [&](bool human, int32_t i) {
        const uint32_t obj = (human ? weapon_call(c, gf::carsys_human_object, uint32_t(i))
            : weapon_call(c, gf::ai_car_object, uint32_t(i)));
        const int32_t code = scene_object(obj).kind();
        const car_record car{human ? weapon_call(c, gf::carsys_human_get, uint32_t(i))
                                   : weapon_call(c, gf::carsys_ai_get, uint32_t(i)),
                             human};
        const uint32_t position = car.motion().position().address();
        radius_car = position;
        const int16_t zone = int16_t(weapon_call(c, gf::grp_find_zone, uint32_t(scene_object(obj).position()[0]),
                                               uint32_t(scene_object(obj).position()[1]),
                                               uint32_t(scene_object(obj).position()[2])));
        for (uint32_t j = 1; j <= 4; j++) {
            if (landmark_record(weapon_call(c, gf::landmark_a_addr, j)).section() != zone)
                continue;
            const int32_t k = link_find(c, human ? i : 100 + i);
            if (k < 0)
                continue;
            link_set(c, k, code, position, weapon_fire::LANDMARK_SOURCE);
            weapon_call(c, gf::fx_lightning, scene_object(obj).position().address(), 1);
            // Humans get the arc and the lightning effect here; the spin hit and the explosion are
            // for computer cars, unlike slot7_radius, which applies them to both.
            if (!human) {
                weapon_call(c, gf::car_spin_hit, weapon_call(c, gf::carsys_ai_get, uint32_t(i)), 0, 6, 0);
                weapon_call(c, gf::fx_explosion16, position, 0);
            }
        }
    };
    for (int32_t i = 0; i < humans; i++)
        arcs(true, i);
    for (int32_t i = 0; i < ais; i++)
        if (car_record{weapon_call(c, gf::carsys_ai_get, uint32_t(i)), false}.stats().health() > 0)
            arcs(false, i);
    const int32_t k = link_find(c, -1);
    if (k >= 0)
        link_set(c, k, -1, 0, weapon_fire::LANDMARK_SOURCE);
}

// False when the strike is refused and no shot is taken.
bool lightning(const weapon_context* c, const shooter& v)
{
    const int32_t event = int32_t(weapon_call(c, gf::game_get_event_type));
    if (event == 2 && uint8_t(weapon_call(c, gf::carsys_event_byte)) == 1 && v.human) {
        weapon_call(c, gf::queued_sound_set, 1);
        return false;
    }
    v.wb.rear_fire() = 0;
    // Lightning strikes in events 1, 2 and 8. Elsewhere a human is refused and keeps the round,
    // while a computer car returns true, so its shot is spent with no strike.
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
    snd_pos(c, v.motion.position().address());
    const uint32_t pan = weapon_call(c, gf::listener_pan);
    weapon_call(c, gf::sound_play, 64, 0, pan, 99);
    return true;
}

// The close-range special of a computer car: slot 0 whenever its target lies
// near and ahead, and a shot at once when the cooldown has nearly run out.
int close_range_aim(const weapon_context* c, const shooter& v, int32_t reload, int slot)
{
    if (uint8_t(weapon_call(c, gf::car_has_melee_special, uint32_t(int32_t(v.type)))) == 0)
        return slot;
    // The search is given this guest address for the human flag, so the flag is read after the
    // call, when the target's record is built.
    const guest::ref<uint8_t> flag = scratch_of(c).target_human();
    const uint32_t target = weapon_call(c, gf::ai_target_car, uint32_t(int32_t(v.index)), flag.address());
    const int16_t target_slot = car_record{target, flag != 0}.object_slot();
    const uint32_t pair[2] = {uint32_t(int32_t(v.body_slot)), uint32_t(int32_t(target_slot))};
    if (int32_t(weapon_call(c, gf::car_pair_distance, pair[0], pair[1])) >= 400)
        return slot;
    const int16_t angle = int16_t(weapon_call(c, gf::car_pair_bearing, pair[0], pair[1]));
    // A plain difference, not wrapped, as the game takes it.
    const int64_t d = int64_t(v.motion.heading()) - angle;
    // About 20 degrees to either side, with 4096 units to a turn.
    if (d > 226 || d < -226)
        return slot;
    // The cooldown is cut short once more than 10 of the reload have passed: with a reload of 60,
    // a value of 49 is cleared and 50 is not.
    if (v.wb.special_cooldown() < int64_t(reload) - 10) {
        v.wb.special_cooldown() = 0;
        v.input.slot_fire() = 1;
        v.input.fire() = 1;
        // The shot takes a round from slot 0 afterwards, so at least one must be there for the
        // count not to go below 0.
        if (count_at(v, 0) < 1)
            count_at(v, 0) = 1;
    }
    // Replaces the slot for this frame; the stored selection is left alone.
    return 0;
}

} // namespace

void fire_special_weapon(const weapon_context* c, uint32_t car, uint8_t human)
{
    const bool h = human != 0;
    const car_record rec{car, h};
    shooter v{car,        rec.weapons(), rec.motion(),       rec.controls(),          rec.inputs(), rec.stats(),
               0,          h,             rec.number(), rec.object_slot(), int16_t(rec.type())};
    int slot = int8_t(v.wb.selected_slot());
    const int32_t reload = h ? weapon_fire::HUMAN_RELOAD : cb_trigger::ai_cooldown.get();
    v.body = (h ? weapon_call(c, gf::carsys_human_object, uint32_t(int32_t(v.index)))
        : weapon_call(c, gf::ai_car_object, uint32_t(int32_t(v.index))));
    if (!h)
        slot = close_range_aim(c, v, reload, slot);
    // Read after close_range_aim, which may have cleared it. The countdown may end below 0 (3 less
    // 5 ticks is -2), and the frame that ends it does not fire.
    const int16_t cooldown = v.wb.special_cooldown();
    if (cooldown > 0) {
        v.wb.special_cooldown() = int16_t(cooldown - int16_t(weapon_call(c, gf::frame_ticks)));
        return;
    }
    // The fire input byte arms the request: set once the request has been let
    // go since the last shot.
    if (!h || v.input.slot_fire() == 0)
        v.input.fire() = 1;
    // Human ammunition is checked here; computer cars go on without the check. Slot 8 has no shot
    // in this routine, so the selection is stepped with the same words that the handler's select()
    // passes for prev.
    if (h) {
        if (slot == 8) {
            weapon_call(c, gf::weapon_select, v.wb.address(), uint32_t(-1), 8);
            if (v.input.fire() && v.input.slot_fire() && v.controls.timed() == 0) {
                weapon_call(c, gf::queued_sound_set, 1);
                v.input.fire() = 0;
                v.wb.rear_fire() = 0;
            }
            return;
        }
        // A slot without a count holds nothing to fire.
        if (!has_count(slot) || count_at(v, slot) < 1) {
            weapon_call(c, gf::weapon_select, v.wb.address(), uint32_t(-1), 8);
            return;
        }
    }
    // A shot clears the fire byte, and for a human it is set again when a frame past the cooldown
    // finds no request. Holding the request therefore gives one shot, and the next needs a
    // release.
    if (v.controls.timed() || v.input.slot_fire() == 0 || v.input.fire() == 0) {
        v.input.slot_fire() = 0;
        return;
    }
    // Set before the switch so that drop_toggle can shorten it to 1. A refused lightning strike
    // still has to wait out this reload.
    v.wb.special_cooldown() = int16_t(reload);
    special_launch launch{};
    launch.car = car;
    launch.motion = v.motion.address();
    launch.weapons = v.wb.address();
    launch.controls = v.controls.address();
    launch.is_human = human;
    switch (slot) {
    case 0:
        launch.stats = v.stats.address();
        launch.body = v.body;
        launch.index = v.index;
        launch.body_slot = v.body_slot;
        // Human codes start at 1 and AI codes at 50: index 2 gives 3 or 52.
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
        // A refusal skips the ammunition and the messages, and leaves the request bytes as they
        // were.
        if (!lightning(c, v))
            return;
        break;
    default:
        break;
    }
    v.input.slot_fire() = 0;
    v.input.fire() = 0;
    if (has_count(slot)) {
        count_at(v, slot) -= 1;
        // Slot 0 is not counted in the total.
        if (slot != 0)
            v.wb.ammo_total() -= 1;
    }
    if (h && v.index == 0) {
        // The rear message goes ahead of the shot message, and rear_fire is cleared after both.
        // Slots 3 and 7 have cleared it already, so they send the shot message alone.
        if (v.wb.rear_fire())
            weapon_call(c, gf::net_msg_ab, MSG_REAR, uint32_t(slot));
        weapon_call(c, gf::net_msg_ab, MSG_SHOT, uint32_t(slot));
    }
    v.wb.rear_fire() = 0;
}
