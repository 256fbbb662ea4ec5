#include "game/world/weapon_hits.h"

#include "game/cars/record_fields.h"
#include "game/guest/calls.h"
#include "game/terrain/car_contacts.h"
#include "game/world/placed_effects.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

namespace {

using namespace weapon_hit;

// The object slot of the owner's car, -1 when no car has that id.
int32_t team_of(const cb_env* e, int32_t owner)
{
    const uint32_t f = rt_frame_push(16);
    g_wr8(f, 0);
    g_put32(f + 4, 0);
    const bool found = (cb_call(e, gf::carsys_find_by_id, uint32_t(owner), f, f + 4) & 0xff) != 0;
    const bool human = g_rd8(f) != 0;
    const uint32_t index = g_rd32(f + 4);
    rt_frame_pop(16);
    if (!found)
        return -1;
    const uint32_t car = (human ? cb_call(e, gf::carsys_human_get, index) : cb_call(e, gf::carsys_ai_get, index));
    return g_s16(car + (human ? car_field::OBJECT_SLOT : car_field::AI_OBJECT_SLOT));
}

bool damages_targets(int32_t code)
{
    return (code >= 500 && code <= 510) || code == 519 || code == 520;
}

} // namespace

uint32_t weapon_apply_hit(const cb_env* e, int32_t hit, int32_t entry_code, int32_t entry_word, int32_t power,
                          uint32_t velocity, int32_t owner)
{
    const int32_t team = team_of(e, owner);
    if (hit >= 500 && hit <= 5999 && hit != 3503) {
        if (hit == 3504) {
            cb_call(e, gf::target_event_nop, 1, uint32_t(power));
            return 1;
        }
        // The pool holds 50 entries: a code past them names no target.
        if (hit - 500 >= TARGETS)
            return 0;
        const target_entry entry = guest::element<target_entry>(cb_call(e, gf::target_pool_get), hit - 500);
        entry_code = entry.kind_code();
        entry_word = entry.second_word();
        hit = 9;
    } else if (hit == 3503) {
        cb_call(e, gf::target_event_nop, 0, uint32_t(power));
        return 1;
    } else if (hit >= 6000) {
        cb_call(e, gf::target_actor_hit, uint32_t(hit - 6000), velocity);
    } else if (hit >= 1 && hit <= 99 && hit != 9) {
        int32_t v[3], unit[3];
        for (uint32_t k = 0; k < 3; k++)
            v[k] = g_s32(velocity + 4 * k);
        collide_normalize(v, unit);
        const uint32_t f = rt_frame_push(16);
        for (uint32_t k = 0; k < 3; k++)
            g_put32(f + 4 * k, unit[k]);
        cb_call(e, gf::car_damage, uint32_t(hit), uint32_t(power), f, 1, uint32_t(team));
        rt_frame_pop(16);
        return 1;
    }
    if (damages_targets(entry_code)) {
        if (owner <= 49)
            cb_call(e, gf::target_damage, uint32_t(entry_code), uint32_t(entry_word), uint32_t(power));
        return 1;
    }
    if (entry_code == 3005 || entry_code == 3006) {
        cb_call(e, gf::burn_countdown, uint32_t(power));
        return 1;
    }
    if (entry_code == 3503 || entry_code == 3504) {
        cb_call(e, gf::target_event_nop, uint32_t(int16_t(hit - 3503)), uint32_t(power));
        return 1;
    }
    return 0;
}

void shields_update()
{
    for (int i = 0; i < SHIELD_COUNT; i++) {
        const shield_entry s = shield_entry::at(i);
        int32_t timer = s.timer();
        if (timer <= 0)
            continue;
        timer -= int32_t(kx5_frame_ticks60());
        if (timer < 0)
            timer = 0;
        s.timer() = timer;
        const uint32_t shield = s.shield_object(), car = s.car_object();
        if (timer == 0) {
            g_put32(shield + 8, 0);
            g_wr8(car_human_at(s.car_index()) + CAR_SHIELDED, 0);
        }
        g_wr32(shield + 232, g_rd32(car + 232));
        g_wr32(shield + 236, g_rd32(car + 236));
        g_put32(shield + 240, g_s32(car + 240) - 64);
        kx5_angles a;
        for (uint32_t k = 0; k < 3; k++) {
            g_wr16(shield + 224 + 2 * k, g_rd16(car + 224 + 2 * k));
            a.a[k] = int16_t(g_rd16(car + 224 + 2 * k));
        }
        g_wr16(shield + 230, g_rd16(car + 230));
        kx5_matrix m;
        kx5_build_matrix(&a, &m);
        for (uint32_t k = 0; k < 9; k++)
            g_put32(shield + 176 + 4 * k, m.m[k]);
    }
}

void screen_flash_start(int32_t duration, uint8_t red, uint8_t green, uint8_t blue)
{
    static constexpr uint8_t COMMANDS[2] = {0x2a, 0x28};
    static constexpr int16_t CORNERS[8] = {0, 0, 320, 0, 0, 240, 320, 240};
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t at = FLASH + FLASH_PACKET * p;
        g_wr8(at + 4, red);
        g_wr8(at + 5, green);
        g_wr8(at + 6, blue);
        g_wr8(at + 7, COMMANDS[p]);
        for (uint32_t k = 0; k < 8; k++)
            g_put16(at + 8 + 2 * k, CORNERS[k]);
    }
    flash_duration = int32_t(g_rd32(CAMERA_VARIANT) ? 2 * int64_t(duration) : duration);
}

void pickup_respawn_tick(const cb_env* e)
{
    // The tick that brings the counter to the interval respawns, so one comes every interval ticks.
    const int32_t counter = i32(int64_t(pickup_counter) + 1);
    if (counter < pickup_interval) {
        pickup_counter = counter;
        return;
    }
    pickup_counter = 0;
    const int32_t count = pickup_count;
    if (count <= 0)
        return;
    const int32_t c = kx5_rand() % count;
    const pickup_entry entry = pickup_entry::at(c);
    const int32_t code = entry.code();
    if ((code == 417 || code == 418) && kx5_rand() > 16383)
        return;
    entry.visible() = 1;
    cb_call(e, gf::carsys_pickup_set_visible, uint32_t(code), uint32_t(c), 1);
    cb_call(e, gf::net_msg_abc, 11, uint32_t(code) & 0xff, uint32_t(c) & 0xff);
}

void slam_records_reset()
{
    slam_next = 0;
}

void slam_state_init(uint32_t block)
{
    int32_t index = slam_next;
    if (index < 0 || index >= SLAM_CYCLE)
        index = 0;
    if (g_rd32(block + 72) == 0) {
        g_put32(block + 72, slam_state::at(index).address());
        index = index + 1 >= SLAM_CYCLE ? 0 : index + 1;
    }
    const slam_state r{g_rd32(block + 72)};
    r.first_word() = 0x1000100;
    r.byte_7() = 0;
    r.word_16() = 0;
    r.byte_11() = 0;
    slam_next = index;
}

uint8_t blast_anim_step(int32_t i)
{
    return g_rd8(blast_states[uint32_t(i)] + 7);
}
