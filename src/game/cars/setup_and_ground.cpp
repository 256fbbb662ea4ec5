#include "game/cars/setup_and_ground.h"

#include "game/cars/record_fields.h"
#include "game/cars/wheels.h"
#include "game/round_view/car_camera.h"
#include "game/terrain/ground_probes.h"
#include "host/runtime/game_functions.h"

#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int32_t WATER_ZONE = 7;       // of event type 5
constexpr uint32_t KIND_FIRE = 2, KIND_WATER = 3, KIND_SINK = 4;

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const rt_callbacks* cb, game_fn<A, C...> f, W... words)
{
    const auto w = game_args(f, words...);
    return uint32_t(cb->call(cb->user, A, w.data(), w.count));
}

void round_reset(const rt_callbacks* cb)
{
    call(cb, gf::weapon_objects_detach);
    call(cb, gf::weapons_round_reset);
    call(cb, gf::effects_reset_all);
    call(cb, gf::fx_sprites_reset);
}

// The splash or fire object riding with the car, dropped.
void drop_surface_object(uint32_t field, uint32_t object)
{
    if (!object)
        return;
    g_put32(object + 8, 0);
    g_put32(field, 0);
}

// A wheel's ground ticks read with its default height below them, as one word.
int32_t ticks_word(uint32_t W) { return g_s32(W + wheel::DEFAULT_GROUND); }

} // namespace

void clear_controls(const rt_callbacks*, uint32_t inp)
{
    for (uint32_t b : {14u, 16u, 15u, 19u, 18u, 0u, 1u, 3u})
        g_put8(inp + b, 0);
    g_put8(inp + 26, 1);
    for (uint32_t b : {23u, 24u, 27u, 28u, 29u, 31u, 4u, 5u, 13u})
        g_put8(inp + b, 0);
}

uint32_t player_car_setup(const rt_callbacks* cb, uint32_t car, int32_t type, uint32_t flags)
{
    const car_view c(car, true);
    const uint32_t wb = c.weapons();
    g_put8(c.S + car_stats::PLAYER_CAR, 1);
    g_put16(car + car_type_at(true), type);
    call(cb, gf::car_spawn_player, car);
    if (uint8_t(flags) == 0) {
        g_put16(wb + 48, 3000);
        g_put16(wb + 14, 2);
        g_put8(wb + 6, 0);
        if (type == 192)
            call(cb, gf::slam_state_init, wb);
    } else {
        call(cb, gf::weapon_block_init, car, wb, 1);
    }
    if (call(cb, gf::carsys_game_mode) == 7) {
        if (g_rd32(ROUND_RESET_LATCH) == 0) {
            g_put32(ROUND_RESET_LATCH, 1);
            round_reset(cb);
        }
        call(cb, gf::carsys_freeze_set_state, uint32_t(type), 0);
        call(cb, gf::obj_registry_set_step, uint32_t(type + 6), 0, 0);
    } else {
        g_put32(ROUND_RESET_LATCH, 0);
        round_reset(cb);
    }
    g_put8(wb + 4, 0);
    g_put16(wb + 52, 0);
    const uint32_t slot = uint32_t(g_s16(car + car_field::SLOT));
    call(cb, gf::combo_block_init, car + CAR_COMBO, slot);
    if (car_camera_init)
        car_camera_init(g_span(car, CAR_HUMAN_SIZE).data());
    g_put16(car + car_field::SHARED_ZONE, 0);
    call(cb, gf::car_shake_start, car, 2, 2, 0, 1);
    g_put32(car + car_field::SPEED_CHANGE, 0);
    call(cb, gf::car_clear_controls, c.inp);
    call(cb, gf::car_value_nop, car, call(cb, gf::car_value_get, slot));
    for (uint32_t b : {9u, 10u, 11u, 12u, 1u})
        g_put8(c.S + b, 0);
    g_put8(c.contact + 1, 1);
    if (const uint32_t b = call(cb, gf::carsys_human_object, slot)) {
        g_put32(b + 8, 1);
        g_put32(b + 4, call(cb, gf::light_get_env, 0));
    }
    call(cb, gf::hud_msg_reset);
    return 0;
}

void car_terrain_surface(const rt_callbacks* cb, uint32_t car, bool human)
{
    const car_view c(car, human);
    const uint32_t field = car + (human ? 200 : 148);
    const uint32_t O = g_rd32(field);
    const int32_t type = g_rd16(car + car_type_at(human));
    const bool bright = human ? g_s32(c.S + car_stats::TOP_UP) != 0 : (type != 224 && g_rd8(car + 56));
    const uint32_t id = uint32_t(g_s16(car + (human ? car_field::SLOT : car_field::AI_INDEX)));
    const uint32_t body = human ? call(cb, gf::carsys_human_object, id) : call(cb, gf::ai_car_object, id);
    const uint32_t position = c.M + car_motion::POSITION;
    const uint32_t health = c.S + car_stats::HEALTH;
    const uint32_t speed = c.M + 10;

    if (call(cb, gf::game_get_event_type) == 5) {
        if (g_s16(c.W(0) + wheel::ZONE) == WATER_ZONE || g_s16(c.W(3) + wheel::ZONE) == WATER_ZONE) {
            if (!c.on(car_ctl::EVENT_WATER)) {
                c.set(car_ctl::EVENT_WATER, 1);
                call(cb, gf::fx_splash_at, position, uint32_t(g_s16(speed)));
            }
            if (body)
                g_put32(body + 4, call(cb, gf::light_get_env, 2));
            g_put16(c.S + car_stats::BURN_TIME, 300);
        } else if (c.on(car_ctl::EVENT_WATER)) {
            c.set(car_ctl::EVENT_WATER, 0);
            if (body)
                g_put32(body + 4, call(cb, gf::light_get_env, 0));
        }
    }
    const int32_t zone = g_s16(c.W(0) + wheel::ZONE);
    bool one_zone = grp_zone_valid(zone);
    for (int i = 1; i < 4; i++)
        one_zone &= g_s16(c.W(i) + wheel::ZONE) == zone;
    if (c.on(car_ctl::ON_RAMP) || !one_zone) {
        if (c.on(car_ctl::SINKING))
            call(cb, gf::car_body_object_show, uint32_t(type));
        c.set(car_ctl::SINKING, 0);
        c.set(car_ctl::ON_FIRE_GROUND, 0);
        c.set(car_ctl::IN_WATER, 0);
        drop_surface_object(field, O);
        return;
    }
    const uint32_t kind = g_rd8(TERRAIN_GRP + grp::GROUND_KIND + uint32_t(zone));
    if (kind != KIND_WATER && kind != KIND_SINK) {
        c.set(car_ctl::IN_WATER, 0);
        drop_surface_object(field, O);
        c.set(car_ctl::SINKING, 0);
        if (kind != KIND_FIRE) {
            c.set(car_ctl::ON_FIRE_GROUND, 0);
            return;
        }
        if (ticks_word(c.W(0)) <= 524287) { // fewer than 8 ground ticks
            g_put8(c.S + car_stats::SURFACE_COUNTER, 0);
            return;
        }
        if (!c.on(car_ctl::ON_FIRE_GROUND)) {
            if (!c.on(car_ctl::ALL_AIRBORNE)) {
                call(cb, gf::fx_object4_b_place, position);
                g_put8(c.S + car_stats::SURFACE_COUNTER, 0);
            }
            c.set(car_ctl::ON_FIRE_GROUND, 1);
            g_put16(c.S + car_stats::BURN_TIME, 0);
        } else if (!c.on(car_ctl::NO_FIRE)) {
            const bool slow = std::abs(g_s16(speed)) < g_s32(c.S + car_stats::ACCEL_10);
            call(cb, gf::carsys_wheels_spawn_fx, c.P, slow ? 1u : 2u);
        }
        const uint32_t counter = g_rd8(c.S + car_stats::SURFACE_COUNTER) + call(cb, gf::frame_ticks);
        g_put8(c.S + car_stats::SURFACE_COUNTER, counter);
        if (int32_t(uint8_t(counter)) > 60) {
            g_put8(c.S + car_stats::SURFACE_COUNTER, 0);
            if (bright && !c.on(car_ctl::NO_FIRE))
                g_put32(health, int64_t(g_s32(health)) - 3);
        }
        return;
    }
    c.set(car_ctl::ON_FIRE_GROUND, 0);
    if (kind == KIND_WATER)
        c.set(car_ctl::SINKING, 0);
    if (c.on(car_ctl::IN_WATER) && O) {
        g_put32(O + 232, g_s32(position));
        g_put32(O + 236, g_s32(position + 4));
        g_put32(O + 240, int64_t(g_s32(position + 8)) - 16);
        g_put16(O + 224, 0);
        g_put16(O + 226, 0);
        g_put16(O + 228, g_s32(c.M + 52));
        call(cb, gf::math_build_matrix, O + 224, O + 176);
        g_put32(O + 8, 1);
        if (g_s32(health) <= 0)
            drop_surface_object(field, O);
    } else if (!c.on(car_ctl::IN_WATER) && !c.on(car_ctl::ALL_AIRBORNE)) {
        call(cb, gf::fx_splash_at, position, uint32_t(g_s16(speed)));
        c.set(car_ctl::IN_WATER, 1);
        g_put8(c.S + car_stats::SURFACE_COUNTER, 0);
        const uint32_t object = call(cb, gf::fx_pool_object_free);
        if (!human || object)
            g_put32(field, object);
    }
    if ((c.on(car_ctl::BURNING) || g_s16(c.S + car_stats::BURN_TIME) > 0) && ticks_word(c.W(0)) > 65535 &&
        ticks_word(c.W(3)) > 65535) {
        c.set(car_ctl::BURNING, 0);
        if (const uint32_t flame = g_rd32(c.weapons() + 68))
            g_put16(flame + 12, 0);
    }
    if (kind == KIND_SINK && !c.on(car_ctl::SINKING)) {
        c.set(car_ctl::SINKING, 1);
        c.set(car_ctl::FALLEN, 1);
        const bool odd = call(cb, gf::crt_rand) & 1;
        g_put16(c.W(1) + wheel::HEIGHT, odd ? 0 : -1);
        g_put16(c.W(0) + wheel::HEIGHT, odd ? -1 : 0);
        g_put16(c.W(2) + wheel::HEIGHT, 0);
        g_put16(c.W(3) + wheel::HEIGHT, 0);
        call(cb, gf::car_body_object_hide, uint32_t(type));
    }
    if (c.on(car_ctl::SINKING)) {
        c.set(car_ctl::TIMED, 1);
        g_put32(health, int64_t(g_s32(health)) - int32_t(call(cb, gf::frame_ticks)));
        g_put16(speed, g_s16(speed) / 2);
        g_put16(c.M + car_motion::STEERING, g_s16(c.M + car_motion::STEERING) / 2);
        auto sink = [&](int i, int by) { g_put16(c.W(i) + wheel::HEIGHT, g_s16(c.W(i) + wheel::HEIGHT) - by); };
        sink(0, 4), sink(1, 4), sink(3, 2), sink(2, 2);
        sink(g_s16(c.W(0) + wheel::HEIGHT) < g_s16(c.W(1) + wheel::HEIGHT) ? 0 : 1, 1);
        call(cb, gf::carsys_wheels_spawn_fx, c.P, 2 * (call(cb, gf::crt_rand) & 1));
    }
}
