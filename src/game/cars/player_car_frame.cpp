#include "game/cars/player_car_frame.h"

#include "game/cars/car.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/guest_mem.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t REC_SPEED_CHANGE = 140, REC_GROUND_EVENT = 554, REC_HIT_REACTION = 545, REC_HEALTH = 472;
constexpr uint32_t S_HEAL_USED = 1, S_TIMED = 26, S_PENDING = 28, S_LOCK = 100, S_HALF_LOCK = 102, S_LOCK_MUL = 110,
                   S_LOCK_FAST = 112, S_REWARD_TIMER = 146, S_REWARD_COUNT = 148, S_TOP_UP = 164, S_GRIP_SPEED = 176,
                   S_TOP_SPEED = 180, S_FREE_SPEED = 188, S_BRAKE = 200;
constexpr uint32_t C_WRECK = 0, C_FREE = 1, C_AIRBORNE = 11, C_TIMED = 13, C_PAID = 19, C_CRUSH = 20,
                   C_HIT_TURN = 25, C_FOLLOW = 28, C_FALLEN = 31, C_MOVING_SURFACE = 37;
constexpr uint32_t W_KIND = 0, W_SLOT = 13, W_AMMO = 14, W_LIMIT = 34, W_HELD = 36;
constexpr uint32_t PROBE_AIRBORNE = 1, PROBE_VSPEED = 20, PROBE_GROUND_TICKS = 40;
constexpr int32_t MSG_RECHARGE = 34;

int16_t s16(uint32_t a) { return int16_t(g_rd16(a)); }
int32_t s32(uint32_t a) { return int32_t(g_rd32(a)); }
void w16(uint32_t a, int32_t v) { g_wr16(a, uint16_t(v)); }
void w32(uint32_t a, int32_t v) { g_wr32(a, uint32_t(v)); }

struct frame {
    uint32_t car;
    const car_player_ops* o;
    uint32_t M = car_block_at(car, true, CAR_MOTION);
    uint32_t S = car_block_at(car, true, CAR_STATS);
    uint32_t ctl = car_block_at(car, true, CAR_CONTROLS);
    uint32_t inp = car_block_at(car, true, CAR_INPUTS);
    int32_t t = int16_t(kx5_frame_ticks60());

    uint32_t type() const { return g_rd16(car + car_type_at(true)); }
    uint32_t wheel(int k) const { return car_block_at(car, true, CAR_PROBES) + 24 + 72 * uint32_t(k); }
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
    void snapshot() const { step(gf::car_snapshot, M, ctl); }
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

void frame::rescale_to_frame_rate() const
{
    const int32_t now = kx5_frame_fps();
    const int32_t old = s16(S + car_stats::FPS);
    // A rate of 0 scales nothing; the values keep the old rate's size.
    if (now == old || old == 0)
        return;
    // Halving the rate halves them, as the game plays it.
    for (uint32_t at : {M + car_motion::VELOCITY + 2, M + car_motion::STEERING, M + car_motion::RATES + 4})
        w16(at, int32_t(int64_t(s16(at)) * now / old));
    w16(S + car_stats::FPS, now);
}

void frame::timed_state() const
{
    if (!g_rd8(ctl + C_TIMED))
        return;
    const int32_t left = s16(S + S_TIMED) - t;
    w16(S + S_TIMED, left);
    if (int16_t(left) >= 1)
        return;
    g_wr8(ctl + C_TIMED, 0);
    if (s16(S + S_PENDING) == 1 && (o->net == 0 || s16(car + car_field::SLOT) == 0)) {
        if (o->freeze_state)
            o->freeze_state(o->user, type(), 3);
        w16(S + S_PENDING, 0);
    }
}

void frame::grip(int32_t v) const
{
    if (g_rd8(inp + 6) || (std::abs(v) > s32(S + S_FREE_SPEED) && std::abs(s16(M + car_motion::RATES + 4)) > s16(S + S_HALF_LOCK))) {
        g_wr8(ctl + C_FREE, 1);
        w32(M + car_motion::TRAVEL_RATES + 8, 0);
    } else {
        snapshot();
        v = s16(M + car_motion::VELOCITY + 2);
    }
    int64_t u = s16(S + S_LOCK);
    if (g_rd8(inp + 0) || g_rd8(inp + 1))
        u *= s16(S + S_LOCK_MUL);
    if (std::abs(v) > s32(S + S_FREE_SPEED)) {
        const int64_t top = std::max<int64_t>(s32(S + S_TOP_SPEED), v);
        if (top != 0)
            u = u - (u - s16(S + S_LOCK_FAST)) * std::abs(v) / top;
    }
    if (u < std::abs(s16(M + car_motion::STEERING))) {
        const int16_t brake = int16_t(g_rd32(S + S_BRAKE));
        if (v > 0)
            w16(M + car_motion::VELOCITY + 2, v - brake);
        else if (v < 0)
            w16(M + car_motion::VELOCITY + 2, v + brake);
    }
}

void frame::drift(int32_t v) const
{
    if (g_rd8(car + REC_HIT_REACTION) && !g_rd8(ctl + C_HIT_TURN)) {
        if (std::abs(v) < s32(S + S_GRIP_SPEED))
            snapshot();
        return;
    }
    const bool air0 = g_rd8(wheel(0) + PROBE_AIRBORNE) != 0, air1 = g_rd8(wheel(1) + PROBE_AIRBORNE) != 0;
    if ((air0 && air1) || ((o->frame_counter & 1) && (air0 || air1)))
        return;
    if (g_rd8(inp + 6)) {
        g_wr8(ctl + C_FREE, 1);
        w32(M + car_motion::TRAVEL_RATES + 8, 0);
    }
    if (g_rd8(ctl + C_FOLLOW) || !g_rd8(ctl + C_AIRBORNE))
        step(gf::car_heading_follow, car, 1);
    int32_t d = int32_t(uint32_t(s32(M + car_motion::BODY_ANGLES + 8)) - uint32_t(s32(M + car_motion::TRAVEL_ANGLES + 8)));
    kx5_angle_wrap32(&d);
    d = d < 0 ? -d : d;
    const int64_t m = s32(S + S_BRAKE);
    int64_t drift;
    if (d < 682)
        drift = 2 * m / 3;
    else if (d < 1024)
        drift = 3 * m / 4;
    else if (d <= 1421)
        drift = m;
    else if (g_rd8(inp + 3))
        drift = 3 * m;
    else if (g_rd8(ctl + 4))
        drift = 2 * m;
    else
        drift = 3 * m / 2;
    if (!g_rd8(ctl + C_AIRBORNE) && v != 0) {
        const int64_t w = (int64_t(s16(wheel(0) + PROBE_VSPEED)) * t) & ~int64_t(31);
        if (w > 0) {
            int64_t k = std::clamp<int64_t>(w * m * 2 / std::abs(v), -drift, drift);
            int32_t ground = s16(wheel(0) + PROBE_GROUND_TICKS);
            for (int i = 1; i < 4; i++)
                ground = std::min<int32_t>(ground, s16(wheel(i) + PROBE_GROUND_TICKS));
            const int32_t e = t != 0 ? ground / t : 0;
            if (e >= 1 && e <= 4)
                k = k * 5 / e;
            drift += k;
        }
    }
    const int32_t before = v;
    v = v == 0 ? int32_t(drift) : v < 0 ? int32_t(v + drift) : int32_t(v - drift);
    w16(M + car_motion::VELOCITY + 2, v);
    if ((before <= 0 && v > 0) || (before > 0 && v < 0))
        snapshot();
}

void frame::slam() const
{
    const uint32_t at = g_rd32(car + car_field::SLAM_STATE);
    if (at == 0 || !o->object)
        return;
    uint8_t* r = o->object(o->user, at, 16);
    if (!r)
        return;
    if (r[0] == 0 && r[7] != 0) {
        const int16_t id = int16_t(r[14] | r[15] << 8);
        if (o->spin_out)
            o->spin_out(o->user, id, int16_t(s32(M + car_motion::BODY_ANGLES + 8)));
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

void frame::out_of_bounds() const
{
    const uint8_t e = o->event_type;
    const int32_t z = s32(M + car_motion::POSITION + 8), y = s32(M + car_motion::POSITION + 4);
    const bool local = s16(car + car_field::SLOT) == 0;
    const bool high_floor = e == 5 || e == 12;
    bool fallen = g_rd8(ctl + C_FALLEN) != 0;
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
            w32(car + REC_HEALTH, -1);
        } else if (y >= -13920 && z > -8000) {
            fallen = false;
        }
    } else if (z < 80) {
        if (local)
            w32(car + REC_HEALTH, -1);
        else if (!high_floor && e != 6 && z > -8000)
            fallen = false;
    } else {
        fallen = e == 6 ? z <= 3840 : high_floor ? z <= 6000 : false;
    }
    g_wr8(ctl + C_FALLEN, fallen ? 1 : 0);
}

void frame::recharge() const
{
    int32_t a = s16(S + S_REWARD_TIMER);
    if (!g_rd8(ctl + C_MOVING_SURFACE)) {
        a = std::min(a, 0) - t;
        if (a < -3600) {
            w16(S + S_REWARD_COUNT, 0);
            a = 0;
        }
        w16(S + S_REWARD_TIMER, a);
        return;
    }
    a = a >= 0 ? a + t : t;
    if (o->net == 0 && a >= 361) {
        const int32_t count = s16(S + S_REWARD_COUNT) + 1;
        w16(S + S_REWARD_COUNT, count);
        if (int16_t(count) < 5) {
            const uint32_t wb = car + car_weapons_at(true);
            bool paid = false;
            if (s32(wb + W_KIND) == 0 && (s16(wb + W_HELD) > s16(wb + W_LIMIT) || o->camera_variant != 0)) {
                const uint32_t ammo = wb + W_AMMO + 2 * uint32_t(g_rd8(wb + W_SLOT));
                w16(ammo, s16(ammo) + 1);
                g_wr8(ctl + C_PAID, 1);
                message();
                paid = true;
            }
            const int32_t base = s16(S + car_stats::HEALTH_BASE);
            const int32_t health = s32(car + REC_HEALTH);
            if (s32(S + S_TOP_UP) != 0 && health < base) {
                if (health + 5 > base) {
                    w32(car + REC_HEALTH, base);
                    if (!paid) {
                        message();
                        g_wr8(ctl + C_PAID, 1);
                    }
                } else {
                    w32(car + REC_HEALTH, health + 5);
                }
            }
        }
        a = 0;
    }
    w16(S + S_REWARD_TIMER, a);
}

void frame::heal_point() const
{
    if (g_rd8(S + S_HEAL_USED) || s16(M + car_motion::VELOCITY + 2) != 0)
        return;
    const car_heal_square q = car_heal_square_of(o->event_type);
    const int32_t x = s32(M + car_motion::POSITION), y = s32(M + car_motion::POSITION + 4);
    if (x >= q.x && x <= q.x + 64 && y >= q.y && y <= q.y + 64) {
        g_wr8(S + S_HEAL_USED, 1);
        w32(car + REC_HEALTH, s16(S + car_stats::HEALTH_BASE));
    }
}

void frame::run() const
{
    step(gf::car_stats_derive, S);
    rescale_to_frame_rate();
    g_wr8(ctl + 9, 0);
    w16(car + REC_GROUND_EVENT, 0);
    timed_state();
    const int32_t v_start = s16(M + car_motion::VELOCITY + 2);
    op(o->drive_input);
    const int32_t v = s16(M + car_motion::VELOCITY + 2);
    if (!g_rd8(ctl + C_FREE))
        grip(v);
    else
        drift(v);
    w16(car + REC_SPEED_CHANGE, s16(M + car_motion::VELOCITY + 2) - v_start);
    op(o->wheels_place);
    op(o->terrain);
    step(gf::car_probe_latch, car, 1);
    if (g_rd8(ctl + C_CRUSH))
        op(o->crush_contact);
    op(o->body_sway);
    slam();
    op(o->drive);
    if (g_rd8(ctl + C_WRECK) && g_rd8(S + 5) != 4)
        op(o->wreck);
    if (o->parts_spin)
        o->parts_spin(o->user, type(), s16(M + car_motion::VELOCITY + 2));
    if (!g_rd8(ctl + C_FREE))
        snapshot();
    step(gf::car_orient, car, 1);
    step(gf::car_move, car, 1);
    out_of_bounds();
    op(o->body_pose);
    op(o->boss);
    step(gf::car_slide_check, car, 1);
    op(o->skid_smoke);
    if (g_rd32(S + car_stats::SETUP_REQUEST) != 0) {
        if (o->setup)
            o->setup(o->user, car, type());
        g_wr32(S + car_stats::SETUP_REQUEST, 0);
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
