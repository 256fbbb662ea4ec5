/*
 * Drives a destroyed car through its wreck sequence, one step per call, by a timer that counts
 * down past zero. Above zero the car tumbles, burns and may explode; below that it settles, then
 * gets one late blast. A computer car is blown apart when that time is over, or once the timer is
 * spent and its target is not near. A human car counts as near throughout and is not blown apart.
 * All progress is kept in the car's guest records, so the stages share it between calls.
 */
#include "game/combat/wrecks.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/combat/distances.h"
#include "game/render/scene_objects.h"
#include "game/cars/weapon_pools.h"

#include <initializer_list>

namespace
{

constexpr int32_t MODE_RESPAWN = 7, RESPAWN_AT = -300;

struct wreck {
    const wreck_callbacks* cb;
    car_record car;
    control_bytes ctl() const { return car.controls(); }
    stats_block st() const { return car.stats(); }
    motion_block mo() const { return car.motion(); }
    uint32_t position() const { return mo().position().address(); }

    void point(int32_t* p, int32_t raise) const
    {
        p[0] = mo().x();
        p[1] = mo().y();
        p[2] = mo().height() + raise;
    }

    // Sets the car on fire unless it burns already or is spared; lower drops the flame's height for the call.
    void catch_fire(int32_t word, int32_t lower) const
    {
        if (ctl().burning() || ctl().a_wheel_airborne() || ctl().in_water())
            return;
        ctl().burning() = 1;
        const auto height = mo().height();
        const int32_t h = height;
        // flame is given the address of the position, so the height itself is lowered for the call
        // and must be put back from h.
        height = h - lower;
        const uint32_t sprite = cb->flame(cb->user, position(), word);
        height = h;
        car.weapons().burn_sprite() = sprite;
        if (sprite)
            fx_sprite_record(sprite).passes() = 500;
    }

    // Called on each update of a computer wreck, so it also lights the fire and holds burn_time at
    // 0. Without a target the result is false and target_distance keeps its last value.
    bool measure_target() const
    {
        const ai_car ai(car.address());
        uint8_t target_human = 0;
        const uint32_t t = cb->target(cb->user, ai.index(), &target_human);
        bool near = false;
        if (t) {
            const motion_block tm = car_record{t, target_human != 0}.motion();
            const int32_t d = gp_flat_distance(mo().x(), mo().y(), tm.x(), tm.y());
            ai.target_distance() = d;
            near = d < WRECK_NEAR;
        }
        ai.in_range() = near ? 1 : 0;
        catch_fire(1, 0);
        st().burn_time() = 0;
        return near;
    }

    void smoke() const
    {
        // The random number is drawn before the burning test, so a wreck that is not burning also
        // takes one from the sequence.
        if (cb->rand(cb->user) >= 2048 || !ctl().burning())
            return;
        const uint32_t p = cb->jitter(cb->user, position(), 819, 819, 819);
        guest::array<int32_t, 3>(p)[2] += 120;
        if (cb->rand(cb->user) < 16384)
            cb->smoke_small(cb->user, p, 0);
        else
            cb->smoke_a2(cb->user, p, 0);
    }

    void tumble() const
    {
        const motion_block m = mo();
        const auto roll_speed = m.rates()[1];
        const int32_t roll = m.body_angles()[1];
        const int32_t push = st().turn_rate(), per = st().turn_rate_scaled();
        const int16_t spin = roll_speed;
        const bool back = ctl().tumble_back() != 0;
        if (back ? roll < -1023 : roll > 1023) {
            roll_speed = 0;
        } else {
            // The push grows with the roll already reached. With push 100, per 64 and spin 0, a
            // roll of 512 gives step 32 and speed 132; tumbling back, a roll of -512 gives step
            // -32 and speed -132.
            const int32_t step = per * roll / 1024;
            roll_speed = int16_t(back ? spin - (push - step) : spin + step + push);
            m.speed() = int16_t(m.speed() / 2);
        }
        // While the wreck slides, the fire and blasts below wait. The update that clears the flag
        // returns too, so they start with the next one at the earliest.
        if (ctl().wreck_sliding()) {
            if (m.speed() < st().acceleration())
                ctl().wreck_sliding() = 0;
            return;
        }
        catch_fire(0, 40);
        st().burn_time() = 0;
        const int16_t blasts = st().wreck_blasts();
        // Allows up to three blasts, on frame numbers divisible by 4. The random number comes
        // last, so none is drawn while the other tests fail.
        if (blasts >= 3 || cb->frame(cb->user) % 4 != 0 || !(cb->rand(cb->user) & 1))
            return;
        st().wreck_blasts() = int16_t(blasts + 1);
        ctl().rewarded() = 1;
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
        const motion_block m = mo();
        m.velocity()[0] = 0;
        m.velocity()[2] = 0;
        m.rates()[2] = 0;
        m.rates()[0] = 0;
        m.rates()[1] = 0;
        const int16_t speed = m.speed();
        // Takes off a sixteenth: 160 becomes 150. The integer division gives 0 for speeds from -15
        // to 15, which stay as they are.
        m.speed() = int16_t(speed - speed / 16);
        // In this mode human car 0 is set up again once the timer is under -300; its roll is not
        // levelled, whether or not that time has come.
        if (cb->mode(cb->user) == MODE_RESPAWN && car.human && car.number() == 0) {
            if (st().wreck_timer() < RESPAWN_AT) {
                cb->setup(cb->user, car.address(), int16_t(car.type()), 1);
                cb->net_send(cb->user, cb->net_msg(cb->user, 0, human_car(car.address()).net_player()));
                cb->net_flush(cb->user);
            }
            return;
        }
        const auto roll = m.body_angles()[1];
        const int32_t target = wreck_level_target(roll);
        if (target != roll)
            roll = cb->approach(cb->user, roll, target, 1);
    }

    void blow_apart() const
    {
        ai_car(car.address()).in_range() = 1;
        const uint32_t object = cb->entity(cb->user, int16_t(car.type()));
        if (object)
            cb->damage(cb->user, scene_object(object).kind(), 15, 0, 2, 0);
        int32_t p[3];
        point(p, 120);
        cb->expl16(cb->user, p, 0);
        p[2] += st().ride_height();
        cb->smoke(cb->user, p, 0);
        if (const uint32_t sprite = car.weapons().burn_sprite())
            fx_sprite_record(sprite).passes() = 0;
        ctl().burning() = 0;
    }
};

} // namespace

int32_t wreck_level_target(int32_t a)
{
    // Each band is split near its middle: 400 gives 0, 600 gives 1024, 1200 gives 1024 and 1600
    // gives 2036. Rolls within 113 of 0 or 1024 are already level enough and come back unchanged.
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
    const wreck w{cb, car_record{car, human}};
    const bool near = human || w.measure_target();
    w.smoke();
    const auto wreck_timer = w.st().wreck_timer();
    // With a timer of 5 and 10 ticks the new value is -5: a near wreck settles, while a computer
    // car far from its target falls through to blow_apart in the same update.
    const int16_t timer = int16_t(wreck_timer - ticks60);
    wreck_timer = timer;
    if (timer > 0) {
        w.tumble();
        return;
    }
    if (near && timer >= WRECK_SETTLED) {
        w.settle();
        return;
    }
    if (near && timer >= WRECK_LAST) {
        // late_blast limits this to one explosion between -961 and -1200; a human wreck just waits
        // here.
        if (!human && !w.ctl().late_blast()) {
            int32_t p[3];
            w.point(p, 24);
            cb->expl12(cb->user, p, 0);
            p[2] += w.st().ride_height();
            cb->smoke(cb->user, p, 0);
            w.ctl().late_blast() = 1;
        }
        return;
    }
    if (!human)
        w.blow_apart();
}
