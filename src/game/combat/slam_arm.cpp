#include "game/combat/slam_arm.h"

#include "game/combat/car_record.h"
#include "game/combat/distances.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <initializer_list>

namespace
{

using namespace slam;

constexpr uint32_t HUMAN_INPUT = 204, AI_INPUT = 64, IN_FIRE = 31, SLAM_LINK = 72;
constexpr uint32_t ST_ARM_LENGTH = 78, M_SPEED = 10, M_DIRECTION = 56, M_HEADING = 52, M_MATRIX = 80;
constexpr uint32_t CTL_CAUGHT = 29;
constexpr uint32_t TE_OBJECT = 0, TE_KIND = 2, TE_HEALTH = 4, TE_POSITION = 8;
constexpr uint32_t TA_FREE = 4, TA_OBJECT = 72;
constexpr int32_t SND_MOVE = 57, SND_MISS = 5, SND_TOP = 2;

struct slam_car {
    const guest_region_table* m;
    uint32_t car;
    bool human;
    const combat_car_layout& l;
    slam_car(const guest_region_table* mem, uint32_t c, bool h) : m(mem), car(c), human(h), l(combat_layout(h))
    {
        gp_host(m, car, human ? HUMAN_CAR_SIZE : AI_CAR_SIZE);
    }
    uint32_t s() const { return car + l.stats; }
    uint32_t mo() const { return car + l.motion; }
    uint32_t position() const { return mo() + MOTION_POSITION; }
    int16_t slot() const { return gp_rd16(m, car + (human ? 0 : 4)); }
    int16_t object_slot() const { return gp_rd16(m, car + (human ? 2 : 6)); }
    uint32_t record() const
    {
        const uint32_t r = uint32_t(gp_rd32(m, car + l.weapon + SLAM_LINK));
        gp_host(m, r, SIZE);
        return r;
    }

    // A point on the arm: the position plus (0, length, 0) turned by the car's orientation.
    void arm_point(int32_t* out, int32_t extra) const
    {
        kx5_matrix mat;
        for (uint32_t k = 0; k < 9; k++)
            mat.m[k] = gp_rd32(m, mo() + M_MATRIX + 4 * k);
        const kx5_vector v{{0, gp_rd16(m, s() + ST_ARM_LENGTH) + extra, 0}};
        kx5_vector turned;
        kx5_mat_vec_mul_row(&mat, &v, &turned);
        for (uint32_t k = 0; k < 3; k++)
            out[k] = int32_t(uint32_t(gp_rd32(m, position() + 4 * k)) + uint32_t(turned.v[k]));
    }
};

int64_t sum_distance(const int32_t* p, const guest_region_table* m, uint32_t q)
{
    int64_t d = 0;
    for (uint32_t k = 0; k < 3; k++)
        d += gp_abs64(int64_t(p[k]) - gp_rd32(m, q + 4 * k));
    return d;
}

struct move {
    const slam_callbacks* cb;
    const guest_region_table* m;
    slam_car c;
    uint32_t r;
    int32_t t;

    bool flag(uint32_t f) const { return gp_rd8(m, r + f) != 0; }
    void set(uint32_t f, uint8_t v) const { gp_wr8(m, r + f, v); }
    bool held() const { return flag(HELD); }
    int16_t target() const { return gp_rd16(m, r + TARGET); }

    void sound(int32_t n) const
    {
        if (c.human && c.slot() == 0) {
            cb->snd_play(cb->user, n, 0, 0, 99);
            return;
        }
        if (cb->snd_mode(cb->user))
            cb->snd_loc1(cb->user, c.position(), -1);
        else
            cb->snd_loc0(cb->user, c.position());
        const int32_t volume = cb->snd_vol(cb->user);
        const int32_t pan = cb->snd_pan(cb->user);
        cb->snd_play(cb->user, n, volume, pan, 99);
    }

    void carry(int32_t a, int32_t b) const { cb->carry(cb->user, target(), c.s(), c.mo(), a, b); }
    void debris() const { cb->spinout(cb->user, target(), 0, 1); }
    uint8_t find() const { return cb->find(cb->user, c.car, c.human ? 1 : 0); }

    void hit_held(int32_t amount) const
    {
        const uint32_t object = cb->entity(cb->user, target());
        uint8_t human = 0;
        int32_t index = 0;
        if (!object || !cb->entity_car(cb->user, object, &human, &index))
            return;
        const uint32_t held_car = human ? cb->human_car(cb->user, index) : cb->ai_car(cb->user, index);
        const uint32_t direction = held_car + combat_layout(human != 0).motion + M_DIRECTION;
        cb->damage(cb->user, cb->object_id(cb->user, index, human), amount, direction, 2, c.object_slot());
    }

    // The arm's tip strikes the registered targets and actors around it.
    void strike_world() const
    {
        int32_t tip[3];
        c.arm_point(tip, 120);
        const auto near_tip = [&](uint32_t q) {
            int64_t d = 0;
            for (uint32_t k = 0; k < 3; k++)
                d = std::max(d, gp_abs64(int64_t(tip[k]) - gp_rd32(m, q + 4 * k)));
            return d < 120;
        };
        const uint32_t pool = cb->pool_get(cb->user);
        for (uint32_t i = 0; i < 50; i++) {
            const uint32_t e = pool + 20 * i;
            if (gp_rd16(m, e + TE_HEALTH) > 0 && near_tip(e + TE_POSITION))
                cb->pool_hit(cb->user, gp_rd16(m, e + TE_OBJECT), gp_rd16(m, e + TE_KIND), 25);
        }
        const uint32_t actors = cb->actors_get(cb->user);
        static const int32_t up[3] = {0, 0, 4095};
        for (uint32_t i = 0; i < 6; i++) {
            const uint32_t a = actors + 76 * i;
            if (gp_rd16(m, a + TA_FREE) != -1 && near_tip(uint32_t(gp_rd32(m, a + TA_OBJECT)) + OBJ_POSITION))
                cb->actor_hit(cb->user, int32_t(i), up);
        }
    }

    void grab_release(int32_t spin_flag) const
    {
        set(LIFTED, 0);
        set(RELEASED, 1);
        cb->release(cb->user, target(), gp_rd16(m, c.mo() + M_HEADING), spin_flag);
        gp_wr16(m, r + TARGET, -1);
        set(HELD, 0);
    }

    // The claw opens and the arm lowers; true once both are home.
    bool open_up(bool shed) const
    {
        int32_t claw = cb->claw_get(cb->user), arm = cb->arm_get(cb->user);
        if (claw <= 738) {
            claw = kx5_angle_wrapped(claw + 45 * t);
            cb->claw_set(cb->user, claw);
        }
        if (arm >= -112) {
            if (shed && held() && arm > 568)
                debris();
            arm = kx5_angle_wrapped(arm - 34 * t);
            cb->arm_set(cb->user, arm);
        }
        return claw > 738 && arm < -112;
    }
    void park() const
    {
        cb->claw_set(cb->user, 739);
        cb->arm_set(cb->user, -113);
    }
};

} // namespace

uint8_t gp_slam_find_target(const slam_find_callbacks* cb, uint32_t car, bool human)
{
    const guest_region_table* m = cb->mem;
    const slam_car c(m, car, human);
    int32_t tip[3], mid[3];
    c.arm_point(tip, 120);
    c.arm_point(mid, 60);
    int64_t best = 32767;
    uint32_t chosen = 0;
    bool chosen_human = false;
    const auto search = [&](bool humans) {
        const int32_t n = humans ? cb->human_count(cb->user) : cb->ai_count(cb->user);
        for (int32_t i = 0; i < n; i++) {
            if (humans == human && i == c.slot())
                continue;
            const uint32_t other = humans ? cb->human_car(cb->user, i) : cb->ai_car(cb->user, i);
            const uint32_t p = other + combat_layout(humans).motion + MOTION_POSITION;
            for (const int32_t* from : {tip, mid}) {
                const int64_t d = sum_distance(from, m, p);
                if (d < best) {
                    best = d;
                    chosen = other;
                    chosen_human = humans;
                }
            }
        }
    };
    search(true);
    if (best > REACH)
        search(false);
    if (best > REACH || !chosen)
        return 0;
    const combat_car_layout& tl = combat_layout(chosen_human);
    gp_host(m, chosen, chosen_human ? HUMAN_CAR_SIZE : AI_CAR_SIZE);
    gp_wr16(m, chosen + tl.stats + ST_FREEZE, 60);
    gp_wr16(m, chosen + tl.motion + M_SPEED, 0);
    for (uint32_t b : {CTL_FROZEN, CTL_CAUGHT, CTL_NO_SPIN})
        gp_wr8(m, chosen + tl.control + b, 1);
    const uint32_t r = c.record();
    uint8_t result;
    if (gp_rd16(m, c.s() + ST_WEIGHT) > gp_rd16(m, chosen + tl.stats + ST_WEIGHT)) {
        gp_wr8(m, r + HELD, 1);
        gp_wr16(m, r + SQUEEZES, best <= 63 ? 3 : best < 136 ? 2 : 1);
        result = 0;
    } else {
        gp_wr16(m, r + SQUEEZES, 0);
        result = 1;
    }
    gp_wr16(m, r + TARGET, gp_rd16(m, chosen + tl.type));
    return result;
}

void slam_swing_update(const slam_callbacks* cb, uint32_t car, bool human, int16_t ticks60)
{
    const slam_car c(cb->mem, car, human);
    const move mv{cb, cb->mem, c, c.record(), ticks60};
    const guest_region_table* m = cb->mem;
    if (!mv.flag(SWING))
        return;
    if (gp_rd8(m, car + c.l.control + CTL_FROZEN)) {
        if (mv.held())
            mv.carry(0, 0);
        return;
    }
    if (mv.flag(RETRACT)) {
        mv.sound(SND_MOVE);
        const int32_t claw = cb->claw_get(cb->user);
        if (claw < -681) {
            mv.set(COCKED, 1);
            mv.set(RETRACT, 0);
        } else {
            cb->claw_set(cb->user, std::max(kx5_angle_wrapped(claw - 34 * mv.t), -682));
            cb->arm_set(cb->user, kx5_angle_wrapped(cb->arm_get(cb->user) - 5 * mv.t));
        }
        return;
    }
    if (mv.flag(COCKED)) {
        const bool fire = gp_rd8(m, car + (human ? HUMAN_INPUT : AI_INPUT) + IN_FIRE) != 0;
        if (fire)
            gp_wr16(m, mv.r + HOLD_TICKS, int16_t(gp_rd16(m, mv.r + HOLD_TICKS) + mv.t));
        if (!fire || gp_rd16(m, mv.r + HOLD_TICKS) > 600)
            gp_wr16(m, mv.r + SWINGING, 1);
        return;
    }
    if (mv.flag(SWINGING)) {
        int32_t arm = kx5_angle_wrapped(cb->arm_get(cb->user) + 79 * mv.t);
        if (arm > 910) {
            mv.set(SWINGING, 0);
            if (mv.held()) {
                cb->spinout(cb->user, mv.target(), 1, 1);
                mv.hit_held(mv.flag(HALVED) ? 6 : 12);
                cb->spinout(cb->user, SLAM_CAR_TYPE, 1, 1);
            } else {
                mv.sound(SND_MISS);
                cb->spinout(cb->user, SLAM_CAR_TYPE, 1, 0);
            }
            mv.strike_world();
            arm = 910;
        } else if (arm > 568) {
            if (mv.held()) {
                mv.carry(0, 0);
            } else if (mv.find() == 1) {
                mv.set(SWINGING, 0);
                cb->spinout(cb->user, mv.target(), 1, 1);
                mv.hit_held(mv.flag(HALVED) ? 12 : 25);
                cb->spinout(cb->user, SLAM_CAR_TYPE, 1, 1);
            }
        }
        if (mv.held())
            mv.debris();
        cb->arm_set(cb->user, arm);
        return;
    }
    const bool home = mv.open_up(false);
    if (!mv.held() && cb->arm_get(cb->user) < -112 && mv.find() == 1)
        mv.debris();
    if (!home)
        return;
    mv.park();
    mv.set(SWING, 0);
    if (mv.held()) {
        mv.set(CLOSING, 1);
        mv.set(GRAB, 1);
    } else {
        mv.set(IDLE, 0);
        cb->release(cb->user, mv.target(), gp_rd16(m, c.mo() + M_HEADING), 0);
        gp_wr16(m, mv.r + TARGET, -1);
    }
}

void slam_grab_update(const slam_callbacks* cb, uint32_t car, bool human, int16_t ticks60)
{
    const slam_car c(cb->mem, car, human);
    const move mv{cb, cb->mem, c, c.record(), ticks60};
    if (!mv.flag(GRAB))
        return;
    mv.sound(SND_MOVE);
    const int32_t t = mv.t;
    if (mv.flag(CLOSING)) {
        if (mv.held())
            mv.carry(0, 0);
        else
            mv.find();
        int32_t claw = cb->claw_get(cb->user), arm = cb->arm_get(cb->user);
        if (claw >= -681) {
            claw = std::max(kx5_angle_wrapped(claw - 68 * t), -682);
            cb->claw_set(cb->user, claw);
        }
        if (arm <= 909) {
            arm = std::min(kx5_angle_wrapped(arm + 56 * t), 910);
            cb->arm_set(cb->user, arm);
        }
        if (claw < -681 && arm > 909) {
            mv.set(CLOSING, 0);
            if (mv.held()) {
                mv.set(SQUEEZE, 1);
                mv.set(TOSSING, 0);
                mv.set(LIFTED, 1);
                mv.set(RELEASED, 0);
            } else {
                mv.set(LIFTED, 0);
                mv.set(RELEASED, 1);
            }
        }
        return;
    }
    if (mv.flag(LIFTED) && !mv.flag(SQUEEZE) && !mv.flag(TOSSING)) {
        int32_t arm = cb->arm_get(cb->user);
        if (arm > 568 && mv.held())
            mv.debris();
        if (arm > 909) {
            mv.hit_held(mv.flag(HALVED) ? 5 : 10);
            const int16_t left = int16_t(gp_rd16(mv.m, mv.r + SQUEEZES) - 1);
            gp_wr16(mv.m, mv.r + SQUEEZES, left);
            if (left > 0) {
                mv.set(SQUEEZE, 1);
            } else {
                mv.grab_release(0);
                if (cb->rand(cb->user) & 1)
                    mv.set(TOSSING, 1);
            }
            return;
        }
        mv.carry(1, 0);
        arm = kx5_angle_wrapped(arm + 68 * t);
        if (arm > 910) {
            arm = 910;
            mv.sound(SND_TOP);
            if (mv.held())
                mv.debris();
        }
        cb->arm_set(cb->user, arm);
        return;
    }
    if (mv.flag(SQUEEZE)) {
        const int32_t arm = cb->arm_get(cb->user);
        if (arm <= 113) {
            mv.set(SQUEEZE, 0);
            return;
        }
        if (mv.held() && arm > 568)
            mv.debris();
        cb->arm_set(cb->user, std::max(kx5_angle_wrapped(arm - 34 * t), 113));
        mv.carry(1, 1);
        return;
    }
    if (mv.flag(TOSSING) && cb->arm_get(cb->user) > 113) {
        const int32_t arm = cb->arm_get(cb->user);
        if (mv.held() && arm > 568)
            mv.debris();
        mv.carry(1, 1);
        const int32_t lowered = kx5_angle_wrapped(arm - 34 * t);
        if (lowered <= 112) {
            mv.grab_release(1);
            cb->arm_set(cb->user, 113);
        } else {
            cb->arm_set(cb->user, lowered);
        }
        return;
    }
    if (!mv.flag(LIFTED) && mv.open_up(true)) {
        mv.park();
        mv.set(GRAB, 0);
        mv.set(IDLE, 0);
    }
}
