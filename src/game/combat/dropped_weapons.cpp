/*
 * Places mines and remote charges from cars, then lets them fall, age and go off. A drop pairs a
 * slot, which is in use while its life is above 0, with a scene object borrowed from a fixed pool,
 * where an undrawn object counts as available. cb_drop_place fills both, or sets off the remote
 * its owner already has out; cb_weapon_drops_update ages the slots in use and takes timed-out
 * mines off the screen.
 */
#include "game/combat/dropped_weapons.h"

#include "game/cars/car_record.h"
#include "game/guest/calls.h"
#include "game/guest/fields.h"
#include "game/guest/point.h"
#include "game/render/scene_objects.h"

using namespace cbd;

namespace {

drop_slot slot_at(int i) { return guest::element<drop_slot>(SLOTS, i); }
uint32_t object_at(int i) { return drop_objects[size_t(i)]; }
bool is_free(const drop_slot& slot) { return slot.life() < 1; }

int first_free_slot()
{
    for (int i = 0; i < COUNT; i++)
        if (is_free(slot_at(i)))
            return i;
    return -1;
}

void show(uint32_t object, const drop_slot& slot)
{
    const scene_object o{object};
    o.draw() = 1u;
    for (size_t k = 0; k < 3; k++)
        o.position()[k] = slot.position()[k];
}

void hide(uint32_t object)
{
    if (object != 0)
        scene_object(object).draw() = 0u;
}

// Leaves the life alone, so a slot filled for a remote that then finds no object still counts as
// free.
void fill(const drop_slot& slot, int32_t owner, int32_t attacker, int32_t ground, const motion_block& m)
{
    slot.owner() = int16_t(owner);
    slot.attacker() = int16_t(attacker);
    slot.ground() = int16_t(ground);
    for (size_t k = 0; k < 3; k++)
        slot.position()[k] = m.position()[k];
}

void set_off_remote(const cb_env* e, const drop_slot& slot)
{
    const uint32_t position = slot.position().address();
    slot.life() = 0;
    slot.armed() = 0;
    cb_landmark_blast(e, position);
    cb_call(e, gf::area_damage, position, cb_word(slot.attacker()), 1);
    // The position address points into the slot, so this raises the explosion effect only; the
    // landmark blast and the area damage have already run at the drop's true height.
    slot.z() += 240;
    cb_call(e, gf::fx_explosion48, position, 0);
    hide(slot.object());
}

// The object of a remote drop: the first of its two that is present and not shown.
uint32_t free_remote_object()
{
    for (const int i : {REMOTE_A, REMOTE_B}) {
        const uint32_t o = object_at(i);
        if (o != 0 && scene_object(o).draw() == 0)
            return o;
    }
    return 0;
}

void remote_drop_used(const cb_env* e, int32_t owner)
{
    // Owners 1 to 8 are human cars, numbered one above their index; computer cars start at 50 and
    // have no count to settle here.
    if (owner < 1 || owner > 8)
        return;
    const weapon_block wb = car_record{cb_call(e, gf::carsys_human_get, cb_word(owner - 1)), true}.weapons();
    // The flag is cleared with the charge, so one remote takes ammunition once, from both the
    // total and its own slot.
    if (wb.remote_drop() == 0)
        return;
    wb.remote_drop() = 0;
    wb.ammo_total() -= 1;
    wb.slot_ammo()[3] -= 1;
}

void update_slot(const cb_env* e, const drop_slot& slot)
{
    const uint32_t object = slot.object();
    const uint32_t position = slot.position().address();
    // A reference into the slot, not a copy: the changes to z below move the point that the
    // position address names.
    const auto z = slot.z();
    // One step of the fall a frame, so a drop sinks to the ground over a few frames.
    if (slot.ground() < z) {
        z = int32_t(cb_call(e, gf::math_angle_step, uint32_t(z.get()), cb_word(slot.ground()), 5));
        if (object != 0)
            scene_object(object).position()[2] = z.get();
    }
    const int32_t life = slot.life() - int32_t(cb_call(e, gf::frame_ticks));
    slot.life() = int16_t(life);
    const uint8_t kind = slot.kind();
    const int32_t owner = slot.owner();
    // The hit test gets the owner's number while the drop is fresh, and 0 once its life has run
    // below the mark for its kind.
    const bool anybody = (kind == KIND_MINE && life < MINE_SAFE_UNTIL) || (kind == KIND_REMOTE && life < REMOTE_SAFE_UNTIL);
    // Tests 30 above the resting height, then puts the height back so that the drop does not climb
    // each frame.
    z += 30;
    const int32_t hit =
        int32_t(cb_call(e, gf::projectile_hit_test, position, cb_word(anybody ? 0 : owner), 12, kind));
    z -= 30;
    if (hit == 0 || hit == 9)
        return;
    // Raised again for the effects and left so, since the life set to 0 below frees the slot and
    // the next fill writes a new position.
    z += 30;
    if (kind == KIND_MINE) {
        cb_call(e, gf::fx_explosion12, position, 0);
        cb_call(e, gf::weapon_apply_hit, cb_word(hit), 0, 0, 15, MINE_DIRECTION, cb_word(owner));
        hide(object);
    } else if (kind == KIND_REMOTE) {
        cb_call(e, gf::fx_explosion16, position, 0);
        cb_landmark_blast(e, position);
        cb_call(e, gf::area_damage, position, cb_word(slot.attacker()), 1);
        remote_drop_used(e, owner);
        hide(object);
        slot.armed() = 0;
    }
    slot.life() = 0;
}

} // namespace

// Passes a blast on to the landmark of event types 1, 2 and 3; other events have none.
void cb_landmark_blast(const cb_env* e, uint32_t point)
{
    switch (int32_t(cb_call(e, gf::game_get_event_type))) {
    case 2: cb_call(e, gf::landmark_a_blast, point); break;
    case 1: cb_call(e, gf::landmark_b_blast, point); break;
    case 3: cb_call(e, gf::landmark_tower_start_fall, point); break;
    default: break;
    }
}

void cb_drop_place(const cb_env* e, uint32_t car_at, int32_t kind, bool human)
{
    const car_record car{car_at, human};
    const motion_block m = car.motion();
    // Human car 0 becomes owner 1 and computer car 0 owner 50, so one number tells both the car
    // and its kind.
    const int32_t owner = car.number() + (human ? 1 : 50);
    const int32_t attacker = car.object_slot();
    const int32_t at[3] = {m.x(), m.y(), i32(int64_t(m.height()) + 24)};
    const guest_point p(at);
    const int32_t ground = int32_t(cb_call(e, gf::grp_ground_height, p.at));
    if (cb_call(e, gf::camera_variant) != 0)
        cb_call(e, gf::listener_locate_with, p.at, cb_word(-1));
    else
        cb_call(e, gf::listener_locate, p.at);
    if (kind == PLACE_MINE) {
        const int i = first_free_slot();
        if (i < 0)
            return;
        // Looks for an undrawn mine object before writing to the slot; with none left the slot
        // stays untouched and free.
        uint32_t object = 0;
        for (int k = 0; k < MINE_OBJECTS && object == 0; k++) {
            const uint32_t o = object_at(k);
            if (o != 0 && scene_object(o).draw() == 0)
                object = o;
        }
        if (object == 0)
            return;
        const drop_slot slot = slot_at(i);
        slot.object() = object;
        fill(slot, owner, attacker, ground, m);
        show(object, slot);
        slot.mark() = 15;
        slot.life() = MINE_LIFE;
        slot.kind() = KIND_MINE;
        car.controls().human_frame() = 1;
        return;
    }
    if (kind != PLACE_REMOTE)
        return;
    // A second use by the same owner sets off the armed remote instead of placing another, so this
    // search must come before the one for a free slot.
    for (int i = 0; i < COUNT; i++) {
        const drop_slot slot = slot_at(i);
        if (slot.kind() == KIND_REMOTE && slot.armed() != 0 && slot.owner() == int16_t(owner)) {
            set_off_remote(e, slot);
            car.controls().human_frame() = 1;
            return;
        }
    }
    const int i = first_free_slot();
    if (i < 0)
        return;
    const drop_slot slot = slot_at(i);
    fill(slot, owner, attacker, ground, m);
    const uint32_t object = free_remote_object();
    if (object != 0) {
        slot.object() = object;
        show(object, slot);
        slot.life() = REMOTE_LIFE;
        slot.armed() = 1;
        slot.mark() = 25;
        slot.kind() = KIND_REMOTE;
    }
    car.controls().human_frame() = 1;
}

void cb_weapon_drops_update(const cb_env* e)
{
    for (int i = 0; i < COUNT; i++) {
        const drop_slot slot = slot_at(i);
        if (slot.life() > 0) {
            update_slot(e, slot);
            continue;
        }
        // A mine that ran out of time without a hit is still drawn, and is hidden here on the next
        // update. One that went off was hidden at once.
        const uint32_t object = slot.object();
        if (object != 0 && scene_object(object).draw() == 1 && slot.kind() != KIND_REMOTE) {
            hide(object);
            slot.object() = 0;
        }
    }
}
