#include "game/combat/projectile_hits.h"

#include "game/combat/car_record.h"
#include "game/combat/distances.h"

#include <algorithm>

namespace
{

constexpr uint32_t OBJ_ID = 344;
constexpr uint32_t HUMAN_SLOT = 0, HUMAN_POSITION = 1764, AI_POSITION = 1832;
constexpr uint32_t HUMAN_FREEZE_CLEARED = 2172, AI_FREEZE_CLEARED = 1290;
constexpr uint32_t ST_FROZEN_MARK = 28, ST_BURN_CLOCK = 34;
constexpr uint32_t CTL_NO_FIRE_A = 33, CTL_NO_FIRE_B = 35;
constexpr uint32_t TE_OBJECT = 0, TE_HEALTH = 4, TE_POSITION = 8;
constexpr uint32_t TA_FREE = 4, TA_KIND = 2, TA_OBJECT = 72;
constexpr int32_t KIND_FREEZE = 14, KIND_FIRE = 15, KIND_FIRE_B = 47, KIND_SPIN = 20, KIND_RETURNING = 51;

// Box distance in eighths of world units; differences in 64 bits so far points do not wrap.
int32_t dist8(const guest_region_table* m, uint32_t a, uint32_t b)
{
    int64_t d = 0;
    for (uint32_t k = 0; k < 12; k += 4)
        d = std::max(d, gp_abs64(int64_t(gp_rd32(m, a + k)) - gp_rd32(m, b + k)));
    return int32_t(std::min<int64_t>(d >> 3, INT32_MAX));
}

bool counts(const guest_region_table* m, uint32_t object, uint32_t car, const combat_car_layout& l)
{
    return gp_rd32(m, object + OBJ_VISIBLE) != 0 || gp_rd8(m, car + l.control + CTL_DOWN) == 0;
}

void set_fire(const phit_callbacks* cb, uint32_t car, bool human)
{
    const guest_region_table* m = cb->mem;
    const combat_car_layout& l = combat_layout(human);
    const uint32_t c = car + l.control;
    const bool spared = gp_rd8(m, c + CTL_BURNING) || (human && gp_rd8(m, c + CTL_SHIELD)) ||
                        gp_rd8(m, c + CTL_NO_FIRE_A) || gp_rd8(m, c + CTL_NO_FIRE_B);
    if (!spared) {
        gp_wr8(m, c + CTL_BURNING, 1);
        const uint32_t sprite = cb->flame(cb->user, car + (human ? HUMAN_POSITION : AI_POSITION), 1);
        gp_wr32(m, car + l.weapon + WEAPON_FLAME, int32_t(sprite));
    }
    gp_wr16(m, car + l.stats + ST_BURN_CLOCK, 0);
}

// A freeze hit; a frozen (or, for a human, shielded) car only has its clock restarted.
void set_freeze(const phit_callbacks* cb, uint32_t car, bool human)
{
    const guest_region_table* m = cb->mem;
    const combat_car_layout& l = combat_layout(human);
    const uint32_t c = car + l.control;
    const bool held = gp_rd8(m, c + CTL_FROZEN) || (human && gp_rd8(m, c + CTL_SHIELD));
    gp_wr16(m, car + l.stats + ST_FREEZE, 300);
    if (held)
        return;
    gp_wr8(m, c + CTL_FROZEN, 1);
    gp_wr16(m, car + l.stats + ST_FROZEN_MARK, 1);
    gp_wr16(m, car + (human ? HUMAN_FREEZE_CLEARED : AI_FREEZE_CLEARED), 0);
    cb->freeze(cb->user, gp_rd16(m, car + l.type), 1);
}

int32_t car_hit(const phit_callbacks* cb, uint32_t car, bool human, uint32_t object, int32_t kind)
{
    const guest_region_table* m = cb->mem;
    if (kind == KIND_FREEZE) {
        if (!human || !cb->multi(cb->user) || gp_rd16(m, car + HUMAN_SLOT) == 0)
            set_freeze(cb, car, human);
    } else if (kind == KIND_FIRE || kind == KIND_FIRE_B) {
        set_fire(cb, car, human);
    } else if (kind == KIND_SPIN) {
        cb->spin_hit(cb->user, car, human ? 1 : 0, 0, 1);
    }
    return gp_rd32(m, object + OBJ_ID);
}

} // namespace

int32_t projectile_hit_test(const phit_callbacks* cb, uint32_t position, int32_t owner, int32_t radius,
                                int32_t kind)
{
    const guest_region_table* m = cb->mem;
    const int32_t r = radius + 1;
    for (int32_t i = 0, n = cb->human_count(cb->user); i < n; i++) {
        const uint32_t object = cb->human_obj(cb->user, i);
        const uint32_t car = cb->human_car(cb->user, i);
        gp_host(m, car, HUMAN_CAR_SIZE);
        if (!counts(m, object, car, COMBAT_HUMAN) || dist8(m, position, object + OBJ_POSITION) >= r)
            continue;
        const int32_t id = gp_rd32(m, object + OBJ_ID);
        if (id == owner) {
            if (kind == KIND_RETURNING)
                return id;
            continue;
        }
        return car_hit(cb, car, true, object, kind);
    }
    for (int32_t i = 0, n = cb->ai_count(cb->user); i < n; i++) {
        const uint32_t object = cb->ai_obj(cb->user, i);
        if (!object)
            continue;
        const uint32_t car = cb->ai_car(cb->user, i);
        gp_host(m, car, AI_CAR_SIZE);
        const int32_t limit = uint16_t(gp_rd16(m, car + COMBAT_AI.type)) == BOSS_CAR_TYPE ? r + 25 : r;
        if (!counts(m, object, car, COMBAT_AI) || gp_rd32(m, object + OBJ_ID) == owner ||
            dist8(m, position, object + OBJ_POSITION) >= limit)
            continue;
        return car_hit(cb, car, false, object, kind);
    }
    if (owner < 50) {
        const uint32_t pool = cb->pool_get(cb->user);
        for (int i = 0; i < PHIT_TARGETS; i++) {
            const uint32_t e = pool + uint32_t(i) * TARGET_ENTRY_SIZE;
            if (gp_rd16(m, e + TE_HEALTH) > 0 && gp_rd16(m, e + TE_OBJECT) != -owner &&
                dist8(m, position, e + TE_POSITION) < r)
                return PHIT_TARGET_BASE + i;
        }
    }
    const uint32_t actors = cb->actors_get(cb->user);
    for (int i = 0; i < PHIT_ACTORS; i++) {
        const uint32_t a = actors + uint32_t(i) * TARGET_ACTOR_SIZE;
        if (gp_rd16(m, a + TA_FREE) == -1 || gp_rd8(m, a + TA_KIND) == 2)
            continue;
        if (dist8(m, position, uint32_t(gp_rd32(m, a + TA_OBJECT)) + OBJ_POSITION) < r)
            return PHIT_ACTOR_BASE + i;
    }
    return 0;
}
