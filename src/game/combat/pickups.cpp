#include "game/combat/pickups.h"

#include "game/cars/car.h"
#include "game/guest/calls.h"
#include "host/runtime/guest_mem.h"

#include <initializer_list>

namespace {

struct ammo_row {
    int32_t kind;
    uint32_t amount;
    int slot;
    int message;
};
constexpr ammo_row AMMO[] = {{401, 0x4ff2e4, 1, 13}, {403, 0x4ff2e8, 2, 14}, {404, 0x4ff2f0, 4, 15},
                             {406, 0x4ff2ec, 3, 16}, {411, 0x4ff2f4, 5, 17}, {413, 0x4ff2f8, 6, 18},
                             {419, 0x4ff2fc, 7, 20}};

void hud(const cb_env* e, int message, int priority)
{
    cb_call(e, gf::hud_msg_post, uint32_t(message), uint32_t(priority));
}

void refuse(const cb_env* e)
{
    hud(e, cbp::MSG_FULL, 3);
    cb_call(e, gf::queued_sound_set, 1);
}

int16_t rd16s(uint32_t a) { return int16_t(g_rd16(a)); }
int32_t rd32s(uint32_t a) { return int32_t(g_rd32(a)); }

void car0_reset(const cb_env* e)
{
    g_wr32(cb_call(e, gf::carsys_human_get, 0) + cbp::CAR0_WORD, 1);
    const uint32_t w = cb_call(e, gf::carsys_human_get, 0) + car_weapons_at(true);
    g_wr32(w, 0);
    g_wr8(w + cbp::W_MISSILE_VARIANT, 0);
    g_wr8(w + cbp::W_GUN_VARIANT, 0);
    cb_call(e, gf::car_turbo_set, cb_call(e, gf::carsys_human_get, 0), 0);
}

bool one_shot(int32_t n) { return n == 18 || n == 19 || (n >= 22 && n <= 30); }

} // namespace

void cb_pickup_collect(const cb_env* e, uint32_t car, bool human, int32_t kind, int32_t slot)
{
    bool remove = true;
    if (kind > 440) {
        kind -= 40;
        remove = false;
    }
    const uint32_t w = car + car_weapons_at(human);
    const uint32_t s = car_block_at(car, human, CAR_STATS);
    const uint32_t m = car_block_at(car, human, CAR_MOTION);
    const bool local = human && car == cb_call(e, gf::carsys_human_get, 0);
    const int32_t room = rd16s(w + cbp::W_CAPACITY) - rd16s(w + cbp::W_TOTAL);
    const bool mends = kind == 417 || kind == 418 || kind == 430;
    if (local && ((kind == 430 && rd16s(w + cbp::W_RESERVE) > 989) || (room <= 0 && !mends))) {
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
        const int32_t amount = rd32s(r.amount);
        const uint32_t a = w + cbp::W_SLOTS + 2 * uint32_t(r.slot);
        g_wr16(a, uint16_t(rd16s(a) + (amount < room ? amount : room)));
        if (g_rd8(w + cbp::W_SELECTED) == cbp::SLOT_NONE)
            g_wr8(w + cbp::W_SELECTED, uint8_t(r.slot));
        if (local)
            hud(e, r.message, 10);
    }
    if (!matched && (kind == 417 || kind == 418)) {
        const int32_t health = rd32s(s + cbp::S_HEALTH), base = rd16s(s + cbp::S_HEALTH_BASE);
        if (health > 0) {
            const int32_t mended = kind == 417 ? base : health + base / 3;
            g_wr32(s + cbp::S_HEALTH, uint32_t(mended < base ? mended : base));
            if (local)
                hud(e, cbp::MSG_REPAIR, 10);
        }
    } else if (!matched && kind == 430) {
        const int32_t reserve = rd16s(w + cbp::W_RESERVE) + 100;
        g_wr16(w + cbp::W_RESERVE, uint16_t(reserve < 999 ? reserve : 999));
        if (local)
            hud(e, cbp::MSG_RESERVE, 10);
    }
    if (human || g_rd8(car + cbp::AI_AUDIBLE) != 0) {
        const uint32_t pos = m + cbp::M_POSITION;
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
        g_wr16(cbp::ENTITIES + cbp::ENTITY_SIZE * uint32_t(slot) + cbp::ENTITY_ACTIVE, 0);
    }
    int32_t total = 0;
    for (uint32_t k = 1; k <= 7; k++)
        total += rd16s(w + cbp::W_SLOTS + 2 * k);
    g_wr16(w + cbp::W_TOTAL, uint16_t(total));
    if (total >= rd16s(w + cbp::W_CAPACITY) && !mends && human)
        refuse(e);
}

uint32_t cb_pickup_counter_take(int32_t n)
{
    if (n == 34 || n < 0 || n >= cbp::CODE_FLAG_COUNT)
        return 0;
    const uint32_t a = cbp::CODE_FLAGS + 4 * uint32_t(n);
    const uint32_t v = g_rd32(a);
    if (one_shot(n))
        g_wr32(a, 0);
    return v;
}

void cb_pickup_counters_reset(const cb_env* e)
{
    g_fill(cbp::CODE_FLAGS, 0, 4 * cbp::RESET_FLAGS);
    car0_reset(e);
}

void cb_game_data_init(const cb_env* e)
{
    cb_call(e, gf::key_sequences_build, cbp::KEY_SEQUENCES, cbp::KEY_SEQUENCES_SIZE, cbp::CODE_HANDLER);
    cb_pickup_counters_reset(e);
    g_fill(cbp::EXTRA_WORDS, 0, 4 * cbp::EXTRA_WORD_COUNT);
    car0_reset(e);
}
