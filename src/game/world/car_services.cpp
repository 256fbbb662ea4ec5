/*
 * A set of small services over game state held at fixed addresses, largely independent of one
 * another. Several check an index, a node kind or a null address before they write a few fields or
 * hand over to a guest function through cb_call. The sprite and bullet updates advance running
 * state by one step; others pose vehicles, bind computer cars to objects, or set node choices and
 * model slots. Requests that fail such a check are ignored.
 */
#include "game/world/car_services.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_system.h"
#include "game/cars/car_record.h"
#include "game/guest/calls.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/shell/scenes.h"
#include "game/shell/game_setup.h"
#include "game/shell/object_registries.h"
#include "game/terrain/ground_probes.h"
#include "game/world/sprite_effects.h"
#include "game/world/track_vehicles.h"
#include "game/cars/weapon_pools.h"
#include "host/gamelib/kx5math.h"

namespace {

using namespace carsys_world;

} // namespace

void carsys_fx_sprites_update(const cb_env* e)
{
    effect_throttle = int32_t(int64_t(effect_throttle) + 1);
    cb_call(e, gf::fx_impact_particles_update);
    for (int i = 0; i < fx_sprite_record::count; i++) {
        const fx_sprite_record s = fx_sprite_record::at(i);
        // A negative counter marks a record not in use; a finished sprite is given -1 below.
        if (s.tick_counter() < 0)
            continue;
        s.position()[2] = int64_t(s.position()[2]) + s.rise();
        const int32_t counter = int8_t(s.tick_counter() + 1);
        s.tick_counter() = counter;
        for (uint32_t k = 0; k < 2; k++)
            s.position()[k] = int64_t(s.position()[k]) + s.drift()[k];
        if (counter < int32_t(s.ticks_per_pass()))
            continue;
        // The old count decides, so a sprite runs one pass more than its count: with passes = 1
        // the first pass leaves 0 and restarts, and the second finds 0 and ends the sprite.
        const int32_t passes = s.passes();
        s.passes() = passes - 1;
        if (passes <= 0) {
            s.tick_counter() = -1;
            continue;
        }
        s.tick_counter() = 0;
        const uint32_t anim = s.frames();
        // These three animations get 16 more ticks per pass when the count falls from 2 to 1.
        if (passes == 2 && (anim == LONG_ANIMS[0] || anim == LONG_ANIMS[1] || anim == LONG_ANIMS[2]))
            s.ticks_per_pass() = uint8_t(s.ticks_per_pass() + 16);
    }
}

void carsys_bullets_update(const cb_env* e)
{
    bullet_toggle = int32_t(1 - int64_t(bullet_toggle));
    cb_call(e, gf::bullets_move);
    bullet_object = cb_call(e, gf::carsys_human_object, 0);
}

void carsys_track_vehicle_place(int32_t which)
{
    static constexpr int32_t POSES[2][3] = {{-11584, -3200, -64}, {-11776, -1200, -64}};
    const uint32_t records = track_records;
    if (!records || which < 0 || which > 1)
        return;
    const track_vehicle_record vehicle = guest::element<track_vehicle_record>(records, which);
    const uint32_t object = vehicle.object();
    if (!object)
        return;
    const scene_object body{object};
    for (uint32_t k = 0; k < 3; k++)
        body.position()[k] = POSES[which][k];
    body.angles()[0] = 0;
    body.angles()[1] = 0;
    const int16_t heading = which == 1 ? 2048 : 0;
    body.angles()[2] = heading;
    // The matrix is built from the angles just stored, so both descriptions of the body's
    // direction agree.
    const kx5_angles a = {{0, 0, heading}};
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (uint32_t k = 0; k < 9; k++)
        body.rotation()[k] = m.m[k];
    vehicle.segment() = 0;
}

void carsys_pickup_set_visible(int32_t id, int32_t index, uint8_t value)
{
    // index must stay within the 50 pickup slots; the id is only a filter and selects nothing.
    if (id < 401 || id > 430 || index < 0 || index > 49)
        return;
    const uint32_t pickup = pickup_objects[size_t(index)];
    if (!pickup)
        return;
    // The pickup's model node shows as many children as its count says.
    const uint8_t kind = dpc_node(pickup).kind();
    if (kind == DK_GROUP)
        dpc_group(pickup).count() = value;
    else if (kind == DK_OFFSET)
        dpc_offset(pickup).count() = value;
}

void carsys_player_one_reset(const cb_env* e)
{
    for (size_t k = 0; k < player_one_block.size(); k++)
        player_one_block[k] = 0;
    const car_record car = human_car_at(0);
    car.stats().health_top_up() = 1;
    car.weapons().full_weapons() = 0;
    car.weapons().gun_variant() = 0;
    car.weapons().missile_variant() = 0;
    cb_call(e, gf::car_turbo_set, car.address(), 0);
}

void carsys_bind_ai_slot(const cb_env* e, int32_t i, int32_t p)
{
    if (i < 0 || i >= CAR_AIS_MAX || p < 0 || p >= 24)
        return;
    const uint32_t o = object_list[size_t(p)];
    // Car and entry refer to each other: computer_entries gives the entry of car i,
    // entry_car_indexes the car of entry p. Both must change together.
    computer_entries[size_t(i)] = p;
    entry_car_indexes[size_t(p)] = i;
    computer_car_objects[size_t(i)] = o;
    const ai_car car = ai_car_at(i);
    car.object_slot() = int16_t(p);
    car.index() = int16_t(i);
    cb_call(e, gf::ai_car_start, car.address(), uint32_t(int32_t(entry_car_types[size_t(p)])), 1);
    // Written again so that the index is i whatever ai_car_start leaves there.
    car.index() = int16_t(i);
    entry_kinds[size_t(p)] = 1;
    // Computer cars take kinds from 50 up, so car 3 becomes 53.
    scene_object(o).kind() = i + 50;
    cb_call(e, gf::cs_set_draw_enable, o, 1);
    cb_call(e, gf::ai_car_setup_profile, car.address());
}

uint32_t carsys_car_is_selectable(uint8_t n)
{
    if ((n == 12 && !car12_unlocked) || (n == 13 && !car13_unlocked))
        return 0;
    const game_setup g = the_game_setup;
    for (uint32_t k = 0; k < g.player_count(); k++)
        if (g.player_cars()[k] == n)
            return 0;
    for (uint32_t k = 0; k < g.opponent_count(); k++)
        if (g.opponent_cars()[k] == n)
            return 0;
    return 1;
}

void carsys_freeze_reset_all(const cb_env* e)
{
    for (uint32_t k = 0; k < FREEZE_COUNT; k++) {
        cb_call(e, gf::anim_set_step, car_choice_at(int32_t(k)).address(), 0);
        cb_call(e, gf::anim_set_step, freeze_objects[k], 0);
    }
}

void carsys_freeze_set_state(const cb_env* e, int32_t type, int32_t value)
{
    // The limit keeps type >> 4 within the 16 choices: type 53 sets choice 3.
    if (type < 0 || type > 255)
        return;
    cb_call(e, gf::anim_set_step, car_choice_at(type >> 4).address(), uint32_t(value));
}

void carsys_world_teardown(const cb_env* e)
{
    cb_call(e, gf::world_collapse_reset);
    teardown_words[0] = 1;
    teardown_words[1] = 0;
    teardown_bytes[0] = 1;
    teardown_bytes[1] = 0;
}

void carsys_landmark_tower_fallen_surfaces()
{
    const grp_data grp{TERRAIN_GRP};
    for (uint32_t section : {13u, 15u}) {
        grp.first_tiles()[section] = 54;
        grp.last_tiles()[section] = 66;
    }
}

int32_t carsys_track_surface_index(int32_t i)
{
    // Counts back from the last tile: with 100 tiles, 0 gives 99 and 99 gives 0.
    return int32_t(int64_t(terrain_tile_count) - 1 - i);
}

uint32_t font_print_at(const cb_env* e, uint32_t a, int32_t x, int32_t y, uint32_t b)
{
    text_pen[0] = x;
    text_pen[1] = y;
    return cb_call(e, gf::font_print, a, b);
}

void carsys_body_object_register(int32_t type, uint32_t object)
{
    // Types 16 to 255 share the 15 slots, sixteen types to each: 47 gives 2 - 1 = 1. Types below
    // 16 come out negative and are refused.
    const int32_t k = type / 16 - 1;
    if (object && dpc_node(object).kind() == DK_TRANSFORM && k >= 0 && k <= 14)
        car_body_objects[size_t(k)] = object;
}

void carsys_scene_choice_set(uint32_t item, uint8_t value)
{
    const uint32_t entry = scene_item(item).choice();
    // Other node kinds are left alone, as the step field belongs to the step node's layout.
    if (entry && dpc_node(entry).kind() == DK_STEP)
        dpc_step(entry).step() = value;
}

uint32_t carsys_obj_finish_if_8(const cb_env* e, uint32_t object)
{
    // The result 0 tells the caller the object was handled here, 1 that it was not of kind 8.
    if (scene_object(object).kind_byte() != 8)
        return 1;
    cb_call(e, gf::pcx_to_surface, object);
    return 0;
}

void carsys_world_model_add(uint32_t model)
{
    // The first empty slot is taken; with all 20 in use the model is dropped. A model added twice
    // holds two slots.
    for (uint32_t k = 0; k < WORLD_MODEL_SLOTS; k++)
        if (world_models[k] == 0) {
            world_models[k] = model;
            return;
        }
}

void carsys_world_model_remove(uint32_t model)
{
    // One slot is cleared per call, so a model added twice must be removed twice.
    for (uint32_t k = 0; k < WORLD_MODEL_SLOTS; k++)
        if (world_models[k] == model) {
            world_models[k] = 0;
            return;
        }
}
