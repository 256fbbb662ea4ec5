// The round life cycle's table.
#include "game/combat/cb_round.h"
#include "game/combat/cb_weapon.h"
#include "host/runtime/bind.h"

namespace {

// Narrows the call's result to the 32 bits this callback returns; the first parameter is the
// record's user pointer, null here.
uint32_t cb_call(void*, uint32_t address, const uint32_t* words, int count)
{
    return uint32_t(rt_call(address, words, count));
}

const cb_env env = {cb_call, nullptr};

// F is a template argument, so each instance is a plain function that rt_bind can take. The
// argument words are ignored and the row returns 0.
template <void (*F)(const cb_env*)> uint64_t b_entry(const uint32_t*, int)
{
    F(&env);
    return 0;
}

uint32_t word(const uint32_t* w, int n, int i)
{
    // A word past the n supplied reads as 0.
    return i < n ? w[i] : 0;
}

uint64_t b_weapon_block_init(const uint32_t* w, int n)
{
    return cb_weapon_block_init(&env, word(w, n, 0), word(w, n, 1), word(w, n, 2) != 0);
}

uint64_t b_car_turbo_set(const uint32_t* w, int n)
{
    // Only the low byte of the second word decides: 0x100 counts as false, 0x101 as true.
    cb_car_turbo_set(&env, word(w, n, 0), uint8_t(word(w, n, 1)) != 0);
    return 0;
}

} // namespace

RT_BIND_TABLE(combat_b)
{
    rt_bind(0x43807c, b_weapon_block_init, "weaponBlockInit");
    rt_bind(0x43ac5c, b_car_turbo_set, "carTurboSet");
    rt_bind(0x447b70, b_entry<cb_weapons_round_reset>, "weaponsRoundReset");
    rt_bind(0x457464, b_entry<cb_ua_init>, "uaInit");
    rt_bind(0x4575c0, b_entry<cb_car_tables_clear>, "carTablesClear");
    rt_bind(0x457c80, b_entry<cb_round_start>, "roundStart");
}
