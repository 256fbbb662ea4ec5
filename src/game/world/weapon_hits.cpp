/*
 * Routes a weapon hit by its code to cars, pooled targets, actors or scene events, and runs
 * several independent weapon services. The router turns the owner into an object slot, then either
 * finishes on the hit code or falls through to the entry code. The services keep their state in
 * guest memory: shields count down, the flash fills two packets, pickups come back at intervals
 * and slam records go round in turn.
 */
#include "game/world/weapon_hits.h"

#include "game/cars/car_record.h"
#include "game/combat/level_entities.h"
#include "game/guest/calls.h"
#include "game/raster/packets.h"
#include "game/render/models.h"
#include "game/render/scene_objects.h"
#include "game/round_view/chase_camera.h"
#include "game/terrain/car_contacts.h"
#include "game/world/placed_effects.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"

namespace {

using namespace weapon_hit;

// The object slot of the owner's car, -1 when no car has that id.
int32_t team_of(const cb_env* e, int32_t owner)
{
    // Two out-words on the guest stack: the human flag byte and the index.
    const uint32_t f = rt_frame_push(16);
    const guest::ref<uint8_t> human_out{f};
    const guest::ref<uint32_t> index_out{f + 4};
    human_out = 0;
    index_out = 0;
    const bool found = (cb_call(e, gf::carsys_find_by_id, uint32_t(owner), f, index_out.address()) & 0xff) != 0;
    const bool human = human_out != 0;
    const uint32_t index = index_out;
    // The out-words are read before the pop, which gives their stack space back.
    rt_frame_pop(16);
    if (!found)
        return -1;
    const uint32_t car = (human ? cb_call(e, gf::carsys_human_get, index) : cb_call(e, gf::carsys_ai_get, index));
    return car_record{car, human}.object_slot();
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
        // Hit 507 reads pool entry 7, whose kind and object index replace the caller's. The hit
        // becomes 9, which the car branch excludes, so the entry tests below decide.
        const target_entry entry = guest::element<target_entry>(cb_call(e, gf::target_pool_get), hit - 500);
        entry_code = entry.kind();
        entry_word = entry.object_index();
        hit = 9;
    } else if (hit == 3503) {
        cb_call(e, gf::target_event_nop, 0, uint32_t(power));
        return 1;
    } else if (hit >= 6000) {
        // No return here: the entry code is still tested below and decides the result.
        cb_call(e, gf::target_actor_hit, uint32_t(hit - 6000), velocity);
    } else if (hit >= 1 && hit <= 99 && hit != 9) {
        int32_t v[3], unit[3];
        for (uint32_t k = 0; k < 3; k++)
            v[k] = guest::array<int32_t, 3>(velocity)[k];
        collide_normalize(v, unit);
        // The callee takes a guest address, so the unit vector is copied to the guest stack for
        // the length of the call.
        const guest::array<int32_t, 3> push{rt_frame_push(16)};
        for (uint32_t k = 0; k < 3; k++)
            push[k] = unit[k];
        cb_call(e, gf::car_damage, uint32_t(hit), uint32_t(power), push.address(), 1, uint32_t(team));
        rt_frame_pop(16);
        return 1;
    }
    if (damages_targets(entry_code)) {
        // Owners above 49 do no damage to the target, yet the hit still counts as taken.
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
        const shield_entry s = guest::element<shield_entry>(cb_trigger::SHIELD_ENTRIES, i);
        int32_t timer = s.life();
        // An expired shield stays at 0 and is skipped here, so the switch-off below runs once per
        // activation.
        if (timer <= 0)
            continue;
        timer -= int32_t(kx5_frame_ticks60());
        // With 3 left and 4 ticks passed the timer stops at 0 rather than -1, which the test for 0
        // below needs.
        if (timer < 0)
            timer = 0;
        s.life() = timer;
        const scene_object shield{s.shield()}, car{s.object()};
        if (timer == 0) {
            shield.draw() = 0;
            car_record(human_car_at(s.owner())).controls().shielded() = 0;
        }
        shield.position()[0] = car.position()[0];
        shield.position()[1] = car.position()[1];
        shield.position()[2] = int32_t(int64_t(car.position()[2]) - 64);
        kx5_angles a;
        for (uint32_t k = 0; k < 3; k++) {
            shield.angles()[k] = car.angles()[k];
            a.a[k] = car.angles()[k];
        }
        // The word after the angles goes along with them.
        shield.angle_pad() = car.angle_pad();
        kx5_matrix m;
        kx5_build_matrix(&a, &m);
        for (uint32_t k = 0; k < 9; k++)
            shield.rotation()[k] = m.m[k];
    }
}

void screen_flash_start(int32_t duration, uint8_t red, uint8_t green, uint8_t blue)
{
    static constexpr uint8_t COMMANDS[2] = {0x2a, 0x28};
    static constexpr int16_t CORNERS[8] = {0, 0, 320, 0, 0, 240, 320, 240};
    for (uint32_t p = 0; p < 2; p++) {
        // The packets differ only in their command byte. Two of 24 bytes end at 0x4f5df0, where
        // flash_duration lies, so a third would overwrite it.
        const prim_packet packet{FLASH + FLASH_PACKET * p};
        packet.red() = red;
        packet.green() = green;
        packet.blue() = blue;
        packet.command() = COMMANDS[p];
        // The four corners (x, y) follow the packet's header.
        const guest::array<int16_t, 8> corners{packet.address() + prim_packet::size};
        for (uint32_t k = 0; k < 8; k++)
            corners[k] = CORNERS[k];
    }
    // A non-zero camera_variant_word doubles the count: 30 is stored as 60.
    flash_duration = int32_t(camera_variant_word ? 2 * int64_t(duration) : duration);
}

void pickup_respawn_tick(const cb_env* e)
{
    // The tick that brings the counter to the interval respawns, so one comes every interval ticks.
    const int32_t counter = int32_t(int64_t(pickup_counter) + 1);
    if (counter < pickup_interval) {
        pickup_counter = counter;
        return;
    }
    // Reset before the checks below, so an empty list or a failed roll waits another full
    // interval.
    pickup_counter = 0;
    const int32_t count = cbl::entity_count;
    if (count <= 0)
        return;
    const int32_t c = kx5_rand() % count;
    const level_entity entry = cbl::entity_at(c);
    const int32_t code = entry.kind();
    // Kinds 417 and 418 come back only on a second roll of 16383 or less.
    if ((code == 417 || code == 418) && kx5_rand() > 16383)
        return;
    entry.active() = 1;
    cb_call(e, gf::carsys_pickup_set_visible, uint32_t(code), uint32_t(c), 1);
    // Both values are cut to a byte: kind 417 goes out as 161.
    cb_call(e, gf::net_msg_abc, 11, uint32_t(code) & 0xff, uint32_t(c) & 0xff);
}

void slam_records_reset()
{
    // Only the turn goes back to the first record; the records keep their contents.
    slam_next = 0;
}

void slam_state_init(uint32_t block)
{
    int32_t index = slam_next;
    if (index < 0 || index >= SLAM_CYCLE)
        index = 0;
    // The word after the weapon block holds the slam record's address.
    const guest::ref<uint32_t> state{block + weapon_block::size};
    // A block that already has a record keeps it and uses up no turn. With slam_next at 3 a new
    // block gets record 3 and the next turn is 0, so a fifth block would share a record.
    if (state == 0) {
        state = slam_state_at(index).address();
        index = index + 1 >= SLAM_CYCLE ? 0 : index + 1;
    }
    // Bytes 0, 1, 0, 1 when handed out.
    const slam_record r{state};
    r.active() = 0;
    r.swing() = 1;
    r.grab() = 0;
    r.retract() = 1;
    r.held() = 0;
    r.hold_ticks() = 0;
    r.halved() = 0;
    slam_next = index;
}

uint8_t blast_anim_step(int32_t i)
{
    return dpc_step(blast_states[uint32_t(i)]).step();
}
