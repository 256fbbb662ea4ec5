/*
 * Resets the game's state words at set-up, when the car tables are emptied, and at the start of a
 * round. cb_ua_init writes the defaults and calls the table clearing midway. cb_round_start
 * reseeds the random numbers, settles the starts in modes above 4, sets up the human cars and then
 * runs the weapons' reset through its step table. All results are left in guest memory at fixed
 * addresses; nothing is returned.
 */
#include "game/combat/round.h"

#include "game/combat/level_objects.h"
#include "game/combat/shadow_strike.h"
#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/cars/player_input.h"
#include "game/combat/flame.h"
#include "game/combat/ground_fires.h"
#include "game/combat/homing_leap.h"
#include "game/combat/rolling_weapon.h"
#include "game/combat/slam_arm.h"
#include "game/combat/special_trigger.h"
#include "game/combat/tornado.h"
#include "game/combat/weapon_arcs.h"
#include "game/render/scene_objects.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

using namespace cb;

void seed(const cb_env* e)
{
    cb_call(e, gf::crt_srand, cb_call(e, gf::clock_us));
}

// Blocks until net_wait_ready answers non-zero for the point. The session is told of the point
// first, and only that query runs while the loop waits.
void wait_point(const cb_env* e, uint32_t point)
{
    cb_call(e, gf::session_set_current, point, point);
    while (cb_call(e, gf::net_wait_ready, point) == 0) {
    }
}

constexpr int32_t SLAM_RECORDS_MAX = 4;

} // namespace

void cb_ua_init(const cb_env* e)
{
    for (const guest::ref<int32_t>& w :
         {default_arena, watching_computer_car, watched_human_index, watched_computer_index, no_ai_event})
        w = 0;
    difficulty = 1;
    match_state = 0;
    for (int i = 0; i < CAR_HUMANS_MAX; i++) {
        const human_car h = human_car_at(i);
        const car_record car = h;
        // cb_round_start passes this flag to player_car_setup and then clears the first two, so
        // later rounds pass 0 for those slots unless it is set again.
        fresh_start[size_t(i)] = 1;
        car.stats().health_top_up() = 1;
        h.net_player() = i;
        net_start = 1;
        car.motion().x() = 0;
        net_start_frames = 0;
        car.motion().y() = 0;
        car.motion().height() = 0;
        slot_bytes[size_t(i)] = 1;
        for (size_t k = 0; k < 6; k++)
            h.setup_cleared()[k] = 0;
    }
    cb_call(e, gf::car_tables_clear);
    for (size_t i = 0; i < 8; i++)
        slot_words[i] = 1;
    view_object = 0u;
    car_tables_word = 0;
    cb_call(e, gf::players_reset);
    net_start = 1;
    net_start_frames = 0;
    net_start_byte = 1;
    net_start_byte_b = 0;
    human_car_count = 1;
    default_type = 144;
    cb_call(e, gf::fx_sprites_reset);
    seed(e);
    game_mode = 1;
    demo = 0;
    for (const guest::ref<int32_t>& w : {respawns, demo_watch, demo_respawn, demo_viewer})
        w = 0;
    for (size_t j = 0; j < 9; j++)
        targets[j] = -1;
}

void cb_car_tables_clear(const cb_env* e)
{
    for (size_t i = 0; i < 15; i++) {
        slot_kind[i] = 2;
        slot_car[i] = -1;
    }
    for (size_t j = 0; j < 9; j++)
        ai_slots[j] = -1;
    // A car's slam_state holds the address of a slam record, so the links are dropped before the
    // records themselves are reset.
    for (int i = 0; i < CAR_HUMANS_MAX; i++)
        car_record(human_car_at(i)).slam_state() = 0;
    for (int j = 0; j < CAR_AIS_MAX; j++)
        car_record(ai_car_at(j)).slam_state() = 0;
    cb_call(e, gf::slam_records_reset);
    computer_car_count = 0;
    model_count = 0;
    view_object = 0u;
    car_tables_word = 0;
    cb_call(e, gf::target_pool_reset);
    if (uint8_t(cb_call(e, gf::game_get_event_type)) == 6)
        cb_call(e, gf::world_collapse_reset);
    else if (uint8_t(cb_call(e, gf::game_get_event_type)) == 8)
        cb_call(e, gf::world_track_vehicles_reset);
    loaded_arena = -1;
}

void cb_round_start(const cb_env* e)
{
    no_ai_event = 0;
    match_state = 0;
    seed(e);
    cb_call(e, round_steps::type<0>{});
    cb_call(e, round_steps::type<1>{});
    if (uint8_t(cb_call(e, gf::game_get_event_type)) == 8 && ai_car_at(0).type() == 240)
        cb_call(e, round_steps::type<2>{});
    // These modes meet at two wait points around the choice of starts. The flags are reset before
    // point 13, and point 14 is reached only after this side has run its own step: the host picks
    // the spawns and then sets start_chosen, the others run step 4.
    if (game_mode > 4) {
        net_start_byte = 1;
        net_start = 1;
        net_start_byte_b = 0;
        start_chosen = 0;
        net_start_frames = 0;
        wait_point(e, 13);
        if (cb_call(e, gf::net_hosting) != 0) {
            cb_call(e, round_steps::type<3>{});
            start_chosen = 1;
        } else {
            cb_call(e, round_steps::type<4>{});
        }
        wait_point(e, 14);
    }
    for (int i = 0; i < human_car_count && i < CAR_HUMANS_MAX; i++) {
        const human_car h = human_car_at(i);
        // Both calls take their word sign-extended: the type id as 16 bits, the view mode as a byte.
        cb_call(e, gf::player_car_setup, h.address(), uint32_t(int32_t(int16_t(h.type()))), fresh_start[size_t(i)]);
        speed_readout[size_t(i)] = 0;
        if (cb_call(e, gf::camera_variant) == 0)
            cb_call(e, gf::car_set_view_mode, h.address(), uint32_t(int32_t(int8_t(h.view_mode_return()))));
    }
    cb_call(e, round_steps::type<6>{});
    fresh_start[0] = 0;
    fresh_start[1] = 0;
    if (demo == 0)
        return;
    for (const guest::ref<int32_t>& w : {respawns, demo_watch, demo_respawn, demo_viewer})
        w = 0;
    watching_computer_car = 1;
    // Read once, so the draw and the mode loop below use the same count. With 5 cars a draw of 17
    // gives index 2; with 0 cars the remainder would divide by zero.
    const int32_t ais = computer_car_count;
    // Without computer cars there is none to watch.
    if (ais > 0)
        watched_computer_index = int32_t(cb_call(e, gf::crt_rand) % uint32_t(ais));
    cb_call(e, gf::car_set_view_mode, human_car_at(0).address(), 7);
    for (size_t k = 0; k < 4; k++)
        start_variants[k] = 0;
    cb_call(e, round_steps::type<7>{});
    cb_call(e, round_steps::type<8>{});
    // Comes after steps 7 and 8 so that mode 1 stands whatever they wrote.
    for (int j = 0; j < ais && j < CAR_AIS_MAX; j++)
        ai_car_at(j).mode() = 1;
}

void cb_weapons_round_reset(const cb_env* e)
{
    // The shift is 2 from difficulty 2 upward and the difficulty itself below that, masked so that
    // a negative value still gives a legal shift count.
    uint32_t s = 2;
    if (int32_t(cb_call(e, gf::carsys_ai_difficulty)) <= 1)
        s = cb_call(e, gf::carsys_ai_difficulty) & 31;
    const int32_t event = int8_t(cb_call(e, gf::game_get_event_type));
    // For event 3 the product is 72 * 4 = 288, which gives 288 at difficulty 0, 144 at 1 and 72
    // from 2 up.
    cb_trigger::ai_cooldown = int32_t(uint32_t(((75 - event) * 4) >> s));
    for (int k = 0; k < cbg::COUNT; k++) {
        const ground_fire f = guest::element<ground_fire>(cbg::FIRES, k);
        f.active_word() = 0;
        f.age() = 0;
        for (size_t c = 0; c < 3; c++)
            f.position()[c] = 0;
        for (size_t c = 0; c < 5; c++)
            f.sprites()[c] = 0;
    }
    for (int k = 0; k < cbx::COUNT; k++)
        guest::element<arc_record>(cbx::ARCS, k).life() = -1;
    for (int k = 0; k < cbf::COUNT; k++)
        guest::element<flame_record>(cbf::RECORDS, k).life() = 0;
    for (int k = 0; k < int(roller::COUNT); k++) {
        const roller_record r = guest::element<roller_record>(roller::RECORDS, k);
        // The scene object must be hidden before the record forgets its address, since nothing
        // here could reach it afterwards.
        const uint32_t w = r.object();
        r.life() = 0;
        if (w != 0) {
            scene_object(w).draw() = 0;
            r.object() = 0;
        }
    }
    for (int k = 0; k < 4; k++) {
        const shield_entry r = guest::element<shield_entry>(cb_trigger::SHIELD_ENTRIES, k);
        r.owner() = 0;
        r.object() = 0;
        const uint32_t u = r.shield();
        r.life() = 0;
        if (u != 0) {
            scene_object(u).draw() = 0;
            r.shield() = 0;
        }
    }
    const tornado_state tornado{cbw::TORNADO};
    // The funnel is hidden only if the tornado was still running, and its address stays in the
    // record.
    const int16_t timer = tornado.timer();
    const leap_record leap{cbl::RECORD};
    leap.flight() = 0;
    leap.active() = 0;
    if (timer > 0) {
        tornado.timer() = 0;
        if (const uint32_t o = tornado.funnel())
            scene_object(o).draw() = 0;
    }
    const int32_t n = slam::next_record;
    const strike_state strike{cbs::RECORD};
    // With the countdown at 0 cb_strike_update returns at once, so a strike cut short here neither
    // explodes nor costs its owner ammunition.
    strike.countdown() = 0;
    strike.armed() = 0;
    // The table holds four records before its count word; a larger count is not the game's.
    for (int32_t k = 0; k < n && k < SLAM_RECORDS_MAX; k++) {
        const slam_record r = guest::element<slam_record>(slam::RECORDS, k);
        r.active() = 0;
        // swing and retract are set, not cleared, so a slam run from this record begins with the
        // drawing-back step of slam_swing_update.
        r.swing() = 1;
        r.grab() = 0;
        r.held() = 0;
        r.retract() = 1;
        r.hold_ticks() = 0;
        r.halved() = 0;
    }
    // The same pair of angles that park() in slam_arm.cpp writes for the claw and the arm.
    cb_call(e, gf::scene_rotate_a, 739, 0);
    cb_call(e, gf::scene_rotate_b, uint32_t(-113), 0);
}
