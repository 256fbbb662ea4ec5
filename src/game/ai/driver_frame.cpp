#include "game/ai/driver_frame.h"

#include "game/ai/driver_env.h"
#include "game/ai/route_following.h"
#include "game/ai/targeting.h"
#include "host/gamelib/kx5math.h"

#include <cstdlib>
#include <initializer_list>

namespace
{

using namespace ai_field;

// Fields of the record only the update uses.
constexpr uint32_t ATTACKER_SLOT = 6, MOOD_CLEAR = 14, MOOD_TIMER = 16, BEARING = 32, DIRECTION = 34,
                   PREV_DISTANCE = 44, IN_RANGE = 50, LOW_HEIGHT = 51, RAM = 58,
                   KEEP_REVERSING = 61, REVERSING = 63, QUADRANT = 200, CONTACT_A = 206, CONTACT_B = 208,
                   UNSTICK_COUNTDOWN = 210, FIELD_218 = 218, UNSTICK = 1095, CHASE_REQUEST = 1100, CLEARED_1107 = 1107,
                   MELEE_AMBUSH = 1108, REVERSE_TIMER = 1130, REPLACE = 1263, STATE = 1265, RATE = 1280,
                   FREEZE_COUNTDOWN = 1286, FREEZE_PENDING = 1288, DRIFT_LIMIT = 1372, TURN_LIMIT = 1360, WEIGHT = 1382,
                   MOOD_TABLE = 1384, STATS_1400 = 1400, PASS_CHANCE = 1404, RESPAWN = 1412, SHARP_SPEED = 1436,
                   SLOW_SPEED = 1444, FRAME_THREE_QUARTER = 1456, DECEL = 1460, TURN_RATE = 1800, DRIFT = 1820,
                   BOSS_REF = 1864, FIELD_1876 = 1876, FIRE_TIMER = 2154, RELOAD_TIMER = 2138, CHOICE = 2113,
                   SLAM = 2172;
constexpr uint32_t PROBE_CONTACT[4] = {1552, 1624, 1696, 1768};
constexpr uint32_t STATS_LAST_ATTACKER = 8, STATS_WEIGHT = 122, STATS_SLOW = 196, MOTION_HEADING = 52;

enum : int {
    IN_THROTTLE = 18, IN_BRAKE = 19, IN_TURBO = 3, IN_LEFT = 15, IN_RIGHT = 16, IN_FIRE = 27,
    CB_WRECKED = 0, CB_NO_SNAPSHOT = 1, CB_PINNED = 5, CB_STEERING = 6, CB_9 = 9, CB_NO_TURN = 11, CB_AIRBORNE = 12,
    CB_FROZEN = 13, CB_NO_THROTTLE = 18, CB_CRUSH = 20, CB_EXHAUST = 28, CB_NO_TURBO = 29, CB_BELOW = 31
};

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
    uint32_t car;
    int32_t ticks;
    int32_t h0 = 0;

    const guest_region_table* mem() const { return cb->mem; }
    int8_t b8(uint32_t f) const { return int8_t(gp_rd8(mem(), car + f)); }
    int16_t r16(uint32_t f) const { return gp_rd16(mem(), car + f); }
    int32_t r32(uint32_t f) const { return gp_rd32(mem(), car + f); }
    void w8(uint32_t f, int32_t v) const { gp_wr8(mem(), car + f, uint8_t(v)); }
    void w16(uint32_t f, int32_t v) const { gp_wr16(mem(), car + f, int16_t(v)); }
    void w32(uint32_t f, int32_t v) const { gp_wr32(mem(), car + f, v); }
    void add16(uint32_t f, int32_t v) const { w16(f, add(r16(f), v)); }
    bool ctl(int n) const { return b8(CONTROLS + uint32_t(n)) != 0; }
    void set_ctl(int n, int v) const { w8(CONTROLS + uint32_t(n), v); }
    bool in(int n) const { return b8(INPUTS + uint32_t(n)) != 0; }
    void set_in(int n, int v) const { w8(INPUTS + uint32_t(n), v); }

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
    int16_t type() const { return r16(CAR_TYPE); }
    bool boss() const { return type() == AI_BOSS_TYPE; }
    bool active() const { return b8(ACTIVE) != 0; }

    ai_target_ref target() const
    {
        uint8_t human = 0;
        const uint32_t t = call<aic::TARGET>(uint32_t(r16(INDEX)), reinterpret_cast<uintptr_t>(&human));
        return {t, human != 0};
    }
    int32_t heading() const { return r32(HEADING); }
    void set_heading(int32_t h) const { w32(HEADING, h); }
    int16_t speed() const { return r16(SPEED); }
    void set_speed(int32_t v) const { w16(SPEED, v); }
    void replan_clear() const
    {
        slot_car<aic::REPLAN>();
        w8(CHASING, 0);
        w16(SEGMENT_TIMER, 0);
        w8(AIM_STEERING, 0);
    }
    void next_segment(uint64_t node) const
    {
        call<aic::CHOOSE_NEXT>(car, node);
        slot_car<aic::UPDATE_STUCK>();
        call<aic::SEGMENT_SPEED>(car, 1);
    }
    void snapshot() const { call<aic::SNAPSHOT>(car + MOTION, car + CONTROLS); }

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
    const int32_t old = r16(RATE);
    // A zero rate keeps the stored values rather than divide by it.
    if (f == old || f == 0)
        return;
    for (uint32_t field : {SPEED, TURN_RATE, DRIFT})
        w16(field, quot(mul(r16(field), old), f));
    w16(RATE, f);
    const int32_t seg = mul(quot(mul(mul(r16(SEGMENT_SPEED), ticks), 19), 100), 32);
    w32(FRAME_SEGMENT_SPEED, quot(mul(seg, r16(SPEED_PERCENT)), 100));
}

void update::perceive()
{
    const ai_target_ref t = target();
    const int32_t dx = sub(gp_rd32(mem(), t.motion() + MOTION_X), r32(X));
    const int32_t dz = sub(gp_rd32(mem(), t.motion() + MOTION_Z), r32(Z));
    const int32_t d = int32_t(kx5_isqrt64(uint64_t(int64_t(dx) * dx) + uint64_t(int64_t(dz) * dz)));
    w32(TARGET_DISTANCE, d);
    w16(TARGET_HEIGHT, sub(int16_t(gp_rd32(mem(), t.motion() + MOTION_Y)), int16_t(r32(Y))));
    if (!b8(ZONE_ROUTING)) {
        const int32_t prev = r32(PREV_DISTANCE);
        if (d > prev) {
            add16(RECEDING, ticks);
            w16(CLOSING, 0);
        } else if (d < prev) {
            add16(CLOSING, ticks);
            w16(RECEDING, 0);
        } else {
            w16(RECEDING, 0);
            w16(CLOSING, 0);
        }
    }
    if (!ctl(CB_NO_TURN))
        w32(PREV_DISTANCE, d);
    uint8_t flags[7] = {};
    if (d < 12320 || (b8(FORCED) && r16(FORCED_NODE) > 0)) {
        const auto step = [&](int i) { return int32_t(r16(RANGE_STEPS + 2 * uint32_t(i))); };
        flags[0] = 1;
        flags[1] = r16(TARGET_HEIGHT) < 160;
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
        w8(IN_RANGE + i, flags[i]);
    slot_car<aic::GOAL_BEARING>();

    const ai_target_ref t2 = target();
    if (!ctl(CB_NO_TURN)) {
        const int32_t tx = sub(gp_rd32(mem(), t2.motion() + MOTION_X), r32(X));
        const int32_t tz = sub(gp_rd32(mem(), t2.motion() + MOTION_Z), r32(Z));
        w16(DIRECTION, kx5_angle_wrapped(bearing(tx, tz)));
    }
    const int32_t dir = r16(DIRECTION);
    const int32_t tb = kx5_angle_wrapped(int16_t(sub(dir, heading())));
    w16(BEARING, tb);
    w16(TARGET_ASPECT, kx5_angle_wrapped(sub(sub(dir, gp_rd16(mem(), t2.motion() + MOTION_HEADING)), 2048)));
    const int32_t q = iabs(tb) > 1536 ? 1 : iabs(tb) > 512 ? 3 : tb < -512 ? 2 : 0;
    w8(QUADRANT, q);

    if (!b8(FORCED)) {
        if (event() == 5 && b8(IN_RANGE + 4)) {
            const ai_target_ref m = target();
            const int32_t ty = gp_rd32(mem(), m.motion() + MOTION_Y);
            if (gp_rd16(mem(), m.motion() + MOTION_SPEED) < gp_rd16(mem(), m.stats() + STATS_SLOW) &&
                iabs(sub(ty, r32(Y))) < 80 && call<aic::MELEE_SPECIAL>(uint32_t(int32_t(type()))) == 0) {
                slot_car<aic::ROLL_ROUTE>();
                w8(MELEE_AMBUSH, 1);
                w8(FORCED, 1);
                w16(FORCED_NODE, r16(CUR_NODE));
            }
        } else {
            w8(MELEE_AMBUSH, 0);
        }
    }
    mood();
    slot_car<aic::WEAPON_CHOICE>();
}

void update::mood()
{
    const auto restart = [&](int mode, uint32_t length) {
        w8(MODE, mode);
        w16(MOOD_CLEAR, 0);
        w16(MOOD_TIMER, 0);
        if (length)
            w16(MOOD_LENGTH, r16(length));
    };
    if (b8(MODE) < 2 && r16(STATS_1400) < 0) {
        restart(2, 0);
        const int32_t r = draw();
        w16(MOOD_LENGTH, mul((r & 3) + 1, r16(MOOD_TABLE + 12)));
    }
    add16(MOOD_TIMER, ticks);
    if (r16(MOOD_TIMER) > r16(MOOD_LENGTH)) {
        int32_t p = quot(mul(r32(HEALTH), 100), r16(MAX_HEALTH));
        if (p > 100)
            p = 100;
        const auto share = [&](uint32_t full, uint32_t none) {
            return add(quot(mul(r16(full), p), 100), quot(mul(r16(none), 100 - p), 100));
        };
        const int32_t attack = share(MOOD_TABLE, MOOD_TABLE + 2);
        w16(MOOD_TABLE + 8, attack);
        const int32_t evade = share(MOOD_TABLE + 4, MOOD_TABLE + 6);
        const int32_t r = int32_t(uint32_t(draw()) % 100u);
        if (r < int16_t(attack))
            restart(1, MOOD_TABLE + 10);
        else if (r < add(int16_t(attack), evade))
            restart(2, MOOD_TABLE + 12);
        else
            restart(3, MOOD_TABLE + 14);
    } else if (b8(MODE) == 0) {
        const int32_t d = r32(TARGET_DISTANCE);
        const int32_t limit = d >= 1201 ? 0 : d > 0 ? 136000 / d : 2048;
        if (iabs(r16(TARGET_ASPECT)) < limit)
            restart(2, MOOD_TABLE + 12);
    }
}

void update::drive()
{
    call<aic::CLEAR_CONTROLS>(car + INPUTS);
    if (b8(CHASE_REQUEST) && iabs(kx5_angle_wrapped(sub(heading(), r16(DIRECTION)))) <= 511) {
        w8(CHASING, 1);
        add16(SEGMENT_TIMER, ticks);
        if (r16(SEGMENT_TIMER) > 300) {
            w8(CHASE_REQUEST, 0);
            slot_car<aic::REPLAN>();
            w8(CHASING, 0);
            w8(AIM_STEERING, 0);
            w16(SEGMENT_TIMER, 0);
        }
    }
    if (active() && !ctl(CB_WRECKED))
        add16(SEGMENT_TIMER, ticks);

    const int32_t t = r16(SEGMENT_TIMER);
    const int32_t s = r16(TURN_SUM);
    if (b8(CHASING)) {
        if (t > 3000)
            w8(GIVING_UP, 1);
    } else if ((b8(FORCED) && t > 3000) || (!b8(FORCED) && t > 600)) {
        w8(GIVING_UP, 1);
    }
    if (s > SPIN_LIMIT) {
        if (b8(CHASING)) {
            replan_clear();
        } else {
            w8(GIVING_UP, 1);
            w16(GIVE_UP_TIMER, 180);
        }
    }
    if (b8(GIVING_UP)) {
        add16(GIVE_UP_TIMER, ticks);
        if (r16(GIVE_UP_TIMER) > 180 || r16(TURN_SUM) > SPIN_LIMIT || r16(STUCK) >= 4 || b8(REVERSING)) {
            slot_car<aic::REPLAN>();
            w8(REVERSING, 0);
        }
    }
    if (b8(UNSTICK))
        unstick();
    else if (active() && !ctl(CB_WRECKED))
        follow();
}

void update::unstick()
{
    if (ctl(CB_WRECKED)) {
        w8(REVERSING, 0);
        w16(REVERSE_TIMER, 30);
    }
    call<aic::PASS_LANE>(car, 0);
    const int32_t decel = r32(DECEL);
    const auto toward_zero = [&](int32_t step) {
        const int32_t v = speed();
        if (v > 0)
            set_speed(v > step ? sub(v, step) : 0);
        else if (v < 0)
            set_speed(-v > step ? add(v, step) : 0);
    };
    if (ctl(CB_FROZEN)) {
        const int32_t v = speed();
        const int32_t step = int16_t(decel);
        if (v == 0) {
            if (ctl(CB_NO_SNAPSHOT))
                snapshot();
        } else if ((v > 0 && v - step <= 0) || (v < 0 && v + step >= 0)) {
            set_speed(0);
            snapshot();
        } else {
            set_speed(v > 0 ? v - step : v + step);
        }
        return;
    }
    if (!b8(REVERSING)) {
        if (r32(WORLD_MARK) == 0)
            add16(UNSTICK_COUNTDOWN, -ticks);
        set_heading(kx5_angle_interp(heading(), r16(GOAL_BEARING), 3));
        const int16_t zone = r16(ZONE);
        const bool keep_in = zone >= 0 && zone < zone_table::ZONES &&
                             gp_rd8(mem(), cb->zones + zone_table::KEEP_IN + uint32_t(zone)) != 0;
        if ((r16(UNSTICK_COUNTDOWN) < 31 && !keep_in) || speed() == 0) {
            snapshot();
            w16(CONTACT_A, 0);
            w8(CONTACT_B, 0);
            w16(UNSTICK_COUNTDOWN, 0);
            w8(REVERSING, b8(KEEP_REVERSING));
            if (!b8(KEEP_REVERSING))
                w8(UNSTICK, 0);
            slot_car<aic::REPLAN>();
        } else {
            toward_zero(call<aic::NEAR_ZONE_EDGE>(car) == 0 ? decel / 3 : decel);
        }
        return;
    }
    add16(REVERSE_TIMER, ticks);
    snapshot();
    set_speed(kx5_angle_step(speed(), mul(mul(ticks, -760) / 100, 32), 3));
    slot_car<aic::GOAL2_BEARING>();
    set_heading(kx5_angle_interp(heading(), r16(NEXT_NODE_BEARING), 3));
    if (r16(REVERSE_TIMER) > 30) {
        w8(REVERSING, 0);
        w16(REVERSE_TIMER, 0);
        set_speed(0);
        w8(UNSTICK, 0);
    }
}

void update::follow()
{
    const int32_t d = r32(TARGET_DISTANCE);
    if (b8(CHASING)) {
        w8(AIM_STEERING, 0);
        w16(CUR_LOOK, d);
        w32(LOOK_LEFT, d);
        w32(GOAL_DISTANCE, mul(2, d));
        w32(PREV_GOAL_DISTANCE, mul(2, d));
        w16(NEXT_BEARING, r16(DIRECTION));
        w16(GOAL_BEARING, r16(DIRECTION));
    }
    if (b8(IN_RANGE + 5) && iabs(kx5_angle_wrapped(sub(heading(), r16(DIRECTION)))) < 56 &&
        r16(FIRE_TIMER) > add(mul(sub(8, event()), 60), 180)) {
        set_in(IN_FIRE, 1);
        w16(RELOAD_TIMER, 0);
    }
    if (b8(FORCED) && r16(FORCED_NODE) > 0) {
        const ai_target_ref t = target();
        const int32_t cur = r16(CUR_NODE);
        const int32_t zone = cur >= 0 ? gp_rd8(mem(), cb->nodes + route_node::SIZE * uint32_t(cur) + route_node::ZONE) : 0;
        const int32_t tz = gp_rd16(mem(), t.zone());
        if (zone >= 0 && zone < zone_table::ZONES && tz >= 0 && tz < zone_table::ZONES) {
            const int8_t forced = int8_t(gp_rd8(mem(), cb->zones + zone_table::FORCED + uint32_t(zone * 35 + tz)));
            if (forced != r16(FORCED_NODE) && !b8(MELEE_AMBUSH))
                w8(FORCED, 0);
        }
    }
    if (b8(REAIM))
        reaim();
    else
        segment();
}

void update::segment()
{
    if (!ctl(CB_NO_SNAPSHOT))
        snapshot();
    const int32_t seg = r32(FRAME_SEGMENT_SPEED);
    if (r32(LOOK_LEFT) == 0) {
        int32_t look = r16(NEXT_LOOK);
        if (speed() < seg) {
            look = quot(mul(speed(), r16(NEXT_LOOK)), seg);
            if (look < 160)
                look = 160;
        }
        w16(CUR_LOOK, look);
    }
    const int32_t g = r32(GOAL_DISTANCE);
    if (g > r32(PREV_GOAL_DISTANCE) && !b8(SHARP_TURN)) {
        w8(GOAL_PASSED, 1);
        w8(CHASING, 0);
    }
    if (b8(GOAL_PASSED)) {
        w8(FIELD_1876, 0);
        set_in(IN_THROTTLE, 0);
        set_in(IN_BRAKE, 1);
        if (speed() < r32(SLOW_SPEED)) {
            w32(PREV_GOAL_DISTANCE, g);
            set_speed(speed() / 2);
            set_heading(kx5_angle_interp(heading(), r16(GOAL_BEARING), 3));
            if (iabs(kx5_angle_wrapped(sub(heading(), r16(GOAL_BEARING)))) <= 55) {
                snapshot();
                w8(GOAL_PASSED, 0);
            }
        }
    } else if (g < r16(CUR_LOOK)) {
        if (r32(LOOK_LEFT) == 0) {
            slot_car<aic::ROLL_ROUTE>();
            if (!b8(SHARP_TURN) && (call<aic::SINGLEPLAYER>() == 0 || r16(CUR_CLASS) < 2))
                slot_car<aic::AIM_POINT>();
        } else {
            next_segment(uint32_t(-1));
            w32(LOOK_LEFT, 0);
        }
    } else {
        if (g < r32(LOOK_LEFT)) {
            next_segment(uint32_t(-1));
            w32(LOOK_LEFT, 0);
        }
        int32_t v = g;
        if (b8(CHASING)) {
            const int32_t d = r32(TARGET_DISTANCE);
            v = type() == TYPE_RAMMER ? sub(d, 120) : !b8(RAM) ? sub(d, r16(RANGE_STEPS)) : d;
            call<aic::PASS_LANE>(car, 0);
        }
        const int32_t sp = speed();
        if (v <= 0) {
            if (iabs(r16(BEARING)) < 113) {
                set_in(IN_BRAKE, 1);
            } else {
                w8(CHASING, 0);
                set_in(IN_THROTTLE, 1);
            }
        } else if (iabs(sp) >= mul(mul(ticks, 380) / 100, 32) && v < 2097152) {
            int32_t lim = 0;
            const int32_t cur = r16(CUR_NODE), prev = r16(PREV_NODE);
            const auto zone_of = [&](int32_t n) {
                return n >= 0 ? int32_t(int8_t(gp_rd8(mem(), cb->nodes + route_node::SIZE * uint32_t(n) + route_node::ZONE)))
                              : -1;
            };
            if (zone_of(cur) != r16(ZONE))
                lim = int32_t(call<aic::ZONE_SPEED>(uint32_t(zone_of(prev)), uint32_t(zone_of(cur))));
            if (lim != 0) {
                if (sp < lim) {
                    set_in(IN_THROTTLE, 1);
                    if (r32(FRAME_TOP_SPEED) < lim)
                        set_in(IN_TURBO, 1);
                }
                if (sp > add(lim, lim / 4))
                    set_in(IN_BRAKE, 1);
            } else {
                lim = seg;
                int32_t a = r32(DECEL);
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
                    set_in(IN_THROTTLE, 1);
                else if (k < over)
                    set_in(IN_BRAKE, 1);
                else if ((k >> 1) > over)
                    set_in(IN_THROTTLE, 1);
            }
        } else {
            set_in(IN_THROTTLE, 1);
        }
    }
    if (boss())
        boss_jumps();
    if (!b8(BOSS_JUMPING))
        steer();
    if (b8(LOW_HEIGHT) && b8(MODE) <= 1 && r16(RECEDING) > r16(TURN_BACK) && b8(QUADRANT) == 1 && r16(CUR_CLASS) >= 1) {
        slot_car<aic::ROLL_ROUTE>();
        call<aic::CHOOSE_NEXT>(car, uint32_t(int32_t(r16(PREV_NODE))));
        slot_car<aic::UPDATE_STUCK>();
        call<aic::SEGMENT_SPEED>(car, 0);
    }
    final_inputs();
}

void update::boss_jumps()
{
    slot_car<aic::BOSS_JUMP_CHECK>();
    const int32_t g = r32(GOAL_DISTANCE);
    const bool window = g >= 3201 && g <= 3599;
    const auto face_goal = [&] {
        const int32_t b = kx5_angle_wrapped(bearing(sub(r32(GOAL_POINT), r32(X)), sub(r32(GOAL_POINT + 4), r32(Z))));
        set_heading(b);
        w32(BOSS_REF, b);
    };
    if (b8(BOSS_JUMP_A)) {
        if (window) {
            w8(BOSS_JUMP_A, 0);
            call<aic::SPIN_HIT>(car, 0, 12, 0);
            set_speed(mul(mul(ticks, 1805) / 100, 32));
            face_goal();
        }
        return;
    }
    if (b8(BOSS_JUMP_B)) {
        if (window) {
            w8(BOSS_JUMP_B, 0);
            w8(BOSS_JUMPING, 1);
            call<aic::SPIN_HIT>(car, 0, 13, 0);
            set_speed(mul(mul(ticks, 570) / 100, 32));
            const int16_t cur = r16(CUR_NODE);
            if (cur == 2 || cur == 40)
                w16(CUR_NODE, 117);
            else if (cur == 11 || cur == 44)
                w16(CUR_NODE, 112);
            face_goal();
        }
        return;
    }
    if (!b8(BOSS_JUMPING))
        return;
    set_heading(kx5_angle_interp(heading(), r16(DIRECTION) >= 1 ? 1024 : -1024, 5));
    if (!ctl(CB_AIRBORNE)) {
        w8(FORCED, 0);
        set_speed(0);
        set_in(IN_THROTTLE, 0);
        w8(MELEE_AMBUSH, 0);
        set_in(IN_BRAKE, 1);
        const int16_t cur = r16(CUR_NODE);
        if (cur == 112 || cur == 117) {
            w8(FORCED, 1);
            w16(FORCED_NODE, cur);
            const uint32_t node = cb->nodes + route_node::SIZE * uint32_t(cur);
            w32(X, kx5_angle_step(r32(X), gp_rd32(mem(), node + route_node::X), 5));
            w32(Z, kx5_angle_step(r32(Z), gp_rd32(mem(), node + route_node::Z), 5));
            w32(Y, kx5_angle_step(r32(Y), add(gp_rd16(mem(), node + route_node::Y), r16(RIDE_HEIGHT)), 5));
        } else {
            w8(BOSS_JUMPING, 0);
            w8(CLEARED_1107, 1);
        }
        if (r16(FIRE_TIMER) <= 120) {
            add16(FIRE_TIMER, ticks);
        } else {
            int32_t choice = 6;
            if (r32(TARGET_DISTANCE) < 4000 && (draw() & 1))
                choice = 2;
            w8(CHOICE, choice);
            set_in(IN_FIRE, 1);
            w16(RELOAD_TIMER, 0);
            w16(FIRE_TIMER, 0);
            call<aic::BOSS_UPDATE>(car, 0);
        }
    }
    if (call<aic::VEHICLES_STOP>() == 0)
        w8(BOSS_JUMPING, 0);
}

void update::steer()
{
    if (b8(CHASING)) {
        if (call<aic::CHASE_DIRECT>(car, uint32_t(r32(GOAL_DISTANCE))) == 0)
            w8(CHASING, 0);
        else
            set_heading(kx5_angle_interp(heading(), r16(DIRECTION), 5));
        return;
    }
    const auto start_pass = [&] {
        int32_t w = 0;
        call<aic::LATERAL_OFFSET>(car, reinterpret_cast<uintptr_t>(&w), 1);
        call<aic::PASS_LANE>(car, w <= 0 ? 2 : 1);
    };
    const int side = b8(PASS_SIDE);
    if (side == 0) {
        set_heading(kx5_angle_interp(heading(), r16(GOAL_BEARING), r16(STUCK) ? 9 : 5));
        if (iabs(r16(TARGET_ASPECT)) < 113) {
            const int32_t tb = iabs(r16(BEARING));
            const int32_t d = r32(TARGET_DISTANCE);
            const ai_target_ref t = tb < 227 ? target() : ai_target_ref{0, false};
            if (tb < 227 && r16(WEIGHT) < gp_rd16(mem(), t.stats() + STATS_WEIGHT)) {
                if (d < 600)
                    call<aic::SPIN_HIT>(car, t.human ? 1 : 0, 7, 1);
                else if (d < 1200)
                    start_pass();
            } else if (tb > 1820 && !b8(PASS_TRIED) && int32_t(uint32_t(draw()) % 100u) < r16(PASS_CHANCE)) {
                w8(PASS_TRIED, 1);
                start_pass();
            }
        }
        return;
    }
    int32_t a = r16(GOAL_BEARING);
    if (!b8(PASS_REACHED)) {
        int32_t w = 0;
        call<aic::LATERAL_OFFSET>(car, reinterpret_cast<uintptr_t>(&w), 1);
        if (iabs(sub(w, r32(PASS_START))) > iabs(r32(PASS_OFFSET)) / 2)
            w8(PASS_REACHED, 1);
        else
            a = kx5_angle_wrapped(side == 2 ? add(a, 170) : sub(a, 170));
    }
    const int32_t e = kx5_angle_wrapped(sub(a, add(r16(DRIFT), heading())));
    const bool reached = b8(PASS_REACHED) != 0;
    if (iabs(e) < 57) {
        if (reached)
            call<aic::PASS_LANE>(car, 0);
    } else if (side == 1 && !reached && e < 0) {
        set_in(1, 1);
        set_in(IN_LEFT, 1);
    } else if (side == 1 && reached && e > 0) {
        set_in(IN_RIGHT, 1);
    } else if (side == 2 && reached && e < 0) {
        set_in(IN_LEFT, 1);
    } else if (side == 2 && !reached && e >= 1) {
        set_in(0, 1);
        set_in(IN_RIGHT, 1);
    }
}

// The bearing the car aims at: straight at its target while it can chase it
// (ramming it one time in four when at least as heavy), else the next node's;
// a chase that ends, or a forced route spun round, replans.
int32_t update::aim_bearing()
{
    slot_car<aic::GOAL2_BEARING>();
    const int32_t c = int32_t(call<aic::CHASE_DIRECT>(car, uint32_t(r32(NEXT_NODE_DISTANCE))));
    if (c == 0) {
        const int32_t a = r16(NEXT_NODE_BEARING);
        if (b8(CHASING) || (b8(FORCED) && r16(TURN_SUM) > SPIN_LIMIT))
            replan_clear();
        return a;
    }
    w8(CHASING, 1);
    const int32_t a = r16(DIRECTION);
    const ai_target_ref t = target();
    bool ram = r16(WEIGHT) >= gp_rd16(mem(), t.stats() + STATS_WEIGHT);
    if (ram)
        ram = (draw() & 3) == 1;
    w8(RAM, ram);
    return a;
}

// On the ground, the turn rate eases off and the heading eases onto the next bearing.
void update::settle(bool airborne) const
{
    if (!airborne) {
        w16(TURN_RATE, kx5_angle_interp(r16(TURN_RATE), 0, 5));
        set_heading(kx5_angle_interp(heading(), r16(NEXT_BEARING), 5));
    }
}

// What the aim error e (m its size) decides: take the next node, turn onto the
// aim when near it, or go on turning at rate *v. A sharp turn slows the car
// first; the boss turns by steps of its own.
update::aim_plan update::turn_plan(int32_t e, int32_t m, bool sharp, bool airborne, int32_t* v)
{
    if (!b8(TURNING)) {
        if (r16(SEGMENT_TIMER) > 600 || r16(TURN_SUM) > SPIN_LIMIT)
            return NEXT_NODE;
        if (m < 57 || (m <= 341 && iabs(r16(BEST_ERROR)) < m)) {
            if (!sharp && !boss())
                return NEXT_NODE;
            w8(TURNING, 1);
            w16(SEGMENT_SPEED, 0);
            return NEAR_AIM;
        }
        if (m <= 341) {
            w16(BEST_ERROR, e);
            return NEAR_AIM;
        }
        if (boss() && (r32(GOAL_DISTANCE) > r32(PREV_GOAL_DISTANCE) || r32(GOAL_DISTANCE) <= 79))
            return NEXT_NODE;
        *v = r16(TURN_RATE);
        return KEEP_TURNING;
    }
    if (sharp) {
        if (iabs(speed()) < mul(2, r32(SHARP_SPEED))) {
            settle(airborne);
            return NEXT_NODE;
        }
        if (!airborne)
            set_speed(kx5_angle_step(speed(), 0, 9));
        settle(airborne);
        *v = r16(TURN_RATE);
        return KEEP_TURNING;
    }
    if (boss()) {
        const int32_t step = mul(ticks, 170);
        const int32_t before = sub(heading(), r32(BOSS_REF));
        w32(BOSS_REF, before < 1 ? sub(r32(BOSS_REF), step) : add(r32(BOSS_REF), step));
        const int32_t after = sub(heading(), r32(BOSS_REF));
        if ((before < 1) != (after < 1))
            snapshot();
        w16(TURN_RATE, r16(TURN_RATE) / 2);
        settle(airborne);
        if ((before < 1) != (after < 1))
            return NEXT_NODE;
        *v = r16(TURN_RATE);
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
        set_speed(int16_t(r32(SHARP_SPEED)));
    if (!ctl(CB_NO_SNAPSHOT))
        snapshot();
}

// The turn key toward the aim, or neither key when the car is near the aim
// and already drifts at its limit.
void update::turn_keys(aim_plan plan, int32_t e, int32_t m, int32_t v)
{
    bool near = false, judged = true;
    if (plan == NEAR_AIM)
        near = m >= mul(2, iabs(r16(TURN_RATE))) ? m < 57 : true;
    else if (m < mul(2, iabs(v)))
        near = true;
    else if (m < 1025)
        near = m < 57;
    else
        judged = false;
    if (judged) {
        if (m < 170)
            w8(AIM_STEERING, 0);
        if (iabs(r16(DRIFT)) >= r16(DRIFT_LIMIT) && near) {
            set_in(IN_LEFT, 0);
            set_in(IN_RIGHT, 0);
            return;
        }
    }
    set_in(e < 1 ? IN_RIGHT : IN_LEFT, 1);
}

// A sharp-turning car or the boss brakes into the turn (with the inputs that
// go with each turn key); others snapshot their controls.
void update::turn_inputs(bool sharp)
{
    if (!sharp && !boss()) {
        if (!ctl(CB_NO_SNAPSHOT))
            snapshot();
        return;
    }
    set_in(2, 1);
    w8(FIELD_1876, 0);
    if (in(IN_RIGHT))
        set_in(0, 1);
    if (in(IN_LEFT))
        set_in(1, 1);
}

// The turn rate: held to half the aim error, or, while it steers at its aim
// point, the rate that brings the heading round to it (the aim point given up
// when that is more than a frame's turn).
void update::turn_rate(int32_t e)
{
    if (!b8(AIM_STEERING) || ctl(CB_NO_TURN)) {
        const int32_t lim = iabs(e / 2);
        const int32_t tr = r16(TURN_RATE);
        w16(TURN_RATE, tr > lim ? lim : tr < -lim ? -lim : tr);
        return;
    }
    const int32_t bp = bearing(sub(r32(AIM_POINT), r32(X)), sub(r32(AIM_POINT + 4), r32(Z)));
    const int32_t nb = r16(NEXT_BEARING);
    const int32_t q = kx5_angle_wrapped(sub(nb, bp));
    const int32_t k = quot(mul(q, 100), r16(AIM_SPAN));
    const int32_t f = kx5_angle_wrapped(sub(nb, r16(HEADING_COPY)));
    const int32_t tgt = sub(nb, quot(mul(f, k), 100));
    const int32_t g = kx5_angle_wrapped(sub(tgt, heading()));
    if (iabs(g) > mul(ticks, 79)) {
        w8(AIM_STEERING, 0);
    } else {
        const int32_t lim = r16(TURN_LIMIT);
        w16(TURN_RATE, g > lim ? lim : g < -lim ? -lim : g);
        set_heading(kx5_angle_wrapped(heading()));
    }
}

void update::reaim()
{
    if (b8(BOSS_JUMPING) && call<aic::VEHICLES_STOP>() == 0)
        w8(BOSS_JUMPING, 0);
    if (b8(FORCED) && r16(CUR_NODE) == r16(FORCED_NODE)) {
        ambush();
        final_inputs();
        return;
    }
    const int32_t a = aim_bearing();
    const int32_t e = kx5_angle_wrapped(sub(heading(), a));
    const int32_t m = iabs(e);
    const bool sharp = b8(SHARP_TURN) != 0;
    const bool airborne = ctl(CB_AIRBORNE);
    int32_t v = 0;
    const aim_plan plan = turn_plan(e, m, sharp, airborne, &v);
    if (plan == NEXT_NODE) {
        take_next_node(sharp);
    } else {
        turn_keys(plan, e, m, v);
        turn_inputs(sharp);
        turn_rate(e);
    }
    if (!b8(TURNING) && speed() < r32(FRAME_SEGMENT_SPEED) && !sharp) {
        set_in(IN_THROTTLE, 1);
        set_in(IN_BRAKE, 0);
    }
    final_inputs();
}

void update::ambush()
{
    const int32_t d = r32(TARGET_DISTANCE);
    const int32_t limit = r16(TURN_LIMIT);
    const int32_t k = quot(mul(iabs(r16(TURN_RATE)), 341), limit);
    if (d > 5600 || r16(SEGMENT_TIMER) > 420) {
        const ai_target_ref t = target();
        const uint32_t last = t.stats() + STATS_LAST_ATTACKER;
        if (int8_t(gp_rd8(mem(), last)) != int8_t(r16(ATTACKER_SLOT))) {
            const int32_t e = kx5_angle_wrapped(sub(heading(), r16(NEXT_NODE_BEARING)));
            if (e < -k) {
                set_in(IN_RIGHT, 1);
            } else if (e > k) {
                set_in(IN_LEFT, 1);
            } else {
                w8(MELEE_AMBUSH, 0);
                w8(FORCED, 0);
            }
            if (r16(SEGMENT_TIMER) > 600) {
                w8(MELEE_AMBUSH, 0);
                w8(FORCED, 0);
            }
            set_in(IN_BRAKE, 1);
        } else {
            w16(SEGMENT_TIMER, 0);
            gp_wr8(mem(), last, 255);
        }
        return;
    }
    if (iabs(speed()) >= r32(SHARP_SPEED)) {
        if (mul(quot(mul(r32(GOAL_DISTANCE), r32(DECEL)), speed()), 32) < speed())
            set_in(IN_BRAKE, 1);
        return;
    }
    set_in(IN_BRAKE, 1);
    if (!b8(BOSS_JUMPING)) {
        const int32_t e = kx5_angle_wrapped(sub(heading(), r16(DIRECTION)));
        if (e < -k) {
            set_in(IN_RIGHT, 1);
            if (d <= 3200)
                return;
        } else if (e > k) {
            set_in(IN_LEFT, 1);
        }
    }
    if (d <= 3200)
        return;
    if (r16(FIRE_TIMER) > add(mul(sub(8, event()), 60), 120)) {
        int32_t choice = 0;
        if (event() == 8 || type() == TYPE_32) {
            if (b8(BOSS_JUMPING)) {
                choice = 6;
                if (d < 4000 && (draw() & 1))
                    choice = 2;
            } else if ((draw() & 5) == 1) {
                choice = 5;
            } else {
                choice = (draw() & 1) + 1;
            }
        }
        w8(CHOICE, choice);
        set_in(IN_FIRE, 1);
        w16(FIRE_TIMER, 0);
        w16(RELOAD_TIMER, 0);
    } else {
        add16(FIRE_TIMER, ticks);
    }
}

void update::final_inputs()
{
    if (ctl(CB_NO_TURN)) {
        set_in(IN_RIGHT, 0);
        set_in(IN_LEFT, 0);
    }
    set_ctl(CB_STEERING, in(IN_RIGHT) || in(IN_LEFT));
    if (ctl(CB_FROZEN))
        set_in(IN_BRAKE, 1);
    if (ctl(CB_FROZEN) || ctl(CB_NO_THROTTLE)) {
        set_in(IN_THROTTLE, 0);
        set_in(14, 0);
    }
    if (ctl(CB_NO_TURBO)) {
        set_in(IN_TURBO, 0);
        set_in(IN_THROTTLE, 0);
    }
    bool wanted = in(IN_TURBO);
    if (!wanted && int32_t(call<aic::DIFFICULTY>()) > 0 && speed() > r32(FRAME_THREE_QUARTER))
        wanted = true;
    if (wanted && mul(r16(TOP_SPEED), 3) / 4 < int32_t(call<aic::TYPE_TOP_SPEED>(uint32_t(int32_t(type())))))
        wanted = false;
    const uint32_t registry = uint32_t(add(type(), 6));
    if (wanted && !ctl(CB_EXHAUST)) {
        set_ctl(CB_EXHAUST, 1);
        call<aic::REGISTRY_STEP>(registry, 0, 1);
    } else if (!wanted && ctl(CB_EXHAUST)) {
        set_ctl(CB_EXHAUST, 0);
        call<aic::REGISTRY_STEP>(registry, 0, 0);
    }
    call<aic::DRIVE_INPUT>(car, 0);
}

void update::physics()
{
    call<aic::WHEELS_PLACE>(car, 0);
    call<aic::TERRAIN_STEP>(car, 0);
    call<aic::PROBE_LATCH>(car, 0);
    if (ctl(CB_CRUSH))
        call<aic::CRUSH_CONTACT>(car, 0);
    call<aic::BODY_SWAY>(car, 0);
    call<aic::DRIVE>(car, 0);
    if (ctl(CB_WRECKED) && b8(STATE) != 4)
        call<aic::WRECK_UPDATE>(car, 0);

    if (boss()) {
        const ai_target_ref t = target();
        if (b8(IN_RANGE + 5) && gp_rd16(mem(), t.motion() + MOTION_SPEED) < r32(SLOW_SPEED)) {
            call<aic::SET_TOP_SPEED>(car + STATS, 25);
            set_ctl(CB_PINNED, 1);
            // Zero ticks skips the check rather than divide by them.
            if (r16(STUCK) < 1 && ticks != 0 && quot(mul(speed() / 32, 100), mul(ticks, 19)) < 30) {
                bool low = false;
                for (uint32_t f : PROBE_CONTACT)
                    low = low || r16(f) < 16;
                if (low) {
                    if (gp_rd32(mem(), t.motion() + MOTION_Z) > -9760)
                        set_heading(kx5_angle_interp(heading(), r16(DIRECTION), 3));
                } else {
                    call<aic::SPIN_HIT>(car, 0, 11, 1);
                }
            }
        } else {
            set_ctl(CB_PINNED, 0);
        }
    }
    call<aic::PARTS_SPIN>(uint32_t(int32_t(type())), uint32_t(int32_t(speed())));

    const uint32_t slam = uint32_t(r32(SLAM));
    if (slam != 0) {
        if (!gp_rd8(mem(), slam)) {
            if (gp_rd8(mem(), slam + 7)) {
                call<aic::SPIN_OUT_BY_ID>(uint32_t(int32_t(gp_rd16(mem(), slam + 14))), uint32_t(heading()), 1);
                gp_wr8(mem(), slam + 7, 0);
                gp_wr16(mem(), slam + 14, -1);
            }
        } else if (!gp_rd8(mem(), slam + 1)) {
            if (!gp_rd8(mem(), slam + 2))
                gp_wr8(mem(), slam, 0);
            else
                call<aic::SLAM_GRAB>(car, 0);
        } else {
            call<aic::SLAM_SWING>(car, 0);
        }
    }
    if (active()) {
        call<aic::ORIENT>(car, 0);
        call<aic::MOVE>(car, 0);
    } else {
        w32(Y, add(r32(Y), r16(RIDE_HEIGHT)));
    }
    // The difference is not wrapped: crossing the wrap point adds nearly a whole turn.
    add16(TURN_SUM, iabs(sub(h0, heading())));

    if (!ctl(CB_BELOW)) {
        if (r32(Y) < int32_t(call<aic::OOB_LOW>(car, 0)))
            set_ctl(CB_BELOW, 1);
    } else if (r32(Y) < int32_t(call<aic::OOB_BACK>())) {
        w32(HEALTH, -1);
    } else if (r32(Y) > int32_t(call<aic::OOB_LOW>(car, 0))) {
        set_ctl(CB_BELOW, 0);
    }
    call<aic::BODY_POSE>(car, 0);
    if (r32(RESPAWN) != 0) {
        call<aic::CAR_START>(car, uint32_t(int32_t(type())), 1);
        w32(RESPAWN, 0);
    }
    call<aic::SLIDE_CHECK>(car, 0);
    call<aic::SKID_SMOKE>(car, 0);
}

} // namespace

void ai_car_update(const ai_car_callbacks* cb, uint32_t car)
{
    update u{cb, car, int32_t(kx5_frame_ticks60())};
    if (u.ctl(CB_WRECKED) && u.b8(STATE) == 4)
        return;
    if (u.b8(REPLACE)) {
        u.w32(PLACEMENT_NODE, int32_t(u.call<aic::NEAREST_NODE>(car, 0)));
        u.slot_car<aic::PLACE_ON_NODE>();
        u.w8(REPLACE, 0);
    }
    u.h0 = u.heading();
    u.call<aic::STATS_DERIVE>(car + STATS);
    u.frame_rate();
    if (u.ctl(CB_FROZEN)) {
        u.add16(FREEZE_COUNTDOWN, -u.ticks);
        if (u.r16(FREEZE_COUNTDOWN) <= 0) {
            u.set_ctl(CB_FROZEN, 0);
            if (u.r16(FREEZE_PENDING) == 1) {
                u.call<aic::FREEZE_STATE>(uint32_t(int32_t(u.type())), 3);
                u.w16(FREEZE_PENDING, 0);
            }
        }
    }
    u.set_ctl(CB_9, 0);
    u.w16(FIELD_218, 0);
    if (u.ctl(CB_WRECKED))
        u.w32(TARGET_DISTANCE, 0);
    else if (u.active())
        u.perceive();
    u.drive();
    u.physics();
}
