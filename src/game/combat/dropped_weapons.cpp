#include "game/combat/dropped_weapons.h"

#include "game/cars/record_fields.h"
#include "game/cars/weapon_block.h"
#include "game/guest/calls.h"
#include "game/guest/point.h"

using namespace cbd;

namespace {

uint32_t slot_at(int i) { return SLOTS + SLOT_SIZE * uint32_t(i); }
uint32_t object_at(int i) { return g_rd32(OBJECTS + 4 * uint32_t(i)); }
bool is_free(uint32_t slot) { return g_s16(slot + LIFE) < 1; }

int first_free_slot()
{
    for (int i = 0; i < COUNT; i++)
        if (is_free(slot_at(i)))
            return i;
    return -1;
}

void show(uint32_t object, uint32_t slot)
{
    g_wr32(object + OBJ_SHOWN, 1);
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(object + OBJ_POS + 4 * k, g_rd32(slot + POS + 4 * k));
}

void hide(uint32_t object)
{
    if (object != 0)
        g_wr32(object + OBJ_SHOWN, 0);
}

void fill(uint32_t slot, int32_t owner, int32_t attacker, int32_t ground, uint32_t car_position)
{
    g_put16(slot + OWNER, owner);
    g_put16(slot + ATTACKER, attacker);
    g_put16(slot + GROUND, ground);
    for (uint32_t k = 0; k < 3; k++)
        g_wr32(slot + POS + 4 * k, g_rd32(car_position + 4 * k));
}

void set_off_remote(const cb_env* e, uint32_t slot)
{
    g_put16(slot + LIFE, 0);
    g_wr8(slot + ARMED, 0);
    cb_landmark_blast(e, slot + POS);
    cb_call(e, gf::area_damage, slot + POS, cb_word(g_s16(slot + ATTACKER)), 1);
    g_put32(slot + POS + 8, int64_t(g_s32(slot + POS + 8)) + 240);
    cb_call(e, gf::fx_explosion48, slot + POS, 0);
    hide(g_rd32(slot + OBJECT));
}

// The object of a remote drop: the first of its two that is present and not shown.
uint32_t free_remote_object()
{
    for (const int i : {REMOTE_A, REMOTE_B}) {
        const uint32_t o = object_at(i);
        if (o != 0 && g_rd32(o + OBJ_SHOWN) == 0)
            return o;
    }
    return 0;
}

void remote_drop_used(const cb_env* e, int32_t owner)
{
    if (owner < 1 || owner > 8)
        return;
    const uint32_t wb = weapon_block_of(cb_call(e, gf::carsys_human_get, cb_word(owner - 1)), true);
    if (g_rd8(wb + weapon_fields::REMOTE_DROP_FLAG) == 0)
        return;
    g_wr8(wb + weapon_fields::REMOTE_DROP_FLAG, 0);
    g_put16(wb + weapon_fields::AMMO_TOTAL, g_s16(wb + weapon_fields::AMMO_TOTAL) - 1);
    g_put16(wb + weapon_fields::slot_ammo(3), g_s16(wb + weapon_fields::slot_ammo(3)) - 1);
}

void update_slot(const cb_env* e, uint32_t slot)
{
    const uint32_t object = g_rd32(slot + OBJECT);
    const uint32_t z = slot + POS + 8;
    // One step of the fall a frame, so a drop sinks to the ground over a few frames.
    if (g_s16(slot + GROUND) < g_s32(z)) {
        g_wr32(z, cb_call(e, gf::math_angle_step, g_rd32(z), cb_word(g_s16(slot + GROUND)), 5));
        if (object != 0)
            g_wr32(object + OBJ_Z, g_rd32(z));
    }
    const int32_t life = g_s16(slot + LIFE) - int32_t(cb_call(e, gf::frame_ticks));
    g_put16(slot + LIFE, life);
    const uint8_t kind = g_rd8(slot + KIND);
    const int32_t owner = g_s16(slot + OWNER);
    const bool anybody = (kind == KIND_MINE && life < MINE_SAFE_UNTIL) || (kind == KIND_REMOTE && life < REMOTE_SAFE_UNTIL);
    g_put32(z, int64_t(g_s32(z)) + 30);
    const int32_t hit =
        int32_t(cb_call(e, gf::projectile_hit_test, slot + POS, cb_word(anybody ? 0 : owner), 12, kind));
    g_put32(z, int64_t(g_s32(z)) - 30);
    if (hit == 0 || hit == 9)
        return;
    g_put32(z, int64_t(g_s32(z)) + 30);
    if (kind == KIND_MINE) {
        cb_call(e, gf::fx_explosion12, slot + POS, 0);
        cb_call(e, gf::weapon_apply_hit, cb_word(hit), 0, 0, 15, MINE_DIRECTION, cb_word(owner));
        hide(object);
    } else if (kind == KIND_REMOTE) {
        cb_call(e, gf::fx_explosion16, slot + POS, 0);
        cb_landmark_blast(e, slot + POS);
        cb_call(e, gf::area_damage, slot + POS, cb_word(g_s16(slot + ATTACKER)), 1);
        remote_drop_used(e, owner);
        hide(object);
        g_wr8(slot + ARMED, 0);
    }
    g_put16(slot + LIFE, 0);
}

} // namespace

void cb_landmark_blast(const cb_env* e, uint32_t point)
{
    switch (int32_t(cb_call(e, gf::game_get_event_type))) {
    case 2: cb_call(e, gf::landmark_a_blast, point); break;
    case 1: cb_call(e, gf::landmark_b_blast, point); break;
    case 3: cb_call(e, gf::landmark_tower_start_fall, point); break;
    default: break;
    }
}

void cb_drop_place(const cb_env* e, uint32_t car, int32_t kind, bool human)
{
    const car_view c(car, human);
    const int32_t owner = human ? g_s16(car + car_field::SLOT) + 1 : g_s16(car + car_field::AI_INDEX) + 50;
    const int32_t attacker = g_s16(car + (human ? car_field::OBJECT_SLOT : car_field::AI_OBJECT_SLOT));
    const uint32_t position = c.M + car_motion::POSITION;
    const int32_t at[3] = {g_s32(position), g_s32(position + 4), i32(int64_t(g_s32(position + 8)) + 24)};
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
        uint32_t object = 0;
        for (int k = 0; k < MINE_OBJECTS && object == 0; k++) {
            const uint32_t o = object_at(k);
            if (o != 0 && g_rd32(o + OBJ_SHOWN) == 0)
                object = o;
        }
        if (object == 0)
            return;
        const uint32_t slot = slot_at(i);
        g_wr32(slot + OBJECT, object);
        fill(slot, owner, attacker, ground, position);
        show(object, slot);
        g_wr8(slot + MARK, 15);
        g_put16(slot + LIFE, MINE_LIFE);
        g_wr8(slot + KIND, KIND_MINE);
        c.set(CTL_DROPPED, 1);
        return;
    }
    if (kind != PLACE_REMOTE)
        return;
    for (int i = 0; i < COUNT; i++) {
        const uint32_t slot = slot_at(i);
        if (g_rd8(slot + KIND) == KIND_REMOTE && g_rd8(slot + ARMED) != 0 && g_s16(slot + OWNER) == int16_t(owner)) {
            set_off_remote(e, slot);
            c.set(CTL_DROPPED, 1);
            return;
        }
    }
    const int i = first_free_slot();
    if (i < 0)
        return;
    const uint32_t slot = slot_at(i);
    fill(slot, owner, attacker, ground, position);
    const uint32_t object = free_remote_object();
    if (object != 0) {
        g_wr32(slot + OBJECT, object);
        show(object, slot);
        g_put16(slot + LIFE, REMOTE_LIFE);
        g_wr8(slot + ARMED, 1);
        g_wr8(slot + MARK, 25);
        g_wr8(slot + KIND, KIND_REMOTE);
    }
    c.set(CTL_DROPPED, 1);
}

void cb_weapon_drops_update(const cb_env* e)
{
    for (int i = 0; i < COUNT; i++) {
        const uint32_t slot = slot_at(i);
        if (g_s16(slot + LIFE) > 0) {
            update_slot(e, slot);
            continue;
        }
        const uint32_t object = g_rd32(slot + OBJECT);
        if (object != 0 && g_rd32(object + OBJ_SHOWN) == 1 && g_rd8(slot + KIND) != KIND_REMOTE) {
            hide(object);
            g_wr32(slot + OBJECT, 0);
        }
    }
}
