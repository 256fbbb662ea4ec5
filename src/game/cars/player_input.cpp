#include "game/cars/player_input.h"

#include "game/cars/record_fields.h"
#include "game/cars/steering.h"
#include "game/cars/wheels.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t COMBO_HOLD = 4, COMBO_RELEASE = 20, COMBO_PRESSED = 36, COMBO_LATCH = 40;
constexpr int TAP_HOLD = 20;
// Weapon block fields the moves write.
constexpr uint32_t WEAPON_ARMED = 5, WEAPON_MOVE = 12, WEAPON_KIND = 13, WEAPON_AMMO = 14, WEAPON_SPARE = 34;
constexpr uint32_t CONTACT_TURBO = 10;

uint8_t action(const car_input_env* env, int32_t a, int32_t player = 0)
{
    return env->input ? env->input(env->user, a, player) : 0;
}

void event(const car_input_env* env, int kind, uint32_t car, int32_t a, int32_t b = 0, int32_t c = 0)
{
    if (env->event)
        env->event(env->user, kind, car, a, b, c);
}

int32_t wrap_index(int32_t i, int32_t count)
{
    return count <= 0 ? 0 : ((i % count) + count) % count;
}

void combo_clear(uint32_t combo)
{
    g_put8(combo + car_combo::ACTIVE, 0);
    g_put32(combo + car_combo::TAP_COUNT, 0);
    g_put32(combo + car_combo::TAPS, -1);
}

void controls(const car_view& c, const car_input_env* env)
{
    auto set = [&](uint32_t byte, int v) { g_wr8(c.inp + byte, uint8_t(v)); };
    set(4, action(env, 17));
    set(5, action(env, 18));
    set(7, action(env, 62));
    if (action(env, 60))
        set(7, 1);
    else if (action(env, 61))
        set(7, 2);
    set(9, action(env, 73));
    set(10, action(env, 74));
    set(11, action(env, 75));
    set(30, action(env, 76));
    int view = 0;
    if (env->watched_human == 0) {
        if (action(env, 64))
            view = 2;
        if (action(env, 65))
            view = 3;
        if (action(env, 67))
            view = 4;
    }
    set(8, view);
    set(3, action(env, 41) && !c.on(car_ctl::TIMED) && !c.on(car_ctl::INPUT_BLOCK));
    set(17, action(env, 36));
    set(14, action(env, 39));
    if (action(env, 37))
        set(19, 1);
    else
        set(19, c.pressed(17) ? g_rd8(c.inp + 14) : c.pressed(14) && g_s16(c.M + 10) > 0);
    set(20, action(env, 38) || c.pressed(14) || c.pressed(17));
    const bool held = !c.on(car_ctl::ALL_AIRBORNE) && !c.on(car_ctl::TIMED) && !c.on(car_ctl::ROLLING) &&
                      !c.on(car_ctl::INPUT_BLOCK);
    set(18, held ? g_rd8(c.inp + 20) : 0);
    set(16, action(env, 34));
    set(15, action(env, 35));
    const bool sharp = action(env, 40) != 0;
    set(0, sharp && c.pressed(16) ? 40 : 0);
    set(1, sharp && c.pressed(15) ? 40 : 0);
    set(2, c.pressed(0) || c.pressed(1));
    c.set(car_ctl::TURNING, c.pressed(16) || c.pressed(15));
    set(23, action(env, 45));
    set(24, action(env, 44));
    int pick = 0;
    for (int n = 0; n < 8 && !pick; n++)
        if (action(env, 46 + n))
            pick = 100 + n;
    set(25, pick);
    set(27, action(env, 43));
    set(28, action(env, 42));
}

void watching(const car_view& c, car_input_env* env)
{
    const uint32_t car = c.car;
    const int32_t saved_view = g_rd8(car + car_field::VIEW_MODE_RETURN);
    const uint32_t latch = c.inp + 12;
    if (!env->switching) {
        g_wr8(latch, 0);
        if (env->watched_human != 0) {
            if (env->watching_ai) {
                event(env, 1, car, 2);
                env->watching_ai = 0;
            }
            env->watched_human = 0;
            g_wr8(latch, 1);
            event(env, 1, car, saved_view);
        }
        return;
    }
    // 71 wins over 72 pressed in the same frame.
    const bool next = action(env, 71), back = action(env, 72), own = action(env, 70);
    const bool prev = back && !next;
    if (g_rd8(latch)) {
        if (!next && !back && !own)
            g_wr8(latch, 0);
        return;
    }
    if (!next && !prev && !own)
        return;
    const int step = next ? 1 : -1;
    if (next || prev) {
        if (env->game_mode < 5) {
            env->watching_ai = 1;
            event(env, 1, car, 7);
            env->watched_ai = wrap_index(env->watched_ai + step, env->ai_count);
        } else {
            if (env->watching_ai) {
                event(env, 1, car, 2);
                env->watching_ai = 0;
            }
            env->watched_human = wrap_index(env->watched_human + step, env->human_count);
        }
    } else {
        if (env->watching_ai) {
            event(env, 1, car, 2);
            env->watching_ai = 0;
        }
        env->watched_human = 0;
    }
    g_wr8(latch, 1);
    if (!env->watching_ai)
        event(env, 1, car, env->watched_human == 0 ? saved_view : 2);
}

// A move the weapon code carries out.
void move(const car_view& c, int n)
{
    g_wr8(c.weapons() + WEAPON_MOVE, uint8_t(n));
    g_wr8(c.inp + 29, 1);
    g_wr8(c.inp + 34, 0);
    g_wr8(c.inp + 36, 0);
}

bool combos(const car_view& c, const car_input_env* env)
{
    const uint32_t combo = c.car + CAR_COMBO;
    const int32_t count = g_s32(combo + car_combo::TAP_COUNT);
    int tap[8] = {};
    for (int k = 0; k < count && k < 8; k++)
        tap[k] = g_rd8(combo + car_combo::TAPS + 4 * uint32_t(k));
    auto is = [&](std::initializer_list<int> seq) {
        return int(seq.size()) == count && std::equal(seq.begin(), seq.end(), tap);
    };
    const uint32_t wb = c.weapons();
    if (is({2, 3, 0})) {
        move(c, 100);
    } else if (is({2, 3, 1})) {
        g_wr8(c.inp + 27, 1);
        g_wr8(c.inp + 34, 0);
        g_wr8(wb + WEAPON_ARMED, 1);
        g_wr8(c.inp + 36, 0);
        const int kind = g_rd8(wb + WEAPON_KIND);
        if (kind != 3 && kind != 7)
            event(env, 2, c.car, 56);
    } else if (is({3, 2, 1})) {
        move(c, 101);
    } else if (is({3, 2, 0})) {
        move(c, 102);
    } else if (is({0, 0, 3})) {
        move(c, 103);
    } else if (is({0, 0, 2})) {
        move(c, 104);
    } else if (is({3, 1, 2, 0})) {
        move(c, 105);
    } else if (is({0, 1, 0, 0}) && c.pressed(28)) {
        move(c, 106);
    } else if (is({1, 0, 3, 2, 0, 0, 1, 1})) {
        // Ammunition turned into health.
        const int32_t a = g_s16(wb + WEAPON_AMMO) + g_s16(wb + WEAPON_SPARE);
        g_fill(wb + WEAPON_AMMO, 0, 16);
        g_put16(wb + WEAPON_SPARE, 0);
        g_wr8(c.inp + 34, 0);
        g_wr8(c.inp + 36, 0);
        const int64_t health = int64_t(g_s32(c.S + car_stats::HEALTH)) + std::min(3 * a, 30);
        g_put32(c.S + car_stats::HEALTH, std::min<int64_t>(g_s16(c.S + car_stats::HEALTH_BASE), health));
        event(env, 2, c.car, a < 1 ? 60 : 50);
        event(env, 3, c.car, a < 1 ? 63 : 24, 99);
    } else {
        return false;
    }
    combo_clear(combo);
    return true;
}

void turbo_light(const car_view& c, const car_input_env* env, bool live)
{
    const int32_t kind = int32_t(g_rd16(c.car + car_type_at(true))) + 6;
    const bool energy = g_s16(c.weapons() + WEAPON_ENERGY) >= 1;
    const bool turbo = c.pressed(3);
    if (live && !c.on(car_ctl::SNAPSHOT)) {
        const int32_t v = g_s16(c.contact + CONTACT_TURBO);
        const bool light = c.on(car_ctl::TURBO_LIGHT);
        if (v > 180 || (v >= 31 && v <= 180 && c.on(car_ctl::TURNING)) ||
            (v >= 16 && v <= 180 && (light || c.pressed(18))) || (v >= 8 && v <= 15 && light))
            c.set(car_ctl::SNAPSHOT, 1);
        if (v >= 8 && !c.on(car_ctl::SNAPSHOT) && !(turbo && energy))
            return;
    }
    if (turbo && energy && !c.on(car_ctl::TURBO_LIGHT)) {
        c.set(car_ctl::TURBO_LIGHT, 1);
        event(env, 4, c.car, kind, 0, 1);
    } else if ((!turbo || !energy) && c.on(car_ctl::TURBO_LIGHT)) {
        c.set(car_ctl::TURBO_LIGHT, 0);
        event(env, 4, c.car, kind, 0, 0);
    }
}

} // namespace

void car_combo_reset(uint32_t combo)
{
    combo_clear(combo);
}

void car_combo_update(uint32_t combo, const car_input_env* env)
{
    const int32_t t = int32_t(kx5_frame_ticks60());
    const int32_t player = g_s32(combo + car_combo::PLAYER);
    for (uint32_t i = 0; i < 4; i++) {
        const uint8_t pressed = action(env, 81 + int32_t(i), player);
        g_wr8(combo + COMBO_PRESSED + i, pressed);
        const uint32_t hold = combo + COMBO_HOLD + 4 * i, release = combo + COMBO_RELEASE + 4 * i;
        const uint32_t latch = combo + COMBO_LATCH + i;
        if (!pressed) {
            g_put32(hold, 0);
            g_put32(release, int64_t(g_s32(release)) + t);
            g_wr8(latch, 0);
            continue;
        }
        g_put32(release, 0);
        g_put32(hold, int64_t(g_s32(hold)) + t);
        if (g_s32(hold) < TAP_HOLD) {
            if (!g_rd8(latch)) {
                g_wr8(latch, 1);
                const int32_t count = g_s32(combo + car_combo::TAP_COUNT);
                if (count >= 0 && count < 8) {
                    g_put32(combo + car_combo::TAPS + 4 * uint32_t(count), i);
                    g_put32(combo + car_combo::TAPS + 4 * uint32_t(count + 1), -1);
                    g_put32(combo + car_combo::TAP_COUNT, count + 1);
                }
                g_wr8(combo + car_combo::ACTIVE, 1);
            }
        } else if (g_rd8(latch)) {
            // A tap held too long cancels the sequence.
            combo_clear(combo);
            g_wr8(latch, 0);
        }
    }
    if (!g_rd8(combo + car_combo::ACTIVE))
        return;
    for (uint32_t i = 0; i < 4; i++)
        if (g_s32(combo + COMBO_RELEASE + 4 * i) <= TAP_HOLD)
            return;
    combo_clear(combo);
}

void car_read_input(uint32_t car, car_input_env* env)
{
    const car_view c(car, true);
    const bool live = g_s32(c.S + car_stats::HEALTH) >= 1 && !c.on(car_ctl::FALLEN);
    if (!live) {
        for (uint32_t b : {0u, 1u, 3u, 4u, 5u, 13u, 14u, 15u, 16u, 18u, 19u, 23u, 24u, 31u, 27u, 28u, 29u})
            g_wr8(c.inp + b, 0);
        g_wr8(c.inp + 26, 1);
        turbo_light(c, env, false);
        return;
    }
    if (g_s16(car + car_field::SLOT) == 0) {
        controls(c, env);
        watching(c, env);
        car_combo_update(car + CAR_COMBO, env);
        if (!combos(c, env))
            g_wr8(c.inp + 31, action(env, 43));
    }
    if (std::abs(g_s16(c.M + 10)) > g_s32(c.S + car_stats::ACCEL) && c.pressed(19)) {
        g_wr8(c.inp + 6, 1);
        if (c.pressed(16) || c.pressed(15)) {
            g_wr8(c.inp + 17, 0);
            g_wr8(c.inp + 19, 0);
        }
    } else {
        g_wr8(c.inp + 6, 0);
    }
    turbo_light(c, env, true);
}

void car_watch_player(car_input_env* env, int32_t index)
{
    if (env->watching_ai) {
        env->watching_ai = 0;
        event(env, 1, CAR_HUMANS, 2);
    }
    env->watched_human = index < env->human_count ? (index < 0 ? env->human_count - 1 : index) : 0;
}

void car_watch_ai(car_input_env* env, int32_t index)
{
    env->watching_ai = 1;
    event(env, 1, CAR_HUMANS, 7);
    env->watched_ai = index < env->ai_count ? (index < 0 ? env->ai_count - 1 : index) : 0;
}
