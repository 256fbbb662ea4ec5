#include "game/ai/targeting.h"

#include <cstdlib>

namespace
{

int16_t rd16(const ai_env* env, uint32_t a) { return gp_rd16(env->mem, a); }
int32_t rd32(const ai_env* env, uint32_t a) { return gp_rd32(env->mem, a); }

// Sums of absolute differences in 64 bits: positions are whole 32-bit words.
int64_t box(int32_t ax, int32_t az, int32_t bx, int32_t bz)
{
    return std::llabs(int64_t(az) - bz) + std::llabs(int64_t(ax) - bx);
}

bool in_band(int32_t z) { return z >= -8799 && z <= -5601; }

} // namespace

int32_t ai_nearest_player(const ai_env* env, uint32_t position, int32_t skip)
{
    const int32_t px = rd32(env, position), pz = rd32(env, position + 4);
    int64_t best = 32767;
    int32_t found = 0;
    for (int32_t i = 0; i < env->human_count; i++) {
        const uint32_t car = ai_human_at(env, i);
        if (i == skip || rd32(env, car + ai_human::HEALTH) <= 0)
            continue;
        const int64_t d = box(px, pz, rd32(env, car + ai_human::X), rd32(env, car + ai_human::Z));
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

uint32_t ai_target_car(const ai_env* env, int32_t index, uint8_t* human)
{
    const int32_t e = rd32(env, env->targets + 4 * uint32_t(index));
    if (e == -1) {
        *human = 1;
        return ai_human_at(env, ai_nearest_player(env, ai_car_at(env, index) + ai_field::X, -1));
    }
    *human = 0;
    return ai_car_at(env, e);
}

ai_target_ref ai_target_of(const ai_env* env, uint32_t car)
{
    uint8_t human = 0;
    const uint32_t target = ai_target_car(env, rd16(env, car + ai_field::INDEX), &human);
    return {target, human != 0};
}

uint32_t car_nearest_to_human(int32_t h, uint8_t* human, const ai_env* env)
{
    const uint32_t from = ai_human_at(env, h);
    if (env->game_mode >= 4) {
        if (env->human_count < 2)
            return 0;
        *human = 1;
        return ai_human_at(env, ai_nearest_player(env, from + ai_human::X, h));
    }
    *human = 0;
    const int32_t hx = rd32(env, from + ai_human::X), hz = rd32(env, from + ai_human::Z);
    int64_t best = 32767;
    int32_t found = 0;
    for (int32_t i = 0; i < env->ai_count; i++) {
        const uint32_t car = ai_car_at(env, i);
        if (rd32(env, car + ai_field::HEALTH) <= 0)
            continue;
        const int64_t d = box(hx, hz, rd32(env, car + ai_field::X), rd32(env, car + ai_field::Z));
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return ai_car_at(env, found);
}

int ai_should_chase_direct(uint32_t car, int32_t limit, const ai_env* env)
{
    const ai_target_ref t = ai_target_of(env, car);
    const int16_t tz = rd16(env, t.zone());
    const int16_t own_zone = rd16(env, car + ai_field::ZONE);
    const uint32_t chasing = car + ai_field::CHASING;
    if (env->event == 5) {
        if (!car_has_melee_special(rd16(env, car + ai_field::CAR_TYPE))) {
            gp_wr8(env->mem, chasing, 0);
            return 0;
        }
        if (tz != own_zone)
            return gp_rd8(env->mem, chasing);
        gp_wr8(env->mem, chasing, 1);
        return 1;
    }

    int answer = 0;
    const int32_t speed = rd16(env, t.motion() + MOTION_SPEED);
    const bool held = speed > rd32(env, t.stats() + STATS_FRAME_TOP) / 2 ||
                      (gp_rd8(env->mem, car + ai_field::FORCED) && rd16(env, car + ai_field::FORCED_NODE) > 0) ||
                      int8_t(gp_rd8(env->mem, car + ai_field::MODE)) != 1 || rd16(env, car + ai_field::STUCK) != 0;
    if (!held) {
        const int64_t dy = int64_t(rd32(env, car + ai_field::Y)) - rd32(env, t.motion() + MOTION_Y);
        const int32_t distance = rd32(env, car + ai_field::TARGET_DISTANCE);
        bool go = false;
        bool refused = false;
        if (env->free_chase) {
            limit = 3200;
            go = distance >= 601 || dy > -200;
        } else if (tz != own_zone) {
            if (dy > 400) {
                if (std::abs(rd16(env, car + ai_field::TARGET_ASPECT)) > 795)
                    refused = true;
                else {
                    go = true;
                    limit = 1600;
                }
            } else if (rd16(env, car + ai_field::CUR_CLASS) < 1) {
                refused = true;
            } else {
                go = dy > -200;
            }
        } else {
            go = dy > -200;
        }
        if (!refused && rd16(env, car + ai_field::STUCK_COUNT) < 6 && go) {
            int64_t l = limit;
            if (!env->short_chase)
                l *= 2;
            l = l < 320 ? 320 : l > 4800 ? 4800 : l;
            answer = distance < l;
        }
    }

    if (rd16(env, car + ai_field::CAR_TYPE) == AI_BOSS_TYPE) {
        const int32_t tx = rd32(env, t.motion() + MOTION_X), tzp = rd32(env, t.motion() + MOTION_Z);
        const int32_t own_x = rd32(env, car + ai_field::X), own_z = rd32(env, car + ai_field::Z);
        if (tzp < -12000) {
            answer = 0;
        } else if (tzp < -9840) {
            const int64_t x = int64_t(tx) + 8000;
            if (x < 0 || x > 17600)
                answer = 0;
        } else if (tzp <= 800) {
            if (in_band(tzp) || in_band(own_z)) {
                const int32_t x = in_band(tzp) ? tx : own_x;
                if (x > -5280)
                    answer = 0;
            }
        } else if (own_zone > 3) {
            answer = 0;
        }
    }
    return answer;
}

void ai_boss_jump_check(uint32_t car, const ai_env* env)
{
    gp_wr8(env->mem, car + ai_field::BOSS_JUMP_A, 0);
    gp_wr8(env->mem, car + ai_field::BOSS_JUMP_B, 0);
    const int16_t node = rd16(env, car + ai_field::CUR_NODE);
    if (node != 2 && node != 11 && node != 40 && node != 44)
        return;
    if (!in_band(rd32(env, car + ai_field::Z)) || rd32(env, car + ai_field::X) <= -5280)
        return;
    const int16_t tz = rd16(env, ai_target_of(env, car).zone());
    const bool b = tz == 8 || tz == 9 || tz == 10 || tz == 11 || tz == 14 || tz == 15 || tz == 17 || tz == 18;
    gp_wr8(env->mem, car + (b ? ai_field::BOSS_JUMP_B : ai_field::BOSS_JUMP_A), 1);
}

int32_t car_type_top_speed(int16_t car_type)
{
    static constexpr int16_t SPEEDS[15] = {92, 96, 127, 101, 125, 121, 111, 131, 119, 141, 103, 92, 113, 127, 127};
    if (car_type < 16 || car_type > 240 || car_type % 16)
        return 119;
    return SPEEDS[car_type / 16 - 1];
}

int car_has_melee_special(int16_t car_type)
{
    switch (car_type) {
    case 0:
    case 48:
    case 112:
    case 160:
    case 176:
    case 192:
        return 1;
    default:
        return 0;
    }
}
