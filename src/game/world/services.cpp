/*
 * Small, mostly independent helpers that set up or adjust world state held in guest memory,
 * calling the game's own functions through cb_call where these do the work. Some prepare state
 * that other code relies on: the missile records get their scene objects here, and sprites and
 * particles are put in their empty state. Others act on request, such as stepping a scene choice
 * or moving the demo camera to the next computer car. The one piece of state kept on the host side
 * is the cached place of the debris message, which world_services_reset clears.
 */
#include "game/world/services.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_system.h"
#include "game/cars/player_input.h"
#include "game/cars/car_record.h"
#include "game/guest/calls.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/shell/object_registries.h"
#include "game/terrain/ground_probes.h"
#include "game/terrain/route_node.h"
#include "game/cars/weapon_pools.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <cstring>

namespace {

using namespace world;

// Where the image holds the debris message: 0 not searched yet, 1 not there.
uint32_t debris_error_at;

// Searches the image once and remembers the result, found or not. The value 1 can stand for "not
// there" because a real hit is never below IMAGE_FIRST. Returns 0 when there is no text.
uint32_t debris_error_text()
{
    if (debris_error_at == 0) {
        debris_error_at = 1;
        const std::span<uint8_t> image = g_span(IMAGE_FIRST, IMAGE_END - IMAGE_FIRST);
        // The terminating zero is left out of the length, so the match covers just the visible
        // text and its line breaks.
        const size_t len = sizeof DEBRIS_ERROR - 1;
        for (size_t i = 0; i + len <= image.size(); i++)
            if (image[i] == '\n' && memcmp(&image[i], DEBRIS_ERROR, len) == 0) {
                debris_error_at = IMAGE_FIRST + uint32_t(i);
                break;
            }
    }
    return debris_error_at == 1 ? 0 : debris_error_at;
}

void set_step(const cb_env* e, int32_t kind, int32_t index, int32_t step)
{
    cb_call(e, gf::obj_registry_set_step, uint32_t(kind), uint32_t(index), uint32_t(step));
}

// Goes through host copies of the angles and the matrix, as the maths routine works on its own
// types and not on guest arrays.
void build_matrix(guest::array<int16_t, 3> angles, guest::array<int32_t, 9> out)
{
    const kx5_angles a = {{angles[0], angles[1], angles[2]}};
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (uint32_t i = 0; i < 9; i++)
        out[i] = m.m[i];
}

} // namespace

// Reads the table row by row, ROUTE_COLUMNS entries to a row, and scales by the frame's ticks.
// Neither index is checked.
int32_t world_ai_route_speed_limit(int32_t row, int32_t column)
{
    const int32_t v = grp_data(TERRAIN_GRP).route_speeds()[uint32_t(column + row * ROUTE_COLUMNS)];
    // The division comes before the last multiplication, so results are multiples of 32. An entry
    // of 50 with one tick gives 950 / 100 = 9, then 288.
    return v * 19 * int32_t(kx5_frame_ticks60()) / 100 * 32;
}

// Difficulty 1 gives 120 and 2 gives 140; any other value falls back to 75.
int32_t world_ai_difficulty_speed_scale()
{
    const int32_t d = computer_difficulty;
    return d == 1 ? 120 : d == 2 ? 140 : 75;
}

// Writes the link count alone, so the second link itself must already be stored in each node.
// Calling it again changes nothing.
void world_ai_route_patch_landmark_tower()
{
    // The fallen tower opens these nodes' second link.
    for (int32_t n : {90, 92, 93, 95, 100, 104, 106})
        route_node_record::at(n).link_count() = 2;
}

// Puts the tower back upright. The angles are zeroed before build_matrix reads them, so that the
// node's matrix agrees with them.
void world_landmark_tower_reset(const cb_env* e)
{
    tower.state() = 0;
    tower.locked() = 0;
    tower.pivot()[0] = 0;
    tower.pivot()[1] = -6144;
    tower.pivot()[2] = 240;
    for (uint32_t k = 0; k < 3; k++)
        tower.angles()[k] = 0;
    const dpc_transform node{tower.node()};
    node.offset()[2] = 0;
    set_step(e, STEP_TOWER, 0, 0);
    build_matrix(tower.angles(), node.matrix());
}

// Closes the gap by moving later entries down one place. Removing 7 from 4, 7, 9 moves 9 to place
// 1 and lowers the count to 2. The move also reads the entry just past the last one, so that place
// must exist in the table.
void world_section_list_remove(uint32_t address, int32_t index)
{
    const spawn_table_record list{address};
    for (int32_t j = 0; j < list.count(); j++) {
        if (list.nodes()[uint32_t(j)] != index)
            continue;
        const int32_t count = list.count();
        for (int32_t k = j; k < count; k++)
            list.nodes()[uint32_t(k)] = list.nodes()[uint32_t(k + 1)];
        list.count() = int8_t(count - 1);
    }
}

// Gives each record its own scene object, hidden and not solid. It must run before any launch,
// since launches use the stored object without allocating one. Each call allocates a new set.
void world_missiles_create(const cb_env* e)
{
    for (int i = 0; i < missile_record::count; i++) {
        const missile_record rec = missile_record::at(i);
        const uint32_t object = cb_call(e, gf::cs_alloc);
        rec.object() = object;
        cb_call(e, gf::cs_list_add, object);
        const scene_object body{object};
        body.kind() = missile_object::PROJECTILE_ID;
        body.draw() = 0;
        body.solid() = 0;
        rec.slot() = uint8_t(i);
        rec.life() = missile_record::life_created;
    }
}

// The index is unsigned, so a negative number passed in becomes very large and yields 0 like any
// other index out of range.
uint32_t world_missile_record(uint32_t i)
{
    return i < uint32_t(missile_record::count) ? missile_record::at(int(i)).address() : 0;
}

// Empties both pools. A particle life of 0 is what makes the particle update pass over a record.
void world_fx_sprites_reset()
{
    for (int i = 0; i < fx_sprite_record::count; i++) {
        const fx_sprite_record s = fx_sprite_record::at(i);
        s.index() = uint8_t(i);
        s.frames() = 0;
        s.passes() = 0;
        s.tick_counter() = -1;
    }
    for (int i = 0; i < impact_particle_record::count; i++)
        impact_particle_record::at(i).life() = 0;
}

// Stores one debris animation if its text was parsed well, otherwise prints the game's message
// with the id. Ids outside DEBRIS_FIRST to DEBRIS_LAST are dropped silently.
void world_debris_animation_store(const cb_env* e, int32_t id, uint32_t data)
{
    // The sprite text's first character: the game's parser leaves 0 there.
    if (guest::ref<uint8_t>(data) != 0) {
        // A game image without the message prints nothing.
        if (const uint32_t text = debris_error_text())
            cb_call(e, gf::debug_printf, text, uint32_t(id));
        return;
    }
    // Entries are 32 bytes apart, so id 672 goes 64 bytes into the store.
    if (id >= DEBRIS_FIRST && id <= DEBRIS_LAST)
        cb_call(e, gf::grutils_parse_sprite_rects, data, DEBRIS_STORE + DEBRIS_ENTRY * uint32_t(id - DEBRIS_FIRST), 4);
}

// Asks for 0 to 3 pieces of debris, then draws smoke separately.
void world_fx_random_debris_burst(const cb_env* e, uint32_t position)
{
    cb_call(e, gf::fx_impact_debris, uint32_t(kx5_rand() & 3), position);
    // Of sixteen equally weighted values, 0 and 1 pick one smoke each, 2 to 5 pick the third, and
    // 6 to 15 give none.
    const int r = kx5_rand() & 15;
    if (r == 0)
        cb_call(e, gf::fx_smoke_a2, position, 0);
    else if (r == 1)
        cb_call(e, gf::fx_smoke_c3, position, 0);
    else if (r <= 5)
        cb_call(e, gf::fx_smoke_c2, position, 0);
}

// Accepts a transform node only; anything else leaves the earlier claw registered. The matrix is
// built at once so that it matches the stored angle.
void world_slam_claw_register(const cb_env* e, uint32_t node)
{
    if (node == 0 || dpc_node(node).kind() != DK_TRANSFORM)
        return;
    claw_node = node;
    claw_angle = CLAW_ANGLE_SET;
    cb_call(e, gf::x_rotation_matrix, uint32_t(CLAW_ANGLE_SET), dpc_transform(node).matrix().address());
}

// Moves the marker before setting its step to 1, so the step change finds it at the new point.
// Without a marker nothing happens.
void world_fx_target_hit_at(const cb_env* e, uint32_t point)
{
    const uint32_t marker = hit_marker;
    if (!marker)
        return;
    const guest::array<int32_t, 3> at{point};
    for (size_t k = 0; k < 3; k++)
        scene_object(marker).position()[k] = at[k];
    set_step(e, STEP_HIT_MARKER, 0, 1);
}

void world_player_car_reset(const cb_env* e, int32_t i)
{
    const human_car car = human_car_at(i);
    const uint32_t type = car.type();
    const uint32_t slot_byte = human_slot_bytes[size_t(int32_t(car.slot()))];
    cb_call(e, gf::player_car_setup, car.address(), type, slot_byte);
    cb_call(e, gf::obj_registry_choice_state, type, 0);
    car_record(car).stats().state() = 0;
}

// Moves the three nodes of one row together, each wrapping at its own count; missing nodes are
// skipped. Row 4 uses entries 12 to 14. With a count of 3, forward from 2 gives 0 and backward
// from 0 gives 2. A direction of 0 counts as forward.
void world_scene_choice_step(uint32_t row, int32_t direction)
{
    if (row >= REG_SCENE_ROWS)
        return;
    for (uint32_t k = 0; k < 3; k++) {
        const dpc_step node{scene_choice_rows[3 * row + k]};
        if (!node)
            continue;
        const int32_t count = node.count();
        int32_t step = node.step();
        if (direction < 0)
            step = step - 1 < 0 ? count - 1 : step - 1;
        else
            step = step + 1 >= count ? 0 : step + 1;
        node.step() = uint8_t(step);
    }
}

// Goes on to the next computer car, returning to the first after the last. In mode 0 the camera
// takes over that car's angles and position; otherwise it stays where it is and is turned towards
// the car.
void world_demo_watch_next(const cb_env* e)
{
    const human_car camera = human_car_at(0);
    const motion_block cm = car_record(camera).motion();
    const int32_t next = watched_computer_index + 1;
    const int32_t count = computer_car_count;
    demo_cleared = 0;
    if (demo_mode == 0) {
        const int32_t watched = next >= count ? 0 : next;
        watched_computer_index = watched;
        const motion_block m = car_record(ai_car_at(watched)).motion();
        for (size_t k = 0; k < 3; k++) {
            camera.camera_angles()[k] = int16_t(m.body_angles()[k]);
            camera.camera_position()[k] = m.position()[k];
        }
        cb_call(e, gf::car_set_view_mode, camera.address(), VIEW_RIDE_ALONG);
        return;
    }
    camera.view_mode() = VIEW_AIMING;
    // The aiming view is set even under a hold, but the watched car and the angles then stay as
    // they are.
    const int32_t hold = demo_hold;
    if (hold != 0)
        return;
    // The hold is known to be 0 here, so wrapping to it means car 0.
    const int32_t watched = next >= count ? hold : next;
    watched_computer_index = watched;
    const motion_block m = car_record(ai_car_at(watched)).motion();
    const int64_t dx = int64_t(m.x()) - cm.x();
    const int64_t dy = int64_t(m.y()) - cm.y();
    const int32_t dh = m.height() - cm.height();
    // In 64 bits: cars far apart would overflow the game's 32-bit sum.
    const int32_t ground = int32_t(kx5_isqrt64(uint64_t(dx * dx + dy * dy)));
    // Pitch comes from the height difference against the distance over the ground, so that
    // distance is needed first. For dx 300 and dy 400 it is 500.
    camera.camera_angles()[0] = int16_t(-kx5_atan2(dh, ground));
    camera.camera_angles()[1] = 0;
    camera.camera_angles()[2] = int16_t(kx5_atan2(int32_t(dx), int32_t(dy)));
}

// Makes the next failed debris animation search the image again, as needed when its contents may
// have changed.
void world_services_reset()
{
    debris_error_at = 0;
}
