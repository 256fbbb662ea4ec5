/*
 * Brings a human car to its starting state and applies the effects of the ground to human and
 * computer cars. player_car_setup fills the record and calls the game's own reset functions
 * through call. car_terrain_surface compares the ground under the wheels with flags kept in the
 * record, so that entering water, fire or sinking ground triggers its effect once and later calls
 * continue it. Both depend on the callback table, and the surface object's address is kept in the
 * record between calls.
 */
#include "game/cars/setup_and_ground.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/cars/wheels.h"
#include "game/render/scene_objects.h"
#include "game/cars/car_camera.h"
#include "game/terrain/ground_probes.h"
#include "game/cars/weapon_pools.h"
#include "host/runtime/game_functions.h"

#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int32_t WATER_ZONE = 7;       // of event type 5
constexpr uint32_t KIND_FIRE = 2, KIND_WATER = 3, KIND_SINK = 4;

// Packs the words and passes the game function's address with them. The callback is not tested for
// null, so it must be set.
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
void drop_surface_object(const car_record& c, uint32_t object)
{
    if (!object)
        return;
    scene_object(object).draw() = 0;
    c.surface_object() = 0;
}

} // namespace

void clear_controls(const rt_callbacks*, uint32_t inputs)
{
    const input_bytes inp(inputs);
    for (int b : {14, 16, 15, 19, 18, 0, 1, 3})
        inp.byte(b) = 0;
    inp.byte(26) = 1;
    for (int b : {23, 24, 27, 28, 29, 31, 4, 5, 13})
        inp.byte(b) = 0;
}

// The player mark and type are written first because car_spawn_player receives nothing but the
// car's address.
uint32_t player_car_setup(const rt_callbacks* cb, uint32_t car, int32_t type, uint32_t flags)
{
    const human_car h(car);
    const car_record c = h;
    const weapon_block wb = c.weapons();
    c.stats().player_car() = 1;
    h.type() = uint16_t(type);
    call(cb, gf::car_spawn_player, car);
    // Tests the low byte alone, so flags of 0x100 also take the fixed loadout.
    if (uint8_t(flags) == 0) {
        wb.special_energy() = 3000;
        wb.slot_ammo()[0] = 2;
        wb.remote_drop() = 0;
        if (type == 192)
            call(cb, gf::slam_state_init, wb.address());
    } else {
        call(cb, gf::weapon_block_init, car, wb.address(), 1);
    }
    if (call(cb, gf::carsys_game_mode) == 7) {
        // In mode 7 the latch lets the first setup reset the round and later ones skip it, so a
        // second car does not wipe the first one's objects. A setup in another mode resets each
        // time and rearms the latch.
        if (round_reset_latch == 0) {
            round_reset_latch = 1;
            round_reset(cb);
        }
        call(cb, gf::carsys_freeze_set_state, uint32_t(type), 0);
        call(cb, gf::obj_registry_set_step, uint32_t(type + 6), 0, 0);
    } else {
        round_reset_latch = 0;
        round_reset(cb);
    }
    wb.invisible() = 0;
    wb.invisible_timer() = 0;
    const uint32_t slot = uint32_t(int32_t(h.slot()));
    call(cb, gf::combo_block_init, h.combo().address(), slot);
    if (car_camera_init)
        car_camera_init(car);
    h.shared_zone() = 0;
    call(cb, gf::car_shake_start, car, 2, 2, 0, 1);
    h.speed_change() = 0;
    call(cb, gf::car_clear_controls, c.inputs().address());
    call(cb, gf::car_value_nop, car, call(cb, gf::car_value_get, slot));
    for (uint32_t b : {9u, 10u, 11u, 12u, 1u})
        c.stats().byte_at(b) = 0;
    c.contact().round_flag() = 1;
    if (const scene_object b{call(cb, gf::carsys_human_object, slot)}) {
        b.draw() = 1;
        b.light_env() = call(cb, gf::light_get_env, 0);
    }
    call(cb, gf::hud_msg_reset);
    return 0;
}

void car_terrain_surface(const rt_callbacks* cb, uint32_t car, bool human)
{
    const car_record c{car, human};
    const motion_block m = c.motion();
    const stats_block st = c.stats();
    const control_bytes ctl = c.controls();
    // Read once on entry, so an object taken from the pool further down is first placed on the
    // next call.
    const uint32_t O = c.surface_object();
    const int32_t type = c.type();
    const bool bright = human ? st.health_top_up() != 0 : (type != 224 && ai_car(car).range_flags()[6]);
    const uint32_t id = uint32_t(int32_t(c.number()));
    const uint32_t body = human ? call(cb, gf::carsys_human_object, id) : call(cb, gf::ai_car_object, id);
    const uint32_t position = m.position().address();
    // These are references into the record, so the later subtractions and halving change the car
    // itself.
    const auto health = st.health();
    const auto speed = m.speed();

    if (call(cb, gf::game_get_event_type) == 5) {
        // Either wheel 0 or wheel 3 is enough. The splash plays on entry, while burn_time is put
        // back to 300 on each call in the zone.
        if (c.wheel(0).zone() == WATER_ZONE || c.wheel(3).zone() == WATER_ZONE) {
            if (!ctl.in_event_water()) {
                ctl.in_event_water() = 1;
                call(cb, gf::fx_splash_at, position, uint32_t(int32_t(speed)));
            }
            if (body)
                scene_object(body).light_env() = call(cb, gf::light_get_env, 2);
            st.burn_time() = 300;
        } else if (ctl.in_event_water()) {
            ctl.in_event_water() = 0;
            if (body)
                scene_object(body).light_env() = call(cb, gf::light_get_env, 0);
        }
    }
    // Ground effects need all four wheels in one valid zone: 4, 4, 4, 5 clears every surface
    // state. This check also guards the zone's use as an index below.
    const int32_t zone = c.wheel(0).zone();
    bool one_zone = grp_zone_valid(zone);
    for (int i = 1; i < 4; i++)
        one_zone &= c.wheel(i).zone() == zone;
    if (ctl.was_on_ramp() || !one_zone) {
        if (ctl.sinking())
            call(cb, gf::car_body_object_show, uint32_t(type));
        ctl.sinking() = 0;
        ctl.on_burning_ground() = 0;
        ctl.in_water() = 0;
        drop_surface_object(c, O);
        return;
    }
    const uint32_t kind = grp_data(TERRAIN_GRP).ground_kinds()[uint32_t(zone)];
    if (kind != KIND_WATER && kind != KIND_SINK) {
        ctl.in_water() = 0;
        drop_surface_object(c, O);
        ctl.sinking() = 0;
        if (kind != KIND_FIRE) {
            ctl.on_burning_ground() = 0;
            return;
        }
        // One tick is 65536 here, so wheel 0 must stay down for eight before the fire counter may
        // run.
        if (c.wheel(0).ground_ticks_word() <= 524287) { // fewer than 8 ground ticks
            st.surface_counter() = 0;
            return;
        }
        if (!ctl.on_burning_ground()) {
            if (!ctl.all_wheels_airborne()) {
                call(cb, gf::fx_object4_b_place, position);
                st.surface_counter() = 0;
            }
            ctl.on_burning_ground() = 1;
            st.burn_time() = 0;
        } else if (!ctl.shielded()) {
            const bool slow = std::abs(int32_t(speed)) < st.acceleration_10();
            call(cb, gf::carsys_wheels_spawn_fx, c.probes().address(), slow ? 1u : 2u);
        }
        // At 2 ticks a call the counter reaches 62 on the 31st call, passes 60 and costs 3 health.
        // Shielded cars restart the counter without the loss.
        const uint32_t counter = st.surface_counter() + call(cb, gf::frame_ticks);
        st.surface_counter() = uint8_t(counter);
        if (int32_t(uint8_t(counter)) > 60) {
            st.surface_counter() = 0;
            if (bright && !ctl.shielded())
                health -= 3;
        }
        return;
    }
    ctl.on_burning_ground() = 0;
    if (kind == KIND_WATER)
        ctl.sinking() = 0;
    if (ctl.in_water() && O) {
        const scene_object surface{O};
        surface.position()[0] = m.x();
        surface.position()[1] = m.y();
        surface.position()[2] = int32_t(int64_t(m.height()) - 16);
        surface.angles()[0] = 0;
        surface.angles()[1] = 0;
        surface.angles()[2] = int16_t(m.heading());
        // The matrix is built from the angles, so they must be set first.
        call(cb, gf::math_build_matrix, surface.angles().address(), surface.rotation().address());
        surface.draw() = 1;
        if (health <= 0)
            drop_surface_object(c, O);
    } else if (!ctl.in_water() && !ctl.all_wheels_airborne()) {
        call(cb, gf::fx_splash_at, position, uint32_t(int32_t(speed)));
        ctl.in_water() = 1;
        st.surface_counter() = 0;
        const uint32_t object = call(cb, gf::fx_pool_object_free);
        // With no free object a human car keeps its current link, while a computer car stores 0.
        if (!human || object)
            c.surface_object() = object;
    }
    // Wheels 0 and 3 must each have been down for at least one full tick before the water puts the
    // flame out.
    if ((ctl.burning() || st.burn_time() > 0) && c.wheel(0).ground_ticks_word() > 65535 &&
        c.wheel(3).ground_ticks_word() > 65535) {
        ctl.burning() = 0;
        if (const fx_sprite_record flame{c.weapons().burn_sprite()})
            flame.passes() = 0;
    }
    if (kind == KIND_SINK && !ctl.sinking()) {
        ctl.sinking() = 1;
        // car_read_input treats a car below the floor as not live, so sinking also cuts the
        // driver's controls.
        ctl.below_floor() = 1;
        // A random choice starts wheel 0 or wheel 1 one unit lower, which decides the side the car
        // tilts to.
        const bool odd = call(cb, gf::crt_rand) & 1;
        c.wheel(1).height() = int16_t(odd ? 0 : -1);
        c.wheel(0).height() = int16_t(odd ? -1 : 0);
        c.wheel(2).height() = 0;
        c.wheel(3).height() = 0;
        call(cb, gf::car_body_object_hide, uint32_t(type));
    }
    if (ctl.sinking()) {
        ctl.timed() = 1;
        health -= int32_t(call(cb, gf::frame_ticks));
        speed = int16_t(speed / 2);
        m.steering() = int16_t(m.steering() / 2);
        // The lower of wheels 0 and 1 sinks one unit more per call, so the tilt grows: starting at
        // -1 and 0 they reach -6 and -4, then -11 and -8.
        auto sink = [&](int i, int by) { c.wheel(i).height() -= by; };
        sink(0, 4), sink(1, 4), sink(3, 2), sink(2, 2);
        sink(c.wheel(0).height() < c.wheel(1).height() ? 0 : 1, 1);
        call(cb, gf::carsys_wheels_spawn_fx, c.probes().address(), 2 * (call(cb, gf::crt_rand) & 1));
    }
}
