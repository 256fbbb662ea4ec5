/*
 * Takes one human car through one frame, working directly on its record. car_player_update builds
 * a frame, which binds views of the record's blocks and reads the tick count once; run then fixes
 * the order of rates and timers, input, steering losses, ground and slam effects, movement, bounds
 * and rewards. The steps pass results on through the record, so a heading freed early in the frame
 * changes what later steps do. Outside work goes through the ops table, where null callbacks are
 * skipped.
 */
#include "game/cars/player_car_frame.h"

#include "game/cars/car_record.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t MSG_RECHARGE = 34;

struct frame {
    uint32_t car;
    const car_player_ops* o;
    // These initializers read members declared above them, h from car and the blocks from c, so
    // the declaration order must stay.
    human_car h{car};
    car_record c = h;
    motion_block M = c.motion();
    stats_block S = c.stats();
    control_bytes ctl = c.controls();
    input_bytes inp = c.inputs();
    int32_t t = int16_t(kx5_frame_ticks60());

    uint32_t type() const { return h.type(); }
    wheel_probe wheel(int k) const { return c.wheel(k); }
    void op(car_op f) const
    {
        if (f)
            f(o->user, car);
    }
    template <uint32_t A, int... C, class... W>
        requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
    void step(game_fn<A, C...> f, W... words) const
    {
        const auto w = game_args(f, words...);
        if (o->step)
            o->step(o->user, A, w.data(), w.count);
    }
    void snapshot() const { step(gf::car_snapshot, M.address(), ctl.address()); }
    void message() const
    {
        if (o->message)
            o->message(o->user, MSG_RECHARGE);
    }

    void rescale_to_frame_rate() const;
    void timed_state() const;
    void grip(int32_t v) const;
    void drift(int32_t v) const;
    void slam() const;
    void out_of_bounds() const;
    void recharge() const;
    void heal_point() const;
    void run() const;
};

// Scales three motion values by the new rate over the old: a speed of 100 stored at 30 becomes 200
// at 60. Storing the new rate last stops the next frame from scaling again.
void frame::rescale_to_frame_rate() const
{
    const int32_t now = kx5_frame_fps();
    const int32_t old = S.fps();
    // A rate of 0 scales nothing; the values keep the old rate's size.
    if (now == old || old == 0)
        return;
    // Halving the rate halves them, as the game plays it.
    for (const auto& at : {M.speed(), M.steering(), M.rates()[2]})
        at = int16_t(int64_t(at) * now / old);
    S.fps() = int16_t(now);
}

// Ends the timed state once the countdown falls below 1, so 2 left minus 3 ticks ends it now. In a
// net game a car outside slot 0 keeps its pending state.
void frame::timed_state() const
{
    if (!ctl.timed())
        return;
    const int32_t left = S.timed_countdown() - t;
    S.timed_countdown() = int16_t(left);
    if (int16_t(left) >= 1)
        return;
    ctl.timed() = 0;
    if (S.pending_state() == 1 && (o->net == 0 || h.slot() == 0)) {
        if (o->freeze_state)
            o->freeze_state(o->user, type(), 3);
        S.pending_state() = 0;
    }
}

// Runs while the heading is held. A fast turn, or speed combined with a turn rate beyond
// lock_half, frees the heading, and drift takes over on a later frame; otherwise the snapshot is
// renewed and the speed read again.
void frame::grip(int32_t v) const
{
    if (inp.fast_turn() || (std::abs(v) > S.speed_step_ticks()[0] && std::abs(int32_t(M.rates()[2])) > S.lock_half())) {
        ctl.heading_free() = 1;
        M.travel_rates()[2] = 0;
    } else {
        snapshot();
        v = M.speed();
    }
    int64_t u = S.lock();
    if (inp.sharp_right() || inp.sharp_left())
        u *= S.steering_multiplier();
    if (std::abs(v) > S.speed_step_ticks()[0]) {
        // Moves the limit from lock toward turn_rate_5 as speed rises: 100 and 40 at half of top
        // give 70. Including v keeps the forward ratio at one or less.
        const int64_t top = std::max<int64_t>(S.top_speed_tick(), v);
        if (top != 0)
            u = u - (u - S.turn_rate_5()) * std::abs(v) / top;
    }
    if (u < std::abs(int32_t(M.steering()))) {
        const int16_t brake = int16_t(S.braking());
        if (v > 0)
            M.speed() = int16_t(v - brake);
        else if (v < 0)
            M.speed() = int16_t(v + brake);
    }
}

void frame::drift(int32_t v) const
{
    if (c.contact().soft_push() && !ctl.heading_snapshot()) {
        if (std::abs(v) < S.acceleration())
            snapshot();
        return;
    }
    const bool air0 = wheel(0).airborne() != 0, air1 = wheel(1).airborne() != 0;
    // With wheels 0 and 1 both up there is no loss; with one up, odd frames are skipped.
    if ((air0 && air1) || ((o->frame_counter & 1) && (air0 || air1)))
        return;
    if (inp.fast_turn()) {
        ctl.heading_free() = 1;
        M.travel_rates()[2] = 0;
    }
    if (ctl.light_on() || !ctl.a_wheel_airborne())
        step(gf::car_heading_follow, car, 1);
    int32_t d = int32_t(uint32_t(int32_t(M.heading())) - uint32_t(int32_t(M.travel_heading())));
    kx5_angle_wrap32(&d);
    d = d < 0 ? -d : d;
    const int64_t m = S.braking();
    // With braking 12 the loss is 8 below 682, 9 below 1024 and 12 up to 1421; past that it is 36
    // with turbo, 24 on throttle and 18 otherwise.
    int64_t drift;
    if (d < 682)
        drift = 2 * m / 3;
    else if (d < 1024)
        drift = 3 * m / 4;
    else if (d <= 1421)
        drift = m;
    else if (inp.turbo())
        drift = 3 * m;
    else if (ctl.throttle())
        drift = 2 * m;
    else
        drift = 3 * m / 2;
    // Wheel 0's vertical movement raises the loss. With w 64, braking 12 and speed 256, k is 6; if
    // the least grounded wheel has been down for two frames, k becomes 6 * 5 / 2 = 15.
    if (!ctl.a_wheel_airborne() && v != 0) {
        const int64_t w = (int64_t(wheel(0).vertical_speed()) * t) & ~int64_t(31);
        if (w > 0) {
            int64_t k = std::clamp<int64_t>(w * m * 2 / std::abs(v), -drift, drift);
            int32_t ground = wheel(0).ground_ticks();
            for (int i = 1; i < 4; i++)
                ground = std::min<int32_t>(ground, wheel(i).ground_ticks());
            const int32_t e = t != 0 ? ground / t : 0;
            if (e >= 1 && e <= 4)
                k = k * 5 / e;
            drift += k;
        }
    }
    const int32_t before = v;
    // The loss may carry speed across zero: 5 with a loss of 8 becomes -3, and that change of sign
    // renews the snapshot.
    v = v == 0 ? int32_t(drift) : v < 0 ? int32_t(v + drift) : int32_t(v - drift);
    M.speed() = int16_t(v);
    if ((before <= 0 && v > 0) || (before > 0 && v < 0))
        snapshot();
}

// Byte 7, with byte 0 clear, asks for one spin-out of the little-endian id in bytes 14 and 15.
// Clearing it and setting the id to -1 keeps the next frame from repeating it.
void frame::slam() const
{
    const uint32_t at = c.slam_state();
    if (at == 0 || !o->object)
        return;
    uint8_t* r = o->object(o->user, at, 16);
    if (!r)
        return;
    if (r[0] == 0 && r[7] != 0) {
        const int16_t id = int16_t(r[14] | r[15] << 8);
        if (o->spin_out)
            o->spin_out(o->user, id, int16_t(M.heading()));
        r[7] = 0;
        r[14] = r[15] = 0xff;
    }
    if (r[0] != 0) {
        if (r[1])
            op(o->slam_swing);
        if (r[2])
            op(o->slam_grab);
    }
}

// Works in two stages: a fresh fall sets below_floor, and a later frame that still finds the car
// low sets health to -1, for slot 0 alone. Event type 6 trips below 3840 but recovers above it, so
// a car exactly on the edge keeps its flag.
void frame::out_of_bounds() const
{
    const uint8_t e = o->event_type;
    const int32_t z = M.height(), y = M.y();
    const bool local = h.slot() == 0;
    const bool high_floor = e == 5 || e == 12;
    bool fallen = ctl.below_floor() != 0;
    if (!fallen) {
        if (e == 8)
            fallen = z < 0 && (y < -13920 || z < -8000);
        else
            fallen = z < (high_floor ? 6000 : e == 6 ? 3840 : -8000);
    } else if (e == 8) {
        if (z >= -800) {
            if (z >= 0 || y >= -13920)
                fallen = false;
        } else if (local) {
            S.health() = -1;
        } else if (y >= -13920 && z > -8000) {
            fallen = false;
        }
    } else if (z < 80) {
        if (local)
            S.health() = -1;
        else if (!high_floor && e != 6 && z > -8000)
            fallen = false;
    } else {
        fallen = e == 6 ? z <= 3840 : high_floor ? z <= 6000 : false;
    }
    ctl.below_floor() = fallen ? 1 : 0;
}

// The sign of reward_timer tells where the car is: up on the moving surface, down off it. Stepping
// off at 200 with 2 ticks gives -2, so progress is lost; passing -3600 clears reward_count.
void frame::recharge() const
{
    int32_t a = S.reward_timer();
    if (!ctl.on_moving_surface()) {
        a = std::min(a, 0) - t;
        if (a < -3600) {
            S.reward_count() = 0;
            a = 0;
        }
        S.reward_timer() = int16_t(a);
        return;
    }
    a = a >= 0 ? a + t : t;
    if (o->net == 0 && a >= 361) {
        const int32_t count = S.reward_count() + 1;
        S.reward_count() = int16_t(count);
        if (int16_t(count) < 5) {
            const weapon_block wb = c.weapons();
            bool paid = false;
            if (wb.full_weapons() == 0 && (wb.ammo_capacity() > wb.ammo_total() || o->camera_variant != 0)) {
                wb.slot_ammo()[wb.selected_slot()] += 1;
                ctl.rewarded() = 1;
                message();
                paid = true;
            }
            const int32_t base = S.health_base();
            const int32_t health = S.health();
            if (S.health_top_up() != 0 && health < base) {
                // With a base of 100, health 97 becomes 100 and sends the message unless
                // ammunition already did, while 90 becomes 95 silently.
                if (health + 5 > base) {
                    S.health() = base;
                    if (!paid) {
                        message();
                        ctl.rewarded() = 1;
                    }
                } else {
                    S.health() = health + 5;
                }
            }
        }
        a = 0;
    }
    S.reward_timer() = int16_t(a);
}

// Heals once until heal_used is cleared, and needs a full stop. Both edges count: event type 3
// accepts x from -2768 to -2704.
void frame::heal_point() const
{
    if (S.heal_used() || M.speed() != 0)
        return;
    const car_heal_square q = car_heal_square_of(o->event_type);
    const int32_t x = M.x(), y = M.y();
    if (x >= q.x && x <= q.x + 64 && y >= q.y && y <= q.y + 64) {
        S.heal_used() = 1;
        S.health() = S.health_base();
    }
}

void frame::run() const
{
    step(gf::car_stats_derive, S.address());
    rescale_to_frame_rate();
    ctl.human_frame() = 0;
    c.contact().ground_event() = 0;
    timed_state();
    // Taken before the input callback, so speed_change covers input and grip or drift but not the
    // later callbacks.
    const int32_t v_start = M.speed();
    op(o->drive_input);
    const int32_t v = M.speed();
    if (!ctl.heading_free())
        grip(v);
    else
        drift(v);
    h.speed_change() = M.speed() - v_start;
    op(o->wheels_place);
    op(o->terrain);
    step(gf::car_probe_latch, car, 1);
    if (ctl.grabbing())
        op(o->crush_contact);
    op(o->body_sway);
    slam();
    op(o->drive);
    if (ctl.wrecked() && S.state() != 4)
        op(o->wreck);
    if (o->parts_spin)
        o->parts_spin(o->user, type(), M.speed());
    // Renewed because the callbacks since grip may have changed the motion; car_orient and
    // car_move follow.
    if (!ctl.heading_free())
        snapshot();
    step(gf::car_orient, car, 1);
    step(gf::car_move, car, 1);
    out_of_bounds();
    op(o->body_pose);
    op(o->boss);
    step(gf::car_slide_check, car, 1);
    op(o->skid_smoke);
    if (S.setup_request() != 0) {
        if (o->setup)
            o->setup(o->user, car, type());
        // Cleared after the callback, so one request runs setup once.
        S.setup_request() = 0;
    }
    recharge();
    heal_point();
}

} // namespace

car_heal_square car_heal_square_of(uint8_t event_type)
{
    static const car_heal_square SQUARES[12] = {{10800, 2000}, {8104, 3464},   {-2320, -984}, {-2768, -3008},
                                                {168, 11760},  {192, 800},     {14824, -2704}, {-1168, -6200},
                                                {-2720, 2656}, {10800, 2000}, {800, -2672},  {22624, 11584}};
    return SQUARES[event_type < 12 ? event_type : 0];
}

void car_player_update(uint32_t car, const car_player_ops* ops)
{
    const frame f{car, ops};
    f.run();
}
