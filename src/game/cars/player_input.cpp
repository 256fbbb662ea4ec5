/*
 * Turns the player's control actions into the input bytes that the car code reads. car_read_input
 * is the per-frame entry: a dead or fallen car gets cleared bytes, while the car in slot 0 has its
 * controls polled, the watched car switched, its taps recorded and the tap list matched, in that
 * order. Fast turn and turbo light are then derived for a live car in any slot. The combo record
 * carries the tap list from frame to frame, and combo_clear ends it after a match, a long hold or
 * a pause.
 */
#include "game/cars/player_input.h"

#include "game/cars/car_record.h"
#include "game/cars/steering.h"
#include "game/cars/wheels.h"
#include "host/gamelib/kx5math.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int TAP_HOLD = 20;

uint8_t action(const car_input_env* env, int32_t a, int32_t player = 0)
{
    return env->input ? env->input(env->user, a, player) : 0;
}

void event(const car_input_env* env, int kind, uint32_t car, int32_t a, int32_t b = 0, int32_t c = 0)
{
    if (env->event)
        env->event(env->user, kind, car, a, b, c);
}

// Adding count before the second remainder handles negative steps: -1 of 4 gives 3. An empty list
// gives 0.
int32_t wrap_index(int32_t i, int32_t count)
{
    return count <= 0 ? 0 : ((i % count) + count) % count;
}

// Leaves the latches and timers alone, so a direction still held after a match is not recorded as
// a new tap.
void combo_clear(combo_record combo)
{
    combo.active() = 0;
    combo.tap_count() = 0;
    combo.taps()[0] = -1;
}

// Later lines read bytes written by earlier ones: brake needs accelerator_held and reverse,
// accelerate needs grip, and the sharp turns need the steering bytes.
void controls(const car_record& c, const car_input_env* env)
{
    const input_bytes inp = c.inputs();
    const control_bytes ctl = c.controls();
    // Bytes of the action table that the car code gives no role of their own.
    auto set = [&](int byte, int v) { inp.byte(byte) = uint8_t(v); };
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
    inp.turbo() = action(env, 41) && !ctl.timed() && !ctl.inputs_blocked();
    inp.accelerator_held() = action(env, 36);
    inp.reverse() = int8_t(action(env, 39));
    if (action(env, 37))
        inp.brake() = 1;
    else
        inp.brake() = inp.accelerator_held() ? uint8_t(inp.reverse()) : inp.reverse() && c.motion().speed() > 0;
    inp.grip() = action(env, 38) || inp.reverse() || inp.accelerator_held();
    const bool held = !ctl.all_wheels_airborne() && !ctl.timed() && !ctl.rolling() && !ctl.inputs_blocked();
    inp.accelerate() = held ? inp.grip() : uint8_t(0);
    inp.steer_right() = int8_t(action(env, 34));
    inp.steer_left() = int8_t(action(env, 35));
    const bool sharp = action(env, 40) != 0;
    inp.sharp_right() = sharp && inp.steer_right() ? 40 : 0;
    inp.sharp_left() = sharp && inp.steer_left() ? 40 : 0;
    inp.steering_boost() = inp.sharp_right() || inp.sharp_left();
    ctl.steered() = inp.steer_right() || inp.steer_left();
    set(23, action(env, 45));
    set(24, action(env, 44));
    // The lowest pressed action wins: 48 and 50 together store 102, and 0 means none was pressed.
    int pick = 0;
    for (int n = 0; n < 8 && !pick; n++)
        if (action(env, 46 + n))
            pick = 100 + n;
    set(25, pick);
    set(27, action(env, 43));
    set(28, action(env, 42));
}

// Switches at most once per press: the latch blocks further steps until actions 70, 71 and 72 are
// all up. When switching is turned off, a watched human other than 0 falls back to 0 and the saved
// view returns.
void watching(const human_car& h, car_input_env* env)
{
    const uint32_t car = h.address();
    const int32_t saved_view = h.view_mode_return();
    const auto latch = car_record(h).inputs().watch_latch();
    if (!env->switching) {
        latch = 0;
        if (env->watched_human != 0) {
            if (env->watching_ai) {
                event(env, 1, car, 2);
                env->watching_ai = 0;
            }
            env->watched_human = 0;
            latch = 1;
            event(env, 1, car, saved_view);
        }
        return;
    }
    // 71 wins over 72 pressed in the same frame.
    const bool next = action(env, 71), back = action(env, 72), own = action(env, 70);
    const bool prev = back && !next;
    if (latch) {
        if (!next && !back && !own)
            latch = 0;
        return;
    }
    if (!next && !prev && !own)
        return;
    const int step = next ? 1 : -1;
    if (next || prev) {
        // Modes below 5 step through the computer cars, the others through the humans, wrapping at
        // both ends.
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
    latch = 1;
    if (!env->watching_ai)
        event(env, 1, car, env->watched_human == 0 ? saved_view : 2);
}

// A move the weapon code carries out.
void move(const car_record& c, int n)
{
    const input_bytes inp = c.inputs();
    c.weapons().special_kind() = uint8_t(n);
    inp.byte(29) = 1;
    inp.byte(34) = 0;
    inp.byte(36) = 0;
}

// Matches the whole list, length included, so a sequence fires on the frame its last tap is
// recorded. A new sequence must therefore not begin with a shorter one from this chain, which
// would fire and clear the list first.
bool combos(const human_car& h, const car_input_env* env)
{
    const car_record c = h;
    const input_bytes inp = c.inputs();
    const combo_record combo = h.combo();
    const int32_t count = combo.tap_count();
    int tap[8] = {};
    // An entry's direction is its low byte.
    for (int k = 0; k < count && k < 8; k++)
        tap[k] = uint8_t(combo.taps()[size_t(k)]);
    auto is = [&](std::initializer_list<int> seq) {
        return int(seq.size()) == count && std::equal(seq.begin(), seq.end(), tap);
    };
    const weapon_block wb = c.weapons();
    if (is({2, 3, 0})) {
        move(c, 100);
    } else if (is({2, 3, 1})) {
        inp.byte(27) = 1;
        inp.byte(34) = 0;
        wb.rear_fire() = 1;
        inp.byte(36) = 0;
        const int kind = wb.selected_slot();
        if (kind != 3 && kind != 7)
            event(env, 2, c.at, 56);
    } else if (is({3, 2, 1})) {
        move(c, 101);
    } else if (is({3, 2, 0})) {
        move(c, 102);
    } else if (is({0, 0, 3})) {
        move(c, 103);
    } else if (is({0, 0, 2})) {
        move(c, 104);
    } else if (is({3, 1, 2, 0})) {
        // Byte 28 is tested apart from the taps, so action 42 may still complete this move while
        // the list stands.
        move(c, 105);
    } else if (is({0, 1, 0, 0}) && inp.byte(28)) {
        move(c, 106);
    } else if (is({1, 0, 3, 2, 0, 0, 1, 1})) {
        // Ammunition turned into health.
        const int32_t a = wb.slot_ammo()[0] + wb.ammo_total();
        for (size_t k = 0; k < wb.slot_ammo().size(); k++)
            wb.slot_ammo()[k] = 0;
        wb.ammo_total() = 0;
        inp.byte(34) = 0;
        inp.byte(36) = 0;
        const stats_block st = c.stats();
        const int64_t health = int64_t(st.health()) + std::min(3 * a, 30);
        st.health() = i32(std::min<int64_t>(st.health_base(), health));
        event(env, 2, c.at, a < 1 ? 60 : 50);
        event(env, 3, c.at, a < 1 ? 63 : 24, 99);
    } else {
        return false;
    }
    combo_clear(combo);
    return true;
}

// The light changes when turbo with energy in reserve starts or stops, and light_on makes each
// change send one event. For a live car the push age comes first and may set heading_snapshot: at
// age 20 it takes the accelerator or a lit light, past 180 nothing more.
void turbo_light(const car_record& c, const car_input_env* env, bool live)
{
    const control_bytes ctl = c.controls();
    const int32_t kind = int32_t(c.type()) + 6;
    const bool energy = c.weapons().reserve() >= 1;
    const bool turbo = c.inputs().turbo();
    if (live && !ctl.heading_snapshot()) {
        const int32_t v = c.contact().push_age();
        const bool light = ctl.light_on();
        if (v > 180 || (v >= 31 && v <= 180 && ctl.steered()) ||
            (v >= 16 && v <= 180 && (light || c.inputs().accelerate())) || (v >= 8 && v <= 15 && light))
            ctl.heading_snapshot() = 1;
        if (v >= 8 && !ctl.heading_snapshot() && !(turbo && energy))
            return;
    }
    if (turbo && energy && !ctl.light_on()) {
        ctl.light_on() = 1;
        event(env, 4, c.at, kind, 0, 1);
    } else if ((!turbo || !energy) && ctl.light_on()) {
        ctl.light_on() = 0;
        event(env, 4, c.at, kind, 0, 0);
    }
}

} // namespace

void car_combo_reset(uint32_t combo)
{
    combo_clear(combo_record(combo));
}

// Records a direction on the first frame it is down and cancels the list if it stays down for 20
// ticks. At 2 ticks a frame, nine frames are still a tap and the tenth cancels.
void car_combo_update(uint32_t address, const car_input_env* env)
{
    const combo_record combo(address);
    const int32_t t = int32_t(kx5_frame_ticks60());
    const int32_t player = combo.player();
    for (size_t i = 0; i < 4; i++) {
        const uint8_t pressed = action(env, 81 + int32_t(i), player);
        combo.pressed()[i] = pressed;
        const auto hold = combo.hold_timers()[i], release = combo.release_timers()[i];
        const auto latch = combo.latched()[i];
        if (!pressed) {
            hold = 0;
            release += int64_t(t);
            latch = 0;
            continue;
        }
        release = 0;
        hold += int64_t(t);
        if (hold < TAP_HOLD) {
            if (!latch) {
                latch = 1;
                const int32_t count = combo.tap_count();
                if (count >= 0 && count < 8) {
                    combo.taps()[size_t(count)] = int32_t(i);
                    // The end mark follows the newest tap; with the eighth tap it lands at index
                    // 8, so the list needs nine entries.
                    combo.taps()[size_t(count + 1)] = -1;
                    combo.tap_count() = count + 1;
                }
                combo.active() = 1;
            }
        } else if (latch) {
            // A tap held too long cancels the sequence.
            combo_clear(combo);
            // The hold timer stays at 20 or more until release, so dropping the latch here does
            // not record the same press again.
            latch = 0;
        }
    }
    if (!combo.active())
        return;
    // The list lives until all four directions have been up for more than 20 ticks.
    for (size_t i = 0; i < 4; i++)
        if (combo.release_timers()[i] <= TAP_HOLD)
            return;
    combo_clear(combo);
}

void car_read_input(uint32_t car, car_input_env* env)
{
    const human_car h(car);
    const car_record c = h;
    const input_bytes inp = c.inputs();
    const bool live = c.stats().health() >= 1 && !c.controls().below_floor();
    if (!live) {
        // The same bytes that clear_controls zeroes; keep the two lists alike.
        for (int b : {0, 1, 3, 4, 5, 13, 14, 15, 16, 18, 19, 23, 24, 31, 27, 28, 29})
            inp.byte(b) = 0;
        inp.byte(26) = 1;
        turbo_light(c, env, false);
        return;
    }
    if (h.slot() == 0) {
        controls(c, env);
        watching(h, env);
        car_combo_update(h.combo().address(), env);
        // Must follow controls, since a match may overwrite byte 27 and the test for one move
        // reads byte 28.
        if (!combos(h, env))
            inp.byte(31) = action(env, 43);
    }
    // Braking above the acceleration value becomes a fast turn, which frame::grip and frame::drift
    // read. Steering at the same time drops brake and accelerator.
    if (std::abs(int32_t(c.motion().speed())) > c.stats().acceleration() && inp.brake()) {
        inp.fast_turn() = 1;
        if (inp.steer_right() || inp.steer_left()) {
            inp.accelerator_held() = 0;
            inp.brake() = 0;
        }
    } else {
        inp.fast_turn() = 0;
    }
    turbo_light(c, env, true);
}

void car_watch_player(car_input_env* env, int32_t index)
{
    if (env->watching_ai) {
        env->watching_ai = 0;
        event(env, 1, CAR_HUMANS, 2);
    }
    // Out-of-range indices wrap to the other end: with 4 humans, 4 gives 0 and -1 gives 3.
    env->watched_human = index < env->human_count ? (index < 0 ? env->human_count - 1 : index) : 0;
}

void car_watch_ai(car_input_env* env, int32_t index)
{
    env->watching_ai = 1;
    event(env, 1, CAR_HUMANS, 7);
    env->watched_ai = index < env->ai_count ? (index < 0 ? env->ai_count - 1 : index) : 0;
}
