#include "game/world/car_services.h"

#include "game/cars/record_fields.h"
#include "game/guest/calls.h"
#include "game/terrain/ground_probes.h"
#include "game/world/sprite_effects.h"
#include "game/world/track_vehicles.h"
#include "game/world/weapon_pools.h"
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
        if (s.tick_counter() < 0)
            continue;
        s.position()[2] = int64_t(s.position()[2]) + s.rise();
        const int32_t counter = int8_t(s.tick_counter() + 1);
        s.tick_counter() = counter;
        for (uint32_t k = 0; k < 2; k++)
            s.position()[k] = int64_t(s.position()[k]) + s.drift()[k];
        if (counter < int32_t(s.ticks_per_pass()))
            continue;
        const int32_t passes = s.passes();
        s.passes() = passes - 1;
        if (passes <= 0) {
            s.tick_counter() = -1;
            continue;
        }
        s.tick_counter() = 0;
        const uint32_t anim = s.frames();
        if (passes == 2 && (anim == LONG_ANIMS[0] || anim == LONG_ANIMS[1] || anim == LONG_ANIMS[2]))
            s.ticks_per_pass() = uint8_t(s.ticks_per_pass() + 16);
    }
}

void carsys_bullets_update(const cb_env* e)
{
    g_put32(BULLET_TOGGLE, 1 - int64_t(g_s32(BULLET_TOGGLE)));
    cb_call(e, gf::bullets_move);
    g_wr32(BULLET_OBJECT, cb_call(e, gf::carsys_human_object, 0));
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
    for (uint32_t k = 0; k < 3; k++)
        g_put32(object + 232 + 4 * k, POSES[which][k]);
    g_put32(object + 224, 0);
    const int16_t heading = which == 1 ? 2048 : 0;
    g_put16(object + 228, heading);
    const kx5_angles a = {{0, 0, heading}};
    kx5_matrix m;
    kx5_build_matrix(&a, &m);
    for (uint32_t k = 0; k < 9; k++)
        g_put32(object + 176 + 4 * k, m.m[k]);
    vehicle.segment() = 0;
}

void carsys_pickup_set_visible(int32_t id, int32_t index, uint8_t value)
{
    if (id < 401 || id > 430 || index < 0 || index > 49)
        return;
    const uint32_t pickup = g_rd32(PICKUPS + 4 * uint32_t(index));
    if (!pickup)
        return;
    const uint8_t kind = g_rd8(pickup);
    if (kind == 1)
        g_wr8(pickup + 20, value);
    else if (kind == 4)
        g_wr8(pickup + 18, value);
}

void carsys_player_one_reset(const cb_env* e)
{
    for (uint32_t k = 0; k < 32; k++)
        g_wr8(PLAYER_ONE + k, 0);
    const uint32_t car = car_human_at(0);
    g_put32(car + 476, 1);
    g_put32(car + 2120, 0);
    g_put16(car + 2128, 0);
    cb_call(e, gf::car_turbo_set, car, 0);
}

void carsys_bind_ai_slot(const cb_env* e, int32_t i, int32_t p)
{
    if (i < 0 || i >= CAR_AIS_MAX || p < 0 || p >= 24)
        return;
    const uint32_t o = g_rd32(OBJECT_LIST + 4 * uint32_t(p));
    g_put32(AI_ENTRIES + 4 * uint32_t(i), p);
    g_put32(SLOT_CAR + 4 * uint32_t(p), i);
    g_wr32(AI_OBJECTS + 4 * uint32_t(i), o);
    const uint32_t car = car_ai_at(i);
    g_put16(car + car_field::AI_OBJECT_SLOT, p);
    g_put16(car + car_field::AI_INDEX, i);
    cb_call(e, gf::ai_car_start, car, uint32_t(g_s16(0x503028 + 2 * uint32_t(p))), 1);
    g_put16(car + car_field::AI_INDEX, i);
    g_wr8(SLOT_KIND + uint32_t(p), 1);
    g_put32(o + 344, i + 50);
    cb_call(e, gf::cs_set_draw_enable, o, 1);
    cb_call(e, gf::ai_car_setup_profile, car);
}

uint32_t carsys_car_is_selectable(uint8_t n)
{
    if ((n == 12 && !g_rd8(UNLOCKS)) || (n == 13 && !g_rd8(UNLOCKS + 1)))
        return 0;
    const uint32_t g = GAME_SETUP;
    for (uint32_t k = 0; k < g_rd8(g + 1); k++)
        if (g_rd8(g + 5 + k) == n)
            return 0;
    for (uint32_t k = 0; k < g_rd8(g + 2); k++)
        if (g_rd8(g + 13 + k) == n)
            return 0;
    return 1;
}

void carsys_freeze_reset_all(const cb_env* e)
{
    for (uint32_t k = 0; k < FREEZE_COUNT; k++) {
        cb_call(e, gf::anim_set_step, FREEZE_RECORDS + FREEZE_SIZE * k, 0);
        cb_call(e, gf::anim_set_step, g_rd32(FREEZE_OBJECTS + 4 * k), 0);
    }
}

void carsys_freeze_set_state(const cb_env* e, int32_t type, int32_t value)
{
    if (type < 0 || type > 255)
        return;
    cb_call(e, gf::anim_set_step, FREEZE_RECORDS + FREEZE_SIZE * uint32_t(type >> 4), uint32_t(value));
}

void carsys_world_teardown(const cb_env* e)
{
    cb_call(e, gf::world_collapse_reset);
    g_put32(0x50e0f4, 1);
    g_put32(0x50e0f8, 0);
    g_wr8(0x50e0fc, 1);
    g_wr8(0x50e0fd, 0);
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
    return i32(int64_t(terrain_tile_count) - 1 - i);
}

uint32_t font_print_at(const cb_env* e, uint32_t a, int32_t x, int32_t y, uint32_t b)
{
    g_put32(TEXT_POSITION, x);
    g_put32(TEXT_POSITION + 4, y);
    return cb_call(e, gf::font_print, a, b);
}

void carsys_body_object_register(int32_t type, uint32_t object)
{
    const int32_t k = type / 16 - 1;
    if (object && g_rd8(object) == 5 && k >= 0 && k <= 14)
        g_wr32(BODY_OBJECTS + 4 * uint32_t(k), object);
}

void carsys_scene_choice_set(uint32_t item, uint8_t value)
{
    const uint32_t entry = g_rd32(item + 4);
    if (entry && g_rd8(entry) == 9)
        g_wr8(entry + 7, value);
}

uint32_t carsys_obj_finish_if_8(const cb_env* e, uint32_t object)
{
    if (g_rd8(object + 55) != 8)
        return 1;
    cb_call(e, gf::pcx_to_surface, object);
    return 0;
}

void carsys_world_model_add(uint32_t model)
{
    for (uint32_t k = 0; k < WORLD_MODEL_SLOTS; k++)
        if (g_rd32(WORLD_MODELS + 4 * k) == 0) {
            g_wr32(WORLD_MODELS + 4 * k, model);
            return;
        }
}

void carsys_world_model_remove(uint32_t model)
{
    for (uint32_t k = 0; k < WORLD_MODEL_SLOTS; k++)
        if (g_rd32(WORLD_MODELS + 4 * k) == model) {
            g_wr32(WORLD_MODELS + 4 * k, 0);
            return;
        }
}
