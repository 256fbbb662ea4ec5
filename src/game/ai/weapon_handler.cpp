/*
 * Runs a car's weapons for a frame, from input to the calls that fire. boss_update serves humans
 * and computer cars: a human's select input changes the slot, while a computer car's target
 * bearing and range flags set the trigger bytes. tail then recharges slot 0 and passes the car to
 * the fire routines and the guns. The boss car also runs a volley and a claw, whose counters and
 * state sit in guest records and carry over between calls, so their timing counts calls, not
 * ticks.
 */
#include "game/ai/weapon_handler.h"

#include "game/cars/ai_car.h"
#include "game/ai/driver_env.h"
#include "game/render/scene_objects.h"
#include "game/terrain/model_collide.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace
{

// Negates through unsigned arithmetic, which is defined for INT32_MIN too; that one value comes
// back negative.
int32_t iabs(int32_t a) { return a < 0 ? int32_t(0u - uint32_t(a)) : a; }
int32_t sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t largest_axis(int32_t dx, int32_t dz, int32_t dy) { return std::max({iabs(dx), iabs(dz), iabs(dy)}); }

// Members are initialised in declaration order, and most of those below self read it, so self must
// stay above them.
struct handler {
    const boss_callbacks* cb;
    car_record self;
    uint32_t car = self.address();
    bool human = self.human;
    input_bytes inputs = self.inputs();
    control_bytes controls = self.controls();
    weapon_block wb = self.weapons();
    // A computer car's own fields and motion (the boss and the fire decision).
    ai_car ai{self.address()};
    motion_block mo = self.motion();

    template <class F, class... W> uint64_t call(F f, W... words) const
    {
        return bridge_run(cb->call, cb->user, f, {}, words...);
    }
    template <class F, class... W> uint64_t call_with(F f, bridge_buffers buffers, W... words) const
    {
        return bridge_run(cb->call, cb->user, f, buffers, words...);
    }
    int32_t draw() const { return int32_t(call(gf::crt_rand)); }
    int32_t human_slot() const { return int32_t((car - CAR_HUMANS) / human_car::size); }

    bool fire_decision() const;
    void computer();
    void select();
    void refill() const;
    void tail() const;
    void boss() const;
    void claw_step() const;
};

bool handler::fire_decision() const
{
    // With draws of 0..32767, r runs 0..99, so accuracy works as a percentage: 30 passes for r =
    // 0..29.
    const int32_t r = draw() / 328;
    if (r < int32_t(wb.accuracy())) {
        const bool special = int8_t(wb.selected_slot()) > 7;
        inputs.special_trigger() = special;
        inputs.slot_fire() = !special;
        return true;
    }
    inputs.slot_fire() = 0;
    // A failed roll restarts a cooldown that has run out, which holds the shot back for another
    // reload.
    if (wb.special_cooldown() < 1)
        wb.special_cooldown() = boss_weapon_globals(cb->weapon_globals).reload_time();
    return false;
}

void handler::computer()
{
    if (ai.in_range()) {
        // d counts steps of 10 degrees and e is the same angle in 4096ths of a turn, about 113 a
        // step: 4 gives 452, 3 gives 339, 2 gives 226. Flag 5 is tested before flag 4 and so wins
        // when both are set.
        int32_t d = 4, e = 452;
        if (ai.range_flags()[5]) {
            d = 2;
            e = 226;
        } else if (ai.range_flags()[4]) {
            d = 3;
            e = 339;
        }
        const int32_t m = iabs(ai.target_bearing());
        const bool near = ai.target_distance() < 4000;
        bool front = false;
        if (ai.range_flags()[6]) {
            d = 1;
            if (m <= 135) {
                e = 113;
                if (near && !controls.human_frame())
                    inputs.gun_trigger() = 1;
                front = m < 113;
            }
        } else if (m > 135) {
            front = m < e;
        } else {
            if (near && !controls.human_frame())
                inputs.gun_trigger() = 1;
            front = true;
        }
        // fire_decision draws a random number and writes the trigger bytes, so it is reached only
        // with the target ahead. The rear test below needs a far larger bearing, so at most one of
        // the two rolls is made per call.
        if (front && fire_decision()) {
            wb.rear_fire() = 0;
            // For type 48, range flag 4 decides on slot 0: set, it forces slot 0; clear, it moves
            // slot 0 to slot 1 and leaves other slots alone.
            if (ai.type() == 48) {
                const int8_t choice = int8_t(wb.selected_slot());
                if (choice <= 7) {
                    if (ai.range_flags()[4])
                        wb.selected_slot() = 0;
                    else if (choice == 0)
                        wb.selected_slot() = 1;
                } else if (ai.range_flags()[4]) {
                    wb.selected_slot() = 0;
                }
            }
        }
        // 512 / 45 turns degrees into angle units. With d = 4 the bearing must exceed 140 degrees,
        // 1592 units, which puts the target within 40 degrees of straight behind.
        if (ai.target_quadrant() == 1 && m > (180 - 10 * d) * 512 / 45) {
            if (fire_decision())
                wb.rear_fire() = 1;
            else
                inputs.special_trigger() = 0;
        }
    }
    // Runs after the choices above because it clears the gun trigger they may have set.
    if (call(gf::game_get_event_type) == 8 && ai.type() == AI_BOSS_TYPE)
        boss();
    refill();
}

void handler::select()
{
    // The latch [26] lets one press select once.
    const uint8_t next = inputs.byte(23), prev = inputs.byte(24), number = inputs.byte(25);
    // The latch is set again only in a call that finds the three inputs at 0, and that call
    // selects nothing.
    if (!inputs.byte(26)) {
        if (!next && !prev && !number)
            inputs.byte(26) = 1;
        return;
    }
    if (next)
        call(gf::weapon_select, wb.address(), 1, 8);
    else if (prev)
        call(gf::weapon_select, wb.address(), uint32_t(-1), 8);
    else if (int8_t(number) > 0)
        call(gf::weapon_select, wb.address(), number, 8);
    else
        return;
    inputs.byte(26) = 0;
}

// A computer car comes here on each call, so slots 0..7 are back at one round whatever was fired.
// Slot 8 is left out.
void handler::refill() const
{
    for (uint32_t i = 0; i < 8; i++)
        wb.slot_ammo()[i] = 1;
    wb.refill_words()[0] = 0;
    wb.refill_words()[1] = 1;
    wb.special_energy() = 3000;
    wb.reserve() = 990;
}

void handler::tail() const
{
    const int32_t ticks = int32_t(kx5_frame_ticks60());
    wb.slot0_timer() = add(wb.slot0_timer(), ticks);
    // Time past the interval is dropped: interval 100, timer 95 and 8 ticks give 103, and the next
    // round counts from 0.
    if (wb.slot0_timer() >= wb.slot0_interval()) {
        wb.slot0_timer() = 0;
        if (wb.slot_ammo()[0] < wb.slot0_cap())
            wb.slot_ammo()[0] = wb.slot_ammo()[0] + 1;
        if (int8_t(wb.selected_slot()) > 7 && wb.slot_ammo()[0] > 0)
            wb.selected_slot() = 0;
    }
    wb.special_energy() = std::min(add(wb.special_energy(), ticks), 3000);
    const uint32_t flag = human ? 1 : 0;
    call(gf::weapon_fire_special, car, flag);
    call(gf::special_weapon_trigger, car, flag);
    const uint32_t index = human ? uint32_t(human_slot()) : uint32_t(int32_t(ai.index()));
    const auto stop = [&] {
        if (human)
            call(gf::rumble_stop, 9, index);
        else
            call(gf::sound_loop_stop, 9, index);
    };
    if (!inputs.gun_trigger()) {
        if (human && index != 0 && call(gf::countdown_step) != 0)
            return;
        stop();
        return;
    }
    inputs.gun_trigger() = 0;
    call(gf::UpdateGuns, car, flag);
    if (!controls.wrecked() && !controls.timed())
        return;
    stop();
}

void handler::boss() const
{
    const boss_state bs{cb->state};
    const boss_counters ct{cb->counters};
    inputs.gun_trigger() = 0;
    if (controls.timed())
        bs.claw_wait() = 100;
    const int32_t c = ct.volley_counter();
    ct.volley_counter() = int16_t(c + 1);
    // Compares the count from before the increment: after a reset with interval 10, the volley
    // comes when c reaches 11, on the twelfth call.
    if (bs.volley_interval() < c && !controls.timed()) {
        ct.volley_counter() = 0;
        bs.volley_side() = bs.volley_side() ? 0 : 1;
        bs.volley_interval() = int16_t(draw() / 500 + 10);
        const bool s = bs.volley_side_word() == 0;
        const bool behind = ai.target_quadrant() == 1;
        // The offset is in the car's own frame and its first part changes sign with the side; the
        // matrix turns it into world axes before the position is added.
        const kx5_vector v = behind ? kx5_vector{{s ? 72 : -72, -224, 56}} : kx5_vector{{s ? 120 : -120, 272, 104}};
        kx5_matrix m;
        for (uint32_t i = 0; i < 9; i++)
            m.m[i] = mo.body_matrix()[i];
        kx5_vector off;
        kx5_mat_vec_mul_row(&m, &v, &off);
        int32_t p[3] = {add(mo.x(), off.v[0]), add(mo.y(), off.v[1]),
                        add(mo.height(), off.v[2])};
        int32_t t = 0;
        const uint32_t index = uint32_t(int32_t(ai.index()));
        if (behind)
            call_with(gf::weapon_target_rear, {.in = &t}, index, 0, 0);
        else
            call_with(gf::weapon_target_front, {.in = &t}, index, 0, 0, 0);
        const uint32_t o = uint32_t(call(gf::ai_car_object, index));
        // The bearing is relative to the car, so the heading is added. The mask keeps the sum in
        // 0..4095 for a negative bearing too: -100 + 50 gives 4046.
        int32_t launch[3] = {170, 0, (ai.target_bearing() + mo.heading()) & 0xfff};
        call_with(gf::proj_fire_morrowgast, {.in = launch, .out = p}, uint32_t(scene_object(o).kind()),
                  uint32_t(t), 0, 0, 5);
    }
    const scene_object claw{boss_weapon_globals(cb->weapon_globals).claw()};
    // Saved before claw_step moves the claw, so that a hit can take the difference as its push:
    // the way the claw moved in this call, with the height left out.
    for (uint32_t i = 0; i < 3; i++)
        bs.idle_position()[i] = claw.position()[i];
    const uint32_t claw_y = uint32_t(claw.position()[2]);
    bs.rest_height() = call(gf::carsys_boss_defeated, claw_y) == 0 ? 240 : -24;
    const int32_t k = ct.claw_timer();
    const auto sound = [&](uint32_t number, int32_t divisor) {
        call(gf::listener_locate, claw.position().address());
        const uint32_t pan = uint32_t(call(gf::listener_pan));
        const uint32_t volume = uint32_t(int32_t(call(gf::listener_volume)) / divisor);
        call(gf::sound_play, number, volume, pan, 99);
    };
    // Sounds 30 counts ahead of the wait: for a wait of 100 at k = 70, with the strike possible
    // from k = 101.
    if (k == bs.claw_wait() - 30)
        sound(61, 4);
    ct.claw_timer() = int16_t(k + 1);
    if (bs.claw_wait() < k && !controls.timed()) {
        const int32_t n = int32_t(call(gf::ai_nearest_player, mo.x().address(), uint32_t(-1)));
        bs.victim() = int16_t(n);
        const guest::array<int32_t, 3> victim_pos =
            car_record{uint32_t(call(gf::carsys_human_get, uint32_t(n))), true}.motion().position();
        // The address is kept, not the coordinates, so the claw follows the car as it moves.
        bs.victim_position() = victim_pos.address();
        const int32_t dist = largest_axis(sub(mo.x(), victim_pos[0]), sub(mo.y(), victim_pos[1]),
                                          sub(mo.height(), victim_pos[2]));
        // Out of reach, the timer is not reset, so the search runs again on the next call.
        if (dist < 4000) {
            ct.claw_timer() = 0;
            bs.claw_wait() = int16_t(draw() / 327 + 100);
            bs.claw_active() = 1;
            sound(66, 3);
        }
    }
    claw_step();
}

void handler::claw_step() const
{
    const boss_state bs{cb->state};
    const boss_counters ct{cb->counters};
    const scene_object claw{boss_weapon_globals(cb->weapon_globals).claw()};
    const guest::array<int32_t, 3> claw_at = claw.position();
    const uint32_t victim = bs.victim_position();
    const guest::array<int32_t, 3> victim_at{victim};
    const auto set_matrix = [&] {
        kx5_angles a;
        for (uint32_t i = 0; i < 3; i++)
            a.a[i] = claw.angles()[i];
        kx5_matrix m;
        kx5_build_matrix(&a, &m);
        for (uint32_t i = 0; i < 9; i++)
            claw.rotation()[i] = m.m[i];
    };
    if (bs.claw_active() == 0) {
        kx5_matrix m;
        for (uint32_t i = 0; i < 9; i++)
            m.m[i] = mo.body_matrix()[i];
        // The rest point is the car's position plus rest_height turned by the body matrix, so it
        // tilts with the car.
        const kx5_vector up{{0, 0, bs.rest_height()}};
        kx5_vector off;
        kx5_mat_vec_mul_col(&m, &up, &off);
        for (uint32_t i = 0; i < 3; i++) {
            const int32_t rest = add(mo.position()[i], off.v[i]);
            claw_at[i] = kx5_angle_step(claw_at[i], rest, 20);
        }
        if (!controls.timed()) {
            int32_t swing = claw.angles()[1] + ct.claw_swing_step();
            claw.angles()[1] = int16_t(swing);
            if (swing > 682)
                ct.claw_swing_step() = -100;
            else if (swing < -682)
                ct.claw_swing_step() = 100;
            claw.angles()[2] = int16_t(claw.angles()[2] + ct.claw_turn_step());
            set_matrix();
        }
    } else {
        for (uint32_t i = 0; i < 3; i++)
            claw_at[i] = kx5_angle_step(claw_at[i], victim_at[i], 13);
        const int32_t k = ct.claw_timer();
        claw_at[2] = add(claw_at[2], kx5_sin(k * 200) * 160 / 4095);
        const int32_t b = kx5_atan2(sub(claw_at[0], victim_at[0]), sub(claw_at[1], victim_at[1]));
        claw.angles()[2] = int16_t(kx5_angle_interp(claw.angles()[2], b, 3));
        set_matrix();
        const int32_t dist = largest_axis(sub(claw_at[0], victim_at[0]), sub(claw_at[1], victim_at[1]),
                                          sub(claw_at[2], victim_at[2]));
        if (dist < 160) {
            call(gf::fx_explosion16, claw_at.address(), 0);
            bs.push()[0] = sub(claw_at[0], bs.idle_position()[0]);
            bs.push()[1] = sub(claw_at[1], bs.idle_position()[1]);
            bs.push()[2] = 0;
            const uint32_t n = uint32_t(int32_t(bs.victim()));
            const uint32_t obj = uint32_t(call(gf::carsys_human_object, n));
            call(gf::car_damage, uint32_t(scene_object(obj).kind()), 7, bs.push().address(), 0,
                 uint32_t(int32_t(ai.object_slot())));
            // The victim is a human car; victim is the address of its position.
            const car_record v{victim - car_record{0, true}.motion().x().address(), true};
            const control_bytes vc = v.controls();
            // A car that already burns, is shielded or stands in water has taken the damage above
            // but is not set alight.
            if (!vc.burning() && !vc.shielded() && !vc.in_water() && !vc.in_event_water()) {
                vc.burning() = 1;
                v.stats().burn_time() = 0;
                v.weapons().burn_sprite() = uint32_t(call(gf::fx_flame5, victim, 1));
                call(gf::fx_smoke_a2, victim, 0, 99);
                call(gf::fx_explosion12, victim, 0);
                call(gf::sound_play, 6, 0, 0, 99);
            }
            bs.claw_active() = 0;
        } else {
            int32_t hit[1] = {0};
            const uint32_t rec = uint32_t(call_with(gf::dpc_collide_entry, {.in = hit},
                                                    uint32_t(claw.kind()), uint32_t(-1), claw_at.address(), 0));
            if (rec != 0 && collide_result_record(rec).inside() != 0) {
                call(gf::fx_explosion16, claw_at.address(), 0);
                bs.claw_active() = 0;
            }
        }
    }
    const int32_t dist = largest_axis(sub(mo.x(), victim_at[0]),
                                      sub(mo.y(), victim_at[1]),
                                      sub(mo.height(), victim_at[2]));
    // Launch set the timer to 0, so a strike is given up once the count passes 40 or the victim is
    // 4000 or more away. The wait chosen at launch is at least 100, so no new strike begins during
    // one.
    if (dist > 3999 || ct.claw_timer() > 40)
        bs.claw_active() = 0;
}

} // namespace

void boss_update(const boss_callbacks* cb, uint32_t car, bool human)
{
    handler h{cb, car_record{car, human}};
    if (human) {
        h.select();
        if (h.wb.full_weapons() != 0)
            h.refill();
    } else {
        h.computer();
    }
    h.tail();
}
