/*
 * Fires a car's armed special when its trigger input is set. cb_special_trigger passes a row of
 * gates (cooldown, frozen car, trigger, energy, conditions of the kind letter) and then switches
 * on the letter to start the effect, take the energy and give sound or message. From the cost
 * check on, a refusal clears the trigger and starts the cooldown just as a shot does, but costs no
 * energy. The salvo and the shield have helpers of their own; the other kinds go straight to game
 * functions.
 */
#include "game/combat/special_trigger.h"

#include "game/cars/ai_car.h"
#include "game/combat/machine_guns.h"
#include "game/guest/calls.h"
#include "game/render/scene_objects.h"
#include "host/gamelib/kx5math.h"

#include <initializer_list>

namespace {

using namespace cb_trigger;

void launch_point(const car_record& c, int32_t x, int32_t y, int32_t z, uint32_t out)
{
    const kx5_vector p = cb_car_point(c, {{x, y, z}});
    const guest::array<int32_t, 3> point(out);
    for (size_t k = 0; k < 3; k++)
        point[k] = p.v[k];
}

// Fires three coloured shots and one freezing shot at the front target, all through one guest
// frame that must outlive the calls, since target, angles and point are passed by address.
void salvo(const cb_env* e, const car_record& c, int32_t id, uint32_t object)
{
    const cb_launch_frame f;
    const uint32_t target = f.at + cb_launch_frame::TARGET, angles = f.at + cb_launch_frame::ANGLES,
                   point = f.at + cb_launch_frame::POINT;
    cb_call(e, gf::weapon_target_front, uint32_t(id), target, c.human ? 1u : 0u);
    const guest::array<int32_t, 3> turn(angles);
    for (size_t k = 0; k < 3; k++)
        turn[k] = c.motion().body_angles()[k];
    // Owner numbers keep the two kinds of car apart: human car 0 is 1, computer car 0 is 50.
    const uint32_t owner = uint32_t(id + (c.human ? 1 : 50));
    const auto fire = [&](uint32_t colour) {
        const uint32_t t = guest::ref<uint32_t>{target};
        // Only the low 16 bits of the answer count, read as signed; a negative value means no shot
        // was launched.
        return int16_t(cb_call(e, gf::proj_fire_colored, owner, t, angles, point, 10, colour)) >= 0;
    };
    const stats_block stats = c.stats();
    const int32_t mx = stats.launch_offsets()[0], my = stats.launch_offsets()[1], mz = stats.launch_offsets()[2];
    launch_point(c, stats.nose_offset(), 0, stats.launch_height() + 8, point);
    fire(SALVO_COLOURS[0]);
    launch_point(c, mx, my, mz, point);
    const bool second = fire(SALVO_COLOURS[1]);
    // The third shot leaves from the mirrored side if the second was launched; otherwise it tries
    // the second's side again.
    launch_point(c, second ? -mx : mx, my, mz, point);
    // The raised point carries over to the freezing shot and to the positioned sound below.
    if (fire(SALVO_COLOURS[2]))
        guest::array<int32_t, 3>(point)[2] += 200;
    const uint32_t t = guest::ref<uint32_t>{target};
    cb_call(e, gf::proj_fire_freeze, uint32_t(scene_object(object).kind()), t, angles, point, 7);
    // Human car 0 hears the sound unplaced. Of the others, only computer car 0 stays silent, and
    // only while it is not in range.
    if (c.human && id == 0)
        cb_call(e, gf::sound_play, 13, 0, 0, PRIORITY);
    else if (c.human || ai_car(c.address()).in_range() != 0 || id != 0)
        cb_positioned_sound(e, point, 13);
}

// The first free shield record goes to the car; none free starts nothing.
void shield_start(const car_record& c, int32_t id, uint32_t object)
{
    if (c.controls().shielded() != 0)
        return;
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t record = shield_records[i];
        // An unloaded shield (address 0) is never handed out.
        if (record == 0 || scene_object(record).draw() != 0)
            continue;
        c.controls().shielded() = 1;
        // The draw flag doubles as the mark of a record in use: the search above passes over
        // records that have it set.
        scene_object(record).draw() = 1u;
        const shield_entry entry = guest::element<shield_entry>(SHIELD_ENTRIES, int32_t(i));
        entry.life() = int16_t(SHIELD_LIFE);
        if (c.human)
            entry.owner() = int16_t(id);
        entry.object() = object;
        entry.shield() = record;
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
    // A cost of 0 makes the trigger end before anything is announced or paid.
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
    // The placing must come first, because the volume and pan read next depend on it.
    cb_sound_position(e, point);
    const uint32_t volume = cb_call(e, gf::listener_volume), pan = cb_call(e, gf::listener_pan);
    cb_call(e, gf::sound_play, uint32_t(sound), volume, pan, PRIORITY);
}

void cb_special_trigger(const cb_env* e, uint32_t car, bool human)
{
    const car_record c{car, human};
    const weapon_block wb = c.weapons();
    const input_bytes inputs = c.inputs();
    const int32_t id = c.number();
    const uint32_t object =
        (human ? cb_call(e, gf::carsys_human_object, uint32_t(id)) : cb_call(e, gf::ai_car_object, uint32_t(id)));
    const int32_t cooldown = human ? HUMAN_COOLDOWN : ai_cooldown.get();
    const uint8_t kind = wb.special_kind();
    // This return leaves the trigger input set, so a press made during the cooldown can still fire
    // once it has run out. A frozen car, below, loses its press instead.
    if (wb.special_cooldown() > 0 || kind == weapon_block::no_special)
        return;
    if (c.controls().timed() != 0) {
        inputs.special_trigger() = 0;
        return;
    }
    if (inputs.special_trigger() == 0)
        return;
    const int32_t energy = wb.special_energy();
    if (energy == 0)
        return;

    // Closes an attempt, fired or refused. A human car waits 60 / 2 = 30, a computer car the full
    // value of its cell.
    const auto end = [&] {
        inputs.special_trigger() = 0;
        wb.special_cooldown() = int16_t(human ? cooldown / 2 : cooldown);
    };
    // Ends the attempt for every car, but posts the message only for human car 0.
    const auto local = [&](int32_t message) {
        if (human && id == 0)
            cb_call(e, gf::hud_msg_post, uint32_t(message), 0);
        end();
    };
    const auto announce = [&] {
        if (id == 0)
            cb_call(e, gf::net_msg_ab, NET_SPECIAL, kind);
    };
    const auto pay = [&](int32_t cost) { wb.special_energy() -= cost; };
    const uint32_t position = c.motion().position().address();

    // Checked ahead of the energy, so asking for invisibility while it already runs, or after the
    // round, costs nothing.
    if (kind == 'i' && (cb_call(e, gf::round_over) != 0 || wb.invisible() != 0)) {
        end();
        return;
    }
    const int32_t cost = cost_of(kind);
    if (cost == 0) {
        end();
        return;
    }
    if (kind == 'e' && !human && ai_car(car).mode() != 2) {
        end();
        return;
    }
    // With energy 1000 and kind 'd' at 1200 the car keeps its 1000, yet the cooldown still starts;
    // only a human car gets the refusal sound.
    if (energy < cost) {
        if (human)
            cb_call(e, gf::queued_sound_set, 1);
        end();
        return;
    }
    // Placed after the last refusal, so that a special which does not go off is never announced.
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
        wb.invisible_timer() = int16_t(INVISIBLE_TIME);
        wb.invisible() = 1;
        local(57);
        break;
    default: // 'j'
        pay(cost);
        // The salvo plays its own sound and posts no message, hence end rather than local.
        salvo(e, c, id, object);
        end();
        break;
    }
}
