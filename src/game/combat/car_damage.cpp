#include "game/combat/car_damage.h"

#include "game/combat/car_record.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>

namespace
{

// The game's 32-bit arithmetic, which wraps.
int32_t mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

struct victim {
    uint32_t car;
    uint32_t object;
    bool human;
    int32_t index;
    const combat_car_layout* at;

    uint32_t ctl(uint32_t n) const { return car + at->control + n; }
    uint32_t stat(uint32_t n) const { return car + at->stats + n; }
    uint32_t position() const { return car + at->motion + MOTION_POSITION; }
};

bool ctl_set(const car_damage_callbacks* cb, const victim& v, uint32_t n) { return gp_rd8(cb->mem, v.ctl(n)) != 0; }

// A car that gets no more damage than the fire put out.
void shield_up(const car_damage_callbacks* cb, const victim& v)
{
    if (!ctl_set(cb, v, CTL_BURNING))
        return;
    gp_wr8(cb->mem, v.ctl(CTL_BURNING), 0);
    const uint32_t flame = uint32_t(gp_rd32(cb->mem, v.car + v.at->weapon + WEAPON_FLAME));
    if (flame)
        gp_wr16(cb->mem, flame + FLAME_LIFE, 0);
    if (v.human) {
        cb->freeze_burst(cb->user, v.position(), 0);
        cb->freeze_glow(cb->user, v.position(), 0);
    }
}

// The wreck left on the spot: spun once, burning from then on.
void burning_wreck(const car_damage_callbacks* cb, const victim& v, uint16_t type)
{
    if (ctl_set(cb, v, CTL_DOWN))
        return;
    cb->spin_hit(cb->user, v.car, v.human, 4, 0);
    if (gp_rd8(cb->mem, v.stat(ST_STATE)) == STATE_BURNING)
        return;
    cb->choice(cb->user, type, 3, int8_t(gp_rd8(cb->mem, v.stat(ST_CHOICE))));
    gp_wr8(cb->mem, v.stat(ST_STATE), STATE_BURNING);
    cb->smoke_small(cb->user, v.position(), 0);
}

// Blown into debris, or for the boss car a debris burst and an explosion;
// false when the game mode leaves the wreck burning instead.
bool blown_apart(const car_damage_callbacks* cb, const victim& v, uint16_t type, uint32_t direction)
{
    if (cb->mode(cb->user) > 4)
        return false;
    int16_t dir[3] = {0, 0, 4095};
    if (direction)
        for (int i = 0; i < 3; i++)
            dir[i] = int16_t(gp_rd32(cb->mem, direction + 4 * uint32_t(i)));
    const uint32_t near = cb->human_car(cb->user, cb->nearest(cb->user, v.object + OBJ_POSITION, -1));
    int32_t at[3];
    memcpy(at, gp_host(cb->mem, near + COMBAT_HUMAN.motion + MOTION_POSITION, sizeof at), sizeof at);
    if (type != BOSS_CAR_TYPE) {
        const uint32_t model = cb->car_object(cb->user, type);
        cb->break_model(cb->user, v.object, model, at, dir, 10, 200);
        gp_wr8(cb->mem, v.stat(ST_STATE), STATE_BLOWN);
    } else {
        const int16_t up[3] = {0, 0, 4095};
        const int16_t spin[3] = {};
        const int32_t offset[3] = {};
        int32_t count;
        uint32_t model;
        if (cb->boss(cb->user, v.car)) {
            count = 10;
            model = cb->target_field(cb->user);
            gp_wr32(cb->mem, cb->target_object(cb->user) + OBJ_VISIBLE, 0);
        } else {
            count = 30;
            model = uint32_t(gp_rd32(cb->mem, v.object + OBJ_MODEL));
        }
        if (cb->mode(cb->user) != 2)
            cb->burst(cb->user, model, v.position(), up, spin, offset, 0, count, 100, 0);
        gp_wr8(cb->mem, v.stat(ST_STATE), STATE_BURNING);
        cb->explosion(cb->user, v.object + OBJ_POSITION, 0);
        cb->smoke(cb->user, v.object + OBJ_POSITION, 0);
    }
    if (v.object)
        gp_wr32(cb->mem, v.object + OBJ_VISIBLE, 0);
    return true;
}

// Health at zero or below: hide, score and wreck the car.
void destroyed(const car_damage_callbacks* cb, const victim& v, int32_t& amount, uint32_t direction, int32_t kind,
               int16_t attacker)
{
    const uint16_t type = uint16_t(gp_rd16(cb->mem, v.car + v.at->type));
    if (!ctl_set(cb, v, CTL_DOWN)) {
        cb->hide(cb->user, type, 0);
        cb->hud(cb->user, cb->alive(cb->user), 0);
        if (attacker >= 0)
            gp_wr8(cb->mem, v.stat(ST_KILLER), uint8_t(attacker));
        const uint32_t link = uint32_t(gp_rd32(cb->mem, v.car + v.at->link));
        if (link) {
            gp_wr32(cb->mem, link + 8, 0);
            gp_wr32(cb->mem, v.car + v.at->link, 0);
        }
        if (gp_rd32(cb->mem, v.stat(ST_HEALTH)) > 0)
            return;
    }
    if (gp_rd8(cb->mem, v.stat(ST_STATE)) == STATE_BLOWN)
        return;
    if (cb->event(cb->user) == 6 && ctl_set(cb, v, CTL_EVENT6_EXEMPT))
        return;
    bool blow = kind != 0 && amount > 5;
    if (type == BOSS_CAR_TYPE) {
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
    const int32_t flicker = amount < 3 ? 6 : 16;
    const uint8_t rgb[3] = {255, uint8_t(kind == 0 ? 255 : 0), uint8_t(kind == 0 ? 255 : 0)};
    // Frames faster than the tick read 0 ticks; the flicker then lasts as at one.
    const int32_t ticks = std::max<int32_t>(int16_t(kx5_frame_ticks60()), 1);

    uint8_t attacker_human = 0;
    if (attacker >= 0) {
        const uint32_t car = cb->attacker(cb->user, attacker, &attacker_human);
        if (car && attacker_human && gp_rd16(cb->mem, car + COMBAT_HUMAN.stats + ST_WEIGHT) == 100)
            amount = mul(amount, 2);
    }

    uint8_t human = 0;
    int32_t index = 0;
    if (!cb->find(cb->user, victim_id, &human, &index))
        return;
    victim v;
    v.human = human != 0;
    v.index = index;
    v.at = &combat_layout(v.human);
    v.car = v.human ? cb->human_car(cb->user, index) : cb->ai_car(cb->user, index);
    v.object = v.human ? cb->human_obj(cb->user, index) : cb->ai_obj(cb->user, index);
    const uint16_t type = uint16_t(gp_rd16(cb->mem, v.car + v.at->type));

    if (kind == 1 && amount > 10 && direction) {
        int32_t force = add(mul(amount, 240) / 25, 40);
        force = add(force, -(mul(force, gp_rd16(cb->mem, v.stat(ST_WEIGHT))) / 100));
        cb->knock(cb->user, v.car, v.human, direction, force);
    }
    if (ctl_set(cb, v, CTL_SHIELD)) {
        shield_up(cb, v);
        return;
    }
    if (!v.human && gp_rd8(cb->mem, v.car + AI_IN_RANGE) == 0)
        return;
    if (cb->flag_f94(cb->user) && type != BOSS_CAR_TYPE)
        return;
    cb->flicker(cb->user, v.object, flicker / ticks, rgb, amount);
    if (amount <= 0)
        return;
    if (amount > 7) {
        const int32_t r = cb->rand(cb->user) & 7;
        if (r < amount - 7 && !ctl_set(cb, v, CTL_NO_SPIN))
            cb->spin_hit(cb->user, v.car, v.human, 4, 0);
    }
    cb->debris(cb->user, std::clamp(amount, 3, 8), v.object + OBJ_POSITION);
    if (gp_rd16(cb->mem, v.stat(ST_HALVES)) != 0)
        amount >>= 1;
    if (!v.human && !attacker_human)
        amount >>= 2;

    const uint32_t health = v.stat(ST_HEALTH);
    if (gp_rd32(cb->mem, health) > 0 && attacker >= 0)
        gp_wr8(cb->mem, v.stat(ST_LAST_ATTACKER), uint8_t(attacker));
    if (gp_rd32(cb->mem, v.stat(ST_MORTAL)) != 0) {
        // In a watched round (game mode 0) no car loses health here.
        if (!cb->single(cb->user)) {
            if (v.human) {
                if (index == 0)
                    gp_wr32(cb->mem, health, add(gp_rd32(cb->mem, health), -amount));
            } else if (attacker >= 0) {
                gp_wr32(cb->mem, health, add(gp_rd32(cb->mem, health), -amount));
                gp_wr16(cb->mem, v.stat(ST_MOOD), int16_t(add(gp_rd16(cb->mem, v.stat(ST_MOOD)), -amount)));
            }
        }
        bool down = gp_rd32(cb->mem, health) <= 0;
        // The last chance: a light plain hit never ends a car outside a network game.
        if (down && kind == 0 && !ctl_set(cb, v, CTL_DOWN) && cb->multi(cb->user) == 0 && amount <= 4) {
            gp_wr32(cb->mem, health, add(gp_rd32(cb->mem, health), amount));
            down = gp_rd32(cb->mem, health) <= 0;
        }
        if (down)
            destroyed(cb, v, amount, direction, kind, attacker);
    }

    if (ctl_set(cb, v, CTL_FROZEN) && !ctl_set(cb, v, CTL_DOWN)) {
        const int32_t left = add(gp_rd16(cb->mem, v.stat(ST_FREEZE)), -(mul(amount, 60) / 10));
        gp_wr16(cb->mem, v.stat(ST_FREEZE), int16_t(std::max(left, 0)));
    }
}
