/*
 * Applies one hit to the car a victim id names. car_damage scales the amount, knocks the car,
 * stops early for shielded or exempt cars, plays the hit effects and then lowers health. At zero
 * health destroyed() does the bookkeeping and picks between blown_apart() and burning_wreck(). The
 * amount changes along the way, so the order of the steps decides which value each test sees.
 */
#include "game/combat/car_damage.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/render/scene_objects.h"
#include "game/cars/weapon_pools.h"
#include "host/runtime/guest_mem.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>

namespace
{

// The game's 32-bit arithmetic, which wraps.
int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The boss car's type.
constexpr uint16_t BOSS_CAR_TYPE = 240;
// Stats state byte: the wreck burns, or the car is blown apart.
constexpr uint8_t STATE_BURNING = 3, STATE_BLOWN = 4;

struct victim {
    car_record car;
    uint32_t object;
    int32_t index;

    bool human() const { return car.human; }
    control_bytes ctl() const { return car.controls(); }
    stats_block stats() const { return car.stats(); }
    uint32_t position() const { return car.motion().position().address(); }
    uint32_t object_position() const { return scene_object(object).position().address(); }
};

// A car that gets no more damage than the fire put out.
void shield_up(const car_damage_callbacks* cb, const victim& v)
{
    if (v.ctl().burning() == 0)
        return;
    v.ctl().burning() = 0;
    const uint32_t flame = v.car.weapons().burn_sprite();
    if (flame)
        fx_sprite_record(flame).passes() = 0;
    if (v.human()) {
        cb->freeze_burst(cb->user, v.position(), 0);
        cb->freeze_glow(cb->user, v.position(), 0);
    }
}

// The wreck left on the spot: spun once, burning from then on.
void burning_wreck(const car_damage_callbacks* cb, const victim& v, uint16_t type)
{
    if (v.ctl().wrecked() != 0)
        return;
    cb->spin_hit(cb->user, v.car.address(), v.human(), 4, 0);
    // A wreck already burning is spun but gets no second choice call or smoke.
    if (v.stats().state() == STATE_BURNING)
        return;
    cb->choice(cb->user, type, 3, v.stats().choice());
    v.stats().state() = STATE_BURNING;
    cb->smoke_small(cb->user, v.position(), 0);
}

// Blown into debris, or for the boss car a debris burst and an explosion;
// false when the game mode leaves the wreck burning instead.
bool blown_apart(const car_damage_callbacks* cb, const victim& v, uint16_t type, uint32_t direction)
{
    if (cb->mode(cb->user) > 4)
        return false;
    // Without a direction the debris goes along the third axis; a given one is narrowed to 16
    // bits.
    int16_t dir[3] = {0, 0, 4095};
    if (direction)
        for (int i = 0; i < 3; i++)
            dir[i] = int16_t(guest::array<int32_t, 3>(direction)[size_t(i)].get());
    const car_record near{cb->human_car(cb->user, cb->nearest(cb->user, v.object_position(), -1)), true};
    const auto p = near.motion().position();
    const int32_t at[3] = {p[0], p[1], p[2]};
    if (type != BOSS_CAR_TYPE) {
        const uint32_t model = cb->car_object(cb->user, type);
        cb->break_model(cb->user, v.object, model, at, dir, 10, 200);
        // A blown car is left alone by destroyed() on later hits. The boss branch sets burning
        // instead, so another hit can get through to this function again.
        v.stats().state() = STATE_BLOWN;
    } else {
        const int16_t up[3] = {0, 0, 4095};
        const int16_t spin[3] = {};
        const int32_t offset[3] = {};
        int32_t count;
        uint32_t model;
        if (cb->boss(cb->user, v.car.address())) {
            count = 10;
            model = cb->target_field(cb->user);
            scene_object(cb->target_object(cb->user)).draw() = 0u;
        } else {
            count = 30;
            model = scene_object(v.object).model();
        }
        if (cb->mode(cb->user) != 2)
            cb->burst(cb->user, model, v.position(), up, spin, offset, 0, count, 100, 0);
        v.stats().state() = STATE_BURNING;
        cb->explosion(cb->user, v.object_position(), 0);
        cb->smoke(cb->user, v.object_position(), 0);
    }
    if (v.object)
        scene_object(v.object).draw() = 0u;
    return true;
}

// Health at zero or below: hide, score and wreck the car.
void destroyed(const car_damage_callbacks* cb, const victim& v, int32_t& amount, uint32_t direction, int32_t kind,
               int16_t attacker)
{
    const uint16_t type = v.car.type();
    if (v.ctl().wrecked() == 0) {
        cb->hide(cb->user, type, 0);
        cb->hud(cb->user, cb->alive(cb->user), 0);
        if (attacker >= 0)
            v.stats().killer() = uint8_t(attacker);
        const uint32_t link = v.car.surface_object();
        if (link) {
            // The surface object the car carries is hidden and let go.
            scene_object(link).draw() = 0u;
            v.car.surface_object() = 0;
        }
        // Health is read again after the callbacks; above zero, the car is spared.
        if (v.stats().health() > 0)
            return;
    }
    if (v.stats().state() == STATE_BLOWN)
        return;
    if (cb->event(cb->user) == 6 && v.ctl().below_floor() != 0)
        return;
    // amount is the reduced value here: an AI car hitting an ordinary AI car for 20 arrives with
    // 5, which burns the wreck instead of blowing it apart.
    bool blow = kind != 0 && amount > 5;
    if (type == BOSS_CAR_TYPE) {
        // amount is a reference, so the timed countdown in car_damage also works with this 6.
        amount = 6;
        blow = true;
    }
    if (!blow || !blown_apart(cb, v, type, direction))
        burning_wreck(cb, v, type);
}

} // namespace

void car_damage(const car_damage_callbacks* cb, int32_t victim_id, int32_t amount, uint32_t direction, int32_t kind,
                    int16_t attacker)
{
    // The flicker length uses the amount as passed in, before any doubling. Kind 0 flashes white,
    // other kinds red.
    const int32_t flicker = amount < 3 ? 6 : 16;
    const uint8_t rgb[3] = {255, uint8_t(kind == 0 ? 255 : 0), uint8_t(kind == 0 ? 255 : 0)};
    // Frames faster than the tick read 0 ticks; the flicker then lasts as at one.
    const int32_t ticks = std::max<int32_t>(int16_t(kx5_frame_ticks60()), 1);

    // Stays 0 when there is no attacker, which makes the AI reduction below apply to such hits
    // too.
    uint8_t attacker_human = 0;
    if (attacker >= 0) {
        const uint32_t car = cb->attacker(cb->user, attacker, &attacker_human);
        if (car && attacker_human && car_record{car, true}.stats().follow_damping() == 100)
            amount = mul(amount, 2);
    }

    uint8_t human = 0;
    int32_t index = 0;
    if (!cb->find(cb->user, victim_id, &human, &index))
        return;
    victim v;
    v.car.human = human != 0;
    v.index = index;
    v.car.at = v.human() ? cb->human_car(cb->user, index) : cb->ai_car(cb->user, index);
    v.object = v.human() ? cb->human_obj(cb->user, index) : cb->ai_obj(cb->user, index);
    const uint16_t type = v.car.type();

    // An amount of 25 gives 25 * 240 / 25 + 40 = 280, and a damping of 50 takes off half, leaving
    // 140. This comes before the shield test, so a shielded car is still knocked.
    if (kind == 1 && amount > 10 && direction) {
        int32_t force = add(mul(amount, 240) / 25, 40);
        force = add(force, -(mul(force, v.stats().follow_damping()) / 100));
        cb->knock(cb->user, v.car.address(), v.human(), direction, force);
    }
    if (v.ctl().shielded() != 0) {
        shield_up(cb, v);
        return;
    }
    if (!v.human() && ai_car(v.car.address()).in_range() == 0)
        return;
    if (cb->flag_f94(cb->user) && type != BOSS_CAR_TYPE)
        return;
    // The flicker runs before the zero test, so a hit of 0 still flashes.
    cb->flicker(cb->user, v.object, flicker / ticks, rgb, amount);
    if (amount <= 0)
        return;
    if (amount > 7) {
        // The roll is 0 to 7, so an amount of 10 spins the car on 0, 1 or 2, and 15 or more spins
        // it on every roll, unless it is grabbed.
        const int32_t r = cb->rand(cb->user) & 7;
        if (r < amount - 7 && v.ctl().grabbed() == 0)
            cb->spin_hit(cb->user, v.car.address(), v.human(), 4, 0);
    }
    cb->debris(cb->user, std::clamp(amount, 3, 8), v.object_position());
    // Damage halves while the car's turbo is on.
    if (v.stats().turbo_on() != 0)
        amount >>= 1;
    // Shifts round down: 20 becomes 5, or 2 if turbo has halved it first, and 3 becomes 0.
    if (!v.human() && !attacker_human)
        amount >>= 2;

    // health refers to the guest field, so assigning to it changes the car's record.
    const auto health = v.stats().health();
    // Recorded before health drops, so a killing hit counts and hits on a car already at zero do
    // not.
    if (health > 0 && attacker >= 0)
        v.stats().last_attacker() = uint8_t(attacker);
    if (v.stats().health_top_up() != 0) {
        // In a watched round (game mode 0) no car loses health here.
        if (!cb->single(cb->user)) {
            // Of the human cars, index 0 alone loses health here; an AI car loses it only to a hit
            // with an attacker.
            if (v.human()) {
                if (index == 0)
                    health = add(health, -amount);
            } else if (attacker >= 0) {
                health = add(health, -amount);
                v.stats().scaled_health() = int16_t(add(v.stats().scaled_health(), -amount));
            }
        }
        bool down = health <= 0;
        // The last chance: a light plain hit never ends a car outside a network game.
        if (down && kind == 0 && v.ctl().wrecked() == 0 && cb->multi(cb->user) == 0 && amount <= 4) {
            // Health 2 hit for 4 falls to -2, and adding 4 back restores 2.
            health = add(health, amount);
            down = health <= 0;
        }
        if (down)
            destroyed(cb, v, amount, direction, kind, attacker);
    }

    if (v.ctl().timed() != 0 && v.ctl().wrecked() == 0) {
        const auto left_ticks = v.stats().timed_countdown();
        // Each point costs 6 ticks: an amount of 5 takes 30, and the countdown stops at 0.
        const int32_t left = add(left_ticks, -(mul(amount, 60) / 10));
        left_ticks = int16_t(std::max(left, 0));
    }
}
