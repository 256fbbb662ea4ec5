#include "game/ai/driver_frame.h"

#include "game/cars/ai_car.h"
#include "game/ai/driver_env.h"
#include "game/ai/route_following.h"
#include "game/ai/targeting.h"
#include "game/combat/slam_arm.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>
#include <initializer_list>

namespace
{

constexpr int16_t TYPE_RAMMER = 192, TYPE_32 = 32;
constexpr int32_t SPIN_LIMIT = 6144;

int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t quot(int32_t a, int32_t b) { return b == 0 || (a == INT32_MIN && b == -1) ? 0 : a / b; }
int32_t iabs(int32_t a) { return a < 0 ? int32_t(0u - uint32_t(a)) : a; }
int32_t bearing(int32_t dx, int32_t dz) { return kx5_atan2(dx, dz ? dz : 1); }

struct update {
    const ai_car_callbacks* cb;
    ai_car ai;
    int32_t ticks;
    int32_t h0 = 0;
    uint32_t car = ai.address();
    car_record rec = ai;
    motion_block mo = rec.motion();
    control_bytes controls = rec.controls();
    input_bytes inputs = rec.inputs();
    stats_block st = rec.stats();
    weapon_block wb = rec.weapons();

    // The slam record.
    route_graph_node node(int32_t n) const { return guest::element<route_graph_node>(cb->nodes, n); }
    zone_routes zones() const { return zone_routes(cb->zones); }

    // Slot K with exactly the words of its game function's declaration.
    template <int K, class... W>
        requires game_fn_taking<aic_callees::type<K>, int(sizeof...(W))>
    uint32_t call(W... words) const
    {
        (void)aic_callees::type<K>::noted;
        const uint64_t w[] = {uint64_t(words)..., 0};
        return cb->slot[K](cb->user, w, int(sizeof...(W)));
    }
    template <int K> void slot_car() const { call<K>(car); }
    int32_t draw() const { return int32_t(call<aic::RAND>()); }
    int32_t event() const { return int32_t(call<aic::EVENT_TYPE>()); }
    bool boss() const { return ai.type() == AI_BOSS_TYPE; }

    ai_target_ref target() const
    {
        uint8_t human = 0;
        const uint32_t t = call<aic::TARGET>(uint32_t(ai.index()), reinterpret_cast<uintptr_t>(&human));
        return {t, human != 0};
    }
    void replan_clear() const
    {
        slot_car<aic::REPLAN>();
        ai.chasing() = 0;
        ai.segment_timer() = 0;
        ai.aim_steering() = 0;
    }
    void next_segment(uint64_t node) const
    {
        call<aic::CHOOSE_NEXT>(car, node);
        slot_car<aic::UPDATE_STUCK>();
        call<aic::SEGMENT_SPEED>(car, 1);
    }
    void snapshot() const { call<aic::SNAPSHOT>(mo.address(), controls.address()); }

    void frame_rate();
    void perceive();
    void mood();
    void drive();
    void unstick();
    void follow();
    void segment();
    void boss_jumps();
    void steer();
    enum aim_plan { NEXT_NODE, NEAR_AIM, KEEP_TURNING };
    int32_t aim_bearing();
    void settle(bool airborne) const;
    aim_plan turn_plan(int32_t e, int32_t m, bool sharp, bool airborne, int32_t* v);
    void take_next_node(bool sharp);
    void turn_keys(aim_plan plan, int32_t e, int32_t m, int32_t v);
    void turn_inputs(bool sharp);
    void turn_rate(int32_t e);
    void reaim();
    void ambush();
    void final_inputs();
    void physics();
};

void update::frame_rate()
{
    const int32_t f = kx5_frame_fps();
    const int32_t old = st.fps();
    // A zero rate keeps the stored values rather than divide by it.
    if (f == old || f == 0)
        return;
    for (const guest::ref<int16_t>& field : {mo.speed(), mo.steering(), mo.rates()[2]})
        field = quot(mul(field, old), f);
    st.fps() = f;
    const int32_t seg = mul(quot(mul(mul(ai.segment_speed(), ticks), 19), 100), 32);
    ai.frame_segment_speed() = quot(mul(seg, st.speed_percent()), 100);
}

void update::perceive()
{
    const ai_target_ref t = target();
    const int32_t dx = sub(t.motion().x(), mo.x());
    const int32_t dz = sub(t.motion().y(), mo.y());
    const int32_t d = int32_t(kx5_isqrt64(uint64_t(int64_t(dx) * dx) + uint64_t(int64_t(dz) * dz)));
    ai.target_distance() = d;
    ai.target_height() = sub(int16_t(t.motion().height()), int16_t(mo.height()));
    if (!ai.zone_routing()) {
        const int32_t prev = ai.previous_target_distance();
        if (d > prev) {
            ai.receding_time() += ticks;
            ai.closing_time() = 0;
        } else if (d < prev) {
            ai.closing_time() += ticks;
            ai.receding_time() = 0;
        } else {
            ai.receding_time() = 0;
            ai.closing_time() = 0;
        }
    }
    if (!controls.a_wheel_airborne())
        ai.previous_target_distance() = d;
    uint8_t flags[7] = {};
    if (d < 12320 || (ai.forced_route() && ai.forced_node() > 0)) {
        const auto step = [&](int i) { return int32_t(ai.range_steps()[size_t(i)]); };
        flags[0] = 1;
        flags[1] = ai.target_height() < 160;
        flags[2] = d < step(0);
        if (d < step(1))
            flags[3] = flags[4] = flags[5] = flags[6] = 1;
        else if (d < step(2))
            flags[4] = flags[5] = flags[6] = 1;
        else if (d < step(3))
            flags[5] = flags[6] = 1;
        else
            flags[6] = d < step(4);
    }
    for (uint32_t i = 0; i < 7; i++)
        ai.range_flags()[i] = flags[i];
    slot_car<aic::GOAL_BEARING>();

    const ai_target_ref t2 = target();
    if (!controls.a_wheel_airborne()) {
        const int32_t tx = sub(t2.motion().x(), mo.x());
        const int32_t tz = sub(t2.motion().y(), mo.y());
        ai.target_direction() = kx5_angle_wrapped(bearing(tx, tz));
    }
    const int32_t dir = ai.target_direction();
    const int32_t tb = kx5_angle_wrapped(int16_t(sub(dir, mo.heading())));
    ai.target_bearing() = tb;
    ai.target_aspect() = kx5_angle_wrapped(sub(sub(dir, int16_t(t2.motion().heading())), 2048));
    const int32_t q = iabs(tb) > 1536 ? 1 : iabs(tb) > 512 ? 3 : tb < -512 ? 2 : 0;
    ai.target_quadrant() = q;

    if (!ai.forced_route()) {
        if (event() == 5 && ai.range_flags()[4]) {
            const ai_target_ref m = target();
            const int32_t ty = m.motion().height();
            if (m.motion().speed() < int16_t(m.stats().reverse_limit_tick()) &&
                iabs(sub(ty, mo.height())) < 80 && call<aic::MELEE_SPECIAL>(uint32_t(int32_t(ai.type()))) == 0) {
                slot_car<aic::ROLL_ROUTE>();
                ai.melee_ambush() = 1;
                ai.forced_route() = 1;
                ai.forced_node() = ai.current_node();
            }
        } else {
            ai.melee_ambush() = 0;
        }
    }
    mood();
    slot_car<aic::WEAPON_CHOICE>();
}

void update::mood()
{
    const auto restart = [&](int mode) {
        ai.mode() = mode;
        ai.mood_word() = 0;
        ai.mood_timer() = 0;
    };
    const auto restart_for = [&](int mode, guest::ref<int16_t> length) {
        restart(mode);
        ai.mood_length() = length;
    };
    if (ai.mode() < 2 && ai.evade_force() < 0) {
        restart(2);
        const int32_t r = draw();
        ai.mood_length() = mul((r & 3) + 1, ai.evade_length());
    }
    ai.mood_timer() += ticks;
    if (ai.mood_timer() > ai.mood_length()) {
        int32_t p = quot(mul(st.health(), 100), st.health_base());
        if (p > 100)
            p = 100;
        const auto share = [&](int32_t full, int32_t none) {
            return add(quot(mul(full, p), 100), quot(mul(none, 100 - p), 100));
        };
        const int32_t attack = share(ai.attack_full(), ai.attack_none());
        ai.attack_share() = attack;
        const int32_t evade = share(ai.evade_full(), ai.evade_none());
        const int32_t r = int32_t(uint32_t(draw()) % 100u);
        if (r < int16_t(attack))
            restart_for(1, ai.attack_length());
        else if (r < add(int16_t(attack), evade))
            restart_for(2, ai.evade_length());
        else
            restart_for(3, ai.roam_length());
    } else if (ai.mode() == 0) {
        const int32_t d = ai.target_distance();
        const int32_t limit = d >= 1201 ? 0 : d > 0 ? 136000 / d : 2048;
        if (iabs(ai.target_aspect()) < limit)
            restart_for(2, ai.evade_length());
    }
}

void update::drive()
{
    call<aic::CLEAR_CONTROLS>(inputs.address());
    if (ai.chase_request() && iabs(kx5_angle_wrapped(sub(mo.heading(), ai.target_direction()))) <= 511) {
        ai.chasing() = 1;
        ai.segment_timer() += ticks;
        if (ai.segment_timer() > 300) {
            ai.chase_request() = 0;
            slot_car<aic::REPLAN>();
            ai.chasing() = 0;
            ai.aim_steering() = 0;
            ai.segment_timer() = 0;
        }
    }
    if (ai.active() && !controls.wrecked())
        ai.segment_timer() += ticks;

    const int32_t t = ai.segment_timer();
    const int32_t s = ai.turn_sum();
    if (ai.chasing()) {
        if (t > 3000)
            ai.giving_up() = 1;
    } else if ((ai.forced_route() && t > 3000) || (!ai.forced_route() && t > 600)) {
        ai.giving_up() = 1;
    }
    if (s > SPIN_LIMIT) {
        if (ai.chasing()) {
            replan_clear();
        } else {
            ai.giving_up() = 1;
            ai.give_up_timer() = 180;
        }
    }
    if (ai.giving_up()) {
        ai.give_up_timer() += ticks;
        if (ai.give_up_timer() > 180 || ai.turn_sum() > SPIN_LIMIT || ai.stuck() >= 4 || ai.reversing()) {
            slot_car<aic::REPLAN>();
            ai.reversing() = 0;
        }
    }
    if (ai.unstick_request())
        unstick();
    else if (ai.active() && !controls.wrecked())
        follow();
}

void update::unstick()
{
    if (controls.wrecked()) {
        ai.reversing() = 0;
        ai.reverse_timer() = 30;
    }
    call<aic::PASS_LANE>(car, 0);
    const int32_t decel = st.braking();
    const auto toward_zero = [&](int32_t step) {
        const int32_t v = mo.speed();
        if (v > 0)
            mo.speed() = v > step ? sub(v, step) : 0;
        else if (v < 0)
            mo.speed() = -v > step ? add(v, step) : 0;
    };
    if (controls.timed()) {
        const int32_t v = mo.speed();
        const int32_t step = int16_t(decel);
        if (v == 0) {
            if (controls.heading_free())
                snapshot();
        } else if ((v > 0 && v - step <= 0) || (v < 0 && v + step >= 0)) {
            mo.speed() = 0;
            snapshot();
        } else {
            mo.speed() = v > 0 ? v - step : v + step;
        }
        return;
    }
    if (!ai.reversing()) {
        if (ai.world_mark() == 0)
            ai.unstick_countdown() += -ticks;
        mo.heading() = kx5_angle_interp(mo.heading(), ai.goal_bearing(), 3);
        const int16_t zone = ai.wheel_zone();
        const bool keep_in = zone >= 0 && zone < zone_routes::ZONES && zones().keep_in()[size_t(zone)] != 0;
        if ((ai.unstick_countdown() < 31 && !keep_in) || mo.speed() == 0) {
            snapshot();
            ai.contact_word() = 0;
            ai.contact_byte() = 0;
            ai.unstick_countdown() = 0;
            ai.reversing() = ai.keep_reversing();
            if (!ai.keep_reversing())
                ai.unstick_request() = 0;
            slot_car<aic::REPLAN>();
        } else {
            toward_zero(call<aic::NEAR_ZONE_EDGE>(car) == 0 ? decel / 3 : decel);
        }
        return;
    }
    ai.reverse_timer() += ticks;
    snapshot();
    mo.speed() = kx5_angle_step(mo.speed(), mul(mul(ticks, -760) / 100, 32), 3);
    slot_car<aic::GOAL2_BEARING>();
    mo.heading() = kx5_angle_interp(mo.heading(), ai.next_node_bearing(), 3);
    if (ai.reverse_timer() > 30) {
        ai.reversing() = 0;
        ai.reverse_timer() = 0;
        mo.speed() = 0;
        ai.unstick_request() = 0;
    }
}

void update::follow()
{
    const int32_t d = ai.target_distance();
    if (ai.chasing()) {
        ai.aim_steering() = 0;
        ai.current_look() = d;
        ai.look_ahead_left() = d;
        ai.goal_distance() = mul(2, d);
        ai.previous_goal_distance() = mul(2, d);
        ai.next_bearing() = ai.target_direction();
        ai.goal_bearing() = ai.target_direction();
    }
    if (ai.range_flags()[5] && iabs(kx5_angle_wrapped(sub(mo.heading(), ai.target_direction()))) < 56 &&
        wb.fire_timer() > add(mul(sub(8, event()), 60), 180)) {
        inputs.slot_fire() = 1;
        wb.special_cooldown() = 0;
    }
    if (ai.forced_route() && ai.forced_node() > 0) {
        const ai_target_ref t = target();
        const int32_t cur = ai.current_node();
        const int32_t zone = cur >= 0 ? int32_t(node(cur).zone()) : 0;
        const int32_t tz = t.zone();
        if (zone >= 0 && zone < zone_routes::ZONES && tz >= 0 && tz < zone_routes::ZONES) {
            const int8_t forced = zones().forced_nodes()[size_t(zone * zone_routes::ZONES + tz)];
            if (forced != ai.forced_node() && !ai.melee_ambush())
                ai.forced_route() = 0;
        }
    }
    if (ai.reaim())
        reaim();
    else
        segment();
}

void update::segment()
{
    if (!controls.heading_free())
        snapshot();
    const int32_t seg = ai.frame_segment_speed();
    if (ai.look_ahead_left() == 0) {
        int32_t look = ai.next_look();
        if (mo.speed() < seg) {
            look = quot(mul(mo.speed(), ai.next_look()), seg);
            if (look < 160)
                look = 160;
        }
        ai.current_look() = look;
    }
    const int32_t g = ai.goal_distance();
    if (g > ai.previous_goal_distance() && !ai.sharp_turn()) {
        ai.goal_passed() = 1;
        ai.chasing() = 0;
    }
    if (ai.goal_passed()) {
        ai.travel_rate_byte() = 0;
        inputs.accelerate() = 0;
        inputs.brake() = 1;
        if (mo.speed() < st.acceleration_10()) {
            ai.previous_goal_distance() = g;
            mo.speed() = mo.speed() / 2;
            mo.heading() = kx5_angle_interp(mo.heading(), ai.goal_bearing(), 3);
            if (iabs(kx5_angle_wrapped(sub(mo.heading(), ai.goal_bearing()))) <= 55) {
                snapshot();
                ai.goal_passed() = 0;
            }
        }
    } else if (g < ai.current_look()) {
        if (ai.look_ahead_left() == 0) {
            slot_car<aic::ROLL_ROUTE>();
            if (!ai.sharp_turn() && (call<aic::SINGLEPLAYER>() == 0 || ai.current_class() < 2))
                slot_car<aic::AIM_POINT>();
        } else {
            next_segment(uint32_t(-1));
            ai.look_ahead_left() = 0;
        }
    } else {
        if (g < ai.look_ahead_left()) {
            next_segment(uint32_t(-1));
            ai.look_ahead_left() = 0;
        }
        int32_t v = g;
        if (ai.chasing()) {
            const int32_t d = ai.target_distance();
            v = ai.type() == TYPE_RAMMER ? sub(d, 120) : !ai.ram() ? sub(d, ai.range_steps()[0]) : d;
            call<aic::PASS_LANE>(car, 0);
        }
        const int32_t sp = mo.speed();
        if (v <= 0) {
            if (iabs(ai.target_bearing()) < 113) {
                inputs.brake() = 1;
            } else {
                ai.chasing() = 0;
                inputs.accelerate() = 1;
            }
        } else if (iabs(sp) >= mul(mul(ticks, 380) / 100, 32) && v < 2097152) {
            int32_t lim = 0;
            const int32_t cur = ai.current_node(), prev = ai.previous_node();
            const auto zone_of = [&](int32_t n) {
                return n >= 0 ? int32_t(node(n).zone())
                              : -1;
            };
            if (zone_of(cur) != ai.wheel_zone())
                lim = int32_t(call<aic::ZONE_SPEED>(uint32_t(zone_of(prev)), uint32_t(zone_of(cur))));
            if (lim != 0) {
                if (sp < lim) {
                    inputs.accelerate() = 1;
                    if (st.top_speed_tick() < lim)
                        inputs.turbo() = 1;
                }
                if (sp > add(lim, lim / 4))
                    inputs.brake() = 1;
            } else {
                lim = seg;
                int32_t a = st.braking();
                const int32_t diff = int32_t(call<aic::DIFFICULTY>());
                if (diff <= 0)
                    a /= 8;
                else if (diff == 1)
                    a /= 2;
                const int32_t over = sub(sp, lim);
                int32_t k = mul(v, 32);
                if (sp != 0)
                    k = mul(quot(k, sp), a);
                if (over < 0)
                    inputs.accelerate() = 1;
                else if (k < over)
                    inputs.brake() = 1;
                else if ((k >> 1) > over)
                    inputs.accelerate() = 1;
            }
        } else {
            inputs.accelerate() = 1;
        }
    }
    if (boss())
        boss_jumps();
    if (!ai.boss_jumping())
        steer();
    if (ai.low_height() && ai.mode() <= 1 && ai.receding_time() > ai.turn_back_time() && ai.target_quadrant() == 1 &&
        ai.current_class() >= 1) {
        slot_car<aic::ROLL_ROUTE>();
        call<aic::CHOOSE_NEXT>(car, uint32_t(int32_t(ai.previous_node())));
        slot_car<aic::UPDATE_STUCK>();
        call<aic::SEGMENT_SPEED>(car, 0);
    }
    final_inputs();
}

void update::boss_jumps()
{
    slot_car<aic::BOSS_JUMP_CHECK>();
    const int32_t g = ai.goal_distance();
    const bool window = g >= 3201 && g <= 3599;
    const auto face_goal = [&] {
        const int32_t b = kx5_angle_wrapped(bearing(sub(ai.goal_point()[0], mo.x()), sub(ai.goal_point()[1], mo.y())));
        mo.heading() = b;
        mo.travel_heading() = b;
    };
    if (ai.boss_jump_a()) {
        if (window) {
            ai.boss_jump_a() = 0;
            call<aic::SPIN_HIT>(car, 0, 12, 0);
            mo.speed() = mul(mul(ticks, 1805) / 100, 32);
            face_goal();
        }
        return;
    }
    if (ai.boss_jump_b()) {
        if (window) {
            ai.boss_jump_b() = 0;
            ai.boss_jumping() = 1;
            call<aic::SPIN_HIT>(car, 0, 13, 0);
            mo.speed() = mul(mul(ticks, 570) / 100, 32);
            const int16_t cur = ai.current_node();
            if (cur == 2 || cur == 40)
                ai.current_node() = 117;
            else if (cur == 11 || cur == 44)
                ai.current_node() = 112;
            face_goal();
        }
        return;
    }
    if (!ai.boss_jumping())
        return;
    mo.heading() = kx5_angle_interp(mo.heading(), ai.target_direction() >= 1 ? 1024 : -1024, 5);
    if (!controls.all_wheels_airborne()) {
        ai.forced_route() = 0;
        mo.speed() = 0;
        inputs.accelerate() = 0;
        ai.melee_ambush() = 0;
        inputs.brake() = 1;
        const int16_t cur = ai.current_node();
        if (cur == 112 || cur == 117) {
            ai.forced_route() = 1;
            ai.forced_node() = cur;
            const route_graph_node n = node(cur);
            mo.x() = kx5_angle_step(mo.x(), n.x(), 5);
            mo.y() = kx5_angle_step(mo.y(), n.z(), 5);
            mo.height() = kx5_angle_step(mo.height(), add(n.y(), st.ride_height()), 5);
        } else {
            ai.boss_jumping() = 0;
            ai.landed_byte() = 1;
        }
        if (wb.fire_timer() <= 120) {
            wb.fire_timer() += ticks;
        } else {
            int32_t choice = 6;
            if (ai.target_distance() < 4000 && (draw() & 1))
                choice = 2;
            wb.selected_slot() = choice;
            inputs.slot_fire() = 1;
            wb.special_cooldown() = 0;
            wb.fire_timer() = 0;
            call<aic::BOSS_UPDATE>(car, 0);
        }
    }
    if (call<aic::VEHICLES_STOP>() == 0)
        ai.boss_jumping() = 0;
}

void update::steer()
{
    if (ai.chasing()) {
        if (call<aic::CHASE_DIRECT>(car, uint32_t(ai.goal_distance())) == 0)
            ai.chasing() = 0;
        else
            mo.heading() = kx5_angle_interp(mo.heading(), ai.target_direction(), 5);
        return;
    }
    const auto start_pass = [&] {
        int32_t w = 0;
        call<aic::LATERAL_OFFSET>(car, reinterpret_cast<uintptr_t>(&w), 1);
        call<aic::PASS_LANE>(car, w <= 0 ? 2 : 1);
    };
    const int side = ai.pass_side();
    if (side == 0) {
        mo.heading() = kx5_angle_interp(mo.heading(), ai.goal_bearing(), ai.stuck() ? 9 : 5);
        if (iabs(ai.target_aspect()) < 113) {
            const int32_t tb = iabs(ai.target_bearing());
            const int32_t d = ai.target_distance();
            const ai_target_ref t = tb < 227 ? target() : ai_target_ref{0, false};
            if (tb < 227 && st.follow_damping() < t.stats().follow_damping()) {
                if (d < 600)
                    call<aic::SPIN_HIT>(car, t.human ? 1 : 0, 7, 1);
                else if (d < 1200)
                    start_pass();
            } else if (tb > 1820 && !ai.pass_tried() && int32_t(uint32_t(draw()) % 100u) < ai.pass_chance()) {
                ai.pass_tried() = 1;
                start_pass();
            }
        }
        return;
    }
    int32_t a = ai.goal_bearing();
    if (!ai.pass_reached()) {
        int32_t w = 0;
        call<aic::LATERAL_OFFSET>(car, reinterpret_cast<uintptr_t>(&w), 1);
        if (iabs(sub(w, ai.pass_start())) > iabs(ai.pass_offset()) / 2)
            ai.pass_reached() = 1;
        else
            a = kx5_angle_wrapped(side == 2 ? add(a, 170) : sub(a, 170));
    }
    const int32_t e = kx5_angle_wrapped(sub(a, add(mo.rates()[2], mo.heading())));
    const bool reached = ai.pass_reached() != 0;
    if (iabs(e) < 57) {
        if (reached)
            call<aic::PASS_LANE>(car, 0);
    } else if (side == 1 && !reached && e < 0) {
        inputs.byte(1) = 1;
        inputs.steer_left() = 1;
    } else if (side == 1 && reached && e > 0) {
        inputs.steer_right() = 1;
    } else if (side == 2 && reached && e < 0) {
        inputs.steer_left() = 1;
    } else if (side == 2 && !reached && e >= 1) {
        inputs.byte(0) = 1;
        inputs.steer_right() = 1;
    }
}

// The bearing the car aims at: straight at its target while it can chase it
// (ramming it one time in four when at least as heavy), else the next node's;
// a chase that ends, or a forced route spun round, replans.
int32_t update::aim_bearing()
{
    slot_car<aic::GOAL2_BEARING>();
    const int32_t c = int32_t(call<aic::CHASE_DIRECT>(car, uint32_t(ai.next_node_distance())));
    if (c == 0) {
        const int32_t a = ai.next_node_bearing();
        if (ai.chasing() || (ai.forced_route() && ai.turn_sum() > SPIN_LIMIT))
            replan_clear();
        return a;
    }
    ai.chasing() = 1;
    const int32_t a = ai.target_direction();
    const ai_target_ref t = target();
    bool ram = st.follow_damping() >= t.stats().follow_damping();
    if (ram)
        ram = (draw() & 3) == 1;
    ai.ram() = ram;
    return a;
}

// On the ground, the turn rate eases off and the heading eases onto the next bearing.
void update::settle(bool airborne) const
{
    if (!airborne) {
        mo.steering() = kx5_angle_interp(mo.steering(), 0, 5);
        mo.heading() = kx5_angle_interp(mo.heading(), ai.next_bearing(), 5);
    }
}

// What the aim error e (m its size) decides: take the next node, turn onto the
// aim when near it, or go on turning at rate *v. A sharp turn slows the car
// first; the boss turns by steps of its own.
update::aim_plan update::turn_plan(int32_t e, int32_t m, bool sharp, bool airborne, int32_t* v)
{
    if (!ai.turning_in_place()) {
        if (ai.segment_timer() > 600 || ai.turn_sum() > SPIN_LIMIT)
            return NEXT_NODE;
        if (m < 57 || (m <= 341 && iabs(ai.best_error()) < m)) {
            if (!sharp && !boss())
                return NEXT_NODE;
            ai.turning_in_place() = 1;
            ai.segment_speed() = 0;
            return NEAR_AIM;
        }
        if (m <= 341) {
            ai.best_error() = e;
            return NEAR_AIM;
        }
        if (boss() && (ai.goal_distance() > ai.previous_goal_distance() || ai.goal_distance() <= 79))
            return NEXT_NODE;
        *v = mo.steering();
        return KEEP_TURNING;
    }
    if (sharp) {
        if (iabs(mo.speed()) < mul(2, st.acceleration())) {
            settle(airborne);
            return NEXT_NODE;
        }
        if (!airborne)
            mo.speed() = kx5_angle_step(mo.speed(), 0, 9);
        settle(airborne);
        *v = mo.steering();
        return KEEP_TURNING;
    }
    if (boss()) {
        const int32_t step = mul(ticks, 170);
        const int32_t before = sub(mo.heading(), mo.travel_heading());
        mo.travel_heading() = before < 1 ? sub(mo.travel_heading(), step) : add(mo.travel_heading(), step);
        const int32_t after = sub(mo.heading(), mo.travel_heading());
        if ((before < 1) != (after < 1))
            snapshot();
        mo.steering() = mo.steering() / 2;
        settle(airborne);
        if ((before < 1) != (after < 1))
            return NEXT_NODE;
        *v = mo.steering();
        return KEEP_TURNING;
    }
    if (!airborne)
        settle(airborne);
    return NEXT_NODE;
}

// The car takes its next node; a sharp turn leaves at its sharp speed.
void update::take_next_node(bool sharp)
{
    slot_car<aic::ADVANCE_NODE>();
    if (sharp)
        mo.speed() = int16_t(st.acceleration());
    if (!controls.heading_free())
        snapshot();
}

// The turn key toward the aim, or neither key when the car is near the aim
// and already drifts at its limit.
void update::turn_keys(aim_plan plan, int32_t e, int32_t m, int32_t v)
{
    bool near = false, judged = true;
    if (plan == NEAR_AIM)
        near = m >= mul(2, iabs(mo.steering())) ? m < 57 : true;
    else if (m < mul(2, iabs(v)))
        near = true;
    else if (m < 1025)
        near = m < 57;
    else
        judged = false;
    if (judged) {
        if (m < 170)
            ai.aim_steering() = 0;
        if (iabs(mo.rates()[2]) >= ai.drift_limit() && near) {
            inputs.steer_left() = 0;
            inputs.steer_right() = 0;
            return;
        }
    }
    (e < 1 ? inputs.steer_right() : inputs.steer_left()) = 1;
}

// A sharp-turning car or the boss brakes into the turn (with the inputs that
// go with each turn key); others snapshot their controls.
void update::turn_inputs(bool sharp)
{
    if (!sharp && !boss()) {
        if (!controls.heading_free())
            snapshot();
        return;
    }
    inputs.steering_boost() = 1;
    ai.travel_rate_byte() = 0;
    if (inputs.steer_right())
        inputs.byte(0) = 1;
    if (inputs.steer_left())
        inputs.byte(1) = 1;
}

// The turn rate: held to half the aim error, or, while it steers at its aim
// point, the rate that brings the heading round to it (the aim point given up
// when that is more than a frame's turn).
void update::turn_rate(int32_t e)
{
    if (!ai.aim_steering() || controls.a_wheel_airborne()) {
        const int32_t lim = iabs(e / 2);
        const int32_t tr = mo.steering();
        mo.steering() = tr > lim ? lim : tr < -lim ? -lim : tr;
        return;
    }
    const int32_t bp = bearing(sub(ai.aim_point()[0], mo.x()), sub(ai.aim_point()[1], mo.y()));
    const int32_t nb = ai.next_bearing();
    const int32_t q = kx5_angle_wrapped(sub(nb, bp));
    const int32_t k = quot(mul(q, 100), ai.aim_span());
    const int32_t f = kx5_angle_wrapped(sub(nb, ai.heading_copy()));
    const int32_t tgt = sub(nb, quot(mul(f, k), 100));
    const int32_t g = kx5_angle_wrapped(sub(tgt, mo.heading()));
    if (iabs(g) > mul(ticks, 79)) {
        ai.aim_steering() = 0;
    } else {
        const int32_t lim = st.lock();
        mo.steering() = g > lim ? lim : g < -lim ? -lim : g;
        mo.heading() = kx5_angle_wrapped(mo.heading());
    }
}

void update::reaim()
{
    if (ai.boss_jumping() && call<aic::VEHICLES_STOP>() == 0)
        ai.boss_jumping() = 0;
    if (ai.forced_route() && ai.current_node() == ai.forced_node()) {
        ambush();
        final_inputs();
        return;
    }
    const int32_t a = aim_bearing();
    const int32_t e = kx5_angle_wrapped(sub(mo.heading(), a));
    const int32_t m = iabs(e);
    const bool sharp = ai.sharp_turn() != 0;
    const bool airborne = controls.all_wheels_airborne();
    int32_t v = 0;
    const aim_plan plan = turn_plan(e, m, sharp, airborne, &v);
    if (plan == NEXT_NODE) {
        take_next_node(sharp);
    } else {
        turn_keys(plan, e, m, v);
        turn_inputs(sharp);
        turn_rate(e);
    }
    if (!ai.turning_in_place() && mo.speed() < ai.frame_segment_speed() && !sharp) {
        inputs.accelerate() = 1;
        inputs.brake() = 0;
    }
    final_inputs();
}

void update::ambush()
{
    const int32_t d = ai.target_distance();
    const int32_t limit = st.lock();
    const int32_t k = quot(mul(iabs(mo.steering()), 341), limit);
    if (d > 5600 || ai.segment_timer() > 420) {
        const ai_target_ref t = target();
        const guest::ref<uint8_t> last = t.stats().last_attacker();
        if (last != uint8_t(ai.object_slot())) {
            const int32_t e = kx5_angle_wrapped(sub(mo.heading(), ai.next_node_bearing()));
            if (e < -k) {
                inputs.steer_right() = 1;
            } else if (e > k) {
                inputs.steer_left() = 1;
            } else {
                ai.melee_ambush() = 0;
                ai.forced_route() = 0;
            }
            if (ai.segment_timer() > 600) {
                ai.melee_ambush() = 0;
                ai.forced_route() = 0;
            }
            inputs.brake() = 1;
        } else {
            ai.segment_timer() = 0;
            last = 255;
        }
        return;
    }
    if (iabs(mo.speed()) >= st.acceleration()) {
        if (mul(quot(mul(ai.goal_distance(), st.braking()), mo.speed()), 32) < mo.speed())
            inputs.brake() = 1;
        return;
    }
    inputs.brake() = 1;
    if (!ai.boss_jumping()) {
        const int32_t e = kx5_angle_wrapped(sub(mo.heading(), ai.target_direction()));
        if (e < -k) {
            inputs.steer_right() = 1;
            if (d <= 3200)
                return;
        } else if (e > k) {
            inputs.steer_left() = 1;
        }
    }
    if (d <= 3200)
        return;
    if (wb.fire_timer() > add(mul(sub(8, event()), 60), 120)) {
        int32_t choice = 0;
        if (event() == 8 || ai.type() == TYPE_32) {
            if (ai.boss_jumping()) {
                choice = 6;
                if (d < 4000 && (draw() & 1))
                    choice = 2;
            } else if ((draw() & 5) == 1) {
                choice = 5;
            } else {
                choice = (draw() & 1) + 1;
            }
        }
        wb.selected_slot() = choice;
        inputs.slot_fire() = 1;
        wb.fire_timer() = 0;
        wb.special_cooldown() = 0;
    } else {
        wb.fire_timer() += ticks;
    }
}

void update::final_inputs()
{
    if (controls.a_wheel_airborne()) {
        inputs.steer_right() = 0;
        inputs.steer_left() = 0;
    }
    controls.steered() = inputs.steer_right() || inputs.steer_left();
    if (controls.timed())
        inputs.brake() = 1;
    if (controls.timed() || controls.rolling()) {
        inputs.accelerate() = 0;
        inputs.reverse() = 0;
    }
    if (controls.inputs_blocked()) {
        inputs.turbo() = 0;
        inputs.accelerate() = 0;
    }
    bool wanted = inputs.turbo();
    if (!wanted && int32_t(call<aic::DIFFICULTY>()) > 0 && mo.speed() > st.reverse_limit_tick())
        wanted = true;
    if (wanted && mul(st.top_speed(), 3) / 4 < int32_t(call<aic::TYPE_TOP_SPEED>(uint32_t(int32_t(ai.type())))))
        wanted = false;
    const uint32_t registry = uint32_t(add(ai.type(), 6));
    if (wanted && !controls.light_on()) {
        controls.light_on() = 1;
        call<aic::REGISTRY_STEP>(registry, 0, 1);
    } else if (!wanted && controls.light_on()) {
        controls.light_on() = 0;
        call<aic::REGISTRY_STEP>(registry, 0, 0);
    }
    call<aic::DRIVE_INPUT>(car, 0);
}

void update::physics()
{
    call<aic::WHEELS_PLACE>(car, 0);
    call<aic::TERRAIN_STEP>(car, 0);
    call<aic::PROBE_LATCH>(car, 0);
    if (controls.grabbing())
        call<aic::CRUSH_CONTACT>(car, 0);
    call<aic::BODY_SWAY>(car, 0);
    call<aic::DRIVE>(car, 0);
    if (controls.wrecked() && st.state() != 4)
        call<aic::WRECK_UPDATE>(car, 0);

    if (boss()) {
        const ai_target_ref t = target();
        if (ai.range_flags()[5] && t.motion().speed() < st.acceleration_10()) {
            call<aic::SET_TOP_SPEED>(st.address(), 25);
            controls.top_speed_pinned() = 1;
            // Zero ticks skips the check rather than divide by them.
            if (ai.stuck() < 1 && ticks != 0 && quot(mul(mo.speed() / 32, 100), mul(ticks, 19)) < 30) {
                bool low = false;
                for (int w = 0; w < 4; w++)
                    low = low || ai.probe_contact(w) < 16;
                if (low) {
                    if (t.motion().y() > -9760)
                        mo.heading() = kx5_angle_interp(mo.heading(), ai.target_direction(), 3);
                } else {
                    call<aic::SPIN_HIT>(car, 0, 11, 1);
                }
            }
        } else {
            controls.top_speed_pinned() = 0;
        }
    }
    call<aic::PARTS_SPIN>(uint32_t(int32_t(ai.type())), uint32_t(int32_t(mo.speed())));

    const slam_record slam{rec.slam_state()};
    if (slam) {
        if (!slam.active()) {
            if (slam.held()) {
                call<aic::SPIN_OUT_BY_ID>(uint32_t(int32_t(slam.target())), uint32_t(mo.heading()), 1);
                slam.held() = 0;
                slam.target() = -1;
            }
        } else if (!slam.swing()) {
            if (!slam.grab())
                slam.active() = 0;
            else
                call<aic::SLAM_GRAB>(car, 0);
        } else {
            call<aic::SLAM_SWING>(car, 0);
        }
    }
    if (ai.active()) {
        call<aic::ORIENT>(car, 0);
        call<aic::MOVE>(car, 0);
    } else {
        mo.height() = add(mo.height(), st.ride_height());
    }
    // The difference is not wrapped: crossing the wrap point adds nearly a whole turn.
    ai.turn_sum() += iabs(sub(h0, mo.heading()));

    if (!controls.below_floor()) {
        if (mo.height() < int32_t(call<aic::OOB_LOW>(car, 0)))
            controls.below_floor() = 1;
    } else if (mo.height() < int32_t(call<aic::OOB_BACK>())) {
        st.health() = -1;
    } else if (mo.height() > int32_t(call<aic::OOB_LOW>(car, 0))) {
        controls.below_floor() = 0;
    }
    call<aic::BODY_POSE>(car, 0);
    if (st.setup_request() != 0) {
        call<aic::CAR_START>(car, uint32_t(int32_t(ai.type())), 1);
        st.setup_request() = 0;
    }
    call<aic::SLIDE_CHECK>(car, 0);
    call<aic::SKID_SMOKE>(car, 0);
}

} // namespace

void ai_car_update(const ai_car_callbacks* cb, uint32_t car)
{
    update u{cb, ai_car(car), int32_t(kx5_frame_ticks60())};
    if (u.controls.wrecked() && u.st.state() == 4)
        return;
    if (u.ai.replace_request()) {
        u.ai.placement_node() = int32_t(u.call<aic::NEAREST_NODE>(car, 0));
        u.slot_car<aic::PLACE_ON_NODE>();
        u.ai.replace_request() = 0;
    }
    u.h0 = u.mo.heading();
    u.call<aic::STATS_DERIVE>(u.st.address());
    u.frame_rate();
    if (u.controls.timed()) {
        u.st.timed_countdown() -= u.ticks;
        if (u.st.timed_countdown() <= 0) {
            u.controls.timed() = 0;
            if (u.st.pending_state() == 1) {
                u.call<aic::FREEZE_STATE>(uint32_t(u.ai.type()), 3);
                u.st.pending_state() = 0;
            }
        }
    }
    u.controls.human_frame() = 0;
    u.ai.contact_218() = 0;
    if (u.controls.wrecked())
        u.ai.target_distance() = 0;
    else if (u.ai.active())
        u.perceive();
    u.drive();
    u.physics();
}
