/*
 * Applies a collected pickup to a car and keeps the code flags that other code reads by number.
 * cb_pickup_collect may turn the local player away first; otherwise it sends the net message,
 * changes ammo, health or reserve, plays the sound, retires the entity and recounts the ammo.
 * cb_game_data_init builds the key sequences before it clears the flags and resets car 0.
 */
#include "game/combat/pickups.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/combat/level_entities.h"
#include "game/guest/calls.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

// Each kind's amount is one of the level's pickup amounts.
struct ammo_row {
    int32_t kind;
    size_t amount;
    int slot;
    int message;
};
// Columns are kind, amount index, weapon slot and message. Kind 404 adds pickup_amounts[4] to slot
// 4 and posts message 15. Slots do not follow kind order: 406 fills slot 3.
constexpr ammo_row AMMO[] = {{401, 1, 1, 13}, {403, 2, 2, 14}, {404, 4, 4, 15}, {406, 3, 3, 16},
                             {411, 5, 5, 17}, {413, 6, 6, 18}, {419, 7, 7, 20}};

void hud(const cb_env* e, int message, int priority)
{
    cb_call(e, gf::hud_msg_post, uint32_t(message), uint32_t(priority));
}

void refuse(const cb_env* e)
{
    hud(e, cbp::MSG_FULL, 3);
    cb_call(e, gf::queued_sound_set, 1);
}

void car0_reset(const cb_env* e)
{
    car_record{cb_call(e, gf::carsys_human_get, 0), true}.stats().health_top_up() = 1;
    const weapon_block w = car_record{cb_call(e, gf::carsys_human_get, 0), true}.weapons();
    w.full_weapons() = 0;
    w.missile_variant() = 0;
    w.gun_variant() = 0;
    cb_call(e, gf::car_turbo_set, cb_call(e, gf::carsys_human_get, 0), 0);
}

// Codes whose flag is cleared by being read, in cb_pickup_counter_take.
bool one_shot(int32_t n) { return n == 18 || n == 19 || (n >= 22 && n <= 30); }

} // namespace

void cb_pickup_collect(const cb_env* e, uint32_t car, bool human, int32_t kind, int32_t slot)
{
    bool remove = true;
    // Kinds above 440 are the same pickups offset by 40: 441 acts as 401, but leaves the arena
    // entity in place.
    if (kind > 440) {
        kind -= 40;
        remove = false;
    }
    const car_record c{car, human};
    const weapon_block w = c.weapons();
    const stats_block st = c.stats();
    const bool local = human && car == cb_call(e, gf::carsys_human_get, 0);
    const int32_t room = w.ammo_capacity() - w.ammo_total();
    const bool mends = kind == 417 || kind == 418 || kind == 430;
    // Only human car 0 is turned away, before anything is sent or changed. Full ammo does not
    // block 417, 418 or 430; the last is refused from a reserve of 990 up.
    if (local && ((kind == 430 && w.reserve() > 989) || (room <= 0 && !mends))) {
        refuse(e);
        return;
    }
    const uint32_t code = uint32_t(kind + 112) & 0xff; // kind - 400 for 401..430
    cb_call(e, gf::net_msg_abc, 10, code, uint32_t(slot) & 0xff);
    bool matched = false;
    for (const ammo_row& r : AMMO) {
        if (r.kind != kind)
            continue;
        matched = true;
        const int32_t amount = cbl::pickup_amounts[r.amount];
        // Adds no more than the room left: an amount of 20 with room for 5 adds 5.
        w.slot_ammo()[size_t(r.slot)] += amount < room ? amount : room;
        if (w.selected_slot() == weapon_block::no_slot)
            w.selected_slot() = uint8_t(r.slot);
        if (local)
            hud(e, r.message, 10);
    }
    if (!matched && (kind == 417 || kind == 418)) {
        const int32_t health = st.health(), base = st.health_base();
        if (health > 0) {
            // 417 restores the full base, 418 adds a third of it. With base 300, health 150
            // becomes 250, and 250 is capped at 300. A car at zero health gets nothing.
            const int32_t mended = kind == 417 ? base : health + base / 3;
            st.health() = mended < base ? mended : base;
            if (local)
                hud(e, cbp::MSG_REPAIR, 10);
        }
    } else if (!matched && kind == 430) {
        const int32_t reserve = w.reserve() + 100;
        // Capped before narrowing to 16 bits: 989 + 100 gives 999.
        w.reserve() = int16_t(reserve < 999 ? reserve : 999);
        if (local)
            hud(e, cbp::MSG_RESERVE, 10);
    }
    if (human || ai_car(car).in_range() != 0) {
        const uint32_t pos = c.motion().position().address();
        if (cb_call(e, gf::camera_variant) != 0)
            cb_call(e, gf::listener_locate_with, pos, 0xffffffffu);
        else
            cb_call(e, gf::listener_locate, pos);
        const uint32_t volume = cb_call(e, gf::listener_volume);
        const uint32_t pan = cb_call(e, gf::listener_pan);
        cb_call(e, gf::sound_play, cbp::PICKUP_SOUND, volume, pan, 99);
    }
    // Entity slots come from the touched object's hit code: only the 50 entities exist.
    if (remove && slot >= 0 && slot < cbp::ENTITY_COUNT) {
        cb_call(e, gf::carsys_pickup_set_visible, uint32_t(kind), uint32_t(slot), 0);
        cbl::entity_at(slot).active() = 0;
    }
    // The total is summed afresh from slots 1 to 7, which keeps it in step with the slots; slot 0
    // is not counted.
    int32_t total = 0;
    for (size_t k = 1; k <= 7; k++)
        total += w.slot_ammo()[k];
    w.ammo_total() = int16_t(total);
    // Here the pickup has already been applied; the same message and sound merely tell a human
    // that the ammo is now full.
    if (total >= w.ammo_capacity() && !mends && human)
        refuse(e);
}

// Number 34 and numbers out of range read as 0. One-shot codes report their flag once, while
// others keep it until a reset.
uint32_t cb_pickup_counter_take(int32_t n)
{
    if (n == 34 || n < 0 || n >= cbp::CODE_FLAG_COUNT)
        return 0;
    const guest::ref<uint32_t> flag = cbp::code_flags[size_t(n)];
    const uint32_t v = flag;
    if (one_shot(n))
        flag = 0;
    return v;
}

void cb_pickup_counters_reset(const cb_env* e)
{
    for (size_t k = 0; k < size_t(cbp::RESET_FLAGS); k++)
        cbp::code_flags[k] = 0;
    car0_reset(e);
}

// Human car 0's record must already be available, because car0_reset writes straight through the
// address it is given.
void cb_game_data_init(const cb_env* e)
{
    cb_call(e, gf::key_sequences_build, cbp::KEY_SEQUENCES, cbp::KEY_SEQUENCES_SIZE, cbp::CODE_HANDLER);
    cb_pickup_counters_reset(e);
    for (size_t k = 0; k < cbp::extra_words.size(); k++)
        cbp::extra_words[k] = 0;
    car0_reset(e);
}
