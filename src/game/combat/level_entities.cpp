/*
 * Looks after shared tables in guest memory: entity slots, objects registered by group, pool or
 * car type, the slam arm and claw angles, and light flickers. The init and clear functions set the
 * starting state, the register functions store object addresses, and the show, hide, rotate and
 * lookup functions work on what was stored, with 0 standing for no object. The combo, stats and
 * weapon helpers at the end work instead on a block whose address the caller passes in.
 */
#include "game/combat/level_entities.h"

#include "game/cars/car_record.h"
#include "game/guest/calls.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/cars/track_vehicle_record.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

bool entity_slot(int32_t slot) { return slot >= 0 && slot < cbl::ENTITIES_MAX; }
bool of_type(uint32_t object, uint8_t type) { return object != 0 && dpc_node(object).kind() == type; }

// The game call is made for any slot number, but the active flag is written only for a slot inside
// the entity table.
void set_entity(const cb_env* e, int32_t kind, int32_t slot, int visible)
{
    cb_call(e, gf::carsys_pickup_set_visible, uint32_t(kind), uint32_t(slot), uint32_t(visible));
    if (entity_slot(slot))
        cbl::entity_at(slot).active() = int16_t(visible);
}

// The car-body object of a car type, when it is a part object.
uint32_t car_body(uint32_t type)
{
    // The high four bits of the type choose the entry, so types 0x30 to 0x3f all share entry 3.
    const uint32_t o = cbl::car_bodies[type >> 4];
    return of_type(o, cbl::TYPE_PART) ? o : 0;
}

// Stores the angle and rebuilds the object's matrix from it, so the two stay in step. With no
// object registered it returns first and leaves the stored angle as it was.
void rotate(const cb_env* e, guest::ref<uint32_t> object, guest::ref<int32_t> angle_word, int32_t angle)
{
    const uint32_t o = object;
    if (o == 0)
        return;
    angle_word = angle;
    // Room for four 16-bit angles; the pop below must give back the same 8 bytes. Only the first
    // angle is set, the others are zeroed because the frame may hold old data.
    const uint32_t at = rt_frame_push(8);
    const guest::array<int16_t, 4> angles{at};
    for (size_t k = 0; k < 4; k++)
        angles[k] = 0;
    angles[0] = int16_t(angle);
    cb_call(e, gf::math_build_matrix, at, dpc_transform(o).matrix().address());
    rt_frame_pop(8);
}

track_vehicle_record track_vehicle(int32_t n) { return guest::element<track_vehicle_record>(track_records, n); }

} // namespace

void cb_level_entities_init()
{
    for (int32_t i = 0; i < cbl::ENTITIES_MAX; i++)
        cbl::entity_at(i).active() = 0;
    cbl::entity_count = 0;
    for (size_t k = 0; k < cbl::pickup_amounts.size(); k++)
        cbl::pickup_amounts[k] = 2;
    // Has to follow the loop, which has just set this entry to 2 like the others.
    cbl::pickup_amounts[3] = 1;
}

void cb_level_entity_add(uint32_t p, int32_t kind, int32_t slot)
{
    if (!entity_slot(slot))
        return;
    const level_entity a = cbl::entity_at(slot);
    // A slot already in use keeps its kind and position, and a repeated add does not raise the
    // count. Hiding the entity clears the flag, after which the slot can be filled again.
    if (a.active() == 1)
        return;
    const guest::array<int32_t, 3> point(p);
    a.active() = 1;
    a.position()[0] = point[0];
    a.position()[1] = point[1];
    a.kind() = int16_t(kind);
    a.position()[2] = point[2];
    cbl::entity_count += 1;
}

int32_t cb_level_entity_kinds() { return cbl::ENTITY_KINDS; }

void cb_level_entity_show(const cb_env* e, int32_t kind, int32_t slot) { set_entity(e, kind, slot, 1); }
void cb_level_entity_hide(const cb_env* e, int32_t kind, int32_t slot) { set_entity(e, kind, slot, 0); }

// Wipes the car objects, pools, target and slam arm, so it must run before the register functions;
// called after them, it would lose what they stored.
void cb_world_objects_clear()
{
    for (uint32_t a : {0x502838u, 0x50283cu, 0x502840u, 0x50284cu, 0x502850u, 0x502854u, 0x502858u, 0x50285cu,
                       0x502860u, 0x502864u, 0x502868u, 0x50286cu, 0x502870u, 0x502844u, 0x502848u, 0x502874u,
                       0x502878u, 0x50287cu, 0x502880u, 0x502834u})
        guest::ref<uint32_t>{a} = 0;
    for (size_t t = 1; t <= 15; t++) {
        cbl::car_objects[t] = 0;
        cbl::car_bodies[t] = 0;
    }
    cbl::slam_claw = 0u;
    cbl::slam_arm_angle = cbl::SLAM_CLEAR_ANGLE;
    cbl::slam_claw_angle = cbl::SLAM_CLEAR_ANGLE;
    cbl::world_objects_word = 0;
    cbl::target_hit = 0u;
    cbl::slam_arm = 0u;
    for (size_t k = 0; k < 5; k++) {
        cbl::pool(1)[k] = 0;
        cbl::pool(2)[k] = 0;
        cbl::pooled[k] = 0;
        cbl::pool(0)[k] = 0;
    }
    // The cursors restart at 1, unlike the tables above, which are cleared to 0.
    for (uint32_t a : cbl::CURSORS)
        guest::ref<int32_t>{a} = 1;
    for (int k = 0; k < cbl::FLICKER_ROWS; k++) {
        cbl::flicker_at(k).light() = 0u;
        cbl::flicker_at(k).value() = 0;
    }
}

// Files a part object under the collision code of its transform. Codes run from 1 to the group's
// own maximum, so entry 0 is never written here; other codes are ignored, and a second object with
// the same code replaces the first.
void cb_obj5_register(int group, uint32_t o)
{
    if (group < 0 || group > 4 || !of_type(o, cbl::TYPE_PART))
        return;
    const cbl::part_group& g = cbl::PART_GROUPS[group];
    const uint16_t p = dpc_transform(o).collision_code();
    if (p >= 1 && p <= g.max)
        guest::array<uint32_t, 7>{g.base}[p] = o;
}

void cb_obj4_register(int pool, uint32_t o)
{
    if (pool < 0 || pool > 2 || !of_type(o, cbl::TYPE_EFFECT))
        return;
    // The code is read through the offset node here, not the transform as for parts, and 0 is a
    // valid index: codes 0 to 4 fill the five entries.
    const uint16_t k = dpc_offset(o).collision_code();
    if (k <= 4)
        cbl::pool(pool)[k] = o;
}

void cb_target_register(uint32_t o)
{
    if (o == 0)
        return;
    cbl::target_hit = o;
    scene_object(o).draw() = 1u;
}

void cb_pool_object_register(uint32_t o, int32_t slot)
{
    if (o == 0 || slot < 0 || slot > 4)
        return;
    cbl::pooled[size_t(slot)] = o;
    // A draw flag of 0 is what marks a pooled object as free for cb_pool_object_free.
    scene_object(o).draw() = 0u;
}

// Returns the first registered object that is not being drawn, or 0 when there is none. It does
// not reserve the object: until its draw flag is set, the next call returns the same one.
uint32_t cb_pool_object_free()
{
    for (size_t k = 0; k < 5; k++) {
        const uint32_t o = cbl::pooled[k];
        if (o != 0 && scene_object(o).draw() == 0)
            return o;
    }
    return 0;
}

void cb_car_object_register(uint32_t type, uint32_t o)
{
    // The limit of 256 keeps the index within 0 to 15.
    if (type < 256 && of_type(o, cbl::TYPE_CAR))
        cbl::car_objects[type >> 4] = o;
}

uint32_t cb_car_object_get(uint32_t type) { return cbl::car_objects[type >> 4]; }

void cb_car_body_show(const cb_env* e, uint32_t type)
{
    if (const uint32_t o = car_body(type)) {
        // Out first, so that the model is in the list once.
        cb_call(e, gf::carsys_world_model_remove, o);
        cb_call(e, gf::carsys_world_model_add, o);
    }
}

void cb_car_body_hide(const cb_env* e, uint32_t type)
{
    if (const uint32_t o = car_body(type))
        cb_call(e, gf::carsys_world_model_remove, o);
}

void cb_slam_arm_register(const cb_env* e, uint32_t o)
{
    if (!of_type(o, cbl::TYPE_PART))
        return;
    cbl::slam_arm = o;
    // The stored angle and the matrix are set to the same start angle, so later rotations begin
    // from a matching pair.
    cbl::slam_arm_angle = cbl::SLAM_START_ANGLE;
    cb_call(e, gf::x_rotation_matrix, uint32_t(cbl::SLAM_START_ANGLE), dpc_transform(o).matrix().address());
}

void cb_slam_arm_rotate(const cb_env* e, int32_t angle) { rotate(e, cbl::slam_arm, cbl::slam_arm_angle, angle); }
void cb_slam_claw_rotate(const cb_env* e, int32_t angle) { rotate(e, cbl::slam_claw, cbl::slam_claw_angle, angle); }

// Updates the light's row if it has one, otherwise takes the first row whose value is 0. Setting a
// light to 0 therefore frees its row for another light, and a new light is dropped when every row
// has a non-zero value.
void cb_light_flicker_set(int32_t light, int32_t value)
{
    for (int k = 0; k < cbl::FLICKER_ROWS; k++)
        if (cbl::flicker_at(k).light() == uint32_t(light)) {
            cbl::flicker_at(k).value() = value;
            return;
        }
    for (int k = 0; k < cbl::FLICKER_ROWS; k++)
        if (cbl::flicker_at(k).value() == 0) {
            cbl::flicker_at(k).value() = value;
            cbl::flicker_at(k).light() = uint32_t(light);
            return;
        }
}

uint32_t cb_platform_height(int32_t n)
{
    const scene_object o{track_vehicle(n).object()};
    // The result is the third of the object's angles, not a coordinate of its position.
    return uint32_t(int32_t(o.angles()[2]));
}

uint32_t cb_platform_target_pos(int32_t n) { return scene_object(track_vehicle(n).object()).position().address(); }
uint32_t cb_platform_step_vec(int32_t n) { return track_vehicle(n).movement().address(); }
uint32_t cb_platform_step_angle(int32_t n) { return uint32_t(track_vehicle(n).heading_change().get()); }

void collapse_marker_set(uint32_t v) { cbl::collapse_marker = int32_t(v); }
void fresh_start_set(uint8_t v, int32_t slot) { cb::fresh_start[size_t(slot)] = v; }

// Copies one of seven fixed values into the font colour entry of the same index. An index outside
// 0 to 6 changes nothing, and the index is returned either way.
int32_t cb_render_mode_set(int32_t i)
{
    static const int8_t colours[7] = {-19, -10, -16, -11, -11, -7, -18};
    if (i >= 0 && i < 7)
        cbl::font_colours[size_t(i)] = colours[i];
    return i;
}

void cb_fx_counter_clear() { cbl::fx_counter = 0; }
void cb_nothing() {}

void cb_combo_block_init(uint32_t b, uint32_t v)
{
    const combo_record combo(b);
    combo.player() = int32_t(v);
    for (size_t k = 0; k < 4; k++)
        combo.hold_timers()[k] = 0;
    for (size_t k = 0; k < 4; k++)
        combo.release_timers()[k] = 0;
    for (size_t k = 0; k < combo.latched().size(); k++)
        combo.latched()[k] = 0;
    combo.active() = 0;
    combo.tap_count() = 0;
    // Only the first tap entry is reset; the count of 0 set above covers the rest.
    combo.taps()[0] = -1;
}

uint32_t cb_combo_taps(uint32_t b) { return combo_record(b).taps().address(); }
uint32_t cb_combo_count(uint32_t b) { return uint32_t(combo_record(b).tap_count().get()); }

// Writes fixed values at byte offsets into the block, not word indices. Health is copied from the
// block's own base value at the end.
void cb_stats_preset(uint32_t at)
{
    const stats_block s(at);
    const struct {
        uint32_t at;
        int16_t value;
    } words[] = {{80, -40}, {216, 0},  {58, 110},  {66, 50},   {68, 30},  {70, 60}, {72, 50},
                 {76, 115}, {78, 40},  {224, 20},  {122, 50},  {212, -20}, {214, 20}};
    for (const auto& w : words)
        s.word_at(w.at) = w.value;
    // The int32 at +220: the nose offset and the word after it.
    s.word_at(220) = 0;
    s.word_at(222) = 0;
    s.health() = s.health_base();
}

// Changes the selected slot: d of 1 steps down, -1 steps up, and 100 + k asks for slot k directly.
// Slots without ammo are passed over, and any other d keeps the current slot if it has ammo. The
// count n is both the wrap limit and the value stored when the chosen slot is empty.
void cb_weapon_select(uint32_t block, int32_t d, int32_t n)
{
    const weapon_block wb(block);
    const auto sel = wb.selected_slot();
    // The range test comes before the read, so a k or n beyond the slots counts as empty instead
    // of reading past the ammo array.
    const auto ammo = [wb](int32_t k) {
        return k >= 0 && k < weapon_block::slots && wb.slot_ammo()[size_t(k)] > 0;
    };
    int32_t c = sel;
    if (c > 7) {
        c = 0;
        sel = 0;
    }
    int32_t chosen = c;
    if (d == 1 || d == -1) {
        // The game searched until it came round to c, forever when a slot
        // count below c never brought it round; here two turns end on c.
        int32_t k = c;
        for (int step = 0; step < 2 * weapon_block::slots; step++) {
            // With n = 4, slot 1 selected and ammo only in slot 3, d = 1 goes to 0, then to -1,
            // which wraps to 3 and is chosen.
            k += d == 1 ? -1 : 1;
            if (d == 1 && k < 0)
                k = n - 1;
            if (d == -1 && k == n)
                k = 0;
            // Tested after the wrap, so a step that wraps onto the starting slot also ends the
            // search, with the choice unchanged.
            if (k == c)
                break;
            if (ammo(k)) {
                chosen = k;
                break;
            }
        }
    } else if (d >= 100 && d < 100 + weapon_block::slots && ammo(d - 100)) {
        chosen = d - 100;
    }
    // Checked again because the choice may still be the starting slot, which the search never
    // tested for ammo.
    sel = uint8_t(ammo(chosen) ? chosen : n);
}
