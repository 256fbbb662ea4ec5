#include "game/combat/wrecks.h"

#include "game/combat/car_record.h"
#include "game/combat/distances.h"

#include <initializer_list>

namespace
{

constexpr uint32_t HUMAN_SLOT = 0, HUMAN_PLAYER = 2196, AI_INDEX = 4, AI_TARGET_DISTANCE = 40;
constexpr uint32_t CTL_NO_FIRE_A = 11, CTL_SLIDING = 16, CTL_TUMBLE_BACK = 17, CTL_BLAST = 19, CTL_NO_FIRE_B = 33,
                   CTL_LATE_BLAST = 38;
constexpr uint32_t ST_BLASTS = 22, ST_BURN_CLOCK = 34, ST_TIMER = 38, ST_SMOKE_HEIGHT = 66, ST_PUSH = 96,
                   ST_PUSH_PER_ROLL = 98, ST_STOP_SPEED = 176;
constexpr uint32_t M_A = 8, M_SPEED = 10, M_B = 12, M_C = 16, M_ROLL_SPEED = 18, M_D = 20, M_HEIGHT = 40, M_ROLL = 48;
constexpr int32_t MODE_RESPAWN = 7, RESPAWN_AT = -300;

struct wreck {
    const wreck_callbacks* cb;
    const guest_region_table* m;
    uint32_t car;
    bool human;
    const combat_car_layout& l;
    uint32_t ctl(uint32_t i) const { return car + l.control + i; }
    uint32_t st(uint32_t i) const { return car + l.stats + i; }
    uint32_t mo(uint32_t i) const { return car + l.motion + i; }
    uint32_t position() const { return mo(MOTION_POSITION); }

    void point(int32_t* p, int32_t raise) const
    {
        p[0] = gp_rd32(m, mo(MOTION_POSITION));
        p[1] = gp_rd32(m, mo(MOTION_POSITION + 4));
        p[2] = gp_rd32(m, mo(M_HEIGHT)) + raise;
    }

    // Sets the car on fire unless it burns already or is spared; lower drops the flame's height for the call.
    void catch_fire(int32_t word, int32_t lower) const
    {
        if (gp_rd8(m, ctl(CTL_BURNING)) || gp_rd8(m, ctl(CTL_NO_FIRE_A)) || gp_rd8(m, ctl(CTL_NO_FIRE_B)))
            return;
        gp_wr8(m, ctl(CTL_BURNING), 1);
        const int32_t h = gp_rd32(m, mo(M_HEIGHT));
        gp_wr32(m, mo(M_HEIGHT), h - lower);
        const uint32_t sprite = cb->flame(cb->user, position(), word);
        gp_wr32(m, mo(M_HEIGHT), h);
        gp_wr32(m, car + l.weapon + WEAPON_FLAME, int32_t(sprite));
        if (sprite)
            gp_wr16(m, sprite + FLAME_LIFE, 500);
    }

    bool measure_target() const
    {
        uint8_t target_human = 0;
        const uint32_t t = cb->target(cb->user, gp_rd16(m, car + AI_INDEX), &target_human);
        bool near = false;
        if (t) {
            const uint32_t tp = t + combat_layout(target_human != 0).motion + MOTION_POSITION;
            const int32_t d = gp_flat_distance(gp_rd32(m, position()), gp_rd32(m, position() + 4), gp_rd32(m, tp),
                                               gp_rd32(m, tp + 4));
            gp_wr32(m, car + AI_TARGET_DISTANCE, d);
            near = d < WRECK_NEAR;
        }
        gp_wr8(m, car + AI_IN_RANGE, near ? 1 : 0);
        catch_fire(1, 0);
        gp_wr16(m, st(ST_BURN_CLOCK), 0);
        return near;
    }

    void smoke() const
    {
        if (cb->rand(cb->user) >= 2048 || !gp_rd8(m, ctl(CTL_BURNING)))
            return;
        const uint32_t p = cb->jitter(cb->user, position(), 819, 819, 819);
        gp_wr32(m, p + 8, gp_rd32(m, p + 8) + 120);
        if (cb->rand(cb->user) < 16384)
            cb->smoke_small(cb->user, p, 0);
        else
            cb->smoke_a2(cb->user, p, 0);
    }

    void tumble() const
    {
        const int32_t roll = gp_rd32(m, mo(M_ROLL));
        const int32_t push = gp_rd16(m, st(ST_PUSH)), per = gp_rd16(m, st(ST_PUSH_PER_ROLL));
        const int16_t spin = gp_rd16(m, mo(M_ROLL_SPEED));
        const bool back = gp_rd8(m, ctl(CTL_TUMBLE_BACK)) != 0;
        if (back ? roll < -1023 : roll > 1023) {
            gp_wr16(m, mo(M_ROLL_SPEED), 0);
        } else {
            const int32_t step = per * roll / 1024;
            gp_wr16(m, mo(M_ROLL_SPEED), int16_t(back ? spin - (push - step) : spin + step + push));
            gp_wr16(m, mo(M_SPEED), int16_t(gp_rd16(m, mo(M_SPEED)) / 2));
        }
        if (gp_rd8(m, ctl(CTL_SLIDING))) {
            if (gp_rd16(m, mo(M_SPEED)) < gp_rd32(m, st(ST_STOP_SPEED)))
                gp_wr8(m, ctl(CTL_SLIDING), 0);
            return;
        }
        catch_fire(0, 40);
        gp_wr16(m, st(ST_BURN_CLOCK), 0);
        const int16_t blasts = gp_rd16(m, st(ST_BLASTS));
        if (blasts >= 3 || cb->frame(cb->user) % 4 != 0 || !(cb->rand(cb->user) & 1))
            return;
        gp_wr16(m, st(ST_BLASTS), int16_t(blasts + 1));
        gp_wr8(m, ctl(CTL_BLAST), 1);
        for (int k = 0; k < 3; k++)
            cb->rand(cb->user);
        int32_t p[3];
        point(p, 120);
        if (cb->rand(cb->user) & 1)
            cb->expl12(cb->user, p, 0);
        else
            cb->expl16(cb->user, p, 0);
        cb->smoke(cb->user, p, 0);
    }

    void settle() const
    {
        for (uint32_t f : {M_A, M_B, M_D})
            gp_wr16(m, mo(f), 0);
        gp_wr32(m, mo(M_C), 0);
        const int16_t speed = gp_rd16(m, mo(M_SPEED));
        gp_wr16(m, mo(M_SPEED), int16_t(speed - speed / 16));
        if (cb->mode(cb->user) == MODE_RESPAWN && human && gp_rd16(m, car + HUMAN_SLOT) == 0) {
            if (gp_rd16(m, st(ST_TIMER)) < RESPAWN_AT) {
                cb->setup(cb->user, car, gp_rd16(m, car + l.type), 1);
                cb->net_send(cb->user, cb->net_msg(cb->user, 0, gp_rd32(m, car + HUMAN_PLAYER)));
                cb->net_flush(cb->user);
            }
            return;
        }
        const int32_t roll = gp_rd32(m, mo(M_ROLL));
        const int32_t target = gp_wreck_level_target(roll);
        if (target != roll)
            gp_wr32(m, mo(M_ROLL), cb->approach(cb->user, roll, target, 1));
    }

    void blow_apart() const
    {
        gp_wr8(m, car + AI_IN_RANGE, 1);
        const uint32_t object = cb->entity(cb->user, gp_rd16(m, car + l.type));
        if (object)
            cb->damage(cb->user, gp_rd32(m, object + 344), 15, 0, 2, 0);
        int32_t p[3];
        point(p, 120);
        cb->expl16(cb->user, p, 0);
        p[2] += gp_rd16(m, st(ST_SMOKE_HEIGHT));
        cb->smoke(cb->user, p, 0);
        if (const uint32_t sprite = uint32_t(gp_rd32(m, car + l.weapon + WEAPON_FLAME)))
            gp_wr16(m, sprite + FLAME_LIFE, 0);
        gp_wr8(m, ctl(CTL_BURNING), 0);
    }
};

} // namespace

int32_t gp_wreck_level_target(int32_t a)
{
    if (a >= 114 && a <= 909)
        return a > 511 ? 1024 : 0;
    if (a >= -909 && a <= -114)
        return a < -511 ? 1024 : 0;
    if (a >= 1138 && a <= 1933)
        return a >= 1536 ? 2036 : 1024;
    return a;
}

void car_wreck_update(const wreck_callbacks* cb, uint32_t car, bool human, int16_t ticks60)
{
    const wreck w{cb, cb->mem, car, human, combat_layout(human)};
    gp_host(w.m, car, human ? HUMAN_CAR_SIZE : AI_CAR_SIZE);
    const bool near = human || w.measure_target();
    w.smoke();
    const int16_t timer = int16_t(gp_rd16(w.m, w.st(ST_TIMER)) - ticks60);
    gp_wr16(w.m, w.st(ST_TIMER), timer);
    if (timer > 0) {
        w.tumble();
        return;
    }
    if (near && timer >= WRECK_SETTLED) {
        w.settle();
        return;
    }
    if (near && timer >= WRECK_LAST) {
        if (!human && !gp_rd8(w.m, w.ctl(CTL_LATE_BLAST))) {
            int32_t p[3];
            w.point(p, 24);
            cb->expl12(cb->user, p, 0);
            p[2] += gp_rd16(w.m, w.st(ST_SMOKE_HEIGHT));
            cb->smoke(cb->user, p, 0);
            gp_wr8(w.m, w.ctl(CTL_LATE_BLAST), 1);
        }
        return;
    }
    if (!human)
        w.blow_apart();
}
