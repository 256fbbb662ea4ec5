/*
 * Takes a car out of play in one pass, with its game calls going out through the destroyed_env
 * callbacks. Position, heading and type are read first and feed the spin-out of a held car and the
 * located sound. Height and event type then choose between hiding the model at once and exploding
 * with a countdown. The paths meet again at the end, where the attached object is dropped and the
 * closing flags and shake are set.
 */
#include "game/match/destroyed_cars.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/combat/slam_arm.h"
#include "game/match/world_step.h"
#include "game/render/scene_objects.h"
#include "game/world/weapon_hits.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

// The array behind the braces lives only for the full call expression, so the words pointer handed
// to the callback is good only until it returns.
uint32_t call_at(const destroyed_env* e, uint32_t address, std::initializer_list<uint32_t> words)
{
    return e->call(e->user, address, words.begin(), int(words.size()));
}

// The address A is deduced from the type of f, so a call site names a gf entry and lists its
// words; the constraint is given their count. Each word becomes uint32_t, so a negative int goes
// out in two's complement.
template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const destroyed_env* e, game_fn<A, C...> f, W... words)
{
    (void)game_args(f, words...);
    return call_at(e, A, {uint32_t(words)...});
}

// A declared game function of one word: the guest address of a copy of the vector.
template <uint32_t A, int... C>
    requires game_fn_taking<game_fn<A, C...>, 1>
uint32_t call_vec(const destroyed_env* e, game_fn<A, C...>, const int32_t vec[3])
{
    return e->call_vec(e->user, A, vec);
}

} // namespace

void mt_car_destroyed(const destroyed_env* e, uint32_t c, bool h)
{
    const car_record car{c, h};
    const control_bytes ctl = car.controls();
    const stats_block st = car.stats();
    const motion_block m = car.motion();
    const uint32_t pos = m.position().address();
    if (h) {
        ctl.tumble_back() = 1;
        // A human car then keeps only the tumble_back change: nothing below runs.
        if (world::no_ai_event != 0)
            return;
    } else {
        ctl.tumble_back() = ai_car(c).target_bearing() <= 0 ? 1 : 0;
    }
    const int16_t number = car.number();
    const size_t index = size_t(int32_t(number));
    const uint32_t slot = uint32_t(h ? world::human_slots[index] : world::ai_slots[index]);
    const uint32_t attached = car.surface_object();
    const int32_t type = car.type();
    const uint32_t heading = uint32_t(m.heading().get()) & 0xffff;

    if (world::game_mode > 4 && number == 0) {
        world::deaths[0] += 1;
        call(e, gf::net_msg_a16_32, 5, uint32_t(world::deaths[0].get()) & 0xffff, call(e, gf::player_id_by_slot, 0));
        // The first hitter that is not negative is named; when both are negative no second message
        // goes out.
        const int8_t first = car.last_hitters()[0], second = car.last_hitters()[1];
        if (first >= 0)
            call(e, gf::net_msg_a32, 3, call(e, gf::player_id_by_slot, uint32_t(int32_t(first))));
        else if (second >= 0)
            call(e, gf::net_msg_a32, 3, call(e, gf::player_id_by_slot, uint32_t(int32_t(second))));
    }

    if (type == mtd::SLAM_TYPE) {
        const uint32_t r = car.slam_state();
        // A slam car without a state record releases nobody, and it does not reach the else branch
        // either. The target must be read before it is overwritten with -1 below.
        if (r != 0) {
            const slam_record slam{r};
            call(e, gf::carsys_spin_out_by_id, uint32_t(int32_t(slam.target().get())), heading);
            // The game clears the record's first four bytes as one word.
            slam.active() = 0;
            slam.swing() = 0;
            slam.grab() = 0;
            slam.retract() = 0;
            slam.target() = -1;
            slam.held() = 0;
        }
    } else if (ctl.inputs_blocked() != 0) {
        call(e, gf::carsys_spin_out_by_id, uint32_t(type), heading);
    }

    // The listener is located before pan and volume are asked for, since those two calls carry no
    // position.
    if (call(e, gf::camera_variant) != 0)
        call(e, gf::listener_locate_with, pos, 0xffffffffu);
    else
        call(e, gf::listener_locate, pos);
    const uint32_t pan = call(e, gf::listener_pan), volume = call(e, gf::listener_volume);
    if (type == 48 || type == 96 || type == 160) {
        call(e, gf::sound_play, 26, volume / 2, pan, 99);
        call(e, gf::sound_loop_stop, 9, 0xffffffffu);
        if (type == 160)
            call(e, gf::sound_stop, 53);
    } else {
        call(e, gf::sound_play, 25, volume / 3, pan, 99);
        call(e, gf::sound_loop_stop, 9, 0xffffffffu);
    }

    const uint32_t model = world::slot_models[slot];
    const int32_t height = m.height();
    const uint32_t event = call(e, gf::game_get_event_type);
    // In event 6 a height of 239 still splashes and 240 explodes; in event 8 a height of -41 drops
    // out and -40 explodes. The two quiet endings zero the wreck timer, where the explosion starts
    // it at 120, or at 360 for BOSS_TYPE.
    if (event == 6 && height <= mtd::WATER_HEIGHT) {
        call(e, gf::cs_set_draw_enable, model, 0);
        call(e, gf::fx_splash_at, pos, uint32_t(mtd::SPLASH));
        st.wreck_timer() = 0;
    } else if (call(e, gf::game_get_event_type) == 8 && height < mtd::FALL_HEIGHT) {
        call(e, gf::cs_set_draw_enable, model, 0);
        st.wreck_timer() = 0;
    } else {
        const int32_t ground[3] = {m.x(), m.y(), 0};
        call_vec(e, gf::fx_smoke_small, ground);
        call(e, gf::car_spin_hit, c, h ? 1u : 0u, 4);
        call(e, gf::fx_explosion16, pos);
        ctl.rewarded() = 1;
        if (type == mtd::BOSS_TYPE) {
            st.wreck_timer() = int16_t(mtd::BOSS_WRECK_TICKS);
            call(e, gf::car_damage, uint32_t(scene_object{model}.kind().get()), 15, 0, 2, 0);
        } else {
            st.wreck_timer() = int16_t(mtd::WRECK_TICKS);
        }
    }

    if (attached != 0) {
        // The attached object (a splash or a fire) lets go of the car: it is no longer drawn.
        scene_object{attached}.draw() = 0;
        car.surface_object() = 0;
    }
    // These run for hidden and exploded cars alike.
    ctl.wreck_sliding() = 1;
    ctl.timed() = 1;
    st.timed_countdown() = 540;
    st.grab_capable() = 0;
    call(e, gf::car_shake_start, c, 0, 2, 0, h ? 1u : 0u);
}
