/*
 * Decides which car a computer car goes after and whether it should drive straight at it. The
 * target table gives either a computer car's index or -1 for the nearest human, and ai_target_of
 * turns that into an address with a human flag for the chase and jump checks. Nearness is the sum
 * of the differences on two axes: 3000 and 4000 count as 7000, not 5000.
 */
#include "game/ai/targeting.h"

#include <cstdlib>

namespace
{

// Sums of absolute differences in 64 bits: positions are whole 32-bit words.
int64_t box(int32_t ax, int32_t az, int32_t bx, int32_t bz)
{
    return std::llabs(int64_t(az) - bz) + std::llabs(int64_t(ax) - bx);
}

bool in_band(int32_t z) { return z >= -8799 && z <= -5601; }

} // namespace

// A skip of -1 leaves nobody out. The result is 0 when no car qualifies, either for lack of health
// or because all are 32767 or more away, so 0 doesn't prove that car 0 is alive.
int32_t ai_nearest_player(const ai_env* env, uint32_t position, int32_t skip)
{
    const guest::array<int32_t, 2> point{position};
    const int32_t px = point[0], pz = point[1];
    int64_t best = 32767;
    int32_t found = 0;
    for (int32_t i = 0; i < env->human_count; i++) {
        const car_record car = human_car_at(env, i);
        if (i == skip || car.stats().health() <= 0)
            continue;
        const int64_t d = box(px, pz, car.motion().x(), car.motion().y());
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

// The index must be 0 to 8, the size of the target table.
uint32_t ai_target_car(const ai_env* env, int32_t index, uint8_t* human)
{
    const int32_t e = guest::array<int32_t, 9>(env->targets)[size_t(index)];
    if (e == -1) {
        *human = 1;
        // The address of x serves as a position because the search reads two words from it, x and
        // then the second coordinate.
        const uint32_t own = car_record(ai_car_at(env, index)).motion().x().address();
        return human_car_at(env, ai_nearest_player(env, own, -1)).address();
    }
    *human = 0;
    return ai_car_at(env, e).address();
}

ai_target_ref ai_target_of(const ai_env* env, uint32_t car)
{
    uint8_t human = 0;
    const uint32_t target = ai_target_car(env, ai_car(car).index(), &human);
    return {target, human != 0};
}

uint32_t car_nearest_to_human(int32_t h, uint8_t* human, const ai_env* env)
{
    const human_car from = human_car_at(env, h);
    if (env->game_mode >= 4) {
        // With fewer than two humans there is no opponent: the result is 0 and *human is left
        // unwritten.
        if (env->human_count < 2)
            return 0;
        *human = 1;
        return human_car_at(env, ai_nearest_player(env, car_record(from).motion().x().address(), h)).address();
    }
    *human = 0;
    const motion_block hm = car_record(from).motion();
    const int32_t hx = hm.x(), hz = hm.y();
    int64_t best = 32767;
    int32_t found = 0;
    for (int32_t i = 0; i < env->ai_count; i++) {
        const car_record car = ai_car_at(env, i);
        if (car.stats().health() <= 0)
            continue;
        const int64_t d = box(hx, hz, car.motion().x(), car.motion().y());
        if (d < best) {
            best = d;
            found = i;
        }
    }
    // Falls back to computer car 0 when none living is within range.
    return ai_car_at(env, found).address();
}

// Returns 1 to drive straight at the target. Outside event 5, speed, route, mode and stuck state
// can rule it out first, then zone and height decide, then distance; the boss rules at the end can
// only turn a yes into a no.
int ai_should_chase_direct(uint32_t car, int32_t limit, const ai_env* env)
{
    const ai_car ai{car};
    const car_record rec = ai;
    const ai_target_ref t = ai_target_of(env, car);
    const int16_t tz = t.zone();
    const int16_t own_zone = ai.wheel_zone();
    if (env->event == 5) {
        if (!car_has_melee_special(int16_t(ai.type()))) {
            ai.chasing() = 0;
            return 0;
        }
        // In another zone the last decision stands, so a chase begun in the target's zone goes on
        // after it leaves.
        if (tz != own_zone)
            return ai.chasing();
        ai.chasing() = 1;
        return 1;
    }

    int answer = 0;
    const int32_t speed = t.motion().speed();
    const bool held = speed > t.stats().top_speed_tick() / 2 || (ai.forced_route() && ai.forced_node() > 0) ||
                      ai.mode() != 1 || ai.stuck() != 0;
    if (!held) {
        const int64_t dy = int64_t(rec.motion().height()) - t.motion().height();
        const int32_t distance = ai.target_distance();
        bool go = false;
        bool refused = false;
        if (env->free_chase) {
            limit = 3200;
            go = distance >= 601 || dy > -200;
        } else if (tz != own_zone) {
            if (dy > 400) {
                if (std::abs(ai.target_aspect()) > 795)
                    refused = true;
                else {
                    go = true;
                    limit = 1600;
                }
            } else if (ai.current_class() < 1) {
                refused = true;
            } else {
                go = dy > -200;
            }
        } else {
            go = dy > -200;
        }
        if (!refused && ai.stuck_count() < 6 && go) {
            int64_t l = limit;
            // Doubled in 64 bits, then held to 320..4800: a limit of 1600 becomes 3200, while the
            // free-chase 3200 becomes 6400 and is cut to 4800.
            if (!env->short_chase)
                l *= 2;
            l = l < 320 ? 320 : l > 4800 ? 4800 : l;
            answer = distance < l;
        }
    }

    if (ai.type() == AI_BOSS_TYPE) {
        const int32_t tx = t.motion().x(), tzp = t.motion().y();
        const int32_t own_x = rec.motion().x(), own_z = rec.motion().y();
        if (tzp < -12000) {
            answer = 0;
        } else if (tzp < -9840) {
            // Allows target x from -8000 to 9600, both ends included.
            const int64_t x = int64_t(tx) + 8000;
            if (x < 0 || x > 17600)
                answer = 0;
        } else if (tzp <= 800) {
            if (in_band(tzp) || in_band(own_z)) {
                // The target's x counts if the target is in the band; otherwise the boss's own x
                // is used.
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

// Clears both flags first, so every early return leaves no jump. Past the node and position tests
// exactly one is set, chosen by the target's zone.
void ai_boss_jump_check(uint32_t car, const ai_env* env)
{
    const ai_car ai{car};
    const motion_block m = car_record(ai).motion();
    ai.boss_jump_a() = 0;
    ai.boss_jump_b() = 0;
    const int16_t node = ai.current_node();
    if (node != 2 && node != 11 && node != 40 && node != 44)
        return;
    if (!in_band(m.y()) || m.x() <= -5280)
        return;
    const int16_t tz = ai_target_of(env, car).zone();
    const bool b = tz == 8 || tz == 9 || tz == 10 || tz == 11 || tz == 14 || tz == 15 || tz == 17 || tz == 18;
    (b ? ai.boss_jump_b() : ai.boss_jump_a()) = 1;
}

int32_t car_type_top_speed(int16_t car_type)
{
    static constexpr int16_t SPEEDS[15] = {92, 96, 127, 101, 125, 121, 111, 131, 119, 141, 103, 92, 113, 127, 127};
    // Types outside 16..240 or not a multiple of 16 get 119. Type 48 gives index 48 / 16 - 1 = 2,
    // so 127.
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
